// The screen sprites, the billboard manager and the menu windows as the application frame
// calls them once per frame, at start-up and at shut-down.
#pragma once
#include "platform/win32/types.h"
#include "sprite/menu_window.h"

void ISprite_UpdateAll(int milliseconds);
void ISprite_DrawAll(int flag);
void ISprite_ReleaseAll();

class BBControl_Body {
 public:
  static void Update(double seconds, int force);
  static void ReleaseAll(int flag);
};
