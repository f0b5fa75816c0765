// The resolution of one action (a magic, a technique or an item) used by one unit on others:
// taking the action record, finding the units it may reach (prospects), choosing the target
// and the targets, testing every affect of the action against every target, computing what
// each does, adding the reactions of the units' abilities, paying the cost and finally writing
// the outcome into the units.
//
// The battle, the party menus and the script commands share it. A command is used in this
// order: construct (pool, user) -> SetAction -> Prospect -> Select (target) -> AdjustTarget ->
// Process -> Apply -> destroy. Prospect and selection may be repeated; every selection clears
// the results, and Process builds them afresh, so cost and application happen at most once
// per processing.
//
// The hit and damage formulas here are the combat rules of the whole game; they compute in
// single precision.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/action_records.h"
#include "rules/command_result.h"
#include "rules/stat_bundle.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"

class UNIT_STATUS;
class PLAYER_UNIT;

// Affect types with a handler.
enum : int32_t {
  AFFECT_GUARD = 10,
  AFFECT_SWAP_VISUAL = 11,
  AFFECT_DEFER = 12,
  AFFECT_PHYSICAL_DAMAGE = 20,
  AFFECT_MAGIC_DAMAGE_HP = 21,
  AFFECT_MAGIC_DAMAGE_MP = 22,
  AFFECT_MAX_HP_DAMAGE = 23,
  AFFECT_SPIRIT_DAMAGE = 24,
  AFFECT_HEAL_FIXED = 30,
  AFFECT_HEAL_PERCENT = 31,
  AFFECT_HEAL_SPIRIT = 32,
  AFFECT_DRAIN = 33,
  AFFECT_ADD_STATUS = 40,
  AFFECT_REMOVE_STATUS = 41,
  AFFECT_COMMAND_STATUS = 42,
  AFFECT_RESTORE_MP = 50,
  AFFECT_SACRIFICE = 51,
  AFFECT_LEVEL_UP = 52,
};

// Hit rules of affects and abilities.
enum : int32_t {
  HIT_RULE_ALWAYS = 1,
  HIT_RULE_PERCENT = 2,
  HIT_RULE_PHYSICAL = 10,
  HIT_RULE_PHYSICAL_ALLIES = 11,
  HIT_RULE_PHYSICAL_OPPONENTS = 12,
  HIT_RULE_MAGICAL = 20,
  HIT_RULE_MAGICAL_ALLIES = 21,
  HIT_RULE_MAGICAL_OPPONENTS = 22,
  HIT_RULE_TECHNIQUE = 30,
  HIT_RULE_TECHNIQUE_ALLIES = 31,
  HIT_RULE_TECHNIQUE_OPPONENTS = 32,
  HIT_RULE_TWO_STAGE = 40,
};

// Reaction flags of an action (head.reactionFlags).
enum : uint32_t {
  REACTION_CONTACT = 0x1,
  REACTION_ELEMENTAL = 0x2,
  REACTION_SINGLE_TARGET = 0x10,
};
// Damage flags of an action (head.damageFlags): losses of further targets scaled at random.
constexpr uint32_t DAMAGE_FLAG_SCALE_FURTHER = 0x200;

// Condition kinds read by the resolution.
enum : int32_t {
  CONDITION_RESIST = 2,
  CONDITION_NULLIFY = 3,
  CONDITION_ABSORB = 4,
  CONDITION_INFLICT_STATUS = 9,
  CONDITION_STATUS_GUARD = 10,
  CONDITION_RANDOM_STATUS = 11,
  CONDITION_STATUS_IMMUNE = 12,
  CONDITION_DRAIN = 13,
  CONDITION_REFLECT = 14,
  CONDITION_WIDEN = 21,
};

// Status bits of a unit that the hit tests read.
enum : uint32_t {
  STATUS_BIT_ACCURACY = 0x4,      // the user's accuracy factor, the target's evasion factor
  STATUS_BIT_ALWAYS_HIT = 0x10,   // the first test of a result always hits
  STATUS_BIT_WIDEN = 0x400,       // the user's targeting widens to every prospect
};
// The status bit index that scales technique hits on the target.
constexpr int32_t STATUS_INDEX_TECHNIQUE_GUARD = 16;

// Fixed visual sets of affect 11: after a hit and after anything else.
constexpr int32_t VISUAL_SET_SWAP_HIT = 85;
constexpr int32_t VISUAL_SET_SWAP_OTHER = 86;

// Status affects of the inflict and random-status reactions, by the ability's parameter 0..16.
constexpr int32_t REACTION_STATUS_COUNT = 17;
int32_t ReactionStatusAffectId(int32_t index);

// v truncated toward zero into a 32-bit integer, saturating at the ends of the range; 0 for
// a value that is not a number.
int32_t SaturatingToInt(double v);

// Correspondence of the battle's names for the virtual operations.
//
// The battle command (BTLCMD) derives from COMMAND and speaks of the operations it overrides
// under its own names. In slot order they are these operations of this class:
//
//   battle name                 this class
//   destructor                  ~COMMAND
//   Apply                       Apply
//   FilterTargets               FilterTargets
//   CollectFurtherTargets       ResetResults      (base: clears the results, answers true)
//   MakeResult                  MakeResult
//   RollCritical                IsCritical        (base: false)
//   CountChain                  SetHitFlags       (base: chain 1 for a hit, copies flag 0x40)
//   HasCondition                HasStatusBit      (base: bit `kind` of the status word)
//   ProcesBody                  ProcesBody
//   ApplyReactions              ApplyReactions
//   PayCost                     PayCost
//   CanExecute                  HasAction         (base: an action is set)
//   AcceptsAffect               MayAffect         (base: accepts)
//   AdjustAffect                AdjustAffect      (base: accepts, scale unchanged)
//
// Every operation of the slot table is virtual, in the order declared below.
class COMMAND {
 public:
  // pool: the units the action may consider (not owned); user: the acting unit.
  COMMAND(UNIT_LIST* pool, UNIT_STATUS* user);
  virtual ~COMMAND();
  COMMAND(const COMMAND&) = delete;
  COMMAND& operator=(const COMMAND&) = delete;

  // ---- virtual operations, in slot order
  // Takes an action record: false for null, for a record not of type 10 (the action stays
  // set) and for an affect set that expands to nothing. Draws the visual.
  virtual bool SetAction(const BtActionHead* action);
  // Repeats prospect and selection after the units may have changed.
  virtual bool AdjustTarget();
  // Builds and fills the results, then pays the cost.
  virtual bool Process();
  virtual int32_t GetMaxChain() const { return m_maxChain; }
  virtual bool IsChained() const { return m_chained; }
  // Pays the cost (once) and writes the results into the units; false when already applied.
  virtual bool Apply();
  // Removes the user from the candidates of an inverted single-target action while the
  // command is not widened; answers whether candidates remain.
  virtual bool FilterTargets(UNIT_LIST& candidates);
  virtual bool ResetResults();
  virtual COMMAND_RESULT* MakeResult(UNIT_STATUS* unit, uint32_t role);
  virtual bool IsCritical(COMMAND_RESULT* result);
  virtual void SetHitFlags(COMMAND_RESULT* result);
  virtual bool HasStatusBit(UNIT_STATUS* unit, int32_t bit, int32_t element);
  virtual bool ProcesBody();
  // 1 hit, 2 missed, 3 not applicable. sharedHit is set by affects of type 11.
  virtual int32_t HitTest(const BtAffect* affect, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                          const STAT_BUNDLE& targetStats, bool& sharedHit, bool firstTest);
  // Dispatches to the handler of the affect's type; false for a type without one.
  virtual bool ApplyAffect(const BtAffect* affect, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                           const STAT_BUNDLE& targetStats, bool firstTest, int32_t hit);

#define KARVO_AFFECT_HANDLER(name)                                                                \
  virtual bool name(const BtAffect* affect, COMMAND_RESULT* result, const STAT_BUNDLE& userStats, \
                    const STAT_BUNDLE& targetStats, float scale, bool firstTest, int32_t hit)
  KARVO_AFFECT_HANDLER(AffectGuard);            // 10
  KARVO_AFFECT_HANDLER(AffectSwapVisual);       // 11
  KARVO_AFFECT_HANDLER(AffectDefer);            // 12
  KARVO_AFFECT_HANDLER(AffectPhysicalDamage);   // 20
  KARVO_AFFECT_HANDLER(AffectMagicDamage);      // 21, 22
  KARVO_AFFECT_HANDLER(AffectMaxHpDamage);      // 23
  KARVO_AFFECT_HANDLER(AffectSpiritDamage);     // 24
  KARVO_AFFECT_HANDLER(AffectHealFixed);        // 30
  KARVO_AFFECT_HANDLER(AffectHealPercent);      // 31
  KARVO_AFFECT_HANDLER(AffectHealSpirit);       // 32
  KARVO_AFFECT_HANDLER(AffectDrain);            // 33
  KARVO_AFFECT_HANDLER(AffectAddStatus);        // 40
  KARVO_AFFECT_HANDLER(AffectRemoveStatus);     // 41
  KARVO_AFFECT_HANDLER(AffectCommandStatus);    // 42
  KARVO_AFFECT_HANDLER(AffectRestoreMp);        // 50
  KARVO_AFFECT_HANDLER(AffectSacrifice);        // 51
  KARVO_AFFECT_HANDLER(AffectLevelUp);          // 52
#undef KARVO_AFFECT_HANDLER

  // ElementModifier with the command's element as the attack element.
  virtual float ElementScale(float value, int32_t defenderElement, const STAT_BUNDLE& userStats,
                             const STAT_BUNDLE& targetStats);
  virtual float ElementModifier(float value, int32_t attackElement, int32_t defenderElement,
                                const STAT_BUNDLE& userStats, const STAT_BUNDLE& targetStats);
  // The reactions of the user's and the target's abilities to a hit; always true.
  virtual bool ApplyReactions(COMMAND_RESULT* result);
  virtual bool CanPayCost();
  // Once per processing; always true.
  virtual bool PayCost();
  virtual float ChainBonus(COMMAND_RESULT* result, float value);
  // value moved by a uniform draw in [-spread, spread), never across 0.
  virtual float RandomSpread(float value, float spread);
  virtual bool HasAction() const { return m_action != nullptr; }
  virtual bool MayAffect(const BtAffect* affect, COMMAND_RESULT* result);
  virtual bool AdjustAffect(const BtAffect* affect, COMMAND_RESULT* result, float& scale);

  // ---- set-up and targets
  // Forgets the action, its views, visual and affects; clears prospects, selection, results.
  void ClearAction();
  // The action's element (-1 without an action) resolved by the user.
  int32_t GetElement() const;
  // Clears prospects, selection and results, then collects the prospects.
  bool Prospect();
  UNIT_STATUS* ChooseDefaultTarget();
  // Selects with the unit (null: the default target) without widening.
  bool Select(UNIT_STATUS* unit);
  // Empties the further targets and the results and re-arms cost and application.
  void ClearResults();
  // The units the command acts on (see the source for the three cases).
  bool GetTargets(UNIT_LIST& out);
  // Clears the list and adds the unit of every result with one of the roles and, unless hit
  // is 0, with that hit.
  UNIT_LIST& SetEffectTarget(UNIT_LIST& list, uint32_t roleMask, int32_t hit);
  void CollectResults(std::vector<COMMAND_RESULT*>& out, uint32_t roleMask, int32_t hit) const;
  bool MeetsNextElementCommand(COMMAND* other);
  bool HasTargetForNextElement(int32_t element);
  bool TargetsUnitWithNextElement(int32_t element, UNIT_STATUS* unit);

  // ---- fields
  UNIT_STATUS* GetUser() const { return m_user; }
  UNIT_LIST* GetPool() const { return m_pool; }
  const BtActionHead* GetAction() const { return m_action; }
  const BtMagic* GetMagic() const { return m_magic; }
  const BtTechnique* GetTechnique() const { return m_technique; }
  const BtItem* GetItem() const { return m_item; }
  const std::vector<const BtAffect*>& GetAffects() const { return m_affects; }
  const BtVisual* GetVisual() const { return m_visual; }
  bool IsInverted() const { return m_inverted; }
  void SetInverted(bool on) { m_inverted = on; }
  BTLUNIT_LIST& GetProspects() { return m_prospects; }
  UNIT_STATUS* GetChosenTarget() const { return m_chosen; }
  BTLUNIT_LIST& GetTargetList() { return m_targets; }
  BTLUNIT_LIST& GetFurtherTargets() { return m_further; }
  const std::vector<COMMAND_RESULT*>& GetResults() const { return m_results; }
  COMMAND_RESULT* GetUserResult() const { return m_results.empty() ? nullptr : m_results[0]; }
  int32_t GetTargetResultsFirst() const { return m_targetRange[0]; }
  int32_t GetTargetResultsEnd() const { return m_targetRange[1]; }
  int32_t GetFurtherResultsFirst() const { return m_furtherRange[0]; }
  int32_t GetFurtherResultsEnd() const { return m_furtherRange[1]; }
  bool IsWidened() const { return m_widened; }
  bool IsCounter() const { return m_battleMark; }
  void SetCounter(bool on) { m_battleMark = on; }
  const std::vector<const BtAffect*>& GetCommandAffects() const { return m_commandAffects; }
  bool IsProcessed() const { return m_processed; }
  bool IsPaid() const { return m_paid; }
  bool IsApplied() const { return m_applied; }

 protected:
  // The second half of Prospect.
  bool CollectProspects();
  // Selection by the action's target mode; widening lets the user's state or ability widen it.
  bool SelectTargets(UNIT_STATUS* requested, bool widening);
  void ClearSelection();
  void ClearProspectsSelectionResults();
  // Deletes the results and resets ranges, chain and the three once-flags (further targets stay).
  void DropResults();
  // Adds an amount to the change of vital `vital` of the result, or sets it as absolute value.
  void HealRule(COMMAND_RESULT* result, int32_t revive, int32_t absolute, int32_t vital, float amount);
  // The status immunity of affect 40: true when the target is immune.
  bool IsImmuneToStatus(const BtAffect* affect, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                        const STAT_BUNDLE& targetStats);
  // The chance in percent of the accuracy rules 10, 20 and 30 for accuracy sum a.
  float AccuracyChance(int32_t rule, float a, float e, UNIT_STATUS* target);
  // The user's MP cost of the magic (the record's cost for a user that is not a player unit).
  float MagicCost(bool useGems);
  PLAYER_UNIT* UserAsPlayer() const;

  UNIT_STATUS* m_user;
  UNIT_LIST* m_pool;
  const BtActionHead* m_action = nullptr;
  const BtMagic* m_magic = nullptr;
  const BtTechnique* m_technique = nullptr;
  const BtItem* m_item = nullptr;
  std::vector<const BtAffect*> m_affects;
  const BtVisual* m_visual = nullptr;
  bool m_inverted = false;
  BTLUNIT_LIST m_prospects;
  UNIT_STATUS* m_chosen = nullptr;
  BTLUNIT_LIST m_targets;
  BTLUNIT_LIST m_further;
  std::vector<COMMAND_RESULT*> m_results;
  int32_t m_targetRange[2] = {-1, -1};
  int32_t m_furtherRange[2] = {-1, -1};
  int32_t m_maxChain = 0;
  bool m_chained = false;
  bool m_widened = false;
  bool m_battleMark = false;
  std::vector<const BtAffect*> m_commandAffects;
  bool m_processed = false;
  bool m_paid = false;
  bool m_applied = false;
};
