// Thin stand-ins of the screen sprites, the billboard manager and the menu windows until they
// are built; each says once that it does nothing yet.
#include "engine/log.h"
#include "engine/not_yet.h"
#include "sprite/frame_services.h"


void ISprite_UpdateAll(int) { NOT_YET("ISprite_UpdateAll"); }
void ISprite_DrawAll(int) { NOT_YET("ISprite_DrawAll"); }
void BBControl_Body::Update(double, int) { NOT_YET("BBControl_Body::Update"); }
void BBControl_Body::ReleaseAll(int) { NOT_YET("BBControl_Body::ReleaseAll"); }
LRESULT MenuWindow_HookProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void MenuWindow_UpdateAll(double) { NOT_YET("MenuWindow_UpdateAll"); }
void MenuWindow_DrawAll() { NOT_YET("MenuWindow_DrawAll"); }
bool MenuWindow_LoadFramePictures(const char*) { NOT_YET("MenuWindow_LoadFramePictures"); return false; }
void MenuWindow_SetFont(const tagLOGFONTA*) { NOT_YET("MenuWindow_SetFont"); }
