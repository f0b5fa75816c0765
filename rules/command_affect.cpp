// COMMAND: the affect handlers. Each computes what one affect does to one result; nothing is
// written into the units here (COMMAND::Apply does that).
//
// "On hit" below means the result's hit is 1 and the result is not blocked; "on hit2" adds
// that the affect's own test (the handler's hit argument) hit as well. A damage value d ends
// as max (d, 1) and is taken from the change it names.
#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/player_unit.h"
#include "rules/record_set.h"
#include "rules/unit_status.h"

namespace {

// Each damage, heal, MP, sacrifice and level handler sets its flags before this check, so a missed
// or blocked result still carries its flags but gets no change. The status handlers test OnHit2
// before any flag.
bool OnHit(const COMMAND_RESULT* r) { return r->hit == HIT_YES && !r->IsBlocked(); }
bool OnHit2(const COMMAND_RESULT* r, int32_t hit) { return OnHit(r) && hit == HIT_YES; }

// Reads a parameter by a 1-based index, so P(a, 4) is parameter[3]; the handlers that index
// parameter[] directly use 0-based indices.
float P(const BtAffect* a, int i) { return (float)a->parameter[i - 1]; }

// The record flag that makes affect 24 scale its attack and its damage.
bool HasSpiritScaling(const UNIT_STATUS* unit) {
  // False when the unit or its record is null.
  return unit && unit->GetRecord() && (unit->GetRecord()->unitFlags & UNIT_FLAG_AFFECT24_ATTACK);
}

// Gives 0 when the unit or its record is null; the element step then receives 0 as the defender
// element.
int32_t RecordElement(const UNIT_STATUS* unit) {
  return unit && unit->GetRecord() ? unit->GetRecord()->element : 0;
}

}  // namespace

// Null when the user is not a PLAYER_UNIT, and also when m_user is null.
PLAYER_UNIT* COMMAND::UserAsPlayer() const { return dynamic_cast<PLAYER_UNIT*>(m_user); }

// Zero without a spell. A player unit prices the spell through GetMagicCost, which takes useGems
// into account; any other unit pays the record's mpCost, and useGems is ignored.
float COMMAND::MagicCost(bool useGems) {
  if (!m_magic) return 0.0f;
  if (PLAYER_UNIT* player = UserAsPlayer()) return player->GetMagicCost(m_magic, useGems);
  return m_magic->mpCost;
}

// Returns false for a null affect, a null result or an unknown type; every handler it dispatches
// to returns true.
bool COMMAND::ApplyAffect(const BtAffect* affect, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                          const STAT_BUNDLE& targetStats, bool firstTest, int32_t hit) {
  if (!affect || !result) return false;
  float scale = 1.0f;
  // AdjustAffect runs only for a result that hit and is not blocked; otherwise scale stays 1. A
  // false return blocks the result before dispatch, so the handler's OnHit check fails and only
  // its flags are written.
  if (result->hit == HIT_YES && !result->IsBlocked() && !AdjustAffect(affect, result, scale))
    result->SetFlag(RESULT_FLAG_BLOCKED);
  const STAT_BUNDLE& u = userStats;
  const STAT_BUNDLE& t = targetStats;
  // Both magic damage types share one handler, which picks HP or MP from the type.
  switch (affect->type) {
    case AFFECT_GUARD: return AffectGuard(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_SWAP_VISUAL: return AffectSwapVisual(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_DEFER: return AffectDefer(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_PHYSICAL_DAMAGE: return AffectPhysicalDamage(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_MAGIC_DAMAGE_HP:
    case AFFECT_MAGIC_DAMAGE_MP: return AffectMagicDamage(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_MAX_HP_DAMAGE: return AffectMaxHpDamage(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_SPIRIT_DAMAGE: return AffectSpiritDamage(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_HEAL_FIXED: return AffectHealFixed(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_HEAL_PERCENT: return AffectHealPercent(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_HEAL_SPIRIT: return AffectHealSpirit(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_DRAIN: return AffectDrain(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_ADD_STATUS: return AffectAddStatus(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_REMOVE_STATUS: return AffectRemoveStatus(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_COMMAND_STATUS: return AffectCommandStatus(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_RESTORE_MP: return AffectRestoreMp(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_SACRIFICE: return AffectSacrifice(affect, result, u, t, scale, firstTest, hit);
    case AFFECT_LEVEL_UP: return AffectLevelUp(affect, result, u, t, scale, firstTest, hit);
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------
// 10 to 12: flags only

bool COMMAND::AffectGuard(const BtAffect*, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&, float,
                          bool, int32_t) {
  // Set whether or not the result hit.
  result->SetFlag(RESULT_FLAG_GUARD);
  return true;
}

bool COMMAND::AffectSwapVisual(const BtAffect*, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&,
                               float, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_SPECIAL);
  // The set depends on whether this result hit; m_visual is cleared first so an empty set leaves
  // no earlier choice behind.
  std::vector<const BtVisual*> visuals;
  ExpandRecordSet<BtVisual>(visuals, result->hit == HIT_YES ? VISUAL_SET_SWAP_HIT : VISUAL_SET_SWAP_OTHER,
                            FindBtVisual, GetElement());
  m_visual = nullptr;
  // One entry is picked by RandomIndex over the set's size.
  if (!visuals.empty()) m_visual = visuals[(size_t)RandomIndex((int32_t)visuals.size())];
  return true;
}

bool COMMAND::AffectDefer(const BtAffect*, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&, float,
                          bool, int32_t) {
  // Neither flag depends on the hit.
  result->SetFlag(RESULT_FLAG_HIT_TEST);
  result->SetFlag(RESULT_FLAG_DEFER);
  return true;
}

// ---------------------------------------------------------------------------------------
// 20 to 24: damage

bool COMMAND::AffectPhysicalDamage(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                                   const STAT_BUNDLE& targetStats, float scale, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_DAMAGED);
  result->SetFlag(RESULT_FLAG_CHAIN);
  if (!OnHit(result)) return true;
  const BalancerData& b = *Balancer();
  // Example: P1 100, strength 50, P2 0 gives atk 50; P3 100, defence 20, P4 0 gives def 20. With
  // chainCount 1, P5 100 and P6 0, d is 30. With no element change, no critical, no guard and
  // scale 1, HP loses 28 to 32.
  const float atk = P(a, 1) * userStats.GetStats().Get(STAT_STRENGTH) / 100.0f + P(a, 2);
  const float def = P(a, 3) * targetStats.GetStats().Get(STAT_PHYSICAL_DEFENCE) / 100.0f + P(a, 4);
  // The chain bonus multiplies the attack only, before defence is taken off. When def exceeds atk,
  // d is negative, the spread keeps it at or below 0, and the final max gives 1.
  float d = (ChainBonus(result, atk) - def) * P(a, 5) / 100.0f + P(a, 6);
  d = ElementScale(d, RecordElement(result->unit), userStats, targetStats);
  // Only this handler and the max-HP handler apply the critical factor.
  if (result->HasFlag(RESULT_FLAG_CRITICAL)) d *= b[BAL_CRITICAL_FACTOR];
  if (result->unit->IsGuarding()) d *= b[BAL_GUARD_FACTOR];
  // Scale is applied before the spread, so the spread of 2 is not scaled.
  d = RandomSpread(d * scale, 2.0f);
  result->change[VITAL_HP] -= std::max(d, 1.0f);
  return true;
}

bool COMMAND::AffectMagicDamage(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                                const STAT_BUNDLE& targetStats, float scale, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_DAMAGED);
  result->SetFlag(RESULT_FLAG_CHAIN);
  if (!OnHit(result)) return true;
  const BalancerData& b = *Balancer();
  // This uses the physical formula with spirit against magic defence and no critical factor.
  const float atk = P(a, 1) * userStats.GetStats().Get(STAT_SPIRIT) / 100.0f + P(a, 2);
  const float def = P(a, 3) * targetStats.GetStats().Get(STAT_MAGIC_DEFENCE) / 100.0f + P(a, 4);
  float d = (ChainBonus(result, atk) - def) * P(a, 5) / 100.0f + P(a, 6);
  d = ElementScale(d, RecordElement(result->unit), userStats, targetStats);
  if (result->unit->IsGuarding()) d *= b[BAL_GUARD_FACTOR];
  d = RandomSpread(d * scale, 2.0f);
  const int vital = a->type == AFFECT_MAGIC_DAMAGE_HP ? VITAL_HP : VITAL_MP;
  result->change[vital] -= std::max(d, 1.0f);
  return true;
}

bool COMMAND::AffectMaxHpDamage(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                                const STAT_BUNDLE& targetStats, float scale, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_DAMAGED);
  result->SetFlag(RESULT_FLAG_CHAIN);
  if (!OnHit(result)) return true;
  const BalancerData& b = *Balancer();
  // The larger of the flat P1 and P2 percent of the target bundle's HP. For example, P1 10, HP 400
  // and P2 25 give max (10, 100) = 100.
  float d = std::max(P(a, 1), targetStats.GetVitals().GetHp() * P(a, 2) / 100.0f);
  // A nonzero parameter[2] (P3) takes the amount raw: no chain bonus, element, critical, guard,
  // scale or spread.
  if (a->parameter[2] == 0) {
    d = ChainBonus(result, d);
    d = ElementScale(d, RecordElement(result->unit), userStats, targetStats);
    if (result->HasFlag(RESULT_FLAG_CRITICAL)) d *= b[BAL_CRITICAL_FACTOR];
    if (result->unit->IsGuarding()) d *= b[BAL_GUARD_FACTOR];
    d = RandomSpread(d * scale, 2.0f);
  }
  result->change[VITAL_HP] -= std::max(d, 1.0f);
  return true;
}

bool COMMAND::AffectSpiritDamage(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                                 const STAT_BUNDLE& targetStats, float scale, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_DAMAGED);
  result->SetFlag(RESULT_FLAG_CHAIN);
  if (!OnHit(result)) return true;
  const BalancerData& b = *Balancer();
  const bool scaled = HasSpiritScaling(result->unit);
  float atk = P(a, 1) * userStats.GetStats().Get(STAT_SPIRIT) / 100.0f + P(a, 2);
  // Defence is the raw magic defence, because P3 and P4 serve here as the scaling pair.
  const float def = targetStats.GetStats().Get(STAT_MAGIC_DEFENCE);
  // With the record flag, the scaling is applied twice, once to the attack and once to the damage.
  // Example: P3 150, P4 0 and atk 40 give 60. With def 20, P5 100 and P6 0, d is 40, and 60 after
  // the second scaling.
  if (scaled) atk = P(a, 3) * atk / 100.0f + P(a, 4);
  float d = (ChainBonus(result, atk) - def) * P(a, 5) / 100.0f + P(a, 6);
  if (scaled) d = P(a, 3) * d / 100.0f + P(a, 4);
  d = ElementScale(d, RecordElement(result->unit), userStats, targetStats);
  if (result->unit->IsGuarding()) d *= b[BAL_GUARD_FACTOR];
  d = RandomSpread(d * scale, 2.0f);
  result->change[VITAL_HP] -= std::max(d, 1.0f);
  return true;
}

// ---------------------------------------------------------------------------------------
// 30 to 33: heals and drain

void COMMAND::HealRule(COMMAND_RESULT* result, int32_t revive, int32_t absolute, int32_t vital, float amount) {
  // The vital comes from the affect record: anything but HP or MP selects nothing.
  if (!IsVitalIndex(vital)) return;
  // The revive flag follows parameter[0] alone; it is set even when the amount only adds.
  if (revive != 0) result->SetFlag(RESULT_FLAG_REVIVE);
  if (absolute == 0) {
    result->change[vital] += amount;
  } else {
    // The absolute mode overwrites the stored value, so a later absolute heal on the same vital
    // replaces an earlier one.
    result->absolute[vital] = amount;
    result->absoluteSet[vital] = true;
  }
}

bool COMMAND::AffectHealFixed(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&,
                              float, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_RECOVERY);
  if (!OnHit(result)) return true;
  // parameter[0] is revive, parameter[1] absolute, parameter[2] the vital, and P4 the amount. For
  // example, P4 50 heals 48 to 52, and never less than 1.
  const float amount = std::max(RandomSpread(P(a, 4), 2.0f), 1.0f);
  HealRule(result, a->parameter[0], a->parameter[1], a->parameter[2], amount);
  return true;
}

bool COMMAND::AffectHealPercent(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&,
                                float, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_RECOVERY);
  if (!OnHit(result)) return true;
  // The percent is always of the unit's maximum HP, even when parameter[2] selects MP. For
  // example, max HP 300 and P4 10 give 28 to 32.
  const float maxHp = result->unit->GetHp().maximum;
  const float amount = std::max(RandomSpread(P(a, 4) * maxHp / 100.0f, 2.0f), 1.0f);
  HealRule(result, a->parameter[0], a->parameter[1], a->parameter[2], amount);
  return true;
}

bool COMMAND::AffectHealSpirit(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                               const STAT_BUNDLE&, float, bool, int32_t) {
  result->SetFlag(RESULT_FLAG_RECOVERY);
  if (!OnHit(result)) return true;
  // The amount scales with the user's spirit, not the target's.
  const float base = P(a, 4) * userStats.GetStats().Get(STAT_SPIRIT) / 100.0f + P(a, 5);
  const float amount = std::max(RandomSpread(base, 2.0f), 1.0f);
  HealRule(result, a->parameter[0], a->parameter[1], a->parameter[2], amount);
  return true;
}

bool COMMAND::AffectDrain(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&, float,
                          bool, int32_t) {
  // No flag is set on the target; the drain only moves what earlier affects already wrote into
  // this result's change.
  if (!OnHit(result)) return true;
  COMMAND_RESULT* userResult = GetUserResult();
  // There is nothing to drain into without a separate user result, for example when the user
  // targets itself.
  if (!userResult || userResult == result) return true;
  const int32_t vital = a->parameter[2];
  if (!IsVitalIndex(vital)) return true;
  userResult->hit = HIT_YES;
  userResult->SetFlag(RESULT_FLAG_RECOVERY);
  // The change is read as it stands, so the affects that fill it must run first. For example,
  // -37.6 becomes -37 and the user gains 37; a positive change (the target healed) costs the user
  // instead, and 0 passes as 0.
  float v = result->change[vital];
  // A drained amount is a whole number of at least 1, cut away from zero.
  if (v < 0.0f)
    v = std::min(std::trunc(v), -1.0f);
  else if (v > 0.0f)
    v = std::max(std::trunc(v), 1.0f);
  result->change[vital] = v;
  // Revive and absolute come from this affect's parameter[0] and [1]; in absolute mode the user's
  // vital is set to -v.
  HealRule(userResult, a->parameter[0], a->parameter[1], vital, -v);
  return true;
}

// ---------------------------------------------------------------------------------------
// 40 to 42: status

bool COMMAND::IsImmuneToStatus(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                               const STAT_BUNDLE& targetStats) {
  UNIT_STATUS* target = result->unit;
  // There are three ways to be immune: unit flag B for statuses 1 to 6, any status-immune
  // condition, or a status-guard entry whose ability parameter equals parameter[0] and whose own
  // hit test hits.
  const int32_t status = a->parameter[0];
  if (target->HasUnitFlagB() && status >= 1 && status <= 6) return true;
  if (target->HasConditionKind(CONDITION_STATUS_IMMUNE)) return true;
  const CONDITION_LIST* list = target->GetConditions(CONDITION_STATUS_GUARD);
  if (!list) return false;
  // Copied: using up a gem may rebuild the unit's lists.
  const CONDITION_LIST entries = *list;
  for (const CONDITION_ENTRY& e : entries) {
    if (!e.ability || AbilityParameter(e.ability) != status) continue;
    bool shared = false;
    // This test is never a first test, so the always-hit status bit does not apply; the shared-hit
    // output is discarded.
    if (HitTest(e.ability, result, userStats, targetStats, shared, false) != HIT_YES) continue;
    // Only the first entry whose test hits is used, and it spends its gem when its ability uses
    // one up.
    if (AbilityUsesUpGem(e.ability)) target->UseGem(e.GemId(), e.slot, e.group, nullptr);
    return true;
  }
  return false;
}

bool COMMAND::AffectAddStatus(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE& userStats,
                              const STAT_BUNDLE& targetStats, float, bool, int32_t hit) {
  if (!OnHit2(result, hit)) return true;
  // Only when bit 0x200 of parameter[1] is set is immunity tested; a passed test also marks the
  // result damaged. An immune target gets no status flag and no entry.
  if (a->parameter[1] & 0x200) {
    if (IsImmuneToStatus(a, result, userStats, targetStats)) return true;
    result->SetFlag(RESULT_FLAG_DAMAGED);
  }
  result->SetFlag(RESULT_FLAG_STATUS);
  // The affect pointer is queued for later application, not copied.
  result->statusAffects.push_back(a);
  return true;
}

bool COMMAND::AffectRemoveStatus(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&,
                                 float, bool, int32_t hit) {
  // Removal needs both hits but has no immunity check.
  if (!OnHit2(result, hit)) return true;
  result->SetFlag(RESULT_FLAG_RECOVERY);
  result->SetFlag(RESULT_FLAG_STATUS);
  result->statusAffects.push_back(a);
  return true;
}

bool COMMAND::AffectCommandStatus(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&,
                                  float, bool, int32_t hit) {
  if (!OnHit2(result, hit)) return true;
  result->SetFlag(RESULT_FLAG_STATUS);
  // The affect is queued on the command rather than the result, so each result that passes adds
  // one more entry.
  m_commandAffects.push_back(a);
  return true;
}

// ---------------------------------------------------------------------------------------
// 50 to 52: MP, sacrifice, level

bool COMMAND::AffectRestoreMp(const BtAffect*, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&, float,
                              bool, int32_t) {
  result->SetFlag(RESULT_FLAG_RECOVERY);
  // Adds the spell's cost worked out without gems; nothing is added without a spell.
  if (!OnHit(result) || !m_magic) return true;
  result->change[VITAL_MP] += MagicCost(false);
  return true;
}

bool COMMAND::AffectSacrifice(const BtAffect*, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&, float,
                              bool, int32_t) {
  if (!OnHit(result)) return true;
  COMMAND_RESULT* userResult = GetUserResult();
  if (!userResult) return true;
  // The target result is left unchanged; only the user's result records the loss.
  userResult->SetFlag(RESULT_FLAG_SACRIFICE);
  userResult->hit = HIT_YES;
  // Twice the user's maximum HP is taken, so the change exceeds that maximum whatever the bonuses.
  userResult->change[VITAL_HP] -= 2.0f * m_user->GetHp().maximum;
  return true;
}

bool COMMAND::AffectLevelUp(const BtAffect* a, COMMAND_RESULT* result, const STAT_BUNDLE&, const STAT_BUNDLE&, float,
                            bool, int32_t) {
  if (!OnHit(result)) return true;
  result->SetFlag(RESULT_FLAG_SPECIAL);
  COMMAND_RESULT* userResult = GetUserResult();
  if (!userResult) return true;
  userResult->SetFlag(RESULT_FLAG_LEVEL_UP);
  userResult->hit = HIT_YES;
  // The level step comes from data: the sum saturates instead of wrapping.
  const int64_t level = (int64_t)m_user->GetLevelInt() + (int64_t)a->parameter[0];
  // The user's level is changed here directly, not through the result.
  m_user->SetLevel(SaturatingToInt((double)level), false, false);
  // The HP gain reads the maximum after SetLevel, so it uses the new level. For example,
  // parameter[1] 50 with a new maximum of 200 adds 100.
  userResult->change[VITAL_HP] += P(a, 2) * m_user->GetHp().maximum / 100.0f;
  return true;
}
