// The menu bar of a window, drawn with Dear ImGui over the top rows of the device's picture.
#include <SDL2/SDL.h>

#include "platform/win32/menu.h"
#include "platform/win32/menu_internal.h"
#include "platform/win32/sdl_window.h"

bool Win32_MenuBarWantsMouse(HWND) { return false; }
bool Win32_MenuHandleEvent(const SDL_Event*) { return false; }
void Win32_DrawMenuBar(HWND) {}
void Win32_MenuShutdown() {}
