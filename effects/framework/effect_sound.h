// Effect sounds: one-shot sounds played by name ("sound\<name>.wav") at a percentage of the
// user's sound-effect volume ("SoundVolume"), forgotten at once: the sound layer deletes each
// when it has stopped, and nothing stops them when their effect ends.
#pragma once
#include <cstdint>

// The volume (0 to 10000) a percentage of the setting gives: min(setting x percent / 100,
// 10000), negative results 0.
int32_t EffectSoundVolume(uint32_t setting, int32_t percent);
// Plays the sound once at the percentage of "SoundVolume": 1 (nothing played) while the
// setting is 0, else the sound layer's result (negative when the file cannot be played; said
// once per file in the log).
int32_t PlaySe(const char* name, int32_t percent);

// A watcher of the effect sounds, for following an effect's sound timeline (tests, tools): it
// hears every PlaySe call with its name and percentage, before the setting and the file are
// looked at. Null removes it; the previous watcher is answered.
using EffectSoundWatcher = void (*)(const char* name, int32_t percent);
EffectSoundWatcher SetEffectSoundWatcher(EffectSoundWatcher watcher);
