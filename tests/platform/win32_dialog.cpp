// The dialog layer's lifetimes and controls, headless: a destroyed page takes its record and
// controls with it, a modal dialog's procedure hears WM_DESTROY, hidden controls report
// hidden, a track bar set by automation reports the drag and its end, and icons reach a
// static control.
#include "platform/win32/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"

namespace {

constexpr RES_CONTROL_DEF kFrameControls[] = {
    {RES_DEFPUSHBUTTON, 1, "OK", 10, 10, 80, 24, false, false, false},
    {RES_STATIC, 50, "", 10, 40, 32, 32, false, false, false},
};
constexpr RES_CONTROL_DEF kPageControls[] = {
    {RES_TRACKBAR, 20, "", 10, 10, 200, 24, false, false, false},
    {RES_CHECKBOX, 21, "box", 10, 40, 200, 24, false, false, false},
    {RES_STATIC, 22, "label", 10, 70, 200, 24, false, false, false},
};
constexpr RES_DIALOG_DEF kDialogs[] = {
    {900, "frame", 300, 200, false, kFrameControls, 2},
    {901, "", 280, 120, true, kPageControls, 3},
};
constexpr RES_TABLE kTable = {nullptr, 0, nullptr, 0, kDialogs, 2};
const char* const kIconRows[2] = {"ab", "b"};  // the second row is short: transparent
constexpr RES_ICON_PALETTE_ENTRY kIconPalette[] = {{'a', 0xFF112233u}, {'b', 0x80FFFFFFu}};
constexpr RES_ICON_DEF kIcons[] = {{300, 2, 2, kIconRows, kIconPalette, 2}};

struct Seen {
  UINT message;
  WPARAM wParam;
};
std::vector<Seen> g_frameSeen, g_pageSeen;
HWND g_page = nullptr;
int g_valueAtDestroy = -1;

INT_PTR PageProc(HWND page, UINT m, WPARAM wp, LPARAM) {
  g_pageSeen.push_back({m, wp});
  // What a page reads from its controls while it is destroyed is still there.
  if (m == WM_DESTROY) g_valueAtDestroy = (int)SendDlgItemMessageA(page, 20, TBM_GETPOS, 0, 0);
  return m == WM_INITDIALOG;
}

INT_PTR FrameProc(HWND dialog, UINT m, WPARAM wp, LPARAM) {
  g_frameSeen.push_back({m, wp});
  if (m == WM_INITDIALOG) {
    g_page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(901), dialog, PageProc, 0);
    ShowWindow(g_page, SW_SHOW);
    return TRUE;
  }
  if (m == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(dialog, 7);
  return FALSE;
}

std::function<void(HWND)> g_answer;
bool Answer(int, HWND dialog) {
  if (g_answer) g_answer(dialog);
  return true;
}

class Win32Dialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Win32_RegisterResources(&kTable);
    Win32_RegisterIcons(kIcons, 1);
  }
  void SetUp() override {
    g_frameSeen.clear();
    g_pageSeen.clear();
    g_page = nullptr;
    g_valueAtDestroy = -1;
    Win32_SetDialogAnswerer(Answer, nullptr);
  }
  void TearDown() override {
    g_answer = nullptr;
    Win32_SetDialogAnswerer(nullptr, nullptr);
    Win32_DialogShutdown();
  }
  static int Count(const std::vector<Seen>& seen, UINT message, int code = -1) {
    int n = 0;
    for (const Seen& s : seen) n += s.message == message && (code < 0 || LOWORD(s.wParam) == code);
    return n;
  }
};

TEST_F(Win32Dialog, ADestroyedPageTakesItsRecordAndControlsWithIt) {
  HWND page = nullptr, slider = nullptr;
  int aliveWithPage = 0, aliveAfter = 0;
  g_answer = [&](HWND dialog) {
    page = g_page;
    slider = GetDlgItem(page, 20);
    aliveWithPage = Win32_DialogCount();
    SendMessageA(slider, TBM_SETPOS, TRUE, 33);
    DestroyWindow(page);
    aliveAfter = Win32_DialogCount();
    Win32_DialogPress(dialog, 1);
  };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), nullptr, FrameProc, 0), 7);
  EXPECT_EQ(aliveWithPage, 2);
  EXPECT_EQ(aliveAfter, 1) << "the page's record went with its window";
  EXPECT_EQ(g_valueAtDestroy, 33);
  EXPECT_EQ(Count(g_pageSeen, WM_DESTROY), 1);
  EXPECT_FALSE(IsWindow(page));
  EXPECT_FALSE(IsWindow(slider));
  EXPECT_EQ(GetDlgItem(page, 20), nullptr);
  EXPECT_EQ(Win32_DialogCount(), 0);
}

TEST_F(Win32Dialog, AModalDialogHearsWMDestroyAndTakesItsPageAlong) {
  g_answer = [&](HWND dialog) { Win32_DialogPress(dialog, 1); };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), nullptr, FrameProc, 0), 7);
  EXPECT_EQ(Count(g_frameSeen, WM_DESTROY), 1);
  EXPECT_EQ(Count(g_pageSeen, WM_DESTROY), 1) << "the page inside was destroyed with the frame";
  EXPECT_EQ(Win32_DialogCount(), 0);
  EXPECT_FALSE(IsWindow(g_page));
}

TEST_F(Win32Dialog, HiddenControlsAreHiddenAndPageControlsAnswerAutomation) {
  g_answer = [&](HWND dialog) {
    HWND label = Win32_DialogFindControl(dialog, 22);
    ASSERT_NE(label, nullptr) << "a control of the page shown inside";
    EXPECT_TRUE(IsWindowVisible(label));
    ShowWindow(label, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(label));
    ShowWindow(label, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsWindowVisible(label));

    // A check box of the page: ticked by a click, and the page hears it.
    EXPECT_TRUE(Win32_DialogPress(dialog, 21));
    EXPECT_EQ(IsDlgButtonChecked(g_page, 21), (UINT)BST_CHECKED);
    EXPECT_EQ(Count(g_pageSeen, WM_COMMAND, 21), 1);
    // A track bar: dragged (held inside its range) and let go.
    SendDlgItemMessageA(g_page, 20, TBM_SETRANGEMAX, FALSE, 50);
    EXPECT_TRUE(Win32_DialogSetValue(dialog, 20, 80));
    EXPECT_EQ(SendDlgItemMessageA(g_page, 20, TBM_GETPOS, 0, 0), 50);
    std::vector<int> codes;
    for (const Seen& s : g_pageSeen)
      if (s.message == WM_HSCROLL) codes.push_back(LOWORD(s.wParam));
    EXPECT_EQ(codes, (std::vector<int>{TB_THUMBTRACK, TB_ENDTRACK}));
    // A check box set to a state is clicked only when its state differs.
    EXPECT_TRUE(Win32_DialogSetValue(dialog, 21, 1));
    EXPECT_EQ(IsDlgButtonChecked(g_page, 21), (UINT)BST_CHECKED);
    EXPECT_EQ(Count(g_pageSeen, WM_COMMAND, 21), 1);
    EXPECT_TRUE(Win32_DialogSetValue(dialog, 21, 0));
    EXPECT_EQ(IsDlgButtonChecked(g_page, 21), (UINT)BST_UNCHECKED);
    EXPECT_EQ(Count(g_pageSeen, WM_COMMAND, 21), 2);
    // What cannot be used says so.
    EXPECT_FALSE(Win32_DialogPress(dialog, 4242));
    EnableWindow(Win32_DialogFindControl(dialog, 21), FALSE);
    EXPECT_FALSE(Win32_DialogPress(dialog, 21));
    // A hidden page's controls are out of reach.
    ShowWindow(g_page, SW_HIDE);
    EXPECT_EQ(Win32_DialogFindControl(dialog, 20), nullptr);
    EXPECT_FALSE(Win32_DialogEnded(dialog));
    Win32_DialogPress(dialog, 1);
    EXPECT_TRUE(Win32_DialogEnded(dialog));
  };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), nullptr, FrameProc, 0), 7);
}

TEST_F(Win32Dialog, IconsComeFromTheirRecordsAndReachAStaticControl) {
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(301)), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, "named"), nullptr);
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_NE(icon, nullptr);
  HICON other = LoadIconA(nullptr, MAKEINTRESOURCEA(300));
  EXPECT_NE(other, icon) << "each load is the loader's own";
  g_answer = [&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, STM_SETIMAGE, IMAGE_ICON, (LPARAM)icon), 0);
    EXPECT_EQ((HICON)SendDlgItemMessageA(dialog, 50, STM_GETIMAGE, IMAGE_ICON, 0), icon);
    EXPECT_EQ((HICON)SendDlgItemMessageA(dialog, 50, STM_SETIMAGE, IMAGE_ICON, (LPARAM)other), icon);
    Win32_DialogPress(dialog, 1);
  };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), nullptr, FrameProc, 0), 7);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon)) << "an icon is destroyed once";
  EXPECT_TRUE(DestroyIcon(other));
}

TEST_F(Win32Dialog, WithoutAnAnswerHeadlessTheDefaultButtonAnswers) {
  Win32_SetDialogAnswerer(nullptr, nullptr);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(900), nullptr, FrameProc, 0), 7);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, FrameProc, 0), -1);
  EXPECT_EQ(Win32_DialogCount(), 0);
}

}  // namespace
