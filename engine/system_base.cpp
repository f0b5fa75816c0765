/*
 * Implements the system lifecycle that the managers drive. DoStart runs OnStart and, on success,
 * marks the system started and raises its activation count, while DoStop clears the flag, lowers
 * the count and calls OnStop. SyncActive turns crossings of the count through 1 into OnActivate
 * and OnDeactivate calls. Update and Draw run a once-only first hook before the regular one and
 * skip the regular one when the first returns false.
 */
#include "engine/system_base.h"

#include "engine/system_manager.h"

SYSTEM_BASE::~SYSTEM_BASE() {
  // The derived parts are gone: these calls reach only the base hooks.
  DoStop(SYSTEM_STOP_RELEASE);
  active_ = false;
  DisconnectAll();
}

int32_t SYSTEM_BASE::Release() {
  // Once the count falls below 1 the system stops, deactivates without touching the activation
  // count, and deletes itself; the 0 it returns tells callers the object is gone.
  if (--refCount_ < 1) {
    DoStop(SYSTEM_STOP_RELEASE);
    if (active_) {
      active_ = false;
      OnDeactivate();
    }
    delete this;
    return 0;
  }
  return refCount_;
}

const char* SYSTEM_BASE::GetClassName() const { return "SYSTEM_BASE"; }
int32_t SYSTEM_BASE::GetReleasePolicy() const { return SYSTEM_RELEASE_BY_OWNER; }
bool SYSTEM_BASE::Start() { return DoStart(); }

bool SYSTEM_BASE::Stop() {
  // DoStop does nothing when not started, so true means this call did the stopping.
  const bool wasStarted = started_;
  DoStop(SYSTEM_STOP_CALLER);
  return wasStarted;
}

bool SYSTEM_BASE::Update(const FRAMETIME& t) {
  if (firstUpdatePending_) {
    firstUpdatePending_ = false;
    if (!OnFirstUpdate(t)) return false;
  }
  return OnUpdate(t);
}

bool SYSTEM_BASE::Draw(int pass, bool flag) {
  if (pass >= 0 && pass < kSystemDrawPasses) {
    // Slot is pass*2 plus the flag, e.g. pass 2 with flag true uses slot 5; passes outside 0..3 go
    // straight to OnDraw.
    bool& pending = firstDrawPending_[pass * 2 + (flag ? 1 : 0)];
    if (pending) {
      pending = false;
      if (!OnFirstDraw(pass, flag)) return false;
    }
  }
  return OnDraw(pass, flag);
}

bool SYSTEM_BASE::DoStart() {
  if (started_) return false;
  if (OnStart()) {
    started_ = true;
    IncActivation();
    return true;
  }
  // A refused start never set started_, yet OnStop still hears about it, with reason 2.
  OnStop(SYSTEM_STOP_REFUSED);
  return false;
}

void SYSTEM_BASE::DoStop(int reason) {
  if (!started_) return;
  started_ = false;
  if (reason != SYSTEM_STOP_REFUSED) DecActivation();
  OnStop(reason);
}

bool SYSTEM_BASE::OnStart() { return true; }
void SYSTEM_BASE::OnStop(int) {}
void SYSTEM_BASE::OnActivate() {}
void SYSTEM_BASE::OnDeactivate() {}
bool SYSTEM_BASE::OnFirstUpdate(const FRAMETIME&) { return true; }
bool SYSTEM_BASE::OnUpdate(const FRAMETIME&) { return true; }
bool SYSTEM_BASE::OnFirstDraw(int, bool) { return true; }
bool SYSTEM_BASE::OnDraw(int, bool) { return true; }
void SYSTEM_BASE::SetName(const char* name) { name_ = name ? name : ""; }

int32_t SYSTEM_BASE::IncActivation() {
  // Any count below 1 restarts at 1.
  activation_ = activation_ < 1 ? 1 : activation_ + 1;
  SyncActive();
  return activation_;
}

int32_t SYSTEM_BASE::DecActivation() {
  // The count stops at 0.
  if (activation_ > 0) --activation_;
  SyncActive();
  return activation_;
}

void SYSTEM_BASE::SyncActive() {
  // Hooks run only on crossings: 1 to 2 calls nothing, 0 to 1 calls OnActivate.
  if (activation_ >= 1 && !active_) {
    active_ = true;
    OnActivate();
  } else if (activation_ < 1 && active_) {
    active_ = false;
    OnDeactivate();
  }
}

bool SYSTEM_BASE::ConnectTo(SYSTEM_MANAGER* manager, int32_t priority) {
  return manager ? manager->Connect(this, priority) : false;
}
bool SYSTEM_BASE::DisconnectFrom(SYSTEM_MANAGER* manager) { return manager ? manager->Disconnect(this) : false; }
bool SYSTEM_BASE::IsConnectedTo(const SYSTEM_MANAGER* manager) const {
  return manager ? manager->IsConnected(this) : false;
}
int32_t SYSTEM_BASE::CountIn(const SYSTEM_MANAGER* manager) const { return manager ? manager->Count(this) : 0; }
int32_t SYSTEM_BASE::GetPriorityIn(const SYSTEM_MANAGER* manager) const {
  return manager ? manager->GetPriority(this) : 0;
}
bool SYSTEM_BASE::SetPriorityIn(SYSTEM_MANAGER* manager, int32_t priority) {
  return manager ? manager->SetPriority(this, priority) : false;
}

void SYSTEM_BASE::DisconnectAll() {
  // Each Disconnect removes at least one mention of its manager from the list.
  while (!managers_.empty()) managers_.back()->Disconnect(this);
}
