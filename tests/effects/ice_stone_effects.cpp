// The ice and stone spells through the dispatcher: every id runs to its end at steps of 1/60
// and 1/15 s with its sounds at their moments; the easings and the ice field's directions; the
// falling crystals shattering with their sparks; the large ice field; its crystals at a low
// frame rate; the stone spikes' spots per wave; a crystal without sparks; the dropped rock cut
// off at the ground (read back).
#include <algorithm>
#include <cmath>
#include <string>

#include "device/texture.h"
#include "effect_fixture.h"
#include "effect_id_runs.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/mesh_effect.h"
#include "effects/framework/sprite_batch.h"
#include "effects/ice_stone_effects.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"

namespace {

using namespace effect_runs;

const IdRun kRuns[] = {
    {5, 0, 2.0, At(0.5, {"ef060", "ef803"})},                  // from 0.5 s: 0.15 + 0.85 + 0.5 of light
    {6, 0, 2.5, At(0.0, {"ef078b"})},                          // the ripple
    {11, 0, 1.8, At(0.5, {"ef093", "ef095", "ef376"})},        // from 0.5 s: 0.2 + 0.6 + 0.5 of light
    {12, 0, 3.3, Join({At(0.0, {"ef376", "ef051"}), At(2.0, {"ef093", "ef095", "ef376", "ef806"})})},
};

class IceStoneIdRunTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<IdRun, float>> {};

TEST_P(IceStoneIdRunTest, RunsToItsEndWithItsSoundsAtTheirMoments) {
  RunToEnd(std::get<0>(GetParam()), std::get<1>(GetParam()), [&](float step) { EffectsFrame(step); });
}

INSTANTIATE_TEST_SUITE_P(EveryId, IceStoneIdRunTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Values(1.0f / 60.0f, 1.0f / 15.0f)),
                         IdRunName);

using IceStoneEffectTest = EffectTest;

// The ice crystals alive: the mesh tasks that shatter at their end.
std::vector<CMeshEffect*> Crystals() {
  std::vector<CMeshEffect*> out;
  for (CMeshEffect* m : TasksOf<CMeshEffect>())
    if (m->m_pEndCallback == ShatterIceCrystal) out.push_back(m);
  return out;
}

template <class Sprite>
std::vector<Sprite*> SpritesOf(int32_t layer) {
  std::vector<Sprite*> out;
  if (CSpriteBatch* batch = GetEffectSpriteBatch(layer))
    for (size_t i = 0; i < batch->SlotCount(); ++i)
      if (auto* s = dynamic_cast<Sprite*>(batch->SpriteAt(i))) out.push_back(s);
  return out;
}

TEST_F(IceStoneEffectTest, TheEasingsAndTheFieldsDirections) {
  EXPECT_FLOAT_EQ(EaseRiseEarly(0.15f), 1.0f);
  EXPECT_FLOAT_EQ(EaseRiseEarly(0.0375f), 0.5f);
  EXPECT_FLOAT_EQ(EaseRiseEarly(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(EaseRiseEarly(0.9f), 1.0f);
  EXPECT_FLOAT_EQ(EaseConstantOne(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(EaseConstantOne(0.7f), 1.0f);
  const D3DXVECTOR3* d = GetIceFieldDirections();
  const struct {
    int index;
    D3DXVECTOR3 want;
  } cases[] = {
      {0, D3DXVECTOR3(0.0f, 1.0f, 0.0f)},
      {1, D3DXVECTOR3(0.382683f, 0.923880f, 0.0f)},        // elevation 3pi/8, azimuth 0
      {4, D3DXVECTOR3(0.353553f, 0.707107f, 0.612372f)},   // elevation pi/4, azimuth pi/3
      {10, D3DXVECTOR3(0.800103f, 0.382683f, 0.461940f)},  // elevation pi/8, azimuth pi/6
      {19, D3DXVECTOR3(0.939693f, 0.0f, 0.342020f)},       // elevation 0, azimuth pi/9
      {24, D3DXVECTOR3(0.766044f, 0.0f, -0.642788f)},      // azimuth 5pi/3 + pi/9 = 320 degrees
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(d[c.index].x, c.want.x, 1e-5f) << c.index;
    EXPECT_NEAR(d[c.index].y, c.want.y, 1e-5f) << c.index;
    EXPECT_NEAR(d[c.index].z, c.want.z, 1e-5f) << c.index;
  }
}

TEST_F(IceStoneEffectTest, FallingCrystalsShatterWithEightSparksEach) {
  Request(11);
  auto crystals = Crystals();
  ASSERT_EQ(crystals.size(), 3u);  // one above each target, falling at once
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(crystals[i]->m_Init.position, crystals[i]->m_PositionTrack.p1 + D3DXVECTOR3(0, 30, 0));
    EXPECT_EQ(crystals[i]->m_Init.scale, D3DXVECTOR3(3.0f, 7.5f, 3.0f));
    EXPECT_EQ(crystals[i]->m_pEndUser, IceCrystalSparkWord(12));
    EXPECT_EQ(crystals[i]->m_Grid.GetColumns(), 5u);
    EXPECT_EQ(crystals[i]->m_Grid.GetRows(), 5u);
  }
  for (int i = 0; i < 31; ++i) EffectsFrame(1.0f / 60.0f);  // to 0.5 s: they land
  EXPECT_TRUE(Crystals().empty());
  const auto sparks = SpritesOf<CTrailSprite>(kEffectLayerAdd);
  ASSERT_EQ(sparks.size(), 24u);
  for (CTrailSprite* s : sparks) {
    const D3DXVECTOR3 travel = s->m_PositionTrack.p1 - s->m_Init.position;
    EXPECT_LE(D3DXVec3Length(&travel), 15.6f + 1e-3f);
    EXPECT_GE(D3DXVec3Length(&travel), 8.4f - 1e-3f);
    EXPECT_NEAR(s->m_CopyLifetime, s->m_Lifetime / 3.0f, 1e-6f);
    EXPECT_EQ(s->m_AlphaTrack.ease, EaseFlicker10);
  }
  // And into flying triangles of the crystal's picture.
  EXPECT_FALSE(SpritesOf<CTriangleSprite>(kEffectLayerAdd).empty());
}

TEST_F(IceStoneEffectTest, TheLargeIceFieldIsHalfAsWideAndLongAgain) {
  for (uint32_t flag : {0u, 1u}) {
    ResetEffectTasks();
    auto* field = dynamic_cast<CIceField*>(Request(12, flag));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->m_Position, kTargets[0]);
    const float s = flag ? 1.5f : 1.0f;
    const auto flashes = TasksOf<CLightFlash>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_FLOAT_EQ(flashes[0]->m_pLight->m_Radius, 20.4f * s);
    // One crystal a frame at 1/60 s (a step holds one whole 0.01 s tick): the first update
    // is at step 0, so 25 steps later all are out.
    for (int i = 0; i <= 25; ++i) EffectsFrame(1.0f / 60.0f);
    const auto crystals = Crystals();
    ASSERT_EQ(crystals.size(), 25u);
    const D3DXVECTOR3* d = GetIceFieldDirections();
    for (size_t i = 0; i < crystals.size(); ++i) {
      CMeshEffect* c = crystals[i];
      EXPECT_GE(c->m_Init.scale.x, 2.4f * s - 1e-4f);
      EXPECT_LE(c->m_Init.scale.x, 3.6f * s + 1e-4f);
      EXPECT_EQ(c->m_pEndUser, IceCrystalSparkWord(flag ? 25u : 17u));
      EXPECT_EQ(c->m_Orient, 1);
      // Twice as long straight up as sideways.
      bool found = false;
      for (int k = 0; k < 25 && !found; ++k)
        if (c->m_Axis == d[k]) {
          found = true;
          const float length = (std::asin(d[k].y) / 1.5707964f + 1.0f) * 12.0f * s;
          EXPECT_NEAR(c->m_ScaleTrack.p1.y, length, 1e-3f);
        }
      EXPECT_TRUE(found);
      EXPECT_GE(c->m_Grid.GetColumns(), 3u);
      EXPECT_LE(c->m_Grid.GetColumns(), 4u);
      EXPECT_EQ(c->m_Grid.GetRows(), 2u);
    }
    // Every crystal ends when the field is 2 s old: made at age n/60, it lives the rest of
    // the two.
    std::vector<float> lives;
    for (CMeshEffect* c : crystals) lives.push_back(c->m_Lifetime);
    std::sort(lives.begin(), lives.end());
    EXPECT_NEAR(lives.back(), 2.0f - 1.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(lives.front(), 2.0f - 25.0f / 60.0f, 1e-4f);
  }
}

TEST_F(IceStoneEffectTest, AtALowFrameRateTheFieldsCrystalsComeTenAtATimeAndStopAt25) {
  auto* field = dynamic_cast<CIceField*>(Request(12));
  ASSERT_NE(field, nullptr);
  EffectsFrame(0.1f);  // its first update: step 0
  EXPECT_EQ(field->m_Spawned, 0u);
  EffectsFrame(0.1f);
  EXPECT_EQ(field->m_Spawned, 10u);
  EXPECT_EQ(Crystals().size(), 10u);
  for (CMeshEffect* c : Crystals()) EXPECT_NEAR(c->m_Lifetime, 1.9f, 1e-5f);
  EffectsFrame(0.5f);  // fifty more are due; five are left
  EXPECT_EQ(field->m_Spawned, 25u);
  EXPECT_EQ(Crystals().size(), 25u);
  // At 1/60 s a step holds one tick (1.67 of them, truncated): one crystal a step, the 25th
  // in the 25th step.
  ResetEffectTasks();
  field = dynamic_cast<CIceField*>(Request(12));
  for (int i = 0; i <= 24; ++i) EffectsFrame(1.0f / 60.0f);
  EXPECT_EQ(field->m_Spawned, 24u);
  EffectsFrame(1.0f / 60.0f);
  EXPECT_EQ(field->m_Spawned, 25u);
}

TEST_F(IceStoneEffectTest, TheSpikesRiseAtOneSpotThenOnTwoOrFourDiagonals) {
  // Each wave's pillars: "effect01" billboards standing on their bottom edge.
  auto pillars = [] {
    size_t n = 0;
    for (CEffectSprite* s : SpritesOf<CEffectSprite>(kEffectLayerAdd))
      if (s->m_Init.color == 0x50C86432u) ++n;
    return n;
  };
  for (uint32_t flag : {0u, 1u}) {
    ResetEffectTasks();
    auto* spikes = dynamic_cast<CStoneSpikes*>(Request(6, flag));
    ASSERT_NE(spikes, nullptr);
    EXPECT_EQ(spikes->m_MultiTarget, flag);
    EffectsFrame(0.05f);  // step 0
    const size_t perWave = flag ? 4 : 2;
    size_t want = 0;
    for (uint32_t wave = 0; wave < 6; ++wave) {
      EffectsFrame(0.05f);
      want += wave == 0 ? 1 : perWave;
      EXPECT_EQ(pillars(), want) << flag << " " << wave;
    }
    EXPECT_TRUE(TasksOf<CStoneSpikes>().empty()) << "ends with its sixth wave";
  }
  // The spots of a wave lie on the diagonals as the camera sees the ground, further out with
  // every wave: without the flag, those at pi/4 x 3 and pi/4 x 7 from the camera's yaw.
  ResetEffectTasks();
  Request(6);
  EffectsFrame(0.05f);
  EffectsFrame(0.05f);
  EffectsFrame(0.05f);
  const float yaw = CD3DXInfo::Instance()->GetCameraAngles().x;
  int checked = 0;
  for (CEffectSprite* s : SpritesOf<CEffectSprite>(kEffectLayerAdd)) {
    if (s->m_Init.color != 0x50C86432u) continue;
    const D3DXVECTOR3 off = s->m_Init.position - kTargets[0];
    const float dist = std::sqrt(off.x * off.x + off.z * off.z);
    if (dist < 1e-3f) continue;  // the first wave's spot stands at the centre
    const float a = std::atan2(off.z, off.x) - yaw;
    const float c = std::cos(a), sn = std::sin(a);
    const bool onThird = std::fabs(c + 0.70710678f) < 1e-3f && std::fabs(sn - 0.70710678f) < 1e-3f;
    const bool onSeventh = std::fabs(c - 0.70710678f) < 1e-3f && std::fabs(sn + 0.70710678f) < 1e-3f;
    EXPECT_TRUE(onThird || onSeventh) << a;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// The picture a sprite draws, by its file name without folder and extension.
std::string TextureOf(const CEffectSprite* sprite) {
  if (!sprite->m_pTexture) return "";
  std::string path = sprite->m_pTexture->GetFilePath();
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) path.erase(0, slash + 1);
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

template <class Sprite>
std::vector<Sprite*> SpritesNamed(int32_t layer, const char* texture) {
  std::vector<Sprite*> out;
  for (Sprite* s : SpritesOf<Sprite>(layer))
    if (TextureOf(s) == texture) out.push_back(s);
  return out;
}

// The stones thrown by a burst of radius r and speed v: eight of each picture on the depth
// layer, each from 0.2 r to r out on the ground, rising at v to 2 v, 0.3 to 1.5 x 0.6 wide.
void ExpectStones(const D3DXVECTOR3& at, float r, float v) {
  for (const char* name : {"stone_06", "stone_07"}) {
    const auto stones = SpritesNamed<CEffectSprite>(kEffectLayerDepth, name);
    EXPECT_EQ(stones.size(), 8u) << name;
    for (CEffectSprite* stone : stones) {
      const D3DXVECTOR3 d = stone->m_Init.position - at;
      EXPECT_EQ(d.y, 0.0f);
      const float out = std::sqrt(d.x * d.x + d.z * d.z);
      EXPECT_GE(out, 0.2f * r - 1e-4f);
      EXPECT_LE(out, r + 1e-4f);
      EXPECT_GE(stone->m_PositionTrack.p1.y, v - 1e-3f);
      EXPECT_LE(stone->m_PositionTrack.p1.y, 2.0f * v + 1e-3f);
      EXPECT_GE(stone->m_Init.size.x, 0.18f - 1e-5f);
      EXPECT_LT(stone->m_Init.size.x, 0.9f);
    }
  }
}

// The one red explosion cloud of a burst, at its scale and radii.
void ExpectRedCloud(float scale, float startRadius, float endRadius) {
  const auto clouds = TasksOf<CExplosionCloud>();
  ASSERT_EQ(clouds.size(), 1u);
  EXPECT_FLOAT_EQ(clouds[0]->m_Scale, scale);
  EXPECT_FLOAT_EQ(clouds[0]->m_StartRadius, startRadius);
  EXPECT_FLOAT_EQ(clouds[0]->m_EndRadius, endRadius);
  EXPECT_EQ(clouds[0]->m_Rgb, 0xC85032u);
  EXPECT_EQ(clouds[0]->m_Sphere, 0);
}

// The rock spike of id 6: a stone sphere rising to (w, h, w) and sinking back, cut off at the
// ground; a dust disc of 1.7 w for twice its life, sixteen stones and a red cloud.
TEST_F(IceStoneEffectTest, ARockSpikeRisesToItsSizeWithItsDustStonesAndCloud) {
  const D3DXVECTOR3 at(2.0f, 1.0f, 4.0f);
  EXPECT_TRUE(SpawnRockSpike(0.8f, at, 5.0f, 15.0f));
  const auto rocks = TasksOf<CMeshEffect>();
  ASSERT_EQ(rocks.size(), 1u);
  CMeshEffect* rock = rocks[0];
  EXPECT_EQ(rock->m_Layer, kEffectLayerDepth);
  EXPECT_EQ(rock->m_Lifetime, 0.8f);
  EXPECT_EQ(rock->m_Init.position, at);
  EXPECT_EQ(rock->m_Init.scale, D3DXVECTOR3(5.0f, 0.0f, 5.0f));
  EXPECT_EQ(rock->m_Init.color, 0xFFFFFFFFu);
  EXPECT_EQ(rock->m_ScaleTrack.p1, D3DXVECTOR3(5.0f, 15.0f, 5.0f));
  EXPECT_EQ(rock->m_ScaleTrack.ease, EaseSinPi);
  EXPECT_FLOAT_EQ(rock->m_RotationTrack.p1, 1.5707964f);
  EXPECT_EQ(rock->m_DepthTest, 1);
  EXPECT_EQ(rock->m_Clip, 1);
  EXPECT_EQ(rock->m_ClipPlane, D3DXPLANE(0.0f, 1.0f, 0.0f, -1.0f));
  EXPECT_EQ(rock->m_Grid.GetColumns(), 7u);
  EXPECT_NE(rock->m_pTexture, nullptr);

  const auto dust = SpritesNamed<CFlatSprite>(kEffectLayerAdd, "circle_02");
  ASSERT_EQ(dust.size(), 1u);
  EXPECT_EQ(dust[0]->m_Lifetime, 1.6f);
  EXPECT_FLOAT_EQ(dust[0]->m_SizeTrack.p1.x, 8.5f);
  EXPECT_EQ(dust[0]->m_Init.color, 0xFFC89664u);
  ExpectStones(at, 5.0f, 37.5f);
  ExpectRedCloud(3.5f, 6.5f, 15.0f);
}

// The stone-ball burst (of the summon's ground) in both forms: a column "ball_05" 2a wide
// shooting up to b and a dust disc of 1.7 a; with stones sixteen of them and a red cloud,
// without them eight orange balls thrown up and falling back, and a second, wider disc.
TEST_F(IceStoneEffectTest, AStoneBallBurstThrowsStonesOrBalls) {
  const D3DXVECTOR3 at(-1.0f, 1.0f, 3.0f);
  for (bool stones : {true, false}) {
    SCOPED_TRACE(stones);
    ResetEffectTasks();
    EXPECT_TRUE(SpawnStoneBallBurst(1.0f, at, 4.0f, 12.0f, stones));
    const auto column = SpritesNamed<CEffectSprite>(kEffectLayerAdd, "ball_05");
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0]->m_Init.size, D3DXVECTOR2(8.0f, 0.0f));
    EXPECT_EQ(column[0]->m_Init.pivot, D3DXVECTOR2(0.0f, 1.0f));
    EXPECT_EQ(column[0]->m_Init.color, 0x64C86432u);
    EXPECT_EQ(column[0]->m_Lifetime, 1.0f);
    EXPECT_EQ(column[0]->m_SizeTrack.p1, D3DXVECTOR2(0.0f, 12.0f));
    EXPECT_EQ(column[0]->m_SizeTrack.ease, EaseRoot4);
    const auto dust = SpritesNamed<CFlatSprite>(kEffectLayerAdd, "circle_02");
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_EQ(dust[0]->m_Lifetime, 2.0f);
    EXPECT_FLOAT_EQ(dust[0]->m_SizeTrack.p1.x, 6.8f);
    const auto balls = SpritesNamed<CEffectSprite>(kEffectLayerAdd, "ball_02");
    const auto wide = SpritesNamed<CFlatSprite>(kEffectLayerAdd, "circle_10");
    if (stones) {
      ExpectStones(at, 4.0f, 30.0f);
      ExpectRedCloud(2.4f, 5.2f, 12.0f);
      EXPECT_TRUE(balls.empty());
      EXPECT_TRUE(wide.empty());
      continue;
    }
    EXPECT_TRUE(SpritesOf<CEffectSprite>(kEffectLayerDepth).empty());
    EXPECT_TRUE(TasksOf<CExplosionCloud>().empty());
    ASSERT_EQ(balls.size(), 8u);
    for (CEffectSprite* ball : balls) {
      EXPECT_EQ(ball->m_Init.position, at);
      EXPECT_GE(ball->m_Init.size.x, 0.3f);
      EXPECT_LE(ball->m_Init.size.x, 1.5f);
      EXPECT_EQ(ball->m_Init.color & 0xFFFFFFu, 0xC86432u);
      EXPECT_GE(ball->m_Init.color >> 24, 140u);
      EXPECT_GE(ball->m_Lifetime, 0.8f);
      EXPECT_LE(ball->m_Lifetime, 1.2f);
      // Thrown up at 15 to 45 units a second, at most 10 sideways, falling at 30.
      const D3DXVECTOR3 v = ball->m_PositionTrack.p1;
      EXPECT_GE(v.y, 15.0f - 1e-3f);
      EXPECT_LE(v.y, 45.0f + 1e-3f);
      EXPECT_LE(std::sqrt(v.x * v.x + v.z * v.z), 10.0f + 1e-3f);
      EXPECT_EQ(ball->m_PositionTrack.p2, D3DXVECTOR3(0.0f, -30.0f, 0.0f));
    }
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_FLOAT_EQ(wide[0]->m_Lifetime, 0.7f);
    EXPECT_FLOAT_EQ(wide[0]->m_SizeTrack.p1.x, 8.8f);
    EXPECT_EQ(wide[0]->m_Init.color, 0x64C89664u);
  }
}

TEST_F(IceStoneEffectTest, ACrystalWithoutASparkWordShattersWithoutSparks) {
  const EffectMeshDesc desc = MakeMeshDesc(D3DXVECTOR3(0, 1, 4), D3DXVECTOR3(2, 4, 2), 0.0f, 0xFF6464C8u,
                                           EffectRect(0.0f, 0.0f, 2.0f, 3.0f));
  for (uint32_t word : {0u, 5u}) {
    ResetEffectTasks();
    auto* crystal = new CMeshEffect(desc, 0.5f, kEffectLayerAdd);
    ASSERT_TRUE(crystal->m_Grid.MakeSphereBand(3, 2, 0, 2));
    ASSERT_TRUE(crystal->LoadTexture("ice_00"));
    crystal->m_pEndUser = IceCrystalSparkWord(word);
    EXPECT_FALSE(ShatterIceCrystal(crystal));
    // Three sides, two rows: twelve triangles fly.
    EXPECT_EQ(SpritesOf<CTriangleSprite>(kEffectLayerAdd).size(), 12u);
    EXPECT_EQ(SpritesOf<CTrailSprite>(kEffectLayerAdd).size(), word ? 8u : 0u);
    delete crystal;
  }
}

TEST_F(IceStoneEffectTest, TheDroppedRockShowsNothingBelowTheGround) {
  const D3DXVECTOR3 target(0.0f, 1.0f, 4.0f);
  // The rock on its own, at the end of its fall (centred on the target, 7.5 tall, 3 wide), with
  // and without its clip plane: the lit pixels and the lowest lit row.
  auto draw = [&](bool clip, int* lowest) {
    ResetEffectTasks();
    CreateStoneDrop(&target, false);
    CMeshEffect* rock = TasksOf<CMeshEffect>().at(0);
    EXPECT_EQ(rock->m_Clip, 1);
    EXPECT_EQ(rock->m_ClipPlane, D3DXPLANE(0.0f, 1.0f, 0.0f, -1.0f));
    rock->m_Clip = clip ? 1 : 0;
    rock->m_Elapsed = 0.4999f;
    // Its first update is at step 0, so the age set here is the age it is drawn at.
    EffectsFrame(1.0f / 60.0f);
    const std::vector<uint32_t> px = ReadBack();
    int lit = 0;
    *lowest = -1;
    for (int y = 0; y < EffectStage::kHeight; ++y)
      for (int x = 0; x < EffectStage::kWidth; ++x)
        if ((At(px, x, y) & 0xFFFFFFu) != 0) {
          ++lit;
          *lowest = y;
        }
    return lit;
  };
  int lowClipped = 0, lowWhole = 0;
  const int clipped = draw(true, &lowClipped), whole = draw(false, &lowWhole);
  EXPECT_GT(clipped, 500);
  EXPECT_LT(clipped, whole);
  // Clipped, the rock ends at its equator on the ground; its nearest point there is 3 units
  // in front of the target. Whole, it reaches further down the screen.
  const CD3DXInfo* info = CD3DXInfo::Instance();
  D3DXVECTOR4 c;
  const D3DXVECTOR3 front(0.0f, 1.0f, 1.0f);
  D3DXVec3Transform(&c, &front, &info->GetViewProjection());
  const float groundRow = (1.0f - c.y / c.w) * info->GetHalfHeight();
  EXPECT_NEAR((float)lowClipped, groundRow, 12.0f);
  EXPECT_GT(lowWhole, lowClipped + 20);
}

}  // namespace
