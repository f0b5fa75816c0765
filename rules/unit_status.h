// The rules-side state of one unit: its record, level, five stat bundles (base, equipment,
// base plus equipment, bonus, effective), current HP and MP and the battle's flags. Shared by
// the party's player units and the battle's enemy statuses, which derive from it.
//
// Derived bundles are rebuilt lazily from the change counters of their sources: reading the
// effective stats brings everything up to date, and a change of the maxima rescales the
// current HP and MP (a full value stays full, a fallen unit stays below 1, a living one never
// drops below 1). With nothing changed a read costs a few counter comparisons.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/action_records.h"
#include "rules/stat_bundle.h"
#include "rules/unit_records.h"

class UNIT_LIST;
class BATTLEUNIT;

// Condition kinds with a fixed meaning in the rules (the kind is an ability record's first
// parameter); other kinds are read by the action resolution and the battle.
enum CONDITION_KIND : int {
  CONDITION_ELEMENT_ATTACK = 0,   // parameter: element slot 1..5
  CONDITION_ELEMENT_RESIST = 1,   // parameter: element slot 1..5
  CONDITION_VITALS = 5,           // parameter: 0 HP, 1 MP
  CONDITION_STATS = 6,            // parameter: stat index 0..6
  CONDITION_REVIVE = 7,           // revival when out of action
  CONDITION_MP_COST = 8,          // magic MP cost change
  CONDITION_DEFERRED = 15,        // what HasKind15Ability reports
  CONDITION_GEM_GROWTH = 17,      // gem growth bonus
  CONDITION_ENCOUNTER = 22,
  CONDITION_KIND_COUNT = 23,      // kinds 0 to 22
};

// Status bits set by the battle from a unit's timed conditions (kind k sets bit 1 << k).
enum : uint32_t {
  STATUS_BIT_02 = 0x02,
  STATUS_BIT_04 = 0x04,
  STATUS_BIT_NO_MAGIC = 0x08,
  STATUS_BIT_NO_ACTION = 0x10,
  STATUS_BIT_AUTO_A = 0x20,
  STATUS_BIT_AUTO_B = 0x40,
  STATUS_BIT_NO_ACTION_B = 0x1000,
};

// The fields of an ability (a BtAffect record of type 60).
inline int AbilityKind(const BtAffect* a) { return a->parameter[0]; }
inline int AbilityParameter(const BtAffect* a) { return a->parameter[1]; }
inline bool AbilityUsesUpGem(const BtAffect* a) { return a->parameter[2] != 0; }
inline int AbilityPercent(const BtAffect* a) { return a->parameter[3]; }
inline int AbilityMinimum(const BtAffect* a) { return a->parameter[4]; }

// One ability of a unit: the gem that gives it, the gem list of its socket (0 or 1), the
// equipment slot (0 to 2), the socket group (always 0: only fixed sockets give abilities) and
// the ability record.
struct CONDITION_ENTRY {
  const BtGem* gem = nullptr;
  uint32_t gemList = 0;
  int32_t slot = 0;
  int32_t group = 0;
  const BtAffect* ability = nullptr;

  int32_t GemId() const { return gem ? gem->id : 0; }
};
using CONDITION_LIST = std::vector<CONDITION_ENTRY>;

// The level curve: experience of a level ((level - 1)^2 x balance value 0, truncated; 0 below
// level 1) and the level of an experience (1 below 1). Neither caps the level.
int32_t ExpForLevel(int32_t level);
int32_t LevelForExp(int32_t experience);

constexpr int32_t UNIT_LEVEL_MIN = 1;
constexpr int32_t UNIT_LEVEL_MAX = 99;
// The largest float below 1: a fallen unit whose maximum changes stays below 1 HP.
constexpr float VITAL_BELOW_ONE = 0.99999988f;

// Virtual queries and the battle's names for them. The battle's enemy status (and the battle
// code in general) speaks of these slots under its own names; they are the same operations:
//   IsParticipating        -> IsPartyMember
//   IsEnemy                -> GetSide (0 player side, 1 enemy side; IsEnemy () is GetSide () != 0)
//   GetGroupFlagB          -> HasUnitFlagB
//   IsKeyEnemy             -> HasUnitFlagA
//   GetSpriteId            -> GetVisualId
//   GetElement             -> GetElement
//   GetBaseElement         -> GetSecondElement
//   SetElement             -> ChangeElement
//   ResolveElement         -> ResolveElement
//   GetAbilities           -> GetConditions
//   FindAbility (kind)     -> FindFirstCondition
//   keyed FindAbility      -> FindCondition (kind, parameter)
//   HasAbilityOfKind       -> HasConditionKind
//   HasAbilityOfKindKey    -> HasCondition (kind, parameter)
//   AdjustByAbilities      -> ApplyConditionPercent (and ApplyConditionPercentWith, keyed)
//   ReportAbilityUse       -> UseGem
//   GrowGems               -> GrowSocketedGems
//   TryAutoRevive          -> ApplyRevive
//   PickRandomTarget       -> ChooseTarget
//   LoadRecordStats        -> ResetStats
//   GetStatusWord          -> GetStatusBits
//   marked flag            -> hit-test flag (SetHitTestFlag / GetHitTestFlag)
// Every one of them is virtual so that a derived unit can answer for itself.
class UNIT_STATUS {
 public:
  // record: the unit head of a BtPlayer or BtEnemy record; lower, upper: the limits of every
  // base and effective value (not owned; they outlive the status).
  UNIT_STATUS(const BtUnitHead* record, const STAT_VALUES* lower, const STAT_VALUES* upper);
  virtual ~UNIT_STATUS();
  UNIT_STATUS(const UNIT_STATUS&) = delete;
  UNIT_STATUS& operator=(const UNIT_STATUS&) = delete;

  // ---- virtual operations, in slot order
  // Clamps the level to 1..99; with growth (and a higher level) adds the record's growth
  // minus a random draw per level and value, else growth x the level difference.
  virtual bool SetLevel(int32_t level, bool withGrowth, bool flag);
  virtual bool GrowSocketedGems(int32_t amount);
  virtual bool IsPartyMember() const = 0;
  virtual int32_t GetSide() const = 0;
  virtual bool HasUnitFlagB() const;
  virtual bool HasUnitFlagA() const;
  virtual int32_t GetVisualId() const = 0;
  virtual int32_t GetElement() const = 0;
  virtual int32_t GetSecondElement() const = 0;
  // The element itself, or GetElement for -1.
  virtual int32_t ResolveElement(int32_t element) const;
  virtual void ChangeElement(int32_t element);
  // The unit's abilities of one condition kind, or null (none here).
  virtual const CONDITION_LIST* GetConditions(int32_t kind);
  // The first entry with an ability whose parameter equals the given one.
  virtual const CONDITION_ENTRY* FindCondition(int32_t kind, int32_t parameter);
  // The first entry that has an ability.
  virtual const CONDITION_ENTRY* FindFirstCondition(int32_t kind);
  virtual bool HasCondition(int32_t kind, int32_t parameter);
  virtual bool HasConditionKind(int32_t kind);
  // value + sum over the entries (with that parameter) of percent x value / 100; abilities
  // that use up their gem call UseGem.
  virtual float ApplyConditionPercentWith(int32_t kind, float value, int32_t parameter);
  virtual float ApplyConditionPercent(int32_t kind, float value);
  virtual bool UseGem(int32_t gemId, int32_t slot, int32_t group, int32_t* outSlot);
  virtual bool ApplyRevive(float* outHp);
  // Up to 10 uniform picks from the list; the first non-null unit, else null.
  virtual UNIT_STATUS* ChooseTarget(const UNIT_LIST* list, int32_t unused);
  // Level, base values from the record; every other bundle and the current vitals zero.
  virtual bool ResetStats(int32_t unused);
  virtual bool RecomputeEquipStats();
  // The number the battle's songs are chosen by: the record's sprite set number (word 12); a
  // party member answers its first equipped article's when that has one.
  virtual int32_t GetEquipNumber() const;

  // ---- identity and flags
  static bool HasId(const UNIT_STATUS* unit, int32_t id);
  // On the enemy side (GetSide () != 0).
  bool IsEnemy() const { return GetSide() != 0; }
  const BtUnitHead* GetRecord() const { return m_record; }
  int32_t GetId() const { return m_record ? m_record->id : 0; }
  const char* GetName() const { return m_record ? m_record->name : ""; }
  // Creation order of the status (unit lists sort by it).
  uint64_t GetSequence() const { return m_sequence; }

  uint32_t GetStatusBits() const { return m_statusBits; }
  void SetStatusBits(uint32_t bits) { m_statusBits = bits; }
  bool IsGuarding() const { return m_guarding != 0; }
  void SetGuarding(bool on) { m_guarding = on ? 1 : 0; }
  bool IsEscaped() const { return m_escaped != 0; }
  void SetEscaped(bool on) { m_escaped = on ? 1 : 0; }
  bool GetHitTestFlag() const { return m_hitTestFlag != 0; }
  void SetHitTestFlag(bool on) { m_hitTestFlag = on ? 1 : 0; }
  bool IsDeferred() const { return m_deferred != 0; }
  void SetDeferred(bool on) { m_deferred = on ? 1 : 0; }
  uint32_t GetCover() const { return m_cover; }
  void SetCovered(uint32_t cover) { m_cover = cover; }
  // The cover value only while the cover gate is not 0 (nothing sets the gate: always 0).
  uint32_t GetCoverState() const { return m_coverGate ? m_cover : 0; }

  // The battle's unit of this status (not deleted by the status: the battle detaches and
  // deletes it). Answers the unit attached before.
  BATTLEUNIT* SetBattleUnit(BATTLEUNIT* unit) {
    BATTLEUNIT* previous = m_battleUnit;
    m_battleUnit = unit;
    return previous;
  }
  BATTLEUNIT* GetBattleUnit() const { return m_battleUnit; }

  // ---- level
  int32_t GetLevelInt() const;
  float GetLevelRaw() const { return m_level; }

  // ---- bundles
  const STAT_BUNDLE& GetBaseStats();
  const STAT_BUNDLE& GetEquipStats();
  const STAT_BUNDLE& GetSummedStats();
  const STAT_BUNDLE& GetBonusStats() const { return m_bonus; }
  const STAT_BUNDLE& GetEffectiveStats();
  const VITALS& GetMaxVitals() { return GetEffectiveStats().GetVitals(); }
  // Each refreshes the effective stats first (so the next refresh rescales the current
  // vitals from the maxima in force before the change), then assigns.
  bool SetBaseStats(const STAT_VALUES& values, bool flag);
  bool SetEquipStats(const STAT_VALUES& values, bool flag);
  bool SetBonusStats(const STAT_VALUES& values, bool flag);
  // The equipment bundle is rebuilt before its next read.
  void InvalidateEquipStats();

  // ---- vitals
  // Current HP and MP, clamped between the lower limits and the maxima.
  const VITALS& GetVitals();
  struct VITAL_PAIR {
    float current;
    float maximum;
  };
  VITAL_PAIR GetHp();
  VITAL_PAIR GetMp();
  // {current, maximum} of vital index 0 (HP) or 1 (MP); {0, 0} for any other index.
  VITAL_PAIR GetVitalAt(int32_t index);
  float GetHpRatio();
  float GetMpRatio();
  bool SetVitals(const float* values, bool flag);
  bool SetHp(float value, bool flag);
  bool SetMp(float value, bool flag);
  // Sets vital index 0 (HP) or 1 (MP); any other index answers false and changes nothing.
  bool SetVitalAt(int32_t index, float value, bool flag);

  // ---- state
  bool IsOutOfAction();
  bool IsInPinch();
  bool CanAct();
  bool CanTakeCommand();
  int32_t GetStateIcon();
  bool IsOpponent(const UNIT_STATUS* other) const;

  // ---- abilities
  bool HasKind15Ability();

 protected:
  void SetLevelRaw(float level) { m_level = level; }
  // Clamps the current vitals between the lower limits' vitals and the maxima.
  bool ClampCurrentVitals(bool flag);

  const STAT_VALUES* m_lower;
  const STAT_VALUES* m_upper;
  const BtUnitHead* m_record;
  uint32_t m_coverGate = 0;
  uint32_t m_statusBits = 0;
  uint8_t m_guarding = 0;
  uint8_t m_escaped = 0;
  uint8_t m_hitTestFlag = 0;
  uint8_t m_deferred = 0;
  uint32_t m_cover = 0;
  float m_level = 0.0f;
  STAT_BUNDLE m_base;
  STAT_BUNDLE m_equip;
  STAT_BUNDLE m_summed;
  STAT_BUNDLE m_bonus;
  STAT_BUNDLE m_effective;
  VITALS m_current;
  // Change counts last seen: base at its clamp; base and equipment at the summing; summed and
  // bonus at the effective summing; effective at its clamp. -1: never.
  int64_t m_stampBaseClamp = -1;
  int64_t m_stampSumBase = -1;
  int64_t m_stampSumEquip = -1;
  int64_t m_stampEffSummed = -1;
  int64_t m_stampEffBonus = -1;
  int64_t m_stampEffClamp = -1;
  uint8_t m_equipDirty = 0;

 private:
  void ResetStamps();

  BATTLEUNIT* m_battleUnit = nullptr;
  uint64_t m_sequence;
};
