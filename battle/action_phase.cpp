// The action phase: the turn's commands prepared in acting order, then handed to the command
// manager one at a time.
#include "battle/action_phase.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd_manager.h"
#include "rules/action_records.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/command_result.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"

namespace {

// Players and enemies able to act.
constexpr uint32_t kAbleUnits = 0x103;
// The enemy with an extra command, and the action of that command.
constexpr int32_t kSpecialUnit = 35;
constexpr int32_t kSpecialAction = 3590;
// Units that no longer obey choose their action themselves.
constexpr uint32_t kStatusChoosesItself = 0x20 | 0x40;
// The first bit of kStatusChoosesItself on its own; a unit with it set gets no extra command.
constexpr uint32_t kStatusUncontrolled = 0x20;
// The text shown when a turn has no command at all.
constexpr int kNoCommandText = 20;
// Results that provoke a counter: damaged by contact.
constexpr uint16_t kCounterFlags = RESULT_FLAG_DAMAGED | RESULT_FLAG_CONTACT;
// The hold passed to the combo counter's reset on each update once no command could be queued.
constexpr double kComboHold = 1.0;

// The order index of the user's battle unit, used as the rank when placing idle commands; a
// missing command, user or battle unit gives rank 0.
int32_t RankOf(const BTLCMD* command) {
  UNIT_STATUS* user = command ? command->GetUser() : nullptr;
  BATTLEUNIT* unit = user ? user->GetBattleUnit() : nullptr;
  return unit ? unit->GetOrderIndex() : 0;
}

// Moves the held commands back to the back of the vector, the first held last, so that they
// come first again.
void MoveHeldBack(BTLCMD_VECTOR& vector, BTLCMD_VECTOR& held) {
  // Popping from the back of held pushes the last held command first, so the first held ends at
  // the vector's back: held A then B gives ..., B, A, and A acts next.
  while (!held.empty()) {
    vector.push_back(held.back());
    held.pop_back();
  }
}

}  // namespace

ACTIONPHASE::ACTIONPHASE(BATTLEMAIN* battle, BATTLETURN* turn) : BATTLEPHASE(battle, turn, PHASE_ACTION) {}

ACTIONPHASE::~ACTIONPHASE() { DeleteCommands(); }

// The vector owns its commands until QueueNext hands one to the manager or deletes it.
void ACTIONPHASE::DeleteCommands() {
  for (BTLCMD* c : commands_) delete c;
  commands_.clear();
}

void ACTIONPHASE::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }

void ACTIONPHASE::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool ACTIONPHASE::OnStart() {
  BTLCMDMANAGER& manager = GetBattle()->GetCommandManager();
  // The manager is held while Prepare takes its waiting commands and rebuilds the list, and it
  // runs again afterwards even when Prepare ended the phase.
  manager.SetRunning(false);
  Prepare();
  manager.SetRunning(true);
  return true;
}

void ACTIONPHASE::OnStop(int) {
  DeleteCommands();
  BTLCMDMANAGER& manager = GetBattle()->GetCommandManager();
  manager.Clear(BTLCMD_GROUP_WAITING);
  manager.SetRunning(false);
}

int32_t ACTIONPHASE::OrderValue(const BTLCMD* command) {
  const BtActionHead* action = command ? command->GetAction() : nullptr;
  return action ? action->order : 0;
}

bool ACTIONPHASE::AddIdleCommand(BTLCMD_VECTOR& vector, UNIT_STATUS* unit) {
  if (!unit || !unit->GetBattleUnit()) return false;
  for (const BTLCMD* c : vector)
    if (c && c->GetUser() == unit) return false;
  BATTLEMAIN* battle = GetBattle();
  BTLCMD* command = new BTLCMD(battle, &battle->GetParticipants(), unit);
  const int32_t rank = unit->GetBattleUnit()->GetOrderIndex();
  // The command goes before the first one of greater rank, so equal ranks keep their insertion
  // order: ranks 1, 3, 3, 5 plus a new rank 3 give 1, 3, 3, 3, 5.
  auto at = std::find_if(vector.begin(), vector.end(), [rank](const BTLCMD* c) { return RankOf(c) > rank; });
  vector.insert(at, command);
  return true;
}

bool ACTIONPHASE::AddSpecialCommands(BTLCMD_VECTOR& vector) {
  BATTLEMAIN* battle = GetBattle();
  BTLUNIT_LIST able;
  battle->CollectParticipantsIf(able, TARGET_SPEC(nullptr, kAbleUnits, false, false, false));
  // The balance value is a number of turns; below 1 it counts as 1.
  const int32_t interval = std::max<int32_t>(1, (int32_t)(*Balancer())[BAL_SPECIAL_ACTION_INTERVAL]);
  for (UNIT_STATUS* unit : able) {
    if (!unit || !unit->GetBattleUnit() || !unit->CanAct()) continue;
    if (unit->GetId() != kSpecialUnit || (unit->GetStatusBits() & kStatusUncontrolled)) continue;
    // The turn count must equal 1 modulo the interval. With an interval of 3 that means turns 1,
    // 4, 7; with an interval of 1 both sides are 0 and every turn passes.
    if (GetTurn()->GetTurnCount() % interval != 1 % interval) continue;
    BTLUNIT_LIST side;
    battle->CollectParticipantsIf(side, TARGET_SPEC(unit, TARGET_ABLE_PLAYERS, false, true, false));
    // The unit is skipped while the query around it matches two or more participants.
    if (side.Size() >= 2) continue;
    BTLCMD* command = new BTLCMD(battle, &battle->GetParticipants(), unit);
    const BtAction* record = FindBtAction(kSpecialAction);
    // Each step must succeed in this order, with the target chosen last; any failure deletes the
    // command.
    const bool ready = record && command->SetAction(&record->head) && command->GetAction() &&
                       !command->GetAffects().empty() && command->GetVisual() && command->Prospect() &&
                       command->Select(command->ChooseDefaultTarget());
    if (!ready) {
      delete command;
      continue;
    }
    // Every prospect gets an idle command if it has none, so it keeps its own place in the order.
    for (UNIT_STATUS* target : command->GetProspects()) AddIdleCommand(vector, target);
    // At the front, the command sorts first among equal order values, and after Prepare's reverse
    // it acts before them.
    vector.insert(vector.begin(), command);
  }
  return true;
}

bool ACTIONPHASE::SortCommands(BTLCMD_VECTOR& vector) {
  if (vector.empty()) return false;
  // The sort is stable, so commands of equal order value keep the rank order AddIdleCommand gave
  // them.
  std::stable_sort(vector.begin(), vector.end(),
                   [](const BTLCMD* a, const BTLCMD* b) { return OrderValue(a) < OrderValue(b); });
  return true;
}

bool ACTIONPHASE::Prepare() {
  BATTLEMAIN* battle = GetBattle();
  BTLCMDMANAGER& manager = battle->GetCommandManager();
  DeleteCommands();
  // The player's queued commands come first, and AddIdleCommand then skips their users.
  manager.TakeCommands(commands_, BTLCMD_GROUP_WAITING, true);
  manager.Clear(BTLCMD_GROUP_WAITING);

  BTLUNIT_LIST able;
  battle->CollectParticipantsIf(able, TARGET_SPEC(nullptr, kAbleUnits, false, false, false));
  for (UNIT_STATUS* unit : able)
    if (unit && unit->GetBattleUnit() && unit->CanAct()) AddIdleCommand(commands_, unit);
  bool ok = !commands_.empty();
  if (ok) {
    AddSpecialCommands(commands_);
    ok = !commands_.empty();
  }
  if (ok) ok = SortCommands(commands_);
  // With no command, or when sorting fails, every group is emptied, text 20 shows on the name
  // panel and the phase ends at once.
  if (!ok) {
    DeleteCommands();
    manager.Clear(BTLCMD_GROUP_ALL);
    battle->GetNamePanel().Show(GetBtText(kNoCommandText), 0, 0.0);
    SetDone(true);
    return true;
  }
  // After the reverse the back holds the lowest order value; QueueNext takes from the back, so
  // lower order values act first.
  std::reverse(commands_.begin(), commands_.end());
  // Emptying the done group here leaves it holding only this phase's commands for the after-effect
  // phase.
  manager.Clear(BTLCMD_GROUP_DONE);
  return true;
}

void ACTIONPHASE::AddCounters(BTLCMD* command) {
  UNIT_STATUS* provoker = command->GetUser();
  // A counter never provokes another counter.
  if (command->IsCounter() || !provoker || provoker->HasUnitFlagB()) return;
  BATTLEMAIN* battle = GetBattle();
  for (COMMAND_RESULT* result : command->GetResults()) {
    // Both flags must be set, so damage without contact provokes nothing.
    if (!result || (result->flags & kCounterFlags) != kCounterFlags) continue;
    UNIT_STATUS* unit = result->unit;
    if (!unit || !unit->HasKind15Ability() || !unit->GetBattleUnit()) continue;
    const BtActionHead* action = unit->GetBattleUnit()->ChooseCommand();
    if (!action) continue;
    BTLCMD* counter = new BTLCMD(battle, &battle->GetParticipants(), unit);
    // The counter is kept only if its action reaches the provoker and selects it; otherwise it is
    // deleted.
    const bool ok = counter->SetAction(action) && counter->Prospect() &&
                    counter->GetProspects().IndexOf(provoker) >= 0 && counter->Select(provoker);
    if (!ok) {
      delete counter;
      continue;
    }
    counter->SetCounter(true);
    // Pushed to the back, the counter is the next command taken after any commands that were held
    // back.
    commands_.push_back(counter);
  }
}

bool ACTIONPHASE::QueueNext() {
  BTLCMDMANAGER& manager = GetBattle()->GetCommandManager();
  BTLCMD_VECTOR held;
  bool deferral = true;
  // The first pass lets a command defer while others remain. If nothing was queued, the held
  // commands return and the second pass takes them without deferral, so no held command is lost.
  for (int pass = 0; pass < 2; ++pass) {
    while (!commands_.empty()) {
      BTLCMD* command = commands_.back();
      commands_.pop_back();
      // The last remaining command is never deferred.
      if (deferral && !commands_.empty() && command->ShouldDefer(commands_, held)) {
        held.push_back(command);
        continue;
      }
      UNIT_STATUS* user = command->GetUser();
      // Commands whose user can no longer act are deleted, and the next one is tried.
      if (!user || !user->CanAct()) {
        delete command;
        continue;
      }
      // Without an action, or while the user has status bit 0x20 or 0x40, the command picks its
      // own action; if that fails the command is deleted.
      if (!command->GetAction() || (user->GetStatusBits() & kStatusChoosesItself)) {
        if (!command->ChooseAutoAction(commands_, held)) {
          delete command;
          continue;
        }
      }
      if (!command->AdjustTarget() || !command->Process()) {
        delete command;
        continue;
      }
      // Counters go onto commands_ before the held commands are moved back behind them, so the
      // held commands act before the counters.
      AddCounters(command);
      manager.Enqueue(command);
      MoveHeldBack(commands_, held);
      return true;
    }
    deferral = false;
    MoveHeldBack(commands_, held);
  }
  return false;
}

bool ACTIONPHASE::AnyUnitBusy() const {
  for (UNIT_STATUS* status : GetBattle()->GetParticipants()) {
    BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr;
    // A unit taken out of the scene may keep a motion that never ends (its collapse).
    if (!unit || unit->IsShiftedOut()) continue;
    BTLMOTIONQUEUE& motions = unit->GetMotionQueue();
    if (unit->IsActing() || motions.GetCurrent() || motions.GetWaitingCount() > 0) return true;
  }
  return false;
}

bool ACTIONPHASE::OnUpdate(const FRAMETIME&) {
  if (IsDone()) return true;
  BATTLEMAIN* battle = GetBattle();
  // The phase waits while the manager still has a current or waiting command.
  if (!battle->GetCommandManager().IsEmpty(BTLCMD_GROUP_CURRENT | BTLCMD_GROUP_WAITING)) return true;
  // A false outcome check ends the phase at once.
  if (!GetTurn()->JudgeOutcome()) {
    SetDone(true);
    return true;
  }
  if (QueueNext()) return true;
  battle->GetComboCounter().Reset(kComboHold);
  // With nothing left to queue, the phase waits only while the outcome check passes and some unit
  // still acts or moves.
  if (GetTurn()->JudgeOutcome() && AnyUnitBusy()) return true;
  SetDone(true);
  return true;
}
