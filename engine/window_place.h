// Where a window goes on the screen.
#pragma once
#include "platform/win32/types.h"

// The top-left corner from a saved left and top: at least 0, at most the screen size less the
// window size.
POINT PlaceWindow(LONG left, LONG top, int windowWidth, int windowHeight, int screenWidth, int screenHeight);
