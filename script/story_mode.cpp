/*
 * Runs the story mode each frame. Adv_Frame turns mouse, keyboard and pad input into message
 * advance, window toggling, skip and auto mode, and counts the quake and BASE-move timers down.
 * When nothing holds the story up, RunStoryScript settles the click and timed waits and then runs
 * the script machine. After that the frame draws the scene, the message window and the balloon.
 * The machine reaches this file through the hooks Story_InstallHooks installs: ScriptStart pushes
 * the game mode and enters mode 1, ScriptEnd pops it and, once no frame is left, sends WM_DESTROY
 * a single time. Adv_WndProc handles backlog browsing and clicks during movies.
 */
#include "script/story_mode.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/input.h"
#include "device/movie.h"
#include "engine/app_state.h"
#include "engine/settings.h"
#include "engine/typed_keys.h"
#include "platform/dinput/dikeys.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "rules/party_script_hooks.h"
#include "engine/log.h"
#include "script/backlog.h"
#include "script/message_window.h"
#include "script/native_commands.h"
#include "script/script_file.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_menus.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "script/variable_dialog.h"
#include "script/voice.h"

namespace {

// The program end is sent once, when the last script frame has ended.
bool g_programEndSent = false;

// Pad button numbers: 0 advances, 1 toggles the window, 3 skips while held.
constexpr int kPadAdvance = 0;
constexpr int kPadToggle = 1;
constexpr int kPadSkip = 3;
constexpr int kMouseLeft = 0;
constexpr int kMouseRight = 1;
constexpr size_t kTraceSize = 260;

// Either movie player counts as a movie.
bool MoviePlays() { return DSMovie_IsPlaying() || DSMovie9_IsPlaying(); }

// With window effects off, showing or hiding the window is instant.
float WindowEffectSeconds() { return g_Main.AdvEffectEnable ? kMsgFadeSeconds : 0.0f; }

void StopVoiceOnSkip() {
  if (g_Main.VoiceSkip && VoiceSound) Voice_Stop();
}

// True when there is no device or it runs windowed; only then can the typed keyword open the
// variable dialog.
bool DeviceWindowedOrMissing() {
  return !g_D3DApplication || !g_D3DApplication->m_pDevice || g_D3DApplication->m_PresentParams.Windowed;
}

// Step 11 of the frame: the waits are settled, and unless one of them holds the script, the
// script machine runs its frames for this frame.
void RunStoryScript(uint32_t ms, double dt) {
  // In auto mode a pending timed wait does not count down while a voice plays. Once the voice has
  // ended, it is stopped and the countdown goes on.
  if (AutoMode && WaitMs > 0) {
    if (Voice_IsPlaying()) return;
    Voice_Stop();
  }
  // Skipping counts no time and drops any timed wait, so the code below always finds WaitMs at 0.
  if (SkipActive) {
    ms = 0;
    WaitMs = 0;
  }
  // With WaitMs 500 and ms 16, WaitMs becomes 484 and the script does not run. With WaitMs 10 and
  // ms 16, the wait ends this frame.
  if (WaitMs > ms) {
    WaitMs -= ms;
    return;
  }
  if (WaitMs > 0) {
    // The timed wait has ended the message: the next text starts a new page.
    if (ClickWait) {
      MsgLine = -1;
      ClickWait = 0;
      StoryLog("page ends (auto)");
    }
    WaitMs = 0;
  }
  if (ClickWait) {
    // Skipping ends the page even in auto mode. Auto mode's own way out of a click wait (a
    // timed wait after which the script goes on without ending the page) would let the next
    // text run on below the skipped page: skip has already cleared the timed wait whose expiry
    // ends an auto-mode page, so every skipped page would pile onto the one before.
    if (AutoMode && !SkipActive) {
      // Auto mode turns the click wait into a timed wait of the auto interval. The page stays, and
      // the script resumes once that wait expires.
      ClickWait = 0;
      WaitMs = g_Main.MsgAutoInterval;
      AutoIndicator_Sleep();
      StoryLog("auto mode goes on in %u ms", (unsigned)WaitMs);
      return;
    }
    if (!SkipActive) {
      // Without skip, a click wait holds the script; only Adv_Frame's advance input ends it.
      GetBacklog().ShowCurrent();
      return;
    }
    if (GetBacklog().IsBrowsing()) {
      // A skip while the backlog is browsed first returns to the latest page; the page ends on a
      // later frame.
      GetBacklog().ShowLatest();
      return;
    }
    // A balloon keeps the skipped page open until it finishes.
    if (StoryBalloon) return;
    EndMessage(false);
    StoryLog("page ends (skip)");
    SetCursorShape(0);
  }
  VariableDialog_Refresh();
  RunScript((float)dt);
  // A frame that a script error released ends the story like any other end of the last frame.
  if (IsScriptIdle() && !g_programEndSent) ScriptEnd(nullptr, false);
}

// Adapts the bool-returning ScriptLabelReached to the machine's hook, dropping the result.
void InstalledLabelHook(const char* label, uint32_t offset) { ScriptLabelReached(label, offset); }

void InstalledSetVar(uint32_t index, uint32_t value) { SetVar(index, value); }

}  // namespace

// The party's hooks share ShowMessageText, so party scripts show their lines in the same message
// window.
void Story_InstallHooks() {
  SCRIPT_HOOKS hooks;
  hooks.ExecFunction = ExecFunction;
  hooks.ShowMessageText = ShowMessageText;
  hooks.ScriptStart = ScriptStart;
  hooks.ScriptEnd = ScriptEnd;
  hooks.ScriptLabelReached = InstalledLabelHook;
  SetScriptHooks(&hooks);
  PARTY_SCRIPT_HOOKS party;
  party.SetVar = InstalledSetVar;
  party.ShowMessageText = ShowMessageText;
  SetPartyScriptHooks(&party);
}

// ---- Scripts start and end ----------------------------------------------------------------

int ExecScript(const char* path, const char* label, int report) {
  // A null path reruns the running script's file; 0 when there is none.
  if (!path) {
    path = GetScriptFileName();
    if (!path) return 0;
  }
  // The path may lie in a buffer that loading reuses (the path ring, the running file's name).
  const std::string file(path);
  if (Load(file.c_str(), label)) return 1;
  // The report goes through ScriptTrace, so it appears only while Caps Lock is on.
  if (report) ScriptTrace("%s%s: %s is not found.", "script", ":ExecScript:", file.c_str());
  return 0;
}

void ScriptStart(const char*, const char* label) {
  // Every start pushes a mode, and ScriptEnd pops one. Only a start with a label also resets the
  // page and the click wait.
  ModeStack.push_back(GameMode);
  GameMode = 1;
  if (label) {
    MsgLine = -1;
    ClickWait = 0;
    // A script start takes the mouse back from whatever captured it.
    SetCapture(g_hWnd);
    // Taking the capture and then releasing it at once leaves no window holding the mouse.
    ReleaseCapture();
  }
}

bool ScriptEnd(const char*, bool finished) {
  // Read on entry, before the mode stack changes. It both clears the click wait and decides the
  // program end below.
  const bool last = IsScriptIdle();
  if (last) ClickWait = 0;
  // An end without a pushed mode leaves GameMode unchanged.
  if (!ModeStack.empty()) {
    GameMode = ModeStack.back();
    ModeStack.pop_back();
  }
  MsgWindowVisible = 0;
  MsgWindowFade = 0;
  MsgWindow_Refresh();
  // A finished script that returns to a mode other than 1 releases the story's pictures; an
  // unfinished end only hides the auto indicator.
  if (finished) {
    if (GameMode != 1) Adv_ClearPictures((int)ReleaseBaseOnLeave);
    VariableDialog_Refresh();
  } else {
    AutoIndicator_Show(false);
  }
  // The bottom frame is the start script: its end is the end of the game.
  if (last && !g_programEndSent) {
    g_programEndSent = true;
    WriteLog("script: the last script has ended.");
    if (g_hWnd) SendMessageA(g_hWnd, WM_DESTROY, 0, 0);
  }
  // True only for a finished script that leaves the game in story mode.
  return finished && GameMode == 1;
}

bool ScriptLabelReached(const char*, uint32_t offset) {
  // Every label clears the speaker name, even a label with no position.
  SpeakerName[0] = 0;
  if (offset == SCRIPT_NO_POSITION) return false;
  VariableDialog_Refresh();
  return true;
}

const char* GetCurrentLabel() {
  SCRIPT_MACHINE& m = ScriptMachine();
  // Null when no frame runs or the top frame has no file.
  if (m.frames.empty() || !m.frames.back()->file) return nullptr;
  return m.frames.back()->file->GetLabelAt(m.frames.back()->position);
}

void ScriptTrace(const char* format, ...) {
  // The low bit of GetKeyState is the toggle state, so tracing follows Caps Lock being on, not
  // held.
  if (!(GetKeyState(VK_CAPITAL) & 1)) return;
  char line[kTraceSize];
  size_t at = 0;
  // The indent stops two bytes short of the buffer: at a depth of 200 it ends at 258 blanks, and
  // the text then has room only for its NUL.
  for (uint32_t i = 0; i < GetScriptDepth() && at + 2 < sizeof line; ++i) {
    line[at++] = ' ';
    line[at++] = ' ';
  }
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line + at, sizeof line - at, format, ap);
  va_end(ap);
  WriteLog("%s", line);
}

// ---- Messages ------------------------------------------------------------------------------

void BeginClickWait() {
  // Clearing the timed wait keeps RunStoryScript from ending this click wait as a timed one.
  WaitMs = 0;
  ClickWait = 1;
  if (AutoMode) {
    AutoIndicator_Sleep();
  } else {
    AutoIndicator_Wake();
  }
}

void EndMessage(bool resetBalloon) {
  // MsgLine -1 makes the next text start a new page. Only the click path passes resetBalloon true;
  // the skip path passes false.
  MsgLine = -1;
  ClickWait = 0;
  WaitMs = 0;
  MsgWindowVisible = 0;
  MsgWindowFade = 0;
  MsgWindow_Refresh();
  if (resetBalloon && StoryBalloon) StoryBalloon_ResetTime();
  StopVoiceOnSkip();
}

void ToggleMessageSkip() {
  // While a window that holds up the story is open, skip is forced off instead of toggled.
  if (Story_MenuWindowOpen()) {
    SkipMode = 0;
  } else {
    SkipMode = !SkipMode;
  }
}

BOOL StoryMovie_OnEvent(LONG event) {
  // Other events are ignored.
  if (event == 1) {
    DSMovie_Close();
    DSMovie9_Close();
    SetDialogBoxMode(0);
  }
  return 0;
}

// ---- The frame ------------------------------------------------------------------------------

void Adv_Set2DStates() {
  // Unlike the picture stack's Set2DStates, this leaves the world transform and the cull mode as
  // they are.
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

int Adv_Frame(double dt) {
  // Seconds to whole milliseconds, truncated: 0.0166 s gives 16 ms.
  const uint32_t ms = (uint32_t)(int64_t)(dt * 1000.0);

  if (DeviceWindowedOrMissing() && !VariableDialog_IsOpen() && MatchTypedKeyword("checkvar")) VariableDialog_Open();

  AutoIndicator_Create();
  // Shown only while a message waits for a click with its window visible.
  AutoIndicator_Show(ClickWait && MsgWindowVisible);

  DIApplication* input = g_DIApplication;
  // Ctrl or pad button 3 skips only while held; SkipMode stays on until cleared. SkipDisabled
  // overrides both.
  const bool ctrl = input && (input->IsKeyDown(DIK_LCONTROL) || input->IsKeyDown(DIK_RCONTROL) ||
                              input->IsPadDown(kPadSkip));
  SkipActive = !SkipDisabled && (SkipMode || ctrl);

  if (SkipActive) {
    // Skip drops the window fade at once; otherwise it counts down by dt and stops at 0.
    MsgWindowFade = 0;
  } else {
    MsgWindowFade -= (float)dt;
    if (MsgWindowFade < 0) MsgWindowFade = 0;
  }

  const bool advance = input && (input->IsMousePressed(kMouseLeft) || input->IsKeyPressed(DIK_RETURN) ||
                                 input->IsKeyPressed(DIK_NUMPADENTER) || input->IsPadPressed(kPadAdvance));
  if (advance) {
    // An advance acts in this order: it first shows a hidden window, then leaves backlog browsing,
    // and only then ends the page. Every advance also stops skip and auto mode, even without a
    // click wait.
    if (ClickWait) {
      if (!MsgWindowVisible) {
        MsgWindowVisible = 1;
        MsgWindowFade = WindowEffectSeconds();
      } else if (GetBacklog().IsBrowsing()) {
        GetBacklog().ShowLatest();
      } else {
        EndMessage(true);
        StoryLog("page ends (click)");
        // The cursor shape is reset only once the left button is up.
        if (!IsKeyOrButtonDown(VK_LBUTTON)) SetCursorShape(0);
      }
    }
    SkipMode = 0;
    AutoMode = 0;
  }

  // A right click during a movie does not toggle the window, because Adv_WndProc closes the movie
  // on that click.
  const bool toggle = input && ((input->IsMousePressed(kMouseRight) && !MoviePlays()) ||
                                input->IsKeyPressed(DIK_SPACE) || input->IsPadPressed(kPadToggle));
  if (toggle) {
    // The window hides or shows only during a click wait without a balloon.
    if (!StoryBalloon && ClickWait) {
      MsgWindowVisible = !MsgWindowVisible;
      MsgWindowFade = WindowEffectSeconds();
      StopVoiceOnSkip();
    }
    SkipMode = 0;
    AutoMode = 0;
  }

  // Set before the script runs each frame. Adv_ClearPictures at the end of the frame and in
  // ScriptEnd takes it as its releaseBase.
  ReleaseBaseOnLeave = 1;

  if (SkipActive) {
    // Skip ends a quake and a BASE move at once. Otherwise both count down and stop at 0, which
    // UpdateBaseTransform and Adv_DrawScene treat as the end.
    QuakeTime = 0;
    BaseMoveTime = 0;
  } else {
    QuakeTime = QuakeTime > dt ? QuakeTime - dt : 0;
    BaseMoveTime = BaseMoveTime > dt ? BaseMoveTime - dt : 0;
  }

  // Clears the sticky SkipMode, so that skip does not come back when SkipDisabled is lifted.
  if (SkipDisabled) SkipMode = 0;

  // The script runs only when BusyCount is 0, no window that holds up the story is open, and a
  // frame is left.
  if (BusyCount == 0 && !Story_MenuWindowOpen() && !IsScriptIdle()) RunStoryScript(ms, dt);

  Adv_DrawScene(1, dt);

  if (SkipActive || AutoMode) {
    AutoIndicator_Sleep();
  } else {
    AutoIndicator_Wake();
  }

  Adv_Set2DStates();

  MsgBack_Ensure();
  MsgWindow_Draw();

  // A finished balloon returns its count on BusyCount, so the script can go on from the next
  // frame.
  if (StoryBalloon && !StoryBalloon_Draw()) {
    StoryBalloon_Release();
    BusyCount -= 1;
  }

  // Once out of story mode, the pictures are released every frame.
  if (GameMode != 1) Adv_ClearPictures((int)ReleaseBaseOnLeave);
  return 0;
}

LRESULT Adv_WndProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  Backlog& backlog = GetBacklog();
  // Backlog browsing needs a click wait, a visible window and a backlog that is not empty. A
  // return of 0 means the message was handled here, 1 that it was not.
  const bool browsable = ClickWait && MsgWindowVisible && !backlog.IsEmpty();
  switch (message) {
    case WM_KEYDOWN:
      if (browsable && wParam == VK_UP) {
        backlog.ScrollBack();
        return 0;
      }
      if (browsable && wParam == VK_DOWN) {
        backlog.ScrollForward();
        return 0;
      }
      return 1;
    case WM_MOUSEMOVE:
      SetCursorShape(MoviePlays() ? 0 : 1);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (MoviePlays()) {
        DSMovie_Close();
        DSMovie9_Close();
        SetDialogBoxMode(0);
      }
      return 0;
    case WM_MBUTTONDOWN:
      if (!browsable) return 1;
      backlog.ReplayVoice();
      return 0;
    case WM_MOUSEWHEEL:
      if (!browsable) return 1;
      // The wheel delta in the high word is signed: turning forward (positive) scrolls back.
      if ((short)HIWORD(wParam) > 0) {
        backlog.ScrollBack();
      } else {
        backlog.ScrollForward();
      }
      return 0;
    default:
      return 1;
  }
}

void Story_ResetForTest() {
  g_programEndSent = false;
  ModeStack.clear();
  ClickWait = WaitMs = SkipMode = SkipActive = SkipDisabled = AutoMode = 0;
  MenuLoadEnabled = MenuSaveEnabled = MenuTitleEnabled = 1;
  MsgWindowVisible = 0;
  MsgWindowFade = 0;
  BusyCount = 0;
  ReleaseBaseOnLeave = 1;
  ChoiceCancelable = 0;
  SpeakerName[0] = 0;
  MsgLine = -1;
  MsgAutoWait = 0;
  QuakeTime = BaseMoveTime = 0;
  GetBacklog().Clear();
}

// Text longer than 259 characters is cut off by vsnprintf.
void StoryLog(const char* format, ...) {
  char text[260];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  WriteLog("story: %s", text);
}
