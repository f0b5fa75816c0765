// MISSILEOBJ and its projectile classes: the shots, throws and standing strikes a missile motion
// launches at an event, one per target. A projectile owns a battle character object of its own
// (a sprite board "weapon%02d" or a model of the enemy mesh folder), moves or stands by its own
// rule and tells its motion, through Update, when it hits. Each class extends the one before:
// - OBJMISSILE makes the character object by the record's projectile kind and plays it;
// - PATHMISSILE follows a path of animated values;
// - FLYINGMISSILE flies from the actor's action point to its target, straight or in an arc;
// - RETURNINGMISSILE hits at the far point and flies back (removed when home);
// - STANDINGMISSILE stands at the target's action point, hitting at each keyframe event of its
//   own animation (or once when the animation ends without one), fading out by the record;
// - RISINGMISSILE rises 12 units from the target's action point, falls 15 and hits as it lands.
#pragma once
#include <cstdint>

#include "battleview/objects/motion_name.h"
#include "engine/frametime.h"
#include "engine/value_curve.h"
#include "platform/d3dx9/math.h"

class BATTLEUNIT;
class BTLOBJ;
class COMMAND_RESULT;
class STDMISSILEMOTION;
class UNIT_STATUS;
struct BtVisual;

// Projectile kinds of the visual record (in the place of the effect id).
enum : int32_t {
  MISSILE_KIND_WEAPON = 1,  // "weapon%02d" standing still, STAND
  MISSILE_KIND_MODEL = 2,   // a model of the enemy mesh folder, scaled by the look in hundredths
  MISSILE_KIND_ARROW = 3,   // "weapon%02d" ARROW, in 16 directions
  MISSILE_KIND_FLY = 4,     // "weapon%02d" FLY of the variant
  MISSILE_KIND_FLY_RANDOM = 5,  // "weapon%02d" FLY of a random frame below the variant
};

// The board size of the weapon sprites.
constexpr float kMissileBoardSize = 3.0f;
// World units a projectile covers per second at 100 %.
constexpr float kMissileSpeed = 50.0f;

class MISSILEOBJ {
 public:
  MISSILEOBJ(STDMISSILEMOTION* owner, COMMAND_RESULT* target);
  // Releases the character object.
  virtual ~MISSILEOBJ();
  MISSILEOBJ(const MISSILEOBJ&) = delete;
  MISSILEOBJ& operator=(const MISSILEOBJ&) = delete;

  // The virtual operations, in slot order.
  // Where the projectile leaves from: the owner's acting unit's action point named by the
  // record, toward the unit (none: the actor's own); the actor's position when it gives none.
  virtual bool GetActionPoint(D3DXVECTOR3* out, const BtVisual& record, UNIT_STATUS* unit);
  // Reset, then the character object, the aim and the first animation; false as soon as one
  // of them fails.
  virtual bool Start(const BtVisual& record);
  // True when the projectile hits now: the base hits once, the first time it is asked while
  // arrived.
  virtual bool Update(const FRAMETIME& t);
  virtual void Reset();
  virtual bool CreateObject(const BtVisual& record, MOTIONREQUEST* request);
  virtual bool Begin(const BtVisual& record, const MOTIONREQUEST& request);
  virtual bool Aim(const BtVisual& record);

  STDMISSILEMOTION* GetOwner() const { return owner_; }
  COMMAND_RESULT* GetTarget() const { return target_; }
  const D3DXVECTOR3& GetPosition() const { return position_; }
  bool IsArrived() const { return arrived_; }
  bool IsHitTaken() const { return hitTaken_; }
  BTLOBJ* GetObject() const { return object_; }

 protected:
  // True exactly once, when arrived.
  bool TakeHit();
  // The acting unit of the owner (null without one).
  BATTLEUNIT* Actor() const;
  // The battle unit of the target result (null without one).
  BATTLEUNIT* TargetUnit() const;
  UNIT_STATUS* TargetStatus() const;
  // Places the object at the point.
  void PlaceObject(const D3DXVECTOR3& point);
  void ReleaseObject();
  // The owner's visual record.
  const BtVisual& Record() const;

  STDMISSILEMOTION* owner_;
  COMMAND_RESULT* target_;
  D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
  bool arrived_ = false;
  bool hitTaken_ = false;
  BTLOBJ* object_ = nullptr;
};

class OBJMISSILE : public MISSILEOBJ {
 public:
  using MISSILEOBJ::MISSILEOBJ;
  // Releases the object.
  void Reset() override;
  // The character object of the record's projectile kind, its events cleared, facing as the
  // actor faces; false for a kind without an object or a file that does not load.
  bool CreateObject(const BtVisual& record, MOTIONREQUEST* request) override;
  // Plays the request for ever.
  bool Begin(const BtVisual& record, const MOTIONREQUEST& request) override;
};

class PATHMISSILE : public OBJMISSILE {
 public:
  using OBJMISSILE::OBJMISSILE;
  // The path starts at the actor's position.
  bool Start(const BtVisual& record) override;
  // Follows the path; arrived when it has run out.
  bool Update(const FRAMETIME& t) override;
  // The path back to the origin, without modifiers.
  void Reset() override;
  // The object at the path's value first.
  bool Begin(const BtVisual& record, const MOTIONREQUEST& request) override;

  VALUE_CURVE3& GetPath() { return path_; }

 protected:
  VALUE_CURVE3 path_;
};

class FLYINGMISSILE : public PATHMISSILE {
 public:
  FLYINGMISSILE(STDMISSILEMOTION* owner, COMMAND_RESULT* target);
  // Without a target result: flies to the point.
  FLYINGMISSILE(STDMISSILEMOTION* owner, COMMAND_RESULT* target, const D3DXVECTOR3& point);
  // From the actor's action point to the target (its middle, jittered by 30 % of its size on
  // each axis), to the given point, or through the origin to the mirrored start.
  bool Aim(const BtVisual& record) override;
  // A straight flight at 50 × the factor units a second; the height follows only the arc (of
  // a random 75 % to 125 % of its height) when there is one. Turns the object to the flight.
  void Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speedFactor, float arc);

  const D3DXVECTOR3& GetStartPoint() const { return start_; }
  const D3DXVECTOR3& GetTargetPoint() const { return targetPoint_; }
  double GetDuration() const { return duration_; }

 protected:
  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 targetPoint_;
  double duration_ = 0.0;
};

class RETURNINGMISSILE : public FLYINGMISSILE {
 public:
  using FLYINGMISSILE::FLYINGMISSILE;
  // At the far point: RETURN, the hit, and the flight back over the return arc; arrived when
  // back at the start.
  bool Update(const FRAMETIME& t) override;
  bool IsOutbound() const { return outbound_; }

 private:
  bool outbound_ = true;
};

class STANDINGMISSILE : public OBJMISSILE {
 public:
  using OBJMISSILE::OBJMISSILE;
  // Stands at the action point toward the target.
  bool Aim(const BtVisual& record) override;
  // Placed, turned by the record's turn in degrees, played once.
  bool Begin(const BtVisual& record, const MOTIONREQUEST& request) override;
  // The fade by the record's two times, a hit per keyframe event of its own animation, arrived
  // when the animation has ended.
  bool Update(const FRAMETIME& t) override;
  double GetElapsed() const { return elapsed_; }

 private:
  D3DXVECTOR3 point_{0.0f, 0.0f, 0.0f};
  double elapsed_ = 0.0;
};

// The rise and the fall of the rising projectile.
constexpr float kRiseHeight = 12.0f;
constexpr float kFallDepth = 15.0f;

class RISINGMISSILE : public PATHMISSILE {
 public:
  using PATHMISSILE::PATHMISSILE;
  void Reset() override;
  // Rises from the action point toward the target with "sx001" and a shake.
  bool Begin(const BtVisual& record, const MOTIONREQUEST& request) override;
  // At the top: falls 15 with "sx002" at a third of the rising speed, and hits with hit effect
  // 9 on the ground below; arrived at the bottom.
  bool Update(const FRAMETIME& t) override;
  int32_t GetPhase() const { return phase_; }

 private:
  int32_t phase_ = 0;
};
