// The particle spawners and emitters: how many sprites the emitters make at steps of 1/60 and
// 1/15 s and in one long frame, when they end, where the whirlwind's rings stand, and the
// spawners' sprites.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effect_fixture.h"
#include "effects/framework/mesh_effect.h"
#include "effects/particle_spawners.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kLongStep = 1.0f / 15.0f;

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

size_t Sprites(int32_t layer) {
  CSpriteBatch* batch = GetEffectSpriteBatch(layer);
  return batch ? batch->SpriteCount() : 0;
}

template <class Fn>
void ForEachSprite(int32_t layer, Fn fn) {
  CSpriteBatch* batch = GetEffectSpriteBatch(layer);
  for (size_t i = 0; batch && i < batch->SlotCount(); ++i)
    if (CEffectSprite* s = batch->SpriteAt(i)) fn(s);
}

class ParticleSpawnerTest : public EffectTest {
 protected:
  const D3DXVECTOR3 at_{0.0f, 1.0f, 4.0f};
};

TEST_F(ParticleSpawnerTest, ARayBurstEmitsByTheStepAndEndsAtItsDuration) {
  // Interval 0.005 s until 0.29 s. Steps of 1/60 make trunc(3.33) = 3 rays each, in the 17
  // updates whose age is below 0.29 (the first, of step 0, makes none); steps of 1/15 make
  // trunc(13.3) = 13 in 4 updates. Rays live 0.5 s at least, so every one is still there.
  struct Case {
    float step;
    size_t rays;
  };
  for (const Case& c : {Case{kStep, 51}, Case{kLongStep, 52}}) {
    ResetEffectTasks();
    ASSERT_NE(CreateRayBurst(0.29f, 0.005f, &at_, 10.0f, 0.5f, 0xC86432u, false), nullptr);
    int frames = 0;
    while (!TasksOf<CRayBurst>().empty() && frames < 100) EffectsFrame(c.step), ++frames;
    EXPECT_EQ(Sprites(kEffectLayerAdd), c.rays) << c.step;
  }
  // One long frame makes trunc(0.2 / 0.005) = 40 at once.
  ResetEffectTasks();
  CreateRayBurst(0.3f, 0.005f, &at_, 10.0f, 0.5f, 0xC86432u, false);
  EffectsFrame(kStep);  // step 0
  EffectsFrame(0.2f);
  EXPECT_EQ(Sprites(kEffectLayerAdd), 40u);
}

TEST_F(ParticleSpawnerTest, RaysShootOutOrCollapse) {
  CreateRayBurst(0.1f, 0.05f, &at_, 10.0f, 0.5f, 0x3232C8u, false);
  CreateRayBurst(0.1f, 0.05f, &at_, 10.0f, 0.5f, 0xC83232u, true);
  for (int f = 0; f < 5; ++f) EffectsFrame(kLongStep);
  int out = 0, in = 0;
  ForEachSprite(kEffectLayerAdd, [&](CEffectSprite* s) {
    EXPECT_GE(s->m_Init.pivot.y, 1.1f);  // standing off the centre
    EXPECT_LE(s->m_Init.pivot.y, 1.8f);
    EXPECT_GE(s->m_Init.color >> 24, 200u);
    if ((s->m_Init.color & 0xFFFFFFu) == 0x3232C8u) {
      ++out;
      EXPECT_EQ(s->m_Init.size.y, 0.0f);  // grows out from nothing
      EXPECT_GE(s->m_SizeTrack.p1.y, 5.0f);
    } else {
      ++in;
      EXPECT_GE(s->m_Init.size.y, 5.0f);  // collapses to nothing
      EXPECT_EQ(s->m_SizeTrack.p1.y, 0.0f);
    }
  });
  EXPECT_GT(out, 0);
  EXPECT_EQ(in, out);
}

TEST_F(ParticleSpawnerTest, APreAgedSmokeBloomRunsOnlyFourTenthsOfASecond) {
  // Pre-aged: 0.2 s in, a puff every 0.012 s until 0.6 s. Steps of 1/60 make trunc(1.39) = 1
  // (23 updates reach 0.583 s), steps of 1/15 trunc(5.56) = 5 (5 updates reach 0.533 s); two
  // more steps pass 0.6 s.
  struct Case {
    float step;
    int updates;
    size_t puffs;
  };
  for (const Case& c : {Case{kStep, 23, 23}, Case{kLongStep, 5, 25}}) {
    ResetEffectTasks();
    CSmokeBloom* bloom = CreateSmokeBloom(&at_, 4.0f, 0x32503C28u, true);
    ASSERT_NE(bloom, nullptr);
    EXPECT_FLOAT_EQ(bloom->m_Elapsed, 0.2f);
    for (int f = 0; f <= c.updates; ++f) EffectsFrame(c.step);
    EXPECT_EQ(TasksOf<CSmokeBloom>().size(), 1u) << c.step;
    EXPECT_EQ(Sprites(kEffectLayerOverlay), c.puffs) << c.step;
    EffectsFrame(c.step);
    EffectsFrame(c.step);
    EXPECT_TRUE(TasksOf<CSmokeBloom>().empty()) << c.step;
  }
  // Not pre-aged: from 0 at 0.016 s, one a step of 1/60 (trunc(1.04)).
  ResetEffectTasks();
  CreateSmokeBloom(&at_, 4.0f, 0x32503C28u, false);
  for (int f = 0; f <= 20; ++f) EffectsFrame(kStep);
  EXPECT_EQ(Sprites(kEffectLayerOverlay), 20u);
  ForEachSprite(kEffectLayerOverlay, [](CEffectSprite* s) {
    EXPECT_EQ(s->m_DepthTest, 1);
    EXPECT_LE(s->m_Init.color >> 24, 60u);  // alpha 50 x 0.8 .. 1.2
    EXPECT_GE(s->m_Init.color >> 24, 40u);
  });
}

TEST_F(ParticleSpawnerTest, TheWhirlwindsRingsRiseFromThreeQuartersToTwelve) {
  ASSERT_NE(CreateWhirlwind(&at_, 0xC8FFFFFFu, kEffectLayerAdd), nullptr);
  // 32 rings, one every 0.03 s: the last at 0.96 s. The lowest, first rings are short-lived:
  // every frame's rings are looked at.
  int frames = 0;
  float low = 100.0f, high = -100.0f;
  while (!TasksOf<CWhirlwind>().empty() && frames < 200) {
    EffectsFrame(kStep), ++frames;
    ForEachSprite(kEffectLayerAdd, [&](CEffectSprite* s) {
      auto* ring = dynamic_cast<CFlatSprite*>(s);
      ASSERT_NE(ring, nullptr);
      const float h = ring->m_Init.position.y - at_.y;
      low = std::min(low, h), high = std::max(high, h);
      EXPECT_GT(ring->m_Axis.y, 0.0f);
    });
  }
  EXPECT_GE(frames, 58);
  EXPECT_LE(frames, 59);
  // 12 x (1/32)^0.8 = 12 / 16.
  EXPECT_NEAR(low, 0.75f, 1e-4f);
  EXPECT_NEAR(high, 12.0f, 1e-4f);
}

TEST_F(ParticleSpawnerTest, EmittersOfAFixedNumberEndWithTheirLast) {
  new CWindRingEmitter(at_, 18.0f, 0x64C89664u);
  CreateWindFloor(&at_, 6.0f, 0x80FFFFFFu, kEffectLayerAdd);
  CreateDiscBurst(1.0f, &at_, 1.0f, 1.5f, 0xFFFFFFFFu, 7, true);
  // Rings every 0.1 s (4), floor sprites every 0.15 s (8), discs every 0.01 s (7, one a step
  // of 1/60).
  const char* names[] = {"rings", "floor", "discs"};
  int ended[3] = {0, 0, 0};
  auto flat = [](int32_t layer) {
    size_t n = 0;
    ForEachSprite(layer, [&](CEffectSprite* s) { n += dynamic_cast<CFlatSprite*>(s) ? 1 : 0; });
    return n;
  };
  for (int f = 1; f <= 100; ++f) {
    EffectsFrame(kStep);
    const bool alive[3] = {!TasksOf<CWindRingEmitter>().empty(), !TasksOf<CWindFloor>().empty(),
                           !TasksOf<CDiscBurst>().empty()};
    for (int i = 0; i < 3; ++i)
      if (!alive[i] && !ended[i]) ended[i] = f;
    // The rings live 1.4 s at least, the floor's sprites 1.6 s, the discs at most 1.2 s.
    if (f == 30) { EXPECT_EQ(flat(kEffectLayerOverlay), 4u); }
    if (f == 80) { EXPECT_EQ(flat(kEffectLayerAdd), 8u); }
  }
  EXPECT_NEAR(ended[0], 25, 1) << names[0];  // 0.4 s
  EXPECT_NEAR(ended[1], 73, 1) << names[1];  // 1.2 s
  EXPECT_EQ(ended[2], 8) << names[2];        // 7 steps
  EXPECT_EQ(Sprites(kEffectLayerAdd), flat(kEffectLayerAdd));  // no disc left
}

TEST_F(ParticleSpawnerTest, AnExplosionCloudWidensOverItsDuration) {
  // A ring of radius 1 widening to 5 over 1 s, a set of 4 puffs every 0.1 s.
  CreateExplosionCloud(1.0f, &at_, 1.0f, 1.0f, 5.0f, false, 0xC85032u);
  for (int f = 0; f < 5; ++f) EffectsFrame(kLongStep);  // to 0.27 s: two sets
  EXPECT_EQ(Sprites(kEffectLayerAdd), 8u);
  ForEachSprite(kEffectLayerAdd, [&](CEffectSprite* s) {
    const D3DXVECTOR3 d = s->m_Init.position - at_;
    EXPECT_EQ(d.y, 0.0f);  // on the ring
    const float r = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_GE(r, 0.8f * 1.0f);
    EXPECT_LE(r, 1.2f * 1.8f);  // the second set sits at most at 0.2 s of the widening
  });
  while (!TasksOf<CExplosionCloud>().empty()) EffectsFrame(kLongStep);
  ForEachSprite(kEffectLayerAdd, [&](CEffectSprite* s) {
    const D3DXVECTOR3 d = s->m_Init.position - at_;
    EXPECT_LE(std::sqrt(d.x * d.x + d.z * d.z), 1.2f * 5.0f);
  });
}

TEST_F(ParticleSpawnerTest, TheOneCallSpawnersMakeTheirSprites) {
  EXPECT_NE(SpawnSparkBurst(at_, 8.0f, 0xFFC86432u), nullptr);
  EXPECT_EQ(Sprites(kEffectLayerAdd), 24u);
  ForEachSprite(kEffectLayerAdd, [](CEffectSprite* s) {
    EXPECT_EQ(s->m_Init.color & 0xFFFFFFu, 0xC86432u);
    EXPECT_GE(s->m_Init.color >> 24, 128u);
  });
  ResetEffectTasks();

  CFlatSprite* disc = SpawnGrowingDisc("circle_10", 1.0f, at_, 3.0f, 0xFFFFFFFFu, kEffectLayerAdd);
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->m_DepthTest, 1);
  EXPECT_EQ(disc->m_Orient, 0);
  EXPECT_EQ(disc->m_Init.size.x, 0.0f);
  EXPECT_NE(disc->m_pTexture, nullptr);

  CEffectSprite* aged = SpawnSmokePuffAged(at_, 2.0f, 0x80FFFFFFu, nullptr, 0.5f);
  ASSERT_NE(aged, nullptr);
  EXPECT_EQ(aged->m_Elapsed, 0.5f);
  EXPECT_EQ(aged->m_Layer, kEffectLayerOverlay);
  EXPECT_EQ(aged->m_Cur.color >> 24, 0u);  // hidden until its first update
  EXPECT_EQ(Sprites(kEffectLayerOverlay), 3u);
  // A puff of unit scale drifting sideways moves 1.5 .. 2.5 out plus the drift a second.
  const D3DXVECTOR3 drift(4.0f, 0.0f, 0.0f);
  CEffectSprite* puff = SpawnSmokePuffLayer(at_, 1.0f, 0x80FFFFFFu, &drift, kEffectLayerDarken);
  ASSERT_NE(puff, nullptr);
  const D3DXVECTOR3 v = puff->m_PositionTrack.p1 - drift;
  const float speed = std::sqrt(v.x * v.x + v.z * v.z);
  EXPECT_GE(speed, 1.5f);
  EXPECT_LE(speed, 2.5f);

  const D3DXVECTOR3 up(0.0f, 3.0f, 0.0f);
  CEffectSprite* streak = SpawnRisingStreak("ball_05", 1.0f, at_, 2.0f, 0x80643296u, kEffectLayerAdd, &up);
  ASSERT_NE(streak, nullptr);
  EXPECT_EQ(streak->m_PositionTrack.p1, up);
  EXPECT_EQ(streak->m_SizeTrack.p1.x, 0.0f);
  EXPECT_GE(streak->m_SizeTrack.p1.y, 2.0f * streak->m_Init.size.y);
  EXPECT_LE(streak->m_SizeTrack.p1.y, 3.0f * streak->m_Init.size.y);
}

TEST_F(ParticleSpawnerTest, AMeshRingStandsUpFromTheGround) {
  CMeshEffectPlain* ring = SpawnMeshRing("effect09", at_, 16, 0.9f, 1.0f, 3.0f, 0x646464C8u, 0.7f, 4.0f, 20.0f);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->m_Layer, kEffectLayerAdd);
  EXPECT_EQ(ring->m_DepthTest, 1);
  EXPECT_EQ(ring->m_Rotation, 0.0f);  // the plain task starts unturned
  EXPECT_EQ(ring->m_Grid.GetVertexCount(), 34u);
  EXPECT_EQ(ring->m_Init.scale, D3DXVECTOR3(4.0f, 0.0f, 4.0f));
  // Transparent at the top edge, the bottom edge at the colour's alpha times the envelope.
  for (int f = 0; f < 20; ++f) EffectsFrame(kStep);
  EffectGridVertex* v = ring->m_Grid.LockVertices(0, 0, 0);
  ASSERT_NE(v, nullptr);
  const float age = ring->m_Elapsed / 0.7f;  // inside the hold of (0.2, 0.6): envelope 1, squared 1
  ASSERT_GT(age, 0.2f);
  ASSERT_LT(age, 0.6f);
  EXPECT_EQ(v[0].diffuse >> 24, 0u);
  EXPECT_NEAR((double)(v[17].diffuse >> 24), 100.0, 1.0);
  EXPECT_EQ(v[17].diffuse & 0xFFFFFFu, 0x6464C8u);
  ring->m_Grid.UnlockVertices();
  // A ring whose picture cannot be had is not made.
  EXPECT_EQ(SpawnMeshRing("no_such_picture", at_, 16, 0.9f, 1.0f, 3.0f, 0x646464C8u, 0.7f, 4.0f, 20.0f), nullptr);
}

}  // namespace
