#include "app/app_main.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/font.h"
#include "device/input.h"
#include "device/movie.h"
#include "device/music.h"
#include "device/resource_report.h"
#include "battle/battle_mode.h"
#include "battleview/hud/party_panel.h"
#include "effects/effect_tasks.h"
#include "app/app_resources.h"
#include "device/cursor.h"
#include "engine/data_failure.h"
#include "engine/file.h"
#include "app/frame.h"
#include "engine/log.h"
#include "app/main_window.h"
#include "app/settings_host.h"
#include "engine/settings.h"
#include "engine/settings_dialog.h"
#include "platform/d3d9/d3d9_control.h"
#include "app/startup_dialog.h"
#include "engine/system_report.h"
#include "engine/random.h"
#include "field/field_commands.h"
#include "field/field_mode.h"
#include "script/system_commands.h"
#include "platform/automation/automation.h"
#include "platform/dinput/events.h"
#include "platform/dsound/dsound.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/menu.h"
#include "platform/win32/path.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "script/script_machine.h"
#include "script/message_window.h"
#include "script/mode_hooks.h"
#include "script/story.h"
#include "script/story_mode.h"
#include "script/story_pictures.h"
#include "script/voice.h"
#include "sprite/frame_services.h"


namespace {

// Reads the named values of "main" into the program's live settings.
void ReadSettings(const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    for (const MAIN_SETTING& s : kMainSettingTable)
      if (strcmp(s.name, names[i]) == 0) ReadMainSetting(s.name, &(g_Main.*s.field));
  }
}

// The DirectInput code of the key a keyboard message is about: the scan code of its lParam, with
// 0x80 for an extended key (keypad Enter beside Enter); 0 for a character typed as text.
int KeyCodeOf(const MSG* msg) {
  const int scan = (int)((msg->lParam >> 16) & 0x7F);
  if (!scan) return 0;
  return scan | (((msg->lParam >> 24) & 1) ? 0x80 : 0);
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP ||
         message == WM_CHAR || message == WM_SYSCHAR;
}

// A keystroke that an accelerator turned into its command (Alt+Enter: the full-screen switch) is
// that command and nothing else. Its key is the shortcut's until it goes up: the game's input
// does not see it held (device/input.h), and what the accelerators do not take of it (repeats
// and characters, also those that come without Alt once Alt is let go first) is dropped here, so
// that no window takes it for a plain press. True when the message was such a key's and is done
// with.
bool ShortcutKeyMessage(const MSG* msg) {
  if (!IsKeyMessage(msg->message)) return false;
  const int code = KeyCodeOf(msg);
  if (!DI_IsShortcutKey(code)) return false;
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) DI_ReturnShortcutKey(code);
  return true;
}

// Handles one message taken from the queue: accelerators first (a held shortcut repeats as on
// Windows), then the keys held by a shortcut, then translation and dispatch.
void HandleMessage(MSG* msg) {
  if (g_hAccel && TranslateAcceleratorA(msg->hwnd, g_hAccel, msg)) {
    DI_TakeShortcutKey(KeyCodeOf(msg), (int)msg->wParam);
    return;
  }
  if (ShortcutKeyMessage(msg)) return;
  TranslateMessage(msg);
  DispatchMessageA(msg);
}

// Blocks until a message comes; false for the quit message.
bool TakeMessage(MSG* msg) { return GetMessageA(msg, nullptr, 0, 0) > 0; }

// Runs the main loop; true when it ended by the quit message.
bool MainLoop() {
  MSG msg;
  for (;;) {
    Win32_PumpEvents();
    // Modeless dialogs (the variable list) draw in windows of their own.
    Win32_DialogDrawModeless();
    if (DSMovie_IsPlaying() || DSMovie9_IsPlaying()) {
      if (!TakeMessage(&msg)) return true;
      HandleMessage(&msg);
      continue;
    }
    MSG peek;
    if (g_Paused || PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!TakeMessage(&msg)) return true;
      HandleMessage(&msg);
      continue;
    }
    if (g_DIApplication) g_DIApplication->Poll(DI_DEVICE_ALL);
    RunFrame(1);
  }
}

void ShutDown() {
  InstallSettingsHost(nullptr);
  Field_End();
  ResetGame();
  MsgWindow_Shutdown();
  // Screen sprites still standing hold textures and sounds: they go before the devices.
  ISprite_ReleaseAll();
  BBControl_Body::Instance()->ReleaseAll(1);
  ResetEffectTasks();
  // The main window normally took its menu windows with it when it was destroyed; one still
  // standing here is destroyed further down, after the fonts and textures those windows hold.
  MenuWindow_DestroyAll();
  MenuWindow_ReleaseFramePictures();
  ReleaseCursor();
  D3D_DestroyAllFonts();
  if (g_D3DApplication) {
    // The device keeps the textures of the last draw bound; unbound, nothing holds it back.
    if (g_D3DApplication->m_pDevice)
      for (DWORD stage = 0; stage < 8; ++stage) g_D3DApplication->m_pDevice->SetTexture(stage, nullptr);
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
  }
  Music_Destroy();
  delete g_DirectSound;
  g_DirectSound = nullptr;
  DSound_CloseOutput();
  DI_DestroyApplication();
  if (g_hAccel) DestroyAcceleratorTable(g_hAccel);
  g_hAccel = nullptr;
  if (g_hWnd && IsWindow(g_hWnd)) {
    D3D9_AttachWindow(g_hWnd, nullptr);
    DestroyWindow(g_hWnd);
  }
  g_hWnd = nullptr;
  if (g_hMainMenu) DestroyMenu(g_hMainMenu);
  g_hMainMenu = nullptr;
  UnregisterClassA(kProductWord, g_hInstance);
  CoUninitialize();
}

std::string Sjis(const char* utf8) {
  std::string out;
  if (!Win32_Utf8ToCp932(utf8, &out)) out = utf8;
  return out;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RegisterSettingsDialogResources();
  RegisterProgramResources();
  // The script machine and the party reach the story through hooks.
  Story_InstallHooks();
  Field_InstallCommands();
  SetBattleStartHandler(BeginBattle);
  // The game reset ends the field and the battle, which sit above the script machine.
  SCRIPT_MODE_HOOKS modes;
  modes.EndBattle = EndBattle;
  modes.EndField = Field_End;
  SetScriptModeHooks(&modes);
  // The field starts, draws and ends its effects through hooks of the effect system.
  Effects_InstallFieldHooks();
  // The formation screen and the member menu show the battle's party panel.
  PartyPanel_InstallScriptHooks();
  // The field and the battle go on living under a running script.
  StoryPictures_SetUnderlays(Field_Frame, BattleFrameUnderScript);
  GetSystemReport();
  char path[MAX_PATH * 2];
  GetModuleFileNameA(nullptr, path, sizeof path);
  WriteLog("Product: %s %d.%02d", kProductWord, kProgramVersionMajor, kProgramVersionMinor);
  WriteLog("Path: %s", path);
  g_hInstance = instance;
  CoInitialize(nullptr);

  bool quitByMessage = false;
  if (D3D_CreateApplication()) {
    int dialog = kStartupDialogSimple;
    bool start = false;
    for (;;) {
      INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialog), nullptr, StartupDialogProc, 0);
      if (result == 1) {
        start = true;
        break;
      }
      // A dialog that cannot be shown would come back at once forever: leave instead.
      if (result == 2 || result == -1) break;
      dialog = result == 3 ? kStartupDialogAdvanced : kStartupDialogSimple;
    }
    if (start) {
      WriteRegistryDword(kSettingsSubkeyMain, "SafetyQuit", 1);
      if (CreateMainWindow()) {
        WriteLog("\r\n[DirectSound]");
        DS_CreateDirectSound(g_hWnd, nullptr);
        ReadMainSetting("MusicDevice", &g_Main.MusicDevice);
        Music_Create(g_hWnd, (int)g_Main.MusicDevice);
        WriteLog("\r\n[Direct3D]");
        HRESULT hr = g_D3DApplication->SetDevice(g_hWnd, &g_D3DPresentParameters, g_D3DApplication->m_Adapter,
                                                 g_D3DApplication->m_DeviceType, 0x44);
        if (FAILED(hr)) {
          MessageBoxA(g_hWnd,
                      Sjis("Direct3Dの初期化に失敗しました。\nディスプレイドライバを更新するか、起動時の設定を"
                           "変更すると動作する場合があります。\nそれでも動作しない場合は、お使いの"
                           "ハードウェアが動作環境を満たしていない可能性があります。")
                          .c_str(),
                      Sjis("エラー").c_str(), MB_OK | MB_ICONERROR);
        } else {
          ApplyWindowMode();
          D3D_DumpResources(1);
          g_D3DApplication->m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
          WriteLog("\r\n[DirectInput]");
          DI_CreateApplication(instance);
          if (g_DIApplication) {
            g_DIApplication->SetMouseDevice(g_hWnd, 6);
            g_DIApplication->SetKeyboardDevice(g_hWnd, 6);
          }
          static const char* const kAfterDevice[] = {
              "MsgSkipUnseen", "MsgAutoInterval", "VoiceSkip",     "SoundVolume", "MusicVolume",
              "VoiceVolume",   "AdvEffectEnable", "FieldAnime",    "WndColor",    "BaloonEnable",
              "BaloonTime",    "CursorAutoMove",  "CursorSpeed",   "ExtraSePlay",  "MsgUseRuby"};
          ReadSettings(kAfterDevice, (int)(sizeof kAfterDevice / sizeof kAfterDevice[0]));
          g_CursorAutoMove = g_Main.CursorAutoMove;
          g_CursorSpeed = g_Main.CursorSpeed;
          g_BaloonEnable = g_Main.BaloonEnable;
          g_BaloonTime = g_Main.BaloonTime;
          // Billboard sounds play at the sound-effect volume as the settings dialog leaves it.
          BBControl_Body::Instance()->SetSoundVolumeSource(&g_Main.SoundVolume);
          // The settings dialog works on the record just read.
          InstallSettingsHost(&g_Main);
          MenuWindow_LoadFramePictures(MakePath(PATH_BMP, "frame.png"));
          LOGFONTA font = g_DefaultLogFont;
          font.lfHeight = 20;
          font.lfWeight = 700;
          font.lfCharSet = 128;
          MenuWindow_SetFont(&font);
          SetCursorShape(0);
          static const char* const kTextures[] = {"TextureFilterMin", "TextureFilterMag", "ReflectLevel", "BumpMap"};
          ReadSettings(kTextures, 4);
          LoadGlobal(MakePath(PATH_SCRIPT, "global"));
          InitGameData(1);
          LoadVoiceSettings();
          Title_LoadData();
          const std::string start = MakePath(PATH_SCRIPT, "start");
          // Without its start script the game has nothing to show: the player is told which
          // file it is, and the program ends.
          if (!ExecScript(start.c_str(), "top", 1))
            DataFailure_Stop(start.c_str(), DataFailure_Reason(start.c_str(), "not a script that starts at \"top\""));
          g_hAccel = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(kAcceleratorTableId));
          quitByMessage = MainLoop();
        }
      }
    }
  }
  if (quitByMessage) WriteRegistryDword(kSettingsSubkeyMain, "SafetyQuit", 0);
  ShutDown();
  return 0;
}

namespace {
// Raw input of the window layer goes to the DirectInput stand-in.
void SinkKey(int scancode, bool down) {
  if (uint8_t dik = DInput_KeyFromSDLScancode(scancode)) DInput_KeyEvent(dik, down);
}
void SinkButton(int sdlButton, bool down) {
  int b = DInput_ButtonFromSDL(sdlButton);
  if (b >= 0) DInput_MouseButton(b, down);
}
const WIN32_INPUT_SINK kInputSink = {SinkKey, DInput_MouseMotion, SinkButton, DInput_MouseWheel, DInput_SetFocus};
// A game folder that is not there gets no log (the log lives in it): the player is told on
// standard error and in a message box, and the program ends before its start-up dialog.
bool GameFolderExists() {
  const std::string folder = Win32_GetProgramFolder();
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  std::fprintf(stderr, "karvo2: the game folder \"%s\" does not exist\n", folder.c_str());
  const std::string text = "ゲームのフォルダが見つかりません。\n\n" + folder + "\n\nゲームを終了します。";
  MessageBoxA(nullptr, Sjis(text.c_str()).c_str(), Sjis("エラー").c_str(), MB_OK | MB_ICONERROR);
  return false;
}
}  // namespace

int ProgramMain(int argc, char** argv) {
  // Ctrl+C and SIGTERM end the program as a confirmed quit does (settings and log closed).
  Win32_CatchTermination();
  Win32_SetInputSink(&kInputSink);
  if (argc > 1 && argv[1] && argv[1][0]) Win32_SetProgramFolder(argv[1]);
  // A run asked to follow a script that does not start would wait for input nobody gives.
  if (!Automation_Start() && Automation_Requested()) {
    std::fprintf(stderr, "karvo2: the automation script does not start\n");
    Win32_ShutdownWindows();
    return 1;
  }
  if (!GameFolderExists()) {
    Automation_Stop();
    Win32_ShutdownWindows();
    return 1;
  }
  // A replayable run starts its random numbers from the script's seed.
  if (uint32_t seed = 0; Automation_RandomSeed(&seed)) SetFixedRandomSeed(seed);
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
  int result = WinMain(reinterpret_cast<HINSTANCE>((uintptr_t)0x400000), nullptr, commandLine.data(), SW_SHOW);
  Automation_Stop();
  Win32_ShutdownWindows();
  return result;
}
