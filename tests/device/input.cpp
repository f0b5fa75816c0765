// DIApplication over the DirectInput stand-in: edges between polls, the key-repeat settings,
// wheel steps, swapped buttons, focus loss and the absent pad, all from injected events.
#include "device/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/dinput/events.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"

namespace {

constexpr DWORD kForegroundShared = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;  // 6, as start-up

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DInput_Reset();
    Win32_SetKeyboardRepeatSettings(1, 31);
    Win32_SetSwapButtons(false);
    Start();
  }
  void TearDown() override {
    DI_DestroyApplication();
    Win32_SetSwapButtons(false);
    DInput_Reset();
  }
  void Start() {
    ASSERT_EQ(S_OK, DI_CreateApplication(nullptr));
    ASSERT_NE(nullptr, g_DIApplication);
    ASSERT_EQ(S_OK, g_DIApplication->SetMouseDevice(nullptr, kForegroundShared));
    ASSERT_EQ(S_OK, g_DIApplication->SetKeyboardDevice(nullptr, kForegroundShared));
  }
  static HRESULT Poll() { return g_DIApplication->Poll(DI_DEVICE_ALL); }
};

TEST_F(InputTest, KeyAndButtonEdgesBetweenPolls) {
  struct Step {
    bool inject;  // true: the key and the left button go down (or up) before the poll
    bool down;
    BOOL isDown, pressed, released;
  };
  const Step steps[] = {
      {false, false, FALSE, FALSE, FALSE},  // nothing yet
      {true, true, TRUE, TRUE, FALSE},      // went down: pressed exactly once
      {false, false, TRUE, FALSE, FALSE},   // held across polls: down only
      {false, false, TRUE, FALSE, FALSE},
      {true, false, FALSE, FALSE, TRUE},    // went up: released once
      {false, false, FALSE, FALSE, FALSE},
  };
  int i = 0;
  for (const Step& s : steps) {
    if (s.inject) {
      DInput_KeyEvent(DIK_RETURN, s.down);
      DInput_MouseButton(0, s.down);
    }
    ASSERT_TRUE(SUCCEEDED(Poll())) << i;
    EXPECT_EQ(s.isDown, g_DIApplication->IsKeyDown(DIK_RETURN)) << i;
    EXPECT_EQ(s.pressed, g_DIApplication->IsKeyPressed(DIK_RETURN)) << i;
    EXPECT_EQ(s.isDown, g_DIApplication->IsMouseDown(0)) << i;
    EXPECT_EQ(s.pressed, g_DIApplication->IsMousePressed(0)) << i;
    EXPECT_EQ(s.released, g_DIApplication->IsMouseReleased(0)) << i;
    EXPECT_FALSE(g_DIApplication->IsKeyDown(DIK_ESCAPE)) << i;
    ++i;
  }
  // A press and release between two polls is never seen: the states are immediate.
  DInput_KeyEvent(DIK_SPACE, true);
  DInput_KeyEvent(DIK_SPACE, false);
  ASSERT_TRUE(SUCCEEDED(Poll()));
  EXPECT_FALSE(g_DIApplication->IsKeyPressed(DIK_SPACE));
  // Codes outside the tables answer 0 instead of reading beyond them.
  EXPECT_FALSE(g_DIApplication->IsKeyDown(256));
  EXPECT_FALSE(g_DIApplication->IsKeyDown(-1));
  EXPECT_FALSE(g_DIApplication->IsMouseDown(8));
}

TEST_F(InputTest, RepeatTimingFollowsTheSystemKeyboardSettings) {
  struct Case {
    int delay, speed;
    double expectDelay, expectInterval;
  };
  const Case cases[] = {
      {0, 31, 0.25, 0.0125}, {1, 31, 0.5, 0.0125}, {3, 0, 1.0, 0.4}, {2, 16, 0.75, 0.2},
  };
  for (const Case& c : cases) {
    Win32_SetKeyboardRepeatSettings(c.delay, c.speed);
    ASSERT_EQ(S_OK, g_DIApplication->SetKeyboardDevice(nullptr, kForegroundShared));
    EXPECT_DOUBLE_EQ(c.expectDelay, g_DIApplication->GetKeyRepeatDelay()) << c.delay;
    EXPECT_NEAR(c.expectInterval, g_DIApplication->GetKeyRepeatInterval(), 1e-12) << c.speed;
  }
}

TEST_F(InputTest, WheelStepsOf120WithGranularity120) {
  EXPECT_EQ(120u, g_DIApplication->GetWheelGranularity());
  const struct {
    int notches;
    LONG z;
  } turns[] = {{1, 120}, {-1, -120}, {-3, -360}, {0, 0}};
  for (const auto& t : turns) {
    DInput_MouseWheel(t.notches);
    DInput_MouseMotion(4, -2);
    ASSERT_TRUE(SUCCEEDED(Poll()));
    const DIMOUSESTATE2& m = g_DIApplication->GetMouseState();
    EXPECT_EQ(t.z, m.lZ) << t.notches;
    EXPECT_EQ(4, m.lX);
    EXPECT_EQ(-2, m.lY);
    // The menu windows turn the wheel into steps: -z / granularity.
    EXPECT_EQ(-t.notches, -m.lZ / static_cast<LONG>(g_DIApplication->GetWheelGranularity()));
  }
}

TEST_F(InputTest, SwappedButtonsMakeButtonZeroThePrimaryOne) {
  DI_DestroyApplication();
  Win32_SetSwapButtons(true);
  Start();
  DInput_MouseButton(1, true);  // the physical right button: primary when swapped
  ASSERT_TRUE(SUCCEEDED(Poll()));
  EXPECT_TRUE(g_DIApplication->IsMouseDown(0));
  EXPECT_TRUE(g_DIApplication->IsMousePressed(0));
  EXPECT_FALSE(g_DIApplication->IsMouseDown(1));
}

TEST_F(InputTest, WithoutFocusPollsAreRefusedAndNoEdgeRepeats) {
  DInput_KeyEvent(DIK_RETURN, true);
  DInput_MouseWheel(1);
  ASSERT_TRUE(SUCCEEDED(Poll()));
  ASSERT_TRUE(g_DIApplication->IsKeyPressed(DIK_RETURN));

  DInput_SetFocus(false);
  EXPECT_EQ(E_ACCESSDENIED, Poll());
  EXPECT_EQ(E_ACCESSDENIED, g_DIApplication->SetAcquire(DI_DEVICE_ALL, TRUE));
  // The states of the last good poll stay, but the press and the wheel turn are not
  // reported again.
  EXPECT_TRUE(g_DIApplication->IsKeyDown(DIK_RETURN));
  EXPECT_FALSE(g_DIApplication->IsKeyPressed(DIK_RETURN));
  EXPECT_EQ(0, g_DIApplication->GetMouseState().lZ);
  EXPECT_EQ(E_ACCESSDENIED, Poll());

  // Back in the foreground the next poll acquires again; keys held while away are up.
  DInput_SetFocus(true);
  EXPECT_TRUE(SUCCEEDED(Poll()));
  EXPECT_FALSE(g_DIApplication->IsKeyDown(DIK_RETURN));
  DInput_KeyEvent(DIK_UP, true);
  EXPECT_TRUE(SUCCEEDED(Poll()));
  EXPECT_TRUE(g_DIApplication->IsKeyPressed(DIK_UP));
}

// Alt+Enter as a player's fingers make it: the main loop takes the Enter its accelerator turned
// into the full-screen switch and gives it back at its release. Between polls the game never
// sees that Enter down, whether Alt or Enter is let go first, and the next plain press counts at
// once; keypad Enter is a key of its own.
TEST_F(InputTest, AnEnterTakenByTheFullScreenSwitchStaysUpForTheGame) {
  enum Shortcut { kNone, kTakeEnter, kTakePadEnter, kGiveEnter };
  struct Step {
    const char* what;
    std::vector<std::pair<int, bool>> keys;  // key events before the shortcut call, in order
    Shortcut shortcut;
    bool enterDown, enterPressed, padEnterPressed, altDown;
  };
  const Step steps[] = {
      {"Alt, then Enter: the switch", {{DIK_LMENU, true}, {DIK_RETURN, true}}, kTakeEnter, false, false, false, true},
      {"held", {}, kNone, false, false, false, true},
      {"Alt let go first", {{DIK_LMENU, false}}, kNone, false, false, false, false},
      {"Enter still held without Alt", {}, kNone, false, false, false, false},
      {"Enter let go: nothing to see", {{DIK_RETURN, false}}, kGiveEnter, false, false, false, false},
      {"a plain Enter counts at once", {{DIK_RETURN, true}}, kNone, true, true, false, false},
      {"let go", {{DIK_RETURN, false}}, kNone, false, false, false, false},
      // Between two polls: the switch, its release and a plain press; the plain press counts.
      {"switch, release, plain press",
       {{DIK_LMENU, true}, {DIK_RETURN, true}},
       kTakeEnter,
       false, false, false, true},
      {"", {{DIK_RETURN, false}}, kGiveEnter, false, false, false, true},
      {"", {{DIK_LMENU, false}, {DIK_RETURN, true}}, kNone, true, true, false, false},
      {"let go", {{DIK_RETURN, false}}, kNone, false, false, false, false},
      // Keypad Enter is the switch's alone: the main Enter pressed meanwhile is the game's.
      {"Alt and keypad Enter", {{DIK_RMENU, true}, {DIK_NUMPADENTER, true}}, kTakePadEnter, false, false, false, true},
      {"Enter beside it", {{DIK_RMENU, false}, {DIK_RETURN, true}}, kNone, true, true, false, false},
      // Its release went to another loop: the poll that finds it up gives it back.
      {"keypad Enter let go unseen",
       {{DIK_NUMPADENTER, false}, {DIK_RETURN, false}},
       kNone,
       false, false, false, false},
      {"a plain keypad Enter counts", {{DIK_NUMPADENTER, true}}, kNone, false, false, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (const auto& [code, down] : s.keys) DInput_KeyEvent((uint8_t)code, down);
    if (s.shortcut == kTakeEnter) DI_TakeShortcutKey(DIK_RETURN, VK_RETURN);
    if (s.shortcut == kTakePadEnter) DI_TakeShortcutKey(DIK_NUMPADENTER, VK_RETURN);
    if (s.shortcut == kGiveEnter) DI_ReturnShortcutKey(DIK_RETURN);
    ASSERT_TRUE(SUCCEEDED(Poll()));
    EXPECT_EQ(s.enterDown, g_DIApplication->IsKeyDown(DIK_RETURN) != FALSE);
    EXPECT_EQ(s.enterPressed, g_DIApplication->IsKeyPressed(DIK_RETURN) != FALSE);
    EXPECT_EQ(s.padEnterPressed, g_DIApplication->IsKeyPressed(DIK_NUMPADENTER) != FALSE);
    EXPECT_EQ(s.altDown, g_DIApplication->IsKeyDown(DIK_LMENU) || g_DIApplication->IsKeyDown(DIK_RMENU));
  }
  EXPECT_FALSE(DI_IsShortcutKey(DIK_RETURN));
  EXPECT_FALSE(DI_IsShortcutKey(DIK_NUMPADENTER));

  // A key taken while the game held it reads as let go; codes outside the table name no key.
  DInput_KeyEvent(DIK_NUMPADENTER, false);
  DInput_KeyEvent(DIK_SPACE, true);
  ASSERT_TRUE(SUCCEEDED(Poll()));
  DI_TakeShortcutKey(DIK_SPACE, VK_SPACE);
  ASSERT_TRUE(SUCCEEDED(Poll()));
  EXPECT_FALSE(g_DIApplication->IsKeyDown(DIK_SPACE));
  EXPECT_FALSE(g_DIApplication->IsKeyPressed(DIK_SPACE));
  DI_TakeShortcutKey(0, VK_RETURN);
  DI_TakeShortcutKey(256, VK_RETURN);
  EXPECT_FALSE(DI_IsShortcutKey(0));
  EXPECT_FALSE(DI_IsShortcutKey(256));
  // A new holder starts with every key the game's.
  DI_DestroyApplication();
  Start();
  EXPECT_FALSE(DI_IsShortcutKey(DIK_SPACE));
}

TEST_F(InputTest, ThereIsNoPad) {
  EXPECT_EQ(S_OK, g_DIApplication->SetPadDevice(nullptr, nullptr, kForegroundShared));
  EXPECT_EQ(0u, g_DIApplication->GetDeviceMask() & DI_DEVICE_PAD);
  EXPECT_EQ(E_FAIL, g_DIApplication->SetPadRange(-1000, 1000));
  ASSERT_TRUE(SUCCEEDED(Poll()));
  for (int b = 0; b < 128; ++b) {
    EXPECT_FALSE(g_DIApplication->IsPadDown(b));
    EXPECT_FALSE(g_DIApplication->IsPadPressed(b));
  }
  DIJOYSTATE2 state, zero;
  std::memset(&state, 0xAB, sizeof state);
  std::memset(&zero, 0, sizeof zero);
  g_DIApplication->GetPadState(&state);
  EXPECT_EQ(0, std::memcmp(&zero, &state, sizeof state));
  const GUID unknown = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  EXPECT_TRUE(FAILED(g_DIApplication->SetPadDevice(nullptr, &unknown, kForegroundShared)));
}

TEST(InputHolder, DestroyReleasesAndClearsTheGlobal) {
  DInput_Reset();
  ASSERT_EQ(S_OK, DI_CreateApplication(nullptr));
  ASSERT_EQ(S_OK, g_DIApplication->SetKeyboardDevice(nullptr, kForegroundShared));
  EXPECT_EQ(DI_DEVICE_KEYBOARD, g_DIApplication->GetDeviceMask());
  ASSERT_EQ(S_OK, DI_CreateApplication(nullptr));  // replaces the previous holder
  EXPECT_EQ(0u, g_DIApplication->GetDeviceMask());
  DI_DestroyApplication();
  EXPECT_EQ(nullptr, g_DIApplication);
  DI_DestroyApplication();
}

}  // namespace
