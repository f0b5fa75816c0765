/*
 * Keeps a manager's list of connected systems in priority order and walks it for update and draw,
 * while each system keeps its own list of the managers that hold it. Connect and EraseEntry keep
 * the two lists matched, one mention per entry, and each change to the entries steps changes_ so
 * that a running Walk notices it. Walk stamps each visited entry with the current pass value;
 * after a change it sorts if needed and sweeps again from the start, passing over stamped entries.
 */
#include "engine/system_manager.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>

#include "engine/log.h"
#include "engine/system_base.h"

namespace {

// Erases only the last occurrence, matching Disconnect's choice of the last entry, so a system
// connected twice keeps one mention for its remaining entry.
void RemoveLastMention(std::vector<SYSTEM_MANAGER*>& list, SYSTEM_MANAGER* m) {
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i] == m) {
      list.erase(list.begin() + (std::ptrdiff_t)i);
      return;
    }
  }
}

}  // namespace

// Steps the value, skipping 0: from 0xFFFFFFFF it lands on 1, and OnWrap runs after value_ is
// already 1.
uint32_t SYSTEM_PASS_COUNTER::Advance() {
  if (++value_ == 0) {
    value_ = 1;
    OnWrap();
  }
  return value_;
}

// A null name is kept as empty, and AllDisconnect then logs GetClassName instead.
SYSTEM_MANAGER::SYSTEM_MANAGER(const char* name) : name_(name ? name : "") {}

SYSTEM_MANAGER::~SYSTEM_MANAGER() { AllDisconnect(false); }

const char* SYSTEM_MANAGER::GetClassName() const { return "SYSTEM_MANAGER"; }

void SYSTEM_MANAGER::StepChanges() {
  if (++changes_ == 0) changes_ = 1;
}

bool SYSTEM_MANAGER::Connect(SYSTEM_BASE* system, int32_t priority) {
  if (!system) return false;
  // Only a priority below the last entry's can break the order, since the list is sorted whenever
  // needsSort_ is clear: with priorities 1 and 5, connecting 3 sets the flag, while connecting 5
  // or 7 does not.
  if (!entries_.empty() && entries_.back().priority > priority) needsSort_ = true;
  StepChanges();
  // A new entry's stamp of 0 never equals a pass value, so a walk in progress visits it in its
  // next sweep.
  entries_.push_back(Entry{system, priority, 0});
  system->managers_.push_back(this);
  return true;
}

void SYSTEM_MANAGER::EraseEntry(size_t index) {
  SYSTEM_BASE* system = entries_[index].system;
  // Removes one mention from the system's list per erased entry, keeping the two lists the same
  // length.
  if (system) RemoveLastMention(system->managers_, this);
  StepChanges();
  entries_.erase(entries_.begin() + (std::ptrdiff_t)index);
}

bool SYSTEM_MANAGER::Disconnect(SYSTEM_BASE* system) {
  if (!system) return false;
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].system == system) {
      EraseEntry(i);
      return true;
    }
  }
  // Not connected: drop any stale mention so that the system's list cannot keep us.
  auto& list = system->managers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  return false;
}

bool SYSTEM_MANAGER::SetPriority(SYSTEM_BASE* system, int32_t priority) {
  if (!system) return false;
  for (Entry& e : entries_) {
    if (e.system == system) {
      // An unchanged priority neither sets needsSort_ nor disturbs a running walk.
      if (e.priority == priority) return true;
      e.priority = priority;
      // Only the flag is set; the sort waits for the next SortIfNeeded, and Walk also checks the
      // flag to start a new sweep.
      needsSort_ = true;
      return true;
    }
  }
  return false;
}

bool SYSTEM_MANAGER::IsConnected(const SYSTEM_BASE* system) const { return Count(system) > 0; }

int32_t SYSTEM_MANAGER::Count(const SYSTEM_BASE* system) const {
  if (!system) return 0;
  int32_t n = 0;
  for (const Entry& e : entries_)
    if (e.system == system) ++n;
  return n;
}

int32_t SYSTEM_MANAGER::GetPriority(const SYSTEM_BASE* system) const {
  if (!system) return 0;
  for (const Entry& e : entries_)
    if (e.system == system) return e.priority;
  // An unconnected system also answers 0, so 0 cannot tell that case from a real priority of 0.
  return 0;
}

void SYSTEM_MANAGER::SortIfNeeded() {
  if (!needsSort_) return;
  needsSort_ = false;
  // Sorting moves entries, so it counts as a change.
  StepChanges();
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
}

template <typename Call>
bool SYSTEM_MANAGER::Walk(Call call) {
  // An empty manager succeeds without moving the pass value.
  if (entries_.empty()) return true;
  if (pass_.Get() == 0xFFFFFFFFu) {
    // The pass value is about to wrap to 1, a value old entries may still carry: forget every
    // stamp so that no entry is taken as already visited.
    for (Entry& e : entries_) e.stamp = 0;
  }
  const uint32_t pass = pass_.Advance();
  for (;;) {
    SortIfNeeded();
    // Any connect, erase or sort during the sweep moves changes_ away from this token.
    const uint32_t token = changes_;
    bool changed = false;
    // By index: the systems called may change the entries.
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].stamp == pass) continue;
      entries_[i].stamp = pass;
      // A false answer ends the walk at once; entries not yet reached keep older stamps and are
      // not called.
      if (!call(entries_[i].system)) return false;
      // After a change the indices may have shifted, so the sweep restarts from the front and the
      // stamps skip the entries already called: with A, B, C, if B connects D at the highest
      // priority, the next sweep passes over A and B and calls C and D.
      if (needsSort_ || changes_ != token) {
        changed = true;
        break;
      }
    }
    if (!changed) return true;
  }
}

bool SYSTEM_MANAGER::Update(const FRAMETIME& t) {
  return Walk([&t](SYSTEM_BASE* s) { return s->Update(t); });
}

bool SYSTEM_MANAGER::Draw(int pass, bool flag) {
  return Walk([pass, flag](SYSTEM_BASE* s) { return s->Draw(pass, flag); });
}

void SYSTEM_MANAGER::AllDisconnect(bool) {
  bool headingPending = true;
  const SYSTEM_BASE* lastNamed = nullptr;
  while (!entries_.empty()) {
    // Works from the back so each erase leaves the earlier indices in place.
    SYSTEM_BASE* system = entries_.back().system;
    if (!system) {
      EraseEntry(entries_.size() - 1);
      continue;
    }
    const int32_t policy = system->GetReleasePolicy();
    if (policy == SYSTEM_RELEASE_BY_MANAGER || policy == SYSTEM_RELEASE_BY_MANAGER2) {
      // The last release destroys the system, which disconnects it from every manager.
      system->Release();
      continue;
    }
    // A system whose entry was the last one reported is not reported again.
    if (policy == SYSTEM_RELEASE_BY_OWNER && system != lastNamed) {
      if (headingPending) {
        headingPending = false;
        WriteLog("%s%s %s", "zrSystem::", "SYSTEM_MANAGER::AllDisconnect:",
                 name_.empty() ? GetClassName() : name_.c_str());
      }
      const char* systemName = system->GetName();
      WriteLog("  The system to be released is not released manually. (%08" PRIxPTR ":%s)",
               (uintptr_t)system, (systemName && *systemName) ? systemName : system->GetClassName());
      lastNamed = system;
    }
    // Entries of any other policy are erased without a log line.
    EraseEntry(entries_.size() - 1);
  }
}
