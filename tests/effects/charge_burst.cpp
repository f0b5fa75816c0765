// The charge burst: sparks gathered from a disc facing the camera (as many with the flag, half
// as large again), the burst after 1.4 s (the glow, two dark and four bright shells, three
// funnel walls) at its sizes, and the wind that ends it 0.9 s later.
#include <cmath>
#include <vector>

#include "effect_fixture.h"
#include "effects/charge_burst.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/mesh_effect.h"
#include "effects/light_flash.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
const D3DXVECTOR3 kAt(0.0f, 1.0f, 4.0f);

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

using ChargeBurstTest = EffectTest;

TEST_F(ChargeBurstTest, SparksGatherFromADiscFacingTheCamera) {
  for (uint32_t flag : {0u, 1u}) {
    ResetEffectTasks();
    CChargeBurst* charge = CreateChargeBurst(&kAt, flag);
    ASSERT_NE(charge, nullptr);
    const float s = flag ? 1.5f : 1.0f;
    EXPECT_EQ(charge->m_Scale, s);
    int sparks = 0;
    while (charge->m_Phase == CChargeBurst::kGathering) {
      EffectsFrame(kStep);
      // The sparks of this step: updated once, at age 0.
      const D3DXVECTOR3 view = CD3DXInfo::Instance()->GetViewDirection();
      CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
      for (size_t i = 0; batch && i < batch->SlotCount(); ++i) {
        CEffectSprite* spark = batch->SpriteAt(i);
        if (!spark || spark->m_Elapsed != 0.0f) continue;
        ++sparks;
      const D3DXVECTOR3 d = spark->m_Init.position - kAt;
      const float r = D3DXVec3Length(&d);
      EXPECT_GE(r, 0.6f * 8.0f * s - 1e-3f);
      EXPECT_LE(r, 1.5f * 8.0f * s + 1e-3f);
      EXPECT_NEAR(D3DXVec3Dot(&d, &view), 0.0f, 1e-3f * r) << "in the plane facing the camera";
      EXPECT_GE(spark->m_Init.size.x, 0.3f * s - 1e-5f);
      EXPECT_LE(spark->m_Init.size.x, 1.5f * s + 1e-5f);
      EXPECT_EQ(spark->m_Init.color & 0xFFFFFFu, 0xC86432u);
      EXPECT_GE(spark->m_Init.color >> 24, 128u);
      EXPECT_EQ(spark->m_PositionTrack.p1, kAt);
      EXPECT_EQ(spark->m_PositionTrack.ease, EaseCharge);
      }
    }
    // One spark every 0.015 s, at most one in a step of 1/60 s: 42 over 0.7 s.
    EXPECT_GE(sparks, 40) << flag;
    EXPECT_LE(sparks, 47) << flag;
  }
  EXPECT_NEAR(EaseCharge(0.5f), 0.435275f, 1e-5f);
}

TEST_F(ChargeBurstTest, TheBurstComesAfterOnePointFourSecondsAtItsSizes) {
  for (uint32_t flag : {0u, 1u}) {
    ResetEffectTasks();
    CChargeBurst* charge = CreateChargeBurst(&kAt, flag);
    ASSERT_NE(charge, nullptr);
    const float s = flag ? 1.5f : 1.0f;
    float age = -kStep;
    while (charge->m_Phase != CChargeBurst::kWind) {
      EffectsFrame(kStep);
      age += kStep;
      ASSERT_TRUE(TasksOf<CMeshEffect>().empty() || charge->m_Phase == CChargeBurst::kWind);
    }
    EXPECT_GE(age, 1.4f - 1e-4f);
    EXPECT_LE(age, 1.4f + 2.0f * kStep + 1e-4f);

    // Six shells: the dark ones on the overlay layer, the bright ones added, scrolling each at
    // its speed, growing to 12 s, opaque above and clear below the middle.
    const auto shells = TasksOf<CMeshEffect>();
    ASSERT_EQ(shells.size(), 6u);
    const struct {
      uint32_t color;
      int32_t layer;
      float scroll;
      int32_t top, bottom;
    } want[6] = {{0x64000000u, 1, -0.4f, 200, -120}, {0x50000000u, 1, -0.8f, 160, -96},
                 {0x50643296u, 2, 1.0f, 160, -96},   {0xA0C86432u, 2, 1.2f, 320, -192},
                 {0xC8C85032u, 2, 1.4f, 400, -240},  {0x64C83232u, 2, 1.6f, 200, -120}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(shells[i]->m_Init.color, want[i].color) << i;
      EXPECT_EQ(shells[i]->m_Layer, want[i].layer) << i;
      EXPECT_EQ(shells[i]->m_RectTrack.p1, EffectRect(0.1f, want[i].scroll, 0.1f, want[i].scroll)) << i;
      EXPECT_EQ(shells[i]->m_ScaleTrack.p1, D3DXVECTOR3(12.0f * s, 12.0f * s, 12.0f * s)) << i;
      EXPECT_EQ(shells[i]->m_AlphaTop, want[i].top) << i;
      EXPECT_EQ(shells[i]->m_AlphaBottom, want[i].bottom) << i;
      EXPECT_EQ(shells[i]->m_Lifetime, 1.8f);
      EXPECT_EQ(shells[i]->m_Grid.GetColumns(), 16u);
    }
    // Three walls of heights 12 s, 9.6 s and 7.2 s, widening to 12 s and halving their height.
    const auto walls = TasksOf<CMeshEffectPlain>();
    ASSERT_EQ(walls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const float h = (float)(5 - i) / 5.0f * 12.0f * s;
      EXPECT_FLOAT_EQ(walls[i]->m_Init.scale.y, h) << i;
      EXPECT_FLOAT_EQ(walls[i]->m_ScaleTrack.p1.x, 12.0f * s) << i;
      EXPECT_FLOAT_EQ(walls[i]->m_ScaleTrack.p1.y, h / 2.0f) << i;
      EXPECT_EQ(walls[i]->m_AlphaTop, 0);
      EXPECT_EQ(walls[i]->m_AlphaBottom, 120);
      EXPECT_EQ(walls[i]->m_Grid.GetColumns(), 12u);
    }
    // The long flash of the burst.
    bool wide = false;
    for (CLightFlash* f : TasksOf<CLightFlash>()) wide |= std::fabs(f->m_pLight->m_Radius - 30.0f * s) < 1e-4f;
    EXPECT_TRUE(wide);

    // The wind lasts 0.9 s more.
    float wind = -kStep;
    while (!TasksOf<CChargeBurst>().empty()) EffectsFrame(kStep), wind += kStep;
    EXPECT_GE(wind, 0.9f - 1e-4f);
    EXPECT_LE(wind, 0.9f + kStep + 1e-4f);
  }
}

TEST_F(ChargeBurstTest, TheShellsKeepTheirGradientAsTheyFade) {
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f);
  CMeshEffect* shell = SpawnShellSphere(1.8f, at, 12.0f, 0xFFC86432u, kEffectLayerAdd);
  ASSERT_NE(shell, nullptr);
  // Rows 0 to 16 from 510 down to -306: solid over the first rows, clear from row 10 down.
  auto rowAlpha = [&](uint32_t row) {
    const EffectGridVertex* v = shell->m_Grid.LockVertices(0, 0, 0);
    const uint32_t a = v[row * 17].diffuse >> 24;
    shell->m_Grid.UnlockVertices();
    return a;
  };
  EXPECT_EQ(rowAlpha(0), 255u);
  EXPECT_EQ(rowAlpha(5), 255u);    // 510 - 5/16 x 816 = 255
  EXPECT_EQ(rowAlpha(8), 102u);    // 510 - 408
  EXPECT_EQ(rowAlpha(10), 0u);
  EXPECT_EQ(rowAlpha(16), 0u);
  // Half-way through its fade (alpha 0.5) both ends are halved: 255 down to -153.
  shell->m_Elapsed = 0.8f * 1.8f;
  shell->Update(0.0f);
  EXPECT_NEAR((int)rowAlpha(0), 255, 1);
  EXPECT_NEAR((int)rowAlpha(8), 51, 1);
  EXPECT_EQ(rowAlpha(12), 0u);
  EXPECT_EQ(rowAlpha(16), 0u);
}

}  // namespace
