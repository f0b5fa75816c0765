// The story's voices: the switches of the voiced characters (registry subkey "voice"), the
// check that decides whether a voice file may play (used by the story and by the battle's
// voices), and the one story voice that plays at a time. Voice files are "voice\<name>.mp3";
// a name begins with the two-letter code of its character.
#pragma once
#include <cstdint>

#include "engine/voice_table.h"

struct VOICE_STATE {
  uint32_t heard;    // the character's switch is stored (or has just been written)
  uint32_t enabled;  // the character's voice may play
};
extern VOICE_STATE VoiceState[kVoiceEntryCount];

// Reads the switches once at start-up: a character is off when its own switch or the switch
// of its sex is 0; its switch being stored at all means it was heard.
void LoadVoiceSettings();
// Switches a character on or off for the running game (the settings dialog's Voice page).
void SetVoiceEnabled(int controlId, int on);
// Whether the voice file may play: its character is found by the name's first two letters
// (any case), recorded as heard (its switch written as 1 the first time), and must be
// switched on; "VoiceVolume" must not be 0 and the name must not begin with "*". A name that
// names no character gives false.
bool CheckVoice(const char* name);
// Plays the voice in place of the one playing. Nothing plays (and the answer is true) when the
// voice may not play or skip is in effect; false when the file cannot be loaded.
bool PlayStoryVoice(const char* name);
bool Voice_IsPlaying();
void Voice_Stop();
