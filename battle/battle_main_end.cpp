// BATTLEMAIN's end: the outcome into variable 9 (Finish), the rewards given to the party once
// per battle (ComputeResults) and the tear-down of the battle's objects (Finalize).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_unit_status.h"
#include "battle/btl_condition_list.h"
#include "battle/delayed_popup.h"
#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/random.h"
#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules/unit_status.h"
#include "script/script_machine.h"
#include "script/story_state.h"
#include "sprite/billboard_texture_cache.h"

namespace {

// Drop kinds.
enum : int32_t { DROP_GEM_LIST0 = 0, DROP_GEM_LIST1 = 1, DROP_ITEM = 2 };
// A drop of this probability or more needs no draw.
constexpr float kSureDrop = 100.0f;
// The condition kind of the abilities that change gained experience.
constexpr int32_t kExperienceAbility = 16;
// Shares of experience: an able member takes three, a fallen one two.
constexpr int32_t kAbleShares = 3;
constexpr int32_t kFallenShares = 2;

// A sum of table values held in the 32-bit range.
int32_t Saturated(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

TARGET_SPEC Query(uint32_t mask) { return TARGET_SPEC(nullptr, mask, false, true, false); }

bool IsResultLine(int32_t id) { return id >= 1 && id < kResultUnitLines; }

// Takes the capped units out of the list.
void RemoveCapped(BTLUNIT_LIST& list) {
  for (int32_t i = list.Size() - 1; i >= 0; --i)
    if (IsRewardCapped(list.GetAt(i))) list.RemoveAt(i, false);
}

}  // namespace

bool BATTLEMAIN::Finish(int32_t outcome, bool force) {
  if (outcome == BATTLE_OUTCOME_UNDECIDED) return false;
  if (!force && m_Outcome != BATTLE_OUTCOME_UNDECIDED) return false;
  m_Outcome = outcome == BATTLE_OUTCOME_ABORT ? BATTLE_OUTCOME_UNDECIDED : outcome;
  SetVar(STORY_VAR_RESULT, (uint32_t)m_Outcome);
  m_ResultPending = true;
  RequestEnd();
  return true;
}

void BATTLEMAIN::GiveDrops(const BtEnemy* record) {
  PlayerData& party = GetPlayerData();
  for (const BtDrop& drop : record->drops) {
    if (drop.id == 0 || drop.count < 1 || !(drop.probability > 0.0f)) continue;
    RESULTCOUNTS* before = nullptr;
    RESULTCOUNTS* after = nullptr;
    if (drop.kind == DROP_GEM_LIST0 || drop.kind == DROP_GEM_LIST1) {
      const BtGem* gem = FindBtGem((int32_t)drop.id);
      if (!gem || !(gem->listMask & (uint32_t)(drop.kind + 1))) continue;
      before = drop.kind == DROP_GEM_LIST0 ? &m_Results.before.gems0 : &m_Results.before.gems1;
      after = drop.kind == DROP_GEM_LIST0 ? &m_Results.after.gems0 : &m_Results.after.gems1;
    } else if (drop.kind == DROP_ITEM) {
      if (!FindEquipOrItem((int32_t)drop.id)) continue;
      before = &m_Results.before.items;
      after = &m_Results.after.items;
    } else {
      continue;
    }
    const int32_t id = (int32_t)drop.id;
    // Pieces beyond what the stock can take change nothing: the roll stops once the count has
    // reached the stock's cap (a table's count may be as large as 2^31 - 1).
    const int32_t cap = drop.kind == DROP_ITEM ? ITEM_STOCK_CAP : GEM_STOCK_CAP;
    int32_t dropped = 0;
    for (int32_t piece = 0; piece < drop.count; ++piece) {
      if (!(drop.probability >= kSureDrop) && !((float)RandomIndex(100) < drop.probability)) continue;
      if ((*before)[id] == (*after)[id]) {
        // The first piece of this id: both lines start from the party's stock.
        const int32_t stock = drop.kind == DROP_ITEM ? party.GetItemCount(id)
                                                     : party.GetGemCount(GEM_SOCKET(drop.id, (uint32_t)drop.kind));
        (*before)[id] = stock;
        (*after)[id] = stock;
      }
      (*after)[id] += 1;
      ++dropped;
      if ((*after)[id] >= cap) break;
    }
    // The first entry that drops anything is the enemy's drop.
    if (dropped > 0) break;
  }
}

bool BATTLEMAIN::ComputeResults() {
  if (m_Results.computed) return false;
  m_Results.Reset();
  m_Results.computed = true;
  PlayerData& party = GetPlayerData();

  BTLUNIT_LIST players;
  CollectParticipantsIf(players, Query(TARGET_ALL_PLAYERS));
  for (UNIT_STATUS* status : players) {
    if (BATTLEUNIT* unit = status->GetBattleUnit()) unit->GetConditions().Clear(false);
    status->SetBonusStats(ZeroStatBundle(), false);
    if (IsResultLine(status->GetId())) m_Results.before.units[status->GetId()].Record(status);
  }
  m_Results.before.money = party.GetMoney();
  if (!m_Victory) {
    m_Results.after = m_Results.before;
    return false;
  }

  // Money, experience and drops of the fallen enemies; an escaped one gives nothing. The sums
  // of the table's values are kept wide and held in the 32-bit range.
  int64_t moneySum = 0;
  int64_t experienceSum = 0;
  BTLUNIT_LIST fallen;
  CollectParticipantsIf(fallen, Query(TARGET_FALLEN_ENEMIES));
  for (UNIT_STATUS* status : fallen) {
    if (status->IsEscaped() || !status->IsEnemy()) continue;
    const BtEnemy* record = static_cast<BTLUNIT_STATUS*>(status)->GetEnemyRecord();
    if (!record) continue;
    if (record->money > 0) moneySum += record->money;
    if (record->experience > 0) {
      int64_t x = record->experience;
      const int32_t level = status->GetLevelInt();
      const int32_t base = record->head.baseLevel;
      if (record->experiencePerLevel != 0.0f && level != base)
        x += SaturatingToInt((float)((int64_t)level - base) * record->experiencePerLevel);
      experienceSum += x;
    }
    GiveDrops(record);
  }

  m_Results.after.money = Saturated((int64_t)m_Results.before.money + Saturated(moneySum));
  party.SetMoney(m_Results.after.money, false);
  for (const auto& [id, count] : m_Results.after.gems0) party.SetGemCount(GEM_SOCKET((uint32_t)id, 0), count, false);
  for (const auto& [id, count] : m_Results.after.gems1) party.SetGemCount(GEM_SOCKET((uint32_t)id, 1), count, false);
  for (const auto& [id, count] : m_Results.after.items) party.SetItemCount(id, count, false);

  // Experience: three shares for each member able to act, two for each fallen one.
  BTLUNIT_LIST able, down;
  CollectParticipantsIf(able, Query(TARGET_ABLE_PLAYERS));
  CollectParticipantsIf(down, Query(TARGET_FALLEN_PLAYERS));
  RemoveCapped(able);
  RemoveCapped(down);
  const int32_t shares = kAbleShares * able.Size() + kFallenShares * down.Size();
  if (shares > 0) {
    // Held in 32 bits like the sums: with no able member taking a share (shares = 2: one
    // fallen member) the able members' three parts come to 3 x sum / 2, beyond 2^31 - 1 for a
    // sum near it (a gain nobody takes then, but its conversion must stay defined).
    const double share = (double)Saturated(experienceSum) / (double)shares;
    const int32_t ableGain = Saturated((int64_t)std::trunc((double)kAbleShares * share));
    const int32_t downGain = Saturated((int64_t)std::trunc((double)kFallenShares * share));
    for (BTLUNIT_LIST* list : {&able, &down}) {
      const int32_t gain = list == &able ? ableGain : downGain;
      for (UNIT_STATUS* status : *list) {
        const int32_t id = status->GetId();
        if (!IsResultLine(id) || status->IsEnemy()) continue;
        PLAYER_UNIT* member = static_cast<PLAYER_UNIT*>(status);
        const int32_t level = member->GetLevelInt();
        const int32_t g = SaturatingToInt(member->ApplyConditionPercent(kExperienceAbility, (float)gain));
        member->AddExp(Saturated((int64_t)member->GetExperienceInt() + g));
        if (member->GetLevelInt() > level) {
          const VITALS& maxima = member->GetMaxVitals();
          const float full[2] = {maxima.GetHp(), maxima.GetMp()};
          member->SetVitals(full, false);
        }
        m_Results.after.units[id].Record(member);
      }
    }
  }
  return true;
}

void BATTLEMAIN::Finalize() {
  if (m_ResultPending) {
    m_ResultPending = false;
    SetVar(STORY_VAR_RESULT, (uint32_t)m_Outcome);
    ComputeResults();
  }
  m_EquipWatcher.Abort();
  m_FormationWatcher.Abort();
  for (DELAYEDPOPUP* popup : m_DelayedPopups) delete popup;
  m_DelayedPopups.clear();
  m_CmdManager.Stop();
  // Also what a manager that never started holds: its commands go while the panels they may
  // have written to still stand.
  m_CmdManager.Clear(BTLCMD_GROUP_ALL);

  // Every participant leaves with its battle flags cleared and at least 1 HP.
  while (m_Participants.Size() > 0) {
    UNIT_STATUS* status = m_Participants.RemoveAt(m_Participants.Size() - 1, false);
    if (!status) continue;
    status->SetStatusBits(0);
    status->SetEscaped(false);
    status->SetGuarding(false);
    status->SetDeferred(false);
    if (status->GetHp().current < 1.0f) status->SetHp(1.0f, false);
    status->SetCovered(0);
    if (BATTLEUNIT* unit = status->SetBattleUnit(nullptr)) {
      unit->Stop();
      unit->Release();
    }
  }
  m_EnemyStatuses.Clear(true);

  m_Turn.Stop();
  m_ComboCounter.Stop();
  m_NamePanel.Stop();
  m_StatusPanel.Stop();
  m_VoiceManager.Stop();

  if (g_D3DApplication) g_D3DApplication->D3D_SetTexture(0, nullptr);
  UnloadField();
  if (m_pShadowTexture) {
    m_pShadowTexture->Release();
    m_pShadowTexture = nullptr;
  }
  m_CameraSystem.Stop();
  BillboardTextureCache::Instance()->ReleaseAll();
  SCENE_BASE::Finalize();
}
