/*
 * Runs battle commands one at a time. Commands wait in a queue filled by Enqueue. OnUpdate takes
 * the front one as current once running is on and its Begin accepts it, steps it on each advancing
 * update, then applies it and moves it to the done list. Every lookup goes through Walk, so they
 * all share one enumeration order and one index count.
 */
#include "battle/btl_cmd_manager.h"

#include <algorithm>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/btl_cmd.h"
#include "battleview/camera/brightness.h"
#include "rules/action_records.h"
#include "rules/visual_records.h"

namespace {
// The brightness the battle returns to when the queue has run dry, and how fast.
constexpr float kRestoredBrightness = 1.0f;
constexpr double kRestoreSeconds = 0.5;
}  // namespace

BTLCMDMANAGER::BTLCMDMANAGER(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {}

BTLCMDMANAGER::~BTLCMDMANAGER() {
  // Stopping has emptied the groups; a manager destroyed while still holding commands must not
  // lose them.
  Clear(BTLCMD_GROUP_ALL);
}

const char* BTLCMDMANAGER::GetClassName() const { return "BTLCMDMANAGER"; }

bool BTLCMDMANAGER::OnStart() {
  Clear(BTLCMD_GROUP_ALL);
  running_ = false;
  return true;
}

void BTLCMDMANAGER::OnStop(int) { Clear(BTLCMD_GROUP_ALL); }

void BTLCMDMANAGER::OnActivate() { GetBattle()->ConnectUpdate(this, kBtlCmdManagerPriority); }
void BTLCMDMANAGER::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool BTLCMDMANAGER::OnUpdate(const FRAMETIME& t) {
  if (!IsBattleAdvance(t)) return true;
  if (current_) {
    if (current_->IsRunning()) current_->Step(t);
    // This is checked again after stepping, so a command that finishes on this step is applied on
    // this same update rather than the next.
    if (!current_->IsRunning()) {
      BTLCMD* finished = current_;
      finished->Apply();
      done_.push_back(finished);
      current_ = nullptr;
      // Brightness returns to normal only once nothing waits behind the finished command.
      if (waiting_.empty()) BRIGHTNESS::Create(GetBattle(), kRestoredBrightness, kRestoreSeconds);
    }
    // The next command begins at the earliest on the next step.
    return true;
  }
  // A current command runs to its end even while running is off; only taking a new one waits for
  // it.
  if (!running_) return true;
  while (!waiting_.empty()) {
    current_ = waiting_.front();
    waiting_.pop_front();
    if (!current_) continue;
    // When Begin accepts, the loop stops with that command as current. Otherwise the next queued
    // one is tried on this same update, so several refused commands can pass in one step.
    if (current_->Begin()) break;
    // A command that cannot begin is not applied, but counts as done for the chain rules.
    done_.push_back(current_);
    current_ = nullptr;
  }
  return true;
}

void BTLCMDMANAGER::Clear(uint32_t mask) {
  if (mask & BTLCMD_GROUP_DONE) {
    // Each group is emptied before its commands are deleted, so no member points at a deleted
    // command while the deletes run.
    std::deque<BTLCMD*> gone;
    gone.swap(done_);
    for (BTLCMD* c : gone) delete c;
  }
  if (mask & BTLCMD_GROUP_WAITING) {
    std::deque<BTLCMD*> gone;
    gone.swap(waiting_);
    for (BTLCMD* c : gone) delete c;
  }
  if (mask & BTLCMD_GROUP_CURRENT) {
    BTLCMD* gone = current_;
    current_ = nullptr;
    delete gone;
  }
}

int32_t BTLCMDMANAGER::Count(uint32_t mask) const {
  int32_t n = 0;
  if (mask & BTLCMD_GROUP_DONE) n += (int32_t)done_.size();
  if (mask & BTLCMD_GROUP_WAITING) n += (int32_t)waiting_.size();
  if ((mask & BTLCMD_GROUP_CURRENT) && current_) ++n;
  return n;
}

template <typename Visit>
int32_t BTLCMDMANAGER::Walk(uint32_t mask, bool reverse, Visit visit) const {
  // index counts the entries passed before the one visit accepts, and the early return skips that
  // entry's own increment, so the answer is its position. For example, going forward with 2 done,
  // a current one and 3 waiting, the current command is index 2; in reverse, the last waiting one
  // is index 0.
  int32_t index = 0;
  auto group = [&](const std::deque<BTLCMD*>& list) -> bool {
    if (reverse) {
      for (auto it = list.rbegin(); it != list.rend(); ++it, ++index)
        if (visit(*it)) return true;
    } else {
      for (auto it = list.begin(); it != list.end(); ++it, ++index)
        if (visit(*it)) return true;
    }
    return false;
  };
  auto current = [&]() -> bool {
    if (!(mask & BTLCMD_GROUP_CURRENT) || !current_) return false;
    if (visit(current_)) return true;
    ++index;
    return false;
  };
  if (!reverse) {
    if ((mask & BTLCMD_GROUP_DONE) && group(done_)) return index;
    if (current()) return index;
    if ((mask & BTLCMD_GROUP_WAITING) && group(waiting_)) return index;
  } else {
    if ((mask & BTLCMD_GROUP_WAITING) && group(waiting_)) return index;
    if (current()) return index;
    if ((mask & BTLCMD_GROUP_DONE) && group(done_)) return index;
  }
  return -1;
}

BTLCMD* BTLCMDMANAGER::GetAt(int32_t index, uint32_t mask, bool reverse) const {
  if (index < 0) return nullptr;
  BTLCMD* found = nullptr;
  int32_t seen = 0;
  Walk(mask, reverse, [&](BTLCMD* c) {
    // An index past the end never matches and leaves found null.
    if (seen++ != index) return false;
    found = c;
    return true;
  });
  return found;
}

bool BTLCMDMANAGER::Enqueue(BTLCMD* command) {
  if (!command) return false;
  // The linear search keeps one command from being queued twice.
  if (std::find(waiting_.begin(), waiting_.end(), command) != waiting_.end()) return false;
  waiting_.push_back(command);
  return true;
}

bool BTLCMDMANAGER::RemoveQueued(BTLCMD* command, bool deleteCommand) {
  if (!command) return false;
  // Erase-remove drops every copy, and the answer does not tell whether any was there.
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), command), waiting_.end());
  if (deleteCommand) delete command;
  return true;
}

bool BTLCMDMANAGER::TakeCommands(std::vector<BTLCMD*>& out, uint32_t mask, bool take) {
  out.reserve(out.size() + (size_t)Count(mask));
  Walk(mask, false, [&](BTLCMD* c) {
    out.push_back(c);
    return false;
  });
  if (take) {
    // The lists are cleared without deleting, so the commands now belong to the caller.
    if (mask & BTLCMD_GROUP_DONE) done_.clear();
    if (mask & BTLCMD_GROUP_WAITING) waiting_.clear();
    if (mask & BTLCMD_GROUP_CURRENT) current_ = nullptr;
  }
  // This is also true when out already held entries and none were added.
  return !out.empty();
}

BTLCMD* BTLCMDMANAGER::FindByUser(UNIT_STATUS* user, uint32_t mask, bool reverse) const {
  if (!user) return nullptr;
  BTLCMD* found = nullptr;
  Walk(mask, reverse, [&](BTLCMD* c) {
    if (!c || c->GetUser() != user) return false;
    found = c;
    return true;
  });
  return found;
}

int32_t BTLCMDMANAGER::IndexOfUser(UNIT_STATUS* user, uint32_t mask, bool reverse) const {
  if (!user) return -1;
  // The answer is the position in the mask's enumeration, counting other units' commands too, or
  // -1 when none matches.
  return Walk(mask, reverse, [&](BTLCMD* c) { return c && c->GetUser() == user; });
}

bool BTLCMDMANAGER::CountByGem(std::map<int32_t, int32_t>& counts, uint32_t mask) const {
  Walk(mask, false, [&](BTLCMD* c) {
    // operator[] starts a new gem id at 0; counts already in the map are added to, not reset.
    if (c && c->GetMagic()) ++counts[(int32_t)c->GetMagic()->gemId];
    return false;
  });
  return true;
}

bool BTLCMDMANAGER::IsCameraSwitchOn() const {
  const BtVisual* visual = current_ ? current_->GetVisual() : nullptr;
  // Without a current command, or without its visual, the switch is on.
  return !(visual && (visual->visualFlags & kVisualFlagHoldCamera));
}

bool IsBattleCameraSwitchOn(BATTLEMAIN* battle) { return !battle || battle->GetCommandManager().IsCameraSwitchOn(); }
