// The group 0 sub-commands that mark a played scene (7), open the title screen (9), the staff roll (51), the status
// screen, member menu and formation screen (200 to 202) and the map selection (210 to 215), set the battle underlay
// (398) and read and change the party (303, 310 to 321). Each answers true to let the script go on, false to yield.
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
// Sub-commands 200 to 202: prepare the story and open the screen, which switches the game mode
// itself (the member menu keeps it); the script waits.
bool IsPartyScreenCommand(uint16_t subCommand);
bool SysCmd_PartyScreen(uint16_t subCommand, const CMD_ARGS& args);
// Sub-command 398: the story draws the battle under its scripts while the flag is set.
bool SysCmd_BattleUnderlay(const CMD_ARGS& args);
// Sub-commands 303 and 310 to 321: the party functions; each but 303 leaves its result in
// variable 9 (0 when a required argument is missing, and nothing is called). All continue.
bool IsPartyCommand(uint16_t subCommand);
bool SysCmd_Party(uint16_t subCommand, const CMD_ARGS& args);
