/*
 * Makes a unit appear or disappear by animating its 2D object scale through a per-kind table of
 * one or two timed keys. OnBegin checks the kind, picks the first key with positive time and
 * applies that key's start value. OnUpdate then moves the scale toward the key's target each frame
 * and switches to the second key when the first runs out. OnEnd snaps to the current key's target
 * and, for the leaving kinds, hides the unit. keyIndex_ and elapsed_ carry the progress between
 * these calls.
 */
#include "battleview/motions/shift_motion.h"

#include <cmath>
#include <limits>

#include "battle/battle_unit.h"

namespace {

struct ShiftKeys {
  // Slots the constructor does not assign are left to VEC2_TRANSITION's default; the code treats a
  // second key whose time is not positive as absent.
  VEC2_TRANSITION keys[kShiftKinds][2];
  ShiftKeys() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const D3DXVECTOR2 current(nan, nan);
    keys[0][0] = VEC2_TRANSITION(current, D3DXVECTOR2(0.0f, 5.0f), 0.2);
    // Kind 1 flattens to (1, 0) in 0.5 s, then shrinks to (0, 0) in 0.2 s.
    keys[1][0] = VEC2_TRANSITION(current, D3DXVECTOR2(1.0f, 0.0f), 0.5);
    keys[1][1] = VEC2_TRANSITION(D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(0.0f, 0.0f), 0.2);
    keys[2][0] = VEC2_TRANSITION(D3DXVECTOR2(0.0f, 5.0f), D3DXVECTOR2(1.0f, 1.0f), 0.2);
    keys[3][0] = VEC2_TRANSITION(D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 0.0f), 0.5);
    // Kind 3 first widens from nothing to (1, 0) in 0.5 s, then grows to full height in 1.0 s.
    keys[3][1] = VEC2_TRANSITION(D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(1.0f, 1.0f), 1.0);
    keys[4][0] = VEC2_TRANSITION(D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(1.0f, 1.0f), 1.0);
  }
};

// Built once, before it is first needed.
const ShiftKeys& Keys() {
  static const ShiftKeys keys;
  return keys;
}

bool ValidKind(int32_t kind) { return kind >= 0 && kind < kShiftKinds; }

}  // namespace

// Does no bounds check, so callers must first pass kind through ValidKind and use an index of 0 or
// 1.
const VEC2_TRANSITION& SHIFTMOTION::GetKey(int32_t kind, int32_t index) { return Keys().keys[kind][index]; }

SHIFTMOTION::SHIFTMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t kind) : FINFLGMOTION(battle, unit), kind_(kind) {}

const char* SHIFTMOTION::GetClassName() const { return "SHIFTMOTION"; }
bool SHIFTMOTION::IsBlocking() { return false; }
int32_t SHIFTMOTION::CompareWith(MOTIONDATA*) { return MOTION_COMPARE_WAIT; }

bool SHIFTMOTION::OnBegin(bool interrupt) {
  if (!ValidKind(kind_)) return false;
  // This runs before the base begin, so a begin the base refuses still leaves a shift-in unit
  // present.
  if (kind_ >= 2) unit_->SetPresent(true);
  if (!FINFLGMOTION::OnBegin(interrupt)) return false;
  keyIndex_ = 0;
  elapsed_ = 0.0;
  if (GetKey(kind_, 0).time <= 0.0) keyIndex_ = 1;
  const VEC2_TRANSITION& key = GetKey(kind_, keyIndex_);
  // The begin is refused when the chosen key has no duration, because OnUpdate divides by the
  // remaining time.
  if (key.time <= 0.0) return false;
  if (!std::isnan(key.from.x)) unit_->ObjSetScale(key.from);
  return true;
}

void SHIFTMOTION::OnEnd(bool replaced, int32_t reason) {
  if (ValidKind(kind_)) {
    const VEC2_TRANSITION& key = GetKey(kind_, keyIndex_);
    if (!std::isnan(key.to.x)) {
      // Only a key with a duration is snapped to its target; a leaving kind hides the unit even
      // then.
      if (key.time > 0.0) unit_->ObjSetScale(key.to);
      if (kind_ <= 1) {
        unit_->SetPresent(false);
        MOTIONREQUEST idle;
        unit_->RequestStance(*unit_->GetIdleStance(&idle));
      }
    }
  }
  FINFLGMOTION::OnEnd(replaced, reason);
}

bool SHIFTMOTION::OnUpdate(const FRAMETIME& t) {
  if (finished_ || !ValidKind(kind_)) return true;
  const VEC2_TRANSITION& key = GetKey(kind_, keyIndex_);
  // Each step moves the scale by its share of the remaining time, which makes the motion linear.
  // For example, with a 0.2 s key and 0.05 s steps, f is 0.25, then 1/3, then 0.5 of the distance
  // still left.
  if (elapsed_ + t.step < key.time) {
    const D3DXVECTOR2 p = unit_->ObjGetScale();
    const float f = (float)(t.step / (key.time - elapsed_));
    unit_->ObjSetScale(p + (key.to - p) * f);
    elapsed_ += t.step;
  } else if (keyIndex_ == 1 || GetKey(kind_, 1).time <= 0.0) {
    // The step that would reach or pass the key's time writes no scale. The motion finishes when
    // it is already on the second key, or when the kind has no second key.
    finished_ = true;
  } else {
    // Moving on to the second key restarts the time and applies that key's start value.
    keyIndex_ = 1;
    elapsed_ = 0.0;
    const VEC2_TRANSITION& next = GetKey(kind_, 1);
    if (!std::isnan(next.from.x)) unit_->ObjSetScale(next.from);
  }
  return true;
}
