// Movie playback in the main window, as the application frame asks about it.
#pragma once
#include "platform/win32/types.h"

// The movie event message posted to the main window.
#define WM_GRAPHNOTIFY 0x045B

BOOL DSMovie_IsPlaying();
BOOL DSMovie9_IsPlaying();
void DSMovie_Close();
void DSMovie9_Close();
void DSMovie_OnGraphEvent(HWND window);
void DSMovie9_OnGraphEvent(HWND window);
