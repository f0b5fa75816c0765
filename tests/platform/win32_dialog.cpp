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
// A frame with a tab control whose page is the tab control's child, placed below the strip.
constexpr RES_CONTROL_DEF kTabFrameControls[] = {
    {RES_TAB, 30, "", 20, 10, 200, 20, false, false, false},
    {RES_GROUPBOX, -1, "group", 0, 0, 300, 200, false, false, false},
    {RES_STATIC, 31, "label", 240, 10, 50, 20, false, false, false},
    {RES_PUSHBUTTON, 32, "button", 240, 10, 50, 20, false, false, false},
    {RES_EDIT, 1010, "", 10, 170, 280, 20, false, true, true},
};
constexpr RES_CONTROL_DEF kTabPageControls[] = {
    {RES_PUSHBUTTON, 40, "on the page", 10, 10, 100, 20, false, false, false},
};
constexpr RES_DIALOG_DEF kDialogs[] = {
    {900, "frame", 300, 200, false, kFrameControls, 2},
    {901, "", 280, 120, true, kPageControls, 3},
    {902, "tabs", 300, 200, false, kTabFrameControls, 5},
    {903, "", 260, 100, true, kTabPageControls, 1},
};
constexpr RES_TABLE kTable = {nullptr, 0, nullptr, 0, kDialogs, 4};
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

INT_PTR TabFrameProc(HWND dialog, UINT m, WPARAM wp, LPARAM) {
  g_frameSeen.push_back({m, wp});
  if (m == WM_INITDIALOG) {
    g_page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(903), GetDlgItem(dialog, 30), PageProc, 0);
    MoveWindow(g_page, 0, 30, 260, 100, FALSE);  // in the tab control's coordinates
    ShowWindow(g_page, SW_SHOW);
    return TRUE;
  }
  if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) EndDialog(dialog, 2);
  return FALSE;
}

// A subclassing procedure that notes the mouse messages of its control, holds the capture
// while the pointer is inside the control (as hover help does) and hands everything on.
struct Heard {
  HWND control;
  UINT message;
  WPARAM wParam;
  int x, y;
};
std::vector<Heard> g_heard;
WNDPROC g_previous[2] = {};
HWND g_subclassed[2] = {};
LRESULT NotingProc(HWND control, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC previous = g_previous[control == g_subclassed[0] ? 0 : 1];
  if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_DESTROY || m == WM_NCDESTROY)
    g_heard.push_back({control, m, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  if (m == WM_MOUSEMOVE) {
    RECT r;
    GetClientRect(control, &r);
    int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    if (x >= 0 && y >= 0 && x < r.right && y < r.bottom) SetCapture(control);
    else ReleaseCapture();
  }
  if (m == WM_DESTROY) SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)previous);
  return CallWindowProcA(previous, control, m, wp, lp);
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
  EXPECT_EQ(Win32_GetIconResourceId(icon), 300);  // the id it was loaded from
  EXPECT_EQ(Win32_GetIconResourceId(other), 300);
  EXPECT_EQ(Win32_GetIconResourceId(nullptr), 0);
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

// Controls can be subclassed (GWLP_WNDPROC, CallWindowProcA) and their user data is the
// program's; the dialog hands the pointer to the control under it, or to the one holding the
// capture, in that control's coordinates; a page inside a tab control lies over the frame.
TEST_F(Win32Dialog, ControlsAreSubclassedAndHearThePointer) {
  g_heard.clear();
  g_answer = [&](HWND dialog) {
    HWND tab = GetDlgItem(dialog, 30);
    HWND button = GetDlgItem(dialog, 32);
    HWND onPage = GetDlgItem(g_page, 40);
    ASSERT_TRUE(tab && button && onPage);
    EXPECT_EQ(GetParent(g_page), tab);
    EXPECT_EQ(GetParent(GetParent(GetParent(onPage))), dialog) << "the frame is three parents up";
    EXPECT_EQ(Win32_DialogFindControl(dialog, 40), onPage);

    g_subclassed[0] = button;
    g_subclassed[1] = onPage;
    g_previous[0] = (WNDPROC)SetWindowLongPtrA(button, GWLP_WNDPROC, (LONG_PTR)NotingProc);
    g_previous[1] = (WNDPROC)SetWindowLongPtrA(onPage, GWLP_WNDPROC, (LONG_PTR)NotingProc);
    ASSERT_NE(g_previous[0], nullptr);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(button, GWLP_WNDPROC), NotingProc);
    EXPECT_EQ(SetWindowLongPtrA(button, GWLP_WNDPROC, 0), 0) << "no null procedure";
    // The user data is the program's: the control still answers as before.
    SetWindowLongPtrA(button, GWLP_USERDATA, 12345);
    SetWindowLongPtrA(onPage, GWLP_USERDATA, 678);
    EXPECT_EQ(GetWindowLongPtrA(button, GWLP_USERDATA), 12345);
    EXPECT_EQ(GetDlgCtrlID(button), 32);
    SetWindowTextA(button, "renamed");
    char text[32] = {};
    GetWindowTextA(button, text, sizeof text);
    EXPECT_STREQ(text, "renamed");

    Win32_DialogMouse(dialog, 245, 15, false, false);  // the label over it lets the mouse through
    Win32_DialogMouse(dialog, 246, 16, false, false);
    // Pressed over the page's button (page at (0, 30) in the tab control at (20, 10)): the
    // button that holds the capture hears the move first and lets go; the press goes on.
    Win32_DialogMouse(dialog, 33, 54, true, true);
    Win32_DialogMouse(dialog, 34, 55, false, false);
    Win32_DialogMouse(dialog, 245, 15, false, false);  // captured: still the page's button
    Win32_DialogMouse(dialog, -1, -1, false, false);   // out of the dialog, no capture: nobody
    Win32_DialogMouse(dialog, 150, 100, false, false); // over the group box only: nobody
    EXPECT_TRUE(Win32_DialogPointAt(dialog, 32));
    EXPECT_FALSE(Win32_DialogPointAt(dialog, 4242));
    EXPECT_TRUE(Win32_DialogPointAt(dialog, 0));
    Win32_DialogPress(dialog, 2);
  };
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(902), nullptr, TabFrameProc, 0), 2);
  HWND button = g_subclassed[0], onPage = g_subclassed[1];
  std::vector<Heard> mouse;
  for (const Heard& h : g_heard)
    if (h.message == WM_MOUSEMOVE || h.message == WM_LBUTTONDOWN) mouse.push_back(h);
  const std::vector<Heard> want = {
      {button, WM_MOUSEMOVE, 0, 5, 5},
      {button, WM_MOUSEMOVE, 0, 6, 6},
      {button, WM_MOUSEMOVE, MK_LBUTTON, -207, 44},
      {onPage, WM_LBUTTONDOWN, MK_LBUTTON, 3, 4},
      {onPage, WM_MOUSEMOVE, 0, 4, 5},
      {onPage, WM_MOUSEMOVE, 0, 215, -35},
      {button, WM_MOUSEMOVE, 0, 25, 10},  // pointed at: its centre, two moves
      {button, WM_MOUSEMOVE, 0, 25, 10},
      {button, WM_MOUSEMOVE, 0, -241, -11},  // pointed out: it lets go; the second move is nobody's
  };
  ASSERT_EQ(mouse.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(mouse[i].control, want[i].control) << i;
    EXPECT_EQ(mouse[i].message, want[i].message) << i;
    EXPECT_EQ(mouse[i].wParam, want[i].wParam) << i;
    EXPECT_EQ(mouse[i].x, want[i].x) << i;
    EXPECT_EQ(mouse[i].y, want[i].y) << i;
  }
  EXPECT_EQ(GetCapture(), nullptr);
  // Each control heard WM_DESTROY through the subclass and WM_NCDESTROY through the procedure
  // it was given back.
  int destroys = 0, ncdestroys = 0;
  for (const Heard& h : g_heard) {
    destroys += h.message == WM_DESTROY;
    ncdestroys += h.message == WM_NCDESTROY;
  }
  EXPECT_EQ(destroys, 2);
  EXPECT_EQ(ncdestroys, 0);
  EXPECT_EQ(Win32_DialogCount(), 0);
}

}  // namespace
