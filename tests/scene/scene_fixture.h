// The scene tests' world: a program folder and the headless device holder at 800x600, with
// the back buffer read back as ARGB pixels.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "engine/settings.h"
#include "field/scene_environment.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/device_holder.h"
#include "support/game_folder.h"

// Each test starts from a fresh program folder, default settings, a cleared scene environment and
// a running device holder at 800x600.
class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    g_Main = MainSettings();
    *GetSceneEnvironment() = SCENE_ENVIRONMENT();
    ASSERT_TRUE(StartDeviceHolder());
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    // The device is destroyed first, then the global pointer is cleared, so later device-free
    // tests see no application.
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    delete folder_;
  }

  // The first read passes no buffer and only learns the size; the second fills a vector of width
  // times height.
  std::vector<uint32_t> ReadBack() {
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    width_ = w;
    return px;
  }
  // Row-major and needs ReadBack first for width_: (10, 10) at width 800 is index 8010.
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) const { return px[(size_t)y * width_ + x]; }
  DWORD RenderState(D3DRENDERSTATETYPE state) {
    DWORD v = 0xDEADBEEF;
    dev_->GetRenderState(state, &v);
    return v;
  }

  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  UINT width_ = 0;
};
