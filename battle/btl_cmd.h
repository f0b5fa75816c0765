// BTLCMD: one unit's action in a battle. It is a COMMAND (the rules' resolution of a magic,
// technique or item on its targets) that also knows its battle scene and
// - replaces resolution hooks with battle rules (btl_cmd.cpp): who can be reached, which
//   further units an action spreads to, critical hits, condition checks, damage reduction by
//   equipment, the script event after a magic and the battles that bar escaping;
// - plays its action (btl_cmd_motion.cpp): dims the battle and aims the camera, pauses before
//   a chained command, waits for every unit to stand still, builds the motion of its visual
//   record's kind, sends the actor to where it acts, shows the action's name, lets the actor
//   call an ally's name and waits until the actor has finished;
// - writes the battle side of its results and shows them (btl_cmd_apply.cpp): pop-ups,
//   battle-wide conditions, condition messages, escapes, stances, units leaving or coming
//   back, and one voice.
//
// The battle speaks of COMMAND's hooks under its own names; the overrides below forward to
// them: CollectFurtherTargets (ResetResults), RollCritical (IsCritical), HasCondition
// (HasStatusBit), CanExecute (HasAction), AcceptsAffect (MayAffect).
//
// States: 0 not begun, 1 motion stage, 2 waiting for the actor, 3 finished. Whoever holds a
// command owns it (the input phase, the action phase, the command manager's groups).
#pragma once
#include <cstdint>
#include <vector>

#include "battleview/camera/camera_request.h"
#include "battleview/objects/motion_name.h"
#include "rules/command.h"
#include "rules/command_result.h"
#include "rules/unit_list.h"

class BATTLEMAIN;
class BATTLEUNIT;
class COMMANDMOTION;
struct FRAMETIME;

// The command's states.
enum : int32_t {
  BTLCMD_NOT_BEGUN = 0,
  BTLCMD_MOTION = 1,
  BTLCMD_AFTER_MOTION = 2,
  BTLCMD_FINISHED = 3,
};

// Flags of the visual record (its flag word) that the command reads.
enum : uint32_t {
  BTLCMD_VISUAL_DIM = 0x2,             // dims the battle to 0.5
  BTLCMD_VISUAL_ACTOR_EFFECT = 0x4,    // hit effect 4 at the actor when the motion is posted
  BTLCMD_VISUAL_STAGE = 0x8,           // the pause before the motion
  BTLCMD_VISUAL_NO_ACTOR_IN_VIEW = 0x10,
  BTLCMD_VISUAL_ACTOR_CAMERA = 0x40,   // a camera request on the actor first
  BTLCMD_VISUAL_TURN_CAMERA = 0x80,    // the camera request turned by 10 degrees
  BTLCMD_VISUAL_NO_NAME_CALLS = 0x100,
  BTLCMD_VISUAL_NO_POPUPS = 0x200,
  BTLCMD_VISUAL_CAP_ZOOM = 0x400,      // camera weight at most 1.0
  BTLCMD_VISUAL_NO_FIRST_AIM = 0x800,  // no camera aim at the begin
};
// The visual record's sound flag: the command has the motion play its action voice.
constexpr uint32_t kBtlCmdVoiceAtBuild = 0x2;

// A pause of 1.0 s in two halves: the half-way point is reported once, and the stage keeps the
// command busy until the whole second has passed.
struct CMDSTAGE {
  uint8_t active = 0;
  uint8_t done = 0;
  double elapsed = 0.0;

  void Reset() { *this = CMDSTAGE(); }
  void Activate() { active = 1; }
  // Sets busy while the stage holds; true once, at the half-way point.
  bool Advance(double step, bool* busy);
};

// A result with the stance that applying it asked of its unit.
class BTLCMD_RESULT : public COMMAND_RESULT {
 public:
  BTLCMD_RESULT(UNIT_STATUS* unit, COMMAND* command, uint32_t role) : COMMAND_RESULT(unit, command, role) {}
  MOTIONREQUEST stance{0, 0};
};

// What one Apply gathered for its voice: units that fell, came into a pinch, or gained a
// status bit (0 to 16).
constexpr int32_t kApplyStatusBits = 17;
struct APPLYSUMMARY {
  BTLUNIT_LIST fallen;
  BTLUNIT_LIST pinched;
  BTLUNIT_LIST afflicted[kApplyStatusBits];
  bool anyFallen = false;
  bool notable = false;
  bool anyAfflicted = false;
};

class BTLCMD;
// The action phase's commands in acting order (the back acts next) and the commands it set
// aside for now.
using BTLCMD_VECTOR = std::vector<BTLCMD*>;

class BTLCMD : public COMMAND {
 public:
  // The participants are the units the action may consider (not owned).
  BTLCMD(BATTLEMAIN* battle, UNIT_LIST* participants, UNIT_STATUS* user);
  // Hides the name the command put on the name panel.
  ~BTLCMD() override;

  // ---- COMMAND's hooks
  // COMMAND::Apply, then the battle side (btl_cmd_apply.cpp).
  bool Apply() override;
  // Drops the candidates the actor cannot reach, unless an ability of kind 18 lets it reach
  // everyone.
  bool FilterTargets(UNIT_LIST& candidates) override;
  bool ResetResults() override { return CollectFurtherTargets(); }
  // A BTLCMD_RESULT for a unit with a battle unit; null otherwise.
  COMMAND_RESULT* MakeResult(UNIT_STATUS* unit, uint32_t role) override;
  bool IsCritical(COMMAND_RESULT* result) override { return RollCritical(result); }
  bool HasStatusBit(UNIT_STATUS* unit, int32_t kind, int32_t key) override { return HasCondition(unit, kind, key); }
  // Damage reduction by the target's equipment in slot 2, then COMMAND's reactions.
  bool ApplyReactions(COMMAND_RESULT* result) override;
  // Once; a magic with a script value posts "used_magic" to "BtlScript".
  bool PayCost() override;
  bool HasAction() const override { return CanExecute(); }
  bool MayAffect(const BtAffect* affect, COMMAND_RESULT* result) override { return AcceptsAffect(affect, result); }
  bool AdjustAffect(const BtAffect* affect, COMMAND_RESULT* result, float& scale) override;

  // ---- the battle's rules
  // Clears the results and gathers the further targets by the action's spread flags; false
  // without a main target or spread flags.
  bool CollectFurtherTargets();
  // Whether the candidate is a further target of the main target by the spread flags.
  static bool SpreadTest(UNIT_STATUS* candidate, UNIT_STATUS* mainTarget, const BtActionHead* action,
                         BTLCMD* command);
  // A hit is critical with a chance of 10 in 100.
  bool RollCritical(COMMAND_RESULT* result);
  // An active condition of the kind and key on the unit's battle unit.
  bool HasCondition(UNIT_STATUS* unit, int32_t kind, int32_t key);
  // The actor's battle unit accepts the action, and a player's magic is not barred.
  bool CanExecute() const;
  bool AcceptsAffect(const BtAffect* affect, COMMAND_RESULT* result);

  // ---- playing (btl_cmd_motion.cpp)
  bool IsRunning() const { return state_ == BTLCMD_MOTION || state_ == BTLCMD_AFTER_MOTION; }
  // Starts the command; false when it cannot be played (it is then filed unapplied).
  bool Begin();
  // One fixed step of the motion stage or of the wait for the actor; true otherwise.
  bool Step(const FRAMETIME& t);
  // t is null for the call from Begin.
  bool StepMotion(const FRAMETIME* t);
  bool StepAfterMotion(const FRAMETIME* t);
  // Frames the targets (and the actor, when both ask for it); true.
  bool MakeCameraRequest(CAMERAREQUEST& request, bool includeActor);

  // ---- applying (btl_cmd_apply.cpp)
  // The pop-ups of the results, once per command: true when shown now.
  bool ShowResults();
  bool PlayFallVoice(const APPLYSUMMARY& summary);
  bool PlayVictimVoice(const APPLYSUMMARY& summary);

  // ---- chains and the automatic choice (btl_cmd_choice.cpp)
  // COMMAND's per-result chain slot.
  void SetHitFlags(COMMAND_RESULT* result) override { CountChain(result); }
  // The result's chain count (0 for a miss): one more than the highest chain of the previous
  // command's hits on the same unit whose element this result's element follows; 1 without.
  // Writes the count and the chained flag into the result.
  int32_t CountChain(COMMAND_RESULT* result);
  // Sets an action and selects a target for a command without one; false after 30 failed
  // attempts.
  bool ChooseAutoAction(BTLCMD_VECTOR& vector, BTLCMD_VECTOR& held);
  // A healing action of the enemy pair 102 and 103 when its rule says that this one heals.
  const BtActionHead* ChoosePairHeal(BTLCMD_VECTOR& vector, BTLCMD_VECTOR& held);
  // Whether an enemy waits for its partner's command so as to chain after it.
  bool ShouldDefer(BTLCMD_VECTOR& vector, BTLCMD_VECTOR& held);
  // The command of the unit with the record id: from the back of the vector while nothing is
  // held, else from the front of the held list; isNext tells whether it would act next.
  static BTLCMD* FindCommandOfRecord(int32_t recordId, const BTLCMD_VECTOR& vector, const BTLCMD_VECTOR& held,
                                     bool* isNext);
  // The command finished last in this turn, or null.
  BTLCMD* GetPreviousCommand() const;

  // ---- fields
  BATTLEMAIN* GetBattle() const { return battle_; }
  int32_t GetState() const { return state_; }
  bool IsResultsShown() const { return resultsShown_; }
  const CMDSTAGE& GetChainStage() const { return chainStage_; }
  const CMDSTAGE& GetVisualStage() const { return visualStage_; }
  // Record id (1 to 6) of the ally whose name the actor called; 0 for none.
  int32_t GetCalledAllyId() const { return calledAllyId_; }
  bool IsNameShown() const { return nameShown_; }

 protected:
  // The actor's battle unit, or null.
  BATTLEUNIT* ActorUnit() const;
  // The result's stance request, for the results this command made.
  static BTLCMD_RESULT* AsBattleResult(COMMAND_RESULT* result);

  // Fields, in order.
  BATTLEMAIN* battle_;
  int32_t state_ = BTLCMD_NOT_BEGUN;
  bool resultsShown_ = false;
  CMDSTAGE chainStage_;
  CMDSTAGE visualStage_;
  int32_t calledAllyId_ = 0;
  bool nameShown_ = false;
};
