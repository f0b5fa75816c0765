/*
 * Checks only the command's first result before the standard event handling, putting the wisp into
 * its faint stance ahead of the base hit.
 */
#include "battleview/motions/willowisp_motion.h"

#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "rules/command_result.h"

WILLOWISPSDMOTION::WILLOWISPSDMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* WILLOWISPSDMOTION::GetClassName() const { return "WILLOWISPSDMOTION"; }

bool WILLOWISPSDMOTION::OnEvent(int32_t channel) {
  // An empty result list or a missing command skips the stance.
  const COMMAND_RESULT* first = command_ && !command_->GetResults().empty() ? command_->GetResults()[0] : nullptr;
  if (first && first->hit == HIT_YES && first->HasFlag(RESULT_FLAG_SACRIFICE) && unit_)
    unit_->RequestStance(MOTIONREQUEST{MOTION_FAINTEX, 0});
  return STDATTACKMOTION::OnEvent(channel);
}
