// Shared set-up of the billboard tests: a temporary program folder with sprite files and
// pictures written by the game's own writer, an optional headless device, and a clean
// billboard manager and texture cache after each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/log.h"
#include "platform/d3d9/d3d9_control.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard_texture_cache.h"
#include "support/device_holder.h"
#include "support/game_folder.h"
#include "support/image_builder.h"
#include "support/sprite_builder.h"

namespace bbtest {

// A picture of one colour.
inline std::vector<uint8_t> SolidPng(uint32_t w, uint32_t h, uint32_t argb) {
  return BuildPng(w, h, std::vector<uint32_t>((size_t)w * h, argb), (argb >> 24) == 0xFF ? PngKind::kRgb : PngKind::kRgba);
}

class BillboardEnv : public ::testing::Test {
 protected:
  // withDevice: a headless device for texture loads and drawing.
  explicit BillboardEnv(bool withDevice = false) : withDevice_(withDevice) {}
  void SetUp() override {
    folder_ = new GameFolder();
    WriteLog("start");
    D3D_SetTextureDivisor(1);
    if (withDevice_) {
      D3D9_ResetOverrides();
      ASSERT_TRUE(StartDeviceHolder(0x44));
      dev_ = g_D3DApplication->m_pDevice;
    }
    folder_->Write("sprite/body.png", SolidPng(64, 32, 0xFF20C040));
    folder_->Write("sprite/glow.png", SolidPng(32, 32, 0x80FF0000));
  }
  void TearDown() override {
    BBControl_Body* m = BBControl_Body::Instance();
    m->ReleaseAll(1);
    m->SetClientToScreenCallback(DefaultClientToScreen, 0);
    m->SetScreenToClientCallback(DefaultScreenToClient, 0);
    m->SetTextureFormat(0);
    m->SetColourLimit(2);
    m->SetAdvancedElsewhere(false);
    m->SetSoundVolumeSource(nullptr);
    if (withDevice_) {
      if (dev_) dev_->SetTexture(0, nullptr);
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
      D3D9_ResetOverrides();
    }
    delete folder_;
  }
  void WriteSpriteFile(const std::string& name, const SpriteFileData& d,
                       const SpriteFileLayout& layout = SpriteFileLayout()) {
    std::vector<uint8_t> bytes = spritetest::WriteSprite(d, layout);
    ASSERT_FALSE(bytes.empty());
    folder_->Write("sprite/" + name, bytes);
  }
  // The log written since the last call.
  std::string NewLog() {
    std::string all = folder_->Log();
    std::string out = all.substr(std::min(logSeen_, all.size()));
    logSeen_ = all.size();
    return out;
  }
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  bool withDevice_;
  size_t logSeen_ = 0;
};

}  // namespace bbtest
