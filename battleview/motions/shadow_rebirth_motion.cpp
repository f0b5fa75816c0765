/*
 * Brings every hit unit back before the usual attack damage. ApplyDamage marks the unit present,
 * shifts it in and asks for a standing stance, then defers to STDATTACKMOTION. Results without a
 * battle unit get only the damage.
 */
#include "battleview/motions/shadow_rebirth_motion.h"

#include "battle/battle_unit.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"

namespace {
// The shift that brings a unit into the scene standing.
constexpr int32_t kRebirthShift = 2;
}  // namespace

SHADOWREBIRTHMOTION::SHADOWREBIRTHMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* SHADOWREBIRTHMOTION::GetClassName() const { return "SHADOWREBIRTHMOTION"; }

bool SHADOWREBIRTHMOTION::ApplyDamage(COMMAND_RESULT* result) {
  if (BATTLEUNIT* unit = result->unit ? result->unit->GetBattleUnit() : nullptr) {
    unit->SetPresent(true);
    unit->ShiftIn(kRebirthShift);
    unit->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  }
  return STDATTACKMOTION::ApplyDamage(result);
}
