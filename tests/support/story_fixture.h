// Test set-up of the story mode inside the test process: a program folder with its scripts
// (assembled from the text form), a settings file of its own, the story's hooks in the script
// machine, the input holder fed by injected events, a main window that records the program's
// end, optionally the sound device mixing offline and the device on the software renderer.
// Header-only: it needs the script library, which only the script tests link.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/story_pictures.h"
#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/font.h"
#include "device/input.h"
#include "engine/app_state.h"
#include "engine/settings.h"
#include "platform/dinput/dikeys.h"
#include "platform/dinput/events.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/message.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "rules/party_script_hooks.h"
#include "script/message_window.h"
#include "script/story.h"
#include "script/story_commands.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "script/voice.h"
#include "support/scr_fixture.h"

namespace storytest {

// What the main window received.
struct WindowLog {
  int destroyed = 0;
  static WindowLog& Get() {
    static WindowLog log;
    return log;
  }
};

inline LRESULT MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
    ++WindowLog::Get().destroyed;
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Shift-JIS from UTF-8.
inline std::string Sjis(const std::string& utf8) {
  std::string out;
  Win32_Utf8ToCp932(utf8, &out);
  return out;
}

struct StoryOptions {
  bool sound = false;
  bool device = false;
};

class StoryEnv {
 public:
  explicit StoryEnv(StoryOptions options = {}) : options_(options) {
    oldXdg_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (folder_.Root() + "/config").c_str(), 1);
    g_Main = MainSettings();
    Story_ResetForTest();
    GameMode = 9;
    Story_InstallHooks();
    WindowLog::Get() = WindowLog();
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "StoryTestMain";
    RegisterClassA(&wc);
    g_hWnd = CreateWindowExA(0, "StoryTestMain", "main", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    DInput_Reset();
    DI_CreateApplication(nullptr);
    if (g_DIApplication) {
      g_DIApplication->SetMouseDevice(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
      g_DIApplication->SetKeyboardDevice(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    }
    if (options_.sound) {
      DSound_SetOfflineMixing(true);
      DS_CreateDirectSound(g_hWnd, nullptr);
    }
    if (options_.device) {
      D3D_CreateApplication();
      g_D3DApplication->SetDevice(nullptr, &g_D3DPresentParameters, 0, D3DDEVTYPE_HAL,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    }
    LoadVoiceSettings();
    folder_.Mark();
  }
  ~StoryEnv() {
    ResetScript();
    Voice_Stop();
    Adv_ReleaseSounds();
    MsgWindow_Shutdown();
    Story_ResetForTest();
    if (options_.device && g_D3DApplication) {
      if (g_D3DApplication->m_pDevice) {
        g_D3DApplication->m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        for (DWORD s = 0; s < 8; ++s) g_D3DApplication->m_pDevice->SetTexture(s, nullptr);
      }
      // The story's pictures are held across frames: let them go before the device does.
      Adv_ClearPictures(1);
      StoryPictures_Reset();
      D3D_DestroyAllFonts();
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
    }
    delete g_DirectSound;
    g_DirectSound = nullptr;
    DI_DestroyApplication();
    DInput_Reset();
    if (g_hWnd) DestroyWindow(g_hWnd);
    g_hWnd = nullptr;
    UnregisterClassA("StoryTestMain", nullptr);
    SetPartyScriptHooks(nullptr);
    GameMode = 9;
    if (oldXdg_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    }
  }
  StoryEnv(const StoryEnv&) = delete;
  StoryEnv& operator=(const StoryEnv&) = delete;

  ScrFolder& Folder() { return folder_; }
  const std::string& Root() const { return folder_.Root(); }

  // Writes a file below the program folder (folders made as needed).
  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p = std::filesystem::path(folder_.Root()) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }

  // Assembles script\<name>.scr and starts it at the label.
  bool Start(const char* name, const std::string& source, const char* label = "top") {
    const std::string path = folder_.Write(name, source);
    return ExecScript(path.c_str(), label, 1) != 0;
  }

  // One story frame of `ms` milliseconds after the input of this frame was polled.
  void Frame(int ms = 20) {
    if (g_DIApplication) g_DIApplication->Poll(DI_DEVICE_ALL);
    if (GameMode == 1) Adv_Frame(ms / 1000.0);
  }
  void Frames(int n, int ms = 20) {
    for (int i = 0; i < n; ++i) Frame(ms);
  }
  // A key pressed for one frame and let go (seen let go by a poll, so that the next press is
  // a new one).
  void Key(uint8_t dik) {
    DInput_KeyEvent(dik, true);
    Frame();
    DInput_KeyEvent(dik, false);
    if (g_DIApplication) g_DIApplication->Poll(DI_DEVICE_ALL);
  }
  void Click(int button = 0) {
    DInput_MouseButton(button, true);
    Frame();
    DInput_MouseButton(button, false);
    if (g_DIApplication) g_DIApplication->Poll(DI_DEVICE_ALL);
  }

  // The log lines written since the last look.
  std::vector<std::string> Log() { return folder_.Log(); }

 private:
  StoryOptions options_;
  ScrFolder folder_;
  std::string oldXdg_;
};

// True when one of the lines contains the text.
inline bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace storytest
