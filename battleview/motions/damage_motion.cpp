/*
 * Drives a hit unit's reaction, chosen at construction: a flinch (DAMAGE), a knock-back (DEFENSE),
 * or FAINTEX when the unit already stands in it. OnBegin resets the end count and plays the
 * animation once, noting whether the unit refused it. OnUpdate advances only on the first battle
 * advance of a frame, and every path that finishes puts a displaced unit back at its home
 * position. OnEnd also puts it home when the caller ends the motion early, so an interrupted
 * knock-back does not leave the unit off its spot.
 */
#include "battleview/motions/damage_motion.h"

#include <cstring>

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "engine/math_util.h"
#include "scene/view.h"

namespace {

// The knock-back: 1.5 units a second times 16, out to 1.5 units.
constexpr float kKnockSpeed = 1.5f * 16.0f;
// Knock-back turns around once the horizontal distance from home reaches this.
constexpr float kKnockDistance = 1.5f;
// The return speed is 8 times the remaining distance, so the approach slows as it nears home.
constexpr float kReturnRate = 8.0f;
// The proportional approach never reaches zero, so within this distance the unit is snapped home.
constexpr float kHomeSnap = 0.01f;

}  // namespace

DAMAGEMOTION::DAMAGEMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t kind, double length)
    : FINFLGMOTION(battle, unit), kind_(kind), length_(length) {
  if (unit && unit->GetStancePair().id == MOTION_FAINTEX)
    motionId_ = MOTION_FAINTEX;
  else
    motionId_ = kind == DAMAGEMOTION_DAMAGE ? MOTION_DAMAGE : MOTION_DEFENSE;
}

const char* DAMAGEMOTION::GetClassName() const { return "DAMAGEMOTION"; }
bool DAMAGEMOTION::IsBlocking() { return false; }

// Another DAMAGEMOTION, recognised by its class name string, always answers REPLACE. Otherwise a
// flinch answers REPLACE and a knock-back answers WAIT, and a null motion answers WAIT.
int32_t DAMAGEMOTION::CompareWith(MOTIONDATA* other) {
  if (!other) return MOTION_COMPARE_WAIT;
  if (std::strcmp(other->GetClassName(), "DAMAGEMOTION") == 0) return MOTION_COMPARE_REPLACE;
  return kind_ == DAMAGEMOTION_DAMAGE ? MOTION_COMPARE_REPLACE : MOTION_COMPARE_WAIT;
}

bool DAMAGEMOTION::OnBegin(bool interrupt) {
  if (!FINFLGMOTION::OnBegin(interrupt)) return false;
  turnedBack_ = false;
  unit_->ObjSetEndCount(0);
  // refused_ records PlayMotionId's false answer, so the flinch can finish without waiting for an
  // animation end.
  refused_ = !unit_->PlayMotionId(motionId_, &g_PlayOnceTimer, 0.0);
  return true;
}

void DAMAGEMOTION::OnEnd(bool replaced, int32_t reason) {
  // Only the caller's end reason restores the position; other reasons leave the unit where it
  // stands.
  if (reason == MOTION_END_CALLER && displaced_) PutHome();
  FINFLGMOTION::OnEnd(replaced, reason);
}

void DAMAGEMOTION::PutHome() {
  unit_->SetPosition(unit_->GetHomePosition());
  displaced_ = false;
}

bool DAMAGEMOTION::OnUpdate(const FRAMETIME& t) {
  // IsBattleAdvanceFirst keeps this to at most one pass per frame, and a finished reaction does
  // nothing more.
  if (finished_ || !IsBattleAdvanceFirst(t)) return true;
  elapsed_ += t.step;
  const float step = (float)t.step;
  const D3DXVECTOR3& home = unit_->GetHomePosition();
  switch (kind_) {
    case DAMAGEMOTION_DAMAGE:
      // Both conditions must hold. With length 0.5 and a 0.8 s animation, it finishes at 0.8; a
      // refused play finishes on the first update past 0.5.
      if (elapsed_ > length_ && (refused_ || unit_->ObjGetEndCount() >= 1)) {
        if (displaced_) PutHome();
        finished_ = true;
      }
      break;
    case DAMAGEMOTION_DEFENSE: {
      D3DXVECTOR3 p = unit_->GetPosition();
      if (!turnedBack_) {
        // Facing plus pi, wrapped into [0, 2pi), points straight behind the unit. At a step of
        // 1/60 each frame moves 24/60 = 0.4, so it turns back on the fourth frame, at 1.6.
        const float away = WrapFloat(unit_->GetFacing() + kPi, 0.0f, kTwoPi);
        p += SphericalToVector(D3DXVECTOR3(away, 0.0f, step * kKnockSpeed));
        unit_->SetPosition(p);
        displaced_ = true;
        if (GetHorizontalLength(unit_->GetPosition() - home) >= kKnockDistance) turnedBack_ = true;
      } else {
        const D3DXVECTOR3 offset = home - p;
        const float d = GetHorizontalLength(offset);
        // Movement is proportional to the remaining distance. From 1.5 away at a step of 1/60, the
        // first return step covers 1.5 × 8 / 60 = 0.2.
        p += SphericalToVector(D3DXVECTOR3(GetYaw(offset), 0.0f, step * d * kReturnRate));
        unit_->SetPosition(p);
        displaced_ = true;
        if (GetHorizontalLength(unit_->GetPosition() - home) < kHomeSnap) {
          PutHome();
          finished_ = true;
        }
      }
      break;
    }
    // Any other kind has nothing to animate, so it finishes at once.
    default:
      if (displaced_) PutHome();
      finished_ = true;
      break;
  }
  return true;
}
