// The after-effect phase: what happens between turns, settled at its start.
#include "battle/after_effect_phase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/btl_condition_list.h"
#include "battleview/hud/popup.h"
#include "rules/balancer.h"
#include "rules/stat_bundle.h"
#include "rules/unit_status.h"

namespace {

// Regeneration: the starting rates (fractions of the maximum) and minimum gains of HP and MP,
// and the ability kind that raises them.
constexpr float kStartRate[2] = {0.0f, 0.025f};
// Index 0 is HP and 1 is MP; because HP's starting rate is 0, HP regenerates only when an ability
// raises its rate.
constexpr float kStartMinimum[2] = {0.0f, 1.0f};
constexpr int32_t kRegenerationAbility = 19;
// The number pop-ups of the changes: style, the first delay, the step between the HP and the
// MP pop-ups, their timing.
constexpr int32_t kPopupStyle = 2;
constexpr double kFirstDelay = 0.5;
constexpr double kDelayStep = 0.5;
constexpr POPUPTIMING kChangeTiming = {0.7, 0.3, 0.2, 1.0f};
// The timer: set high when pop-ups were made; the phase counts it up to 1.0.
constexpr double kTimerWithPopups = 100.0;
constexpr double kTimerEnd = 1.0;

// A participant and its whole-number change of HP or MP.
struct CHANGE {
  UNIT_STATUS* unit;
  int32_t value;
};

}  // namespace

// A chain above 1 sets the bonus, unless it is below the previous one while a run is on. The first
// chain of 1 or less keeps the bonus and ends the run, and the next one zeroes it. Chains 3, 2, 1,
// 1 give 3, 3, 3, 0; chains 2, 4 give 2, 4.
int32_t CHAINBONUS::Next(int32_t chain) {
  if (chain > 1) {
    if (chain < previous) {
      if (running == 0) running = bonus = chain;
    } else {
      running = bonus = chain;
    }
    previous = chain;
  } else if (running != 0) {
    running = 0;
    previous = 0;
  } else {
    bonus = running = previous = 0;
  }
  return bonus;
}

AFTEREFFECTPHASE::AFTEREFFECTPHASE(BATTLEMAIN* battle, BATTLETURN* turn, bool final)
    : BATTLEPHASE(battle, turn, PHASE_AFTEREFFECT), final_(final) {
  // The phase is done from construction; OnUpdate sets this again once the timer reaches its end.
  SetDone(true);
}

void AFTEREFFECTPHASE::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }

void AFTEREFFECTPHASE::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool AFTEREFFECTPHASE::OnUpdate(const FRAMETIME& t) {
  timer_ += t.step;
  if (timer_ >= kTimerEnd) SetDone(true);
  return true;
}

void AFTEREFFECTPHASE::GiveChainBonus(const std::vector<BTLCMD*>& done) {
  const float recovery = (*Balancer())[BAL_CHAIN_MP_RECOVERY];
  CHAINBONUS chain;
  for (BTLCMD* command : done) {
    if (!command) continue;
    const int32_t bonus = chain.Next(command->GetMaxChain());
    UNIT_STATUS* user = command->GetUser();
    if (bonus <= 1 || !user || user->IsOutOfAction()) continue;
    const UNIT_STATUS::VITAL_PAIR mp = user->GetMp();
    // Example: bonus 3, maximum MP 100 and balance value 0.1 give 2 x 100 x 0.1 = 20, which is
    // above the floor of 3, so the user regains 20 MP.
    const float amount = (float)(bonus - 1) * mp.maximum * recovery;
    user->SetMp(mp.current + std::max(amount, (float)bonus), false);
    user->GrowSocketedGems(bonus);
  }
}

bool AFTEREFFECTPHASE::OnStart() {
  BATTLEMAIN* battle = GetBattle();
  battle->GetGlobalConditions().TickAll(true);

  BTLUNIT_LIST participants;
  battle->CollectAllParticipants(participants);
  // These values are taken before the chain bonus, so its MP gains also appear in the pop-ups.
  std::vector<float> hpBefore, mpBefore;
  for (UNIT_STATUS* u : participants) {
    hpBefore.push_back(u ? u->GetHp().current : 0.0f);
    mpBefore.push_back(u ? u->GetMp().current : 0.0f);
  }

  std::vector<BTLCMD*> done;
  battle->GetCommandManager().TakeCommands(done, BTLCMD_GROUP_DONE, false);
  GiveChainBonus(done);

  // Timed conditions tick only while the battle is undecided, and never in the final phase.
  const bool undecided = GetTurn()->GetOutcome() == BATTLE_OUTCOME_UNDECIDED;
  for (UNIT_STATUS* u : participants) {
    BATTLEUNIT* unit = u ? u->GetBattleUnit() : nullptr;
    if (!unit) continue;
    BTLCONDITIONLIST& conditions = unit->GetConditions();
    // A fallen unit loses every condition and its bonus stats.
    if (u->IsOutOfAction()) {
      conditions.Clear(false);
      u->SetBonusStats(ZeroStatBundle(), false);
      continue;
    }
    if (undecided) {
      if (conditions.IsEmpty()) {
        u->SetBonusStats(ZeroStatBundle(), false);
      } else if (!final_) {
        STAT_BUNDLE bundle(ZeroStatBundle());
        if (conditions.TickAll(&bundle, true)) {
          const float dHp = bundle.GetVitals().GetHp();
          const float dMp = bundle.GetVitals().GetMp();
          // The tick's HP and MP drift is taken out of the bonus stats and added to the current
          // values instead; a drift of -12 HP lowers HP by 12.
          bundle.SetHp(0.0f, false);
          bundle.SetMp(0.0f, false);
          u->SetBonusStats(bundle.GetValues(), false);
          const float hp = u->GetHp().current + dHp;
          const float mp = u->GetMp().current + dMp;
          u->SetHp(hp, false);
          u->SetMp(mp, false);
        } else {
          u->SetBonusStats(ZeroStatBundle(), false);
        }
      }
    }

    // Regeneration, only for the living: a unit that the tick above took out of action stays
    // down (no MP over its fallen body, no HP regeneration lifting it back up).
    if (u->IsOutOfAction()) continue;
    float rate[2] = {kStartRate[0], kStartRate[1]};
    float minimum[2] = {kStartMinimum[0], kStartMinimum[1]};
    if (const CONDITION_LIST* abilities = u->GetConditions(kRegenerationAbility)) {
      for (const CONDITION_ENTRY& e : *abilities) {
        if (!e.ability) continue;
        // The ability parameter picks HP (0) or MP (1); any other value is ignored.
        const int32_t i = AbilityParameter(e.ability);
        if (i != 0 && i != 1) continue;
        const float a = (float)AbilityPercent(e.ability);
        const float b = (float)AbilityMinimum(e.ability);
        const float x = a / 100.0f;
        // MP example: percent 5 with minimum 50 gives x 0.05 against y 0.0125, so the rate grows
        // by 0.05. Percent 0 with minimum 200 makes y 0.05 win, and the minimum grows by 2, to 3.
        // For HP, y is 0, so only the percent counts.
        const float y = b * kStartRate[i] / 100.0f;
        if (x > y) {
          rate[i] += x;
        } else {
          rate[i] += y;
          minimum[i] += b * minimum[i] / 100.0f;
        }
        // An ability that uses up a gem spends it on every regeneration, whichever branch applied.
        if (AbilityUsesUpGem(e.ability)) u->UseGem(e.GemId(), e.slot, e.group, nullptr);
      }
    }
    for (int32_t i = 0; i < 2; ++i) {
      if (rate[i] == 0.0f) continue;
      const UNIT_STATUS::VITAL_PAIR v = u->GetVitalAt(i);
      // The gain is the larger of maximum x rate and the minimum (at least 1): maximum MP 40 at
      // rate 0.025 gains 1, and maximum 200 gains 5.
      const float next = std::max(v.current + v.maximum * rate[i], v.current + std::max(minimum[i], 1.0f));
      u->SetVitalAt(i, next, false);
    }
  }

  // The changes as pop-ups: the HP ones first, the MP ones half a second later.
  std::vector<CHANGE> hpChanges, mpChanges;
  for (int32_t i = 0; i < participants.Size(); ++i) {
    UNIT_STATUS* u = participants.GetAt(i);
    if (!u) continue;
    // Both values are truncated before the difference, so a move from 10.4 to 10.9 shows no
    // pop-up.
    const int32_t dHp = (int32_t)std::trunc(u->GetHp().current) - (int32_t)std::trunc(hpBefore[(size_t)i]);
    const int32_t dMp = (int32_t)std::trunc(u->GetMp().current) - (int32_t)std::trunc(mpBefore[(size_t)i]);
    if (dHp != 0) hpChanges.push_back({u, dHp});
    if (dMp != 0) mpChanges.push_back({u, dMp});
  }
  // An empty list adds no delay, so MP pop-ups without any HP ones start at 0.5.
  double delay = kFirstDelay;
  for (const std::vector<CHANGE>* list : {&hpChanges, &mpChanges}) {
    if (list->empty()) continue;
    for (const CHANGE& c : *list) battle->AddPopupA(c.unit, (float)c.value, kPopupStyle, delay, kChangeTiming, nullptr);
    delay += kDelayStep;
  }

  // Revival happens only while the battle is undecided. Its pop-ups use the delay left after both
  // lists, 1.5 when both had changes.
  if (undecided) {
    for (UNIT_STATUS* u : participants) {
      BATTLEUNIT* unit = u ? u->GetBattleUnit() : nullptr;
      if (!unit || !u->IsOutOfAction()) continue;
      float hp = 0.0f;
      if (!u->ApplyRevive(&hp)) continue;
      battle->AddPopupA(u, hp, kPopupStyle, delay, kChangeTiming, nullptr);
      // The revived unit is put back into its idle stance.
      MOTIONREQUEST idle{0, 0};
      unit->RequestStance(*unit->GetIdleStance(&idle));
    }
  }
  // Revival pop-ups on their own leave the timer at 0.
  timer_ = hpChanges.empty() && mpChanges.empty() ? 0.0 : kTimerWithPopups;
  return true;
}
