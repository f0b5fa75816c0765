// System parameters and metrics that the game queries. There is no desktop control panel
// behind them: they answer the usual desktop values (keyboard delay 1 = 0.5 s, keyboard speed
// 31 = about 30 repeats per second, mouse buttons not swapped). Tests can change the answers
// through the Win32_Set* calls below.
#pragma once
#include "platform/win32/types.h"

#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_GETKEYBOARDDELAY 0x0016
#define SPI_GETWORKAREA 0x0030

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_SWAPBUTTON 23
#define SM_CXSIZEFRAME 32
#define SM_CYSIZEFRAME 33

// SPI_GETKEYBOARDDELAY and SPI_GETKEYBOARDSPEED write an int (UINT) through param;
// SPI_GETWORKAREA writes the screen's rectangle (there is no task bar). Other actions answer
// FALSE.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID param, UINT winIni);
// SM_CXSCREEN, SM_CYSCREEN: the size of the primary screen in pixels (the desktop of the
// window system; 1024 x 768 when it reports none). SM_SWAPBUTTON: non-zero when the primary
// button is the right one. SM_CXSIZEFRAME, SM_CYSIZEFRAME: 4 (the sizing border). Other
// metrics answer 0.
int GetSystemMetrics(int index);

// Test hooks: the keyboard delay (0..3) and speed (0..31) settings, and swapped buttons.
// Values outside the ranges are clamped into them.
void Win32_SetKeyboardRepeatSettings(int delay, int speed);
void Win32_SetSwapButtons(bool swapped);
