/*
 * Holds one battle unit, with its own reference, while it flies along a curve built from three
 * per-axis value modifiers. The x and z axes move linearly over the throw's delta, and y follows
 * an arc. Throw takes the reference and builds the path, and Update moves the unit each frame
 * until the path ends. It then puts the unit home and releases it; the destructor handles a throw
 * still in flight.
 */
#include "battleview/motions/thrown_unit.h"

#include "battle/battle_unit.h"
#include "battleview/motions/missile_obj.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"

namespace {

// The arc's parameter: height × 4t(1 − t).
constexpr float kArcSpan = 2.0f;
// The throw's speed is given against this.
constexpr float kThrowSpeedUnit = 300.0f;

}  // namespace

THROWNUNIT::~THROWNUNIT() {
  if (unit_) {
    unit_->ObjSetScale(D3DXVECTOR2(0.0f, 0.0f));
    unit_->SetPosition(unit_->GetHomePosition());
  }
  // The reference is released only after the unit has been placed, while the pointer is still
  // valid.
  Drop();
}

void THROWNUNIT::Drop() {
  // unit_ is cleared before the release, so the member never holds a released unit.
  BATTLEUNIT* unit = unit_;
  unit_ = nullptr;
  if (unit) unit->Release();
}

bool THROWNUNIT::Throw(COMMAND_RESULT* result, const D3DXVECTOR3& end, float speed, float arc) {
  BATTLEUNIT* unit = result && result->unit ? result->unit->GetBattleUnit() : nullptr;
  // A second throw while one flies is refused and the first one goes on.
  if (!unit || unit_) return false;
  unit_ = unit;
  unit_->AddRef();
  start_ = unit->GetPosition();
  start_.y += unit->GetElevation();
  end_ = end;
  // Duration is the distance over kMissileSpeed, divided by speed / 300, so a speed of 600 halves
  // the time of a speed of 300.
  const D3DXVECTOR3 delta = end_ - start_;
  // A throw without a speed lands at once rather than never.
  duration_ = speed > 0.0f ? D3DXVec3Length(&delta) / kMissileSpeed / (speed / kThrowSpeedUnit) : 0.0;
  path_.SetBase(start_);
  path_.AddModifierX(new GAUGEVALUE_SCALED(delta.x, duration_));
  path_.AddModifierZ(new GAUGEVALUE_SCALED(delta.z, duration_));
  path_.AddModifierY(new GAUGEVALUE_ARC_VALUE(arc, arc, duration_, kArcSpan));
  return true;
}

bool THROWNUNIT::Update(const FRAMETIME& t) {
  if (!unit_) return false;
  // While the path reports running the unit follows it; the first false return ends the throw.
  if (path_.Update(t)) {
    unit_->SetPosition(path_.GetValue());
    return true;
  }
  unit_->SetPosition(unit_->GetHomePosition());
  Drop();
  return false;
}
