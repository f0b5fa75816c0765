/*
 * Joins a unit's status to its character object on the battle field. OnStart finds the formation
 * place on the ground through a collision query, builds a model or a board, and shows the unit
 * standing. OnUpdate steps the motion queue each advancing frame, sends a unit that has finished a
 * motion away from home walking back, and otherwise plays the idle stance, while a pending stance
 * waits out its timer. The unit's position lives in the object, which carries the centre offset,
 * the elevation and the lift on top of it; SetPosition adds them and GetPosition removes them. The
 * unit also draws its shadow, works out cover and reach from the formation rows, and computes
 * action points for motions.
 */
#include "battle/battle_unit.h"

#include <cmath>
#include <new>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/renderstate_scope.h"
#include "battleview/hud/disp_unit_info.h"
#include "battleview/camera/camera_request.h"
#include "battleview/motions/damage_motion.h"
#include "battleview/motions/death_rafuresia_motion.h"
#include "battleview/motions/move_motion.h"
#include "battleview/motions/shift_motion.h"
#include "battleview/objects/btl_obj.h"
#include "battleview/objects/btl_obj_board.h"
#include "battleview/objects/btl_obj_d3dobj.h"
#include "device/d3d_application.h"
#include "engine/file.h"
#include "engine/math_util.h"
#include "field/collision.h"
#include "platform/d3d9/d3d9.h"
#include "rules/bt_table.h"
#include "rules/unit_list.h"
#include "rules/unit_records.h"
#include "rules/unit_status.h"
#include "scene/view.h"

// Every placed position is raised by this height through lift_, and the shadow is drawn at half of
// it above the ground faces.
const float kBattleLift = 0.2f * 3.0f;

namespace {

// Records with their own shifts.
constexpr int32_t kRecordShiftInKind3 = 501;
// Record 36 with UNIT_FLAG_COLLAPSES plays DEATHRAFURESIAMOTION instead of a shift motion on a
// kind-0 shift out.
constexpr int32_t kRecordCollapses = 36;

// A unit within this horizontal distance of home snaps there instead of walking.
constexpr float kHomeSnapDistance = 0.1f;
// Return walks from this far (3D) jump.
constexpr float kJumpDistance = 9.0f;
// The height of such a jump.
constexpr float kJumpHeight = 6.0f;
// Return walks move at kWalkSpeed times the factor; acting moves use it only for a unit of run
// style RUNSTYLE_RUN and kApproachSpeed otherwise.
constexpr float kWalkSpeed = 50.0f;
constexpr float kApproachSpeed = 60.0f;
// The length given to the defence motion of StartDamageIfAllowed.
constexpr double kDefenceLength = 0.8;
// Priorities given to ConnectUpdate and ConnectOpaque when the unit is activated.
constexpr int32_t kUpdatePriority = 10000;
constexpr int32_t kDrawPriority = 1000000;
// Record ids of the party members, whose objects are mirrored.
constexpr int32_t kFirstMemberId = 1;
constexpr int32_t kLastMemberId = 6;
// A record's centre offset counts from this magnitude on.
constexpr float kCentreOffsetMinimum = 0.01f;
// The shadow: its size against the body's width, the smallest drawn, and its render states.
constexpr float kShadowScale = 0.8f;
constexpr float kShadowMinimum = 0.01f;
constexpr uint32_t kShadowAlphaRef = 4;
constexpr int32_t kShadowBlendMode = 1;

}  // namespace

// conditions_ is built with this unit; the position, body and object wait for OnStart.
BATTLEUNIT::BATTLEUNIT(BATTLEMAIN* battle, UNIT_STATUS* status)
    : BTLBASESYSTEM(battle), conditions_(this), status_(status) {}

BATTLEUNIT::~BATTLEUNIT() {
  motions_.Clear();
  conditions_.Clear(true);
  ReleaseUnitInfo();
  ReleaseObject();
}

const char* BATTLEUNIT::GetClassName() const { return "BATTLEUNIT"; }

// Stops any earlier run before DoStart, so a repeated Start goes through the set-up again.
bool BATTLEUNIT::Start() {
  SYSTEM_BASE::Stop();
  return SYSTEM_BASE::DoStart();
}

bool BATTLEUNIT::OnStart() {
  // 1. The formation place and the body.
  D3DXVECTOR3 home(0.0f, 0.0f, 0.0f);
  float facing = 0.0f;
  GetPlacement(&home, &facing);
  const BtUnitHead* record = status_ ? status_->GetRecord() : nullptr;
  const float scale = record ? record->scale : 1.0f;
  // size_.x is the scaled radius and size_.y the scaled height; for example radius 2, size 5 and
  // scale 1.5 give (3, 7.5). Without a record it is (1, 1).
  size_ = record ? D3DXVECTOR2(record->radius * scale, record->size * scale) : D3DXVECTOR2(1.0f, 1.0f);
  centreOffset_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (record) {
    const D3DXVECTOR3 offset(record->centreOffset[0], record->centreOffset[1], record->centreOffset[2]);
    // Offsets within 0.01 on every axis count as none and leave the centre offset zero.
    if (std::fabs(offset.x) > kCentreOffsetMinimum || std::fabs(offset.y) > kCentreOffsetMinimum ||
        std::fabs(offset.z) > kCentreOffsetMinimum) {
      // The record's offset is given for a unit facing yaw 0: it turns with the unit.
      D3DXVECTOR3 s = VectorToSpherical(offset);
      // Adding the facing to the angle part turns the offset with the unit's yaw.
      s.x += facing;
      centreOffset_ = SphericalToVector(s);
    }
  }
  facing_ = facing;
  // 2. On the ground.
  query_ = COLLISION_QUERY(home);
  // The search starts from home; groundPoint_ keeps the searched point so SetPosition can skip a
  // repeat search, and home_ takes the ground position the query found.
  Collision_Place(&query_, &home, facing);
  groundPoint_ = home;
  home_ = query_.position;
  // 3. The character object.
  if (!CreateCharacterObject(scale)) return false;
  // 4. Mirrored for the party, turned, placed.
  const int32_t id = RecordId();
  // Record ids 1 to 6 are the party members, whose objects are mirrored.
  if (id >= kFirstMemberId && id <= kLastMemberId) object_->SetMirrored(true);
  object_->SetAngle(facing_);
  SetPosition(home_);
  // The elevation starts at GetBaseElevation, which is 0 here.
  SetElevation(GetBaseElevation());
  // 5. Nearer at blend level 3 (a board only; a model ignores it).
  if (RecordFlags() & UNIT_FLAG_DEPTH_OFFSET) object_->SetDepthBias(kBtlObjDepthBiasLevel, kBtlObjDepthBias);
  // 6. Standing, shown.
  PlayIdle();
  // The unit starts present, in the scene and not shifted out, with no hidden animation levels;
  // the status word then takes the conditions' mask.
  present_ = true;
  hideCount_ = 0;
  inScene_ = true;
  shiftedOut_ = false;
  RefreshStatusWord();
  return true;
}

// A record with a BtObject entry gets a model loaded from the enemy path; any other record gets a
// board loaded by visual id. An object that fails to load is released and the unit keeps none, so
// OnStart fails.
bool BATTLEUNIT::CreateCharacterObject(float scale) {
  ReleaseObject();
  const BtUnitHead* record = status_ ? status_->GetRecord() : nullptr;
  if (!record) return false;
  if (const BtObject* model = FindBtObject(record->id)) {
    BTLOBJD3DOBJ* made = new BTLOBJD3DOBJ(GetBattle());
    if (!made->Load(MakePath(PATH_ENEMY, model->modelName), scale)) {
      made->Release();
      return false;
    }
    SetCharacterObject(made, true);
    return true;
  }
  BTLOBJBOARD* board = new BTLOBJBOARD(GetBattle());
  // The board is directional unless the record has UNIT_FLAG_FIXED_DIRECTION.
  board->SetDirectional((record->unitFlags & UNIT_FLAG_FIXED_DIRECTION) == 0);
  if (!board->LoadById(status_->GetVisualId(), (record->unitFlags & UNIT_FLAG_ANIMATION_4) != 0, scale)) {
    board->Release();
    return false;
  }
  SetCharacterObject(board, false);
  return true;
}

// Leaves the unit without object, motions or info display, at the origin, but marked in the scene
// and not shifted out.
void BATTLEUNIT::OnStop(int) {
  motions_.Clear();
  ReleaseUnitInfo();
  inScene_ = true;
  shiftedOut_ = false;
  ReleaseObject();
  position_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  groundPoint_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  lift_ = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void BATTLEUNIT::OnActivate() {
  GetBattle()->ConnectUpdate(this, kUpdatePriority);
  GetBattle()->ConnectOpaque(this, kDrawPriority);
}

void BATTLEUNIT::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->DisconnectOpaque(this);
}

uint32_t BATTLEUNIT::RecordFlags() const {
  const BtUnitHead* r = status_ ? status_->GetRecord() : nullptr;
  return r ? r->unitFlags : 0u;
}

int32_t BATTLEUNIT::RecordId() const {
  const BtUnitHead* r = status_ ? status_->GetRecord() : nullptr;
  return r ? r->id : 0;
}

bool BATTLEUNIT::IsOutOfAction() const { return status_ && status_->IsOutOfAction(); }

bool BATTLEUNIT::IsObjectReady() { return object_ && object_->IsReady(); }

// The field is cleared before Release, so a second call does nothing.
void BATTLEUNIT::ReleaseUnitInfo() {
  if (!unitInfo_) return;
  DISPUNITINFO* info = unitInfo_;
  unitInfo_ = nullptr;
  info->Release();
}

void BATTLEUNIT::RefreshStatusWord() {
  if (status_) status_->SetStatusBits(conditions_.GetMask());
}

// Hiding the display, or showing it for a unit out of action, drops it. An existing display is
// refreshed and moved to activeOrderIndex_; otherwise a new one is made and dropped again if it
// cannot start. The nothrow allocation leaves unitInfo_ null on failure.
void BATTLEUNIT::ShowUnitInfo(bool show) {
  if (!show || IsOutOfAction()) {
    ReleaseUnitInfo();
    return;
  }
  if (unitInfo_) {
    unitInfo_->Refresh();
    unitInfo_->SetOrder(activeOrderIndex_);
    return;
  }
  unitInfo_ = new (std::nothrow) DISPUNITINFO(GetBattle(), status_, activeOrderIndex_);
  if (unitInfo_ && !unitInfo_->Start()) ReleaseUnitInfo();
}

// Only a board changes sprite sets; a model, a missing object or a missing status answers false.
bool BATTLEUNIT::ReloadSpriteSet() {
  if (!object_ || isModel_ || !status_) return false;
  return static_cast<BTLOBJBOARD*>(object_)->ChangeSpriteSet(status_->GetVisualId(),
                                                              (RecordFlags() & UNIT_FLAG_ANIMATION_4) != 0);
}

// The effective speed stat, or 0 without a status.
float BATTLEUNIT::GetStat2() { return status_ ? status_->GetEffectiveStats().GetStats().Get(STAT_SPEED) : 0.0f; }

// Setting the same object again does nothing; otherwise the old object is released first. isModel_
// stays false for a null object.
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

// Nothing happens without an object or on a frame IsBattleAdvanceFirst refuses. Motions step only
// on frames IsBattleAdvanceSecond also accepts, while the stance timer below runs on every frame
// the first check accepts.
bool BATTLEUNIT::OnUpdate(const FRAMETIME& t) {
  if (!object_ || !IsBattleAdvanceFirst(t)) return true;
  if (IsBattleAdvanceSecond(t)) {
    // Only whether a motion was current is kept: the step may release it.
    const bool hadMotion = motions_.GetCurrent() != nullptr;
    bool began = motions_.Step();
    // When the last motion has just ended, a unit within 0.1 of home horizontally snaps there, and
    // any other unit gets a walk home that is posted and stepped at once. For example, ending 0.05
    // away snaps and ending 2 away walks.
    if (!motions_.GetCurrent() && hadMotion) {
      const D3DXVECTOR3 here = GetPosition();
      if (GetHorizontalLength(here - home_) <= kHomeSnapDistance) {
        SetPosition(home_);
      } else {
        MOTIONDATA* walk = StartMove(home_, false, CAMERAREQUEST(), 1.0f);
        // A walk that the queue refuses is released here.
        if (walk && !motions_.Post(walk)) walk->Release();
        began = motions_.Step() || began;
        acting_ = false;
      }
    }
    if (MOTIONDATA* current = motions_.GetCurrent()) {
      // acting_ is set only when a blocking motion began on this step; with no motion left, the
      // unit is not acting and plays its idle stance.
      if (began && current->IsBlocking()) acting_ = true;
    } else {
      acting_ = false;
      PlayIdle();
    }
  }
  // A pending stance waits out stanceTime_. If a motion plays, the stance is taken at once without
  // replaying; otherwise it is set when the time runs out.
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

// A unit that is not present and is out of action keeps its object frozen: each animating level is
// switched off and counted in hideCount_. Once the unit is present again, exactly that many levels
// are switched back on. Any motion played while the unit is in action makes it present.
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

// MOTION_STAND requested while MOTION_STAND2 still has time left only becomes pending, and
// OnUpdate applies it later. Any other request is set at once and also becomes the pending stance.
void BATTLEUNIT::RequestStance(const MOTIONREQUEST& stance) {
  if (stance.id == MOTION_STAND && stance_.id == MOTION_STAND2 && stanceTime_ > 0.0) {
    pendingStance_ = stance;
    return;
  }
  SetStance(stance, 0.0);
  pendingStance_ = stance;
}

// An id of 0, or the same id and variant, keeps the stance; a new stance replays idle only when no
// motion plays. The time is set in every case.
void BATTLEUNIT::SetStance(const MOTIONREQUEST& stance, double time) {
  if (stance.id != 0 && (stance.id != stance_.id || stance.variant != stance_.variant)) {
    stance_ = stance;
    if (!motions_.GetCurrent()) PlayIdle();
  }
  stanceTime_ = time;
}

// A unit in action stands and is marked present; a unit out of action faints, keeping
// MOTION_FAINTEX if it already holds that stance.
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

// A request already playing with the same id, variant, end rule and hold time is not restarted, so
// repeated PlayIdle calls do not reset the animation.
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
  // A zero, negative or NaN time plays nothing.
  if (!(time > 0.0)) return false;
  MOTIONDATA* m = new DAMAGEMOTION(GetBattle(), this, DAMAGEMOTION_DAMAGE, time);
  // A motion that the queue refuses is released.
  if (motions_.PostInterrupt(m)) return true;
  m->Release();
  return false;
}

bool BATTLEUNIT::StartDamageIfAllowed() {
  // A unit with UNIT_FLAG_NO_DEFENCE counts as done without any motion.
  if (RecordFlags() & UNIT_FLAG_NO_DEFENCE) return true;
  MOTIONDATA* m = new DAMAGEMOTION(GetBattle(), this, DAMAGEMOTION_DEFENSE, kDefenceLength);
  if (motions_.PostInterrupt(m)) return true;
  m->Release();
  return false;
}

bool BATTLEUNIT::ShiftIn(int32_t kind) {
  inScene_ = true;
  shiftedOut_ = false;
  // For record 501, kind 2 becomes kind 3.
  if (kind == 2 && RecordId() == kRecordShiftInKind3) kind = 3;
  MOTIONDATA* m = new SHIFTMOTION(GetBattle(), this, kind);
  if (motions_.Post(m)) return true;
  m->Release();
  // When the shift cannot be posted, the unit is shown at full scale at once.
  ObjSetScale(D3DXVECTOR2(1.0f, 1.0f));
  return false;
}

bool BATTLEUNIT::ShiftOut(int32_t kind) {
  inScene_ = false;
  shiftedOut_ = true;
  MOTIONDATA* m = nullptr;
  if (kind == 0 && RecordId() == kRecordCollapses && (RecordFlags() & UNIT_FLAG_COLLAPSES))
    m = new DEATHRAFURESIAMOTION(GetBattle(), this);
  else
    m = new SHIFTMOTION(GetBattle(), this, kind);
  if (motions_.Post(m)) return true;
  m->Release();
  // A failed shift out leaves the object at scale zero straight away.
  ObjSetScale(D3DXVECTOR2(0.0f, 0.0f));
  return false;
}

// The style is decided once and kept. A dash needs a DASH and a BACK animation of opposite
// numbers, and a run needs RUN_1A and RUN_3A. The dash beats the run only with
// UNIT_FLAG_PREFERS_DASH. With neither, or without an object, the style stays undecided and is
// tried again on the next call.
int32_t BATTLEUNIT::ChooseRunStyle() {
  if (runStyle_ != RUNSTYLE_UNDECIDED || !object_) return runStyle_;
  const bool dash = (object_->HasAnimation("DASH_1A") && object_->HasAnimation("BACK_3A")) ||
                    (object_->HasAnimation("DASH_3A") && object_->HasAnimation("BACK_1A"));
  const bool run = object_->HasAnimation("RUN_1A") && object_->HasAnimation("RUN_3A");
  if (dash && (RecordFlags() & UNIT_FLAG_PREFERS_DASH))
    runStyle_ = RUNSTYLE_DASH;
  else if (run)
    runStyle_ = RUNSTYLE_RUN;
  else if (dash)
    runStyle_ = RUNSTYLE_DASH;
  return runStyle_;
}

// Acting moves always dash. Returns jump when the unit is not of run style and the target is at
// least 9 away in 3D; otherwise they dash. For example, factor 1, 12 away and dash style give a
// jump at speed 50 and height 6.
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
  // The last point placed needs no new search. All three coordinates count: a move along z
  // alone still finds the ground under it.
  if (position == groundPoint_) {
    position_ = position;
  } else if (Collision_Place(&query_, &position, facing_)) {
    groundPoint_ = position;
    position_ = position;
    // The ground found only raises the unit, never lowers it.
    if (query_.position.y > position_.y) position_.y = query_.position.y;
  } else {
    position_ = position;
  }
  // position_ includes the lift; GetPosition removes it again together with the centre offset and
  // the elevation.
  lift_ = D3DXVECTOR3(0.0f, kBattleLift, 0.0f);
  position_ += lift_;
  if (object_) {
    const D3DXVECTOR3 at = position_ + centreOffset_ + D3DXVECTOR3(0.0f, elevation_, 0.0f);
    object_->SetPosition(&at);
  }
}

const D3DXVECTOR3& BATTLEUNIT::GetPosition() {
  // With an object, its position is read back and the offsets added in SetPosition are removed.
  if (object_) position_ = *object_->GetPosition() - centreOffset_ - D3DXVECTOR3(0.0f, elevation_, 0.0f) - lift_;
  return position_;
}

// Repeats the placement of OnStart without rebuilding the object, then refreshes the cover.
void BATTLEUNIT::TakeFormationPlace() {
  D3DXVECTOR3 home(0.0f, 0.0f, 0.0f);
  float facing = 0.0f;
  GetPlacement(&home, &facing);
  query_ = COLLISION_QUERY(home);
  Collision_Place(&query_, &home, facing);
  groundPoint_ = home;
  home_ = query_.position;
  facing_ = facing;
  if (object_) object_->SetAngle(facing_);
  SetPosition(home_);
  UpdateCover();
}

// Only records the home and facing; neither the object nor the ground query changes.
void BATTLEUNIT::SetHome(const D3DXVECTOR3& home, float facing) {
  home_ = home;
  facing_ = facing;
}

// The object moves by the difference only: going from 1 to 3 raises it by 2.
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
// Like every forwarder here, it does nothing without an object; the getters then answer 0, false
// or a zero scale.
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

// ---------------------------------------------------------------------------------------
// The shadow

bool BATTLEUNIT::OnDraw(int pass, bool flag) {
  // The shadow is drawn only in pass 0 with the flag false.
  if (pass == 0 && !flag) DrawShadow();
  return true;
}

void BATTLEUNIT::DrawShadow() {
  // There is no shadow for a MOTION_FAINTEX stance, for a width of 0.01 or less, or for a hidden
  // object. For example, radius 2 at object scale 1 gives 0.8 × 2 × 1 = 1.6.
  if (!object_ || stance_.id == MOTION_FAINTEX) return;
  const float s = kShadowScale * size_.x * object_->GetScale()->x;
  if (!(s > kShadowMinimum) || !object_->IsVisible()) return;
  if (!g_D3DApplication) return;
  g_D3DApplication->D3D_SetTexture(0, GetBattle()->GetShadowTexture());
  GetBattle()->GetRenderState().SetBlendMode(kShadowBlendMode, false);
  // Z writes off and the alpha reference are held by these scopes for the draw below.
  RENDERSTATE_SCOPE noZWrite({D3DRS_ZWRITEENABLE, FALSE});
  RENDERSTATE_SCOPE alphaRef({D3DRS_ALPHAREF, kShadowAlphaRef});
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  const D3DXVECTOR3 p = *object_->GetPosition() - centreOffset_ - lift_;
  // The ground under the object, without the centre offset and lift, is searched again only when
  // the object has moved.
  if (p != groundPoint_ && Collision_Place(&query_, &p, facing_)) groundPoint_ = p;
  const D3DXVECTOR2 half(s, s);
  Collision_DrawShadowFaces(&query_, -facing_, &half, kBattleLift / 2.0f);
}

// ---------------------------------------------------------------------------------------
// Formation, cover and reach

int32_t BATTLEUNIT::UpdateCover() {
  bool covered = false;
  // Only a unit in row 1 can be covered, and only while an ally of the same side that is still in
  // action stands in row 0. The result also goes into the status.
  if (FormationRow() == 1) {
    const BTLUNIT_LIST& all = GetBattle()->GetParticipants();
    const bool enemy = status_ && status_->IsEnemy();
    for (UNIT_STATUS* other : all) {
      BATTLEUNIT* unit = other ? other->GetBattleUnit() : nullptr;
      if (!unit || other->IsEnemy() != enemy || other->IsOutOfAction()) continue;
      if (unit->FormationRow() == 0) {
        covered = true;
        break;
      }
    }
  }
  if (status_) status_->SetCovered(covered ? 1u : 0u);
  return covered ? 1 : 0;
}

bool BATTLEUNIT::CanReach(const BtActionHead* action, BATTLEUNIT* target) {
  if (!action || !target) return false;
  const int32_t state = UpdateCover();
  // The attacker's cover state picks the reach rule, and rule 5 falls back to ReachRuleFallback.
  // Rules 0 and 1 need the target uncovered or covered, rule 4 reaches anyone, and any other rule
  // reaches nobody. For example, an uncovered attacker with reachRules[0] = 1 reaches only covered
  // targets.
  int32_t rule = action->reachRules[state];
  if (rule == 5) rule = ReachRuleFallback(state);
  switch (rule) {
    case 0: return target->UpdateCover() == 0;
    case 1: return target->UpdateCover() == 1;
    case 4: return true;
    default: return false;
  }
}

void BATTLEUNIT::OnEscaped(bool) {}

float BATTLEUNIT::GetBaseElevation() { return 0.0f; }

// ---------------------------------------------------------------------------------------
// The action point and the camera's view of the unit

bool BATTLEUNIT::GetActionPoint(D3DXVECTOR3* out, uint32_t flags, float distance, const UNIT_LIST* targets,
                                float heightFactor) {
  // Without ACTIONPOINT_ORIGIN, the point starts at a target chosen from the list (not when side A
  // alone is set) or at the unit itself. With it, the point starts at a camera centre: side A
  // alone picks the opposite side's centre, side B alone the unit's own side, and otherwise the
  // overall centre.
  const bool sideA = (flags & ACTIONPOINT_SIDE_A) != 0;
  const bool sideB = (flags & ACTIONPOINT_SIDE_B) != 0;
  BATTLEUNIT* target = nullptr;
  if (!(flags & ACTIONPOINT_ORIGIN)) {
    if (!(sideA && !sideB) && targets && targets->Size() > 0 && status_) {
      UNIT_STATUS* picked = status_->ChooseTarget(targets, 0);
      target = picked ? picked->GetBattleUnit() : nullptr;
    }
    // Half widths add the target's half width and the unit's own, unless the unit is its own
    // target.
    if (flags & ACTIONPOINT_HALF_WIDTHS) {
      if (target) distance += 0.5f * target->GetSize().x;
      if (target != this) distance += 0.5f * size_.x;
    }
    // Without a target, a distance of about zero gives no point.
    if (!target && std::fabs(distance) <= 0.001f) return false;
    *out = target ? target->GetPosition() : GetPosition();
  } else {
    const BTLCAMERASYSTEM& camera = GetBattle()->GetCameraSystem();
    const bool enemy = status_ && status_->IsEnemy();
    if (sideA && !sideB)
      *out = enemy ? camera.GetPlayerCentre() : camera.GetEnemyCentre();
    else if (sideB && !sideA)
      *out = enemy ? camera.GetEnemyCentre() : camera.GetPlayerCentre();
    else
      *out = camera.GetCentre();
  }
  *out += SphericalToVector(D3DXVECTOR3(facing_ - kPi, 0.0f, distance));
  // The point has been pushed the distance at facing minus π; it is raised by the unit's or the
  // target's height times heightFactor, and the unit's own height wins when both flags are set.
  if (flags & ACTIONPOINT_OWN_HEIGHT)
    out->y += heightFactor * size_.y;
  else if (target && (flags & ACTIONPOINT_TARGET_HEIGHT))
    out->y += heightFactor * target->GetSize().y;
  return true;
}

BTLUNITBODY BATTLEUNIT::GetBody() {
  BTLUNITBODY body;
  body.position = GetPosition();
  body.home = home_;
  body.elevation = elevation_;
  // The width is repeated for z; heightOffset is the base elevation.
  body.size = D3DXVECTOR3(size_.x, size_.y, size_.x);
  body.heightOffset = GetBaseElevation();
  return body;
}
