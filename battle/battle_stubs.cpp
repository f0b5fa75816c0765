// Thin stand-ins of the battle until it is built; each says once that it does nothing yet.
#include "battle/battle_mode.h"
#include "engine/log.h"
#include "engine/not_yet.h"
#include "script/script_machine.h"
#include "script/story_state.h"


bool BattleFrame(double) { NOT_YET("BattleFrame"); return true; }
LRESULT BattleWindowMessage(HWND, UINT, WPARAM, LPARAM) { NOT_YET("BattleWindowMessage"); return 1; }
int BattleFrameUnderScript(double) { return 0; }
// No battle can run before the battle is built.
void EndBattle() {}
// No battle can be built yet: every start fails as a battle that cannot be made does.
bool BeginBattle(int32_t) {
  WriteLog("%s%s %s", "Battle::", "BeginBattle:", "The battle was ungenerable.");
  EndBattle();
  SetVar(STORY_VAR_RESULT, 3);
  return false;
}
