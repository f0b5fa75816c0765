// The settings dialog (163) and the About box (105).
//
// The main window opens the settings dialog modally in dialog-box mode with the menu command
// or accelerator as its parameter, which picks the first page: 40077 (menu, F8) Sound,
// 40068 (F9) Message, 40097 (F11) Voice, 40090 (F10) Other, 40078 (F7) System; any other
// command opens the Sound page. The dialog is a frame with a tab control (1203) whose five
// pages are modeless dialogs, one alive at a time; each page applies its changes at once and
// writes its registry values when it is destroyed (tab change, close, Esc).
//
// The pages work on the program's live settings record and reach the sound, music, movie,
// story and device services through the settings host that the program installs
// (SetSettingsDialogHost). Without a host they keep a record of their own, see no sound device
// and no texture-filter capabilities, and call nothing outside the engine core.
#pragma once
#include <cstdint>

#include "engine/hsv.h"
#include "engine/settings.h"
#include "platform/win32/types.h"

class DSSound;

constexpr int kSettingsDialogId = 163;
constexpr int kAboutDialogId = 105;
// Page templates in tab order.
constexpr int kSoundPageId = 137;
constexpr int kMessagePageId = 166;
constexpr int kVoicePageId = 165;
constexpr int kOtherPageId = 145;
constexpr int kSystemPageId = 167;
constexpr int kSettingsPageCount = 5;

// The commands that open the dialog.
constexpr int kCommandSettingsSound = 40077;
constexpr int kCommandSettingsMessage = 40068;
constexpr int kCommandSettingsVoice = 40097;
constexpr int kCommandSettingsOther = 40090;
constexpr int kCommandSettingsSystem = 40078;

// Script variable 11: the number of the background music that plays (0 = none).
constexpr int kScriptVarMusicNumber = 11;

// What the pages reach beyond the engine core. Every service has a harmless default.
class SettingsDialogHost {
 public:
  virtual ~SettingsDialogHost() = default;
  // The program's live settings (read at start-up, read by the game while it runs).
  virtual MainSettings* Settings() = 0;

  // Sound page.
  virtual bool HasSoundDevice() { return false; }            // g_DirectSound exists
  virtual bool VoicesAvailable() { return true; }            // the story's voice switch
  virtual void SetMusicVolume(int) {}                         // Music_SetVolume (0..10000)
  virtual void SetMovieVolume(int) {}                         // both movie players, attenuation
  // DS_CreateSound of the path with the given creation flags; null when it fails.
  virtual DSSound* CreateSound(const char*, uint32_t) { return nullptr; }
  virtual void PlaySound(DSSound*, uint32_t) {}               // DSSound_Play
  virtual void SetSoundVolume(DSSound*, int) {}               // DSSound::SetVolume, attenuation
  virtual void ReleaseSound(DSSound*) {}
  virtual int GetMusicLoopMode() { return 0; }
  virtual void DestroyMusic() {}
  virtual void CreateMusic(int) {}                            // Music_Create (main window, device)
  virtual void SetCDDrive(const char*) {}                     // Music_SetCDDrive
  virtual void PlayMusic(int, const char*, int, int) {}       // Music_Play (track, path, loop, start)
  virtual int32_t GetVar(int) { return 0; }                   // script variables
  virtual void SetVar(int, int32_t) {}

  // Message page.
  virtual void ReleaseMessageBack() {}
  // RunFrame (0): draws the game behind the dialog with the new settings.
  virtual void Repaint() {}

  // Voice page.
  virtual void SetVoiceEnabled(int, int) {}

  // Other page: the device's texture-filter capability bits and maximum anisotropy; false
  // without a device.
  virtual bool GetTextureFilterCaps(uint32_t*, uint32_t*) { return false; }

  // Hover help: shows `text` in the frame's help line while the pointer is over the control.
  virtual void AttachHoverHelp(HWND, const char*) {}
};

// Installs the host (null: none). The host must outlive every open dialog.
void SetSettingsDialogHost(SettingsDialogHost* host);
// Registers the templates of the settings dialog, its pages and the About box; call it
// before registering any other table that holds dialogs 163 or 105.
void RegisterSettingsDialogResources();

// Dialog procedures. The frame's parameter is the command that opened it.
INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SoundPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR MessagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR VoicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR OtherPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR SystemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates page `index` (0..4, tab order) for the frame's tab control; null for another index.
HWND CreateSettingsPage(HWND tab, int index);
// The tab a command opens (0 Sound .. 4 System).
int SettingsTabOfCommand(int command);

// The open page and its tab index (null and -1 while the dialog is closed).
HWND GetSettingsPage();
int GetSettingsTab();
// The test sound of the Sound page (null when none plays).
DSSound* GetSettingsTestSound();

// The System page's fields found in a log text: each value is the text after its prefix up to
// its end mark, each search starting where the previous hit ended; a prefix that is missing
// leaves its field empty (the page then keeps its template text).
struct SYSTEM_PAGE_FIELDS {
  char cpu[256], frequency[256], os[256], memory[256];
  char driveLetter;
  char driveSize[256], driveFree[256];
  char soundName[256], soundVersion[256], displayName[256], displayVersion[256];
};
void FindSystemPageFields(const char* text, uint32_t length, char driveLetter, SYSTEM_PAGE_FIELDS* out);
