#include "battle/battle_unit.h"

#include <cmath>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battleview/camera/camera_request.h"
#include "battleview/motions/damage_motion.h"
#include "battleview/motions/death_rafuresia_motion.h"
#include "battleview/motions/move_motion.h"
#include "battleview/motions/shift_motion.h"
#include "battleview/objects/btl_obj.h"
#include "engine/math_util.h"
#include "rules/unit_list.h"
#include "rules/unit_records.h"
#include "rules/unit_status.h"
#include "scene/view.h"

const float kBattleLift = 0.2f * 3.0f;

namespace {

// Unit record flags read here.
constexpr uint32_t kUnitFlagRecordBit2 = 0x2;    // with record 36: shift-out collapses
constexpr uint32_t kUnitFlagNoDefence = 0x4;     // no DEFENSE reaction
constexpr uint32_t kUnitFlagPrefersDash = 0x10;  // dashes when it could also run
// Records with their own shifts.
constexpr int32_t kRecordShiftInKind3 = 501;
constexpr int32_t kRecordCollapses = 36;

// A unit within this horizontal distance of home snaps there instead of walking.
constexpr float kHomeSnapDistance = 0.1f;
// Return walks from this far (3D) jump.
constexpr float kJumpDistance = 9.0f;
constexpr float kJumpHeight = 6.0f;
constexpr float kWalkSpeed = 50.0f;
constexpr float kApproachSpeed = 60.0f;
constexpr double kDefenceLength = 0.8;

// Action point flags.
constexpr uint32_t kActionPointSideA = 0x1;
constexpr uint32_t kActionPointSideB = 0x2;
constexpr uint32_t kActionPointOrigin = 0x4;
constexpr uint32_t kActionPointHalfWidths = 0x8;
constexpr uint32_t kActionPointOwnHeight = 0x10;
constexpr uint32_t kActionPointTargetHeight = 0x20;

}  // namespace

BATTLEUNIT::BATTLEUNIT(BATTLEMAIN* battle, UNIT_STATUS* status) : BTLBASESYSTEM(battle), status_(status) {}

BATTLEUNIT::~BATTLEUNIT() {
  motions_.Clear();
  ReleaseObject();
}

const char* BATTLEUNIT::GetClassName() const { return "BATTLEUNIT"; }

bool BATTLEUNIT::Start() {
  SYSTEM_BASE::Stop();
  return SYSTEM_BASE::DoStart();
}

void BATTLEUNIT::OnStop(int) {
  motions_.Clear();
  inScene_ = true;
  shiftedOut_ = false;
  ReleaseObject();
  position_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  lift_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void BATTLEUNIT::OnActivate() { GetBattle()->ConnectUpdate(this, 10000); }
void BATTLEUNIT::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

uint32_t BATTLEUNIT::RecordFlags() const {
  const BtUnitHead* r = status_ ? status_->GetRecord() : nullptr;
  return r ? r->unitFlags : 0u;
}

int32_t BATTLEUNIT::RecordId() const {
  const BtUnitHead* r = status_ ? status_->GetRecord() : nullptr;
  return r ? r->id : 0;
}

bool BATTLEUNIT::IsOutOfAction() const { return status_ && status_->IsOutOfAction(); }

void BATTLEUNIT::SetCharacterObject(BTLOBJ* object, bool isModel) {
  if (object == object_) return;
  ReleaseObject();
  object_ = object;
  isModel_ = object && isModel;
}

void BATTLEUNIT::ReleaseObject() {
  if (!object_) return;
  BTLOBJ* o = object_;
  object_ = nullptr;
  isModel_ = false;
  o->Release();
}

bool BATTLEUNIT::OnUpdate(const FRAMETIME& t) {
  if (!object_ || !IsBattleAdvanceFirst(t)) return true;
  if (IsBattleAdvanceSecond(t)) {
    // Only whether a motion was current is kept: the step may release it.
    const bool hadMotion = motions_.GetCurrent() != nullptr;
    bool began = motions_.Step();
    if (!motions_.GetCurrent() && hadMotion) {
      const D3DXVECTOR3 here = GetPosition();
      if (GetHorizontalLength(here - home_) <= kHomeSnapDistance) {
        SetPosition(home_);
      } else {
        MOTIONDATA* walk = StartMove(home_, false, CAMERAREQUEST(), 1.0f);
        if (walk && !motions_.Post(walk)) walk->Release();
        began = motions_.Step() || began;
        acting_ = false;
      }
    }
    if (MOTIONDATA* current = motions_.GetCurrent()) {
      if (began && current->IsBlocking()) acting_ = true;
    } else {
      acting_ = false;
      PlayIdle();
    }
  }
  if (stanceTime_ != 0.0) {
    if (motions_.GetCurrent()) {
      stance_ = pendingStance_;
      stanceTime_ = 0.0;
    } else {
      stanceTime_ -= t.step;
      if (stanceTime_ <= 0.0) {
        stanceTime_ = 0.0;
        SetStance(pendingStance_, 0.0);
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Playing and stances

bool BATTLEUNIT::PlayMotionId(int32_t id, const MOTIONTIMER* rule, double hold) {
  const MOTIONREQUEST request{id, 0};
  return PlayMotion(&request, rule, hold);
}

bool BATTLEUNIT::PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) {
  if (!object_ || !object_->PlayMotion(request, rule, hold)) return false;
  if (!present_ && !IsOutOfAction()) present_ = true;
  if (!present_) {
    while (object_->IsAnimating()) {
      object_->SetAnimating(false);
      ++hideCount_;
    }
  } else if (hideCount_ > 0) {
    for (; hideCount_ > 0; --hideCount_) object_->SetAnimating(true);
  } else {
    // A frozen object (a visual motion ends on a held pose) moves again, but a raised counter
    // is left as it is.
    while (!object_->IsAnimating()) object_->SetAnimating(true);
  }
  return true;
}

void BATTLEUNIT::RequestStance(const MOTIONREQUEST& stance) {
  if (stance.id == MOTION_STAND && stance_.id == MOTION_STAND2 && stanceTime_ > 0.0) {
    pendingStance_ = stance;
    return;
  }
  SetStance(stance, 0.0);
  pendingStance_ = stance;
}

void BATTLEUNIT::SetStance(const MOTIONREQUEST& stance, double time) {
  if (stance.id != 0 && (stance.id != stance_.id || stance.variant != stance_.variant)) {
    stance_ = stance;
    if (!motions_.GetCurrent()) PlayIdle();
  }
  stanceTime_ = time;
}

MOTIONREQUEST* BATTLEUNIT::GetIdleStance(MOTIONREQUEST* out) {
  if (!IsOutOfAction()) {
    present_ = true;
    *out = MOTIONREQUEST{MOTION_STAND, 0};
  } else {
    *out = MOTIONREQUEST{stance_.id == MOTION_FAINTEX ? MOTION_FAINTEX : MOTION_FAINT, 0};
  }
  return out;
}

bool BATTLEUNIT::PlayIdle() {
  if (!object_) return false;
  const MOTIONREQUEST stance = stance_;
  return PlayMotionRequest(&stance, &g_ForeverTimer, 0.0);
}

bool BATTLEUNIT::PlayMotionRequest(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) {
  if (!object_) return false;
  const MOTIONSTATE* s = object_->GetMotionState();
  if (s->playing && s->requested.id == request->id && s->requested.variant == request->variant &&
      s->endRule == *rule && s->holdRule.time == hold)
    return true;
  return PlayMotion(request, rule, hold);
}

bool BATTLEUNIT::PlayStanceAnimation(int32_t id, const MOTIONTIMER* rule, double hold) {
  const MOTIONREQUEST request{id, 0};
  return PlayMotionRequest(&request, rule, hold);
}

// ---------------------------------------------------------------------------------------
// Standard motions

bool BATTLEUNIT::StartDamage(double time) {
  if (!(time > 0.0)) return false;
  MOTIONDATA* m = new DAMAGEMOTION(GetBattle(), this, DAMAGEMOTION_DAMAGE, time);
  if (motions_.PostInterrupt(m)) return true;
  m->Release();
  return false;
}

bool BATTLEUNIT::StartDamageIfAllowed() {
  if (RecordFlags() & kUnitFlagNoDefence) return true;
  MOTIONDATA* m = new DAMAGEMOTION(GetBattle(), this, DAMAGEMOTION_DEFENSE, kDefenceLength);
  if (motions_.PostInterrupt(m)) return true;
  m->Release();
  return false;
}

bool BATTLEUNIT::ShiftIn(int32_t kind) {
  inScene_ = true;
  shiftedOut_ = false;
  if (kind == 2 && RecordId() == kRecordShiftInKind3) kind = 3;
  MOTIONDATA* m = new SHIFTMOTION(GetBattle(), this, kind);
  if (motions_.Post(m)) return true;
  m->Release();
  ObjSetScale(D3DXVECTOR2(1.0f, 1.0f));
  return false;
}

bool BATTLEUNIT::ShiftOut(int32_t kind) {
  inScene_ = false;
  shiftedOut_ = true;
  MOTIONDATA* m = nullptr;
  if (kind == 0 && RecordId() == kRecordCollapses && (RecordFlags() & kUnitFlagRecordBit2))
    m = new DEATHRAFURESIAMOTION(GetBattle(), this);
  else
    m = new SHIFTMOTION(GetBattle(), this, kind);
  if (motions_.Post(m)) return true;
  m->Release();
  ObjSetScale(D3DXVECTOR2(0.0f, 0.0f));
  return false;
}

int32_t BATTLEUNIT::ChooseRunStyle() {
  if (runStyle_ != RUNSTYLE_UNDECIDED || !object_) return runStyle_;
  const bool dash = (object_->HasAnimation("DASH_1A") && object_->HasAnimation("BACK_3A")) ||
                    (object_->HasAnimation("DASH_3A") && object_->HasAnimation("BACK_1A"));
  const bool run = object_->HasAnimation("RUN_1A") && object_->HasAnimation("RUN_3A");
  if (dash && (RecordFlags() & kUnitFlagPrefersDash))
    runStyle_ = RUNSTYLE_DASH;
  else if (run)
    runStyle_ = RUNSTYLE_RUN;
  else if (dash)
    runStyle_ = RUNSTYLE_DASH;
  return runStyle_;
}

MOTIONDATA* BATTLEUNIT::StartMove(const D3DXVECTOR3& target, bool acting, const CAMERAREQUEST& request, float factor) {
  if (acting) {
    const float speed = (runStyle_ == RUNSTYLE_RUN ? kWalkSpeed : kApproachSpeed) * factor;
    return new DASHMOTION(GetBattle(), this, target, request, speed, acting);
  }
  const float speed = kWalkSpeed * factor;
  if (runStyle_ != RUNSTYLE_RUN) {
    const D3DXVECTOR3 d = target - GetPosition();
    if (D3DXVec3Length(&d) >= kJumpDistance)
      return new JUMPMOTION(GetBattle(), this, target, request, speed, acting, kJumpHeight);
  }
  return new DASHMOTION(GetBattle(), this, target, request, speed, acting);
}

// ---------------------------------------------------------------------------------------
// Geometry

void BATTLEUNIT::SetPosition(const D3DXVECTOR3& position) {
  // Without a ground search the point is kept as given.
  position_ = position;
  lift_ = D3DXVECTOR3(0.0f, kBattleLift, 0.0f);
  position_ += lift_;
  if (object_) {
    const D3DXVECTOR3 at = position_ + centreOffset_ + D3DXVECTOR3(0.0f, elevation_, 0.0f);
    object_->SetPosition(&at);
  }
}

const D3DXVECTOR3& BATTLEUNIT::GetPosition() {
  if (object_) position_ = *object_->GetPosition() - centreOffset_ - D3DXVECTOR3(0.0f, elevation_, 0.0f) - lift_;
  return position_;
}

void BATTLEUNIT::SetHome(const D3DXVECTOR3& home, float facing) {
  home_ = home;
  facing_ = facing;
}

int32_t BATTLEUNIT::GetHitSoundId() { return -1; }

bool BATTLEUNIT::GetActionPoint(D3DXVECTOR3* out, uint32_t flags, float distance, UNIT_LIST* targets,
                                float heightFactor) {
  const bool otherSide = (flags & kActionPointSideA) && !(flags & kActionPointSideB);
  const bool ownSide = (flags & kActionPointSideB) && !(flags & kActionPointSideA);
  BATTLEUNIT* target = nullptr;
  D3DXVECTOR3 point;
  if (!(flags & kActionPointOrigin)) {
    if (!otherSide && targets && targets->Size() > 0 && status_) {
      UNIT_STATUS* picked = status_->ChooseTarget(targets, 0);
      target = picked ? picked->GetBattleUnit() : nullptr;
    }
    if (flags & kActionPointHalfWidths) {
      if (target) distance += 0.5f * target->GetSize().x;
      if (target != this) distance += 0.5f * size_.x;
    }
    if (!target && std::fabs(distance) <= 0.001f) return false;
    point = target ? target->GetPosition() : GetPosition();
  } else {
    const BTLCAMERASYSTEM& camera = GetBattle()->GetCameraSystem();
    const bool enemy = status_ && status_->IsEnemy();
    if (otherSide)
      point = enemy ? camera.GetPlayerCentre() : camera.GetEnemyCentre();
    else if (ownSide)
      point = enemy ? camera.GetEnemyCentre() : camera.GetPlayerCentre();
    else
      point = camera.GetCentre();
  }
  point += SphericalToVector(D3DXVECTOR3(facing_ - kPi, 0.0f, distance));
  if (flags & kActionPointOwnHeight)
    point.y += heightFactor * size_.y;
  else if (target && (flags & kActionPointTargetHeight))
    point.y += heightFactor * target->GetSize().y;
  *out = point;
  return true;
}

void BATTLEUNIT::SetElevation(float elevation) {
  if (elevation == elevation_) return;
  if (object_) {
    const D3DXVECTOR3 at = *object_->GetPosition() + D3DXVECTOR3(0.0f, elevation - elevation_, 0.0f);
    object_->SetPosition(&at);
  }
  elevation_ = elevation;
}

// ---------------------------------------------------------------------------------------
// Forwarders

int32_t BATTLEUNIT::ObjGetEndCount() { return object_ ? object_->GetEndCount() : 0; }
void BATTLEUNIT::ObjSetEndCount(int32_t count) {
  if (object_) object_->SetEndCount(count);
}
int32_t BATTLEUNIT::ObjGetEventTotal() { return object_ ? object_->GetEventTotal() : 0; }
void BATTLEUNIT::ObjSetEventTotal(int32_t total) {
  if (object_) object_->SetEventTotal(total);
}
int32_t BATTLEUNIT::ObjGetEventCount(int32_t channel) { return object_ ? object_->GetEventCount(channel) : 0; }
void BATTLEUNIT::ObjSetEventCount(int32_t channel, int32_t value) {
  if (object_) object_->SetEventCount(channel, value);
}
void BATTLEUNIT::ObjClearEvents() {
  if (object_) object_->ClearEvents();
}
void BATTLEUNIT::ObjSetAnimating(bool on) {
  if (object_) object_->SetAnimating(on);
}
void BATTLEUNIT::ObjSetVisible(bool on) {
  if (object_) object_->SetVisible(on);
}
bool BATTLEUNIT::ObjIsVisible() { return object_ && object_->IsVisible(); }
D3DXVECTOR2 BATTLEUNIT::ObjGetScale() { return object_ ? *object_->GetScale() : D3DXVECTOR2(0.0f, 0.0f); }
void BATTLEUNIT::ObjSetScale(const D3DXVECTOR2& scale) {
  if (object_) object_->SetScale(&scale);
}
float BATTLEUNIT::ObjGetAngle() { return object_ ? object_->GetAngle() : 0.0f; }
void BATTLEUNIT::ObjSetAngle(float radians) {
  if (object_) object_->SetAngle(radians);
}
