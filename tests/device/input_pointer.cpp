// The input free functions beside DIApplication: key and button state from the platform, and
// the pointer in client coordinates only while the picture is in a window.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "device/input.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"
#include "platform/win32/window.h"

namespace {

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class InputFreeFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "InputPointerTest";
    RegisterClassA(&wc);
    // Client origin (103, 76): borders of 3, caption of 23.
    window_ = CreateWindowExA(0, "InputPointerTest", "pointer", WS_CAPTION | WS_SYSMENU, 100, 50, 206, 129,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    g_Windowed = 1;
  }
  void TearDown() override {
    g_Windowed = 1;
    Win32_SetSwapButtons(false);
    DestroyWindow(window_);
    UnregisterClassA("InputPointerTest", nullptr);
    Win32_ShutdownWindows();
  }
  HWND window_ = nullptr;
};

TEST_F(InputFreeFunctions, KeysAndButtonsFromTheAsyncState) {
  EXPECT_FALSE(IsKeyDown('M'));
  Win32_InjectKey(SDL_SCANCODE_M, true);
  Win32_InjectMouseButton(1, true);
  Win32_PumpEvents();
  EXPECT_TRUE(IsKeyDown('M'));
  EXPECT_TRUE(IsKeyOrButtonDown(VK_LBUTTON));
  EXPECT_FALSE(IsKeyOrButtonDown(VK_RBUTTON));
  Win32_SetSwapButtons(true);
  EXPECT_FALSE(IsKeyOrButtonDown(VK_LBUTTON)) << "the primary button is the right one now";
  EXPECT_TRUE(IsKeyOrButtonDown(VK_RBUTTON));
  EXPECT_TRUE(IsKeyDown(VK_LBUTTON)) << "IsKeyDown reads the raw key";
  Win32_InjectKey(SDL_SCANCODE_M, false);
  Win32_InjectMouseButton(1, false);
  Win32_PumpEvents();
  EXPECT_FALSE(IsKeyDown('M'));
  EXPECT_FALSE(IsKeyOrButtonDown(VK_RBUTTON));
}

// An Enter held for the full-screen switch is not down for the game's asynchronous reads either
// (the battle's result page samples Enter so), keypad Enter standing for the same virtual key.
TEST_F(InputFreeFunctions, AnEnterTakenByTheFullScreenSwitchIsNotDown) {
  Win32_InjectKey(SDL_SCANCODE_KP_ENTER, true);
  Win32_PumpEvents();
  ASSERT_TRUE(IsKeyDown(VK_RETURN));
  DI_TakeShortcutKey(0x9C, VK_RETURN);  // keypad Enter's DirectInput code
  EXPECT_FALSE(IsKeyDown(VK_RETURN));
  EXPECT_FALSE(IsKeyOrButtonDown(VK_RETURN));
  DI_ReturnShortcutKey(0x9C);
  EXPECT_TRUE(IsKeyDown(VK_RETURN));
  Win32_InjectKey(SDL_SCANCODE_KP_ENTER, false);
  Win32_PumpEvents();
  EXPECT_FALSE(IsKeyDown(VK_RETURN));
}

TEST_F(InputFreeFunctions, PointerIsInClientCoordinatesOnlyInAWindow) {
  Win32_InjectMouseMove(10, 20);
  Win32_PumpEvents();
  POINT p{-1, -1};
  EXPECT_EQ(GetClientCursorPos(window_, &p), &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);

  g_Windowed = 0;
  GetClientCursorPos(window_, &p);
  EXPECT_EQ(p.x, 113) << "full screen: the screen is the picture";
  EXPECT_EQ(p.y, 96);
  POINT q{5, 6};
  EXPECT_TRUE(ScreenToClientIfWindowed(nullptr, &q)) << "nothing to convert";
  EXPECT_EQ(q.x, 5);

  g_Windowed = 1;
  EXPECT_FALSE(ScreenToClientIfWindowed(nullptr, &q)) << "the platform's answer for no window";
  EXPECT_EQ(GetClientCursorPos(window_, nullptr), nullptr);
}

}  // namespace
