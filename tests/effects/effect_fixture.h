// The effect tests' world: one effect stage (device at 800x600, camera, the effect pictures)
// shared by the tests of a program, the effects reset before and after every test, and helpers
// to draw a frame of effects alone over a plain background and read it back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/sound_test_env.h"
#include "device/texture.h"
#include "effects/effect_tasks.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/sprite_batch.h"
#include "engine/settings.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/effect_stage.h"

class EffectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new EffectStage();
    const char* tools = std::getenv("KARVO_TOOLS");
    error_.clear();
    if (!stage_->Open(tools ? tools : KARVO_BINARY_DIR "/tools", &error_)) error_ = "no stage: " + error_;
  }
  static void TearDownTestSuite() {
    delete stage_;
    stage_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(stage_ && stage_->IsOpen()) << error_;
    stage_->Begin();
    g_Main = MainSettings();
    dev_ = g_D3DApplication->m_pDevice;
    dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  }
  void TearDown() override { ResetEffectTasks(); }

  // One frame of effects alone: the background cleared to `background`, the effect pass with
  // the step, the scene's draw counts.
  D3D9_DRAWCOUNTS EffectsFrame(float step, D3DCOLOR background = 0xFF000000u) {
    SetEffectFrameTime(step);
    dev_->BeginScene();
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    const D3D9_DRAWCOUNTS before = Counts();
    RenderEffectTasks();
    const D3D9_DRAWCOUNTS after = Counts();
    dev_->EndScene();
    return D3D9_DRAWCOUNTS{after.draws - before.draws, after.primitives - before.primitives};
  }
  D3D9_DRAWCOUNTS Counts() {
    D3D9_DRAWCOUNTS scene{};
    D3D9_GetDrawCounts(dev_, &scene, nullptr);
    return scene;
  }
  std::vector<uint32_t> ReadBack() { return stage_->ReadBack(); }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[(size_t)y * EffectStage::kWidth + x]; }

  // A screen sprite (pixels) of one colour, untextured unless a picture is named.
  static CScreenSprite* ScreenSprite(float x, float y, float half, uint32_t color, int32_t layer, float life = 10.0f) {
    return new CScreenSprite(MakeSpriteDesc(D3DXVECTOR3(x, y, 0.5f), D3DXVECTOR2(half, half), 0.0f, color,
                                            FullTextureRect()),
                             life, layer);
  }

  static inline EffectStage* stage_ = nullptr;
  static inline std::string error_;
  IDirect3DDevice9* dev_ = nullptr;
};

// Channels of an ARGB pixel.
inline int Red(uint32_t c) { return (int)((c >> 16) & 0xFF); }
inline int Green(uint32_t c) { return (int)((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return (int)(c & 0xFF); }

// The effect world with a sound device that mixes only on demand: effect sounds are heard by
// mixing them offline.
class EffectSoundTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    if (HasFatalFailure()) return;
    DSound_SetOfflineMixing(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EffectSoundOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "EffectSoundOwner", "owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    ASSERT_EQ(DS_CreateDirectSound(owner_, nullptr), S_OK);
  }
  void TearDown() override {
    delete g_DirectSound;
    g_DirectSound = nullptr;
    if (owner_) DestroyWindow(owner_);
    UnregisterClassA("EffectSoundOwner", nullptr);
    soundtest::Pump();
    EffectTest::TearDown();
  }
  int Peak(DWORD frames) {
    const std::vector<int16_t> mixed = soundtest::Mix(frames);
    int peak = 0;
    for (int16_t s : mixed) peak = std::max(peak, std::abs((int)s));
    return peak;
  }
  HWND owner_ = nullptr;
};
