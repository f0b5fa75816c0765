/*
 * Circles the attacking unit around its chosen target, at its starting distance, then returns it
 * to the start. OnBegin records the centre and the unit's offset in spherical form, and derives
 * the orbit's duration from that offset's length. OnUpdate advances only on advancing frames and
 * turns the yaw by two full turns over that duration. At the end it places the unit back on the
 * start and sets finished_.
 */
#include "battleview/motions/turtle_orbit_motion.h"

#include <cmath>

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "rules/unit_status.h"
#include "scene/view.h"

namespace {

// Seconds per unit of way around one turn, and the turns.
constexpr double kSecondsPerUnit = 0.05;
constexpr double kTurns = 2.0;

}  // namespace

TURTLEORBITMOTION::TURTLEORBITMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* TURTLEORBITMOTION::GetClassName() const { return "TURTLEORBITMOTION"; }

bool TURTLEORBITMOTION::OnBegin(bool interrupt) {
  if (!STDATTACKMOTION::OnBegin(interrupt)) return false;
  start_ = unit_->GetPosition();
  UNIT_STATUS* chosen = command_ ? command_->GetChosenTarget() : nullptr;
  BATTLEUNIT* target = chosen ? chosen->GetBattleUnit() : nullptr;
  // Without a target the unit circles nothing: a circle of no length ends at once.
  centre_ = target ? target->GetPosition() : start_;
  offset_ = VectorToSpherical(start_ - centre_);
  // For example, a length of 4 gives 4 × 2π × 0.05 ≈ 1.26 s; a length of 0 gives 0 s, so the first
  // advancing update ends the motion.
  duration_ = std::fabs(offset_.z) * kTwoPi * kSecondsPerUnit;
  elapsed_ = 0.0;
  return true;
}

bool TURTLEORBITMOTION::OnUpdate(const FRAMETIME& t) {
  STDATTACKMOTION::OnUpdate(t);
  if (!IsBattleAdvance(t) || !unit_) return true;
  elapsed_ += t.step;
  if (elapsed_ < duration_) {
    // The yaw falls linearly, so at half the duration one full turn is done and the unit is over
    // its starting angle again.
    const float yaw = offset_.x - (float)(kTurns * kTwoPi * elapsed_ / duration_);
    unit_->SetPosition(centre_ + SphericalToVector(D3DXVECTOR3(yaw, offset_.y, offset_.z)));
  } else {
    // Setting the start exactly avoids drift from the last interpolated step.
    unit_->SetPosition(start_);
    finished_ = true;
  }
  return true;
}
