/*
 * Carries out the group-0 system sub-commands. ExecSystemCommand switches on the sub-command
 * number: it handles the simple cases inline and passes the scene mark, title, staff roll, battle
 * underlay, map select and party numbers to their own handlers. It also builds one-row popup
 * message windows. Their default callback closes the popup and hands the focus back to the window
 * that held it when the popup opened.
 */
#include "script/system_commands.h"

#include "engine/file.h"
#include "platform/win32/file.h"
#include "platform/win32/handle.h"
#include "script/game_data.h"
#include "script/message_window.h"
#include "script/screen_commands.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_mode.h"
#include "script/story_pictures.h"
#include "script/story_state.h"

namespace {

constexpr int kPackNumber = 4;
constexpr int kPopupY = 300;
constexpr int kPopupItemHeight = 24;
constexpr DWORD kPopupModalFlags = 0x80;
constexpr DWORD kPopupFlags = 2;
constexpr DWORD kPopupItemFlags = 2;

// The pack file "game04.dat" is there and holds more than 4 bytes.
bool ExtraPackPresent() {
  WIN32_FIND_DATAA found;
  // FindFirstFileA gives the size without opening the file; only the low 32 bits of the size are
  // compared, so a file of 5 bytes or more counts.
  HANDLE h = FindFirstFileA(MakePath(PATH_PACK, kPackNumber), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return found.nFileSizeLow > 4;
}

// Switch numbers 0 to 4 select the three File menu entries, auto mode and the skip ban; any
// non-zero value turns the switch on, and other numbers change nothing.
void SetStorySwitch(int32_t which, int32_t value) {
  const uint32_t on = value != 0;
  switch (which) {
    case 0: MenuLoadEnabled = on; break;
    case 1: MenuSaveEnabled = on; break;
    case 2: MenuTitleEnabled = on; break;
    case 3: AutoMode = on; break;
    case 4: SkipDisabled = on; break;
    default: break;
  }
}

}  // namespace

intptr_t PopupMessage_Callback(MenuWindow* window, int event, intptr_t, uintptr_t user) {
  if (event != MENUWINDOW_EV_DECIDE && event != MENUWINDOW_EV_CANCEL) return 0;
  delete window;
  MenuWindow_Focus(reinterpret_cast<MenuWindow*>(user));
  return 1;
}

MenuWindow* ShowPopupMessage(int x, int y, const char* text, int modal, MENUWINDOW_CALLBACK callback) {
  // The window focused before the popup becomes the callback's user value, so closing the popup
  // can return the focus to it.
  MenuWindow* previous = MenuWindow_GetFocus();
  MenuWindow* window =
      MenuWindow::Create(x, y, MENUWINDOW_AUTO, MENUWINDOW_AUTO, kPopupItemHeight,
                         callback ? callback : PopupMessage_Callback, reinterpret_cast<uintptr_t>(previous),
                         modal ? kPopupModalFlags : kPopupFlags);
  if (!window) return nullptr;
  window->AddItem(MenuItem(kPopupItemFlags, text ? text : ""));
  window->SetFocus();
  return window;
}

bool ExecSystemCommand(uint16_t subCommand, const CMD_ARGS& args, float dt) {
  switch (subCommand) {
    case 0:
    case 1:
      return false;
    case 3:
      // Drawing the scene onto the back buffer first lets the capture from the back buffer take
      // this frame, so BASE becomes a still of the current scene and the standing characters are
      // dropped.
      Adv_DrawScene(1, dt);
      CaptureBase(nullptr);
      return true;
    case 4:
      // Argument 1 defaults to 1.
      InitGameData(args.Int(1, 1));
      return true;
    case 5:
      // Variable 9 becomes 1 when the extra pack is there and 0 otherwise.
      SetVar(STORY_VAR_RESULT, ExtraPackPresent() ? 1 : 0);
      return true;
    case 7:
      return SysCmd_MarkScene();
    case 8:
      SetStorySwitch(args.Int(1), args.Int(2));
      return true;
    case 9:
      return SysCmd_Title(args);
    case 51:
      return SysCmd_StaffRoll(args);
    case 53:
      // The running script goes with the reset; the start script runs from the next frame.
      ResetGame();
      ExecScript(MakePath(PATH_SCRIPT, "start"), "restart", 1);
      return false;
    case 54: {
      const char* text = args.Text(1);
      // The popup sits at y 300 with automatic x; argument 2 selects modal and defaults to 1.
      ShowPopupMessage(MENUWINDOW_AUTO, kPopupY, ExpandGlobalWords(text ? text : ""), args.Int(2, 1), nullptr);
      return false;
    }
    case 398:
      return SysCmd_BattleUnderlay(args);
    default:
      // The range checks run in this order, so a number in more than one range goes to the first
      // match.
      if (IsMapSelectCommand(subCommand)) return SysCmd_MapSelect(subCommand, args);
      if (IsPartyScreenCommand(subCommand)) return SysCmd_PartyScreen(subCommand, args);
      if (IsPartyCommand(subCommand)) return SysCmd_Party(subCommand, args);
      // A sub-command without an entry does nothing.
      return true;
  }
}
