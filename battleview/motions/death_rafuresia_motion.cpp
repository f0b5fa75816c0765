/*
 * Plays a one-shot FAINT for a unit's collapse and never sets finished, so it stays the unit's
 * current motion. OnBegin zeroes the end count and event total. Each advancing update then extends
 * the turn's wait while both are still zero; once either has moved, it stops the unit animating.
 */
#include "battleview/motions/death_rafuresia_motion.h"

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/battle_unit.h"

namespace {
// Wait added to the turn on each advancing update while the collapse still runs.
constexpr double kCollapseWait = 0.5;
}

DEATHRAFURESIAMOTION::DEATHRAFURESIAMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit) : FINFLGMOTION(battle, unit) {}

const char* DEATHRAFURESIAMOTION::GetClassName() const { return "DEATHRAFURESIAMOTION"; }
bool DEATHRAFURESIAMOTION::IsBlocking() { return false; }
int32_t DEATHRAFURESIAMOTION::CompareWith(MOTIONDATA*) { return MOTION_COMPARE_WAIT; }

bool DEATHRAFURESIAMOTION::OnBegin(bool interrupt) {
  if (!FINFLGMOTION::OnBegin(interrupt)) return false;
  unit_->ObjSetEndCount(0);
  unit_->ObjSetEventTotal(0);
  const MOTIONREQUEST faint{MOTION_FAINT, 0};
  unit_->PlayMotion(&faint, &g_PlayOnceTimer, 0.0);
  return true;
}

bool DEATHRAFURESIAMOTION::OnUpdate(const FRAMETIME& t) {
  if (!IsBattleAdvance(t)) return true;
  if (unit_->ObjGetEndCount() == 0 && unit_->ObjGetEventTotal() == 0)
    GetBattle()->GetTurn().ExtendWait(kCollapseWait);
  else
    unit_->ObjSetAnimating(false);
  return true;
}
