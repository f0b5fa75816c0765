// COMMAND: the reactions of abilities to a hit, the cost of the action and the application of
// the results to the units.
#include <cmath>

#include "engine/random.h"
#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules/unit_status.h"

namespace {

const int32_t kReactionStatusAffects[REACTION_STATUS_COUNT] = {0, 450000, 450010, 450020, 450030, 450040};

// The entries of one condition kind, copied: using up a gem may rebuild the unit's lists.
CONDITION_LIST Conditions(UNIT_STATUS* unit, int32_t kind) {
  const CONDITION_LIST* list = unit ? unit->GetConditions(kind) : nullptr;
  return list ? *list : CONDITION_LIST();
}

void UseUpGem(UNIT_STATUS* owner, const CONDITION_ENTRY& e) {
  if (owner && e.ability && AbilityUsesUpGem(e.ability)) owner->UseGem(e.GemId(), e.slot, e.group, nullptr);
}

}  // namespace

int32_t ReactionStatusAffectId(int32_t index) {
  return index >= 0 && index < REACTION_STATUS_COUNT ? kReactionStatusAffects[index] : 0;
}

bool COMMAND::ApplyReactions(COMMAND_RESULT* result) {
  if (!result || !result->HasFlag(RESULT_FLAG_DAMAGED) || !m_user) return true;
  UNIT_STATUS* target = result->unit;
  COMMAND_RESULT* userResult = GetUserResult();
  const STAT_BUNDLE& userStats = m_user->GetEffectiveStats();
  const STAT_BUNDLE& targetStats = target->GetEffectiveStats();
  auto passes = [&](const CONDITION_ENTRY& e) {
    bool shared = false;
    return e.ability && HitTest(e.ability, result, userStats, targetStats, shared, false) == HIT_YES;
  };
  // The vital whose change is a loss: HP first, then MP; -1 for none.
  auto lossVital = [&]() {
    if (result->change[VITAL_HP] < 0.0f) return (int)VITAL_HP;
    if (result->change[VITAL_MP] < 0.0f) return (int)VITAL_MP;
    return -1;
  };

  if (result->HasFlag(RESULT_FLAG_CONTACT)) {
    // Drain: the user takes back a share of the loss.
    for (const CONDITION_ENTRY& e : Conditions(m_user, CONDITION_DRAIN)) {
      if (!passes(e)) continue;
      const int w = lossVital();
      if (w < 0) continue;
      if (userResult) {
        userResult->change[w] += -result->change[w] * (float)AbilityPercent(e.ability) / 100.0f;
        userResult->hit = HIT_YES;
        userResult->SetFlag(RESULT_FLAG_DRAINED);
      }
      UseUpGem(m_user, e);
      break;
    }
    // Reflect: the user loses a share of what it dealt.
    for (const CONDITION_ENTRY& e : Conditions(target, CONDITION_REFLECT)) {
      if (!passes(e)) continue;
      const int w = lossVital();
      if (w < 0) continue;
      if (userResult) {
        userResult->change[w] += (float)AbilityPercent(e.ability) * result->change[w] / 100.0f;
        userResult->hit = HIT_YES;
        userResult->SetFlag(RESULT_FLAG_DAMAGED);
      }
      UseUpGem(target, e);
      break;
    }
    if (!target->HasUnitFlagB()) {
      // Inflict status: the first ability with a status of the table that passes.
      for (const CONDITION_ENTRY& e : Conditions(m_user, CONDITION_INFLICT_STATUS)) {
        if (!e.ability) continue;
        const int32_t id = ReactionStatusAffectId(AbilityParameter(e.ability));
        if (id == 0 || !passes(e)) continue;
        result->SetFlag(RESULT_FLAG_STATUS);
        if (const BtAffect* status = FindBtAffect(id)) result->statusAffects.push_back(status);
        UseUpGem(m_user, e);
        break;
      }
      // Random status: every ability that passes adds one status drawn from 1 to 7.
      for (const CONDITION_ENTRY& e : Conditions(m_user, CONDITION_RANDOM_STATUS)) {
        if (!passes(e)) continue;
        result->SetFlag(RESULT_FLAG_STATUS);
        const int32_t lo = 1, hi = 8;
        const int32_t id = ReactionStatusAffectId(RandomBetween(lo, hi));
        if (id != 0)
          if (const BtAffect* status = FindBtAffect(id)) result->statusAffects.push_back(status);
      }
    }
  }

  if (result->HasFlag(RESULT_FLAG_ELEMENTAL)) {
    const int32_t element = GetElement();
    const int32_t kinds[3] = {CONDITION_RESIST, CONDITION_NULLIFY, CONDITION_ABSORB};
    for (int32_t kind : kinds) {
      for (const CONDITION_ENTRY& e : Conditions(target, kind)) {
        if (!e.ability || AbilityParameter(e.ability) != element || !passes(e)) continue;
        const int w = lossVital();
        if (w < 0) continue;
        if (kind == CONDITION_RESIST) {
          result->change[w] = (float)AbilityPercent(e.ability) * result->change[w] / 100.0f;
        } else if (kind == CONDITION_NULLIFY) {
          result->change[w] = 0.0f;
          result->SetFlag(RESULT_FLAG_BLOCKED);
        } else {
          result->change[w] = -result->change[w];
        }
        UseUpGem(target, e);
        if (kind == CONDITION_ABSORB) return true;
        break;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Cost

bool COMMAND::CanPayCost() {
  const DEBUG_PLAYER_FLAGS& debug = GetDebugPlayerFlags();
  if (m_magic && !debug.FreeMagic()) {
    if (!m_user || m_user->GetMp().current < MagicCost(false)) return false;
    // The gem of a magic must be socketed; only a player unit has sockets to ask.
    if (PLAYER_UNIT* player = UserAsPlayer()) {
      const int32_t state = player->FindGemState((int32_t)m_magic->gemId, -1, -1);
      if (state != 0 && state != 1) return false;
    }
  }
  if (m_technique && !debug.FreeTechniques()) {
    if (!m_user || m_user->GetMp().current < m_technique->mpCost) return false;
  }
  if (m_item && !debug.FreeItems()) {
    if (GetPlayerData().GetItemCount(m_item->head.id) < 1) return false;
  }
  return true;
}

bool COMMAND::PayCost() {
  if (m_paid) return true;
  m_paid = true;
  if (m_magic && m_user) {
    m_user->UseGem((int32_t)m_magic->gemId, -1, -1, nullptr);
    m_user->SetMp(m_user->GetMp().current - MagicCost(true), false);
    if (m_user->GetSide() == 0)
      if (PLAYER_UNIT* player = UserAsPlayer()) player->GetGemLevels().GrowByMagic(m_magic, 1);
  }
  if (m_technique && m_user) m_user->SetMp(m_user->GetMp().current - m_technique->mpCost, false);
  if (m_item && m_item->consumed) GetPlayerData().AddItemCount(m_item->head.id, -1, false);
  return true;
}

// ---------------------------------------------------------------------------------------
// Application

bool COMMAND::Apply() {
  PayCost();
  if (m_applied) return false;
  m_applied = true;
  for (size_t i = 0; i < m_results.size(); ++i) {
    COMMAND_RESULT* r = m_results[i];
    if (!r || !r->unit) continue;
    UNIT_STATUS* unit = r->unit;
    r->aliveBefore = !unit->IsOutOfAction();
    r->pinchBefore = unit->IsInPinch();
    // The user's own result is written only when something marked it hit.
    if (r->hit == HIT_YES || i != 0) {
      if (r->HasFlag(RESULT_FLAG_GUARD)) unit->SetGuarding(true);
      if (r->HasFlag(RESULT_FLAG_HIT_TEST)) unit->SetHitTestFlag(true);
      if (r->HasFlag(RESULT_FLAG_DEFER)) unit->SetDeferred(true);
      if (!r->IsBlocked()) {
        const VITALS current = unit->GetVitals();
        float v[2] = {current.GetHp(), current.GetMp()};
        for (int w = 0; w < 2; ++w) {
          if (r->absoluteSet[w] && !std::isnan(r->absolute[w]))
            v[w] = r->absolute[w];
          else
            v[w] = v[w] + r->change[w];
        }
        if (!r->aliveBefore && !r->HasFlag(RESULT_FLAG_REVIVE)) {
          // A fallen unit is raised only by a revive: nothing is written.
          for (int w = 0; w < 2; ++w) {
            r->absoluteSet[w] = false;
            r->absolute[w] = 0.0f;
            r->change[w] = 0.0f;
          }
        } else {
          unit->SetVitals(v, false);
        }
      }
    }
    r->aliveAfter = !unit->IsOutOfAction();
    r->pinchAfter = unit->IsInPinch();
  }
  return true;
}
