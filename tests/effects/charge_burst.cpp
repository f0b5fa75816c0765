// The charge burst: sparks gathered from a disc facing the camera (as many with the flag, half
// as large again), the burst after 1.4 s (the glow, two dark and four bright shells, three
// funnel walls) at its sizes, and the wind that ends it 0.9 s later.
#include <algorithm>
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
    // its speed, growing to 12 s, opaque above and clear below the middle. Each keeps the pair
    // (510, -306) for its alpha track to scale; its grid starts from the pair scaled by its
    // colour's alpha (0x64: 200 down to -120).
    const auto shells = TasksOf<CMeshEffect>();
    ASSERT_EQ(shells.size(), 6u);
    const struct {
      uint32_t color;
      int32_t layer;
      float scroll;
      uint32_t topRow;
    } want[6] = {{0x64000000u, 1, -0.4f, 200}, {0x50000000u, 1, -0.8f, 160}, {0x50643296u, 2, 1.0f, 160},
                 {0xA0C86432u, 2, 1.2f, 255},  {0xC8C85032u, 2, 1.4f, 255}, {0x64C83232u, 2, 1.6f, 200}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(shells[i]->m_Init.color, want[i].color) << i;
      EXPECT_EQ(shells[i]->m_Layer, want[i].layer) << i;
      EXPECT_EQ(shells[i]->m_RectTrack.p1, EffectRect(0.1f, want[i].scroll, 0.1f, want[i].scroll)) << i;
      EXPECT_EQ(shells[i]->m_ScaleTrack.p1, D3DXVECTOR3(12.0f * s, 12.0f * s, 12.0f * s)) << i;
      EXPECT_EQ(shells[i]->m_AlphaTop, 510) << i;
      EXPECT_EQ(shells[i]->m_AlphaBottom, -306) << i;
      const EffectGridVertex* v = shells[i]->m_Grid.LockVertices(0, 0, 0);
      EXPECT_EQ(v[0].diffuse >> 24, want[i].topRow) << i;
      EXPECT_EQ(v[16 * 17].diffuse >> 24, 0u) << i;
      shells[i]->m_Grid.UnlockVertices();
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
      EXPECT_EQ(walls[i]->m_AlphaBottom, 255);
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

// The alpha track's value carries the colour's alpha already, so the pair it scales is the
// unscaled one: a dark shell of alpha 0x64 stands at 510 x 100 / 255 = 200 on its top row
// until its fade begins at 60 % of its life, and fades from there without a jump.
TEST_F(ChargeBurstTest, AShellOfABurstColourFadesFromWhereItStood) {
  CMeshEffect* shell = SpawnShellSphere(1.8f, kAt, 12.0f, 0x64000000u, kEffectLayerOverlay);
  ASSERT_NE(shell, nullptr);
  auto rowAlpha = [&](uint32_t row) {
    const EffectGridVertex* v = shell->m_Grid.LockVertices(0, 0, 0);
    const int a = (int)(v[row * 17].diffuse >> 24);
    shell->m_Grid.UnlockVertices();
    return a;
  };
  // 200 down to -120 over 16 rows: row 5 at 200 - 100, row 10 at 0.
  EXPECT_EQ(rowAlpha(0), 200);
  EXPECT_EQ(rowAlpha(5), 100);
  EXPECT_EQ(rowAlpha(10), 0);
  int last = rowAlpha(0);
  for (int n = 0; n <= 107; ++n) {  // steps of 1/60 s up to 1.7833 s of the 1.8 s life
    shell->m_Elapsed = (float)n * kStep;
    shell->Update(kStep);
    const int top = rowAlpha(0);
    if (shell->m_Elapsed < 0.6f * 1.8f) EXPECT_EQ(top, 200) << n;
    // The fade takes 200 to 0 over 0.72 s: about 4.6 a step.
    EXPECT_LE(last - top, 5) << n;
    EXPECT_LE(top, last) << n;
    last = top;
  }
  EXPECT_LE(last, 5);
}

// A funnel wall of colour 0x78C85032 keeps the pair (0, 255); its alpha track fades in to the
// colour's alpha 120 / 255, so its bottom row peaks at 255 x 120 / 255 = 120.
TEST_F(ChargeBurstTest, TheFunnelWallsPeakAtTheirColoursAlpha) {
  CChargeBurst* charge = CreateChargeBurst(&kAt, 0);
  ASSERT_NE(charge, nullptr);
  while (charge->m_Phase != CChargeBurst::kWind) EffectsFrame(kStep);
  const auto walls = TasksOf<CMeshEffectPlain>();
  ASSERT_EQ(walls.size(), 3u);
  for (CMeshEffectPlain* wall : walls) {
    const EffectGridVertex* v = wall->m_Grid.LockVertices(0, 0, 0);
    EXPECT_EQ(v[0].diffuse >> 24, 0u);
    EXPECT_EQ(v[13].diffuse >> 24, 120u) << "made at its colour's alpha";
    wall->m_Grid.UnlockVertices();
  }
  // 100 steps of 1/60 s stay inside the wall's 1.8 s of life; the peak comes after 0.36 s.
  CMeshEffectPlain* wall = walls[0];
  uint32_t peak = 0, top = 0;
  for (int n = 0; n < 100; ++n) {
    const EffectGridVertex* v = wall->m_Grid.LockVertices(0, 0, 0);
    peak = std::max(peak, v[13].diffuse >> 24);  // the bottom row of a 12-column funnel
    top = std::max(top, v[0].diffuse >> 24);
    wall->m_Grid.UnlockVertices();
    EffectsFrame(kStep);
  }
  EXPECT_EQ(peak, 120u);
  EXPECT_EQ(top, 0u);
}

}  // namespace
