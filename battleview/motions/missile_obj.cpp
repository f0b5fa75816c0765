/*
 * Implements the projectiles: Start runs Reset, CreateObject, Aim and Begin in that order, and the
 * owning motion then calls Update on each advancing frame until IsArrived. Update returns true in
 * the frame a projectile hits; arrived_ and hitTaken_ together make TakeHit report that once, and
 * subclasses that report a hit themselves set hitTaken_ so the arrival adds no second one.
 * OBJMISSILE builds the battle object from the owner's visual record. Path projectiles move it
 * along path_, whose base and per-axis modifiers are set in Aim or Begin, while STANDINGMISSILE
 * hits on its object's own animation events.
 */
#include "battleview/motions/missile_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battleview/hud/oscillator.h"
#include "battleview/motions/missile_motion.h"
#include "battleview/objects/arrow_controller.h"
#include "battleview/objects/btl_obj_board.h"
#include "battleview/objects/btl_obj_d3dobj.h"
#include "battleview/objects/motion_timer.h"
#include "engine/file.h"
#include "engine/math_util.h"
#include "engine/random.h"
#include "rules/command_result.h"
#include "rules/unit_list.h"
#include "rules/unit_status.h"
#include "rules/visual_records.h"
#include "scene/view.h"
#include "sprite/direction_controller.h"

namespace {

// The jitter of a flight's target point, a fraction of the target's size on each axis.
constexpr float kTargetJitter = 0.3f;
// The arc's height varies between these fractions of the record's.
constexpr float kArcLow = 0.75f;
constexpr float kArcHigh = 1.25f;
// The arc's parameter: height × 4t(1 − t).
constexpr float kArcSpan = 2.0f;
// The rising projectile's speed is taken against 300 on the way down (a third of the rise's).
constexpr float kFallSpeedDivisor = 300.0f;
constexpr int32_t kRisingHitEffect = 9;
constexpr double kRiseShakeTime = 0.5;
constexpr float kRiseShakeStrength = 0.8f;

// The speed in percent of the record; a record without one flies at 100 % (a speed of 0 would
// never arrive and hold the battle for ever). A speed below 0 is taken as written: its flight
// has no length and arrives at once.
float SpeedFactor(const BtVisual& record, float percent) {
  // Example: a motionParameter of 150 gives 1.5 against 100, so a flight takes two thirds as long;
  // 0 gives 1.0; against 300, as in the fall, 150 gives 0.5.
  const float speed = record.motionParameter != 0 ? static_cast<float>(record.motionParameter) : 100.0f;
  return speed / percent;
}

void PlayBattleSound(BATTLEMAIN* battle, const char* name) { battle->GetSounds().Play(MakePath(PATH_SOUND, name), nullptr); }

}  // namespace

// ---------------------------------------------------------------------------------------
// MISSILEOBJ

MISSILEOBJ::MISSILEOBJ(STDMISSILEMOTION* owner, COMMAND_RESULT* target) : owner_(owner), target_(target) {}

MISSILEOBJ::~MISSILEOBJ() { ReleaseObject(); }

void MISSILEOBJ::ReleaseObject() {
  if (!object_) return;
  BTLOBJ* o = object_;
  // The member is cleared before Release, so any later ReleaseObject from the destructor, Reset or
  // CreateObject does nothing.
  object_ = nullptr;
  o->Release();
}

BATTLEUNIT* MISSILEOBJ::Actor() const { return owner_ ? owner_->GetUnit() : nullptr; }
UNIT_STATUS* MISSILEOBJ::TargetStatus() const { return target_ ? target_->unit : nullptr; }
BATTLEUNIT* MISSILEOBJ::TargetUnit() const {
  UNIT_STATUS* s = TargetStatus();
  return s ? s->GetBattleUnit() : nullptr;
}
// Requires an owner with a visual record.
const BtVisual& MISSILEOBJ::Record() const { return *owner_->GetVisual(); }

void MISSILEOBJ::PlaceObject(const D3DXVECTOR3& point) {
  if (object_) object_->SetPosition(&point);
}

bool MISSILEOBJ::TakeHit() {
  // Example: asked while flying gives false; the first call after arrival gives true and every
  // later call false.
  if (!arrived_ || hitTaken_) return false;
  hitTaken_ = true;
  return true;
}

bool MISSILEOBJ::GetActionPoint(D3DXVECTOR3* out, const BtVisual& record, UNIT_STATUS* unit) {
  BATTLEUNIT* actor = Actor();
  if (!actor) return false;
  *out = actor->GetPosition();
  BTLUNIT_LIST targets;
  if (unit) targets.AddUnit(unit);
  actor->GetActionPoint(out, record.actionPointFlags, record.actionPointDistance, unit ? &targets : nullptr,
                        record.liftFactor);
  return true;
}

bool MISSILEOBJ::Start(const BtVisual& record) {
  Reset();
  // The request starts as {0, 0}; CreateObject chooses the animation that Begin plays.
  MOTIONREQUEST request{0, 0};
  if (!CreateObject(record, &request)) return false;
  if (!Aim(record)) return false;
  return Begin(record, request);
}

bool MISSILEOBJ::Update(const FRAMETIME&) { return TakeHit(); }
void MISSILEOBJ::Reset() {}
// The base has no object, so a plain MISSILEOBJ never starts.
bool MISSILEOBJ::CreateObject(const BtVisual&, MOTIONREQUEST*) { return false; }
bool MISSILEOBJ::Begin(const BtVisual&, const MOTIONREQUEST&) { return true; }
bool MISSILEOBJ::Aim(const BtVisual&) { return true; }

// ---------------------------------------------------------------------------------------
// OBJMISSILE

void OBJMISSILE::Reset() { ReleaseObject(); }

bool OBJMISSILE::CreateObject(const BtVisual& record, MOTIONREQUEST* request) {
  ReleaseObject();
  BATTLEMAIN* battle = owner_->GetBattle();
  const uint32_t look = record.effectWord;
  // The low 16 bits pick the weapon sprite and the high 16 the animation variant; example
  // 0x00030002 loads "weapon02" with variant 3.
  const int32_t sprite = static_cast<int32_t>(look & 0xFFFFu);
  const int32_t variant = static_cast<int32_t>(look >> 16);
  const int32_t kind = record.effect;
  if (kind == MISSILE_KIND_MODEL) {
    // The record's 32 bytes need not end in a NUL.
    char name[sizeof record.actionSound + 1];
    std::memcpy(name, record.actionSound, sizeof record.actionSound);
    name[sizeof record.actionSound] = 0;
    BTLOBJD3DOBJ* model = new BTLOBJD3DOBJ(battle);
    // A model takes the whole word over 100 as its scale: 150 gives 1.5.
    if (!model->Load(MakePath(PATH_ENEMY, name), static_cast<float>(look) / 100.0f)) {
      model->Release();
      return false;
    }
    object_ = model;
    *request = MOTIONREQUEST{MOTION_STAND, 0};
  } else if (kind >= MISSILE_KIND_WEAPON && kind <= MISSILE_KIND_FLY_RANDOM) {
    char file[32];
    std::snprintf(file, sizeof file, "weapon%02d", (int)sprite);
    BTLOBJBOARD* board = new BTLOBJBOARD(battle);
    board->SetDirectional(true);
    if (!board->Load(file, kMissileBoardSize)) {
      board->Release();
      return false;
    }
    // Arrow boards get the arrow controller; a controller the board does not take is deleted here.
    DirectionController* controller = kind == MISSILE_KIND_ARROW ? new ARROWCONTROLLER() : new DirectionController();
    if (!board->SetController(controller, nullptr)) delete controller;
    object_ = board;
    switch (kind) {
      case MISSILE_KIND_WEAPON:
        *request = MOTIONREQUEST{MOTION_STAND, variant};
        break;
      case MISSILE_KIND_ARROW:
        *request = MOTIONREQUEST{MOTION_ARROW, variant};
        break;
      case MISSILE_KIND_FLY:
        *request = MOTIONREQUEST{MOTION_FLY, variant};
        break;
      default:
        *request = MOTIONREQUEST{MOTION_FLY, variant > 0 ? RandomIndex(variant) : 0};
        break;
    }
  } else {
    return false;
  }
  // Events are cleared at creation; STANDINGMISSILE counts this object's events as hits.
  object_->ClearEvents();
  if (BATTLEUNIT* actor = Actor()) object_->SetAngle(actor->ObjGetAngle());
  return true;
}

bool OBJMISSILE::Begin(const BtVisual&, const MOTIONREQUEST& request) {
  return object_ && object_->PlayMotion(&request, &g_ForeverTimer, 0.0);
}

// ---------------------------------------------------------------------------------------
// PATHMISSILE

bool PATHMISSILE::Start(const BtVisual& record) {
  Reset();
  // After Reset has moved the base to the origin, the path starts at the actor, so Begin places
  // the object there even when Aim sets no path.
  if (BATTLEUNIT* actor = Actor()) path_.SetBase(actor->GetPosition());
  MOTIONREQUEST request{0, 0};
  if (!CreateObject(record, &request)) return false;
  if (!Aim(record)) return false;
  return Begin(record, request);
}

bool PATHMISSILE::Update(const FRAMETIME& t) {
  // The value is read after the last step too, so an arrived projectile rests at the path's end.
  if (!path_.Update(t)) arrived_ = true;
  position_ = path_.GetValue();
  PlaceObject(position_);
  return TakeHit();
}

void PATHMISSILE::Reset() {
  OBJMISSILE::Reset();
  path_.SetBase(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

bool PATHMISSILE::Begin(const BtVisual& record, const MOTIONREQUEST& request) {
  position_ = path_.GetValue();
  PlaceObject(position_);
  return OBJMISSILE::Begin(record, request);
}

// ---------------------------------------------------------------------------------------
// FLYINGMISSILE

FLYINGMISSILE::FLYINGMISSILE(STDMISSILEMOTION* owner, COMMAND_RESULT* target)
    : PATHMISSILE(owner, target), targetPoint_(GetNaN(), GetNaN(), GetNaN()) {}

FLYINGMISSILE::FLYINGMISSILE(STDMISSILEMOTION* owner, COMMAND_RESULT* target, const D3DXVECTOR3& point)
    : PATHMISSILE(owner, target), targetPoint_(point) {}

// A NaN target point is what the first constructor sets to mean no point was given.
bool FLYINGMISSILE::Aim(const BtVisual& record) {
  GetActionPoint(&start_, record, TargetStatus());
  path_.SetBase(start_);
  if (BATTLEUNIT* unit = TargetUnit()) {
    const D3DXVECTOR2& size = unit->GetSize();
    targetPoint_ = unit->GetPosition();
    // Aims at the target's middle height above its elevation; z is jittered by the width, as the
    // size has no depth.
    targetPoint_.y += unit->GetElevation() + size.y * 0.5f;
    // One draw per axis, in this order.
    const float jx = RandomBetween(-kTargetJitter, kTargetJitter);
    const float jy = RandomBetween(-kTargetJitter, kTargetJitter);
    const float jz = RandomBetween(-kTargetJitter, kTargetJitter);
    // Example: size (2, 4) with draws 0.3, -0.1 and 0 moves the point by +0.6, -0.4 and 0.
    targetPoint_.x += jx * size.x;
    targetPoint_.y += jy * size.y;
    targetPoint_.z += jz * size.x;
  } else if (std::isnan(targetPoint_.x) || std::isnan(targetPoint_.y) || std::isnan(targetPoint_.z)) {
    // Without a target unit or a given point, the flight goes to the start mirrored through the
    // origin.
    targetPoint_ = -start_;
  }
  // The record's hitTime serves as the outbound arc height.
  Launch(start_, targetPoint_, SpeedFactor(record, 100.0f), record.hitTime);
  return true;
}

void FLYINGMISSILE::Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speedFactor, float arc) {
  const D3DXVECTOR3 delta = to - from;
  // Example: 100 units at factor 1 take 100 / 50 = 2 s, at factor 2 one second; a zero-length
  // flight takes 0.
  duration_ = D3DXVec3Length(&delta) / kMissileSpeed / speedFactor;
  path_.SetBase(from);
  path_.AddModifierX(new GAUGEVALUE_SCALED(delta.x, duration_));
  path_.AddModifierZ(new GAUGEVALUE_SCALED(delta.z, duration_));
  // With an arc, the height difference to the target is not added and y follows only the arc.
  // Example: arc 4 gives a random height between 3 and 5.
  if (arc == 0.0f) {
    path_.AddModifierY(new GAUGEVALUE_SCALED(delta.y, duration_));
  } else {
    const float height = RandomBetween(kArcLow, kArcHigh) * arc;
    path_.AddModifierY(new GAUGEVALUE_ARC_VALUE(height, height, duration_, kArcSpan));
  }
  if (object_) object_->SetAngle(GetYaw(delta));
}

// ---------------------------------------------------------------------------------------
// RETURNINGMISSILE

bool RETURNINGMISSILE::Update(const FRAMETIME& t) {
  const bool running = path_.Update(t);
  position_ = path_.GetValue();
  PlaceObject(position_);
  // While the path runs, arrived_ is still clear, so TakeHit returns false on the outbound flight.
  if (running) return TakeHit();
  if (!outbound_) {
    arrived_ = true;
    return TakeHit();
  }
  outbound_ = false;
  const BtVisual& record = Record();
  // At the far point: the RETURN animation, the object placed exactly on the target point, and the
  // flight back with endTime as its arc.
  Begin(record, MOTIONREQUEST{MOTION_RETURN, 0});
  position_ = targetPoint_;
  PlaceObject(position_);
  Launch(targetPoint_, start_, SpeedFactor(record, 100.0f), record.endTime);
  // The hit is reported here at the turn, once; hitTaken_ makes the TakeHit on arriving home
  // return false.
  if (hitTaken_) return false;
  hitTaken_ = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// STANDINGMISSILE

bool STANDINGMISSILE::Aim(const BtVisual& record) {
  elapsed_ = 0.0;
  // Without a result the point keeps its previous value.
  if (target_) {
    GetActionPoint(&point_, record, TargetStatus());
    position_ = point_;
  }
  return true;
}

bool STANDINGMISSILE::Begin(const BtVisual& record, const MOTIONREQUEST& request) {
  if (!object_) return false;
  PlaceObject(point_);
  // The speed's place holds a turn in degrees.
  if (record.motionParameter != 0)
    object_->SetAngle(object_->GetAngle() + static_cast<float>(record.motionParameter) * (kPi / 180.0f));
  // Played once, so the object reaches an end that Update reads as arrival.
  return object_->PlayMotion(&request, &g_PlayOnceTimer, 0.0);
}

bool STANDINGMISSILE::Update(const FRAMETIME& t) {
  // Without an object it arrives and hits in the first update.
  if (!object_) {
    arrived_ = true;
    return TakeHit();
  }
  const BtVisual& record = Record();
  const double start = record.hitTime;
  const double end = record.endTime;
  // The fade runs only when both times are nonzero. Example: hitTime 1, endTime 3 and elapsed 2
  // give trunc(127.5) = 127 and alpha 128; after 3 the alpha is 0.
  if (start != 0.0 && end != 0.0) {
    elapsed_ += t.step;
    if (elapsed_ > end) {
      object_->SetAlpha(0);
    } else if (elapsed_ > start) {
      const double faded = std::trunc(255.0 * (elapsed_ - start) / (end - start));
      object_->SetAlpha(255 - static_cast<int32_t>(std::clamp(faded, 0.0, 255.0)));
    }
  }
  if (object_->GetEndCount() > 0) arrived_ = true;
  // One animation event is taken per update, each a hit, and hitTaken_ then keeps the arrival from
  // adding another. An animation that ends without events hits once through TakeHit.
  if (object_->GetEventTotal() > 0) {
    object_->SetEventTotal(object_->GetEventTotal() - 1);
    hitTaken_ = true;
    return true;
  }
  return TakeHit();
}

// ---------------------------------------------------------------------------------------
// RISINGMISSILE

void RISINGMISSILE::Reset() {
  PATHMISSILE::Reset();
  phase_ = 0;
}

bool RISINGMISSILE::Begin(const BtVisual& record, const MOTIONREQUEST& request) {
  phase_ = 0;
  D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
  GetActionPoint(&p, record, TargetStatus());
  // Example: factor 1 rises 12 units in 12 / 50 = 0.24 s.
  const double duration = kRiseHeight / kMissileSpeed / SpeedFactor(record, 100.0f);
  path_.SetBase(p);
  path_.AddModifierY(new GAUGEVALUE_SCALED(kRiseHeight, duration));
  position_ = p;
  PlaceObject(p);
  PlayBattleSound(owner_->GetBattle(), "sx001");
  ShakeBattleCamera(kRiseShakeTime, kRiseShakeStrength, 0);
  // Played for ever; the path, not the animation, ends the projectile.
  return object_ && object_->PlayMotion(&request, &g_ForeverTimer, 0.0);
}

bool RISINGMISSILE::Update(const FRAMETIME& t) {
  bool hit = false;
  if (!path_.Update(t)) {
    if (phase_ == 0) {
      phase_ = 1;
      const D3DXVECTOR3 top = path_.GetValue();
      // The fall speed is taken against 300, so a record without a speed falls 15 units in 15 / 50
      // × 3 = 0.9 s.
      const double duration = kFallDepth / kMissileSpeed / SpeedFactor(Record(), kFallSpeedDivisor);
      path_.SetBase(top);
      path_.AddModifierY(new GAUGEVALUE_SCALED(-kFallDepth, duration));
      PlayBattleSound(owner_->GetBattle(), "sx002");
      BATTLEUNIT* actor = Actor();
      const float ground = actor ? actor->GetHomePosition().y : 0.0f;
      // The hit effect goes below the top, at the actor's home height, or 0 without an actor.
      owner_->GetBattle()->SpawnHitEffect(kRisingHitEffect, D3DXVECTOR3(top.x, ground, top.z), 0.0f);
      // The hit comes when the rise ends, before the fall; arriving at the bottom later adds none.
      if (!hitTaken_) {
        hitTaken_ = true;
        hit = true;
      }
    } else {
      arrived_ = true;
    }
  }
  position_ = path_.GetValue();
  PlaceObject(position_);
  return hit || TakeHit();
}
