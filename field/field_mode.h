// The field mode's game-mode functions and its end, as the application frame calls them.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

class D3DTexture;

// The frame of game mode 2: input, the player's walk, ground colours, sounds, the position
// variables, characters, triggers, encounters, the camera and the drawing with fade and radar.
// Called by the story's scene renderer with its picture as target while the field lies under
// a script (the target none draws to the back buffer).
void Field_Frame(double step, D3DTexture* target);
// WM_MOUSEMOVE notes whether the pointer lies over the player (answer 0); anything else 1.
LRESULT Field_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Field_End();
// Forgets a field state that a script restored but no field frame has applied yet (setting the
// camera outright overrides it).
void Field_DropPendingState();

// The radar: a range of 0 switches it off; the outline is made again at the next frame.
void Field_SetRadar(int32_t range);
void Field_DrawRadar();
// One step of the field's fade over the target (none: the back buffer).
void Field_DrawFade(double dt, D3DTexture* target);
// The map's draw callback: phase 0 objects and billboards, 1 shadows, 2 effects; context
// points at the frame's can-act flag. Always lets the map go on.
int32_t Field_DrawCallback(int32_t phase, int32_t pass, void* context);
