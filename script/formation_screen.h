// The formation screen (game mode 7, screen state 1): the party's 2x3 deploy grid as six
// diamond cells in an isometric layout, each member standing on its cell, with the party
// panel below. The cells slide in for 900 ms; then the cell under the mouse glows, a left click
// picks a member and a second one swaps the two cells (an empty cell takes the member), which
// the party's deploy grid keeps. A right click drops the pick, or closes the screen.
//
// Cells are numbered row x 3 + column of the deploy grid. The "form" picture holds the cell's
// glow in its upper half and the cell in its lower half; W and H below are its size.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

class MenuWindow;

constexpr int32_t kFormationSlideMs = 900;
// Cells are drawn back to front.
constexpr int32_t kFormationDrawOrder[6] = {2, 1, 5, 0, 4, 3};

struct FormationState {
  int32_t grid[2][3] = {};  // the deploy grid, read again every frame
  int32_t slideMs = 0;
  int32_t hovered = -1;
  int32_t selected = -1;
  double glow = 0.0;  // seconds the hovered cell has glowed
  MenuWindow* popup = nullptr;
};

extern FormationState g_Formation;

// Opens the screen; false, with everything released, when a picture or the sprite file is
// missing.
bool Formation_Start();
int Formation_Frame(double step);
LRESULT Formation_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The screen rectangle of a cell: (0, 0, W, H / 2 + 2) moved by
// x = 400 - 5 (W / 4) + (r + c) (W / 2), y = 300 - (H / 2) / 4 + (r - c) (H / 4), for row r and
// column c, in whole-number divisions. False without the picture.
bool Formation_GetCellRect(int32_t cell, RECT* out);
