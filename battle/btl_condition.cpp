/*
 * Keeps battle conditions on units and builds them by kind. A condition's value and rate are given
 * in percent, so 25 becomes 0.25, and any count below 1 becomes -1, which never counts down. Tick
 * applies the condition and then compounds its value and uses up a count. Each kind class applies
 * itself to its context stat bundle through OnApply and chooses its own matching, ending and icon.
 * CreateBattleCondition picks the class and settles the key kept as extra.
 */
#include "battle/btl_condition.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "rules/command_result.h"
#include "rules/player_unit.h"
#include "rules/stat_bundle.h"
#include "rules/unit_status.h"

namespace {

// An HP change smaller than this ends an HP condition.
constexpr float kHpChangeMinimum = 1.2f;

// The icons of kinds 1 to 5; the other kinds show none unless their class says otherwise.
int32_t KindIcon(uint32_t kind) { return kind >= 1 && kind <= 5 ? (int32_t)(16 + kind) : 0; }

// value x base[extra], at least 1 in the value's direction.
float BonusDelta(float base, float value) {
  // For example, base 40 and value 0.1 give 4, and base 5 and value 0.1 give 0.5, which is raised
  // to 1. A value of -0.1 on base 5 gives -1, and a value of exactly 0 counts as upward and gives
  // 1.
  const float delta = base * value;
  return value < 0.0f ? std::min(delta, -1.0f) : std::max(delta, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// BTLCONDITION

BTLCONDITION::BTLCONDITION(int32_t value, int32_t rate, int32_t count)
    : count_(count < 1 ? -1 : count), value_((float)(value / 100.0)), rate_((float)(rate / 100.0)) {}

// A count of -1 never reaches 0, so such a condition stays active until its value falls to the
// minimum or it is switched off.
bool BTLCONDITION::IsActive() const { return active_ && count_ != 0 && std::fabs(value_) > kBtlConditionMinimum; }

float BTLCONDITION::GetValue() const { return value_; }

bool BTLCONDITION::Tick(bool apply) {
  if (!IsActive()) return false;
  const bool result = Apply(apply);
  if (IsActive() && apply) {
    value_ += value_ * rate_;
    if (count_ > 0) --count_;
  }
  return result;
}

bool BTLCONDITION::Apply(bool) { return false; }

// ---------------------------------------------------------------------------------------
// BTLUNITCONDITION

BTLUNITCONDITION::BTLUNITCONDITION(UNIT_STATUS* owner, uint32_t kind, uint32_t param, int32_t value, int32_t rate,
                                   int32_t count, uint32_t extra)
    : BTLCONDITION(value, rate, count), owner_(owner), kind_(kind), param_(param), extra_(extra) {}

// Without a context bundle nothing is applied and the answer is false.
bool BTLUNITCONDITION::Apply(bool apply) { return context_ ? OnApply(context_, apply) : false; }

// The key is ignored and only the kind decides; the PARAM class narrows all three matches to the
// same extra as well.
bool BTLUNITCONDITION::MatchKey(uint32_t kind, uint32_t) const { return kind_ == kind; }
bool BTLUNITCONDITION::MatchRecord(const BTLCONDITIONRECORD& record) const { return kind_ == (uint32_t)record.kind; }
bool BTLUNITCONDITION::MatchCondition(const BTLUNITCONDITION& other) const { return kind_ == other.kind_; }
// By default, a new condition replaces an existing one it matches, and a record removes the
// conditions it matches.
bool BTLUNITCONDITION::ReplacesOnInsert(const BTLUNITCONDITION& added) const { return MatchCondition(added); }
bool BTLUNITCONDITION::RemovesOnRecord(const BTLCONDITIONRECORD& record) const { return MatchRecord(record); }
int32_t BTLUNITCONDITION::GetIcon() const { return KindIcon(kind_); }
bool BTLUNITCONDITION::OnResult(COMMAND*, const COMMAND_RESULT&) { return true; }
bool BTLUNITCONDITION::OnApply(STAT_BUNDLE*, bool) { return false; }

bool BTLUNITCONDITION_PARAM::MatchKey(uint32_t kind, uint32_t key) const {
  return BTLUNITCONDITION::MatchKey(kind, key) && extra_ == key;
}
bool BTLUNITCONDITION_PARAM::MatchRecord(const BTLCONDITIONRECORD& record) const {
  return BTLUNITCONDITION::MatchRecord(record) && extra_ == (uint32_t)record.extra;
}
bool BTLUNITCONDITION_PARAM::MatchCondition(const BTLUNITCONDITION& other) const {
  return BTLUNITCONDITION::MatchCondition(other) && extra_ == other.GetExtra();
}

// The record's param must also share a bit with this one: a param of 0x3 is removed by a record of
// 0x2 but not by one of 0x4.
bool BTLUNITCONDITION_MASKED::RemovesOnRecord(const BTLCONDITIONRECORD& record) const {
  return MatchRecord(record) && (param_ & record.param) != 0;
}

// ---------------------------------------------------------------------------------------
// The kinds

bool BTLUNITCONDITION_KIND1::OnApply(STAT_BUNDLE* context, bool apply) {
  if (!apply) return false;
  // The change is value times the owner's maximum HP, so -0.05 of 2000 is -100.
  const float delta = value_ * (owner_ ? owner_->GetMaxVitals().GetHp() : 0.0f);
  context->AddHp(delta, false);
  // A change this small ends the condition: with value 0, IsActive turns false and Tick stops.
  if (std::fabs(delta) < kHpChangeMinimum) value_ = 0.0f;
  return true;
}

bool BTLUNITCONDITION_KIND4::OnResult(COMMAND*, const COMMAND_RESULT& result) {
  // Any hit that damaged ends the condition at once, by both its value and its count.
  if (result.hit == HIT_YES && result.HasFlag(RESULT_FLAG_DAMAGED)) {
    value_ = 0.0f;
    count_ = 0;
  }
  return true;
}

int32_t BTLUNITCONDITION_KIND6::GetIcon() const { return 110; }

// It stays active whatever its count and value, until an elemental hit of its element switches it
// off.
bool BTLUNITCONDITION_KIND9::IsActive() const { return active_; }

bool BTLUNITCONDITION_KIND9::OnResult(COMMAND*, const COMMAND_RESULT& result) {
  if (IsActive() && result.hit == HIT_YES && result.HasFlag(RESULT_FLAG_ELEMENTAL) &&
      (uint32_t)result.element == extra_)
    active_ = false;
  return true;
}

int32_t BTLUNITCONDITION_KIND9::GetIcon() const { return extra_ <= 5 ? (int32_t)(60 + extra_) : KindIcon(kind_); }

bool BTLUNITCONDITION_KIND13::OnApply(STAT_BUNDLE* context, bool) {
  // An extra outside the stat range, or a missing owner, changes nothing.
  if (extra_ >= (uint32_t)STAT_COUNT || !owner_) return false;
  // The delta is scaled from the owner's base stat, not from the bundle being changed.
  const float base = owner_->GetBaseStats().GetStats().Get((int)extra_);
  FLOAT_ARRAY<STAT_COUNT> deltas(0.0f);
  deltas[(int)extra_] = BonusDelta(base, value_);
  context->AddStats(deltas.Data(), false);
  return true;
}

int32_t BTLUNITCONDITION_KIND13::GetIcon() const {
  if (extra_ >= (uint32_t)STAT_COUNT) return KindIcon(kind_);
  // Raised stats use icons from 22 and lowered ones from 29, offset by the stat, so stat 2 raised
  // shows 24.
  return (int32_t)((value_ > 0.0f ? 22 : 29) + extra_);
}

bool BTLUNITCONDITION_KIND14::OnApply(STAT_BUNDLE* context, bool) {
  if (extra_ >= (uint32_t)ELEMENT_SLOT_COUNT || !owner_) return false;
  const float base = owner_->GetBaseStats().GetElementAttack().Get((int)extra_);
  FLOAT_ARRAY<ELEMENT_SLOT_COUNT> deltas(0.0f);
  deltas[(int)extra_] = BonusDelta(base, value_);
  context->AddElementAttack(deltas.Data(), false);
  return true;
}

int32_t BTLUNITCONDITION_KIND14::GetIcon() const {
  if (extra_ >= (uint32_t)ELEMENT_SLOT_COUNT) return KindIcon(kind_);
  // Raised element attack uses icons from 36, lowered from 42.
  return (int32_t)((value_ > 0.0f ? 36 : 42) + extra_);
}

bool BTLUNITCONDITION_KIND15::OnApply(STAT_BUNDLE* context, bool) {
  if (extra_ >= (uint32_t)ELEMENT_SLOT_COUNT || !owner_) return false;
  const float base = owner_->GetBaseStats().GetElementResist().Get((int)extra_);
  FLOAT_ARRAY<ELEMENT_SLOT_COUNT> deltas(0.0f);
  deltas[(int)extra_] = BonusDelta(base, value_);
  context->AddElementResist(deltas.Data(), false);
  return true;
}

int32_t BTLUNITCONDITION_KIND15::GetIcon() const {
  if (extra_ >= (uint32_t)ELEMENT_SLOT_COUNT) return KindIcon(kind_);
  // Raised resistance uses icons from 48, lowered from 54.
  return (int32_t)((value_ > 0.0f ? 48 : 54) + extra_);
}

namespace {

// The chance of a kind-16 condition (see the class).
float ChanceAtCreation(UNIT_STATUS* owner, UNIT_STATUS* source, uint32_t extra) {
  const PLAYER_UNIT* member = dynamic_cast<const PLAYER_UNIT*>(source);
  // A party member source with a gem level in element 1 to 5 sets the chance: level 1 gives 0.6,
  // level 2 gives 0.4, and level 3 or more gives 0.2.
  if (member && member->IsPartyMember() && extra >= 1 && extra <= 5) {
    const int32_t level = member->GetGemLevel((int32_t)extra);
    if (level > 0) {
      const float t = (float)(std::clamp(level, 1, 3) - 1) / 2.0f;
      return std::clamp(0.6f + (0.2f - 0.6f) * t, 0.0f, 1.0f);
    }
  }
  // Otherwise the owner's effective spirit, read in the range 0 to 999, sets the chance, and the
  // result is clamped to 0 to 1.
  const float s = owner ? owner->GetEffectiveStats().GetStats().Get(STAT_SPIRIT) : 0.0f;
  const float t = std::clamp(s, 0.0f, 999.0f) / 999.0f;
  return std::clamp(99.5f + (0.3f - 99.5f) * t, 0.0f, 1.0f);
}

}  // namespace

// The kind is always the chance kind, and the chance is worked out once here, from the source and
// owner as they are now.
BTLUNITCONDITION_KIND16::BTLUNITCONDITION_KIND16(UNIT_STATUS* owner, UNIT_STATUS* source, uint32_t param,
                                                 int32_t value, int32_t rate, int32_t count, uint32_t extra)
    : BTLUNITCONDITION_MASKED(owner, BTLCONDITION_CHANCE, param, value, rate, count, extra),
      chance_(ChanceAtCreation(owner, source, extra)) {}

// This reports the chance from creation, while the percent value still drives IsActive and Tick.
float BTLUNITCONDITION_KIND16::GetValue() const { return chance_; }

// This compares kind only, through the base class, so a new chance condition replaces an existing
// one whatever its extra.
bool BTLUNITCONDITION_KIND16::ReplacesOnInsert(const BTLUNITCONDITION& added) const {
  return BTLUNITCONDITION::MatchCondition(added);
}

int32_t BTLUNITCONDITION_KIND16::GetIcon() const {
  // It shares the raised-resistance icons, 48 onward by element.
  return extra_ < (uint32_t)ELEMENT_SLOT_COUNT ? (int32_t)(48 + extra_) : KindIcon(kind_);
}

// ---------------------------------------------------------------------------------------
// The factory

BTLUNITCONDITION* CreateBattleCondition(UNIT_STATUS* owner, UNIT_STATUS* source, uint32_t kind, uint32_t param,
                                        int32_t value, int32_t rate, int32_t count, int32_t extra,
                                        int32_t element) {
  const bool elementKey = kind == BTLCONDITION_ELEMENT_SEAL || kind == BTLCONDITION_ELEMENT_ATTACK ||
                          kind == BTLCONDITION_ELEMENT_RESIST || kind == BTLCONDITION_CHANCE;
  // An extra of -1 takes the element argument, so a resist condition with extra -1 and element 3
  // gets key 3; other kinds keep extra as given.
  const uint32_t key = (uint32_t)(elementKey && extra == -1 ? element : extra);
  // Every kind goes through nothrow new, so a failed allocation hands null to the caller.
  switch (kind) {
    case BTLCONDITION_HP:
      return new (std::nothrow) BTLUNITCONDITION_KIND1(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_ENDS_ON_DAMAGE:
      return new (std::nothrow) BTLUNITCONDITION_KIND4(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_KIND6:
      return new (std::nothrow) BTLUNITCONDITION_KIND6(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_ELEMENT_SEAL:
      return new (std::nothrow) BTLUNITCONDITION_KIND9(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_STAT:
      return new (std::nothrow) BTLUNITCONDITION_KIND13(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_ELEMENT_ATTACK:
      return new (std::nothrow) BTLUNITCONDITION_KIND14(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_ELEMENT_RESIST:
      return new (std::nothrow) BTLUNITCONDITION_KIND15(owner, kind, param, value, rate, count, key);
    case BTLCONDITION_CHANCE:
      return new (std::nothrow) BTLUNITCONDITION_KIND16(owner, source, param, value, rate, count, key);
    default:
      // Unknown kinds get a plain condition that matches by kind but changes nothing when applied.
      return new (std::nothrow) BTLUNITCONDITION(owner, kind, param, value, rate, count, key);
  }
}
