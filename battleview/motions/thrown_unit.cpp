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
  if (BATTLEUNIT* unit = GetUnit()) {
    unit->ObjSetScale(D3DXVECTOR2(0.0f, 0.0f));
    unit->SetPosition(unit->GetHomePosition());
  }
}

BATTLEUNIT* THROWNUNIT::GetUnit() const {
  return result_ && result_->unit ? result_->unit->GetBattleUnit() : nullptr;
}

bool THROWNUNIT::Throw(COMMAND_RESULT* result, const D3DXVECTOR3& end, float speed, float arc) {
  BATTLEUNIT* unit = result && result->unit ? result->unit->GetBattleUnit() : nullptr;
  if (!unit) return false;
  result_ = result;
  start_ = unit->GetPosition();
  start_.y += unit->GetElevation();
  end_ = end;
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
  BATTLEUNIT* unit = GetUnit();
  if (!unit) return false;
  if (path_.Update(t)) {
    unit->SetPosition(path_.GetValue());
    return true;
  }
  unit->SetPosition(unit->GetHomePosition());
  result_ = nullptr;
  return false;
}
