// The main window: its creation (refused when another copy runs), the window mode (windowed
// or full screen), and its window procedure.
#pragma once
#include "platform/win32/types.h"

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr DWORD kWindowedStyle = 0x00CA0000u;    // WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
constexpr DWORD kFullScreenStyle = 0x90080000u;  // WS_POPUP | WS_VISIBLE | WS_SYSMENU
constexpr int kIconResource = 197;
// The window title "ＫＡＲＶＯ２" in Shift-JIS; with the class name it identifies a running copy.
extern const char kMainWindowTitle[];

HWND CreateMainWindow();
void ApplyWindowMode();
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
