/*
 * Gives the settings dialog one host object that forwards each request to the program's sound,
 * music, movie, script-variable, message-window and Direct3D services, and hands back the live
 * settings record. InstallSettingsHost must run first. It points the host at the record and
 * registers the host with the dialog, or unregisters it when given null. After the dialog closes,
 * ApplySettingsDialogResults copies the cursor and balloon fields from that record into the
 * globals that use them.
 */
#include "app/settings_host.h"

#include "device/cursor.h"
#include "app/frame.h"
#include "app/startup_dialog.h"
#include "device/cd_music.h"
#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/movie.h"
#include "device/music.h"
#include "device/sound.h"
#include "engine/app_state.h"
#include "engine/settings_dialog.h"
#include "script/script_machine.h"
#include "script/message_window.h"
#include "script/story.h"
#include "script/story_state.h"
#include "script/voice.h"
#include "sprite/menu_window.h"

namespace {

class ProgramSettingsHost : public SettingsDialogHost {
 public:
  void SetLive(MainSettings* live) { live_ = live; }
  MainSettings* Settings() override { return live_; }

  bool HasSoundDevice() override { return g_DirectSound != nullptr; }
  bool VoicesAvailable() override { return g_StoryVoiceAvailable != 0; }
  void SetMusicVolume(int volume) override { Music_SetVolume(volume); }
  void SetMovieVolume(int volume) override {
    DSMovie_SetVolume(volume);
    DSMovie9_SetVolume(volume);
  }
  // A failed creation yields null rather than a partly set pointer, so the dialog only has to test
  // for null. The play, volume and release calls below ignore null the same way.
  DSSound* CreateSound(const char* path, uint32_t flags) override {
    DSSound* sound = nullptr;
    if (FAILED(DS_CreateSound(path, &sound, flags, 0))) return nullptr;
    return sound;
  }
  void PlaySound(DSSound* sound, uint32_t flags) override {
    if (sound) DSSound_Play(sound, flags);
  }
  void SetSoundVolume(DSSound* sound, int volume) override {
    if (sound) sound->SetVolume(volume);
  }
  void ReleaseSound(DSSound* sound) override {
    if (sound) sound->Release();
  }
  int GetMusicLoopMode() override { return Music_GetLoopMode(); }
  void DestroyMusic() override { Music_Destroy(); }
  void CreateMusic(int device) override { Music_Create(g_hWnd, device); }
  void SetCDDrive(const char* root) override { Music_SetCDDrive(root); }
  void PlayMusic(int track, const char* path, int loopMode, int start) override {
    Music_Play(track, path, loopMode, start);
  }
  // Negative indexes read as 0 and are never passed on. The script's variable functions take
  // unsigned indexes, so only non-negative values reach the cast; writes with a negative index are
  // dropped.
  int32_t GetVar(int index) override { return index < 0 ? 0 : (int32_t)::GetVar((uint32_t)index); }
  void SetVar(int index, int32_t value) override {
    if (index >= 0) ::SetVar((uint32_t)index, (uint32_t)value);
  }

  void ReleaseMessageBack() override { ::ReleaseMessageBack(); }
  // Repaints by running a single frame of the main loop through RunFrame.
  void Repaint() override { RunFrame(0); }

  void SetVoiceEnabled(int controlId, int on) override { ::SetVoiceEnabled(controlId, on); }

  // Returns false while no Direct3D device exists and leaves both outputs untouched. Otherwise
  // both values come from the device caps.
  bool GetTextureFilterCaps(uint32_t* caps, uint32_t* maxAnisotropy) override {
    if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return false;
    *caps = g_D3DApplication->m_Caps.TextureFilterCaps;
    *maxAnisotropy = g_D3DApplication->m_Caps.MaxAnisotropy;
    return true;
  }

  void AttachHoverHelp(HWND control, const char* text) override { ::AttachHoverHelp(control, text); }

 private:
  MainSettings* live_ = nullptr;
};

// One host for the whole run; it has no state beyond the record it points at.
ProgramSettingsHost g_ProgramHost;

}  // namespace

void InstallSettingsHost(MainSettings* live) {
  g_ProgramHost.SetLive(live);
  // A null record also unregisters the host, so the dialog is never handed a host that has no
  // record.
  SetSettingsDialogHost(live ? &g_ProgramHost : nullptr);
}

void ApplySettingsDialogResults() {
  MainSettings* live = g_ProgramHost.Settings();
  // Nothing changes when no record is installed, whether none was ever installed or it was removed
  // with null.
  if (!live) return;
  g_CursorAutoMove = live->CursorAutoMove;
  g_CursorSpeed = live->CursorSpeed;
  g_BaloonEnable = live->BaloonEnable;
  g_BaloonTime = live->BaloonTime;
}
