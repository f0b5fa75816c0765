// The battle presentation tests' world: a program folder, a battle scene (BATTLEMAIN) and, for
// the drawing tests, the headless device at 800x600 with the demo's battle HUD pictures drawn
// by the project's tool (tools/btltex) into "bmp", the back buffer read back as 0xRRGGBB.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle_main.h"
#include "battle/btl_base_system.h"
#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/settings.h"
#include "platform/d3d9/d3d9_control.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard_texture_cache.h"
#include "support/game_folder.h"
#include "tools/btltex/btltex_cells.h"

namespace battletest {

constexpr float kDegree = 0.017453292f;
// The fixed step of the battle scene, with the first advance switch on.
inline FRAMETIME Step(bool advance = true) {
  FRAMETIME t;
  t.frameTime = 1.0 / 60.0;
  t.step = 1.0 / 60.0;
  t.lastStep = true;
  t.advance[0] = advance;
  t.advance[1] = advance;
  return t;
}

// The colour of a cell of a demo HUD picture, as the back buffer shows it.
inline uint32_t Cell(int texture, int left, int top, int right, int bottom) {
  return BtlTexCellColour(texture, left, top, right, bottom) & 0xFFFFFFu;
}

// A battle system that draws something of its own in the 2D pass, as the battle's boards do.
class TestBoard : public BTLBASESYSTEM {
 public:
  TestBoard(BATTLEMAIN* battle, std::function<void()> draw) : BTLBASESYSTEM(battle), draw_(std::move(draw)) {}
  void OnActivate() override { GetBattle()->Connect2D(this, 0); }
  void OnDeactivate() override { GetBattle()->Disconnect2D(this); }
  bool OnDraw(int pass, bool flag) override {
    if (pass == 3 && !flag) {
      GetBattle()->GetRenderState().SetBlendMode(1, false);
      draw_();
    }
    return true;
  }

 private:
  std::function<void()> draw_;
};

class BattleEnv : public ::testing::Test {
 protected:
  explicit BattleEnv(bool withDevice) : withDevice_(withDevice) {}
  void SetUp() override {
    folder_ = new GameFolder();
    g_Main = MainSettings();
    D3D_SetTextureDivisor(1);
    if (withDevice_) {
      D3D9_ResetOverrides();
      ASSERT_TRUE(D3D_CreateApplication());
      D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
      pp.BackBufferFormat = D3DFMT_X8R8G8B8;
      ASSERT_EQ(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING),
                S_OK);
      dev_ = g_D3DApplication->m_pDevice;
      std::filesystem::create_directories(folder_->Linux("bmp"));
      const std::string cmd = "\"" + Tool("btltex") + "\" \"" + folder_->Linux("bmp") + "\"";
      ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    battle_ = new BATTLEMAIN();
    battle_->SetClearColor(kClear);
  }
  void TearDown() override {
    delete battle_;
    battle_ = nullptr;
    BBControl_Body::Instance()->ReleaseAll(1);
    BillboardTextureCache::Instance()->ReleaseAll();
    if (withDevice_) {
      if (dev_) dev_->SetTexture(0, nullptr);
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
      D3D9_ResetOverrides();
    }
    delete folder_;
  }

  static std::string Tool(const char* name) {
    const char* tools = std::getenv("KARVO_TOOLS");
    return std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/" + name;
  }

  // One picture of the battle scene, read back.
  const std::vector<uint32_t>& Draw() {
    EXPECT_TRUE(battle_->DrawOnly());
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.assign((size_t)w * h, 0);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
    return pixels_;
  }
  uint32_t At(int x, int y) const { return pixels_[(size_t)y * width_ + x] & 0xFFFFFFu; }
  // Every pixel of [x0, x1) x [y0, y1) has the colour.
  ::testing::AssertionResult Area(int x0, int y0, int x1, int y1, uint32_t colour) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) != colour)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << At(x, y)
                                               << ", not " << colour;
    return ::testing::AssertionSuccess();
  }

  static constexpr uint32_t kClear = 0xFF000000u;
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  BATTLEMAIN* battle_ = nullptr;
  bool withDevice_;
  std::vector<uint32_t> pixels_;
  UINT width_ = 0;
};

}  // namespace battletest
