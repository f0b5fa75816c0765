// Key-edge detectors and held modifiers on the asynchronous key state, fed by injected events
// through the window layer.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "engine/math_util.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"

namespace {

// Injects the key and pumps events at once, so the asynchronous key state already shows it when
// the next detector call looks.
void Key(int scancode, bool down) {
  Win32_InjectKey(scancode, down);
  Win32_PumpEvents();
}

void Button(int sdlButton, bool down) {
  Win32_InjectMouseButton(sdlButton, down);
  Win32_PumpEvents();
}

// TearDown restores unswapped buttons and shuts the window layer down, so a swap setting or held
// input from one test does not carry into the next.
class KeyEdges : public ::testing::Test {
 protected:
  void TearDown() override {
    Win32_SetSwapButtons(false);
    Win32_ShutdownWindows();
  }
};

// A detector is armed only by seeing the key up: K is held before the first call, so the first
// true comes only after a release and a fresh press.
TEST_F(KeyEdges, PressCountsOnceAndNotForAKeyHeldBeforeTheFirstLook) {
  Key(SDL_SCANCODE_K, true);
  EXPECT_FALSE(IsKeyPressed('K')) << "held before the first call";
  EXPECT_FALSE(IsKeyPressed('K'));
  Key(SDL_SCANCODE_K, false);
  EXPECT_FALSE(IsKeyPressed('K'));  // up: arms
  Key(SDL_SCANCODE_K, true);
  EXPECT_TRUE(IsKeyPressed('K'));
  EXPECT_FALSE(IsKeyPressed('K')) << "once per press";
  Key(SDL_SCANCODE_K, false);
}

TEST_F(KeyEdges, EachDetectorKeepsItsOwnFlags) {
  // Both look at the same key; one's answer does not use up the other's.
  EXPECT_FALSE(KeyPressed('J'));
  EXPECT_FALSE(IsKeyPressed('J'));
  Key(SDL_SCANCODE_J, true);
  EXPECT_TRUE(KeyPressed('J'));
  EXPECT_TRUE(IsKeyPressed('J'));
  EXPECT_FALSE(KeyReleased('J'));  // down: arms the release
  Key(SDL_SCANCODE_J, false);
  EXPECT_TRUE(KeyReleased('J'));
  EXPECT_FALSE(KeyReleased('J'));
  EXPECT_FALSE(KeyReleased('H')) << "a key never pressed is never released";
  // -1 and 256 lie just outside the byte range of key codes and must give false.
  EXPECT_FALSE(KeyPressed(-1));
  EXPECT_FALSE(KeyPressed(256));
}

TEST_F(KeyEdges, PrimaryButtonFollowsTheSwapSetting) {
  Win32_SetSwapButtons(true);
  EXPECT_FALSE(IsKeyPressed(VK_LBUTTON));  // arms the right button (the primary one)
  EXPECT_FALSE(KeyPressed(VK_RBUTTON));
  // SDL button 3 is the right button; with the swap on, the mapped detector reads it as VK_LBUTTON
  // while KeyPressed still sees it as VK_RBUTTON.
  Button(3, true);
  EXPECT_TRUE(IsKeyPressed(VK_LBUTTON)) << "the right button is primary";
  EXPECT_TRUE(KeyPressed(VK_RBUTTON)) << "the raw detector is not mapped";
  Button(3, false);
}

TEST_F(KeyEdges, ModifiersAsBits) {
  EXPECT_EQ(GetInputModifiers(), 0u);
  Key(SDL_SCANCODE_LCTRL, true);
  Key(SDL_SCANCODE_RSHIFT, true);
  Button(1, true);
  Button(2, true);
  EXPECT_EQ(GetInputModifiers(), INPUT_MOD_CONTROL | INPUT_MOD_SHIFT | INPUT_MOD_PRIMARY | INPUT_MOD_MIDDLE);
  // Swapping while the buttons are down changes only the mapped bits: the held left button (SDL 1)
  // now reports as secondary, while the raw bits stay as pressed.
  Win32_SetSwapButtons(true);
  EXPECT_EQ(GetInputModifiers(), INPUT_MOD_CONTROL | INPUT_MOD_SHIFT | INPUT_MOD_SECONDARY | INPUT_MOD_MIDDLE)
      << "with swapped buttons the left one is secondary";
  EXPECT_EQ(GetInputModifiersRaw(), INPUT_MOD_CONTROL | INPUT_MOD_SHIFT | INPUT_MOD_PRIMARY | INPUT_MOD_MIDDLE);
  Key(SDL_SCANCODE_LCTRL, false);
  Key(SDL_SCANCODE_RSHIFT, false);
  Button(1, false);
  Button(2, false);
  EXPECT_EQ(GetInputModifiersRaw(), 0u);
}

}  // namespace
