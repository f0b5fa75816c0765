#include "script/screen_commands.h"

#include "script/map_select.h"
#include "script/script_machine.h"
#include "script/title_flags.h"
#include "script/message_window.h"
#include "script/native_commands.h"
#include "script/staff_roll.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "script/title_screen.h"

bool SysCmd_Title(const CMD_ARGS& args) {
  ReleaseBaseOnLeave = 0;  // the title keeps the story's BASE picture
  MsgWindow_Hide(true);
  return Title_Command(args);
}

bool SysCmd_MarkScene() {
  const char* path = GetScriptFileName();
  if (!path) return true;
  Title_SetMeFlag(Script_BareName(path).c_str());
  return true;
}

bool SysCmd_StaffRoll(const CMD_ARGS& args) {
  MsgWindow_Hide(true);
  return StaffRoll_Command(args);
}

bool IsMapSelectCommand(uint16_t subCommand) { return subCommand >= 210 && subCommand <= 215; }

bool SysCmd_MapSelect(uint16_t subCommand, const CMD_ARGS& args) {
  switch (subCommand) {
    case 210:
      ReleaseBaseOnLeave = 1;
      MsgWindow_Hide(false);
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
