// The four summons through the dispatcher: every id runs to its end at steps of 1/60 and 1/15 s
// with its sounds at their moments (the sounds each sprout, stone or burst picks at random
// counted); one target or three, a summon stands at the centre with its cut-in; id 49's ten
// rings hold 55 crystals at any step; a long step of id 52 raises two stones with two shakes.
#include "effect_fixture.h"
#include "effect_id_runs.h"
#include "effects/effect_battle_hooks.h"
#include "effects/framework/mesh_effect.h"
#include "effects/ice_stone_effects.h"
#include "effects/model_effects.h"
#include "effects/summon_cut_in.h"
#include "effects/summon_effects.h"

namespace {

using namespace effect_runs;

// The light at 0.4 s (0.9 + 2.2 + 1.0) outlasts the ivy; 47's growing ring at 3.8 s lives 2 s;
// 49's second light at 2.5 s (0.2 + 0.7 + 1.0); 52's light at 0.4 s (1.5 + 2.0 + 1.0).
const IdRun kRuns[] = {
    // A sprout every 0.06 s for 2 s (one a step at 1/15 s), each with one of three sounds.
    {46, 0, 4.5, At(1.3, {"ef077b"}), {"ef060", "ef061", "ef073"}, 29, 35},
    // A shrinking ring's sound every 0.13 s from 1.9 s to 2.8 s.
    {47, 0, 5.8, Join({At(1.0, {"ef805"}), At(3.8, {"ef082", "ef070", "ef107", "ef108"})}), {"ef808"}, 5, 8},
    {49, 0, 4.4, Join({At(1.3, {"ef376", "ef806"}), At(2.5, {"ef093", "ef095", "ef376", "ef382"})})},
    // A stone every 0.05 s for 1.6 s (one a step at 1/15 s) and a burst every 0.1 s from 1.9 s
    // to 3.8 s, each with one of two sounds.
    {52, 0, 4.9, At(0.4, {"ef077b", "ef147", "ef148"}), {"ef073", "ef060", "ef061", "ef803"}, 40, 54},
};

class SummonIdRunTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<IdRun, float>> {};

TEST_P(SummonIdRunTest, RunsToItsEndWithItsSoundsAtTheirMoments) {
  RunToEnd(std::get<0>(GetParam()), std::get<1>(GetParam()), [&](float step) { EffectsFrame(step); });
}

INSTANTIATE_TEST_SUITE_P(EveryId, SummonIdRunTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Values(1.0f / 60.0f, 1.0f / 15.0f)),
                         IdRunName);

class SummonEffectTest : public EffectTest {
 protected:
  void TearDown() override {
    SetEffectBattleHooks(nullptr);
    EffectTest::TearDown();
  }
  // Counts the camera shakes (duration, amplitude as asked of the battle).
  static inline std::vector<std::pair<double, float>> shakes_;
  void CountShakes() {
    shakes_.clear();
    EFFECT_BATTLE_HOOKS hooks;
    hooks.ShakeCamera = [](double d, float a, int32_t) {
      shakes_.emplace_back(d, a);
      return true;
    };
    SetEffectBattleHooks(&hooks);
  }
};

// The position every summon keeps.
D3DXVECTOR3 PositionOf(CEffectTask* t) {
  if (auto* s = dynamic_cast<CIvySummon*>(t)) return s->m_Position;
  if (auto* s = dynamic_cast<CWaveSummon*>(t)) return s->m_Position;
  if (auto* s = dynamic_cast<CIceRingSummon*>(t)) return s->m_Position;
  if (auto* s = dynamic_cast<CStoneRiseSummon*>(t)) return s->m_Position;
  return D3DXVECTOR3(-99.0f, -99.0f, -99.0f);
}

TEST_F(SummonEffectTest, OneTargetOrThreeTheSummonStandsOnceAtTheCentreWithItsCutIn) {
  const struct {
    uint32_t id;
    int32_t cutIn;
  } cases[] = {{46, 0}, {47, 1}, {49, 3}, {52, 6}};
  for (const auto& c : cases) {
    for (uint32_t targets : {1u, 3u}) {
      ResetEffectTasks();
      CEffectTask* made = Request(c.id, 0, 0, targets);
      ASSERT_NE(made, nullptr) << c.id;
      EXPECT_EQ(PositionOf(made), targets == 1 ? kTargets[0] : kCentre) << c.id;
      EXPECT_EQ(made->m_Layer, kEffectLayerControl);
      const auto cuts = TasksOf<CCutIn>();
      ASSERT_EQ(cuts.size(), 1u) << c.id;
      EXPECT_EQ(cuts[0]->m_Kind, c.cutIn) << c.id;
      size_t summons = 0;
      for (CEffectTask* t : GetEffectTaskList().slots) summons += t && PositionOf(t).x != -99.0f ? 1 : 0;
      EXPECT_EQ(summons, 1u) << c.id;
    }
  }
}

// Ice crystals alive: the mesh tasks that shatter at their end.
size_t CrystalCount() {
  size_t n = 0;
  for (CMeshEffect* m : TasksOf<CMeshEffect>()) n += m->m_pEndCallback == ShatterIceCrystal ? 1 : 0;
  return n;
}

TEST_F(SummonEffectTest, Id49sTenRingsHold55CrystalsAtAnyStep) {
  // At 1/60 s a ring a 0.07 s tick; at 0.2 s two rings a step; at 0.5 s seven are due in one
  // step but the count stops at ten. Every crystal lives at least 1.2 s, so all are alive when
  // the shatter comes at 1.2 s of the phase.
  for (float step : {1.0f / 60.0f, 0.2f, 0.5f}) {
    ResetEffectTasks();
    auto* summon = dynamic_cast<CIceRingSummon*>(Request(49));
    ASSERT_NE(summon, nullptr);
    int frames = 0;
    while (summon->m_Phase < 2 && frames < 1000) EffectsFrame(step), ++frames;
    EXPECT_EQ(summon->m_Rings, 10u) << step;
    EXPECT_EQ(CrystalCount(), 55u) << step;
    // Ring n stands at radius 3 (n - 1) and grows 30 - n high: the outermost crystals 27 out.
    float furthest = 0.0f;
    for (CMeshEffect* m : TasksOf<CMeshEffect>())
      if (m->m_pEndCallback == ShatterIceCrystal) {
        D3DXVECTOR3 off = m->m_Init.position - summon->m_Position;
        furthest = std::max(furthest, D3DXVec3Length(&off));
        EXPECT_GE(m->m_ScaleTrack.p1.y, 20.0f - 1e-4f);
        EXPECT_LE(m->m_ScaleTrack.p1.y, 29.0f + 1e-4f);
      }
    EXPECT_NEAR(furthest, 27.0f, 1e-3f) << step;
  }
}

TEST_F(SummonEffectTest, ALongStepOfId52RaisesTwoStonesWithTwoShakes) {
  auto* summon = dynamic_cast<CStoneRiseSummon*>(Request(52, 0, 0, 1));
  ASSERT_NE(summon, nullptr);
  while (summon->m_Phase == 0) EffectsFrame(1.0f / 60.0f);
  EffectsFrame(1.0f / 60.0f);  // 1/60 s into the stones
  CountShakes();
  const size_t before = TasksOf<CRisingStoneClipped>().size();
  EffectsFrame(0.1f);  // two 0.05 s ticks
  EXPECT_EQ(TasksOf<CRisingStoneClipped>().size(), before + 2);
  ASSERT_EQ(shakes_.size(), 2u);
  for (const auto& [duration, amplitude] : shakes_) {
    EXPECT_EQ(duration, 2.5);
    EXPECT_FLOAT_EQ(amplitude, 1.5f * 1.5f);  // the battle shakes 1.5 times as hard
  }
  // The stones come up out of the summon's ground, from within its disc of radius 30.
  for (CRisingStoneClipped* s : TasksOf<CRisingStoneClipped>()) {
    EXPECT_EQ(s->m_Ground, D3DXPLANE(0.0f, 1.0f, 0.0f, -kTargets[0].y));
    D3DXVECTOR3 off = s->m_Start - summon->m_Position;
    EXPECT_LT(off.y, 0.0f);
    off.y = 0.0f;
    EXPECT_LE(D3DXVec3Length(&off), 30.0f + 1e-4f);
  }
}

}  // namespace
