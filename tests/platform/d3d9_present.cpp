// Presenting: a real window with a device; the picture is read back from the window's own
// framebuffer after Present. Shown 1:1 it must be the back buffer exactly (its rows upright, a
// 16-bit picture widened as GL widens it), and the device's drawing after a present must not
// feel it. Full screen it stands scaled between bars; the presentation interval paces presents.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class PresentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // First, as the program does: the window's GL surface takes the attributes set there.
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "PresentTest";
    RegisterClassA(&wc);
    const DWORD style = WS_CAPTION | WS_SYSMENU;
    RECT r{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    window_ = CreateWindowExA(0, "PresentTest", "present", style, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                              nullptr, nullptr, nullptr);
    ShowWindow(window_, SW_SHOW);
  }
  static void TearDownTestSuite() {
    if (d3d_) d3d_->Release();
    d3d_ = nullptr;
    DestroyWindow(window_);
    UnregisterClassA("PresentTest", nullptr);
    Win32_ShutdownWindows();
  }

  void Make(D3DFORMAT format, UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE, BOOL windowed = TRUE,
            UINT width = kWidth, UINT height = kHeight) {
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = windowed;
    pp.PresentationInterval = interval;
    pp.hDeviceWindow = window_;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
    D3D9_AttachWindow(window_, Win32_GetSDLWindow(window_));
  }
  void TearDown() override {
    if (dev_) {
      EXPECT_EQ(dev_->Release(), 0u);
    }
    dev_ = nullptr;
    D3D9_AttachWindow(window_, nullptr);
  }

  // The window's pixels as 0xAARRGGBB, top row first; the context is the window's after Present.
  std::vector<uint32_t> ReadWindow() {
    std::vector<uint8_t> rgba((size_t)kWidth * kHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> px((size_t)kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &rgba[((size_t)(kHeight - 1 - y) * kWidth + x) * 4];
        px[(size_t)y * kWidth + x] = 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
      }
    return px;
  }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[(size_t)y * kWidth + x]; }

  // Four quarters and a one-pixel mark in the top-left corner.
  void Paint(const uint32_t colors[5]) {
    const D3DRECT quarters[4] = {{0, 0, kWidth / 2, kHeight / 2},
                                 {kWidth / 2, 0, kWidth, kHeight / 2},
                                 {0, kHeight / 2, kWidth / 2, kHeight},
                                 {kWidth / 2, kHeight / 2, kWidth, kHeight}};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(dev_->Clear(1, &quarters[i], D3DCLEAR_TARGET, colors[i], 1.0f, 0), D3D_OK);
    const D3DRECT mark{0, 0, 1, 1};
    ASSERT_EQ(dev_->Clear(1, &mark, D3DCLEAR_TARGET, colors[4], 1.0f, 0), D3D_OK);
  }

  static HWND window_;
  static IDirect3D9* d3d_;
  IDirect3DDevice9* dev_ = nullptr;
};
HWND PresentTest::window_ = nullptr;
IDirect3D9* PresentTest::d3d_ = nullptr;

TEST_F(PresentTest, OneToOnePresentShowsTheBackBufferUpright) {
  const uint32_t colors[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u, 0xFFFFFFFFu};
  // The 16-bit picture is shown as the device holds it; the pure colours are the same in both.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    Make(format);
    ASSERT_NE(dev_, nullptr);
    for (int frame = 0; frame < 2; ++frame) {  // the first present and one after it
      Paint(colors);
      UINT w = kWidth, h = kHeight;
      std::vector<uint32_t> held((size_t)w * h);
      ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, held.data(), &w, &h));
      ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
      const std::vector<uint32_t> px = ReadWindow();
      EXPECT_EQ(At(px, 0, 0), 0xFFFFFFFFu) << format << ": the mark is at the top left";
      EXPECT_EQ(At(px, 1, 0), 0xFFFF0000u) << format;
      EXPECT_EQ(At(px, kWidth - 1, 0), 0xFF00FF00u) << format;
      EXPECT_EQ(At(px, 0, kHeight - 1), 0xFF0000FFu) << format;
      if (format == D3DFMT_X8R8G8B8) {
        EXPECT_EQ(At(px, kWidth - 1, kHeight - 1), 0xFF808080u);
      }
      for (uint32_t& p : held) p |= 0xFF000000u;
      EXPECT_EQ(px, held) << format << ": the window differs from the back buffer";
    }
    TearDown();
  }
}

TEST_F(PresentTest, DrawingAfterAPresentKeepsTheDevicesStates) {
  Make(D3DFMT_X8R8G8B8);
  ASSERT_NE(dev_, nullptr);
  // A 2x1 texture, black and white, stretched over the whole target with linear filtering and
  // drawn with blending at half strength: the present's own (nearest) sampling and its states
  // must not leak into it.
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(dev_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  const uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  memcpy(lr.pBits, texels, sizeof texels);
  ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
  };
  const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0x80FFFFFFu, 0, 0},
                          {kWidth - 0.5f, -0.5f, 0, 1, 0x80FFFFFFu, 1, 0},
                          {-0.5f, kHeight - 0.5f, 0, 1, 0x80FFFFFFu, 0, 1},
                          {kWidth - 0.5f, kHeight - 0.5f, 0, 1, 0x80FFFFFFu, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  dev_->SetTexture(0, tex);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  auto draw = [&]() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev_->BeginScene();
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    dev_->EndScene();
    UINT w = kWidth, h = kHeight;
    std::vector<uint32_t> px((size_t)w * h);
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev_, px.data(), &w, &h));
    return px;
  };
  const std::vector<uint32_t> before = draw();
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<uint32_t> after = draw();
  EXPECT_EQ(after, before);
  // Linear filtering and blending really took part: the middle is a grey between the ends.
  const uint32_t middle = At(after, kWidth / 2, kHeight / 2) & 0xFF;
  EXPECT_GT(middle, 0x20u);
  EXPECT_LT(middle, 0x60u);
  dev_->SetTexture(0, nullptr);
  tex->Release();
}

// Full screen the display keeps its mode: the picture is scaled to the screen with its aspect
// kept, between black bars, and the program sees the picture's size as its screen.
TEST_F(PresentTest, FullScreenShowsThePictureWithItsAspectBetweenBars) {
  // A window of its own made at the screen's size (the offscreen driver's GL surface keeps the
  // size the window was made with), then made full screen.
  int sw = 0, sh = 0;
  Win32_GetScreenSize(&sw, &sh);
  ASSERT_GT(sw, sh) << "the screen is wider than high";
  HWND full = CreateWindowExA(0, "PresentTest", "full", WS_POPUP, 0, 0, sw, sh, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(full, nullptr);
  ShowWindow(full, SW_SHOW);
  Win32_PumpEvents();
  std::swap(window_, full);
  // A square picture: the bars stand left and right.
  Make(D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_IMMEDIATE, FALSE, 64, 64);
  ASSERT_NE(dev_, nullptr);
  const D3DRECT left{0, 0, 32, 64}, right{32, 0, 64, 64};
  ASSERT_EQ(dev_->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev_->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(Win32_GetSDLWindow(window_)), &dw, &dh);
  ASSERT_EQ(dw, sw);
  ASSERT_EQ(dh, sh);
  std::vector<uint8_t> rgba((size_t)dw * dh * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  auto at = [&](int x, int y) {  // top row first
    const uint8_t* p = &rgba[((size_t)(dh - 1 - y) * dw + x) * 4];
    return 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
  };
  const int bar = (dw - dh) / 2;  // the picture is dh x dh in the middle
  EXPECT_EQ(at(0, dh / 2), 0xFF000000u) << "the left bar";
  EXPECT_EQ(at(bar - 2, dh / 2), 0xFF000000u);
  EXPECT_EQ(at(dw - 1, dh / 2), 0xFF000000u) << "the right bar";
  EXPECT_EQ(at(bar + 2, 2), 0xFFFF0000u) << "the picture's left half, from the top";
  EXPECT_EQ(at(bar + 2, dh - 3), 0xFFFF0000u) << "... to the bottom";
  EXPECT_EQ(at(dw - bar - 3, dh / 2), 0xFF0000FFu) << "the picture's right half";
  // The program's screen is the picture: client area and pointer in picture pixels.
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 64);
  EXPECT_EQ(client.bottom, 64);
  // The pointer over the picture's pixel (48, 16), as SDL reports it in window points.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(Win32_GetSDLWindow(window_)));
  e.motion.x = bar + (int)(48.5 * dh / 64);
  e.motion.y = (int)(16.5 * dh / 64);
  SDL_PushEvent(&e);
  Win32_PumpEvents();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 48);
  EXPECT_EQ(p.y, 16);
  // A window point on a bar stands at the picture's nearest edge; the picture's middle maps to
  // its middle.
  const POINT onBar = Win32_WindowPointToClient(window_, 0, 0);
  EXPECT_EQ(onBar.x, 0);
  EXPECT_EQ(onBar.y, 0);
  const POINT middle = Win32_WindowPointToClient(window_, dw / 2, dh / 2);
  EXPECT_EQ(middle.x, 32);
  EXPECT_EQ(middle.y, 32);
  TearDown();
  std::swap(window_, full);
  DestroyWindow(full);
}

// Presents made to wait for the display's refresh set the swap interval 1 and, for drivers
// that ignore it, are held back to the refresh rate; immediate ones are never held. Headless
// (the automatic setting here) nothing is held either.
TEST_F(PresentTest, PresentationIntervalPacesPresents) {
  struct Case {
    UINT interval;
    int pacing;
    bool held;
  };
  const Case cases[] = {{D3DPRESENT_INTERVAL_IMMEDIATE, 1, false},
                        {D3DPRESENT_INTERVAL_ONE, 1, true},
                        {D3DPRESENT_INTERVAL_DEFAULT, 1, true},
                        {D3DPRESENT_INTERVAL_ONE, -1, false}};
  for (const Case& c : cases) {
    D3D9_SetFramePacing(c.pacing);
    Make(D3DFMT_X8R8G8B8, c.interval);
    ASSERT_NE(dev_, nullptr);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const unsigned before = D3D9_PacedPresentCount();
    const Uint64 start = SDL_GetPerformanceCounter();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const double seconds = (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
    const unsigned held = D3D9_PacedPresentCount() - before;
    if (c.held) {
      EXPECT_GE(held, 1u) << c.interval;
      // The offscreen display reports no refresh rate: 60 Hz, a present at most every 14.7 ms.
      EXPECT_GE(seconds, 4 * (1.0 / 60 - 0.002) - 0.001) << c.interval;
    } else {
      EXPECT_EQ(held, 0u) << c.interval << " pacing " << c.pacing;
    }
    // The swap interval follows the presentation interval where the driver takes it.
    const int swap = SDL_GL_GetSwapInterval();
    if (swap >= 0 && c.pacing == 1) {
      EXPECT_EQ(swap, c.interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    TearDown();
  }
  D3D9_SetFramePacing(-1);
}

}  // namespace
