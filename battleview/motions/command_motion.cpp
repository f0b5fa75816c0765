/*
 * Plays one battle command's visual record on its acting unit. Subclasses deliver events to
 * OnEvent, which counts the hit through CountHit and then OnEventCount (action sound, action
 * voice, fallback cry). OnEvent then shows effects for each accepted result and starts the
 * matching reaction. OnBegin must run first: it resets hitCount_, so the first event sets up the
 * combo counter, and it applies both camera requests. eventCount_ and voiceCount_ are never reset.
 * reactionVoicePlayed_ allows one reaction voice per motion.
 */
#include "battleview/motions/command_motion.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battleview/hud/oscillator.h"
#include "engine/file.h"
#include "rules/action_records.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"
#include "rules/visual_records.h"

namespace {

// What a command without a visual record reads: nothing to show.
const BtVisual kNoVisual{};

// Voice kinds the motion asks for.
constexpr int32_t kVoiceTargetFended = 7;  // the target fended the action off
constexpr int32_t kVoiceDown = 8;          // the hit put the unit out of action
constexpr int32_t kVoiceActorFended = 10;  // the actor's action was fended off
constexpr int32_t kVoiceCalledOut = 11;    // plus the record id: the called ally answers
constexpr int32_t kVoiceFallback = 31;     // an action's fallback cry
constexpr int32_t kBeginVoices[4] = {33, 34, 35, 36};

// Speakers with generic battle cries, and those whose fended-off hits the actor remarks on.
constexpr int32_t kSpeakerFirst = 1;
constexpr int32_t kSpeakerEnd = 37;
constexpr int32_t kRemarkingFirst = 20;
// Called allies are party members.
constexpr int32_t kPartyFirst = 1;
constexpr int32_t kPartyLast = 6;
// The party member who gives no fallback cry.
constexpr int32_t kNoFallbackRecord = 6;

// Action flags of the fallback cry.
constexpr uint32_t kActionCry = 0x10;
constexpr uint32_t kActionCryKinds = 0xC0;
constexpr uint32_t kActionCryOpponent = 0x100;
constexpr uint32_t kActionCryOwnSide = 0x200;
constexpr uint32_t kActionCryOnOpponents = 0x400;

// The hit sounds "sb%03d.wav" of the sounds folder.
constexpr int32_t kHitSoundActorDefault = -2;

BATTLEUNIT* UnitOf(UNIT_STATUS* status) { return status ? status->GetBattleUnit() : nullptr; }

bool InRange(int32_t v, int32_t lo, int32_t end) { return v >= lo && v < end; }

}  // namespace

// The unit is null when there is no command or no user. visual_ falls back to an empty record, so
// it is never null.
COMMANDMOTION::COMMANDMOTION(BATTLEMAIN* battle, BTLCMD* command)
    : FINFLGMOTION(battle, command && command->GetUser() ? command->GetUser()->GetBattleUnit() : nullptr),
      command_(command),
      visual_(command && command->GetVisual() ? command->GetVisual() : &kNoVisual) {}

const char* COMMANDMOTION::GetClassName() const { return "COMMANDMOTION"; }

UNIT_STATUS* COMMANDMOTION::User() const { return command_ ? command_->GetUser() : nullptr; }

bool COMMANDMOTION::OnBegin(bool interrupt) {
  if (!FINFLGMOTION::OnBegin(interrupt)) return false;
  // Only hitCount_ restarts; eventCount_ and voiceCount_ keep counting across begins.
  hitCount_ = 0;
  FlushCameraRequests();
  // PlayActionVoice returns true whenever the record has a voice, and this call uses up the first
  // variant ("A").
  if (!(visual_->motionFlags & VISUAL_SOUND_NO_BEGIN_VOICE) && PlayActionVoice()) return true;
  UNIT_STATUS* user = User();
  if (user && unit_ && user->GetSide() == 1 && InRange(user->GetId(), kSpeakerFirst, kSpeakerEnd)) {
    int32_t kinds[4] = {kBeginVoices[0], kBeginVoices[1], kBeginVoices[2], kBeginVoices[3]};
    // On the unit's first begin the kinds are tried as 33, 34, 35, 36. Later begins shuffle them,
    // and the first kind that plays ends the loop.
    if (unit_->GetBeginVoiceCount() > 0) ShuffleWithRandomIndex(kinds, 4);
    VOICEMANAGER& voices = GetBattle()->GetVoiceManager();
    for (int32_t kind : kinds)
      if (voices.Play(kind, user, nullptr)) break;
    // The count rises even when no cry played.
    unit_->RaiseBeginVoiceCount();
  }
  return true;
}

int32_t COMMANDMOTION::CompareWith(MOTIONDATA* other) {
  // Matches by class name, so a subclass of DAMAGEMOTION with another name is not dropped.
  if (other && std::strcmp(other->GetClassName(), "DAMAGEMOTION") == 0 && other->GetUnit() == unit_)
    return MOTION_COMPARE_DROP;
  return MOTION_COMPARE_WAIT;
}

// ---------------------------------------------------------------------------------------
// Camera requests

void COMMANDMOTION::FlushCameraRequests() {
  FlushCameraRequestA();
  FlushCameraRequestB();
}

void COMMANDMOTION::FlushCameraRequestA() { FlushCameraRequest(requestA_); }
void COMMANDMOTION::FlushCameraRequestB() { FlushCameraRequest(requestB_); }

void COMMANDMOTION::FlushCameraRequest(CAMERAREQUEST& request) {
  if (!request.pending) return;
  if (!(visual_->visualFlags & VISUAL_FLAG_NO_CAMERA))
    GetBattle()->GetCameraSystem().ApplyRequest(request.fitPoint, true, request.angleOffset);
  // Pending is cleared even when the record disables the camera, so each request is used at most
  // once.
  request.pending = false;
}

// ---------------------------------------------------------------------------------------
// Hits

bool COMMANDMOTION::OnEvent(int32_t channel) {
  CountHit();
  if (command_) {
    // The list is not changed by the hits; a copy keeps the walk safe all the same.
    const std::vector<COMMAND_RESULT*> results = command_->GetResults();
    for (COMMAND_RESULT* result : results) {
      if (!result || !AcceptTarget(channel, result)) continue;
      ShowResultEffects(result);
      // Other hit outcomes show effects but start no reaction.
      if (result->hit == HIT_YES)
        ApplyDamage(result);
      else if (result->hit == HIT_MISSED)
        ApplyOther(result);
    }
  }
  return !IsFinished();
}

bool COMMANDMOTION::CountHit() {
  COMBOCOUNTER& combo = GetBattle()->GetComboCounter();
  if (hitCount_ < 1) {
    const int32_t chain = command_ ? command_->GetMaxChain() : 0;
    // A chain below 2 resets the counter; a chain of 3 starts it at 3 hits.
    if (chain < 2)
      combo.Reset(0.0);
    else
      combo.SetHits(chain);
    hitCount_ = 1;
  } else {
    ++hitCount_;
  }
  // Runs on every event, the first included, after the combo update.
  OnEventCount();
  return true;
}

bool COMMANDMOTION::AcceptTarget(int32_t, COMMAND_RESULT*) { return true; }

bool COMMANDMOTION::ApplyDamage(COMMAND_RESULT* result) {
  // Only results flagged as damaged add a combo hit and start the DAMAGE reaction.
  if (result->HasFlag(RESULT_FLAG_DAMAGED)) {
    GetBattle()->GetComboCounter().AddHit();
    if (BATTLEUNIT* unit = UnitOf(result->unit)) unit->StartDamage(visual_->damageTime);
  }
  return true;
}

bool COMMANDMOTION::ApplyOther(COMMAND_RESULT* result) {
  if (result->HasFlag(RESULT_FLAG_DAMAGED))
    if (BATTLEUNIT* unit = UnitOf(result->unit)) unit->StartDamageIfAllowed();
  return true;
}

bool COMMANDMOTION::ShowResultEffects(COMMAND_RESULT* result) {
  SpawnHitEffect(result);
  PlayHitSound(result);
  ShakeCamera();
  PlayReactionVoices(result);
  return true;
}

void COMMANDMOTION::SpawnHitEffect(COMMAND_RESULT* result) {
  // Outcomes other than HIT_YES and HIT_MISSED pass kind 0 on.
  int32_t kind = 0;
  if (result->hit == HIT_YES)
    kind = visual_->hitEffect;
  else if (result->hit == HIT_MISSED)
    kind = visual_->otherHitEffect;
  // Only kind 1 has a critical variant here; other kinds are kept.
  if (kind == 1 && result->HasFlag(RESULT_FLAG_CRITICAL)) kind = 2;
  BATTLEUNIT* unit = UnitOf(result->unit);
  if (!unit) return;
  const D3DXVECTOR3 position = unit->GetPosition();
  // The effect sits at half the unit's height above its elevation; elevation 1 and size y 2 give
  // 2.
  GetBattle()->SpawnHitEffect(kind, position, unit->GetElevation() + unit->GetSize().y * 0.5f);
}

bool COMMANDMOTION::PlayHitSound(COMMAND_RESULT* result) {
  // The sound plays only for a landed hit that damaged or recovered.
  if (result->hit != HIT_YES || !(result->HasFlag(RESULT_FLAG_DAMAGED) || result->HasFlag(RESULT_FLAG_RECOVERY)))
    return true;
  int32_t id = visual_->hitSound;
  // -2 takes the actor's own sound id, and a missing actor gives -1 (silent). An id of 7 plays
  // "sb007.wav".
  if (id == kHitSoundActorDefault) id = unit_ ? unit_->GetHitSoundId() : -1;
  if (id < 0) return true;
  char name[32];
  std::snprintf(name, sizeof name, "sb%03d.wav", (int)id);
  GetBattle()->GetSounds().Play(MakePath(PATH_SOUND, name), nullptr);
  return true;
}

bool COMMANDMOTION::ShakeCamera() {
  if (visual_->shakeStrength > 0.0f && visual_->shakeTime > 0.0f)
    return ShakeBattleCamera(visual_->shakeTime, visual_->shakeStrength, static_cast<int32_t>(visual_->shakeKind));
  return true;
}

// ---------------------------------------------------------------------------------------
// Sounds and voices

bool COMMANDMOTION::OnEventCount() {
  ++eventCount_;
  // The fallback cry is only considered when neither the action sound nor the action voice took
  // the event.
  if (PlayActionSound()) return true;
  if (PlayActionVoice()) return true;
  UNIT_STATUS* user = User();
  // User() is null without a command, so command_ is set inside this branch.
  if (eventCount_ == 1 && user && user->GetId() != kNoFallbackRecord) {
    const BtActionHead* action = command_->GetAction();
    const uint32_t f = action ? action->actionFlags : 0u;
    UNIT_STATUS* chosen = command_->GetChosenTarget();
    const uint32_t side =
        (f & kActionCryOnOpponents) && chosen && user->IsOpponent(chosen) ? kActionCryOpponent : kActionCryOwnSide;
    // Example: f = 0x5C0 with an opposing chosen target tests 0x100, finds it and a cry kind, and
    // cries. f = 0x4C0 lacks 0x100 and needs kActionCry.
    if ((f & kActionCry) || ((f & side) && (f & kActionCryKinds)))
      return GetBattle()->GetVoiceManager().Play(kVoiceFallback, user, nullptr);
  }
  return true;
}

bool COMMANDMOTION::PlayActionVoice() {
  // Returning false lets OnEventCount move on to the fallback cry.
  if (visual_->voice == 0) return false;
  ++voiceCount_;
  const char* suffix = nullptr;
  bool play;
  if (visual_->motionFlags & VISUAL_SOUND_TWO_VARIANTS) {
    // voiceCount_ counts calls from OnBegin and from every event. With two variants, call 1 says
    // "A", call 2 says "B", and later calls say nothing.
    play = voiceCount_ <= 2;
    suffix = voiceCount_ == 1 ? "A" : "B";
  } else {
    play = voiceCount_ == 1;
  }
  if (play) GetBattle()->GetVoiceManager().Play(visual_->voice, User(), suffix);
  return true;
}

bool COMMANDMOTION::PlayActionSound() {
  // Only the first event plays the action sound.
  if (eventCount_ != 1) return false;
  // The record's 32 bytes need not end in a NUL.
  char name[sizeof visual_->actionSound + 1];
  std::memcpy(name, visual_->actionSound, sizeof visual_->actionSound);
  name[sizeof visual_->actionSound] = 0;
  // An empty name or one starting with '*' yields to the action voice.
  if (!name[0] || name[0] == '*') return false;
  // A third letter 'b' or 'B' marks a voice name such as "trB_005", which goes to slot 0. The
  // name[1] test keeps name[2] inside the string.
  if (name[1] && std::tolower(static_cast<unsigned char>(name[2])) == 'b')
    return GetBattle()->GetVoiceManager().PlayNamed(name);
  // A failed play returns false, so OnEventCount falls through to the action voice.
  return GetBattle()->GetSounds().Play(MakePath(PATH_SOUND, name), nullptr);
}

bool COMMANDMOTION::PlayReactionVoices(COMMAND_RESULT* result) {
  // Once any reaction voice plays, later results in this motion stay silent.
  if (reactionVoicePlayed_) return true;
  UNIT_STATUS* unit = result->unit;
  UNIT_STATUS* user = User();
  if (!unit) return false;
  VOICEMANAGER& voices = GetBattle()->GetVoiceManager();
  if (result->HasFlag(RESULT_FLAG_RECOVERY)) {
    const int32_t id = unit->GetId();
    // The called party member (ids 1 to 6) answers only if it was down or revived and is not the
    // actor; id 3 says kind 14.
    if (command_->GetCalledAllyId() == id && id >= kPartyFirst && id <= kPartyLast &&
        (!result->aliveBefore || result->HasFlag(RESULT_FLAG_REVIVE)) && unit != user &&
        voices.Play(id + kVoiceCalledOut, unit, nullptr)) {
      reactionVoicePlayed_ = true;
      return true;
    }
    // A recovery result never falls through to the damage voices.
    return false;
  }
  if (result->HasFlag(RESULT_FLAG_DAMAGED)) {
    if (result->hit == HIT_YES) {
      if (!result->aliveAfter && voices.Play(kVoiceDown, unit, nullptr)) {
        reactionVoicePlayed_ = true;
        return true;
      }
    } else if (result->hit == HIT_MISSED) {
      // a and t mark actor and target ids in the remarking range (20 to 36).
      const bool a = user && InRange(user->GetId(), kRemarkingFirst, kSpeakerEnd);
      const bool t = InRange(unit->GetId(), kRemarkingFirst, kSpeakerEnd);
      // Example: a true and t false try the actor first, then the target. With both false, the
      // second call tries the actor. With both true, the target is never tried.
      if (PlayHitVoices(result, a, t) || PlayHitVoices(result, !a, !t)) {
        reactionVoicePlayed_ = true;
        return true;
      }
    }
  }
  return false;
}

bool COMMANDMOTION::PlayHitVoices(COMMAND_RESULT* result, bool actor, bool target) {
  VOICEMANAGER& voices = GetBattle()->GetVoiceManager();
  // The actor's remark takes precedence when both flags are set.
  if (actor) return voices.Play(kVoiceActorFended, User(), nullptr);
  if (target) return voices.Play(kVoiceTargetFended, result->unit, nullptr);
  return false;
}
