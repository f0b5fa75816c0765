// COMMAND: the hit tests, the chain bonus, the random spread and the element modifier.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/random.h"
#include "rules/balancer.h"
#include "rules/command.h"
#include "rules/element.h"
#include "rules/unit_status.h"

namespace {

// One draw in [0, 100) as the rules compare it: in single precision.
float Draw100() {
  const float hundred = 100.0f;
  return (float)RandomFloat(hundred);
}

}  // namespace

// Chooses the balancer keys by rule; any rule other than magical and technique uses the physical
// keys. The target may be null, but m_user is dereferenced unchecked.
float COMMAND::AccuracyChance(int32_t rule, float a, float e, UNIT_STATUS* target) {
  const BalancerData& b = *Balancer();
  int base, lo, hi, userFactor, targetFactor;
  switch (rule) {
    case HIT_RULE_MAGICAL:
      base = BAL_MAGICAL_HIT, lo = BAL_MAGICAL_HIT_MIN, hi = BAL_MAGICAL_HIT_MAX;
      userFactor = BAL_MAGICAL_ATTACKER_4, targetFactor = BAL_MAGICAL_TARGET_4;
      break;
    case HIT_RULE_TECHNIQUE:
      base = BAL_TECHNIQUE_HIT, lo = BAL_TECHNIQUE_HIT_MIN, hi = BAL_TECHNIQUE_HIT_MAX;
      userFactor = BAL_TECHNIQUE_ATTACKER_4, targetFactor = BAL_TECHNIQUE_TARGET_4;
      break;
    default:
      base = BAL_PHYSICAL_HIT, lo = BAL_PHYSICAL_HIT_MIN, hi = BAL_PHYSICAL_HIT_MAX;
      userFactor = BAL_PHYSICAL_ATTACKER_4, targetFactor = BAL_PHYSICAL_TARGET_4;
      break;
  }
  // The smallest normal float keeps the ratio finite for sums of 0.
  const float m = FLT_MIN;
  // This is the fourth root of the attack-to-evasion ratio times the base. For example, a 160 and
  // e 10 give a ratio of 16 and a root of 2, so a base of 50 gives 100 before the clamp.
  float chance = sqrtf(sqrtf(std::max(a, m) / std::max(e, m))) * b[base];
  if (chance < b[lo]) chance = b[lo];
  if (chance > b[hi]) chance = b[hi];
  // The status factors come after the clamp, so they can move the chance outside [lo, hi].
  if (m_user->GetStatusBits() & STATUS_BIT_ACCURACY) chance *= b[userFactor];
  if (target && (target->GetStatusBits() & STATUS_BIT_ACCURACY)) chance *= b[targetFactor];
  if (rule == HIT_RULE_PHYSICAL) {
    // The hit-test flag factor applies only when the user lacks unit flag B; magical rules get no
    // extra factor.
    if (target && target->GetHitTestFlag() && !m_user->HasUnitFlagB()) chance *= b[BAL_HIT_TEST_FLAG_FACTOR];
  } else if (rule == HIT_RULE_TECHNIQUE) {
    if (HasStatusBit(target, STATUS_INDEX_TECHNIQUE_GUARD, GetElement())) chance *= b[BAL_TECHNIQUE_TARGET_10000];
  }
  return chance;
}

int32_t COMMAND::HitTest(const BtAffect* affect, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                         const STAT_BUNDLE& targetStats, bool& sharedHit, bool firstTest) {
  if (!affect || !result || !m_user) return HIT_MISSED;
  // MayAffect is skipped for ability affects only; type 0 and the two record-set markers never
  // hit.
  if (affect->type != AFFECT_TYPE_ABILITY && !MayAffect(affect, result)) return HIT_MISSED;
  if (affect->type == 0 || affect->type == RECORD_SET_RANGES || affect->type == RECORD_SET_LIST)
    return HIT_MISSED;
  // sharedHit is set for the swap visual before any roll, whatever the outcome.
  if (affect->type == AFFECT_SWAP_VISUAL) sharedHit = true;

  UNIT_STATUS* target = result->unit;
  // The always-hit bit counts only on the first test of a result.
  const bool alwaysHit = firstTest && target && (target->GetStatusBits() & STATUS_BIT_ALWAYS_HIT);
  const float f = affect->accuracyFactor;
  const float add = affect->accuracyAddend;
  const STAT_VECTOR7& us = userStats.GetStats();
  const STAT_VECTOR7& ts = targetStats.GetStats();
  int32_t rule = affect->hitRule;

  switch (rule) {
    case HIT_RULE_ALWAYS:
      return HIT_YES;
    case HIT_RULE_PERCENT: {
      const float p = f;
      // The accuracy factor is the percent itself; the two bounds are checked before always-hit,
      // so always-hit cannot rescue a percent under 0.1.
      if (p > 99.9f) return HIT_YES;
      if (p < 0.1f) return HIT_MISSED;
      if (alwaysHit) return HIT_YES;
      return Draw100() < p ? HIT_YES : HIT_MISSED;
    }
    case HIT_RULE_PHYSICAL_ALLIES:
    case HIT_RULE_MAGICAL_ALLIES:
    case HIT_RULE_TECHNIQUE_ALLIES:
      // Ally rules never roll: they hit every non-opponent and do not apply to opponents.
      return m_user->IsOpponent(target) ? HIT_NOT_APPLICABLE : HIT_YES;
    case HIT_RULE_PHYSICAL_OPPONENTS:
    case HIT_RULE_MAGICAL_OPPONENTS:
    case HIT_RULE_TECHNIQUE_OPPONENTS:
      if (!m_user->IsOpponent(target)) return HIT_NOT_APPLICABLE;
      // This needs each opponents rule to be its base rule plus 2; any other value falls into the
      // technique branch.
      rule -= 2;
      [[fallthrough]];
    case HIT_RULE_PHYSICAL:
    case HIT_RULE_MAGICAL:
    case HIT_RULE_TECHNIQUE: {
      if (alwaysHit) return HIT_YES;
      float a, e;
      if (rule == HIT_RULE_PHYSICAL) {
        a = us.Get(STAT_ACCURACY) + us.Get(STAT_SPEED);
        e = ts.Get(STAT_EVASION) + ts.Get(STAT_SPEED);
      } else if (rule == HIT_RULE_MAGICAL) {
        a = us.Get(STAT_ACCURACY) + us.Get(STAT_SPIRIT);
        e = ts.Get(STAT_EVASION) + ts.Get(STAT_MAGIC_DEFENCE);
      } else {
        a = us.Get(STAT_ACCURACY);
        e = ts.Get(STAT_EVASION);
      }
      // The factor and addend adjust only the attacker's side.
      a = a * f + add;
      const float chance = AccuracyChance(rule, a, e, target);
      return Draw100() < chance ? HIT_YES : HIT_MISSED;
    }
    case HIT_RULE_TWO_STAGE: {
      if (alwaysHit) return HIT_YES;
      const float a = (us.Get(STAT_ACCURACY) + us.Get(STAT_SPEED)) * f;
      const float e = ts.Get(STAT_EVASION) + ts.Get(STAT_SPEED);
      const float chance = AccuracyChance(HIT_RULE_PHYSICAL, a, e, target);
      // The first roll halves the addend on a miss. For example, with an addend of 80 the final
      // chance is 80 after a first hit, or 40 after a first miss.
      const float m2 = Draw100() < chance ? 1.0f : 0.5f;
      return Draw100() < m2 * add ? HIT_YES : HIT_MISSED;
    }
    default:
      return HIT_MISSED;
  }
}

float COMMAND::ChainBonus(COMMAND_RESULT* result, float value) {
  if (!result || result->hit != HIT_YES || result->IsBlocked()) return value;
  // A chainCount of 1 leaves the value unchanged. With a bonus of 0.1, a chain of 3 multiplies by
  // 1.2.
  return value * ((float)(result->chainCount - 1) * (*Balancer())[BAL_CHAIN_BONUS] + 1.0f);
}

float COMMAND::RandomSpread(float value, float spread) {
  const float lo = -spread;
  // The offset from RandomBetween may shrink the value but never flips its sign: 1.5 with an
  // offset of -2 ends at 0. Zero returns at once without a draw.
  if (value > 0.0f) return std::max(value + RandomBetween(lo, spread), 0.0f);
  if (value < 0.0f) return std::min(value + RandomBetween(lo, spread), 0.0f);
  return value;
}

float COMMAND::ElementScale(float value, int32_t defenderElement, const STAT_BUNDLE& userStats,
                            const STAT_BUNDLE& targetStats) {
  // The attack element is always the command's own.
  return ElementModifier(value, GetElement(), defenderElement, userStats, targetStats);
}

float COMMAND::ElementModifier(float value, int32_t attackElement, int32_t defenderElement,
                               const STAT_BUNDLE& userStats, const STAT_BUNDLE& targetStats) {
  // The value is unchanged unless both elements are cycle elements. The user's attack and the
  // target's resist are each read for the element after the other side's, so attack 20 against
  // resist 10 multiplies by 1.1.
  if (!IsCycleElement(attackElement) || !IsCycleElement(defenderElement)) return value;
  const float x = userStats.GetElementAttack().Get(GetElementAfter(defenderElement, true));
  const float y = targetStats.GetElementResist().Get(GetElementAfter(attackElement, true));
  return value * (100.0f + x - y) / 100.0f;
}
