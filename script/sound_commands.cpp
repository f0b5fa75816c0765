// The story commands of the background music and the sound-effect channels. A channel is a
// sound's name: a new sound on a channel replaces the one playing there, and looping channel
// sounds stay in StorySounds until a stop command or the game's reset.
#include "device/direct_sound.h"
#include "device/music.h"
#include "device/sound.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "platform/dsound/dsound.h"
#include "script/story_commands.h"
#include "script/story_state.h"
#include "script/variable_dialog.h"

namespace {

constexpr const char* kDefaultChannel = "sound";
constexpr int32_t kVolumeFloor = 10000;  // volume settings become attenuations below full

DSSound* FindChannel(const char* name) {
  return g_DirectSound && name ? g_DirectSound->FindSound(name) : nullptr;
}

}  // namespace

bool StoryCmd_PlayMusic(uint32_t, const CMD_ARGS& args, float) {
  const uint32_t number = args.U16(0);
  const int32_t percent = args.Int(1, 100);
  const int32_t loop = (int32_t)args.U32(2, 2);
  if (number == GetVar(STORY_VAR_MUSIC)) return true;
  SetVar(STORY_VAR_MUSIC, number);
  Music_Stop();
  Music_Play((int)number - 1, MakePath(PATH_MUSIC, (int)number), loop, 0);
  Music_SetVolume((int32_t)g_Main.MusicVolume * percent / 100);
  Music_Pause(0);
  VariableDialog_Refresh();
  return true;
}

bool StoryCmd_StopMusic(uint32_t, const CMD_ARGS&, float) {
  Music_Stop();
  SetVar(STORY_VAR_MUSIC, 0);
  VariableDialog_Refresh();
  return true;
}

bool StoryCmd_SoundEffect(uint32_t, const CMD_ARGS& args, float) {
  if (g_Main.SoundVolume == 0) return true;
  const char* name = args.Text(0);
  const char* channel = args.Text(1, kDefaultChannel);
  if (!channel) channel = kDefaultChannel;
  const uint32_t loop = args.U32(2, args.Count() == 2 ? 1u : 0u);
  const int32_t volume = args.Int(3, (int32_t)g_Main.SoundVolume);
  if (args.Has(1)) {
    if (DSSound* old = FindChannel(channel)) {
      // The channel list forgets the sound with it, so that it never holds a freed sound.
      StorySounds.remove(old);
      old->Release();
    }
  }
  if (!name) return true;
  const char* path = MakePath(PATH_SOUND, name);
  DSSound* sound = nullptr;
  if (!path || !*path || FAILED(DS_CreateSound(path, &sound, DSBCAPS_CTRLVOLUME, 0)) || !sound) return true;
  sound->SetName(channel);
  sound->SetVolume(volume - kVolumeFloor);
  if (loop == 1) {
    sound->Play(DSBPLAY_LOOPING);
    StorySounds.push_back(sound);
  } else {
    sound->PlayAndDelete();
  }
  return true;
}

bool StoryCmd_StopSound(uint32_t, const CMD_ARGS& args, float) {
  const char* channel = args.Text(0, kDefaultChannel);
  if (DSSound* sound = FindChannel(channel)) {
    StorySounds.remove(sound);
    sound->Release();
  }
  return true;
}

bool StoryCmd_FadeSound(uint32_t, const CMD_ARGS& args, float) {
  const int32_t percent = args.U16(1);
  const uint32_t time = args.U16(2);
  if (DSSound* sound = FindChannel(args.Text(0)))
    sound->Fade((LONG)((int32_t)g_Main.SoundVolume * percent / 100 - kVolumeFloor), time * 100u);
  return true;
}

bool StoryCmd_FadeMusic(uint32_t, const CMD_ARGS& args, float) {
  const int32_t percent = args.U16(0);
  const int32_t time = SkipActive ? 0 : (int32_t)args.U16(1) * 100;
  Music_Fade(time, (int32_t)g_Main.MusicVolume * percent / 100);
  return true;
}

void Adv_ReleaseSounds() {
  for (DSSound* sound : StorySounds)
    if (g_DirectSound && g_DirectSound->HasSound(sound)) sound->Release();
  StorySounds.clear();
}
