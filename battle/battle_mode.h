// The battle's game-mode functions, as the application frame calls them.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

// True when no battle exists.
bool BattleFrame(double step);
LRESULT BattleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the battle scene under the story pictures while a battle script runs; 0 when no
// battle exists.
int BattleFrameUnderScript(double step);
// Ends and deletes the running battle; nothing when none runs.
void EndBattle();
// Starts the battle of a group (script sub-command 300); false when it cannot start, with
// variable 9 set to 3.
bool BeginBattle(int32_t group);
