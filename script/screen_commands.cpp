/*
 * Runs the group 0 sub-commands that open screens and that read or change the party. A
 * screen-opening command sets ReleaseBaseOnLeave, hides the message window and returns false so
 * the script yields to that screen. The party commands are looked up in a table that gives each
 * one its minimum argument count and its call. Their results are stored in STORY_VAR_RESULT, as 1
 * or 0 for the yes-or-no ones.
 */
#include "script/screen_commands.h"

#include <cstdint>

#include "rules/debug_player_data.h"
#include "rules/party_functions.h"
#include "script/formation_screen.h"
#include "script/map_select.h"
#include "script/member_menu.h"
#include "script/script_machine.h"
#include "script/title_flags.h"
#include "script/message_window.h"
#include "script/native_commands.h"
#include "script/staff_roll.h"
#include "script/story_mode.h"
#include "script/status_screen.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "script/title_screen.h"

bool SysCmd_Title(const CMD_ARGS& args) {
  ReleaseBaseOnLeave = 0;  // the title keeps the story's BASE picture
  MsgWindow_Hide(true);
  return Title_Command(args);
}

bool SysCmd_MarkScene() {
  const char* path = GetScriptFileName();
  // Without a running script file nothing is marked, and the script still goes on.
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
      // Only 210 yields; 211 to 215 return true, so the script goes on straight away.
      return false;
    case 211: MapSelect_AddPlace(args.Int(1), args.Int(2), args.Int(3), args.Int(4), args.Text(5)); return true;
    case 212: MapSelect_AddMember(args.Int(1), args.Int(2)); return true;
    case 213: MapSelect_AddMenuItem(args.Text(1), args.Int(2), args.Text(3)); return true;
    case 214: MapSelect_Layout(); return true;
    case 215: MapSelect_End(); return true;
    // Any other number does nothing and lets the script continue.
    default: return true;
  }
}

bool IsPartyScreenCommand(uint16_t subCommand) { return subCommand >= 200 && subCommand <= 202; }

bool SysCmd_PartyScreen(uint16_t subCommand, const CMD_ARGS& args) {
  switch (subCommand) {
    case 200:
      ReleaseBaseOnLeave = 1;
      MsgWindow_Hide(false);
      Status_Start(args.Int(1, 0));
      return false;
    case 201:
      // The member menu leaves ReleaseBaseOnLeave as it was, unlike the status and formation
      // screens.
      MsgWindow_Hide(false);
      MemberMenu_Open();
      return false;
    case 202:
      ReleaseBaseOnLeave = 1;
      MsgWindow_Hide(false);
      Formation_Start();
      return false;
    default:
      return true;
  }
}

bool SysCmd_BattleUnderlay(const CMD_ARGS& args) {
  // The integer is stored as it is, so any non-zero argument sets the flag.
  DrawBattleUnderScript = (uint32_t)args.Int(1);
  return true;
}

namespace {

// The party commands by sub-command: how many arguments they need (the sub-command number
// included) and what they call.
struct PartyCommand {
  uint16_t subCommand;
  // For example 311 needs 3, which means arguments 1 and 2; 320 and 321 need 0 and are therefore
  // always called.
  uint32_t required;
  int32_t (*call)(const CMD_ARGS& args);
};

// Passed to DebugPlayerData in place of each argument that was not given.
constexpr int32_t kMissingParameter = INT32_MIN;

int32_t B(bool v) { return v ? 1 : 0; }

const PartyCommand kPartyCommands[] = {
    {310, 2, [](const CMD_ARGS& a) { return B(IsPartyMember(a.Int(1))); }},
    {311, 3, [](const CMD_ARGS& a) { return B(SetPartyMember(a.Int(1), a.Int(2))); }},
    {312, 3, [](const CMD_ARGS& a) { return B(GetGemCount(a.Int(1), a.Int(2), 1) > 0); }},
    {313, 3, [](const CMD_ARGS& a) { return GetGemCount(a.Int(1), a.Int(2), a.Int(3, 0)); }},
    {314, 4, [](const CMD_ARGS& a) { return B(SetGemCount(a.Int(1), a.Int(2), a.Int(3), a.Int(4, 0))); }},
    {315, 3, [](const CMD_ARGS& a) { return B(AddGemCount(a.Int(1), a.Int(2), a.Int(3, 1))); }},
    {316, 2, [](const CMD_ARGS& a) { return B(GetItemCount(a.Int(1), 1) > 0); }},
    {317, 2, [](const CMD_ARGS& a) { return GetItemCount(a.Int(1), a.Int(2, 0)); }},
    {318, 3, [](const CMD_ARGS& a) { return B(SetItemCount(a.Int(1), a.Int(2), a.Int(3, 0))); }},
    {319, 2, [](const CMD_ARGS& a) { return B(AddItemCount(a.Int(1), a.Int(2, 1))); }},
    {320, 0, [](const CMD_ARGS& a) { return B(RestorePartyUnits(a.Int(1, 0))); }},
    {321, 0, [](const CMD_ARGS&) { return B(ModifyPlayerDataFor2nd()); }},
};

}  // namespace

// 303 is handled apart from the table, and its result is not stored.
bool IsPartyCommand(uint16_t subCommand) { return subCommand == 303 || (subCommand >= 310 && subCommand <= 321); }

bool SysCmd_Party(uint16_t subCommand, const CMD_ARGS& args) {
  if (subCommand == 303) {
    DebugPlayerData(args.Int(1, 0), args.Int(2, kMissingParameter), args.Int(3, kMissingParameter),
                    args.Int(4, kMissingParameter));
    return true;
  }
  for (const PartyCommand& c : kPartyCommands) {
    if (c.subCommand != subCommand) continue;
    // With too few arguments the call is skipped and 0 is stored, for example 314 given only 3
    // arguments. A negative result is stored as its 32-bit pattern, so -1 becomes 0xFFFFFFFF.
    SetVar(STORY_VAR_RESULT, args.Count() < c.required ? 0u : (uint32_t)c.call(args));
    return true;
  }
  // A number in the range that has no table entry, and none does at present, stores nothing and
  // continues.
  return true;
}
