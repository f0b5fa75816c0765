/*
 * Keeps each voiced character's switches in VoiceState, indexed like VoiceTable, and plays one
 * story voice at a time through VoiceSound. LoadVoiceSettings fills the heard and enabled flags
 * that CheckVoice reads, so it must run first; SetVoiceEnabled changes them later. PlayStoryVoice
 * asks CheckVoice, releases the voice playing, then creates the new buffer, so at most one story
 * voice buffer is held.
 */
#include "script/voice.h"

#include "device/direct_sound.h"
#include "device/sound.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "platform/dsound/dsound.h"
#include "script/story_mode.h"
#include "script/story_state.h"

VOICE_STATE VoiceState[kVoiceEntryCount];

namespace {

// Voice switches are 32-bit registry values; absent means on.
bool ReadSwitch(const char* name, uint32_t* value) {
  return ReadRegistry(kSettingsSubkeyVoice, name, value, sizeof *value);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

}  // namespace

void LoadVoiceSettings() {
  uint32_t male = 1, female = 1;
  ReadSwitch(kVoiceMaleValue, &male);
  ReadSwitch(kVoiceFemaleValue, &female);
  for (int i = 0; i < kVoiceEntryCount; ++i) {
    const VOICE_ENTRY& e = VoiceTable[i];
    VOICE_STATE& s = VoiceState[i];
    s.enabled = 1;
    uint32_t value = 1;
    // heard is set only when the value is stored; value otherwise keeps its default 1, but enabled
    // is taken from it only when stored.
    s.heard = ReadSwitch(e.valueName, &value) ? 1 : 0;
    if (s.heard) s.enabled = value;
    // The sex switch overrides the character's own: a stored 1 with the female switch at 0 still
    // leaves a female character off.
    if ((e.female ? female : male) == 0) s.enabled = 0;
  }
}

void SetVoiceEnabled(int controlId, int on) {
  for (int i = 0; i < kVoiceEntryCount; ++i)
    if (VoiceTable[i].controlId == controlId) VoiceState[i].enabled = (uint32_t)on;
}

bool CheckVoice(const char* name) {
  if (!name || !name[0]) return false;
  for (int i = 0; i < kVoiceEntryCount; ++i) {
    const VOICE_ENTRY& e = VoiceTable[i];
    // Only the first entry whose two-letter prefix matches is used; a one-letter name compares its
    // terminating NUL with the prefix's second letter.
    if (e.prefix[0] != Upper(name[0]) || e.prefix[1] != Lower(name[1])) continue;
    VOICE_STATE& s = VoiceState[i];
    if (!s.heard) {
      WriteRegistryDword(kSettingsSubkeyVoice, e.valueName, 1);
      s.heard = 1;
    }
    return s.enabled && g_Main.VoiceVolume != 0 && name[0] != '*';
  }
  return false;
}

bool PlayStoryVoice(const char* name) {
  if (!CheckVoice(name) || SkipActive) return true;
  Voice_Stop();
  const char* path = MakePath(PATH_VOICE, name);
  if (!path || !*path || FAILED(DS_CreateSound(path, &VoiceSound, DSBCAPS_CTRLVOLUME, 0)) || !VoiceSound) {
    VoiceSound = nullptr;
    return false;
  }
  // DirectSound volume runs in hundredths of a decibel from -10000 (silence) to 0, so VoiceVolume
  // 10000 gives 0 and 7000 gives -3000, that is -30 dB.
  VoiceSound->SetVolume((LONG)g_Main.VoiceVolume - 10000);
  DSSound_Play(VoiceSound, 0);
  WaitMs = 0;
  StoryLog("voice %s", name);
  return true;
}

bool Voice_IsPlaying() { return VoiceSound && (DSSound_GetStatus(VoiceSound) & 1) != 0; }

void Voice_Stop() {
  if (VoiceSound) VoiceSound->Release();
  VoiceSound = nullptr;
}
