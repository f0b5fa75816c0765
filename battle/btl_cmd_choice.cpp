// Element chains and the choices a command makes when its turn comes: the chain count of each
// result, the automatic choice of action and target for units without a command (enemies, and
// units that no longer obey), the healing rule of one enemy pair, and the rule that lets some
// enemies wait for a partner's command so as to chain after it.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "engine/random.h"
#include "rules/action_records.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/element.h"
#include "rules/record_set.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"

namespace {

// Action flags (the flag word at byte 80) read here.
constexpr uint32_t kActionSingleTarget = 0x10;
constexpr uint32_t kActionHealing = 0x20;
constexpr uint32_t kActionChainCapable = 0x210;
// The status bit of a unit that no longer obeys: it ignores chains and target preferences.
constexpr uint32_t kStatusUncontrolled = 0x20;
constexpr int32_t kChoiceAttempts = 30;

// Records of the game data with rules of their own: the enemy that waits for its partner
// (35, partner 501), its opening action and the set of actions it may chain before the
// partner, and the pair of enemies that heal each other.
constexpr int32_t kWaitingEnemy = 35;
constexpr int32_t kWaitingPartner = 501;
constexpr int32_t kWaitingOpening = 3590;
constexpr uint32_t kWaitingLeadSet = 3510;
constexpr int32_t kPairFirst = 102;
constexpr int32_t kPairSecond = 103;
// The element selector that picks no member of an element set.
constexpr int kNoElementSelector = 6;

// The pair's healing thresholds (ratios of current to maximum HP).
constexpr float kPairSecondHealsBelow = 0.6f;
constexpr float kPairFirstHealsBelow = 0.4f;
constexpr float kPairAloneHealsBelow = 0.5f;

// A shuffle with the game's generator: every position from the second on trades places with
// a position drawn up to it.
template <class T>
void ShuffleWithGame(std::vector<T>& items) {
  const int32_t n = (int32_t)items.size();
  for (int32_t i = 1; i < n; ++i) {
    const int32_t j = RandomIndex(i + 1);
    std::swap(items[(size_t)i], items[(size_t)j]);
  }
}

float HpRatio(UNIT_STATUS* unit) { return unit ? unit->GetHpRatio() : 0.0f; }

bool IsHpFull(UNIT_STATUS* unit) {
  if (!unit || unit->IsEscaped()) return false;
  const UNIT_STATUS::VITAL_PAIR hp = unit->GetHp();
  return hp.current >= hp.maximum;
}

// The usable candidates of one weight, and those among them that would chain.
struct WEIGHTGROUP {
  int32_t weight = 0;
  std::vector<const BtActionHead*> actions;
  std::vector<const BtActionHead*> chaining;
  int64_t Size() const { return (int64_t)actions.size() * weight; }
};

}  // namespace

BTLCMD* BTLCMD::GetPreviousCommand() const {
  return battle_ ? battle_->GetCommandManager().GetAt(0, BTLCMD_GROUP_DONE, true) : nullptr;
}

int32_t BTLCMD::CountChain(COMMAND_RESULT* result) {
  if (!result) return 0;
  int32_t chain = 1;
  bool chained = false;
  const BtActionHead* action = GetAction();
  BTLCMD* previous = GetPreviousCommand();
  if (IsCycleElement(result->element) && action && (action->reactionFlags & kActionChainCapable) && previous) {
    for (COMMAND_RESULT* p : previous->GetResults()) {
      if (!p || !p->HasFlag(RESULT_FLAG_CHAIN) || p->unit != result->unit || p->hit != HIT_YES) continue;
      if (!IsFollowingElement(result->element, p->element)) continue;
      chained = true;
      chain = std::max(chain, p->chainCount + 1);
    }
  }
  if (result->hit != HIT_YES) chain = 0;
  result->chained = chained;
  result->chainCount = chain;
  return chain;
}

const BtActionHead* BTLCMD::ChoosePairHeal(BTLCMD_VECTOR&, BTLCMD_VECTOR&) {
  UNIT_STATUS* self = GetUser();
  if (!self || !self->IsEnemy() || (self->GetId() != kPairFirst && self->GetId() != kPairSecond)) return nullptr;
  const int32_t draw = RandomIndex(100);
  if ((float)draw >= (*Balancer())[BAL_PAIR_RULE_CHANCE]) return nullptr;

  UNIT_LIST& participants = battle_->GetParticipants();
  const int32_t i103 = participants.FindById(kPairSecond, 0);
  const int32_t i102 = participants.FindById(kPairFirst, 0);
  BATTLEUNIT* u103 = i103 >= 0 ? battle_->GetParticipantUnit(i103) : nullptr;
  BATTLEUNIT* u102 = i102 >= 0 ? battle_->GetParticipantUnit(i102) : nullptr;
  bool heals = false;
  if (u103 && u102 && !u103->IsOutOfAction() && !u102->IsOutOfAction()) {
    const float r103 = HpRatio(u103->GetStatus());
    const float r102 = HpRatio(u102->GetStatus());
    if (self->GetId() == kPairSecond)
      heals = r103 > r102 && r102 < kPairSecondHealsBelow;
    else
      heals = r103 < r102 && r103 < kPairFirstHealsBelow;
  } else {
    heals = HpRatio(self) < kPairAloneHealsBelow;
  }
  if (!heals) return nullptr;

  BATTLEUNIT* unit = ActorUnit();
  ACTION_CANDIDATES candidates;
  if (!unit || !unit->GetCandidates(candidates)) return nullptr;
  ACTION_CANDIDATES healing;
  for (const BtActionHead* a : candidates)
    if (a && (a->reactionFlags & kActionHealing)) healing.push_back(a);
  if (healing.empty()) return nullptr;
  return healing[(size_t)RandomIndex((int32_t)healing.size())];
}

bool BTLCMD::ChooseAutoAction(BTLCMD_VECTOR& vector, BTLCMD_VECTOR& held) {
  UNIT_STATUS* self = GetUser();
  BATTLEUNIT* unit = ActorUnit();
  if (!self || !unit) return false;
  const bool uncontrolled = (self->GetStatusBits() & kStatusUncontrolled) != 0;
  BTLCMD* previous = GetPreviousCommand();

  // The weight groups, in the order in which their weights first appear.
  std::vector<WEIGHTGROUP> groups;
  int64_t total = 0;
  if (previous && !uncontrolled) {
    ACTION_CANDIDATES candidates;
    unit->GetCandidates(candidates);
    if (candidates.size() >= 2) {
      for (const BtActionHead* a : candidates) {
        if (!a || !unit->CanUseAction(a)) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [a](const WEIGHTGROUP& w) { return w.weight == a->weight; });
        if (g == groups.end()) {
          groups.push_back(WEIGHTGROUP{});
          groups.back().weight = a->weight;
          g = groups.end() - 1;
        }
        total += a->weight;
        g->actions.push_back(a);
        if (previous->HasTargetForNextElement(self->ResolveElement(a->element))) g->chaining.push_back(a);
      }
    }
  }

  const float markedChance = (*Balancer())[BAL_MARKED_TARGET_CHANCE];
  for (int32_t attempt = 0; attempt < kChoiceAttempts; ++attempt) {
    const BtActionHead* action = ChoosePairHeal(vector, held);
    if (!action && !groups.empty() && !uncontrolled) {
      int64_t r = RandomIndex((int32_t)std::min<int64_t>(total, INT32_MAX));
      for (const WEIGHTGROUP& g : groups) {
        if (r < g.Size()) {
          const std::vector<const BtActionHead*>& pool = g.chaining.empty() ? g.actions : g.chaining;
          action = pool[(size_t)RandomIndex((int32_t)pool.size())];
          break;
        }
        r -= g.Size();
      }
    }
    if (!action) {
      ACTION_CANDIDATES candidates;
      if (unit->GetCandidates(candidates)) {
        const bool anyHealing = std::any_of(candidates.begin(), candidates.end(), [](const BtActionHead* a) {
          return a && (a->reactionFlags & kActionHealing);
        });
        if (!uncontrolled && anyHealing) {
          BTLUNIT_LIST side;
          battle_->CollectParticipantsIf(side, TARGET_SPEC(self, TARGET_ABLE_PLAYERS, false, true, false));
          bool allFull = true;
          for (UNIT_STATUS* u : side)
            if (!IsHpFull(u)) allFull = false;
          if (allFull)
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [](const BtActionHead* a) { return a && (a->reactionFlags & kActionHealing); }),
                             candidates.end());
        }
        action = unit->ChooseAction(candidates);
      }
    }
    if (!action || !SetAction(action) || !GetAction() || GetAffects().empty() || !GetVisual()) continue;

    bool invert = false;
    if (uncontrolled) invert = RandomIndex(100) < 50;
    SetInverted(invert);
    if (!Prospect()) continue;

    if (!uncontrolled) {
      const uint32_t flags = GetAction()->reactionFlags;
      const int32_t element = GetElement();
      // Tries the preferred targets in a shuffled order; true at the first that is taken.
      auto tryPreferred = [this](std::vector<UNIT_STATUS*>& preferred) {
        ShuffleWithGame(preferred);
        for (UNIT_STATUS* u : preferred)
          if (Select(u)) return true;
        return false;
      };
      if (flags & kActionSingleTarget) {
        const int32_t draw = RandomIndex(100);
        if ((float)draw < markedChance) {
          std::vector<UNIT_STATUS*> marked;
          for (UNIT_STATUS* u : GetProspects())
            if (u && u->GetHitTestFlag()) marked.push_back(u);
          if (tryPreferred(marked)) return true;
        }
      }
      if ((flags & kActionSingleTarget) && IsCycleElement(element) && previous) {
        std::vector<UNIT_STATUS*> chaining;
        for (UNIT_STATUS* u : GetProspects())
          if (u && previous->TargetsUnitWithNextElement(element, u)) chaining.push_back(u);
        if (tryPreferred(chaining)) return true;
      }
      if (flags & kActionHealing) {
        std::vector<UNIT_STATUS*> weakest;
        float lowest = 0.0f;
        for (UNIT_STATUS* u : GetProspects()) {
          if (!u) continue;
          const float r = HpRatio(u);
          if (weakest.empty() || r < lowest) {
            weakest.clear();
            lowest = r;
          }
          if (r == lowest) weakest.push_back(u);
        }
        if (tryPreferred(weakest)) return true;
      }
    }
    if (Select(ChooseDefaultTarget())) return true;
  }
  return false;
}

BTLCMD* BTLCMD::FindCommandOfRecord(int32_t recordId, const BTLCMD_VECTOR& vector, const BTLCMD_VECTOR& held,
                                    bool* isNext) {
  if (isNext) *isNext = false;
  auto matches = [recordId](const BTLCMD* c) { return c && c->GetUser() && c->GetUser()->GetId() == recordId; };
  if (held.empty()) {
    for (size_t i = vector.size(); i-- > 0;) {
      if (!matches(vector[i])) continue;
      if (isNext) *isNext = i + 1 == vector.size();
      return vector[i];
    }
    return nullptr;
  }
  for (size_t i = 0; i < held.size(); ++i) {
    if (!matches(held[i])) continue;
    if (isNext) *isNext = i == 0;
    return held[i];
  }
  return nullptr;
}

bool BTLCMD::ShouldDefer(BTLCMD_VECTOR& vector, BTLCMD_VECTOR& held) {
  UNIT_STATUS* self = GetUser();
  if (!self || !self->IsEnemy()) return false;
  const int32_t id = self->GetId();
  bool isNext = false;

  if (id == kPairFirst || id == kPairSecond) {
    BTLCMD* partner = FindCommandOfRecord(id == kPairFirst ? kPairSecond : kPairFirst, vector, held, &isNext);
    return partner && !isNext;
  }
  if (id != kWaitingEnemy) return false;

  if (GetAction() && GetAction()->id == kWaitingOpening) return false;
  BTLCMD* previous = GetPreviousCommand();
  if (previous && previous->HasTargetForNextElement(self->GetElement())) return false;
  BTLCMD* partner = FindCommandOfRecord(kWaitingPartner, vector, held, &isNext);
  if (!partner) return false;
  if (!isNext) return true;
  const int32_t partnerElement = partner->GetUser() ? partner->GetUser()->GetElement() : ELEMENT_NONE;
  const int32_t own = self->GetElement();
  if (IsCycleElement(own) && IsFollowingElement(own, partnerElement)) return true;

  // An action after which the partner chains: the partner's element follows the action's.
  std::vector<const BtAction*> lead;
  ExpandRecordSet<BtAction>(lead, kWaitingLeadSet, &FindBtAction, kNoElementSelector);
  ShuffleWithGame(lead);
  for (const BtAction* a : lead) {
    if (!a || !IsCycleElement(partnerElement)) continue;
    if (!IsFollowingElement(partnerElement, self->ResolveElement(a->head.element))) continue;
    if (SetAction(&a->head) && Prospect() && Select(ChooseDefaultTarget())) return false;
    ClearAction();
  }
  return true;
}
