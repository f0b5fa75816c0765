#include "script/screen_commands.h"

#include <string>

#include "script/map_select.h"
#include "script/script_machine.h"
#include "script/title_flags.h"
#include "script/message_window.h"
#include "script/native_commands.h"
#include "script/staff_roll.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "script/title_screen.h"
#include "device/cursor.h"
#include "platform/win32/mbcs.h"

namespace {

// The message window goes away while a screen shows; the story commands' form also rests the
// cursor, the screen commands' form leaves it as it is.
void CloseMessageWindow(bool restCursor) {
  MsgWindowVisible = 0;
  MsgWindowFade = 0;
  MsgWindow_Refresh();
  AutoIndicator_Show(false);
  if (restCursor) SetCursorShape(0);
}

}  // namespace

bool SysCmd_Title(const CMD_ARGS& args) {
  ReleaseBaseOnLeave = 0;  // the title keeps the story's BASE picture
  CloseMessageWindow(true);
  return Title_Command(args);
}

bool SysCmd_MarkScene() {
  const char* path = GetScriptFileName();
  if (!path) return true;
  // The file name without folder and extension, read character by character: the second byte
  // of a Shift-JIS character may be a backslash.
  const char* start = path;
  const char* dot = nullptr;
  for (const char* p = path; *p; p = CharNextA(p)) {
    if (*p == '\\' || *p == '/') {
      start = p + 1;
      dot = nullptr;
    } else if (*p == '.') {
      dot = p;
    }
  }
  const std::string name = dot ? std::string(start, dot) : std::string(start);
  Title_SetMeFlag(name.c_str());
  return true;
}

bool SysCmd_StaffRoll(const CMD_ARGS& args) {
  CloseMessageWindow(true);
  return StaffRoll_Command(args);
}

bool IsMapSelectCommand(uint16_t subCommand) { return subCommand >= 210 && subCommand <= 215; }

bool SysCmd_MapSelect(uint16_t subCommand, const CMD_ARGS& args) {
  switch (subCommand) {
    case 210:
      ReleaseBaseOnLeave = 1;
      CloseMessageWindow(false);
      MapSelect_Start(args.Int(1));
      return false;
    case 211: MapSelect_AddPlace(args.Int(1), args.Int(2), args.Int(3), args.Int(4), args.Text(5)); return true;
    case 212: MapSelect_AddMember(args.Int(1), args.Int(2)); return true;
    case 213: MapSelect_AddMenuItem(args.Text(1), args.Int(2), args.Text(3)); return true;
    case 214: MapSelect_Layout(); return true;
    case 215: MapSelect_End(); return true;
    default: return true;
  }
}
