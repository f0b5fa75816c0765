// The hit effects: the tilted rings' two marks in separate updates, kind 4's pillars and light
// at the battle's scale, the trail sparks of kind 10 kept to a bounded number of sprites, and
// the emitters ending by themselves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effect_fixture.h"
#include "effects/framework/mesh_effect.h"
#include "effects/hit_effects.h"
#include "effects/light_flash.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kLongStep = 1.0f / 15.0f;  // the longest step the engine hands on

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

template <class T>
size_t SpritesOf(int32_t layer) {
  CSpriteBatch* batch = GetEffectSpriteBatch(layer);
  size_t n = 0;
  for (size_t i = 0; batch && i < batch->SlotCount(); ++i)
    if (dynamic_cast<T*>(batch->SpriteAt(i))) ++n;
  return n;
}

class HitEffectTest : public EffectTest {
 protected:
  const D3DXVECTOR3 at_{0.0f, 1.0f, 4.0f};
};

TEST_F(HitEffectTest, TheTiltedRingsComeAtTheirTwoMarksInSeparateUpdates) {
  ASSERT_NE(CreateHitEffect3(&at_), nullptr);
  // Frame 1: step 0, nothing. Then steps of 1/15 s reach 0.067 (the 0.01 mark), 0.133 and
  // 0.2 (the 0.15 mark), after which the task ends.
  const size_t rings[] = {0, 1, 1, 2};
  for (size_t frame = 0; frame < std::size(rings); ++frame) {
    EffectsFrame(kLongStep);
    EXPECT_EQ(SpritesOf<CFlatSprite>(kEffectLayerAdd), rings[frame]) << "frame " << frame;
  }
  EXPECT_TRUE(TasksOf<CTiltedRings>().empty());
  // Each ring brought a spark burst of 24.
  EXPECT_EQ(SpritesOf<CEffectSprite>(kEffectLayerAdd) - SpritesOf<CFlatSprite>(kEffectLayerAdd), 48u);
}

TEST_F(HitEffectTest, TheFirstRingRollsAboutFortyFiveDegreesAndTheSecondStaysNearlyLevel) {
  CreateHitEffect3(&at_);
  // The stage camera looks along +Z and down by about the first ring's tilt, so the rings
  // stand nearly level to the ground but for their roll about Z: 45 degrees either way give
  // or take 15 for the first, at most 15 for the second.
  float x[2] = {};
  for (int frame = 0; frame < 6; ++frame) EffectsFrame(kLongStep);
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  int found = 0;
  for (size_t i = 0; i < batch->SlotCount() && found < 2; ++i)
    if (auto* ring = dynamic_cast<CFlatSprite*>(batch->SpriteAt(i))) {
      D3DXVECTOR3 n;
      D3DXVec3Normalize(&n, &ring->m_Axis);
      EXPECT_EQ(ring->m_Orient, 1);
      EXPECT_GT(n.y, 0.45f);
      // The second ring came 0.13 s after the first.
      x[ring->m_Elapsed < 0.17f ? 1 : 0] = std::fabs(n.x);
      ++found;
    }
  ASSERT_EQ(found, 2);
  EXPECT_GE(x[0], 0.49f);
  EXPECT_LE(x[0], 0.87f);
  EXPECT_LE(x[1], 0.27f);
}

TEST_F(HitEffectTest, KindFourAtTheBattlesScaleStandsTwentyHighWithALightOfSixPointFour) {
  auto* flash = dynamic_cast<CLightFlash*>(CreateHitEffect4(&at_, HitEffect4Scale(0), false));
  ASSERT_TRUE(flash && flash->m_pLight);
  EXPECT_FLOAT_EQ(flash->m_pLight->m_Radius, 6.4f);
  EXPECT_FLOAT_EQ(HitEffect4Scale(3), 3.0f);
  // One ring every 0.2 s to 1.2 s, each living 0.7 s, so rings come and go in different
  // frames: every rise in the count is a new one. The first grows to 20 high and 2.8 across.
  CMeshEffectPlain* first = nullptr;
  bool measured = false;
  int pillars = 0, frames = 0;
  size_t alive = 0;
  while (!TasksOf<CPillarRings>().empty() && frames < 200) {
    EffectsFrame(kStep), ++frames;
    const auto rings = TasksOf<CMeshEffectPlain>();
    if (rings.size() > alive) pillars += (int)(rings.size() - alive);
    alive = rings.size();
    if (!first && !rings.empty()) {
      first = rings[0];
      EXPECT_EQ(first->m_Grid.GetColumns(), 16u);
      EXPECT_NEAR(frames * kStep, 0.2f, 0.04f);
    }
    if (first && !measured && first->m_Elapsed >= 0.6f) {
      measured = true;
      const float f = first->m_Elapsed / 0.7f;
      EXPECT_NEAR(first->m_Scale.y, 20.0f * f, 0.01f);
      EXPECT_NEAR(first->m_Scale.x, 4.0f + (2.8f - 4.0f) * f, 0.01f);
    }
  }
  EXPECT_TRUE(measured);
  EXPECT_EQ(pillars, 6);
  EXPECT_GE(frames, 70);
  EXPECT_LE(frames, 74);
}

TEST_F(HitEffectTest, TheTrailSparksOfKindTenStayBounded) {
  EXPECT_EQ(CreateHitEffect10(&at_), nullptr);
  EXPECT_EQ(SpritesOf<CTrailSprite>(kEffectLayerAdd), 48u);
  // 48 sparks live at most 1.1 s and leave a copy every 0.1 s that lives a third of that, so
  // no more than 4 copies of a spark are alive at once: 48 x 5 sprites at the very most.
  size_t peak = 0, trails = 0;
  int frames = 0;
  while (GetEffectSpriteBatch(kEffectLayerAdd) && frames < 200) {
    EffectsFrame(kStep), ++frames;
    if (CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd)) peak = std::max(peak, batch->SpriteCount());
    trails = std::max(trails, SpritesOf<CTrailSprite>(kEffectLayerAdd));
  }
  EXPECT_GT(peak, 48u);  // copies were left
  EXPECT_LE(peak, 240u);
  EXPECT_EQ(trails, 48u);  // copies never trail
  // The last spark ends by 1.1 s, its last copy 0.37 s later.
  EXPECT_LE(frames, 90);
}

TEST_F(HitEffectTest, EveryKindEndsByItself) {
  CreateHitEffect1(&at_);
  CreateHitEffect2(&at_);
  CreateHitEffect3(&at_);
  CreateHitEffect4(&at_, 4.0f, true);
  CreateHitEffect5(&at_, true);
  CreateHitEffect6(&at_, true);
  CreateHitEffect7(&at_, true);
  CreateHitEffect8(&at_, true);
  CreateHitEffect9(&at_);
  CreateHitEffect10(&at_);
  CreateHitEffect11(&at_);
  int frames = 0;
  while (HasEffectTasks() && frames < 600) EffectsFrame(kLongStep), ++frames;
  EXPECT_FALSE(HasEffectTasks());
  // The column and its flash (0.8 + 1.2 + 1.0 s) are the longest; its sparks run out by 2.6 s.
  EXPECT_LE(frames * kLongStep, 3.5f);
  EXPECT_EQ(CreateHitEffect1(nullptr), nullptr);
  EXPECT_EQ(CreateHitEffect4(nullptr, 4.0f, true), nullptr);
}

}  // namespace
