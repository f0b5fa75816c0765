// BATTLEUNIT: one combatant on the battlefield. It binds a UNIT_STATUS (the rules side: stats,
// HP, status word) to a character object (a sprite board or a 3D model), stands on the
// battlefield's collision ground, keeps its timed status conditions, runs its motions through
// its motion queue, keeps its stance (the looping animation shown between motions: STAND,
// FAINT, ...), walks back home when a motion has left it elsewhere, draws its ground shadow
// and answers the formation questions (row, cover, reach) and the action choice.
//
// BATTLEUNIT is abstract: the battle makes a PLAYER_BATTLEUNIT for each party member and an
// ENEMY_BATTLEUNIT for each enemy, which say where the unit stands and which actions it has.
//
// Names the battle presentation uses for these: PlayMotionById is PlayMotionId, MakeMoveMotion is
// StartMove, GetHomeAngle is GetFacing, the appeared flag is the present flag, the default hit
// sound id is GetHitSoundId, the busy flag is the acting flag; ObjSetAnimating, ObjSetVisible and
// ObjIsVisible are the forwarders of the object's first and second show counters (ObjShow,
// ObjSetDisplayFlag, ObjIsShown); the object's two words the motions keep are its end count and
// event total (ObjGetTag, ObjGetTag2) and its attachments are its event counters by channel
// (ObjGetAttachment, ObjClearAttachments clears all of them).
#pragma once
#include <cstdint>
#include <vector>

#include "battle/btl_base_system.h"
#include "battle/btl_condition_list.h"
#include "battle/btl_motion_queue.h"
#include "battleview/camera/btl_unit_body.h"
#include "battleview/objects/motion_name.h"
#include "battleview/objects/motion_timer.h"
#include "field/collision_mesh.h"
#include "platform/d3dx9/math.h"

class BTLOBJ;
class DISPUNITINFO;
class MOTIONDATA;
class UNIT_LIST;
class UNIT_STATUS;
struct BtActionHead;
struct CAMERAREQUEST;

// The lift added to every unit position: (0, 0.6, 0).
extern const float kBattleLift;
// Run styles.
enum : int32_t { RUNSTYLE_DASH = 0, RUNSTYLE_RUN = 1, RUNSTYLE_UNDECIDED = 2 };

// Flags of GetActionPoint.
enum : uint32_t {
  ACTIONPOINT_SIDE_A = 0x1,        // without 0x2: the other side
  ACTIONPOINT_SIDE_B = 0x2,        // without 0x1: the unit's own side
  ACTIONPOINT_ORIGIN = 0x4,        // a side point (or the centre) instead of a unit
  ACTIONPOINT_HALF_WIDTHS = 0x8,   // the distance grows by the half widths
  ACTIONPOINT_OWN_HEIGHT = 0x10,   // raised by the factor x this unit's height
  ACTIONPOINT_TARGET_HEIGHT = 0x20,
};

// Formation places are made in a side's formation space, a row offset across its depth (front
// row -1.5, back row +1.5) and a place across it, scaled by 3.0, and turned onto the
// battlefield by the camera system.
constexpr float kFormationRowOffset[2] = {-1.5f, 1.5f};
constexpr float kFormationScale = 3.0f;

// A unit's candidate actions: pointers to action records (their shared head).
using ACTION_CANDIDATES = std::vector<const BtActionHead*>;
// Sorts the candidates and drops duplicates. The order is the tables' (actions, articles,
// magic, techniques, items, each by id), so that it never depends on where the tables lie in
// memory and a replayed run chooses as the first did.
void SortCandidates(ACTION_CANDIDATES& candidates);

class BATTLEUNIT : public BTLBASESYSTEM {
 public:
  // The status is not owned.
  BATTLEUNIT(BATTLEMAIN* battle, UNIT_STATUS* status);
  // Clears the motion queue and the conditions, releases the info display and the object.
  ~BATTLEUNIT() override;

  // SYSTEM_BASE
  const char* GetClassName() const override;
  // Stops first, then starts: a restart always runs OnStop before OnStart.
  bool Start() override;
  // Places the unit at its formation place on the ground, creates its character object (a
  // model when the unit has an object record, else a sprite board) and shows its idle stance.
  // False when the object cannot be made.
  bool OnStart() override;
  // Releases every motion, the info display and the character object; in scene again, zero
  // position, ground point and lift. The conditions stay.
  void OnStop(int reason) override;
  // The battle's update manager at priority 10000 and its opaque draw manager at 1000000.
  void OnActivate() override;
  void OnDeactivate() override;
  // Once per fixed step while the first advance flag is set: with the second flag the queue
  // steps, a unit left away from home walks back (or snaps home within 0.1), the acting flag
  // follows the current motion and without one the stance is shown; then the stance timer.
  bool OnUpdate(const FRAMETIME& t) override;
  // The ground shadow, in pass 0 with the flag clear.
  bool OnDraw(int pass, bool flag) override;

  // ---- the unit's virtual operations, in order
  // The formation row: 0 front, 1 back.
  virtual int32_t FormationRow() = 0;
  // A back-row unit is covered while an ally able to act stands in the front row; stores the
  // answer (1 covered, 0 not) in the status's cover flag.
  virtual int32_t UpdateCover();
  // The reach rule that stands for rule 5 in the cover state.
  virtual int32_t ReachRuleFallback(int32_t coverState) = 0;
  // Whether the action may reach the target by the action's reach rule for this unit's cover
  // state: 0 an uncovered target, 1 a covered one, 4 any, 5 the fallback rule; else none.
  virtual bool CanReach(const BtActionHead* action, BATTLEUNIT* target);
  // The place across the formation.
  virtual float FormationX() = 0;
  // Told when the unit escapes (with true) or comes back.
  virtual void OnEscaped(bool escaped);
  // PlayMotion with (id, variant 0).
  virtual bool PlayMotionId(int32_t id, const MOTIONTIMER* rule, double hold);
  // Plays on the character object; false without one or when it refuses. A unit that is not
  // present keeps its object frozen (counting what it lowered); a present one gives back what
  // was counted, or un-freezes a frozen object (animation counter 1).
  virtual bool PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold);
  // The height the unit flies at; 0.
  virtual float GetBaseElevation();
  // The weighted random choice among the candidates: null for none, the only one for one;
  // otherwise a shuffled copy is walked against a draw below the sum of the weights, falling
  // back to a uniform pick.
  virtual const BtActionHead* ChooseAction(const ACTION_CANDIDATES& candidates);
  // ChooseAction over the unit's candidates; null when it has none.
  virtual const BtActionHead* ChooseCommand();
  // The actions the unit could take now (sorted, without duplicates, usable); false for none.
  virtual bool GetCandidates(ACTION_CANDIDATES& candidates) = 0;
  // "sb%03d.wav" number of the unit's own hits; negative for none.
  virtual int32_t GetHitSoundId() = 0;
  // The formation place and the facing.
  virtual void GetPlacement(D3DXVECTOR3* position, float* facing) = 0;
  // Removes the candidates the unit cannot use now (keeping the order); true when any remain.
  virtual bool PruneCandidates(ACTION_CANDIDATES& candidates);

  // The formation place again (after the party's deploy grid changed): home and facing from
  // the placement on the ground, the unit moved there at once, its cover brought up to date.
  void TakeFormationPlace();

  // Whether the unit may use the action now: usage flag 0x1 is barred by condition kind 7 and
  // battle-wide condition 1; usage flag 0x2 by battle-wide condition 2 (unless the action has
  // flag 0x8) and, for an enemy, by condition kind 3.
  bool CanUseAction(const BtActionHead* action);

  // ---- status, conditions and the info display
  UNIT_STATUS* GetStatus() const { return status_; }
  BTLCONDITIONLIST& GetConditions() { return conditions_; }
  // Copies the conditions' kind mask into the status word.
  void RefreshStatusWord();
  // Shows (creating, or refreshing) or releases the info display; a unit out of action shows
  // none.
  void ShowUnitInfo(bool show);
  DISPUNITINFO* GetUnitInfo() const { return unitInfo_; }
  // The place among the units able to act in the coming action order (1-based; below 1 none),
  // shown on the info display.
  int32_t GetActiveOrderIndex() const { return activeOrderIndex_; }
  void SetActiveOrderIndex(int32_t index) { activeOrderIndex_ = index; }
  // The input phase's order of action: the speed the units are ordered by, the random factor
  // of this turn, and the place over all participants (1-based).
  float GetActionSpeed() const { return actionSpeed_; }
  void SetActionSpeed(float speed) { actionSpeed_ = speed; }
  float GetSpeedFactor() const { return speedFactor_; }
  void SetSpeedFactor(float factor) { speedFactor_ = factor; }
  int32_t GetOrderIndex() const { return orderIndex_; }
  void SetOrderIndex(int32_t index) { orderIndex_ = index; }
  // The board's sprite set again from the status; false for a model.
  bool ReloadSpriteSet();
  // Effective stat 2 (speed).
  float GetStat2();
  int32_t GetParticipantIndex() const { return participantIndex_; }
  void SetParticipantIndex(int32_t index) { participantIndex_ = index; }
  // How often the command motions' generic voices were asked for this unit.
  int32_t GetBeginVoiceCount() const { return beginVoiceCount_; }
  void RaiseBeginVoiceCount() { ++beginVoiceCount_; }

  // ---- the character object, owned (one reference), and whether it is a model
  void SetCharacterObject(BTLOBJ* object, bool isModel);
  BTLOBJ* GetCharacterObject() const { return object_; }
  bool IsModel() const { return isModel_; }
  // A character object exists and is ready.
  bool IsObjectReady();
  BTLMOTIONQUEUE& GetMotionQueue() { return motions_; }

  // ---- stances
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

  // ---- the standard motions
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

  // ---- geometry
  // Places the feet on the ground: a point other than the last one placed is searched on the
  // collision ground and raised to it when the ground lies higher. The object stands at the
  // position plus the lift, the centre offset and the elevation.
  void SetPosition(const D3DXVECTOR3& position);
  // The feet, read back from the object.
  const D3DXVECTOR3& GetPosition();
  // The formation place and facing.
  void SetHome(const D3DXVECTOR3& home, float facing);
  const D3DXVECTOR3& GetHomePosition() const { return home_; }
  const D3DXVECTOR3& GetGroundPoint() const { return groundPoint_; }
  const D3DXVECTOR3& GetCentreOffset() const { return centreOffset_; }
  float GetFacing() const { return facing_; }
  float GetElevation() const { return elevation_; }
  void SetElevation(float elevation);
  // Width and height of the body.
  const D3DXVECTOR2& GetSize() const { return size_; }
  // The start sets it from the unit's record.
  void SetSize(const D3DXVECTOR2& size) { size_ = size; }
  // The point where an action of the unit takes place (see ACTIONPOINT_*): a target picked
  // from the list, this unit or a side point, moved by the distance away from this unit's
  // facing and raised by the factor x a height. False without a target and with no distance.
  bool GetActionPoint(D3DXVECTOR3* out, uint32_t flags, float distance, const UNIT_LIST* targets,
                      float heightFactor);
  // What the camera reads of the unit.
  BTLUNITBODY GetBody();

  // ---- flags
  bool IsActing() const { return acting_; }
  void SetActing(bool on) { acting_ = on; }
  bool IsPresent() const { return present_; }
  void SetPresent(bool on) { present_ = on; }
  int32_t GetHideCount() const { return hideCount_; }
  bool IsInScene() const { return inScene_; }
  bool IsShiftedOut() const { return shiftedOut_; }
  int32_t GetRunStyle() const { return runStyle_; }
  bool IsOutOfAction() const;

  // ---- character-object forwarders: nothing, 0 or false without an object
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

 protected:
  uint32_t RecordFlags() const;
  int32_t RecordId() const;

 private:
  bool CreateCharacterObject(float scale);
  void ReleaseObject();
  void ReleaseUnitInfo();
  void DrawShadow();

  // Fields, in order.
  BTLCONDITIONLIST conditions_;
  BTLMOTIONQUEUE motions_;
  UNIT_STATUS* status_;
  int32_t participantIndex_ = -1;
  BTLOBJ* object_ = nullptr;
  bool isModel_ = false;
  DISPUNITINFO* unitInfo_ = nullptr;
  COLLISION_QUERY query_;
  int32_t runStyle_ = RUNSTYLE_UNDECIDED;
  MOTIONREQUEST stance_{MOTION_STAND, 0};
  MOTIONREQUEST pendingStance_{MOTION_STAND, 0};
  double stanceTime_ = 0.0;
  bool present_ = true;
  int32_t hideCount_ = 0;
  D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 groundPoint_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 lift_{0.0f, 0.0f, 0.0f};
  float elevation_ = 0.0f;
  D3DXVECTOR3 centreOffset_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 home_{0.0f, 0.0f, 0.0f};
  float facing_ = 0.0f;
  D3DXVECTOR2 size_{1.0f, 1.0f};
  bool acting_ = false;
  bool inScene_ = false;
  bool shiftedOut_ = false;
  int32_t activeOrderIndex_ = 0;
  int32_t beginVoiceCount_ = 0;
  float actionSpeed_ = 0.0f;
  float speedFactor_ = 1.0f;
  int32_t orderIndex_ = 0;
};
