// Applying a battle command: the results written into the units, then the battle side unit by
// unit (conditions, escapes, stances, units leaving or coming back), the pop-ups and one voice.
#include <cmath>
#include <utility>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_condition_list.h"
#include "battle/btl_global_conditions.h"
#include "battleview/hud/popup.h"
#include "battleview/hud/voice_manager.h"
#include "rules/stat_bundle.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"

namespace {

// Every pop-up of a command: rise, hold, fade and lift; shown at once, without a sound.
constexpr POPUPTIMING kResultTiming = {0.7, 0.3, 0.2, 1.0f};
constexpr double kResultDelay = 0.0;
// Battle parts of the icon pop-ups: a level-up and a miss.
constexpr int32_t kPartLevelUp = 111;
constexpr int32_t kPartMiss = 13;
// Figure styles: 0 healing, 1 damage.
constexpr int32_t kStyleHealing = 0;
constexpr int32_t kStyleDamage = 1;

// The battle-wide affect and its words: slot, set flag, value, rate and repeats.
constexpr int32_t kAffectBattleWide = 42;
enum { WIDE_SLOT = 0, WIDE_SET = 1, WIDE_VALUE = 2, WIDE_RATE = 3, WIDE_REPEATS = 4 };

// Stances a result leaves its unit in.
constexpr int32_t kStanceStand = MOTION_STAND;
constexpr int32_t kStanceFaint = MOTION_FAINT;
constexpr int32_t kStanceFaintEx = MOTION_FAINTEX;
constexpr int32_t kStanceDamage = MOTION_DAMAGE;
// Shift kinds: leaving the scene, and an enemy coming back.
constexpr int32_t kShiftLeave = 0;
constexpr int32_t kShiftReturn = 2;

// Record ids of the notable units besides the group line's flag.
constexpr int32_t kNotableFirst = 20;
constexpr int32_t kNotableLast = 36;

// Voice kinds.
constexpr int32_t kVoiceLastFoe = 6;
constexpr int32_t kVoiceFoeDown = 11;
constexpr int32_t kVoicePinch = 9;
constexpr int32_t kVoiceFallen = 30;
// The voice of a newly set status bit (0 none).
constexpr int32_t kStatusVoices[kApplyStatusBits] = {0, 25, 27, 28, 24, 26, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The units still able to act on the other side than the actor.
constexpr uint32_t kOpponentsAble = 0x102;

bool IsNotable(UNIT_STATUS* u) {
  const int32_t id = u->GetId();
  return u->HasUnitFlagB() || (id >= kNotableFirst && id <= kNotableLast);
}

// The acting unit's own first result counts only when it hit; every later one counts.
bool IsConsidered(const COMMAND_RESULT* r, size_t index) { return r && (r->hit == HIT_YES || index != 0); }

}  // namespace

bool BTLCMD::Apply() {
  if (!COMMAND::Apply()) return false;
  ShowResults();

  // Battle-wide conditions.
  BTLGLOBALCONDITIONS& wide = battle_->GetGlobalConditions();
  for (const BtAffect* a : m_commandAffects) {
    if (!a || a->type != kAffectBattleWide) continue;
    if (a->parameter[WIDE_SET] != 0)
      wide.Set(a->parameter[WIDE_SLOT], a->parameter[WIDE_VALUE], a->parameter[WIDE_RATE], a->parameter[WIDE_REPEATS]);
    else
      wide.Remove(a->parameter[WIDE_SLOT]);
  }

  APPLYSUMMARY summary;
  for (size_t i = 0; i < m_results.size(); ++i) {
    COMMAND_RESULT* r = m_results[i];
    if (!IsConsidered(r, i) || !r->unit) continue;
    UNIT_STATUS* u = r->unit;
    BATTLEUNIT* b = u->GetBattleUnit();
    if (!b) continue;
    BTLCONDITIONLIST& conditions = b->GetConditions();

    if (r->aliveAfter) {
      const uint32_t before = u->GetStatusBits();
      conditions.ResultAll(this, *r);
      if (!r->statusAffects.empty()) {
        if (!r->HasFlag(RESULT_FLAG_BLOCKED))
          for (const BtAffect* message : r->statusAffects) conditions.HandleMessage(message, m_user, GetElement());
        if (!conditions.IsEmpty()) {
          STAT_BUNDLE bundle(ZeroStatBundle());
          if (conditions.TickAll(&bundle, false)) {
            bundle.AssignVitals(ZeroVitals().GetData(), false);
            u->SetBonusStats(bundle.GetValues(), false);
          }
        }
      }
      const uint32_t after = u->GetStatusBits();
      for (int32_t bit = 0; bit < kApplyStatusBits; ++bit) {
        const uint32_t mask = 1u << bit;
        if ((before & mask) || !(after & mask)) continue;
        summary.afflicted[bit].Add(u);
        summary.anyAfflicted = true;
        if (IsNotable(u)) summary.notable = true;
      }
    } else {
      conditions.Clear(false);
    }

    // An escape takes the unit out of the scene even though it is alive.
    if (r->HasFlag(RESULT_FLAG_SPECIAL) && r->hit == HIT_YES) {
      u->SetEscaped(true);
      b->OnEscaped(true);
      if (!b->IsShiftedOut()) b->ShiftOut(kShiftLeave);
    }

    const MOTIONREQUEST stance{r->aliveAfter ? kStanceStand : (u->IsEnemy() ? kStanceDamage : kStanceFaint), 0};
    if (BTLCMD_RESULT* br = AsBattleResult(r)) br->stance = stance;
    b->RequestStance(stance);

    if (r->aliveAfter) {
      if (r->aliveBefore && !r->pinchBefore && r->pinchAfter) {
        summary.pinched.Add(u);
        if (IsNotable(u)) summary.notable = true;
      }
      // A revived enemy comes back.
      if (!u->IsOutOfAction() && u->IsEnemy() && !b->IsInScene()) b->ShiftIn(kShiftReturn);
    } else {
      if (r->aliveBefore) {
        summary.anyFallen = true;
        summary.fallen.Add(u);
        if (IsNotable(u)) summary.notable = true;
      }
      if (r->HasFlag(RESULT_FLAG_SACRIFICE)) b->RequestStance(MOTIONREQUEST{kStanceFaintEx, 0});
      if (u->IsEnemy() && !b->IsShiftedOut()) b->ShiftOut(kShiftLeave);
    }
  }
  PlayFallVoice(summary);
  return true;
}

bool BTLCMD::PlayFallVoice(const APPLYSUMMARY& summary) {
  if (summary.notable && PlayVictimVoice(summary)) return true;
  if (summary.anyFallen) {
    BTLUNIT_LIST foes;
    battle_->CollectParticipantsIf(foes, TARGET_SPEC(m_user, kOpponentsAble, false, true, false));
    const int32_t kind = foes.Size() == 0 ? kVoiceLastFoe : kVoiceFoeDown;
    // An actor without that voice (an enemy has none) leaves the word to the victims.
    if (battle_->GetVoiceManager().Play(kind, m_user, nullptr)) return true;
  }
  if (!summary.notable && PlayVictimVoice(summary)) return true;
  return false;
}

bool BTLCMD::PlayVictimVoice(const APPLYSUMMARY& summary) {
  VOICEMANAGER& voices = battle_->GetVoiceManager();
  if (voices.PlayForAny(kVoiceFallen, summary.fallen, nullptr)) return true;
  if (voices.PlayForAny(kVoicePinch, summary.pinched, nullptr)) return true;
  if (!summary.anyAfflicted) return false;
  std::vector<std::pair<int32_t, const BTLUNIT_LIST*>> pairs;
  for (int32_t bit = 0; bit < kApplyStatusBits; ++bit)
    if (kStatusVoices[bit] != 0 && summary.afflicted[bit].Size() > 0)
      pairs.emplace_back(kStatusVoices[bit], &summary.afflicted[bit]);
  ShuffleWithRandomIndex(pairs.data(), (int32_t)pairs.size());
  for (const auto& [kind, units] : pairs)
    if (voices.PlayForAny(kind, *units, nullptr)) return true;
  return false;
}

bool BTLCMD::ShowResults() {
  if (resultsShown_) return false;
  resultsShown_ = true;
  const bool noPopups = m_visual && (m_visual->visualFlags & BTLCMD_VISUAL_NO_POPUPS);
  for (size_t i = 0; i < m_results.size(); ++i) {
    COMMAND_RESULT* r = m_results[i];
    if (!IsConsidered(r, i) || !r->unit) continue;
    UNIT_STATUS* u = r->unit;
    if (r->hit == HIT_YES && r->HasFlag(RESULT_FLAG_LEVEL_UP)) {
      if (!noPopups) battle_->AddPopupB(u, kPartLevelUp, kResultDelay, kResultTiming, nullptr);
    } else if (r->hit == HIT_YES &&
               (r->flags & (RESULT_FLAG_DAMAGED | RESULT_FLAG_RECOVERY | RESULT_FLAG_DRAINED)) != 0 &&
               (r->aliveBefore || r->HasFlag(RESULT_FLAG_REVIVE))) {
      float value;
      int32_t vital = -1;
      for (int32_t w = 0; w < 2 && vital < 0; ++w)
        if (r->absoluteSet[w] && !std::isnan(r->absolute[w])) vital = w;
      if (vital >= 0) {
        const VITALS& now = u->GetVitals();
        value = r->absolute[vital] - (vital == VITAL_HP ? now.GetHp() : now.GetMp());
      } else {
        value = r->change[VITAL_HP] != 0.0f ? r->change[VITAL_HP] : r->change[VITAL_MP];
      }
      const bool blocked = r->HasFlag(RESULT_FLAG_BLOCKED);
      const float shown = blocked ? 0.0f : std::fabs(value);
      if (r->HasFlag(RESULT_FLAG_STATUS) && !(shown > 0.0f)) continue;
      if (noPopups) continue;
      const bool damage = (blocked || value == 0.0f) ? r->HasFlag(RESULT_FLAG_DAMAGED) : value < 0.0f;
      const float number = blocked ? shown : std::max(shown, 1.0f);
      battle_->AddPopupA(u, number, damage ? kStyleDamage : kStyleHealing, kResultDelay, kResultTiming, nullptr);
    } else if (r->hit == HIT_MISSED) {
      if (!noPopups) battle_->AddPopupB(u, kPartMiss, kResultDelay, kResultTiming, nullptr);
    }
  }
  return true;
}
