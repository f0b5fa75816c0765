// The screen sprites, the billboard manager and the menu windows as the application frame
// calls them once per frame, at start-up and at shut-down.
#pragma once
#include "platform/win32/types.h"
#include "sprite/menu_window.h"

void ISprite_UpdateAll(int milliseconds);
void ISprite_DrawAll(int flag);
void ISprite_ReleaseAll();

// The billboard manager: BBControl_Body::Instance()->Update once per frame, ReleaseAll at
// shut-down.
#include "sprite/bbcontrol_body.h"
