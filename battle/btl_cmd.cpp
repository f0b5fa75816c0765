// The battle command's resolution hooks: reach, spread, critical hits, conditions, equipment
// damage reduction, the script event after a magic and the affect filters.
#include "battle/btl_cmd.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_condition_list.h"
#include "engine/random.h"
#include "rules/balancer.h"
#include "rules/battle_group_file.h"
#include "rules/player_unit.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"
#include "scene/view.h"

namespace {

// The ability that lets the actor reach every candidate.
constexpr int32_t kConditionReachAll = 18;
// The chance of a critical hit, in hundredths.
constexpr int32_t kCriticalChance = 10;
// The equipment slot whose article reduces damage, its two flags and the attacker kinds they
// guard against (the unit record's kind word).
constexpr int32_t kGuardSlot = 2;
constexpr uint32_t kGuardAgainstA = 0x100;
constexpr uint32_t kGuardAgainstB = 0x280;

// Spread flags of an action (the word at byte 68).
enum : uint32_t {
  SPREAD_BEHIND = 0x1,      // the rows behind the main target, within the range across
  SPREAD_SAME_ROW = 0x2,
  SPREAD_NEAR = 0x4,        // home positions within 3 x the range
  SPREAD_ALL = 0x8,
  SPREAD_HALF = 0x100,      // each candidate with a chance of one half
  SPREAD_SELF = 0x400,      // the acting unit only
};
constexpr float kSpreadNearFactor = 3.0f;

// Flags of the action's flag word (byte 80) that the affect filters read.
enum : uint32_t {
  AFFECT_FILTER_KIND_A = 0x1,
  AFFECT_FILTER_KIND_B = 0x2,
  AFFECT_FILTER_KIND_C = 0x4,
  AFFECT_FILTER_SINGLE = 0x10,
  AFFECT_FILTER_NEAR = 0x100,
  AFFECT_FILTER_FAR = 0x200,
  AFFECT_FILTER_SWAP_SIDES = 0x400,
};
// Condition kinds the affect filters ask for.
constexpr uint32_t kConditionBlockA = 7;
constexpr uint32_t kConditionBlockB = 8;
constexpr uint32_t kConditionElementBlock = 9;
constexpr uint32_t kConditionElementScale = 16;
// Affect kinds the filters let through.
constexpr int32_t kAffectGuard = 10;
constexpr int32_t kAffectEscape = 11;

// The script event a magic with a script value posts once its cost is paid.
const char kMagicScript[] = "BtlScript";
const char kMagicLabel[] = "used_magic";

BATTLEUNIT* UnitOf(UNIT_STATUS* status) { return status ? status->GetBattleUnit() : nullptr; }

// The unit's battle unit carries an active condition of the kind, whatever its key.
bool HasKindOn(UNIT_STATUS* status, uint32_t kind) {
  BATTLEUNIT* b = UnitOf(status);
  return b && b->GetConditions().HasKind(kind);
}

// Whether the filters' rules apply to the result's unit: a single-target action, or a far one
// (near and far trade places against the other side with flag 0x400).
bool FilterRulesApply(const BtActionHead* action, UNIT_STATUS* user, UNIT_STATUS* unit) {
  const uint32_t f = action->reactionFlags;
  bool near = (f & AFFECT_FILTER_NEAR) != 0;
  bool far = (f & AFFECT_FILTER_FAR) != 0;
  if ((f & AFFECT_FILTER_SWAP_SIDES) && user && unit && user->IsEnemy() != unit->IsEnemy()) std::swap(near, far);
  return (f & AFFECT_FILTER_SINGLE) || far;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Life

BTLCMD::BTLCMD(BATTLEMAIN* battle, UNIT_LIST* participants, UNIT_STATUS* user)
    : COMMAND(participants, user), battle_(battle) {}

BTLCMD::~BTLCMD() {
  if (nameShown_) {
    nameShown_ = false;
    if (battle_) battle_->GetNamePanel().Hide();
  }
}

BATTLEUNIT* BTLCMD::ActorUnit() const { return UnitOf(m_user); }

BTLCMD_RESULT* BTLCMD::AsBattleResult(COMMAND_RESULT* result) { return dynamic_cast<BTLCMD_RESULT*>(result); }

COMMAND_RESULT* BTLCMD::MakeResult(UNIT_STATUS* unit, uint32_t role) {
  if (!UnitOf(unit)) return nullptr;
  return new BTLCMD_RESULT(unit, this, role);
}

// ---------------------------------------------------------------------------------------
// Targets

bool BTLCMD::FilterTargets(UNIT_LIST& candidates) {
  const CONDITION_ENTRY* reachAll = m_user ? m_user->FindFirstCondition(kConditionReachAll) : nullptr;
  if (reachAll && reachAll->ability) {
    if (AbilityUsesUpGem(reachAll->ability)) m_user->UseGem(reachAll->GemId(), reachAll->slot, reachAll->group, nullptr);
  } else if (m_action) {
    if (BATTLEUNIT* actor = ActorUnit()) {
      std::vector<UNIT_STATUS*> unreachable;
      for (UNIT_STATUS* c : candidates)
        if (!actor->CanReach(m_action, UnitOf(c))) unreachable.push_back(c);
      for (UNIT_STATUS* c : unreachable) candidates.Remove(c, false);
    }
  }
  return COMMAND::FilterTargets(candidates);
}

bool BTLCMD::CollectFurtherTargets() {
  ClearResults();
  if (!m_chosen || !m_action || m_action->damageFlags == 0) return false;
  const TARGET_SPEC query(m_user, m_action->targetMask, m_inverted, true, false);
  if (m_pool) {
    for (UNIT_STATUS* u : *m_pool) {
      if (!u || m_targets.IndexOf(u) >= 0 || m_further.IndexOf(u) >= 0) continue;
      if (!query.Matches(u)) continue;
      if (SpreadTest(u, m_chosen, m_action, this)) m_further.Add(u);
    }
  }
  return true;
}

bool BTLCMD::SpreadTest(UNIT_STATUS* candidate, UNIT_STATUS* mainTarget, const BtActionHead* action,
                        BTLCMD* command) {
  BATTLEUNIT* m = UnitOf(mainTarget);
  BATTLEUNIT* c = UnitOf(candidate);
  if (!m || !c || !action) return false;
  const uint32_t flags = action->damageFlags;
  if (flags & SPREAD_SELF) return command && candidate == command->GetUser();
  if ((flags & SPREAD_HALF) && RandomIndex(100) >= 50) return false;
  if (flags & SPREAD_ALL) return true;
  if (flags & SPREAD_SAME_ROW) return m->FormationRow() == c->FormationRow();
  if (flags & SPREAD_BEHIND)
    return m->FormationRow() < c->FormationRow() && std::fabs(m->FormationX() - c->FormationX()) < action->spreadRange;
  if (flags & SPREAD_NEAR)
    return GetHorizontalLength(m->GetHomePosition() - c->GetHomePosition()) < kSpreadNearFactor * action->spreadRange;
  return false;
}

// ---------------------------------------------------------------------------------------
// Resolution hooks

bool BTLCMD::RollCritical(COMMAND_RESULT* result) {
  return result && result->hit == HIT_YES && RandomIndex(100) < kCriticalChance;
}

bool BTLCMD::HasCondition(UNIT_STATUS* unit, int32_t kind, int32_t key) {
  BATTLEUNIT* b = UnitOf(unit);
  return b && b->GetConditions().Find((uint32_t)kind, (uint32_t)key) != nullptr;
}

bool BTLCMD::ApplyReactions(COMMAND_RESULT* result) {
  UNIT_STATUS* unit = result ? result->unit : nullptr;
  const PLAYER_UNIT* player = unit && !unit->IsEnemy() ? dynamic_cast<const PLAYER_UNIT*>(unit) : nullptr;
  const BtEquip* guard = player ? player->GetEquippedRecord(kGuardSlot) : nullptr;
  if (guard) {
    const BalancerData& balance = *Balancer();
    const uint32_t attacker = m_user && m_user->GetRecord() ? m_user->GetRecord()->unitFlags : 0u;
    float factor = 1.0f;
    if ((guard->head.actionFlags & ACTION_FLAG_GUARD_A) && (attacker & kGuardAgainstA))
      factor = std::min(factor, balance[BAL_ACCESSORY_GUARD_A]);
    if ((guard->head.actionFlags & ACTION_FLAG_GUARD_B) && (attacker & kGuardAgainstB))
      factor = std::min(factor, balance[BAL_ACCESSORY_GUARD_B]);
    if (factor != 1.0f) {
      if (result->change[VITAL_HP] < 0.0f)
        result->change[VITAL_HP] *= factor;
      else if (result->change[VITAL_MP] < 0.0f)
        result->change[VITAL_MP] *= factor;
    }
  }
  return COMMAND::ApplyReactions(result);
}

bool BTLCMD::PayCost() {
  if (m_paid) return true;
  const bool paid = COMMAND::PayCost();
  if (m_magic && m_magic->battleEvent != 0 && battle_)
    battle_->PostScriptEvent(kMagicScript, kMagicLabel, m_magic->battleEvent);
  return paid;
}

bool BTLCMD::CanExecute() const {
  BATTLEUNIT* actor = ActorUnit();
  if (!m_action || !actor || !actor->CanUseAction(m_action)) return false;
  if (m_magic && m_user && !m_user->IsEnemy() && (m_user->GetStatusBits() & STATUS_BIT_NO_MAGIC)) return false;
  return true;
}

bool BTLCMD::AcceptsAffect(const BtAffect* affect, COMMAND_RESULT* result) {
  if (!m_action) return true;
  if (affect && (affect->type == kAffectGuard || affect->type == kAffectEscape)) return true;
  UNIT_STATUS* unit = result ? result->unit : nullptr;
  if (!FilterRulesApply(m_action, m_user, unit)) return true;
  if ((m_action->reactionFlags & AFFECT_FILTER_KIND_A) && HasKindOn(unit, kConditionBlockA)) return false;
  return true;
}

bool BTLCMD::AdjustAffect(const BtAffect* affect, COMMAND_RESULT* result, float& scale) {
  if (!m_action) return false;
  if (affect && affect->type == kAffectGuard) return true;
  if (affect && affect->type == kAffectEscape)
    return !(battle_ && (battle_->GetGroupHeader()[BATTLE_GROUP_FLAGS] & BATTLE_GROUP_FLAG_NO_ESCAPE));
  if (!CanExecute()) return false;
  UNIT_STATUS* unit = result ? result->unit : nullptr;
  if (FilterRulesApply(m_action, m_user, unit)) {
    const uint32_t f = m_action->reactionFlags;
    const int32_t element = GetElement();
    if ((f & AFFECT_FILTER_KIND_A) && HasKindOn(unit, kConditionBlockA)) return false;
    if ((f & AFFECT_FILTER_KIND_B) && HasKindOn(unit, kConditionBlockB)) return false;
    if ((f & AFFECT_FILTER_KIND_B) && (f & AFFECT_FILTER_KIND_C) && HasCondition(unit, kConditionElementBlock, element))
      return false;
    BATTLEUNIT* b = UnitOf(unit);
    if (BTLUNITCONDITION* c = b ? b->GetConditions().Find(kConditionElementScale, (uint32_t)element) : nullptr)
      scale *= std::clamp(c->GetValue(), 0.0f, 1.0f);
  }
  return true;
}
