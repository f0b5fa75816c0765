// The player of the tests that run whole battles: while the input phase is current, every
// party member able to take a command that has none gets an empty battle command, queued in
// the members' order of action, and the phase's windows close, so that the unit list does not
// open again and the phase ends. The action phase then lets each unit choose its own action,
// as it does for the units without a queued command. Header-only.
#pragma once
#include <algorithm>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_phase.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/input_phase.h"
#include "rules/unit_status.h"

namespace battletest {

// True when the input phase was current (and is now left to end).
inline bool CommandEveryMember(BATTLEMAIN* battle) {
  BATTLEPHASE* phase = battle ? battle->GetTurn().GetPhase() : nullptr;
  if (!phase || phase->GetPhaseId() != PHASE_INPUT) return false;
  BTLCMDMANAGER& manager = battle->GetCommandManager();
  std::vector<UNIT_STATUS*> members;
  for (UNIT_STATUS* s : battle->GetParticipants())
    if (s && !s->IsEnemy() && s->GetBattleUnit() && s->CanTakeCommand() &&
        manager.IndexOfUser(s, BTLCMD_GROUP_WAITING, false) < 0)
      members.push_back(s);
  std::stable_sort(members.begin(), members.end(), [](UNIT_STATUS* a, UNIT_STATUS* b) {
    return a->GetBattleUnit()->GetActiveOrderIndex() < b->GetBattleUnit()->GetActiveOrderIndex();
  });
  for (UNIT_STATUS* s : members) manager.Enqueue(new BTLCMD(battle, &battle->GetParticipants(), s));
  static_cast<INPUTPHASE*>(phase)->CloseWindows();
  return true;
}

}  // namespace battletest
