/*
 * Runs the motion life cycle for every battle motion. Begin goes through DoBegin, which runs the
 * OnBegin hook and, only on success, sets the started flag and calls IncActivation. End and
 * Suspend go through DoEnd and DoSuspend, which clear the flag, call DecActivation and then call
 * OnEnd or OnSuspend. The SYSTEM_BASE start entry points all answer false, so a motion runs only
 * through Begin. OnActivate and OnDeactivate connect the motion to the battle's updates at
 * priority 0 and disconnect it.
 */
#include "battleview/motions/motion_data.h"

#include "battle/battle_main.h"

MOTIONDATA::MOTIONDATA(BATTLEMAIN* battle, BATTLEUNIT* unit) : BTLBASESYSTEM(battle), unit_(unit) {}

// DoEnd returns at once for a motion that is not started, so destroying a motion that never began
// calls no hook.
MOTIONDATA::~MOTIONDATA() { End(false); }

const char* MOTIONDATA::GetClassName() const { return "MOTIONDATA"; }
bool MOTIONDATA::Start() { return false; }
bool MOTIONDATA::Stop() { return End(false); }
bool MOTIONDATA::DoStart() { return false; }
void MOTIONDATA::DoStop(int reason) { DoEnd(false, reason); }
bool MOTIONDATA::OnStart() { return false; }
void MOTIONDATA::OnStop(int reason) { OnEnd(false, reason); }
void MOTIONDATA::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void MOTIONDATA::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool MOTIONDATA::IsBlocking() { return true; }
bool MOTIONDATA::Begin(bool interrupt) { return DoBegin(interrupt); }

// The second argument is ignored, and DoEnd always gets MOTION_END_CALLER. The flag is read before
// DoEnd clears it, so the answer says whether this call ended a running motion.
bool MOTIONDATA::End(bool replaced, int32_t) {
  const bool wasRunning = IsStarted();
  DoEnd(replaced, MOTION_END_CALLER);
  return wasRunning;
}

bool MOTIONDATA::Suspend() {
  const bool wasRunning = IsStarted();
  DoSuspend();
  return wasRunning;
}

bool MOTIONDATA::IsInterrupt() { return interrupt_; }

// A missing other motion, or this motion being an interrupt, makes the newcomer wait; otherwise
// this motion is suspended for it. For example, a reaction begun with interrupt true answers WAIT
// to every later arrival.
int32_t MOTIONDATA::CompareWith(MOTIONDATA* other) {
  if (!other || interrupt_) return MOTION_COMPARE_WAIT;
  return MOTION_COMPARE_SUSPEND;
}

bool MOTIONDATA::DoBegin(bool interrupt) {
  if (IsStarted()) return false;
  if (OnBegin(interrupt)) {
    SetStarted(true);
    IncActivation();
    return true;
  }
  // A refused begin still reaches OnEnd with reason 2, so subclasses see the refusal. Started was
  // never set, so the activation is not touched.
  OnEnd(interrupt, MOTION_END_REFUSED);
  return false;
}

void MOTIONDATA::DoEnd(bool replaced, int32_t reason) {
  if (!IsStarted()) return;
  SetStarted(false);
  // Reason 2 skips DecActivation, the same as the refused path in DoBegin, which never called
  // IncActivation.
  if (reason != MOTION_END_REFUSED) DecActivation();
  OnEnd(replaced, reason);
}

void MOTIONDATA::DoSuspend() {
  if (!IsStarted()) return;
  SetStarted(false);
  DecActivation();
  OnSuspend();
}

bool MOTIONDATA::OnBegin(bool interrupt) {
  // The base hook never refuses. The stored flag is what IsInterrupt and CompareWith read later.
  interrupt_ = interrupt;
  return true;
}

void MOTIONDATA::OnEnd(bool, int32_t) {}
void MOTIONDATA::OnSuspend() {}

const char* FINFLGMOTION::GetClassName() const { return "FINFLGMOTION"; }
bool FINFLGMOTION::IsFinished() { return finished_; }

bool FINFLGMOTION::OnBegin(bool interrupt) {
  if (!MOTIONDATA::OnBegin(interrupt)) {
    finished_ = true;
    return false;
  }
  finished_ = false;
  return true;
}

bool FINFLGMOTION::DoBegin(bool interrupt) {
  if (IsStarted()) return false;
  if (MOTIONDATA::DoBegin(interrupt)) return true;
  finished_ = true;
  return false;
}
