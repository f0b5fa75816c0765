/*
 * Plays the characters' battle voices, one slot per speaker. MakeVoicePath builds a file name from
 * the speaker's prefix, the three-digit kind and an optional suffix, passes it through CheckVoice
 * and turns it into a full path. PlayPath plays that path on the speaker's slot. Play and
 * PlayForAny take the speaker from a unit's id, and PlayNamed always uses slot 0. Each slot's
 * lastStart is compared with clock_, and clock_ only advances while OnActivate has connected the
 * system to battle updates.
 */
#include "battleview/hud/voice_manager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/battle_main.h"
#include "engine/file.h"
#include "engine/path_kind.h"
#include "engine/settings.h"
#include "rules/unit_list.h"
#include "rules/unit_status.h"
#include "script/voice.h"

namespace {

// Speaker prefixes by speaker number; null: no voices.
const char* const kSpeakerPrefixes[kVoiceSpeakerCount] = {
    nullptr, "tr",    "se",    "as",    "ma",    "sa",    "ko",    nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Sr",    "mi",    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "on",    nullptr, "hi",    "ts",    nullptr,
};

}  // namespace

VOICESLOT::VOICESLOT() : sounds(&g_Main.VoiceVolume, kVoiceSlotCapacity) {}

VOICEMANAGER::VOICEMANAGER(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {
  // The members are declared in order, so defaultInterval_ (1.0) is already set here and every
  // slot, slot 0 included, starts with that interval.
  for (VOICESLOT& slot : slots_) slot.interval = defaultInterval_;
}

VOICEMANAGER::~VOICEMANAGER() = default;

const char* VOICEMANAGER::GetSpeakerPrefix(int32_t speaker) {
  return speaker >= 0 && speaker < kVoiceSpeakerCount ? kSpeakerPrefixes[speaker] : nullptr;
}

bool VOICEMANAGER::MakeVoicePath(char* out, int32_t kind, int32_t speaker, const char* suffix) {
  out[0] = 0;
  // Speaker 0 is rejected here, so slot 0 only ever receives voices through PlayNamed.
  if (kind < 1 || kind >= kVoiceKindEnd || speaker < 1 || speaker >= kVoiceSpeakerCount) return false;
  const char* prefix = kSpeakerPrefixes[speaker];
  if (!prefix) return false;
  char name[64];
  // For example, kind 5, speaker 1 ("tr") and suffix "A" give "trB_005A"; snprintf truncates to
  // the 64-byte buffer.
  std::snprintf(name, sizeof name, "%sB_%03d%s", prefix, (int)kind, suffix ? suffix : "");
  if (!CheckVoice(name)) return false;
  MakePathInto(out, PATH_VOICE, name);
  // Fails if MakePathInto left the buffer empty.
  return out[0] != 0;
}

bool VOICEMANAGER::PlayPath(const char* path, int32_t speaker) {
  if (!path || speaker < 0 || speaker >= kVoiceSpeakerCount || !FileExists(path)) return false;
  VOICESLOT& slot = slots_[speaker];
  // A slot is recent while clock_ - lastStart <= interval. With lastStart 3.0, interval 1.0 and
  // clock 3.8 it is recent, so a cache hit on the same path refuses the play. At clock 0 a fresh
  // slot also counts as recent.
  const bool recent = !(slot.lastStart + slot.interval < clock_);
  if (recent && slot.sounds.Find(path, true)) return false;
  if (!slot.sounds.Play(path, nullptr)) return false;
  // lastStart moves only on a successful play, so refused attempts never extend the window.
  slot.lastStart = clock_;
  return true;
}

bool VOICEMANAGER::PlayNamed(const char* name) {
  if (!CheckVoice(name)) return false;
  // Slot 0 is shared by all named voices, so two different named files can overlap.
  return PlayPath(MakePath(PATH_VOICE, name), 0);
}

bool VOICEMANAGER::Play(int32_t kind, UNIT_STATUS* unit, const char* suffix) {
  if (!unit) return false;
  char path[kPathBufferSize];
  const int32_t speaker = unit->GetId();
  if (!MakeVoicePath(path, kind, speaker, suffix)) return false;
  return PlayPath(path, speaker);
}

UNIT_STATUS* VOICEMANAGER::PlayForAny(int32_t kind, const UNIT_LIST& units, const char* suffix) {
  if (units.Size() == 0 || kind < 1 || kind >= kVoiceKindEnd) return nullptr;
  std::vector<UNIT_STATUS*> order(units.begin(), units.end());
  // The copy is shuffled, so the caller's list keeps its order; the first unit whose Play succeeds
  // is returned.
  ShuffleWithRandomIndex(order.data(), static_cast<int32_t>(order.size()));
  for (UNIT_STATUS* unit : order)
    if (Play(kind, unit, suffix)) return unit;
  return nullptr;
}

bool VOICEMANAGER::IsPlaying() const {
  // Slot 0 is skipped, so named voices do not count as playing.
  for (int32_t i = 1; i < kVoiceSpeakerCount; ++i)
    if (slots_[i].sounds.IsAnyPlaying()) return true;
  return false;
}

const char* VOICEMANAGER::GetClassName() const { return "VOICEMANAGER"; }
bool VOICEMANAGER::OnStart() { return true; }
void VOICEMANAGER::OnStop(int) {}
void VOICEMANAGER::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void VOICEMANAGER::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool VOICEMANAGER::OnUpdate(const FRAMETIME& t) {
  clock_ += t.step;
  return true;
}
