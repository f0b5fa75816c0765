// The drawn menu bar: a real window with a Direct3D device, pointer input injected through the
// window layer, the bar read back from the device's picture and the menu-loop messages seen by
// the window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/menu.h"
#include "platform/win32/message.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "support/d3d9_params.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr UINT kOpen = 100, kRecentA = 110, kQuit = 101, kChecked = 200, kGrayed = 201;

const RES_MENU_ITEM_DEF kRecent[] = {{RES_MENU_ITEM, kRecentA, "A", false, nullptr, 0}};
const RES_MENU_ITEM_DEF kFile[] = {
    {RES_MENU_ITEM, kOpen, "&Open", false, nullptr, 0},
    {RES_MENU_POPUP, 0, "&Recent", false, kRecent, 1},
    {RES_MENU_SEPARATOR, 0, "", false, nullptr, 0},
    {RES_MENU_ITEM, kQuit, "&Quit\tAlt+F4", false, nullptr, 0},
};
const RES_MENU_ITEM_DEF kView[] = {
    {RES_MENU_ITEM, kChecked, "&Checked", false, nullptr, 0},
    {RES_MENU_ITEM, kGrayed, "&Grayed", true, nullptr, 0},
};
const RES_MENU_ITEM_DEF kBar[] = {
    {RES_MENU_POPUP, 0, "&File", false, kFile, 4},
    {RES_MENU_POPUP, 0, "&View", false, kView, 2},
};
const RES_MENU_DEF kMenus[] = {{950, kBar, 2}};
const RES_TABLE kTable = {kMenus, 1, nullptr, 0, nullptr, 0};

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
bool g_checkOnInit = true;
const char* g_relabel = nullptr;
// Paints the window while set (the menu loop of a tracked pop-up), with the number of the paint.
std::function<void(int)> g_onPaint;
int g_paints = 0;

LRESULT BarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{m, wp, lp});
  if (m == WM_PAINT) {
    // Painted, so that the window asks for the next paint when it is invalidated again.
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    if (g_onPaint) g_onPaint(++g_paints);
    EndPaint(w, &ps);
    return 0;
  }
  if (m == WM_INITMENUPOPUP) {
    auto popup = reinterpret_cast<HMENU>(wp);
    CheckMenuItem(popup, kChecked, MF_BYCOMMAND | (g_checkOnInit ? MF_CHECKED : MF_UNCHECKED));
    if (g_relabel) ModifyMenuA(popup, kOpen, MF_BYCOMMAND | MF_STRING, kOpen, g_relabel);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// One window with its device for the whole suite, as the program has.
class MenuBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Win32_RegisterResources(&kTable);
    WNDCLASSA wc{};
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = "MenuBarTest";
    RegisterClassA(&wc);
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&r, style, TRUE, 0);
    window_ = CreateWindowExA(0, "MenuBarTest", "bar", style, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                              nullptr, nullptr, nullptr);
    menu_ = LoadMenuA(nullptr, MAKEINTRESOURCEA(950));
    SetMenu(window_, menu_);
    ShowWindow(window_, SW_SHOW);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = WindowedParams(kWidth, kHeight);
    pp.BackBufferCount = 1;
    pp.hDeviceWindow = window_;
    if (d3d_) d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev_);
    D3D9_AttachWindow(window_, Win32_GetSDLWindow(window_));
    pixels_.resize((size_t)kWidth * kHeight);
  }

  static void TearDownTestSuite() {
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
    dev_ = nullptr;
    d3d_ = nullptr;
    D3D9_AttachWindow(window_, nullptr);
    DestroyWindow(window_);
    DestroyMenu(menu_);
    UnregisterClassA("MenuBarTest", nullptr);
    Win32_ShutdownWindows();
    std::vector<uint32_t>().swap(pixels_);
  }

  void SetUp() override {
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(menu_, nullptr);
    ASSERT_NE(Win32_GetSDLWindow(window_), nullptr);
    ASSERT_NE(dev_, nullptr);
    // Menus closed, pointer in the picture, the bar gone.
    if (Win32_MenuIsOpen()) {
      Win32_InjectKey(41 /* SDL_SCANCODE_ESCAPE */, true);
      Win32_InjectKey(41, false);
    }
    MoveTo(400, 300);
    Frames(8);
    g_seen.clear();
    g_checkOnInit = true;
    g_relabel = nullptr;
  }

  // One frame as the game draws it: messages, a black picture, the bar, the present.
  void Frame() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Draw();
  }
  // The picture of a frame without its messages (a paint).
  void Draw() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev_->BeginScene();
    dev_->EndScene();
    Win32_BeforePresent(window_, dev_);
    UINT w = 0, h = 0;
    ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h));
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  uint32_t Pixel(int x, int y) const { return pixels_[(size_t)y * kWidth + (size_t)x] & 0xFFFFFFu; }
  // Pixels of the rectangle darker than mid grey (text and marks on the light menus).
  int DarkPixels(const RECT& r) const {
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        uint32_t p = Pixel((int)x, (int)y);
        if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 100) ++n;
      }
    return n;
  }
  // The lightest of the darkest pixel per row: greyed text never gets as dark as normal text.
  int DarkestLevel(const RECT& r) const {
    int best = 255;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) best = std::min(best, (int)(Pixel((int)x, (int)y) & 255));
    return best;
  }

  void MoveTo(int x, int y) {
    Win32_InjectMouseMove(x, y);
    Frames(2);
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Win32_InjectMouseButton(1, true);
    Win32_InjectMouseButton(1, false);
    Frames(6);
  }
  RECT ItemRect(HMENU menu, UINT position) {
    RECT r{};
    EXPECT_TRUE(Win32_GetMenuItemRect(menu, position, &r)) << "item " << position << " was not drawn";
    return r;
  }
  void ClickItem(HMENU menu, UINT position) {
    RECT r = ItemRect(menu, position);
    ClickAt((int)(r.left + r.right) / 2, (int)(r.top + r.bottom) / 2);
  }
  size_t IndexOf(UINT message, size_t from = 0) const {
    for (size_t i = from; i < g_seen.size(); ++i)
      if (g_seen[i].message == message) return i;
    return SIZE_MAX;
  }
  int Count(UINT message) const {
    return (int)std::count_if(g_seen.begin(), g_seen.end(), [&](const Seen& s) { return s.message == message; });
  }

  // Tracks the pop-up centred at the client point: `paint` paints the window (draws the frame)
  // at every paint of the menu loop, with the paint's number; Esc ends a loop that runs too
  // long. Whether the pop-up was open after each paint.
  static std::vector<bool> TrackPopup(HMENU popup, POINT at, const std::function<void(int)>& paint, BOOL* tracked) {
    std::vector<bool> open;
    g_paints = 0;
    g_onPaint = [&](int n) {
      paint(n);
      open.push_back(Win32_MenuIsOpen());
      if (n == 40) {
        Win32_InjectKey(41 /* SDL_SCANCODE_ESCAPE */, true);
        Win32_InjectKey(41, false);
      }
    };
    ClientToScreen(window_, &at);
    *tracked = TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_VCENTERALIGN, at.x, at.y, 0, window_, nullptr);
    g_onPaint = nullptr;
    return open;
  }

  static HWND window_;
  static HMENU menu_;
  static IDirect3D9* d3d_;
  static IDirect3DDevice9* dev_;
  static std::vector<uint32_t> pixels_;
};

HWND MenuBarTest::window_ = nullptr;
HMENU MenuBarTest::menu_ = nullptr;
IDirect3D9* MenuBarTest::d3d_ = nullptr;
IDirect3DDevice9* MenuBarTest::dev_ = nullptr;
std::vector<uint32_t> MenuBarTest::pixels_;

TEST_F(MenuBarTest, ShowsOverTheTopRowsWhilePointerIsThere) {
  MoveTo(400, 310);
  EXPECT_EQ(Pixel(400, 5), 0u) << "no bar while the pointer is in the picture";
  EXPECT_NE(IndexOf(WM_MOUSEMOVE), SIZE_MAX);

  g_seen.clear();
  MoveTo(400, 8);
  EXPECT_NE(Pixel(400, 5), 0u) << "the bar covers the top rows";
  EXPECT_NE(Pixel(5, kMenuBarHeight - 1), 0u);
  EXPECT_EQ(Pixel(400, kMenuBarHeight + 2), 0u) << "and nothing below them";
  EXPECT_EQ(Pixel(400, 300), 0u);
  EXPECT_NE(IndexOf(WM_NCMOUSEMOVE), SIZE_MAX) << "the bar is the window's frame for the game";
  EXPECT_EQ(IndexOf(WM_MOUSEMOVE), SIZE_MAX);
  EXPECT_GT(DarkPixels(ItemRect(menu_, 0)), 10) << "the entry's text is drawn";

  MoveTo(400, 300);
  Frames(kMenuBarHeight);  // settles and goes away
  EXPECT_EQ(Pixel(400, 5), 0u);
}

TEST_F(MenuBarTest, ClickOpensPopupAndChoosingSendsTheMenuLoop) {
  MoveTo(20, 8);
  HMENU file = GetSubMenu(menu_, 0);
  ClickItem(menu_, 0);
  ASSERT_TRUE(Win32_MenuIsOpen());
  EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_LBUTTONUP), 0) << "the press on the bar is the menu's";
  size_t enter = IndexOf(WM_ENTERMENULOOP), init = IndexOf(WM_INITMENU), popup = IndexOf(WM_INITMENUPOPUP);
  ASSERT_NE(enter, SIZE_MAX);
  ASSERT_NE(popup, SIZE_MAX);
  EXPECT_LT(enter, init);
  EXPECT_LT(init, popup);
  EXPECT_EQ(g_seen[popup].wParam, (WPARAM)file);
  EXPECT_EQ(LOWORD(g_seen[popup].lParam), 0);
  EXPECT_EQ(Count(WM_EXITMENULOOP), 0);

  // The pop-up is drawn under the bar, with the item's text.
  RECT open = ItemRect(file, 0);
  EXPECT_GE(open.top, kMenuBarHeight - 1);
  EXPECT_GT(DarkPixels(open), 10);

  // Hovering an item selects it; releasing over it chooses it.
  g_seen.clear();
  ClickItem(file, 0);
  size_t select = IndexOf(WM_MENUSELECT);
  ASSERT_NE(select, SIZE_MAX);
  EXPECT_EQ(LOWORD(g_seen[select].wParam), kOpen);
  EXPECT_TRUE(HIWORD(g_seen[select].wParam) & MF_HILITE);
  EXPECT_EQ(g_seen[select].lParam, (LPARAM)file);
  size_t exit = IndexOf(WM_EXITMENULOOP);
  size_t command = IndexOf(WM_COMMAND);
  ASSERT_NE(exit, SIZE_MAX);
  ASSERT_NE(command, SIZE_MAX) << "the posted command reaches the window";
  EXPECT_LT(exit, command);
  EXPECT_EQ(g_seen[command].wParam, MAKEWPARAM(kOpen, 0));
  size_t closed = IndexOf(WM_MENUSELECT, select + 1);
  ASSERT_NE(closed, SIZE_MAX);
  EXPECT_EQ(HIWORD(g_seen[closed].wParam), 0xFFFF);
  EXPECT_FALSE(Win32_MenuIsOpen());
  EXPECT_EQ(Count(WM_LBUTTONDOWN) + Count(WM_LBUTTONUP), 0);
  Frames(2);
  EXPECT_EQ(Pixel((int)(open.left + open.right) / 2, (int)(open.top + open.bottom) / 2), 0u) << "the pop-up is gone";
}

TEST_F(MenuBarTest, SubMenuIsInitialisedWhenItOpens) {
  MoveTo(20, 8);
  ClickItem(menu_, 0);
  HMENU file = GetSubMenu(menu_, 0);
  HMENU recent = GetSubMenu(file, 1);
  g_seen.clear();
  RECT r = ItemRect(file, 1);
  MoveTo((int)(r.left + r.right) / 2, (int)(r.top + r.bottom) / 2);
  Frames(4);
  size_t popup = IndexOf(WM_INITMENUPOPUP);
  ASSERT_NE(popup, SIZE_MAX);
  EXPECT_EQ(g_seen[popup].wParam, (WPARAM)recent);
  EXPECT_EQ(LOWORD(g_seen[popup].lParam), 1);
  EXPECT_EQ(Count(WM_ENTERMENULOOP), 0) << "one loop for the whole visit";
  RECT a = ItemRect(recent, 0);
  // Across to the sub-menu, then choose in it.
  MoveTo((int)a.left + 4, (int)(a.top + a.bottom) / 2);
  ClickItem(recent, 0);
  size_t command = IndexOf(WM_COMMAND);
  ASSERT_NE(command, SIZE_MAX);
  EXPECT_EQ(LOWORD(g_seen[command].wParam), kRecentA);
}

TEST_F(MenuBarTest, CheckMarksGreyedItemsAndNewLabelsShow) {
  HMENU view = GetSubMenu(menu_, 1);
  MoveTo(60, 8);
  ClickItem(menu_, 1);
  ASSERT_TRUE(Win32_MenuIsOpen());
  RECT checked = ItemRect(view, 0);
  RECT grayed = ItemRect(view, 1);
  int withMark = DarkPixels(checked);
  EXPECT_LT(DarkestLevel(checked), DarkestLevel(grayed) - 40) << "greyed text is lighter";

  // A greyed item does not choose: the menus stay open and no command comes.
  g_seen.clear();
  ClickItem(view, 1);
  EXPECT_EQ(Count(WM_COMMAND), 0);
  EXPECT_TRUE(Win32_MenuIsOpen());
  size_t select = IndexOf(WM_MENUSELECT);
  ASSERT_NE(select, SIZE_MAX);
  EXPECT_EQ(LOWORD(g_seen[select].wParam), kGrayed);
  EXPECT_TRUE(HIWORD(g_seen[select].wParam) & MF_GRAYED);

  // Esc closes the menus without a command.
  Win32_InjectKey(41 /* SDL_SCANCODE_ESCAPE */, true);
  Win32_InjectKey(41, false);
  Frames(4);
  EXPECT_FALSE(Win32_MenuIsOpen());
  EXPECT_NE(IndexOf(WM_EXITMENULOOP), SIZE_MAX);
  EXPECT_EQ(Count(WM_COMMAND), 0);

  // Opened again with the item unchecked: fewer dark pixels (no mark).
  g_checkOnInit = false;
  MoveTo(60, 8);
  ClickItem(menu_, 1);
  ASSERT_TRUE(Win32_MenuIsOpen());
  EXPECT_GT(withMark, DarkPixels(ItemRect(view, 0)) + 10);
}

TEST_F(MenuBarTest, RelabelledItemShowsItsNewText) {
  HMENU file = GetSubMenu(menu_, 0);
  MoveTo(20, 8);
  ClickItem(menu_, 0);
  RECT before = ItemRect(file, 0);
  Win32_InjectKey(41, true);
  Win32_InjectKey(41, false);
  Frames(4);
  g_relabel = "Open the saved game of slot nineteen, far longer";
  MoveTo(20, 8);
  ClickItem(menu_, 0);
  ASSERT_TRUE(Win32_MenuIsOpen());
  RECT after = ItemRect(file, 0);
  EXPECT_GT(after.right - after.left, before.right - before.left + 100) << "the pop-up widens for the new text";
  char text[80];
  ASSERT_TRUE(Win32_GetMenuItemText(menu_, kOpen, text, sizeof text));
  EXPECT_STREQ(text, g_relabel);
}

// The bar drawn for the first time in the frame that opens a tracked pop-up (a fresh start: the
// pointer never was on the bar): the pop-up stays open until an item is chosen with the pointer.
TEST_F(MenuBarTest, TrackedPopupOpensInTheFrameThatFirstDrawsTheBar) {
  Win32_MenuShutdown();  // the bar never drawn
  HMENU file = GetSubMenu(menu_, 0);
  bool barFirst = false;
  BOOL tracked = FALSE;
  const std::vector<bool> open = TrackPopup(file, POINT{400, 300}, [&](int n) {
    Draw();
    if (n == 1) barFirst = Pixel(400, 5) != 0;
    if (n == 6) {
      RECT r = ItemRect(file, 0);
      Win32_InjectMouseMove((int)(r.left + r.right) / 2, (int)(r.top + r.bottom) / 2);
      Win32_InjectMouseButton(1, true);
      Win32_InjectMouseButton(1, false);
    }
  }, &tracked);
  EXPECT_TRUE(tracked);
  EXPECT_TRUE(barFirst) << "the first paint draws the bar";
  ASSERT_GE(open.size(), 6u);
  EXPECT_EQ(std::vector<bool>(open.begin(), open.begin() + 6), std::vector<bool>(6, true));
  EXPECT_LT(open.size(), 40u) << "the choice ends the menu loop";
  Frames(2);
  size_t command = IndexOf(WM_COMMAND);
  ASSERT_NE(command, SIZE_MAX) << "the chosen item's command";
  EXPECT_EQ(g_seen[command].wParam, MAKEWPARAM(kOpen, 0));
}

// The bar appearing while a tracked pop-up is open (the menu given to the window during its
// menu loop) leaves the pop-up open.
TEST_F(MenuBarTest, TrackedPopupStaysOpenWhenTheBarAppears) {
  SetMenu(window_, nullptr);
  Win32_MenuShutdown();
  HMENU view = GetSubMenu(menu_, 1);
  bool noBar = false, bar = false;
  BOOL tracked = FALSE;
  const std::vector<bool> open = TrackPopup(view, POINT{400, 300}, [&](int n) {
    Draw();
    if (n == 2) noBar = Pixel(400, 5) == 0;
    if (n == 3) SetMenu(window_, menu_);
    if (n == 5) bar = Pixel(400, 5) != 0;
    if (n == 8) {
      RECT r = ItemRect(view, 0);
      Win32_InjectMouseMove((int)(r.left + r.right) / 2, (int)(r.top + r.bottom) / 2);
      Win32_InjectMouseButton(1, true);
      Win32_InjectMouseButton(1, false);
    }
  }, &tracked);
  SetMenu(window_, menu_);
  EXPECT_TRUE(tracked);
  EXPECT_TRUE(noBar);
  EXPECT_TRUE(bar) << "the bar shows once the window has its menu";
  ASSERT_GE(open.size(), 8u);
  EXPECT_EQ(std::vector<bool>(open.begin(), open.begin() + 8), std::vector<bool>(8, true));
  Frames(2);
  size_t command = IndexOf(WM_COMMAND);
  ASSERT_NE(command, SIZE_MAX) << "the chosen item's command";
  EXPECT_EQ(g_seen[command].wParam, MAKEWPARAM(kChecked, 0));
}

// The pointer moved onto the bar and pressed there before the bar was ever drawn (both in one
// frame): the press opens the entry's pop-up, and an item of it is chosen.
TEST_F(MenuBarTest, PressInTheFrameThatFirstDrawsTheBarOpensItsPopup) {
  Win32_MenuShutdown();
  Win32_InjectMouseMove(20, 8);
  Win32_InjectMouseButton(1, true);
  Win32_InjectMouseButton(1, false);
  Frames(6);
  ASSERT_TRUE(Win32_MenuIsOpen());
  size_t popup = IndexOf(WM_INITMENUPOPUP);
  ASSERT_NE(popup, SIZE_MAX);
  EXPECT_EQ(g_seen[popup].wParam, (WPARAM)GetSubMenu(menu_, 0));
  g_seen.clear();
  ClickItem(GetSubMenu(menu_, 0), 0);
  size_t command = IndexOf(WM_COMMAND);
  ASSERT_NE(command, SIZE_MAX);
  EXPECT_EQ(g_seen[command].wParam, MAKEWPARAM(kOpen, 0));
}

}  // namespace
