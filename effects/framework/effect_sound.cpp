/*
 * Plays one-shot effect sounds by name at a percentage of the sound setting. PlaySe first tells
 * the watcher set through SetEffectSoundWatcher. It then stops while the setting is 0, scales the
 * volume with EffectSoundVolume, and passes the result to the sound layer as an offset below full
 * volume, logging a failing path once.
 */
#include "effects/framework/effect_sound.h"

#include <set>
#include <string>

#include "device/sound.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace {

// Sound-buffer flags of effect sounds: pan and volume control.
constexpr DWORD kEffectSoundFlags = 0xC0;
constexpr int64_t kFullVolume = 10000;

EffectSoundWatcher g_watcher = nullptr;

}  // namespace

int32_t EffectSoundVolume(uint32_t setting, int32_t percent) {
  // The product is taken in 64 bits: setting 8000 at 50 percent gives 4000, and at 200 percent
  // gives 16000, which is clamped to 10000.
  int64_t volume = (int64_t)setting * percent / 100;
  if (volume > kFullVolume) volume = kFullVolume;
  if (volume < 0) volume = 0;
  return (int32_t)volume;
}

EffectSoundWatcher SetEffectSoundWatcher(EffectSoundWatcher watcher) {
  const EffectSoundWatcher previous = g_watcher;
  g_watcher = watcher;
  return previous;
}

int32_t PlaySe(const char* name, int32_t percent) {
  if (g_watcher && name) g_watcher(name, percent);
  if (g_Main.SoundVolume == 0) return 1;
  if (!name) return E_INVALIDARG;
  const char* path = MakePath(PATH_SOUND, name);
  // Full volume becomes offset 0, and a volume of 4000 becomes -6000.
  const HRESULT hr = PlaySoundFile(path, (LONG)(EffectSoundVolume(g_Main.SoundVolume, percent) - kFullVolume),
                                   nullptr, kEffectSoundFlags);
  if (FAILED(hr)) {
    static std::set<std::string> said;
    if (said.insert(path).second) WriteLog("PlaySe: %s cannot be played", path);
  }
  return hr;
}
