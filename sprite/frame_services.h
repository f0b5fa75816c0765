// The screen sprites, the billboard manager and the menu windows as the application frame
// calls them once per frame, at start-up and at shut-down.
#pragma once
#include "platform/win32/types.h"

struct tagLOGFONTA;

void ISprite_UpdateAll(int milliseconds);
void ISprite_DrawAll(int flag);

class BBControl_Body {
 public:
  static void Update(double seconds, int force);
  static void ReleaseAll(int flag);
};

// Non-zero when a menu window took the message.
LRESULT MenuWindow_HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void MenuWindow_UpdateAll(double step);
void MenuWindow_DrawAll();
bool MenuWindow_LoadFramePictures(const char* path);
void MenuWindow_SetFont(const tagLOGFONTA* font);
