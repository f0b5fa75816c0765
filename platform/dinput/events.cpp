// The injected input state of the DirectInput stand-in and the SDL code conversions.
#include "platform/dinput/events.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_scancode.h>

#include <cstring>

#include "platform/dinput/dikeys.h"
#include "platform/dinput/input_state.h"

namespace {

// Z units per wheel notch, equal to the Z granularity the mouse device reports.
constexpr int kWheelDelta = 120;

// The memset zeroes everything, including the sums, the keys, the buttons and focusEpoch, before
// focus is set.
DInputState MakeInitialState() {
  DInputState s;
  std::memset(&s, 0, sizeof s);
  s.focus = true;  // the program starts in the foreground
  return s;
}

// The single shared state: DInput_State hands out a reference to it, and every device reads it.
DInputState g_state = MakeInitialState();

// Only held keys and buttons are cleared. Motion sums keep running because devices read them as
// differences.
void ReleaseAll() {
  std::memset(g_state.keys, 0, sizeof g_state.keys);
  std::memset(g_state.buttons, 0, sizeof g_state.buttons);
}

}  // namespace

DInputState& DInput_State() { return g_state; }

void DInput_KeyEvent(uint8_t dik, bool down) {
  // 0 is what DInput_KeyFromSDLScancode returns for unmapped codes, so such keys are dropped here.
  if (dik == 0) return;
  g_state.keys[dik] = down ? 0x80 : 0;
}

void DInput_MouseMotion(int dx, int dy) {
  // The sums grow without bound until DInput_Reset, and each device subtracts its own last-seen
  // values.
  g_state.sumX += dx;
  g_state.sumY += dy;
}

void DInput_MouseButton(int button, bool down) {
  // The 8 slots match rgbButtons of DIMOUSESTATE2, and the -1 from DInput_ButtonFromSDL is dropped
  // here.
  if (button < 0 || button >= 8) return;
  g_state.buttons[button] = down ? 0x80 : 0;
}

// The product is taken in 64 bits, so a large notch count cannot overflow int; 3 notches add 360.
void DInput_MouseWheel(int notches) { g_state.sumZ += static_cast<int64_t>(notches) * kWheelDelta; }

void DInput_SetFocus(bool focused) {
  // A repeated report of the same focus does nothing, so the epoch is bumped once per loss.
  if (focused == g_state.focus) return;
  g_state.focus = focused;
  if (!focused) {
    // The new epoch no longer matches any acquired foreground device, which Refresh then
    // unacquires. Keys held at the loss are released so none stays down. Gaining focus bumps
    // nothing.
    ++g_state.focusEpoch;
    ReleaseAll();
  }
}

bool DInput_HasFocus() { return g_state.focus; }

void DInput_Reset() {
  uint32_t epoch = g_state.focusEpoch;
  g_state = MakeInitialState();
  g_state.focusEpoch = epoch + 1;  // devices acquired before the reset start over
}

// The side buttons X1 and X2 become 3 and 4, and any other SDL button gives -1.
int DInput_ButtonFromSDL(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

uint8_t DInput_KeyFromSDLScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // DIK letter codes follow the keyboard rows, not the alphabet, so a table is needed instead of
    // an offset.
    static const uint8_t letters[26] = {
        DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I, DIK_J, DIK_K, DIK_L, DIK_M,
        DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R, DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
    return letters[sc - SDL_SCANCODE_A];
  }
  // Both code sets run 1 to 9 then 0 in consecutive order, so an offset is enough: SDL_SCANCODE_0
  // (offset 9) gives DIK_0.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return static_cast<uint8_t>(DIK_1 + (sc - SDL_SCANCODE_1));
  // F1 to F10 are consecutive in both code sets. F11 and F12 are mapped one by one below.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return static_cast<uint8_t>(DIK_F1 + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_RETURN: return DIK_RETURN;
    case SDL_SCANCODE_ESCAPE: return DIK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return DIK_BACK;
    case SDL_SCANCODE_TAB: return DIK_TAB;
    case SDL_SCANCODE_SPACE: return DIK_SPACE;
    case SDL_SCANCODE_MINUS: return DIK_MINUS;
    case SDL_SCANCODE_EQUALS: return DIK_EQUALS;
    case SDL_SCANCODE_LEFTBRACKET: return DIK_LBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return DIK_RBRACKET;
    case SDL_SCANCODE_BACKSLASH: return DIK_BACKSLASH;
    // The ISO key beside Enter shares the backslash code.
    case SDL_SCANCODE_NONUSHASH: return DIK_BACKSLASH;
    case SDL_SCANCODE_SEMICOLON: return DIK_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE: return DIK_APOSTROPHE;
    case SDL_SCANCODE_GRAVE: return DIK_GRAVE;
    case SDL_SCANCODE_COMMA: return DIK_COMMA;
    case SDL_SCANCODE_PERIOD: return DIK_PERIOD;
    case SDL_SCANCODE_SLASH: return DIK_SLASH;
    case SDL_SCANCODE_CAPSLOCK: return DIK_CAPITAL;
    case SDL_SCANCODE_F11: return DIK_F11;
    case SDL_SCANCODE_F12: return DIK_F12;
    case SDL_SCANCODE_PRINTSCREEN: return DIK_SYSRQ;
    case SDL_SCANCODE_SCROLLLOCK: return DIK_SCROLL;
    case SDL_SCANCODE_PAUSE: return DIK_PAUSE;
    case SDL_SCANCODE_INSERT: return DIK_INSERT;
    case SDL_SCANCODE_HOME: return DIK_HOME;
    case SDL_SCANCODE_PAGEUP: return DIK_PRIOR;
    case SDL_SCANCODE_DELETE: return DIK_DELETE;
    case SDL_SCANCODE_END: return DIK_END;
    case SDL_SCANCODE_PAGEDOWN: return DIK_NEXT;
    case SDL_SCANCODE_RIGHT: return DIK_RIGHT;
    case SDL_SCANCODE_LEFT: return DIK_LEFT;
    case SDL_SCANCODE_DOWN: return DIK_DOWN;
    case SDL_SCANCODE_UP: return DIK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return DIK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return DIK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return DIK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return DIK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return DIK_ADD;
    case SDL_SCANCODE_KP_ENTER: return DIK_NUMPADENTER;
    case SDL_SCANCODE_KP_1: return DIK_NUMPAD1;
    case SDL_SCANCODE_KP_2: return DIK_NUMPAD2;
    case SDL_SCANCODE_KP_3: return DIK_NUMPAD3;
    case SDL_SCANCODE_KP_4: return DIK_NUMPAD4;
    case SDL_SCANCODE_KP_5: return DIK_NUMPAD5;
    case SDL_SCANCODE_KP_6: return DIK_NUMPAD6;
    case SDL_SCANCODE_KP_7: return DIK_NUMPAD7;
    case SDL_SCANCODE_KP_8: return DIK_NUMPAD8;
    case SDL_SCANCODE_KP_9: return DIK_NUMPAD9;
    case SDL_SCANCODE_KP_0: return DIK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return DIK_DECIMAL;
    case SDL_SCANCODE_KP_EQUALS: return DIK_NUMPADEQUALS;
    case SDL_SCANCODE_KP_COMMA: return DIK_NUMPADCOMMA;
    case SDL_SCANCODE_NONUSBACKSLASH: return DIK_OEM_102;
    case SDL_SCANCODE_APPLICATION: return DIK_APPS;
    case SDL_SCANCODE_INTERNATIONAL1: return DIK_ABNT_C1;
    case SDL_SCANCODE_INTERNATIONAL2: return DIK_KANA;
    case SDL_SCANCODE_INTERNATIONAL3: return DIK_YEN;
    case SDL_SCANCODE_INTERNATIONAL4: return DIK_CONVERT;
    case SDL_SCANCODE_INTERNATIONAL5: return DIK_NOCONVERT;
    case SDL_SCANCODE_LCTRL: return DIK_LCONTROL;
    case SDL_SCANCODE_LSHIFT: return DIK_LSHIFT;
    case SDL_SCANCODE_LALT: return DIK_LMENU;
    case SDL_SCANCODE_LGUI: return DIK_LWIN;
    case SDL_SCANCODE_RCTRL: return DIK_RCONTROL;
    case SDL_SCANCODE_RSHIFT: return DIK_RSHIFT;
    case SDL_SCANCODE_RALT: return DIK_RMENU;
    case SDL_SCANCODE_RGUI: return DIK_RWIN;
    // 0 marks a scancode with no DIK code, and DInput_KeyEvent ignores it.
    default: return 0;
  }
}
