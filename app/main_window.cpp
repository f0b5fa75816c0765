/*
 * Creates and runs the game's one main window and routes its messages. MainWindowProc works in two
 * stages: a first switch reacts to activation, system commands, mouse and movie events and mostly
 * lets them pass on, then the menu windows, the running game mode and finally the window's own
 * switch get the message. The menu commands (quit, return to title, settings, full-screen switch,
 * save slots) and their confirmations live here. ApplyWindowMode sizes the window to the windowed
 * or full-screen setting and is used again after every full-screen switch.
 */
#include "app/main_window.h"
#include "engine/window_place.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "battle/battle_mode.h"
#include "device/d3d_application.h"
#include "device/input.h"
#include "device/movie.h"
#include "engine/app_state.h"
#include "device/cursor.h"
#include "engine/file.h"
#include "app/frame.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/settings_dialog.h"
#include "app/settings_host.h"
#include "app/startup_dialog.h"
#include "engine/typed_keys.h"
#include "field/field_mode.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/menu.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"
#include "resources/program_icon.h"
#include "script/story.h"
#include "script/story_state.h"
#include "sprite/frame_services.h"

// Together with kProductWord, this title is what CreateMainWindow searches for to refuse a second
// main window.
const char kMainWindowTitle[] = "\x82\x6A\x82\x60\x82\x71\x82\x75\x82\x6E\x82\x51";

namespace {

// Set by a WM_ACTIVATE from a click, so that the button press of that same click is eaten instead
// of reaching the game.
uint32_t g_ClickActivated = 0;

// The program's Shift-JIS texts of the confirmations.
const std::string& Sjis(const char* utf8) {
  // Up to four texts are converted once and kept; they are told apart by pointer, not by contents,
  // so a text must always be passed as the same constant.
  static std::string cache[4];
  static const char* keys[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (keys[i] == utf8) return cache[i];
    if (!keys[i]) {
      keys[i] = utf8;
      Win32_Utf8ToCp932(utf8, &cache[i]);
      return cache[i];
    }
  }
  // A fifth distinct pointer gets its text unconverted, in one string that the next such call
  // overwrites.
  static std::string fallback;
  fallback = utf8;
  return fallback;
}
const char kConfirmCaption[] = "確認";
const char kQuitQuestion[] = "ゲームを終了しますか？";
const char kTitleQuestion[] = "タイトルに戻りますか？";

bool FullScreen() { return !g_D3DPresentParameters.Windowed; }

POINT SavedPlace(int width, int height) {
  // Stays zero when nothing was saved. Only the left and top of the saved rectangle are used; the
  // size always comes from the caller.
  int32_t rect[4] = {0, 0, 0, 0};
  ReadRegistry(kSettingsSubkeyMain, kWindowRectName, rect, sizeof rect);
  return PlaceWindow(rect[0], rect[1], width, height, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void DialogModal(int id, DLGPROC proc, LPARAM param) {
  // The dialog runs inside dialog-box mode, which is switched off again once the dialog returns.
  SetDialogBoxMode(1);
  DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(id), g_hWnd, proc, param);
  SetDialogBoxMode(0);
}

void SwitchFullScreen() {
  // A playing movie is closed before the switch.
  if (DSMovie_IsPlaying() || DSMovie9_IsPlaying()) {
    DSMovie_Close();
    DSMovie9_Close();
    SetDialogBoxMode(0);
  }
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return;
  // The switch is refused when the adapter cannot run windowed or while the device is lost.
  if (!(g_D3DApplication->m_AdapterCheck & D3DAPP_CHECK_WINDOWED) ||
      g_D3DApplication->m_pDevice->TestCooperativeLevel() == D3DERR_DEVICELOST)
    return;
  g_D3DPresentParameters.Windowed = !g_D3DPresentParameters.Windowed;
  ApplyDisplayFormats();
  // A failed reset is left to RunFrame, which sees g_ResetRequest and tries the reset again on
  // each following frame.
  if (FAILED(g_D3DApplication->Reset(&g_D3DPresentParameters))) g_ResetRequest = 1;
  SetDialogBoxMode(0);
  ApplyWindowMode();
  // A null window repaints all windows, so the new mode's picture is drawn at once.
  InvalidateRect(nullptr, nullptr, FALSE);
}

// 0 means the mode handled the message. Any other value, including the 1 of modes with no handler
// (5 and 9), lets the message go on to the window's own switch.
LRESULT ModeHandler(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (GameMode) {
    case 1: return Adv_WndProc(w, m, wp, lp);
    case 2: return Field_WndProc(w, m, wp, lp);
    case 3: return BattleWindowMessage(w, m, wp, lp);
    case 4: return StaffRoll_WndProc(w, m, wp, lp);
    case 6: return Title_WndProc(w, m, wp, lp);
    case 7: return Status_WndProc(w, m, wp, lp);
    case 8: return MapSelect_WndProc(w, m, wp, lp);
    default: return 1;
  }
}

LRESULT OnCommand(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  int command = LOWORD(wp);
  switch (command) {
    // 40001 asks for a close, so the quit goes through the same confirmation as the window's close
    // button.
    case 40001:
      SendMessageA(w, WM_CLOSE, 0, 0);
      return 0;
    case 40005:
      DialogModal(kAboutDialogId, AboutDialogProc, 0);
      return 0;
    case 40012: {
      int answer = MessageBoxA(w, Sjis(kTitleQuestion).c_str(), Sjis(kConfirmCaption).c_str(),
                               MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
      // On No the command is passed to the default procedure and the game goes on as it was.
      if (answer == IDNO) return DefWindowProcA(w, m, wp, lp);
      ResetGame();
      ExecScript(MakePath(PATH_SCRIPT, "start"), "restart", 1);
      return 0;
    }
    case 40066:
      ToggleMessageSkip();
      return 0;
    case 40068:
    case 40077:
    case 40078:
    case 40090:
    case 40097:
      // The command id is handed to the settings dialog, and the results are applied after it
      // closes.
      DialogModal(kSettingsDialogId, SettingsDialogProc, command);
      ApplySettingsDialogResults();
      return 0;
    case 40091:
      g_ShowFps = !g_ShowFps;
      return DefWindowProcA(w, m, wp, lp);
    case 40096:
      AutoMode = !AutoMode;
      return 0;
    case 40100:
      SwitchFullScreen();
      return DefWindowProcA(w, m, wp, lp);
    default:
      // Any command not listed here is a slot command: its id is handed unchanged to both the save
      // and the load handlers.
      SaveToSlot(command);
      LoadGameData(command);
      return 0;
  }
}

void OnInitMenuPopup(HMENU popup) {
  // Runs on every popup that opens. The check marks are set by command, so they reach whichever
  // popup holds those items.
  CheckMenuItem(popup, 40100, MF_BYCOMMAND | (FullScreen() ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(popup, 40066, MF_BYCOMMAND | (SkipActive ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(popup, 40096, MF_BYCOMMAND | (AutoMode ? MF_CHECKED : MF_UNCHECKED));
  HMENU file = GetSubMenu(g_hMainMenu, 0);
  // In the file menu, positions 0 and 1 are the load and save entries; they are enabled by
  // position because they are not found by command id.
  if (popup == file) {
    EnableMenuItem(popup, 0, MF_BYPOSITION | (MenuLoadEnabled ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, 1, MF_BYPOSITION | (MenuSaveEnabled ? MF_ENABLED : MF_GRAYED));
  }
  EnableMenuItem(popup, 40012, MF_BYCOMMAND | (MenuTitleEnabled ? MF_ENABLED : MF_GRAYED));
  bool windowedPossible = g_D3DApplication && (g_D3DApplication->m_AdapterCheck & D3DAPP_CHECK_WINDOWED);
  EnableMenuItem(popup, 40100, MF_BYCOMMAND | (windowedPossible ? MF_ENABLED : MF_GRAYED));
  RefreshSaveMenu(popup);
}

// The end of a confirmed quit: the windowed place is kept, the window goes and its
// destruction posts the quit message that ends the main loop.
void CloseConfirmed(HWND w) {
  // Only a windowed rectangle is saved, because the full-screen window's place is not the one to
  // restore. The four values are written as left, top, right and bottom, and SavedPlace reads the
  // first two back.
  if (!FullScreen()) {
    RECT r;
    GetWindowRect(w, &r);
    int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
    WriteRegistry(kSettingsSubkeyMain, kWindowRectName, kSettingTypeBinary, rect, sizeof rect);
  }
  ShowWindow(w, SW_HIDE);
  DestroyWindow(w);
}

void ShowDeviceCursor(BOOL show) {
  // Only the hardware cursor is the device's; the software cursor is drawn by RunFrame.
  if (g_HardwareCursor && g_D3DApplication && g_D3DApplication->m_pDevice) g_D3DApplication->m_pDevice->ShowCursor(show);
}

}  // namespace

HWND CreateMainWindow() {
  // A window of this class and title already standing means another instance runs. In that case no
  // window is made, and WinMain ends without starting the game.
  if (FindWindowA(kProductWord, kMainWindowTitle)) return nullptr;
  g_hMainMenu = LoadMenuA(g_hInstance, MAKEINTRESOURCEA(kMainMenuId));
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = g_hInstance;
  wc.hIcon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(karvo_resources::kProgramIconId));
  wc.lpszClassName = kProductWord;
  if (!RegisterClassA(&wc)) return nullptr;
  RECT r{0, 0, kClientWidth, kClientHeight};
  // The outer size is the one that gives the fixed client size with this style. ApplyWindowMode
  // redoes the sizing once the menu is known.
  AdjustWindowRectEx(&r, kWindowedStyle, FALSE, WS_EX_APPWINDOW);
  int width = r.right - r.left, height = r.bottom - r.top;
  POINT at = SavedPlace(width, height);
  HWND w = CreateWindowExA(WS_EX_APPWINDOW, kProductWord, kMainWindowTitle, kWindowedStyle, at.x, at.y, width,
                           height, nullptr, nullptr, g_hInstance, nullptr);
  if (!w) return nullptr;
  g_hWnd = w;
  ShowWindow(w, SW_SHOW);
  // The device presents into the window's surface.
  D3D9_AttachWindow(w, Win32_GetSDLWindow(w));
  // The system cursor is hidden because the game draws its own cursor.
  SetCursor(nullptr);
  g_D3DPresentParameters.hDeviceWindow = w;
  return w;
}

void ApplyWindowMode() {
  bool windowed = g_D3DPresentParameters.Windowed != FALSE;
  DWORD style = windowed ? kWindowedStyle : kFullScreenStyle;
  SetWindowLongA(g_hWnd, GWL_STYLE, (LONG)style);
  // Only the windowed mode shows the menu bar. In full screen, MainWindowProc brings it in when
  // the cursor touches the top row.
  SetMenu(g_hWnd, windowed ? g_hMainMenu : nullptr);
  RECT r{0, 0, kClientWidth, kClientHeight};
  // The menu is counted in the windowed size, so the client area stays kClientWidth by
  // kClientHeight under the menu bar.
  AdjustWindowRectEx(&r, kWindowedStyle, windowed ? TRUE : FALSE, WS_EX_APPWINDOW);
  int width = r.right - r.left, height = r.bottom - r.top;
  POINT at = SavedPlace(width, height);
  SetWindowPos(g_hWnd, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
  ShowWindow(g_hWnd, SW_SHOW);
  ApplyDisplayFormats();
}

LRESULT MainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Stage 1.
  switch (m) {
    case WM_ENDSESSION:
      // The system asks the program to end (Ctrl+C or SIGTERM in the terminal): it ends as
      // after a confirmed quit, without asking, whatever mode runs.
      if (wp) CloseConfirmed(w);
      return 0;
    case WM_SYSCOMMAND: {
      UINT command = (UINT)(wp & 0xFFF0);
      // The screen saver and monitor power-off are always refused.
      if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) return 0;
      // In full screen, every system command except close and the menu keys is swallowed, so the
      // window cannot be moved, sized or maximised.
      if (FullScreen() && !IsIconic(w) && command != SC_CLOSE && command != SC_KEYMENU && command != SC_MOUSEMENU)
        return 0;
      break;
    }
    case WM_NCMOUSEMOVE:
      if (g_HardwareCursor) {
        ShowDeviceCursor(FALSE);
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      }
      return 0;
    case WM_MOUSEMOVE: {
      POINT p;
      GetCursorPos(&p);
      SetCursor(nullptr);
      if (g_HardwareCursor && g_D3DApplication && g_D3DApplication->m_pDevice) {
        ShowDeviceCursor(TRUE);
        g_D3DApplication->m_pDevice->SetCursorPosition(p.x, p.y, D3DCURSOR_IMMEDIATE_UPDATE);
      }
      if (FullScreen()) {
        bool buttons = (wp & (MK_LBUTTON | MK_RBUTTON)) != 0;
        // A cursor on the top row with no button held shows the menu bar. Dialog-box mode holds
        // the game while the bar is up, and RunFrame(0) redraws the picture under it.
        if (!GetMenu(w) && p.y == 0 && !buttons) {
          SetDialogBoxMode(1);
          ShowDeviceCursor(FALSE);
          SetMenu(w, g_hMainMenu);
          DrawMenuBar(w);
          RunFrame(0);
        } else if (GetMenu(w)) {
          ShowDeviceCursor(TRUE);
          SetMenu(w, nullptr);
          SetCursorPos(p.x, p.y);
          DrawMenuBar(w);
          SetDialogBoxMode(0);
        }
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (g_ClickActivated) {
        g_ClickActivated = 0;
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_CLICKACTIVE) g_ClickActivated = 1;
      break;
    case WM_ACTIVATEAPP:
      if (!g_D3DApplication) break;
      // In full screen, losing focus minimises the window and regaining it shows the window again.
      // A windowed game pauses while another program has focus.
      if (FullScreen()) {
        if (wp && IsIconic(w)) ShowWindow(w, SW_SHOW);
        if (!wp) ShowWindow(w, SW_MINIMIZE);
      } else {
        g_Active = wp ? 1 : 0;
        g_Paused = !g_Active;
      }
      if (g_DIApplication) g_DIApplication->SetAcquire(DI_DEVICE_ALL, g_Active);
      break;
    case WM_ENTERSIZEMOVE:
      // Pausing while the window moves or sizes makes RunFrame restart its clock, so the time
      // spent dragging is not handed to the game as one long step.
      g_Paused = 1;
      break;
    case WM_EXITSIZEMOVE:
      g_Paused = 0;
      break;
    case WM_GRAPHNOTIFY:
      if (DSMovie_IsPlaying()) DSMovie_OnGraphEvent(w);
      if (DSMovie9_IsPlaying()) DSMovie9_OnGraphEvent(w);
      break;
    default:
      break;
  }

  // Stage 2.
  if (MenuWindow_HookProc(w, m, wp, lp)) return 0;
  // While paused, the mode's handler sees no message, so only the window's own keys (Pause, Space)
  // and commands work.
  if (!g_Paused && ModeHandler(w, m, wp, lp) == 0) return 0;

  switch (m) {
    case WM_KEYDOWN:
      if (wp == VK_PAUSE) {
        g_Paused = !g_Paused;
        g_SingleStep = 0;
        return 0;
      }
      // Space while paused runs one frame: RunFrame takes g_SingleStep, pauses again and advances
      // by kSingleFrameStep.
      if (wp == VK_SPACE && g_Paused) {
        g_Paused = 0;
        g_SingleStep = 1;
        return 0;
      }
      return DefWindowProcA(w, m, wp, lp);
    case WM_CHAR:
      AddTypedKey((char)wp);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(w, &ps);
      // A repaint draws the current state with a zero step and advances nothing.
      RunFrame(0);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_GETMINMAXINFO:
      if (FullScreen() && lp) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize = POINT{kClientWidth, kClientHeight};
      }
      return 0;
    case WM_CLOSE: {
      SetDialogBoxMode(1);
      // Dialog-box mode holds the game while the question is open; No leaves everything running.
      int answer = MessageBoxA(w, Sjis(kQuitQuestion).c_str(), Sjis(kConfirmCaption).c_str(),
                               MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
      SetDialogBoxMode(0);
      if (answer == IDNO) return 0;
      CloseConfirmed(w);
      return 0;
    }
    case WM_DESTROY:
      // The device is detached before the window goes. The quit message then makes MainLoop return
      // true, which marks the quit as confirmed.
      D3D9_AttachWindow(w, nullptr);
      PostQuitMessage(0);
      return DefWindowProcA(w, m, wp, lp);
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(reinterpret_cast<HMENU>(wp));
      return 0;
    case WM_ENTERMENULOOP:
      // The game holds and lets go of the input devices while a menu is open.
      g_Paused = 1;
      if (g_DIApplication) g_DIApplication->SetAcquire(DI_DEVICE_ALL, FALSE);
      DrawMenuBar(w);
      RedrawWindow(w, nullptr, nullptr, RDW_FRAME);
      return 0;
    case WM_EXITMENULOOP:
      g_Paused = 0;
      return 0;
    case WM_COMMAND:
      return OnCommand(w, m, wp, lp);
    default:
      return DefWindowProcA(w, m, wp, lp);
  }
}
