// The lightning and storm effects through the dispatcher: every id runs to its end at steps of
// 1/60 and 1/15 s with its sounds at their moments; id 8's bolts, bursts and flashes for three
// targets; id 9 half as large again with the flag (sizes, not times); id 50 starting one frame
// after its 1.3 s wait; id 57 ending with its fourth wind ring, two of them in a long step.
#include "effect_fixture.h"
#include "effect_id_runs.h"
#include "effects/light_flash.h"
#include "effects/lightning_bolts.h"
#include "effects/lightning_effects.h"
#include "effects/summon_cut_in.h"

namespace {

using namespace effect_runs;

const IdRun kRuns[] = {
    {8, 0, 1.3, At(0.0, {"ef931", "ef153"})},             // the flash: 0.5 + 0.4 + 0.4
    {9, 0, 2.8, At(0.0, {"ef153", "ef146b"})},            // the flash: 0.5 + 1.3 + 1.0
    {50, 0, 3.9, At(1.3, {"ef930", "ef153", "ef146b"})},  // 1.3 s, then 0.1 + 2.0 + 0.5 of light
    {56, 0, 1.6, At(0.0, {"ef930", "ef146b"})},           // the flash: 0.1 + 1.0 + 0.5
    {57, 0, 2.2, At(0.0, {"ef060", "ef061", "ef803"})},   // the last ring at 0.4 s lives 1.4 to 1.8 s
};

class LightningIdRunTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<IdRun, float>> {};

TEST_P(LightningIdRunTest, RunsToItsEndWithItsSoundsAtTheirMoments) {
  RunToEnd(std::get<0>(GetParam()), std::get<1>(GetParam()), [&](float step) { EffectsFrame(step); });
}

INSTANTIATE_TEST_SUITE_P(EveryId, LightningIdRunTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Values(1.0f / 60.0f, 1.0f / 15.0f)),
                         IdRunName);

using LightningEffectTest = EffectTest;

TEST_F(LightningEffectTest, Id8SendsFiveBoltsFromTheCasterToEachTarget) {
  CEffectTask* made = Request(8);
  ASSERT_NE(made, nullptr);
  const auto bolts = TasksOf<CThunderBolt>();
  ASSERT_EQ(bolts.size(), 15u);
  for (size_t i = 0; i < bolts.size(); ++i) {
    EXPECT_EQ(bolts[i]->m_Start, kCaster);
    EXPECT_EQ(bolts[i]->m_Tapered, 1);
    EXPECT_FLOAT_EQ(bolts[i]->m_Lifetime, 1.0f);
    // Arching 7.2 to 8.8 above the middle of caster and target.
    const D3DXVECTOR3 middle = (kCaster + bolts[i]->m_End) * 0.5f;
    EXPECT_GE(bolts[i]->m_Control.y - middle.y, 7.2f - 1e-4f);
    EXPECT_LE(bolts[i]->m_Control.y - middle.y, 8.8f + 1e-4f);
  }
  EXPECT_EQ(TasksOf<CLightningBurst>().size(), 3u);
  const auto flashes = TasksOf<CLightFlash>();
  ASSERT_EQ(flashes.size(), 3u);
  EXPECT_FLOAT_EQ(flashes[0]->m_pLight->m_Radius, 13.0f);
  // The controllers end at their first update; their bolts go on.
  EXPECT_EQ(TasksOf<CCasterLightning>().size(), 3u);
  EffectsFrame(1.0f / 60.0f);
  EXPECT_TRUE(TasksOf<CCasterLightning>().empty());
  EXPECT_EQ(TasksOf<CThunderBolt>().size(), 15u);
}

TEST_F(LightningEffectTest, Id9WithTheFlagIsHalfAsLargeAgainButNoLonger) {
  for (uint32_t flag : {0u, 1u}) {
    ResetEffectTasks();
    auto* strike = dynamic_cast<CThunderStrike*>(Request(9, flag));
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(TasksOf<CThunderStrike>().size(), 1u);
    EXPECT_EQ(strike->m_Centre, kTargets[0]);
    const float s = flag ? 1.5f : 1.0f;
    const auto bursts = TasksOf<CLightningBurst>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_FLOAT_EQ(bursts[0]->m_Radius, 19.6f * s);
    EXPECT_FLOAT_EQ(bursts[0]->m_Width, s);
    EXPECT_FLOAT_EQ(bursts[0]->m_Duration, 1.5f);
    const auto flashes = TasksOf<CLightFlash>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_FLOAT_EQ(flashes[0]->m_pLight->m_Radius, 28.0f * s);
    EXPECT_FLOAT_EQ(flashes[0]->m_HoldEnd, 0.5f + 1.3f);
    // A burst somewhere around the centre every 0.15 s, within 14 s of it.
    for (int i = 0; i < 10; ++i) EffectsFrame(1.0f / 60.0f);  // to 9/60 s: the first tick
    const auto more = TasksOf<CLightningBurst>();
    ASSERT_EQ(more.size(), 2u);
    for (CLightningBurst* b : more) {
      if (b == bursts[0]) continue;
      const D3DXVECTOR3 off = b->m_Centre - kTargets[0];
      EXPECT_NEAR(off.y, 0.0f, 1e-5f);
      EXPECT_LE(D3DXVec3Length(&off), 14.0f * s + 1e-4f);
      EXPECT_GE(D3DXVec3Length(&off), 0.4f * 14.0f * s - 1e-4f);
      EXPECT_FLOAT_EQ(b->m_Width, 0.7f * s);
      EXPECT_GE(b->m_Duration, 0.7f);
      EXPECT_LE(b->m_Duration, 1.0f);
    }
  }
}

TEST_F(LightningEffectTest, Id50WaitsForItsCutInThenLetsSixWalkersLoose) {
  auto* storm = dynamic_cast<CThunderStorm*>(Request(50));
  ASSERT_NE(storm, nullptr);
  EXPECT_EQ(storm->m_Centre, kCentre);
  const auto cuts = TasksOf<CCutIn>();
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0]->m_Kind, 4);
  // Ages 0, 1/60, ..: the wait ends in the first update at 1.3 s (78/60 s, or 79/60 where the
  // summed steps round below 1.3); the walkers come with the next one.
  int frames = 0;
  while (storm->m_State == 0 && frames < 200) EffectsFrame(1.0f / 60.0f), ++frames;
  EXPECT_GE(frames, 79);
  EXPECT_LE(frames, 80);
  EXPECT_TRUE(TasksOf<CLightningWalker>().empty());
  EffectsFrame(1.0f / 60.0f);
  EXPECT_TRUE(TasksOf<CThunderStorm>().empty());
  const auto walkers = TasksOf<CLightningWalker>();
  ASSERT_EQ(walkers.size(), 6u);
  for (size_t i = 0; i < walkers.size(); ++i) {
    EXPECT_EQ(walkers[i]->m_Origin, kCentre);
    EXPECT_FLOAT_EQ(walkers[i]->m_Radius, 30.0f);
    const D3DXVECTOR3 first = walkers[i]->m_Next - kCentre;
    EXPECT_NEAR(D3DXVec3Length(&first), 21.0f, 1e-4f);
    EXPECT_GE(walkers[i]->m_Duration, 1.8f);
    EXPECT_LE(walkers[i]->m_Duration, 2.2f);
  }
  // Twenty bolts from the sky besides the walkers' arcs, which start on the ground.
  int sky = 0;
  for (CThunderBolt* b : TasksOf<CThunderBolt>())
    if (b->m_Start.y == kCentre.y + 40.0f) ++sky;
  EXPECT_EQ(sky, 20);
}

TEST_F(LightningEffectTest, Id57EndsWithItsFourthWindRing) {
  auto* burst = dynamic_cast<CStoneWindBurst*>(Request(57, 0, 0, 1));
  ASSERT_NE(burst, nullptr);
  EffectsFrame(1.0f / 60.0f);  // the burst itself
  EXPECT_EQ(burst->m_State, 1);
  EffectsFrame(0.2f);  // two rings in one step
  ASSERT_EQ(TasksOf<CStoneWindBurst>().size(), 1u);
  EXPECT_EQ(burst->m_Rings, 2u);
  EffectsFrame(0.1f);
  EXPECT_EQ(burst->m_Rings, 3u);
  EffectsFrame(0.1f);
  EXPECT_TRUE(TasksOf<CStoneWindBurst>().empty());
}

}  // namespace
