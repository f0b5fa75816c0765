/*
 * Routes each script function call by group number through a fixed table of command functions.
 * Group 0 dispatches further on its first argument: to the field handler first, then the
 * battle-start handler, then the system commands. Both handlers are null until their setters are
 * called, and then their sub-commands fall through to ExecSystemCommand.
 */
#include "script/native_commands.h"

#include "engine/log.h"
#include "script/story_commands.h"
#include "script/story_pictures.h"
#include "script/system_commands.h"

namespace {

SUBCOMMAND_HANDLER g_FieldCommands = nullptr;
BATTLE_START_HANDLER g_BattleStart = nullptr;

// Sub-command 300: the battle of a group starts and the story draws it under its scripts; the
// script waits, and finds the outcome in variable 9 afterwards.
bool StartBattle(const CMD_ARGS& args) {
  // Reached only when GroupZero has seen a handler; argument 1 is the group, 0 when absent.
  // Returning false yields the script.
  g_BattleStart(args.Int(1, 0));
  DrawBattleUnderScript = 1;
  return false;
}

bool GroupZero(uint32_t, const CMD_ARGS& args, float dt) {
  const uint16_t sub = args.U16(0);
  // A number that IsFieldSubCommand accepts never reaches the battle or system commands while a
  // field handler is set.
  if (g_FieldCommands && IsFieldSubCommand(sub)) return g_FieldCommands(sub, args, dt);
  if (g_BattleStart && sub == kBattleStartSubCommand) return StartBattle(args);
  return ExecSystemCommand(sub, args, dt);
}

// Indexed by group, 34 entries. Shared functions tell their groups apart by the group argument:
// StoryCmd_Stand cross-fades only for 4, not for 30.
const NATIVE_COMMAND kCommands[kNativeCommandLastGroup + 1] = {
    GroupZero,                // 0
    StoryCmd_Speaker,         // 1
    StoryCmd_ClickWait,       // 2
    StoryCmd_Picture,         // 3
    StoryCmd_Stand,           // 4
    StoryCmd_Face,            // 5
    StoryCmd_Wait,            // 6
    StoryCmd_CrossFade,       // 7
    StoryCmd_PlayMusic,       // 8
    StoryCmd_StopMusic,       // 9
    StoryCmd_SoundEffect,     // 10
    StoryCmd_StopSound,       // 11
    StoryCmd_FadeSound,       // 12
    StoryCmd_FillBase,        // 13
    StoryCmd_FadeMusic,       // 14
    StoryCmd_ReadRegistry,    // 15
    StoryCmd_WriteRegistry,   // 16
    StoryCmd_Random,          // 17
    StoryCmd_Voice,           // 18
    StoryCmd_ClickWait,       // 19
    StoryCmd_Choice,          // 20
    StoryCmd_Choice,          // 21
    StoryCmd_AddChoice,       // 22
    StoryCmd_Branch,          // 23
    StoryCmd_SavePoint,       // 24
    StoryCmd_Quake,           // 25
    StoryCmd_BaseTransform,   // 26
    StoryCmd_WaitTransform,   // 27
    StoryCmd_Movie,           // 28
    StoryCmd_CloseMovie,      // 29
    StoryCmd_Stand,           // 30
    StoryCmd_KeepBase,        // 31
    StoryCmd_RestoreBase,     // 32
    StoryCmd_Capture,         // 33
};

}  // namespace

void SetFieldCommandHandler(SUBCOMMAND_HANDLER handler) { g_FieldCommands = handler; }
void SetBattleStartHandler(BATTLE_START_HANDLER handler) { g_BattleStart = handler; }

bool ExecFunction(uint32_t group, const SCRIPT_ARGS& args, float dt) {
  EnableLog(1);
  // Unsigned, so only groups above 33 fail: group 34 is logged and returns false.
  if (group > kNativeCommandLastGroup) {
    WriteLog("function: error. no(%d)", (int)group);
    return false;
  }
  return kCommands[group](group, CMD_ARGS(args), dt);
}
