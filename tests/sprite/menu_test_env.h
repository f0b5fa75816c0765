// Shared set-up of the menu-window tests: an event recorder for the windows' callback, the
// pictures of a test frame, and a screen: a temporary game folder, a main window whose
// procedure hands every message to MenuWindow_HookProc first, the Direct3D device on it and
// DirectInput fed by the window layer, run one frame at a time as the program's frame does.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/font.h"
#include "device/input.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dinput/events.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"
#include "platform/win32/window.h"
#include "sprite/baloon_window.h"
#include "sprite/menu_window.h"
#include "support/game_folder.h"
#include "support/image_builder.h"

namespace menutest {

// One callback call.
struct Event {
  MenuWindow* window;
  int event;
  intptr_t param;
  bool operator==(const Event& o) const { return window == o.window && event == o.event && param == o.param; }
};

inline std::ostream& operator<<(std::ostream& s, const Event& e) {
  return s << "{" << (const void*)e.window << ", ev " << e.event << ", " << (long long)e.param << "}";
}

// Records the events of every window made with Make into one list; an optional reaction
// answers (and may act on the windows).
class Recorder {
 public:
  std::vector<Event> events;
  std::function<intptr_t(MenuWindow*, int, intptr_t)> react;
  // Events to leave out of the list (drawing events are many).
  std::vector<int> ignore = {MENUWINDOW_EV_BEFOREDRAW, MENUWINDOW_EV_ITEMDRAW, MENUWINDOW_EV_AFTERDRAW};

  static intptr_t Callback(MenuWindow* w, int event, intptr_t param, uintptr_t user) {
    Recorder* r = reinterpret_cast<Recorder*>(user);
    bool skip = false;
    for (int e : r->ignore) skip |= e == event;
    if (!skip) r->events.push_back(Event{w, event, param});
    return r->react ? r->react(w, event, param) : 0;
  }

  MenuWindow* Make(int x, int y, int width, int height, int itemHeight, DWORD flags, int rows = 0,
                   const char* prefix = "row") {
    MenuWindow* w = MenuWindow::Create(x, y, width, height, itemHeight, Callback, reinterpret_cast<uintptr_t>(this),
                                       flags);
    if (!w) return nullptr;
    for (int i = 0; i < rows; ++i) {
      const std::string text = std::string(prefix) + std::to_string(i);
      w->AddItem(MenuItem(text.c_str(), (uintptr_t)i));
    }
    return w;
  }
  // The recorded events since the last call.
  std::vector<Event> Take() {
    std::vector<Event> out;
    out.swap(events);
    return out;
  }
};

// Frame pictures in flat colours, 16x16 each (edges, corners and scroll parts of 8 pixels):
// every half or quarter in a colour of its own, so that a pixel tells where it came from.
struct FrameColours {
  static constexpr uint32_t kBackground = 0xFF204000u;
  static constexpr uint32_t kLeft = 0xFF400000u, kRight = 0xFF500000u;       // picture 1 halves
  static constexpr uint32_t kTop = 0xFF004000u, kBottom = 0xFF005000u;        // picture 2 halves
  static constexpr uint32_t kCorner[4] = {0xFF600060u, 0xFF700070u, 0xFF800080u, 0xFF900090u};  // tl tr bl br
  static constexpr uint32_t kCaps = 0xFF00C0C0u, kBarMiddle = 0xFF00D0D0u;    // picture 4 top quarters
  static constexpr uint32_t kDownArrow = 0xFFC0C000u, kUpArrow = 0xFFD0D000u;  // bottom quarters
};

inline std::vector<uint8_t> Quarters(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int size = 16) {
  std::vector<uint32_t> px((size_t)size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool right = x >= size / 2, bottom = y >= size / 2;
      px[(size_t)y * size + x] = bottom ? (right ? br : bl) : (right ? tr : tl);
    }
  return BuildPng((uint32_t)size, (uint32_t)size, px, PngKind::kRgba);
}

inline void WriteFramePictures(const GameFolder& folder, const std::string& base = "frame") {
  using C = FrameColours;
  folder.Write("bmp/" + base + "0.png", Quarters(C::kBackground, C::kBackground, C::kBackground, C::kBackground));
  folder.Write("bmp/" + base + "1.png", Quarters(C::kLeft, C::kRight, C::kLeft, C::kRight));
  folder.Write("bmp/" + base + "2.png", Quarters(C::kTop, C::kTop, C::kBottom, C::kBottom));
  folder.Write("bmp/" + base + "3.png", Quarters(C::kCorner[0], C::kCorner[1], C::kCorner[2], C::kCorner[3]));
  folder.Write("bmp/" + base + "4.png", Quarters(C::kCaps, C::kBarMiddle, C::kDownArrow, C::kUpArrow));
}

// The balloon picture: a grid of 4 x 4 cells (of 16 pixels unless asked), cell (c, r) in its
// own colour; the tail (column 3, rows 0 and 1) orange above and red at its point.
constexpr int kBalloonCell = 16;
inline uint32_t BalloonCellColour(int column, int row) {
  if (column == 3 && row == 0) return 0xFFFF8000u;
  if (column == 3 && row == 1) return 0xFFFF0000u;
  return 0xFF000000u | (uint32_t)(0x30 + 0x30 * column) << 16 | (uint32_t)(0x30 + 0x30 * row) << 8 | 0xE0u;
}
inline std::vector<uint8_t> BalloonPicture(int cell = kBalloonCell) {
  const int size = 4 * cell;
  std::vector<uint32_t> px((size_t)size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int c = x / cell, r = y / cell;
      uint32_t colour = BalloonCellColour(c, r);
      if (c == 3 && r >= 2) colour = 0;
      px[(size_t)y * size + x] = colour;
    }
  return BuildPng((uint32_t)size, (uint32_t)size, px, PngKind::kRgba);
}

// A captured picture (0x00RRGGBB words).
struct Picture {
  UINT width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || (UINT)x >= width || (UINT)y >= height) return 0xDEADBEEFu;
    return px[(size_t)y * width + x] & 0xFFFFFFu;
  }
  int Count(const RECT& r, const std::function<bool(uint32_t)>& match) const {
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) n += match(At(x, y)) ? 1 : 0;
    return n;
  }
};

constexpr uint32_t kClearColour = 0xFF101010u;

// The program's frame around the menu windows, on a window of its own.
class MenuScreen : public ::testing::Test {
 protected:
  static LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (MenuWindow_HookProc(w, m, wp, lp)) return 0;
    return DefWindowProcA(w, m, wp, lp);
  }
  static void SinkKey(int scancode, bool down) {
    if (uint8_t dik = DInput_KeyFromSDLScancode(scancode)) DInput_KeyEvent(dik, down);
  }
  static void SinkButton(int sdlButton, bool down) {
    const int b = DInput_ButtonFromSDL(sdlButton);
    if (b >= 0) DInput_MouseButton(b, down);
  }

  void SetUp() override {
    folder_ = std::make_unique<GameFolder>();
    DInput_Reset();
    // A repeat delay of 0.5 s and an interval of 0.4 s.
    Win32_SetKeyboardRepeatSettings(1, 0);
    static const WIN32_INPUT_SINK sink = {SinkKey, DInput_MouseMotion, SinkButton, DInput_MouseWheel, DInput_SetFocus};
    Win32_SetInputSink(&sink);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "MenuWindowTest";
    RegisterClassA(&wc);
    // A client area of 800x600 at (103, 76): borders of 3, a caption of 23.
    window_ = CreateWindowExA(0, "MenuWindowTest", "menu", WS_CAPTION | WS_SYSMENU, 100, 50, 806, 629, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    g_hWnd = window_;
    ASSERT_TRUE(D3D_CreateApplication());
    ASSERT_EQ(S_OK, g_D3DApplication->SetDevice(window_, &g_D3DPresentParameters, 0, D3DDEVTYPE_HAL,
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    dev_ = g_D3DApplication->m_pDevice;
    ASSERT_EQ(S_OK, DI_CreateApplication(nullptr));
    ASSERT_EQ(S_OK, g_DIApplication->SetMouseDevice(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    ASSERT_EQ(S_OK, g_DIApplication->SetKeyboardDevice(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    g_BaloonEnable = 1;
    g_BaloonTime = 1000;
  }

  void TearDown() override {
    MenuWindow_DestroyAll();
    MenuWindow_ReleaseFramePictures();
    while (!g_BaloonWindowList.empty()) delete g_BaloonWindowList.front();
    SetCursorTarget(-1, -1);
    DI_DestroyApplication();
    DInput_Reset();
    if (dev_) {
      dev_->SetStreamSource(0, nullptr, 0, 0);
      dev_->SetTexture(0, nullptr);
    }
    D3D_DestroyAllFonts();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    g_hWnd = nullptr;
    Win32_SetInputSink(nullptr);
    DestroyWindow(window_);
    UnregisterClassA("MenuWindowTest", nullptr);
    Win32_ShutdownWindows();
    folder_.reset();
  }

  // The global frame pictures of the test frame.
  void LoadFrame() {
    WriteFramePictures(*folder_);
    MenuWindow_LoadFramePictures(folder_->Game("bmp\\frame.png").c_str());
  }

  // Takes the window layer's events and dispatches the messages (WM_MOUSEMOVE reaches the
  // menu windows' hook).
  void Pump() {
    Win32_PumpEvents();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  // One frame as the program runs it: input, the menu update, then the drawing.
  void Frame(double step = 1.0 / 60.0) {
    Pump();
    g_DIApplication->Poll(DI_DEVICE_ALL);
    MenuWindow_UpdateAll(step);
    Draw();
  }

  void Draw() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The scenes' 2D state: vertex alpha modulates the texture's (an unset texture reads white).
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    MenuWindow_DrawAll();
    dev_->EndScene();
  }

  Picture Capture() {
    Picture p;
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev_, nullptr, &p.width, &p.height));
    p.px.resize((size_t)p.width * p.height);
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev_, p.px.data(), &p.width, &p.height));
    return p;
  }

  // Input through the window layer, as the player gives it (client coordinates).
  void Key(int sdlScancode, bool down) { Win32_InjectKey(sdlScancode, down); }
  void MoveTo(int x, int y) { Win32_InjectMouseMove(x, y); }
  void Button(int sdlButton, bool down) { Win32_InjectMouseButton(sdlButton, down); }
  void Wheel(int notches) { Win32_InjectWheel(notches); }

  std::unique_ptr<GameFolder> folder_;
  HWND window_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  Recorder rec_;
};

}  // namespace menutest
