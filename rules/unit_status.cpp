/*
 * Implements the shared unit status: the level curve, level changes with growth, the base answers
 * that a derived unit overrides, ability lookup with percent adjustment, and the lazy chain of
 * stat bundles. Base (clamped) and equipment feed the summed bundle, and summed plus bonus feed
 * the effective bundle (clamped). Each step compares its sources' change counts with its stamps
 * and rebuilds only on a difference. Setters refresh the effective stats before assigning, so the
 * next refresh rescales current HP and MP from the old maxima. Current vitals are clamped on each
 * read and write.
 */
#include "rules/unit_status.h"

#include <algorithm>
#include <cmath>

#include "engine/math_util.h"
#include "engine/random.h"
#include "rules/balancer.h"
#include "rules/unit_list.h"

namespace {

// Pre-incremented in the constructor, so the first status gets 1 and each later one a larger
// number. Unit lists depend on these being distinct.
uint64_t g_nextSequence = 0;

// Truncation toward zero into the int range, saturating at its ends (NaN gives 0).
int32_t SaturatingTruncate(double v) {
  // NaN is the only value unequal to itself.
  if (!(v == v)) return 0;
  // The comparison is done in double, so 3e9 gives INT32_MAX, while -2.7 truncates to -2.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

}  // namespace

int32_t ExpForLevel(int32_t level) {
  if (level < 1) return 0;
  // Widened to 64 bits so that d * d cannot overflow for any int level. Level 3 gives d = 2, so
  // the result is 4 times the curve value; level 1 gives 0.
  const int64_t d = (int64_t)level - 1;
  const float squared = (float)(d * d);
  const float exp = squared * (*Balancer())[BAL_EXP_CURVE];
  return SaturatingTruncate(exp);
}

int32_t LevelForExp(int32_t experience) {
  if (experience < 1) return 1;
  // Inverse of ExpForLevel: experience equal to 4 times the curve value gives a root of 2 and
  // level 3. A zero curve value makes the ratio infinite; the saturated root is then returned as
  // is, because adding 1 would overflow.
  const float ratio = (float)experience / (*Balancer())[BAL_EXP_CURVE];
  const int32_t root = SaturatingTruncate(SquareRoot(ratio));
  return root == INT32_MAX ? INT32_MAX : root + 1;
}

// ---------------------------------------------------------------------------------------

UNIT_STATUS::UNIT_STATUS(const BtUnitHead* record, const STAT_VALUES* lower, const STAT_VALUES* upper)
    : m_lower(lower), m_upper(upper), m_record(record), m_sequence(++g_nextSequence) {}

UNIT_STATUS::~UNIT_STATUS() = default;

// A null unit or a unit without a record never matches; FindById calls this for each entry.
bool UNIT_STATUS::HasId(const UNIT_STATUS* unit, int32_t id) { return unit && unit->m_record && unit->m_record->id == id; }

int32_t UNIT_STATUS::GetLevelInt() const { return FloatToInt(m_level); }

bool UNIT_STATUS::SetLevel(int32_t level, bool withGrowth, bool flag) {
  // A request for 150 becomes 99. An unchanged level returns flag without touching any stat.
  level = std::clamp(level, UNIT_LEVEL_MIN, UNIT_LEVEL_MAX);
  const int32_t current = GetLevelInt();
  if (level == current) return flag;

  STAT_BUNDLE copy(GetBaseStats());
  VITALS vitals(copy.GetVitals());
  STAT_VECTOR7 stats(copy.GetStats());
  static const float kNoGrowth[STAT_COUNT] = {};
  // Without a record both growth tables read as zeros, so each level step still adds at least 1.
  const float* vitalGrowth = m_record ? m_record->vitalGrowth : kNoGrowth;
  const float* statGrowth = m_record ? m_record->statGrowth : kNoGrowth;

  if (level > current && withGrowth) {
    // Per level: HP, MP, then the seven stats, one draw each, in exactly this order.
    const float lo = -2.0f, hi = 2.0f;
    for (int32_t step = current; step < level; ++step) {
      for (int i = 0; i < VITAL_COUNT; ++i) {
        // The draw is subtracted from growth, and the result is held to at least 1. Growth 5 with
        // a draw of 1.5 adds 3.5; growth 0.5 always adds 1.
        const float delta = vitalGrowth[i] - RandomBetween(lo, hi);
        vitals.AddAt(i, std::max(1.0f, delta), false);
      }
      for (int i = 0; i < STAT_COUNT; ++i) {
        const float delta = statGrowth[i] - RandomBetween(lo, hi);
        stats.AddAt(i, std::max(1.0f, delta), false);
      }
    }
  } else {
    // Covers lowering, and raising without growth. Going from level 10 to 7 with growth 3
    // subtracts 9. Growth below 1 counts as 1. When lowering, withGrowth has no effect.
    const float d = (float)(level - current);
    for (int i = 0; i < VITAL_COUNT; ++i) vitals.AddAt(i, d * std::max(1.0f, vitalGrowth[i]), false);
    for (int i = 0; i < STAT_COUNT; ++i) stats.AddAt(i, d * std::max(1.0f, statGrowth[i]), false);
  }

  // The level is stored before SetBaseStats, which refreshes the effective stats first, so the
  // vitals rescale from the maxima of the old level.
  m_level = EncodedFloatFromInt(level);
  STAT_VALUES values(copy.GetValues());
  values.vitals = vitals;
  values.stats = stats;
  return SetBaseStats(values, flag);
}

bool UNIT_STATUS::GrowSocketedGems(int32_t) { return false; }
bool UNIT_STATUS::HasUnitFlagB() const { return false; }
bool UNIT_STATUS::HasUnitFlagA() const { return false; }
// -1 stands for the unit's own element; any other value passes through unchanged.
int32_t UNIT_STATUS::ResolveElement(int32_t element) const { return element == -1 ? GetElement() : element; }
void UNIT_STATUS::ChangeElement(int32_t) {}
const CONDITION_LIST* UNIT_STATUS::GetConditions(int32_t) { return nullptr; }

const CONDITION_ENTRY* UNIT_STATUS::FindCondition(int32_t kind, int32_t parameter) {
  const CONDITION_LIST* list = GetConditions(kind);
  if (!list) return nullptr;
  for (const CONDITION_ENTRY& e : *list)
    if (e.ability && AbilityParameter(e.ability) == parameter) return &e;
  return nullptr;
}

const CONDITION_ENTRY* UNIT_STATUS::FindFirstCondition(int32_t kind) {
  const CONDITION_LIST* list = GetConditions(kind);
  if (!list) return nullptr;
  for (const CONDITION_ENTRY& e : *list)
    if (e.ability) return &e;
  return nullptr;
}

bool UNIT_STATUS::HasCondition(int32_t kind, int32_t parameter) { return FindCondition(kind, parameter) != nullptr; }
bool UNIT_STATUS::HasConditionKind(int32_t kind) { return FindFirstCondition(kind) != nullptr; }

namespace {

// Sums the percents of the entries (all, or those with the parameter) and collects the ones
// that use up their gem. Using a gem can rebuild the unit's lists, so the gems are used only
// after the walk, from the copies collected here.
float SumPercents(const CONDITION_LIST& list, float value, bool keyed, int32_t parameter,
                  std::vector<CONDITION_ENTRY>& usedUp) {
  // Each percent is taken of the original value, not compounded. Value 100 with entries of 10 and
  // -20 percent gives 100 + 10 - 20 = 90.
  float result = value;
  for (const CONDITION_ENTRY& e : list) {
    if (!e.ability) continue;
    if (keyed && AbilityParameter(e.ability) != parameter) continue;
    result += (float)AbilityPercent(e.ability) * value / 100.0f;
    if (AbilityUsesUpGem(e.ability)) usedUp.push_back(e);
  }
  return result;
}

}  // namespace

float UNIT_STATUS::ApplyConditionPercentWith(int32_t kind, float value, int32_t parameter) {
  const CONDITION_LIST* list = GetConditions(kind);
  // A kind the unit has no list for leaves the value unchanged and uses up no gem.
  if (!list) return value;
  std::vector<CONDITION_ENTRY> usedUp;
  const float result = SumPercents(*list, value, true, parameter, usedUp);
  // Called once per collected entry, so two gem-consuming abilities report two uses.
  for (const CONDITION_ENTRY& e : usedUp) UseGem(e.GemId(), e.slot, e.group, nullptr);
  return result;
}

float UNIT_STATUS::ApplyConditionPercent(int32_t kind, float value) {
  const CONDITION_LIST* list = GetConditions(kind);
  if (!list) return value;
  std::vector<CONDITION_ENTRY> usedUp;
  const float result = SumPercents(*list, value, false, 0, usedUp);
  for (const CONDITION_ENTRY& e : usedUp) UseGem(e.GemId(), e.slot, e.group, nullptr);
  return result;
}

// Reports slot -1 and no use when the unit has no gems.
bool UNIT_STATUS::UseGem(int32_t, int32_t, int32_t, int32_t* outSlot) {
  if (outSlot) *outSlot = -1;
  return false;
}

bool UNIT_STATUS::ApplyRevive(float* outHp) {
  if (outHp) *outHp = 0.0f;
  return false;
}

UNIT_STATUS* UNIT_STATUS::ChooseTarget(const UNIT_LIST* list, int32_t) {
  if (!list || list->TargetListEmpty()) return nullptr;
  // The size is read again on each try. Any index that GetAt rejects, and any null entry, costs a
  // try.
  for (int tries = 0; tries < 10; ++tries) {
    const int32_t n = list->Size();
    UNIT_STATUS* unit = list->GetAt(RandomIndex(n));
    if (unit) return unit;
  }
  return nullptr;
}

void UNIT_STATUS::ResetStamps() {
  // -1 marks each derived bundle as never built, so the next read rebuilds it.
  m_stampBaseClamp = m_stampSumBase = m_stampSumEquip = -1;
  m_stampEffSummed = m_stampEffBonus = m_stampEffClamp = -1;
}

bool UNIT_STATUS::ResetStats(int32_t) {
  if (!m_record) return false;
  // The level comes back to the record's base level, not to the level the unit had reached.
  m_level = EncodedFloatFromInt(m_record->baseLevel);
  m_base.AssignVitals(m_record->baseVitals, false);
  m_base.AssignStats(m_record->baseStats, false);
  m_base.AssignElementAttack(m_record->elementAttack, false);
  m_base.AssignElementResist(m_record->elementResistance, false);
  m_equip = ZeroStatBundle();
  m_summed = ZeroStatBundle();
  m_bonus = ZeroStatBundle();
  m_effective = ZeroStatBundle();
  m_current.Assign(ZeroVitals().GetData(), false);
  // The summed and effective bundles were zeroed behind their stamps: forget the stamps so
  // that the next read rebuilds them (a second reset would otherwise leave them zero).
  ResetStamps();
  return true;
}

// Zero when the status has no record.
int32_t UNIT_STATUS::GetEquipNumber() const { return m_record ? m_record->visualId : 0; }

bool UNIT_STATUS::RecomputeEquipStats() {
  // The flag is cleared before the effective stats are read: their refresh reads the
  // equipment bundle, which would otherwise come straight back here.
  m_equipDirty = 0;
  GetEffectiveStats();
  // Assigning after the refresh lets the next refresh see an equipment change and rescale the
  // vitals from the maxima computed just now.
  return m_equip.Assign(ZeroStatBundle(), false);
}

// ---------------------------------------------------------------------------------------

const STAT_BUNDLE& UNIT_STATUS::GetBaseStats() {
  if ((int64_t)m_base.GetChangeCount() != m_stampBaseClamp) {
    if (m_lower && m_upper) m_base.Clamp(*m_lower, *m_upper, false);
    // The stamp is taken after the clamp, so any change the clamp itself makes does not trigger
    // another clamp on the next read.
    m_stampBaseClamp = m_base.GetChangeCount();
  }
  return m_base;
}

const STAT_BUNDLE& UNIT_STATUS::GetEquipStats() {
  if (m_equipDirty) RecomputeEquipStats();
  return m_equip;
}

const STAT_BUNDLE& UNIT_STATUS::GetSummedStats() {
  // Brings the base clamp and the equipment rebuild up to date first, so the counters compared
  // below are final.
  GetBaseStats();
  GetEquipStats();
  if ((int64_t)m_base.GetChangeCount() != m_stampSumBase || (int64_t)m_equip.GetChangeCount() != m_stampSumEquip) {
    m_stampSumBase = m_base.GetChangeCount();
    m_stampSumEquip = m_equip.GetChangeCount();
    m_summed = m_base.GetValues();
    m_summed += m_equip.GetValues();
  }
  return m_summed;
}

const STAT_BUNDLE& UNIT_STATUS::GetEffectiveStats() {
  VITALS current(m_current);
  bool currentChanged = false;
  GetSummedStats();
  if ((int64_t)m_summed.GetChangeCount() != m_stampEffSummed || (int64_t)m_bonus.GetChangeCount() != m_stampEffBonus) {
    m_stampEffSummed = m_summed.GetChangeCount();
    m_stampEffBonus = m_bonus.GetChangeCount();
    const VITALS before(m_effective.GetVitals());
    m_effective = m_summed.GetValues();
    m_effective += m_bonus.GetValues();
    const VITALS& after = m_effective.GetVitals();
    for (int i = 0; i < VITAL_COUNT; ++i) {
      const float oldMax = before.Get(i);
      const float newMax = after.Get(i);
      // Only maxima that actually changed move the current value.
      if (!(newMax != oldMax)) continue;
      const float c = current.Get(i);
      float r;
      if (c < 1.0f) {
        // A fallen unit stays below 1 whatever the maxima do.
        r = c * newMax / oldMax;
        if (oldMax == 0.0f || !std::isfinite(r)) r = VITAL_BELOW_ONE;
        r = std::min(r, VITAL_BELOW_ONE);
      } else if (c >= oldMax) {
        r = newMax;  // a full value stays full
      } else {
        // Proportional: 100 of 200 becomes 150 of 300. A living unit never ends below 1.
        r = std::max(1.0f, c * newMax / oldMax);
      }
      currentChanged = current.SetAt(i, r, currentChanged);
    }
  }
  if ((int64_t)m_effective.GetChangeCount() != m_stampEffClamp) {
    // The rescale above used the maxima before this clamp.
    if (m_lower && m_upper) m_effective.Clamp(*m_lower, *m_upper, false);
    m_stampEffClamp = m_effective.GetChangeCount();
  }
  // Written back only when at least one vital moved.
  if (currentChanged) m_current.Assign(current.GetData(), false);
  return m_effective;
}

bool UNIT_STATUS::SetBaseStats(const STAT_VALUES& values, bool flag) {
  GetEffectiveStats();
  // The refresh must come before the assignment; assigning first would make the rescale use the
  // new maxima as the old ones.
  return m_base.AssignValues(values, flag);
}

bool UNIT_STATUS::SetEquipStats(const STAT_VALUES& values, bool flag) {
  GetEffectiveStats();
  return m_equip.AssignValues(values, flag);
}

bool UNIT_STATUS::SetBonusStats(const STAT_VALUES& values, bool flag) {
  GetEffectiveStats();
  return m_bonus.AssignValues(values, flag);
}

void UNIT_STATUS::InvalidateEquipStats() {
  GetEffectiveStats();
  // The refresh happens before the flag is set, so the rebuild inside it does not run on this
  // call.
  m_equipDirty = 1;
}

// ---------------------------------------------------------------------------------------

bool UNIT_STATUS::ClampCurrentVitals(bool flag) {
  const float* lows = m_lower ? m_lower->vitals.GetData() : ZeroVitals().GetData();
  // The upper bounds are the effective maxima as they stand, without a refresh; each caller
  // refreshes first.
  return m_current.Clamp(lows, m_effective.GetVitals().GetData(), flag);
}

const VITALS& UNIT_STATUS::GetVitals() {
  GetEffectiveStats();
  ClampCurrentVitals(false);
  return m_current;
}

UNIT_STATUS::VITAL_PAIR UNIT_STATUS::GetHp() {
  // Current HP is read first. GetMaxVitals refreshes again, but nothing has changed by then, so it
  // only compares counters.
  const float current = GetVitals().GetHp();
  return {current, GetMaxVitals().GetHp()};
}

UNIT_STATUS::VITAL_PAIR UNIT_STATUS::GetMp() {
  const float current = GetVitals().GetMp();
  return {current, GetMaxVitals().GetMp()};
}

UNIT_STATUS::VITAL_PAIR UNIT_STATUS::GetVitalAt(int32_t index) {
  if (!IsVitalIndex(index)) return {0.0f, 0.0f};
  return index == VITAL_HP ? GetHp() : GetMp();
}

float UNIT_STATUS::GetHpRatio() {
  const VITAL_PAIR hp = GetHp();
  return hp.current / hp.maximum;
}

float UNIT_STATUS::GetMpRatio() {
  const VITAL_PAIR mp = GetMp();
  return mp.current / mp.maximum;
}

bool UNIT_STATUS::SetVitals(const float* values, bool flag) {
  GetEffectiveStats();
  // A value set above the maximum is clamped down: SetHp with 9999 against a maximum of 500 ends
  // at 500.
  flag = m_current.Assign(values, flag);
  return ClampCurrentVitals(flag);
}

bool UNIT_STATUS::SetHp(float value, bool flag) {
  GetEffectiveStats();
  flag = m_current.SetHp(value, flag);
  return ClampCurrentVitals(flag);
}

bool UNIT_STATUS::SetMp(float value, bool flag) {
  GetEffectiveStats();
  flag = m_current.SetMp(value, flag);
  return ClampCurrentVitals(flag);
}

bool UNIT_STATUS::SetVitalAt(int32_t index, float value, bool flag) {
  if (!IsVitalIndex(index)) return false;
  return index == VITAL_HP ? SetHp(value, flag) : SetMp(value, flag);
}

// ---------------------------------------------------------------------------------------

bool UNIT_STATUS::IsOutOfAction() { return IsBelowOne(GetVitals().GetHp()) || m_escaped; }

// HP below 20 percent of the maximum: 39 of 200 gives 0.195. An escaped unit always counts.
bool UNIT_STATUS::IsInPinch() { return GetHpRatio() < 0.2f || m_escaped; }

bool UNIT_STATUS::CanAct() {
  return !IsOutOfAction() && !(m_statusBits & (STATUS_BIT_NO_ACTION | STATUS_BIT_NO_ACTION_B));
}

bool UNIT_STATUS::CanTakeCommand() {
  // Stricter than CanAct: the two auto bits also keep a unit from taking commands, though it can
  // still act.
  return !IsOutOfAction() &&
         !(m_statusBits & (STATUS_BIT_NO_ACTION | STATUS_BIT_NO_ACTION_B | STATUS_BIT_AUTO_A | STATUS_BIT_AUTO_B));
}

int32_t UNIT_STATUS::GetStateIcon() {
  // The first match wins, so a fallen unit that also has NO_MAGIC shows icon 2.
  if (IsOutOfAction()) return 2;
  if (IsInPinch()) return 1;
  if (m_statusBits & STATUS_BIT_AUTO_A) return 7;
  if (m_statusBits & STATUS_BIT_NO_ACTION) return 6;
  if (m_statusBits & STATUS_BIT_NO_MAGIC) return 5;
  if (m_statusBits & STATUS_BIT_04) return 4;
  if (m_statusBits & STATUS_BIT_02) return 3;
  return 0;
}

bool UNIT_STATUS::IsOpponent(const UNIT_STATUS* other) const { return other && GetSide() != other->GetSide(); }

bool UNIT_STATUS::HasKind15Ability() {
  // A unit already marked deferred answers true without looking at its abilities or using a gem.
  if (m_deferred) return true;
  const CONDITION_ENTRY* e = FindFirstCondition(CONDITION_DEFERRED);
  if (!e || !e->ability) return false;
  if (!AbilityUsesUpGem(e->ability)) return true;
  // The entry is copied before UseGem because it lives in the list that UseGem may rebuild. Group
  // 0 is passed.
  const CONDITION_ENTRY copy = *e;
  UseGem(copy.GemId(), copy.slot, 0, nullptr);
  return true;
}
