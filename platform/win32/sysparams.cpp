// Fixed answers for the system parameters the game reads (see sysparams.h).
#include "platform/win32/sysparams.h"

#include "platform/win32/sdl_window.h"

namespace {

// Start values of the answers; Win32_SetKeyboardRepeatSettings replaces them.
constexpr int kDefaultKeyboardDelay = 1;
constexpr int kDefaultKeyboardSpeed = 31;
constexpr int kSizeFrame = 4;  // the sizing border of a resizable window, in pixels

int g_keyboardDelay = kDefaultKeyboardDelay;
int g_keyboardSpeed = kDefaultKeyboardSpeed;
bool g_swapButtons = false;

// ClampInt(40, 0, 31) is 31 and ClampInt(-2, 0, 3) is 0.
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID param, UINT) {
  // Every supported action writes through param, so a null param fails before the action is looked
  // at.
  if (!param) return FALSE;
  switch (action) {
    case SPI_GETKEYBOARDDELAY:
      *static_cast<UINT*>(param) = static_cast<UINT>(g_keyboardDelay);
      return TRUE;
    case SPI_GETKEYBOARDSPEED:
      *static_cast<UINT*>(param) = static_cast<UINT>(g_keyboardSpeed);
      return TRUE;
    case SPI_GETWORKAREA: {
      // No task bar: the work area is the whole screen.
      int width = 0, height = 0;
      Win32_GetScreenSize(&width, &height);
      *static_cast<RECT*>(param) = RECT{0, 0, width, height};
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int GetSystemMetrics(int index) {
  int width = 0, height = 0;
  switch (index) {
    case SM_CXSCREEN:
      // Each axis asks only for its own dimension.
      Win32_GetScreenSize(&width, nullptr);
      return width;
    case SM_CYSCREEN:
      Win32_GetScreenSize(nullptr, &height);
      return height;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
      return kSizeFrame;
    case SM_SWAPBUTTON:
      return g_swapButtons ? 1 : 0;
    default:
      return 0;
  }
}

void Win32_SetKeyboardRepeatSettings(int delay, int speed) {
  // Delay 5 is stored as 3 and speed -1 as 0.
  g_keyboardDelay = ClampInt(delay, 0, 3);
  g_keyboardSpeed = ClampInt(speed, 0, 31);
}

void Win32_SetSwapButtons(bool swapped) { g_swapButtons = swapped; }
