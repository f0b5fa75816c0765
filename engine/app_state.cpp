/*
 * Defines the shared application state; each starts null or zero except g_Active (1) and GameMode
 * 9 (nothing).
 */
#include "engine/app_state.h"

HINSTANCE g_hInstance = nullptr;
HWND g_hWnd = nullptr;
HMENU g_hMainMenu = nullptr;
HACCEL g_hAccel = nullptr;
uint32_t g_Paused = 0;
uint32_t g_Active = 1;
uint32_t g_DialogBoxMode = 0;
uint32_t g_SingleStep = 0;
uint32_t g_ResetRequest = 0;
uint32_t g_ShowFps = 0;
int32_t GameMode = 9;
