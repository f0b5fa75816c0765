// Stand-in of group 0 until the system, field, screen, battle and party commands are built: a
// sub-command says once in the log that it is not available yet and, as a sub-command without
// an entry does, lets the script go on.
#include <bitset>

#include "engine/log.h"
#include "script/screen_commands.h"
#include "script/system_commands.h"

bool ExecSystemCommand(uint16_t subCommand, const CMD_ARGS& args, float) {
  if (subCommand == 7) return SysCmd_MarkScene();
  if (subCommand == 9) return SysCmd_Title(args);
  if (subCommand == 51) return SysCmd_StaffRoll(args);
  if (IsMapSelectCommand(subCommand)) return SysCmd_MapSelect(subCommand, args);
  static std::bitset<65536> said;
  if (!said[subCommand]) {
    said[subCommand] = true;
    WriteLog("function(0): sub-command %d: not available yet.", (int)subCommand);
  }
  return true;
}
