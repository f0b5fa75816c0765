// The battle's doors to the rest of the program: the script command that starts a battle, the
// game-mode-3 frame and window-message functions of the main loop, the frame that the story
// renderer calls while a script shows over the battle, and the end of a battle. They work on
// the one running battle (GetBattleMain, battle_main.h).
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

// The frame of game mode 3; true when no battle exists, else the battle's frame (false on the
// frame in which the battle ended).
bool BattleFrame(double step);
// The window messages of game mode 3; true when no battle exists.
LRESULT BattleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the battle without stepping it while a story script shows over it; 0 when no battle
// exists.
int BattleFrameUnderScript(double step);
// Ends and deletes the running battle (nothing without one) and resets the scene environment.
void EndBattle();
// Starts the battle of a group (script sub-command 300): true when it runs. A second start
// while a battle runs is refused; a battle that cannot be made is ended at once with variable
// 9 set to 3.
bool BeginBattle(int32_t group);
