// The battle's game-mode functions, as the application frame calls them.
#pragma once
#include "platform/win32/types.h"

// True when no battle exists.
bool BattleFrame(double step);
LRESULT BattleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the battle scene under the story pictures while a battle script runs; 0 when no
// battle exists.
int BattleFrameUnderScript(double step);
// Ends and deletes the running battle; nothing when none runs.
void EndBattle();
