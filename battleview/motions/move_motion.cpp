/*
 * Moves a unit along a VALUE_CURVE3 that is built when the move begins. The OnBegin of DASHMOTION
 * or JUMPMOTION calls BeginMove to record the start, choose the animation and drop any old path.
 * It then calls MakeStraightPath, which adds one scaled gauge per axis spanning the full delta
 * over the duration. JUMPMOTION also stacks an arc on Y. OnUpdate steps the path, places the unit
 * and extends the turn's wait until the path stops, and then sets finished.
 */
#include "battleview/motions/move_motion.h"

#include <cmath>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd_manager.h"
#include "engine/value_curve.h"
#include "scene/view.h"

namespace {

// The turn's wait while a unit moves.
constexpr double kMoveWait = 0.5;
// The arc's parameter: height × 4t(1 − t).
constexpr float kArcSpan = 2.0f;

}  // namespace

MOVEMOTION::MOVEMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, const D3DXVECTOR3& target, const CAMERAREQUEST& request,
                       float speed, bool blocking)
    : FINFLGMOTION(battle, unit), target_(target), speed_(speed), camera_(request), blocking_(blocking) {}

MOVEMOTION::~MOVEMOTION() {
  delete path_;
  path_ = nullptr;
}

const char* MOVEMOTION::GetClassName() const { return "MOVEMOTION"; }
bool MOVEMOTION::IsBlocking() { return blocking_; }
int32_t MOVEMOTION::CompareWith(MOTIONDATA*) { return MOTION_COMPARE_WAIT; }

void MOVEMOTION::BeginMove() {
  start_ = unit_->GetPosition();
  const float toward = GetYaw(target_ - start_);
  // A running unit turns toward the target. Otherwise its facing stays, and the angle to its home
  // facing picks the animation: for a target straight behind the difference is π, which is not
  // below kHalfPi, so BACK.
  if (unit_->ChooseRunStyle() == RUNSTYLE_RUN) {
    motionId_ = MOTION_RUN;
    unit_->ObjSetAngle(toward);
  } else {
    const float d = std::fabs(AngleDifference(toward, unit_->GetFacing()));
    motionId_ = d < kHalfPi ? MOTION_DASH : MOTION_BACK;
  }
  // The FAINTEX stance overrides whichever animation was just chosen.
  if (unit_->GetStancePair().id == MOTION_FAINTEX) motionId_ = MOTION_FAINTEX;
  // Dropping the old path first means that beginning the motion again builds a new path from the
  // new start rather than leaking the old one.
  delete path_;
  path_ = nullptr;
  // The request is applied at most once. Pending is cleared only by a begin that finds the battle
  // camera switch on.
  if (camera_.pending && IsBattleCameraSwitchOn(GetBattle())) {
    GetBattle()->GetCameraSystem().ApplyRequest(camera_.fitPoint, true, 0.0f);
    camera_.pending = false;
  }
}

double MOVEMOTION::MakeStraightPath() {
  const D3DXVECTOR3 delta = target_ - start_;
  // Only the horizontal length sets the time, so a height difference does not lengthen the move.
  // For example, 10 units at speed 5 give 2 s, and each axis's gauge spans its delta over those 2
  // s.
  const double duration = GetHorizontalLength(delta) / speed_;
  path_ = new VALUE_CURVE3(start_);
  path_->AddModifierX(new GAUGEVALUE_SCALED(delta.x, duration));
  path_->AddModifierY(new GAUGEVALUE_SCALED(delta.y, duration));
  path_->AddModifierZ(new GAUGEVALUE_SCALED(delta.z, duration));
  return duration;
}

bool MOVEMOTION::OnUpdate(const FRAMETIME& t) {
  // Only the first advance of a step moves the unit. A finished move does nothing, but still
  // answers true.
  if (finished_ || !IsBattleAdvanceFirst(t)) return true;
  if (path_ && path_->Update(t)) {
    unit_->PlayStanceAnimation(motionId_, &g_ForeverTimer, 0.0);
    unit_->SetPosition(path_->GetValue());
    // Each moving step keeps the turn waiting another 0.5 s.
    GetBattle()->GetTurn().ExtendWait(kMoveWait);
  } else {
    // A path that stops updating, or a missing path, ends the move through the finished flag.
    finished_ = true;
  }
  return true;
}

void MOVEMOTION::OnEnd(bool replaced, int32_t reason) {
  // Only an end by the caller corrects the unit, so a release leaves it where it stands. The snap
  // to the target happens only when a path was built.
  if (reason == MOTION_END_CALLER) {
    unit_->ObjSetAngle(unit_->GetFacing());
    if (path_) unit_->SetPosition(target_);
  }
  FINFLGMOTION::OnEnd(replaced, reason);
}

const char* DASHMOTION::GetClassName() const { return "DASHMOTION"; }

bool DASHMOTION::OnBegin(bool interrupt) {
  if (!FINFLGMOTION::OnBegin(interrupt)) return false;
  BeginMove();
  MakeStraightPath();
  return true;
}

JUMPMOTION::JUMPMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, const D3DXVECTOR3& target, const CAMERAREQUEST& request,
                       float speed, bool blocking, float arcHeight)
    : MOVEMOTION(battle, unit, target, request, speed, blocking), arcHeight_(arcHeight) {}

const char* JUMPMOTION::GetClassName() const { return "JUMPMOTION"; }

bool JUMPMOTION::OnBegin(bool interrupt) {
  if (!FINFLGMOTION::OnBegin(interrupt)) return false;
  BeginMove();
  const double duration = MakeStraightPath();
  // The arc is added on top of the straight Y gauge and shares its duration, so the arc ends as
  // the unit reaches the target.
  path_->AddModifierY(new GAUGEVALUE_ARC_VALUE(arcHeight_, arcHeight_, duration, kArcSpan));
  return true;
}
