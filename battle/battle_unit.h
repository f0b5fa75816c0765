// BATTLEUNIT: one combatant on the battlefield. It binds a UNIT_STATUS (the rules side) to a
// character object (a sprite board or a model), runs its motions through its motion queue, keeps
// its stance (the looping animation shown between motions: STAND, FAINT, ...) and walks back to
// its home position when a motion has left it elsewhere.
//
// This holds the unit's motion and stance part and the operations its motions use: the queue
// and its per-step update, stances, motion playing with the show bookkeeping, the standard
// motions it makes (reactions, shifts, moves), positions and the character-object forwarders.
// Placement on the collision ground, the shadow, formation and action choice join it later.
//
// Names the battle presentation uses for these: PlayMotionById is PlayMotionId, MakeMoveMotion is
// StartMove, GetHomeAngle is GetFacing, the appeared flag is the present flag; ObjSetAnimating,
// ObjSetVisible and ObjIsVisible are the forwarders of the object's first and second show
// counters (ObjShow, ObjSetDisplayFlag, ObjIsShown).
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "battle/btl_motion_queue.h"
#include "battleview/objects/motion_name.h"
#include "battleview/objects/motion_timer.h"
#include "platform/d3dx9/math.h"

class BTLOBJ;
class MOTIONDATA;
class UNIT_LIST;
class UNIT_STATUS;
struct CAMERAREQUEST;

// The lift added to every unit position: (0, 0.6, 0).
extern const float kBattleLift;
// Run styles.
enum : int32_t { RUNSTYLE_DASH = 0, RUNSTYLE_RUN = 1, RUNSTYLE_UNDECIDED = 2 };

class BATTLEUNIT : public BTLBASESYSTEM {
 public:
  // The status is not owned and may be null (a unit that is never out of action, without
  // record flags).
  BATTLEUNIT(BATTLEMAIN* battle, UNIT_STATUS* status);
  // Clears the motion queue, releases the character object.
  ~BATTLEUNIT() override;

  // SYSTEM_BASE
  const char* GetClassName() const override;
  // Stops first, then starts: a restart always runs OnStop before OnStart.
  bool Start() override;
  // Releases every motion and the character object; in scene again, zero position and lift.
  void OnStop(int reason) override;
  // The battle's update manager at priority 10000.
  void OnActivate() override;
  void OnDeactivate() override;
  // Once per fixed step while the first advance flag is set: with the second flag the queue
  // steps, a unit left away from home walks back (or snaps home within 0.1), the acting flag
  // follows the current motion and without one the stance is shown; then the stance timer.
  bool OnUpdate(const FRAMETIME& t) override;

  // The virtual operations of this part, in order.
  // PlayMotion with (id, variant 0).
  virtual bool PlayMotionId(int32_t id, const MOTIONTIMER* rule, double hold);
  // Plays on the character object; false without one or when it refuses. A unit that is not
  // present keeps its object frozen (counting what it lowered); a present one gives back what
  // was counted, or un-freezes a frozen object (animation counter 1).
  virtual bool PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold);

  // The character object, owned (one reference), and whether it is a model.
  void SetCharacterObject(BTLOBJ* object, bool isModel);
  BTLOBJ* GetCharacterObject() const { return object_; }
  bool IsModel() const { return isModel_; }
  UNIT_STATUS* GetStatus() const { return status_; }
  BTLMOTIONQUEUE& GetMotionQueue() { return motions_; }

  // Stances.
  void RequestStance(const MOTIONREQUEST& stance);
  void SetStance(const MOTIONREQUEST& stance, double time);
  // (STAND, 0) for a unit not out of action (which becomes present); else (FAINTEX, 0) when
  // standing in FAINTEX, otherwise (FAINT, 0). Written to out and answered.
  MOTIONREQUEST* GetIdleStance(MOTIONREQUEST* out);
  bool PlayIdle();
  // Nothing new when the object already plays the same request, rule and hold time.
  bool PlayMotionRequest(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold);
  bool PlayStanceAnimation(int32_t id, const MOTIONTIMER* rule, double hold);
  const MOTIONREQUEST& GetStancePair() const { return stance_; }
  const MOTIONREQUEST& GetPendingStance() const { return pendingStance_; }
  double GetStanceTime() const { return stanceTime_; }

  // The standard motions.
  // A DAMAGE reaction held for time seconds; false (nothing) for time <= 0.
  bool StartDamage(double time);
  // A DEFENSE reaction of 0.8 s, unless the unit record has flag 4 (true without a motion).
  bool StartDamageIfAllowed();
  bool ShiftIn(int32_t kind);
  bool ShiftOut(int32_t kind);
  // Decided once, from the object's animations: RUN when it has RUN_1A and RUN_3A, DASH when it
  // has a DASH/BACK pair (preferred with record flag 0x10); undecided (2) otherwise.
  int32_t ChooseRunStyle();
  // The move to a point (not posted): a blocking approach dashes at 60 (50 when running) times
  // the factor; a return walk dashes at 50 times the factor, or jumps (arc 6) from 9 away.
  MOTIONDATA* StartMove(const D3DXVECTOR3& target, bool acting, const CAMERAREQUEST& request, float factor);

  // Geometry. SetPosition places the feet (the object stands at the position plus the lift,
  // the centre offset and the elevation); GetPosition reads it back from the object.
  void SetPosition(const D3DXVECTOR3& position);
  const D3DXVECTOR3& GetPosition();
  // The formation place and facing, set when the unit is placed.
  void SetHome(const D3DXVECTOR3& home, float facing);
  const D3DXVECTOR3& GetHomePosition() const { return home_; }
  float GetFacing() const { return facing_; }
  float GetElevation() const { return elevation_; }
  void SetElevation(float elevation);

  // Width and height: (1, 1) until the unit's record sets them.
  const D3DXVECTOR2& GetSize() const { return size_; }
  void SetSize(const D3DXVECTOR2& size) { size_ = size; }
  // The point where the unit's action takes place, from a target picked at random from the
  // list (or this unit, or a side's point of the camera system with flag 4), moved by the
  // distance against the unit's facing and raised by the height factor times a height. Flags: 1
  // and 2 choose a side (1 alone the other side, 2 alone the own side), 4 the camera system's
  // side or centre point, 8 adds half widths to the distance, 0x10 lifts by this unit's height,
  // 0x20 by the target's. False (out untouched) without a target and with no distance.
  bool GetActionPoint(D3DXVECTOR3* out, uint32_t flags, float distance, UNIT_LIST* targets, float heightFactor);
  // The sound id of the unit's hits ("sb%03d.wav"); negative for none. A party member's comes
  // from its weapon, an enemy's from its record; a plain unit has none.
  virtual int32_t GetHitSoundId();
  // How often the unit's command motions have begun with a generic battle cry.
  int32_t GetBeginVoiceCount() const { return beginVoiceCount_; }
  void RaiseBeginVoiceCount() { ++beginVoiceCount_; }

  // Flags.
  bool IsActing() const { return acting_; }
  void SetActing(bool on) { acting_ = on; }
  bool IsPresent() const { return present_; }
  void SetPresent(bool on) { present_ = on; }
  int32_t GetHideCount() const { return hideCount_; }
  bool IsInScene() const { return inScene_; }
  bool IsShiftedOut() const { return shiftedOut_; }
  int32_t GetRunStyle() const { return runStyle_; }
  bool IsOutOfAction() const;

  // Character-object forwarders: nothing, 0 or false without an object.
  int32_t ObjGetEndCount();
  void ObjSetEndCount(int32_t count);
  int32_t ObjGetEventTotal();
  void ObjSetEventTotal(int32_t total);
  int32_t ObjGetEventCount(int32_t channel);
  void ObjSetEventCount(int32_t channel, int32_t value);
  void ObjClearEvents();
  void ObjSetAnimating(bool on);
  void ObjSetVisible(bool on);
  bool ObjIsVisible();
  D3DXVECTOR2 ObjGetScale();
  void ObjSetScale(const D3DXVECTOR2& scale);
  float ObjGetAngle();
  void ObjSetAngle(float radians);

 private:
  uint32_t RecordFlags() const;
  int32_t RecordId() const;
  void ReleaseObject();

  BTLMOTIONQUEUE motions_;
  UNIT_STATUS* status_;
  BTLOBJ* object_ = nullptr;
  bool isModel_ = false;
  int32_t runStyle_ = RUNSTYLE_UNDECIDED;
  MOTIONREQUEST stance_{MOTION_STAND, 0};
  MOTIONREQUEST pendingStance_{MOTION_STAND, 0};
  double stanceTime_ = 0.0;
  bool present_ = true;
  int32_t hideCount_ = 0;
  D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 lift_{0.0f, 0.0f, 0.0f};
  float elevation_ = 0.0f;
  D3DXVECTOR3 centreOffset_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 home_{0.0f, 0.0f, 0.0f};
  float facing_ = 0.0f;
  D3DXVECTOR2 size_{1.0f, 1.0f};
  int32_t beginVoiceCount_ = 0;
  bool acting_ = false;
  bool inScene_ = false;
  bool shiftedOut_ = false;
};
