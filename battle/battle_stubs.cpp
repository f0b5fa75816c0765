// Thin stand-ins of the battle until it is built; each says once that it does nothing yet.
#include "battle/battle_mode.h"
#include "engine/log.h"
#include "engine/not_yet.h"


bool BattleFrame(double) { NOT_YET("BattleFrame"); return true; }
LRESULT BattleWindowMessage(HWND, UINT, WPARAM, LPARAM) { NOT_YET("BattleWindowMessage"); return 1; }
int BattleFrameUnderScript(double) { return 0; }
// No battle can run before the battle is built.
void EndBattle() {}
