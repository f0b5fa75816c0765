// The group 0 sub-commands that mark a played scene (7), open the title screen (9), the staff roll (51) and the map
// selection (210 to 215). Each answers true to let the script go on, false to yield.
#pragma once
#include <cstdint>

class CMD_ARGS;

bool SysCmd_Title(const CMD_ARGS& args);
// Sub-command 7: marks the running script (its file name without folder and extension) as a
// played scene of the scene recall.
bool SysCmd_MarkScene();
bool SysCmd_StaffRoll(const CMD_ARGS& args);
// Sub-commands 210 to 215; false for any other number (not one of these).
bool IsMapSelectCommand(uint16_t subCommand);
bool SysCmd_MapSelect(uint16_t subCommand, const CMD_ARGS& args);
