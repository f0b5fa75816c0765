// The DirectInput stand-in: keyboard and mouse devices over injected events, acquisition and
// focus, relative mouse axes with the wheel in steps of 120.
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dinput/dinput.h"
#include "platform/dinput/events.h"

namespace {

// SetUp resets the global input state and creates the DirectInput object; TearDown releases
// whatever devices a test left in kb_ and mouse_, then the object, and resets again so no keys,
// motion or focus carry into the next test.
class DInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DInput_Reset();
    void* obj = nullptr;
    ASSERT_EQ(DI_OK, DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &obj,
                                        nullptr));
    di_ = static_cast<IDirectInput8A*>(obj);
  }
  void TearDown() override {
    if (kb_) kb_->Release();
    if (mouse_) mouse_->Release();
    di_->Release();
    DInput_Reset();
  }
  // Creates a device, then sets its data format and cooperative level in that order with no
  // window; EXPECT instead of ASSERT lets the test go on, and the caller owns the returned
  // reference.
  IDirectInputDevice8A* Make(const GUID& guid, LPCDIDATAFORMAT format, DWORD coop) {
    IDirectInputDevice8A* d = nullptr;
    EXPECT_EQ(DI_OK, di_->CreateDevice(guid, &d, nullptr));
    EXPECT_EQ(DI_OK, d->SetDataFormat(format));
    EXPECT_EQ(DI_OK, d->SetCooperativeLevel(nullptr, coop));
    return d;
  }
  IDirectInput8A* di_ = nullptr;
  IDirectInputDevice8A* kb_ = nullptr;
  IDirectInputDevice8A* mouse_ = nullptr;
};

// Non-exclusive and foreground: the device loses acquisition when the focus goes.
constexpr DWORD kForeground = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

TEST_F(DInputTest, KeyboardStateFollowsInjectedKeys) {
  kb_ = Make(GUID_SysKeyboard, &c_dfDIKeyboard, kForeground);
  BYTE keys[256];
  // Before Acquire the state is refused rather than returned as all zeros.
  EXPECT_EQ(DIERR_NOTACQUIRED, kb_->GetDeviceState(sizeof keys, keys));
  ASSERT_EQ(DI_OK, kb_->Acquire());
  // A second Acquire on an acquired device succeeds with DI_NOEFFECT.
  EXPECT_EQ(DI_NOEFFECT, kb_->Acquire());
  EXPECT_EQ(DI_NOEFFECT, kb_->Poll());

  DInput_KeyEvent(DIK_RETURN, true);
  DInput_KeyEvent(DIK_UP, true);
  // Up goes down and up again before the read, so only Return is still held and reads 0x80.
  DInput_KeyEvent(DIK_UP, false);
  ASSERT_EQ(DI_OK, kb_->GetDeviceState(sizeof keys, keys));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(i == DIK_RETURN ? 0x80 : 0, keys[i]) << i;
  // The buffer size must match the keyboard format's 256 bytes; 255 is refused.
  EXPECT_EQ(DIERR_INVALIDPARAM, kb_->GetDeviceState(255, keys));
}

TEST_F(DInputTest, MouseAxesAreRelativeAndWheelCounts120PerNotch) {
  mouse_ = Make(GUID_SysMouse, &c_dfDIMouse2, kForeground);
  DInput_MouseMotion(50, 50);  // before acquisition: not seen
  ASSERT_EQ(DI_OK, mouse_->Acquire());
  // Motions add up until the next read: x is 3 + 2 = 5, y is -4 + 1 = -3.
  DInput_MouseMotion(3, -4);
  DInput_MouseMotion(2, 1);
  // Wheel notches add too, 1 - 3 = -2, and each counts 120, giving -240.
  DInput_MouseWheel(1);
  DInput_MouseWheel(-3);
  // Button 1 pressed shows as 0x80 in rgbButtons[1]; the other seven stay 0.
  DInput_MouseButton(1, true);
  DIMOUSESTATE2 m;
  ASSERT_EQ(DI_OK, mouse_->GetDeviceState(sizeof m, &m));
  EXPECT_EQ(5, m.lX);
  EXPECT_EQ(-3, m.lY);
  EXPECT_EQ(-240, m.lZ);
  const BYTE expected[8] = {0, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, m.rgbButtons, 8));
  // The next read starts from zero motion; buttons stay.
  ASSERT_EQ(DI_OK, mouse_->GetDeviceState(sizeof m, &m));
  EXPECT_EQ(0, m.lX);
  EXPECT_EQ(0, m.lY);
  EXPECT_EQ(0, m.lZ);
  EXPECT_EQ(0x80, m.rgbButtons[1]);
}

TEST_F(DInputTest, MouseReportsThreeAxesAndWheelGranularity) {
  mouse_ = Make(GUID_SysMouse, &c_dfDIMouse2, kForeground);
  DIDEVCAPS caps;
  caps.dwSize = sizeof caps;
  ASSERT_EQ(DI_OK, mouse_->GetCapabilities(&caps));
  EXPECT_EQ(3u, caps.dwAxes);
  DIPROPDWORD p;
  p.diph.dwSize = sizeof p;
  p.diph.dwHeaderSize = sizeof p.diph;
  // By offset, DIMOFS_Z picks the wheel axis whose granularity is 120.
  p.diph.dwHow = DIPH_BYOFFSET;
  p.diph.dwObj = DIMOFS_Z;
  ASSERT_EQ(DI_OK, mouse_->GetProperty(DIPROP_GRANULARITY, &p.diph));
  EXPECT_EQ(120u, p.dwData);
  // An offset that names no object of the mouse format is refused.
  p.diph.dwObj = 40;
  EXPECT_EQ(DIERR_OBJECTNOTFOUND, mouse_->GetProperty(DIPROP_GRANULARITY, &p.diph));
}

TEST_F(DInputTest, ForegroundDevicesNeedTheFocus) {
  kb_ = Make(GUID_SysKeyboard, &c_dfDIKeyboard, kForeground);
  ASSERT_EQ(DI_OK, kb_->Acquire());
  DInput_KeyEvent(DIK_SPACE, true);

  // Losing the focus unacquires a foreground device: the first Poll reports the loss, later ones
  // only that it is not acquired, and Acquire is denied until the focus returns.
  DInput_SetFocus(false);
  EXPECT_EQ(DIERR_INPUTLOST, kb_->Poll());
  EXPECT_EQ(DIERR_NOTACQUIRED, kb_->Poll());
  EXPECT_EQ(E_ACCESSDENIED, kb_->Acquire());

  DInput_SetFocus(true);
  ASSERT_EQ(DI_OK, kb_->Acquire());
  BYTE keys[256];
  ASSERT_EQ(DI_OK, kb_->GetDeviceState(sizeof keys, keys));
  EXPECT_EQ(0, keys[DIK_SPACE]) << "keys held when the focus went away are released";
}

TEST_F(DInputTest, BackgroundDevicesIgnoreTheFocus) {
  mouse_ = Make(GUID_SysMouse, &c_dfDIMouse2, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  // A background device acquires and reads the wheel without the focus: 2 notches give 240.
  DInput_SetFocus(false);
  ASSERT_EQ(DI_OK, mouse_->Acquire());
  DInput_MouseWheel(2);
  DIMOUSESTATE2 m;
  ASSERT_EQ(DI_OK, mouse_->GetDeviceState(sizeof m, &m));
  EXPECT_EQ(240, m.lZ);
}

TEST_F(DInputTest, RefusesWhatItDoesNotHave) {
  // Preset to a non-null value to show a failed CreateDevice writes nullptr back.
  IDirectInputDevice8A* d = reinterpret_cast<IDirectInputDevice8A*>(1);
  const GUID pad = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(DIERR_DEVICENOTREG, di_->CreateDevice(pad, &d, nullptr));
  EXPECT_EQ(nullptr, d);
  int found = 0;
  auto count = [](LPCDIDEVICEINSTANCEA, LPVOID ref) -> BOOL {
    ++*static_cast<int*>(ref);
    return DIENUM_CONTINUE;
  };
  // No game controllers are listed; the callback counts into found, which stays 0.
  EXPECT_EQ(DI_OK, di_->EnumDevices(DI8DEVCLASS_GAMECTRL, count, &found, DIEDFL_ATTACHEDONLY));
  EXPECT_EQ(0, found);
  // The whole list holds two devices, and found started from 0 again.
  EXPECT_EQ(DI_OK, di_->EnumDevices(DI8DEVCLASS_ALL, count, &found, DIEDFL_ATTACHEDONLY));
  EXPECT_EQ(2, found);

  ASSERT_EQ(DI_OK, di_->CreateDevice(GUID_SysKeyboard, &kb_, nullptr));
  // Acquire needs a data format first; a keyboard refuses the mouse format, and foreground alone,
  // without exclusive or non-exclusive, is refused.
  EXPECT_EQ(DIERR_INVALIDPARAM, kb_->Acquire()) << "no data format yet";
  EXPECT_EQ(DIERR_INVALIDPARAM, kb_->SetDataFormat(&c_dfDIMouse2));
  EXPECT_EQ(DIERR_INVALIDPARAM, kb_->SetCooperativeLevel(nullptr, DISCL_FOREGROUND));
  void* obj = nullptr;
  // An older DirectInput version number is refused at creation.
  EXPECT_EQ(DIERR_OLDDIRECTINPUTVERSION,
            DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &obj, nullptr));
}

TEST(DInputCodes, SdlScancodesMapToSetOneCodes) {
  struct Case {
    int sdl;
    int dik;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_RETURN, DIK_RETURN},
      {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER}, {SDL_SCANCODE_UP, DIK_UP},
      {SDL_SCANCODE_DOWN, DIK_DOWN}, {SDL_SCANCODE_LEFT, DIK_LEFT},
      {SDL_SCANCODE_RIGHT, DIK_RIGHT}, {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
      {SDL_SCANCODE_PAGEDOWN, DIK_NEXT}, {SDL_SCANCODE_A, DIK_A}, {SDL_SCANCODE_Z, DIK_Z},
      {SDL_SCANCODE_1, DIK_1}, {SDL_SCANCODE_0, DIK_0}, {SDL_SCANCODE_F1, DIK_F1},
      {SDL_SCANCODE_F10, DIK_F10}, {SDL_SCANCODE_F12, DIK_F12}, {SDL_SCANCODE_SPACE, DIK_SPACE},
      {SDL_SCANCODE_LCTRL, DIK_LCONTROL}, {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
      {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
      {SDL_SCANCODE_F24, 0},
  };
  // Scancodes with no set-one code, such as F24, map to 0.
  for (const Case& c : cases) EXPECT_EQ(c.dik, DInput_KeyFromSDLScancode(c.sdl)) << c.sdl;
  // Left, right and middle map to button indices 0, 1 and 2, the order rgbButtons uses.
  EXPECT_EQ(0, DInput_ButtonFromSDL(SDL_BUTTON_LEFT));
  EXPECT_EQ(1, DInput_ButtonFromSDL(SDL_BUTTON_RIGHT));
  EXPECT_EQ(2, DInput_ButtonFromSDL(SDL_BUTTON_MIDDLE));
}

}  // namespace
