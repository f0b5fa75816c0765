// The magic and technique effects and the charge burst through the dispatcher: every id, for
// three targets from the caster, runs to its end at steps of 1/60 s and of 1/15 s, lives at
// least as long as its parts, and plays its sounds once, at their moments; then what the Parts
// single out: the large tornado, the explosions made once at the centre with one screen flash,
// the blast's ripple in the air, the cross burst's 32 crosses, the summon cut-in of the storm,
// the thrown smoke's light at the lowered target and the silent cross burst of id 58.
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "effects/charge_burst.h"
#include "effects/coloured_bursts.h"
#include "effects/framework/effect_request.h"
#include "effects/light_flash.h"
#include "effects/magic_effects.h"
#include "effects/particle_spawners.h"
#include "effects/screen_ripple_flash.h"
#include "effects/summon_cut_in.h"
#include "sound_timeline.h"

namespace {

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

const D3DXVECTOR3 kCaster(0.0f, 1.0f, -5.0f);
const D3DXVECTOR3 kTargets[3] = {D3DXVECTOR3(-3.5f, 1.0f, 3.0f), D3DXVECTOR3(0.0f, 1.0f, 4.0f),
                                 D3DXVECTOR3(3.5f, 1.0f, 3.0f)};

CEffectTask* Request(uint32_t id, uint32_t flag = 0) {
  EffectRequest request;
  request.id = id;
  request.flag = flag;
  request.sourceCount = 1;
  request.sourcePositions = &kCaster;
  request.targetCount = 3;
  request.targetPositions = kTargets;
  return CreateEffectById(&request);
}

struct IdRun {
  uint32_t id;
  // The effect and everything it made ends no earlier than this (its own time, its light's, its
  // ripple's or screen flash's), and not much later.
  double minEnd;
  std::vector<SoundTimeline::Entry> sounds;
};

std::vector<SoundTimeline::Entry> At(double time, std::initializer_list<const char*> names) {
  std::vector<SoundTimeline::Entry> out;
  for (const char* n : names) out.push_back(SoundTimeline::Entry{time, n});
  return out;
}
std::vector<SoundTimeline::Entry> Join(std::initializer_list<std::vector<SoundTimeline::Entry>> parts) {
  std::vector<SoundTimeline::Entry> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Per-target effects sound once for the three targets.
const IdRun kRuns[] = {
    {2, 2.4, At(0.0, {"ef063", "ef064"})},                             // the ripple of 1.7 s from 0.7 s
    {3, 2.3, Join({At(0.0, {"ef075"}), At(1.4, {"ef929b", "ef078", "ef079"})})},
    {14, 1.3, At(0.0, {"ef810", "ef061"})},                            // the light: 0.3 + 0.5 + 0.5
    {15, 3.5, At(0.0, {"ef077b", "ef121b"})},                          // 1.0 + 1.0 + 1.5 of light
    {19, 4.2, Join({At(0.0, {"ef071"}), At(1.6, {"ef108"})})},         // 1.6 + 1.0 + 1.6 of light
    {20, 4.2, Join({At(0.0, {"ef071", "ef107"}), At(1.6, {"ef108"})})},
    {21, 4.2, Join({At(0.0, {"ef071", "ef107", "ef106"}), At(1.6, {"ef108"})})},
    {25, 2.3, At(0.0, {"ef096b", "ef046"})},
    {26, 2.3, At(0.0, {"ef099b", "ef045"})},
    {27, 2.7, At(0.0, {"ef112"})},
    {33, 2.2, Join({At(0.2, {"ef179"}), At(0.4, {"ef179"}), At(0.6, {"ef179"}), At(0.8, {"ef179"}),
                    At(1.0, {"ef179"}), At(1.2, {"ef179"})})},
    {36, 3.2, At(0.0, {"ef163"})},                                     // the screen flash
    {39, 3.2, At(0.0, {"ef435"})},
    {42, 2.7, At(0.0, {"ef349", "ef357"})},
    {45, 2.2, Join({At(0.0, {"ef807", "ef072", "ef060"}), At(1.0, {"ef807"})})},
    {48, 5.3, At(1.3, {"ef077b", "ef120b", "ef117", "ef940b"})},      // rain of 4 s from 1.3 s
    {58, 4.2, Join({At(0.0, {"ef109"}), At(0.8, {"ef103"})})},         // the column's; the crosses are silent
    {68, 3.0, At(0.0, {"ef064", "ef077"})},                            // light from 0.4 s for 2.6 s
};

class IdRunTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<IdRun, float>> {};

TEST_P(IdRunTest, RunsToItsEndWithItsSoundsAtTheirMoments) {
  const IdRun& run = std::get<0>(GetParam());
  const float step = std::get<1>(GetParam());
  SoundTimeline timeline;
  ASSERT_NE(Request(run.id), nullptr);
  timeline.Poll(0.0);
  // The first update of the effect is at age 0; the poll after a frame stands at the age of it.
  double age = 0.0;
  while (HasEffectTasks() && age < 15.0) {
    EffectsFrame(step);
    timeline.Poll(age);
    age += step;
  }
  EXPECT_FALSE(HasEffectTasks()) << "still running after 15 s";
  EXPECT_GE(age, run.minEnd) << "ended early";
  EXPECT_LE(age, run.minEnd + 3.0) << "ended late";
  EXPECT_EQ(timeline.Compare(run.sounds, 3.0 * step + 1e-4), "") << timeline.Describe();
}

std::string IdRunName(const ::testing::TestParamInfo<std::tuple<IdRun, float>>& info) {
  return "id" + std::to_string(std::get<0>(info.param).id) + (std::get<1>(info.param) > 0.05f ? "_15" : "_60");
}

INSTANTIATE_TEST_SUITE_P(EveryId, IdRunTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Values(1.0f / 60.0f, 1.0f / 15.0f)),
                         IdRunName);

using MagicEffectTest = EffectTest;

TEST_F(MagicEffectTest, TheLargeTornadoIsHalfAsLargeAgain) {
  for (uint32_t flag : {0u, 1u}) {
    ResetEffectTasks();
    auto* tornado = dynamic_cast<CTornado*>(Request(15, flag));
    ASSERT_NE(tornado, nullptr);
    EXPECT_EQ(TasksOf<CTornado>().size(), 1u);  // once, at the first target
    EXPECT_EQ(tornado->m_Position, kTargets[0]);
    const float scale = flag ? 1.5f : 1.0f;
    EXPECT_FLOAT_EQ(tornado->m_Radius, 6.0f * scale);
    EXPECT_FLOAT_EQ(tornado->m_Height, 24.0f * scale);
    const auto flashes = TasksOf<CLightFlash>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_FLOAT_EQ(flashes[0]->m_pLight->m_Radius, 24.0f * scale);
  }
  // Its spiral: 240 rings from 0.6 s on, four to a step of 1/60.
  auto* tornado = TasksOf<CTornado>()[0];
  for (int i = 0; i < 36; ++i) EffectsFrame(1.0f / 60.0f);  // to 35/60 s
  EXPECT_EQ(tornado->m_Rings, 0u);
  EffectsFrame(1.0f / 60.0f);
  EffectsFrame(1.0f / 60.0f);  // past 0.6 s
  EXPECT_TRUE(tornado->m_Rings == 4u || tornado->m_Rings == 8u) << tornado->m_Rings;
}

TEST_F(MagicEffectTest, TheExplosionsStandOnceAtTheCentreWithOneScreenFlash) {
  struct Case {
    uint32_t id;
    uint32_t mode;
    int32_t layer;
    uint32_t color;
  };
  for (const Case& c : {Case{36, kScreenFlashBrighten, kEffectLayerAdd, 0x20FFFFFFu},
                        Case{39, kScreenFlashDarken, kEffectLayerDarken, 0x40FFFFFFu}}) {
    ResetEffectTasks();
    Request(c.id);
    const auto explosions = TasksOf<CExplosion>();
    ASSERT_EQ(explosions.size(), 1u) << c.id;
    EXPECT_EQ(explosions[0]->m_Position.x, 0.0f);
    EXPECT_EQ(explosions[0]->m_Position.y, 1.0f);
    EXPECT_NEAR(explosions[0]->m_Position.z, 10.0f / 3.0f, 1e-5f);
    EXPECT_EQ(explosions[0]->m_SpriteLayer, c.layer);
    EXPECT_EQ(explosions[0]->m_Color, c.color);
    const auto flashes = TasksOf<CScreenFlash>();
    ASSERT_EQ(flashes.size(), 1u) << c.id;
    EXPECT_EQ(flashes[0]->m_Mode, c.mode);
    EXPECT_EQ(flashes[0]->m_Color, 0xFF808080u);
    EXPECT_EQ(flashes[0]->m_Duration, 3.2f);
    EXPECT_EQ(flashes[0]->m_Layer, kEffectLayerUnlit);
  }
  // One explosion sprite every 0.01 s: one a step of 1/60, six a step of 1/15.
  EffectsFrame(1.0f / 60.0f);
  EffectsFrame(1.0f / 60.0f);
  ASSERT_NE(GetEffectSpriteBatch(kEffectLayerDarken), nullptr);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerDarken)->SpriteCount(), 1u);
  EffectsFrame(1.0f / 15.0f);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerDarken)->SpriteCount(), 7u);
}

TEST_F(MagicEffectTest, TheBlastLeavesARippleInTheAirAtPointSeven) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 4.0f);
  ASSERT_NE(CreateBlastEffect(&at, false), nullptr);
  while (TasksOf<CBlastMark>()[0]->m_Elapsed < 0.68f) {
    EffectsFrame(1.0f / 60.0f);
    ASSERT_TRUE(TasksOf<CRipple>().empty());
  }
  EffectsFrame(1.0f / 60.0f);
  EffectsFrame(1.0f / 60.0f);
  const auto ripples = TasksOf<CRipple>();
  ASSERT_EQ(ripples.size(), 1u);
  EXPECT_EQ(ripples[0]->m_Position, D3DXVECTOR3(0.0f, 6.5f, 4.0f));
  EXPECT_EQ(ripples[0]->m_Radius, 7.0f);
  EXPECT_EQ(ripples[0]->m_Duration, 1.7f);
  EXPECT_EQ(ripples[0]->m_Facing, 1);
  EXPECT_EQ(ripples[0]->m_Disc.m_Color, 0xC8FFFFFFu);
}

TEST_F(MagicEffectTest, TheCrossBurstThrows32CrossesFromTheTopOfItsSpiral) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 4.0f);
  CCrossBurst* burst = CreateCrossBurst19(&at, false);
  ASSERT_NE(burst, nullptr);
  while (burst->m_Phase == 0) EffectsFrame(1.0f / 15.0f);
  int thrown = 0;
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  for (size_t i = 0; i < batch->SlotCount(); ++i) {
    CEffectSprite* s = batch->SpriteAt(i);
    if (!s || s->m_PositionTrack.combine != Vec3Ballistic) continue;
    ++thrown;
    EXPECT_EQ(s->m_Init.position, D3DXVECTOR3(0.0f, 5.0f, 4.0f));
    EXPECT_EQ(s->m_PositionTrack.p2, D3DXVECTOR3(0.0f, -10.0f, 0.0f));
    EXPECT_GE(s->m_PositionTrack.p1.y, 5.0f);
    EXPECT_LE(s->m_PositionTrack.p1.y, 8.0f);
    EXPECT_EQ(s->m_DepthTest, 1);
  }
  EXPECT_EQ(thrown, 32);
  EXPECT_EQ(burst->m_Elapsed, 0.0f);  // the flares' clock starts
}

TEST_F(MagicEffectTest, Id58IsTheWhiteColumnWithASilentCrossBurstRaisedByTwo) {
  const D3DXVECTOR3 at(1.0f, 0.0f, 4.0f);
  auto* burst = dynamic_cast<CCrossBurst*>(CreateCrossColumn58(&at, true));
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->m_Position, D3DXVECTOR3(1.0f, 2.0f, 4.0f));
  EXPECT_EQ(burst->m_Last, 0u);
  EXPECT_EQ(burst->m_Rgb, 0x6464C8u);
  const auto columns = TasksOf<CRisingColumn>();
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0]->m_Color, 0x64FFFFFFu);
  EXPECT_EQ(columns[0]->m_Last, 1u);
}

TEST_F(MagicEffectTest, TheStormOpensWithTheCutInOfItsKind) {
  auto* storm = dynamic_cast<CStormCloud*>(Request(48));
  ASSERT_NE(storm, nullptr);
  EXPECT_EQ(TasksOf<CStormCloud>().size(), 1u);
  const auto cuts = TasksOf<CCutIn>();
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0]->m_Kind, 2);
  // Four layers of rain over the screen once it has waited 1.3 s.
  while (storm->m_Phase < 2) EffectsFrame(1.0f / 15.0f);
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  int rain = 0;
  for (size_t i = 0; i < batch->SlotCount(); ++i)
    if (auto* s = dynamic_cast<CScreenSprite*>(batch->SpriteAt(i))) {
      ++rain;
      EXPECT_EQ(s->m_Lifetime, 4.0f);
      EXPECT_EQ(s->m_Init.position, D3DXVECTOR3(400.0f, 300.0f, 0.0f));
    }
  EXPECT_EQ(rain, 4);
}

TEST_F(MagicEffectTest, TheThrownSmokeLightsTheLoweredTargetFromPointFour) {
  const D3DXVECTOR3 source(0.0f, 1.0f, -5.0f), target(0.0f, 3.0f, 4.0f);
  CSmokeThrow* smoke = CreateSmokeThrow(&source, &target, false);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(smoke->m_Target, D3DXVECTOR3(0.0f, 1.0f, 4.0f));
  EXPECT_EQ(smoke->m_Duration, 2.0f);
  while (smoke->m_Elapsed < 0.38f) EffectsFrame(1.0f / 60.0f);
  EXPECT_TRUE(TasksOf<CLightFlash>().empty());
  EffectsFrame(1.0f / 60.0f);
  EffectsFrame(1.0f / 60.0f);
  const auto flashes = TasksOf<CLightFlash>();
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_FLOAT_EQ(flashes[0]->m_pLight->m_Radius, 15.0f);
  EXPECT_FLOAT_EQ(flashes[0]->m_HoldEnd, 0.35f + 1.75f);
  // A throw shorter than half a second is raised to it.
  auto* quick = new CSmokeThrow(source, target, 0.2f, 3.0f, false);
  EXPECT_EQ(quick->m_Duration, 0.5f);
  delete quick;
}

TEST_F(MagicEffectTest, TheBubbleStormRaisesWindFloorsAndWhirlwinds) {
  const D3DXVECTOR3 at(0.0f, 0.0f, 4.0f);
  ASSERT_NE(CreateBubbleStorm(&at, false), nullptr);
  const auto floors = TasksOf<CWindFloor>();
  const auto whirls = TasksOf<CWhirlwind>();
  ASSERT_EQ(floors.size(), 2u);
  ASSERT_EQ(whirls.size(), 2u);
  EXPECT_EQ(floors[0]->m_Color, 0x8032C832u);
  EXPECT_EQ(floors[1]->m_Color, 0x80145014u);
  EXPECT_EQ(floors[0]->m_Size, 11.0f);
  EXPECT_EQ(whirls[1]->m_SpriteLayer, kEffectLayerOverlay);
  // Two bubbles every 0.03 s, playing their sheet once and holding its last frame.
  EffectsFrame(1.0f / 15.0f);
  EffectsFrame(1.0f / 15.0f);
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerOverlay);
  ASSERT_NE(batch, nullptr);
  int bubbles = 0;
  for (size_t i = 0; i < batch->SlotCount(); ++i) {
    CEffectSprite* s = batch->SpriteAt(i);
    if (!s || !s->m_RectTrack.IsSet()) continue;
    ++bubbles;
    EffectRect last;
    s->m_RectTrack.Evaluate(&last, s->m_Init.rect, s->m_Lifetime * 2.0f, s->m_Lifetime);
    EXPECT_EQ(last, EffectRect(0.5f, 0.5f, 1.0f, 1.0f));
  }
  EXPECT_EQ(bubbles, 4);
}

}  // namespace
