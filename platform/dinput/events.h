// Feeding the DirectInput stand-in: the window layer turns its SDL events into these calls,
// and tests call them directly to play input. Main thread only.
#pragma once
#include <cstdint>

// A key went down or up, by DIK_ code (the set-1 scan code). Repeated downs while held change
// nothing.
void DInput_KeyEvent(uint8_t dik, bool down);
// The mouse moved by (dx, dy) pixels.
void DInput_MouseMotion(int dx, int dy);
// A physical mouse button went down or up: 0 left, 1 right, 2 middle, 3 and 4 the side
// buttons (others are ignored).
void DInput_MouseButton(int button, bool down);
// The wheel turned by whole notches, positive away from the user (120 each on the Z axis).
void DInput_MouseWheel(int notches);
// The program gained or lost the input focus. Losing it releases every key and button (their
// ups are not seen while another program has the focus) and unacquires foreground devices.
void DInput_SetFocus(bool focused);
bool DInput_HasFocus();
// Everything up, motion forgotten, focus on: the state at program start (tests).
void DInput_Reset();

// SDL's keyboard scan code (SDL_Scancode) as a DIK_ code; 0 for keys without one.
uint8_t DInput_KeyFromSDLScancode(int sdlScancode);
// SDL's mouse button number (1 left, 2 middle, 3 right, 4 and 5 side) as the button index of
// DInput_MouseButton; -1 for others.
int DInput_ButtonFromSDL(int sdlButton);
