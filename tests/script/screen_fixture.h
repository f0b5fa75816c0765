// The party screens' world: a story environment on the headless device with the demo's tables,
// a new party, and the demo's own pictures, sprites and sounds of the status and formation
// screens (tools/statusart, tools/demo/sprites/status.json), battle HUD pictures (tools/btltex)
// and menu-window frames (tools/frameart). Frames run the way the program runs them: sprites
// advance, the mode's frame function draws, then the sprites and menu windows left to draw.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/sdl_window.h"
#include "rules/party_functions.h"
#include "script/status_screen.h"
#include "script/story.h"
#include "sprite/isprite.h"
#include "sprite/menu_window.h"
#include "support/demo_tables.h"
#include "support/story_fixture.h"

namespace screentest {

inline std::string Tool(const char* name) {
  const char* tools = std::getenv("KARVO_TOOLS");
  return std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/" + name;
}

class ScreenEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = std::make_unique<storytest::StoryEnv>(storytest::StoryOptions{true, true});
    ASSERT_NE(g_D3DApplication, nullptr);
    dev_ = g_D3DApplication->m_pDevice;
    ASSERT_NE(dev_, nullptr);
    const std::string root = env_->Root();
    ASSERT_TRUE(BuildDemoTables(root));
    const std::string make = "mkdir -p '" + root + "/bmp' '" + root + "/sprite' '" + root + "/sound' && '" +
                             Tool("statusart") + "' '" + root + "' && '" + Tool("btltex") + "' '" + root +
                             "/bmp' && '" + Tool("frameart") + "' '" + root + "/bmp' && '" + Tool("sprite") +
                             "' build '" + KARVO_SOURCE_DIR "/tools/demo/sprites/status.json' '" + root +
                             "/sprite/status.qja' >/dev/null";
    ASSERT_EQ(0, std::system(make.c_str())) << make;
    MenuWindow_LoadFramePictures(MakePath(PATH_BMP, "frame.png"));
    ASSERT_TRUE(InitializePlayerData());
    GameMode = 1;
  }
  void TearDown() override {
    Status_End();
    MenuWindow_DestroyAll();
    MenuWindow_ReleaseFramePictures();
    ISprite_ReleaseAll();
    ClearPlayerData();
    GameMode = 9;
    env_.reset();
  }

  // One frame of the program with the pointer at (x, y): the menu windows hear the input and
  // the pointer, the sprites advance, the mode's frame draws and the rest is drawn.
  void Frame(int x, int y, int ms = 20) {
    SetCursorPos(x, y);
    if (g_DIApplication) g_DIApplication->Poll(DI_DEVICE_ALL);
    MenuWindow_UpdateHover();
    MenuWindow_UpdateAll(ms / 1000.0);
    ISprite_UpdateAll(ms);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev_->BeginScene();
    if (GameMode == 7) Status_Frame(ms / 1000.0);
    ISprite_DrawAll(0);
    MenuWindow_DrawAll();
    dev_->EndScene();
  }
  // The back buffer as 0xRRGGBB.
  const std::vector<uint32_t>& ReadBack() {
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.assign((size_t)w * h, 0);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
    for (uint32_t& p : pixels_) p &= 0xFFFFFFu;
    return pixels_;
  }
  uint32_t At(int x, int y) const { return pixels_[(size_t)y * width_ + x]; }
  // Pixels of the colour in [x0, x1) x [y0, y1) of the last read-back.
  int Count(int x0, int y0, int x1, int y1, uint32_t colour) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) == colour) ++n;
    return n;
  }
  // A left or right button press as the main window hands it to the mode's handler.
  LRESULT Press(bool left) { return Status_WndProc(g_hWnd, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, 0); }

  std::unique_ptr<storytest::StoryEnv> env_;
  IDirect3DDevice9* dev_ = nullptr;
  std::vector<uint32_t> pixels_;
  UINT width_ = 0;
};

}  // namespace screentest
