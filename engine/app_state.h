// The application-frame state that the entry, the frame, the main window, the cursor code and
// the game modes share (main thread only).
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

constexpr int kProgramVersionMajor = 1;
constexpr int kProgramVersionMinor = 5;
constexpr int kMainMenuId = 102;
constexpr int kAcceleratorTableId = 104;

extern HINSTANCE g_hInstance;
extern HWND g_hWnd;
extern HMENU g_hMainMenu;
extern HACCEL g_hAccel;
extern uint32_t g_Paused;
extern uint32_t g_Active;
extern uint32_t g_DialogBoxMode;
extern uint32_t g_SingleStep;
extern uint32_t g_ResetRequest;
extern uint32_t g_ShowFps;
// 1 story, 2 field, 3 battle, 4 staff roll, 6 title, 7 status, 8 map selection, 9 nothing.
extern int32_t GameMode;
