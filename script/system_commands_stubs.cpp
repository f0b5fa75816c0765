// Stand-in of the group-0 sub-commands not built yet (the field, screen, battle and party
// commands): a sub-command says once in the log that it is not available yet and, as a
// sub-command without an entry does, lets the script go on.
#include <bitset>

#include "engine/log.h"
#include "script/system_commands.h"

bool ExecUnbuiltSubCommand(uint16_t subCommand, const CMD_ARGS&, float) {
  static std::bitset<65536> said;
  if (!said[subCommand]) {
    said[subCommand] = true;
    WriteLog("function(0): sub-command %d: not available yet.", (int)subCommand);
  }
  return true;
}
