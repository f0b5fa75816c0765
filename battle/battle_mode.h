// The battle's game-mode functions, as the application frame calls them.
#pragma once
#include "platform/win32/types.h"

// True when no battle exists.
bool BattleFrame(double step);
LRESULT BattleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
