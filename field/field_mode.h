// The field mode's game-mode functions and its end, as the application frame calls them.
#pragma once
#include "platform/win32/types.h"

int Field_Frame(double step, int flag);
LRESULT Field_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Field_End();
// Forgets a field state that a script restored but no field frame has applied yet (setting the
// camera outright overrides it).
void Field_DropPendingState();
