/*
 * A leap attack. On begin, the unit's action point toward the chosen target becomes the landing
 * point, and a path with linear X and Z and either linear or arced Y carries the unit there over a
 * computed duration. Each advancing update moves the unit along the path. On landing it snaps to
 * the target, sends one lightning effect and takes one step, finishing when no step remains.
 * SANGEMOTION is the same leap but refuses FURTHER results on every channel except 0.
 */
#include "battleview/motions/inazuma_motion.h"

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battleview/motions/missile_obj.h"
#include "rules/command_result.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"

namespace {

// The arc's parameter: height × 4t(1 − t).
constexpr float kArcSpan = 2.0f;
// The leap's speed is given against this.
constexpr float kLeapSpeedUnit = 300.0f;

}  // namespace

INAZUMAMOTION::INAZUMAMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* INAZUMAMOTION::GetClassName() const { return "INAZUMAMOTION"; }

bool INAZUMAMOTION::OnBegin(bool interrupt) {
  if (!STDATTACKMOTION::OnBegin(interrupt)) return false;
  start_ = unit_->GetPosition();
  target_ = start_;
  BTLUNIT_LIST targets;
  UNIT_STATUS* chosen = command_ ? command_->GetChosenTarget() : nullptr;
  if (chosen) targets.AddUnit(chosen);
  unit_->GetActionPoint(&target_, visual_->actionPointFlags, visual_->actionPointDistance,
                        chosen ? &targets : nullptr, 0.0f);
  const D3DXVECTOR3 delta = target_ - start_;
  // A record without a speed leaps at 100 (per 300) rather than never landing; one below 0
  // lands at once.
  const float speed = visual_->motionParameter != 0 ? (float)visual_->motionParameter : 100.0f;
  // Duration is distance / kMissileSpeed × 300 / speed. For example, at record speed 100 a leap
  // takes three times as long as a missile would over the same distance.
  duration_ = D3DXVec3Length(&delta) / kMissileSpeed / (speed / kLeapSpeedUnit);
  path_.SetBase(start_);
  path_.AddModifierX(new GAUGEVALUE_SCALED(delta.x, duration_));
  path_.AddModifierZ(new GAUGEVALUE_SCALED(delta.z, duration_));
  // The arc height has the hit time's place.
  const float arc = visual_->hitTime;
  // With no arc the height changes linearly by delta.y. The arced form is not given delta.y, and
  // the landing snap sets the final height.
  if (arc == 0.0f)
    path_.AddModifierY(new GAUGEVALUE_SCALED(delta.y, duration_));
  else
    path_.AddModifierY(new GAUGEVALUE_ARC_VALUE(arc, arc, duration_, kArcSpan));
  flying_ = 1;
  return true;
}

bool INAZUMAMOTION::OnUpdate(const FRAMETIME& t) {
  STDATTACKMOTION::OnUpdate(t);
  if (!IsBattleAdvance(t) || !unit_) return true;
  // jumpStep_ latches the step current at the first advancing update, so the landing step is taken
  // only while the actor is still on it.
  if (jumpStep_ < 0) jumpStep_ = nextStep_;
  if (flying_) {
    // Update answers false when the path ends. The unit is then placed exactly at the target and
    // the lightning is sent once, from the user, with no target unit.
    if (path_.Update(t)) {
      unit_->SetPosition(path_.GetValue());
    } else {
      flying_ = 0;
      unit_->SetPosition(target_);
      if (!effectRequested_) {
        effectRequested_ = true;
        lightning_.Send(kInazumaEffect, User(), target_, nullptr, target_);
      }
    }
  }
  // Exactly one step is taken after landing, and only if no other step advanced during the leap.
  if (!flying_ && !landedStepTaken_ && nextStep_ == jumpStep_) {
    landedStepTaken_ = true;
    if (!NextStep()) {
      unit_->SetPosition(path_.GetValue());
      finished_ = true;
    }
  }
  return true;
}

SANGEMOTION::SANGEMOTION(BATTLEMAIN* battle, BTLCMD* command) : INAZUMAMOTION(battle, command) {}

const char* SANGEMOTION::GetClassName() const { return "SANGEMOTION"; }

bool SANGEMOTION::AcceptTarget(int32_t channel, COMMAND_RESULT* result) {
  // Channel 0 keeps every result; on other channels FURTHER results are refused before the
  // inherited check.
  if (channel != 0 && result && result->HasRole(RESULT_ROLE_FURTHER)) return false;
  return INAZUMAMOTION::AcceptTarget(channel, result);
}
