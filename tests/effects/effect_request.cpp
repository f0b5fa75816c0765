// The effect-id dispatcher: ids outside the table fall back to the grey puff at the first
// target, a per-target id makes one effect a target and sounds once, the centre of the targets,
// every id from 1 to 79 dispatches to its own creator with the placement of its row, and each
// placement calls a row's creator where and as often as it says.
#include <functional>
#include <vector>

#include "effect_fixture.h"
#include "effects/caster_fire.h"
#include "effects/charge_burst.h"
#include "effects/coloured_bursts.h"
#include "effects/critical_bursts.h"
#include "effects/cross_star_chains.h"
#include "effects/framework/effect_id_table.h"
#include "effects/framework/effect_request.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_table.h"
#include "effects/hit_effects.h"
#include "effects/ice_stone_effects.h"
#include "effects/light_flash.h"
#include "effects/lightning_effects.h"
#include "effects/magic_effects.h"
#include "effects/mononohu_effects.h"
#include "effects/particle_spawners.h"
#include "effects/smoke_field_effects.h"
#include "effects/smoke_swirl_glints.h"
#include "effects/stone_storm_wind.h"
#include "effects/summon_burst_51.h"
#include "effects/summon_burst_53.h"
#include "effects/summon_effects.h"
#include "effects/wave_bubble_effects.h"
#include "effects/wind_ice_chains.h"

namespace {

// The live tasks of a class.
template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

struct Targets {
  std::vector<D3DXVECTOR3> targets;
  D3DXVECTOR3 caster{0.0f, 1.0f, -5.0f};
  EffectRequest request;

  Targets(uint32_t id, std::vector<D3DXVECTOR3> at, int32_t level = 0) : targets(std::move(at)) {
    request.id = id;
    request.level = level;
    request.sourceCount = 1;
    request.sourcePositions = &caster;
    request.targetCount = (uint32_t)targets.size();
    request.targetPositions = targets.empty() ? nullptr : targets.data();
  }
};

const std::vector<D3DXVECTOR3> kThree = {D3DXVECTOR3(-3.5f, 1.0f, 3.0f), D3DXVECTOR3(0.0f, 1.0f, 4.0f),
                                         D3DXVECTOR3(3.5f, 1.0f, 3.0f)};

using EffectRequestTest = EffectTest;

TEST_F(EffectRequestTest, IdsOutsideTheTableFallBackToOnePuffAtTheFirstTarget) {
  // 0 and 80 lie outside 1..79, as does an id that wraps when 1 is taken from it; every id of
  // 1..79 has its row (below).
  for (uint32_t id : {0u, 80u, 0xFFFFFFFFu}) {
    ResetEffectTasks();
    Targets t(id, kThree);
    CEffectTask* made = CreateEffectById(&t.request);
    auto puffs = TasksOf<CFallbackPuff>();
    ASSERT_EQ(puffs.size(), 1u) << id;
    EXPECT_EQ(made, puffs[0]) << id;
    EXPECT_EQ(puffs[0]->m_Position, kThree[0]) << id;
    EXPECT_EQ(GetEffectLayerCount(kEffectLayerControl), 1) << id;  // the puff alone
  }
  // Without a target there is nowhere to put it.
  ResetEffectTasks();
  Targets none(80, {});
  EXPECT_EQ(CreateEffectById(&none.request), nullptr);
  EXPECT_FALSE(HasEffectTasks());
  EXPECT_EQ(CreateEffectById(nullptr), nullptr);
}

TEST_F(EffectRequestTest, ThePuffRisesGreyAndEndsAtOneAndAHalfSeconds) {
  Targets t(0, {D3DXVECTOR3(0.0f, 1.0f, 2.0f)});
  ASSERT_NE(CreateEffectById(&t.request), nullptr);
  int frames = 0;
  while (!TasksOf<CFallbackPuff>().empty() && frames < 200) EffectsFrame(1.0f / 60.0f), ++frames;
  // Step 0 first, then 90 steps of 1/60 reach 1.5 s.
  EXPECT_GE(frames, 90);
  EXPECT_LE(frames, 92);
  CSpriteBatch* overlay = GetEffectSpriteBatch(kEffectLayerOverlay);
  ASSERT_NE(overlay, nullptr);
  for (size_t i = 0; i < overlay->SlotCount(); ++i)
    if (CEffectSprite* s = overlay->SpriteAt(i)) { EXPECT_EQ(s->m_Init.color & 0xFFFFFFu, 0xC8C8C8u); }
}

// One row per effect id 1 to 79: where the dispatcher places it and what its creator makes (the
// task it answers: a controller, or a chain's first sprite). The table holds exactly these ids,
// and a request of each makes its own effect, never the fallback puff.
TEST_F(EffectRequestTest, EveryIdDispatchesToItsOwnCreator) {
  using Check = std::function<bool(CEffectTask*)>;
  auto glow = [](uint32_t color) -> Check {
    return [color](CEffectTask* t) { auto* g = dynamic_cast<CGlowBurst*>(t); return g && g->m_Color == color; };
  };
  auto rising = [](uint32_t color) -> Check {
    return [color](CEffectTask* t) {
      auto* c = dynamic_cast<CRisingColumn*>(t);
      return c && !dynamic_cast<CFallingColumn*>(t) && c->m_Color == color;
    };
  };
  auto falling = [](uint32_t color) -> Check {
    return [color](CEffectTask* t) { auto* c = dynamic_cast<CFallingColumn*>(t); return c && c->m_Color == color; };
  };
  auto is = [](auto* typed) -> Check {
    using T = std::remove_pointer_t<decltype(typed)>;
    return [](CEffectTask* t) { return dynamic_cast<T*>(t) != nullptr; };
  };
  // A chain's first sprite of the class at the stage.
  auto first = [](auto* typed, uint16_t stage) -> Check {
    using T = std::remove_pointer_t<decltype(typed)>;
    return [stage](CEffectTask* t) { auto* s = dynamic_cast<T*>(t); return s && s->m_Stage == stage; };
  };
  using P = EffectPlacement;
  const P kPT = P::kPerTarget, kFT = P::kFirstTarget, kC = P::kCentroid, kFC = P::kPerTargetFromCaster,
          kTC = P::kPerTargetThenCaster;
  struct Case {
    uint32_t id;
    EffectPlacement placement;
    Check check;
  };
  const Case cases[] = {
      {1, kPT, glow(0xFFC83232u)},
      {2, kPT, is((CBlastMark*)nullptr)},
      {3, kFT, is((CChargeBurst*)nullptr)},
      {4, kPT, glow(0xFFC86432u)},
      {5, kPT, is((CStoneDrop*)nullptr)},
      {6, kFT, is((CStoneSpikes*)nullptr)},
      {7, kPT, glow(0xFF969632u)},
      {8, kFC, is((CCasterLightning*)nullptr)},
      {9, kFT, is((CThunderStrike*)nullptr)},
      {10, kPT, glow(0xFF6464C8u)},
      {11, kPT, is((CIceCrystal*)nullptr)},
      {12, kFT, is((CIceField*)nullptr)},
      {13, kPT, glow(0xFF32C832u)},
      {14, kPT, is((CWindBurst*)nullptr)},
      {15, kFT, is((CTornado*)nullptr)},
      // The tints by their colour index, the chants the caster's sprite.
      {16, kPT, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite16*>(t); return s && s->m_ColourIndex == 0; }},
      {17, kPT, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite17*>(t); return s && s->m_ColourIndex == 0; }},
      {18, kTC,
       [](CEffectTask* t) {
         auto* s = dynamic_cast<CTweenSprite18*>(t);
         return s && s->m_ColourIndex == 0 && s->m_Kind == 1;
       }},
      // Ids 20 and 21 answer the part they add to id 19's crosses.
      {19, kPT, is((CCrossBurst*)nullptr)},
      {20, kPT, is((CPillarGlow*)nullptr)},
      {21, kPT, is((CSparkFountain*)nullptr)},
      {22, kPT, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite16*>(t); return s && s->m_ColourIndex == 1; }},
      {23, kPT, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite17*>(t); return s && s->m_ColourIndex == 1; }},
      {24, kTC,
       [](CEffectTask* t) {
         auto* s = dynamic_cast<CTweenSprite18*>(t);
         return s && s->m_ColourIndex == 1 && s->m_Kind == 1;
       }},
      {25, kPT, [](CEffectTask* t) { auto* m = dynamic_cast<CMagicCircle*>(t); return m && m->m_Mode == 0; }},
      {26, kPT, [](CEffectTask* t) { auto* m = dynamic_cast<CMagicCircle*>(t); return m && m->m_Mode == 1; }},
      {27, kPT, is((CSparkleRain*)nullptr)},
      {28, kPT, rising(0x64FFFFFFu)},
      {29, kPT, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite29*>(t); return s && s->m_Variant == 0; }},
      {30, kPT, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite29*>(t); return s && s->m_Variant == 1; }},
      {31, kPT, rising(0x64C86432u)},
      {32, kPT, falling(0x64C86432u)},
      {33, kPT, is((CBallSwarm*)nullptr)},
      {34, kPT, rising(0x646464C8u)},
      {35, kPT, falling(0x646464C8u)},
      // The explosions answer the one on their layer.
      {36, kC, [](CEffectTask* t) { auto* e = dynamic_cast<CExplosion*>(t); return e && e->m_SpriteLayer == 2; }},
      {37, kPT, rising(0x64969632u)},
      {38, kPT, falling(0x64969632u)},
      {39, kC, [](CEffectTask* t) { auto* e = dynamic_cast<CExplosion*>(t); return e && e->m_SpriteLayer == 3; }},
      {40, kPT, rising(0x64643296u)},
      {41, kPT, falling(0x64643296u)},
      {42, kPT, is((CBallBurst42*)nullptr)},
      {43, kPT, rising(0x6432C832u)},
      {44, kPT, falling(0x6432C832u)},
      {45, kPT, is((CBubbleStorm*)nullptr)},
      {46, kC, is((CIvySummon*)nullptr)},
      {47, kC, is((CWaveSummon*)nullptr)},
      {48, kC, is((CStormCloud*)nullptr)},
      {49, kC, is((CIceRingSummon*)nullptr)},
      {50, kC, is((CThunderStorm*)nullptr)},
      // The summon bursts answer their backdrops.
      {51, kC, first((CTweenSprite51*)nullptr, 0)},
      {52, kC, is((CStoneRiseSummon*)nullptr)},
      {53, kC, first((CTweenSprite53*)nullptr, 0)},
      {54, kC, first((CTweenSprite54*)nullptr, 0)},
      {55, kFC,
       [](CEffectTask* t) {
         auto* s = dynamic_cast<CTweenSprite55*>(t);
         return s && s->m_Source == D3DXVECTOR3(0.0f, 1.0f, -5.0f) && s->m_Target == D3DXVECTOR3(0.0f, 1.0f, 2.0f);
       }},
      {56, kPT, is((CThunderBurst*)nullptr)},
      {57, kPT, is((CStoneWindBurst*)nullptr)},
      {58, kPT, is((CCrossBurst*)nullptr)},
      {59, kPT, first((CTweenSprite59*)nullptr, 0)},
      // The hit effects answer the task each made last: kind 1's light flash, kinds 2 and 3's
      // tilted rings, 7 and 8's double ring, 4's flash, 5's puffs, 6's column, 9's wind rings
      // and 11's last smoke bloom; kind 10 keeps no task, its 48 sparks are its effect.
      {60, kPT, is((CLightFlash*)nullptr)},
      {61, kPT, is((CTiltedRings*)nullptr)},
      {62, kPT, is((CTiltedRings*)nullptr)},
      {63, kPT, is((CDoubleRing*)nullptr)},
      {64, kPT, is((CDoubleRing*)nullptr)},
      {65, kPT, is((CLightFlash*)nullptr)},
      {66, kPT, is((CGreyPuffs*)nullptr)},
      {67, kPT, rising(0x64FFFFFFu)},
      {68, kFC, is((CSmokeThrow*)nullptr)},
      {69, kPT,
       [](CEffectTask* t) {
         const CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
         return !t && batch && batch->SpriteCount() == 48u;
       }},
      {70, kPT, is((CWindRingEmitter*)nullptr)},
      {71, kC, is((CSmokeBloom*)nullptr)},
      {72, kPT, first((CTweenSprite72*)nullptr, 0)},
      {73, kC, first((CTweenSprite73*)nullptr, 50)},
      {74, kPT, is((CTweenSprite74*)nullptr)},
      {75, kC, is((CTweenSprite75*)nullptr)},
      // Id 76 at level 0: the ring of pieces.
      {76, kPT, is((CMononohuRing*)nullptr)},
      {77, kC, is((CMononohuStorm*)nullptr)},
      {78, kPT, first((CTweenSprite78*)nullptr, 0)},
      {79, kC, first((CTweenSprite79*)nullptr, 120)},
  };
  ASSERT_EQ(std::size(cases), (size_t)kEffectIdCount);
  size_t count = 0;
  const EffectIdRow* rows = GetEffectIdTable(&count);
  ASSERT_EQ(count, (size_t)kEffectIdCount);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(c.id, i + 1) << "one case an id, in order";
    EXPECT_EQ(rows[i].id, c.id);
    const EffectIdRow* row = FindEffectIdRow(c.id);
    ASSERT_NE(row, nullptr) << "id " << c.id;
    EXPECT_EQ(row->placement, c.placement) << "id " << c.id;
    ResetEffectTasks();
    Targets t(c.id, {D3DXVECTOR3(0.0f, 1.0f, 2.0f)});
    CEffectTask* made = CreateEffectById(&t.request);
    EXPECT_TRUE(c.check(made)) << "id " << c.id;
    EXPECT_TRUE(TasksOf<CFallbackPuff>().empty()) << "id " << c.id;
  }
}

TEST_F(EffectRequestTest, TheTableHoldsEachIdOnceWithinOneTo79) {
  size_t count = 0;
  const EffectIdRow* rows = GetEffectIdTable(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_GE(rows[i].id, 1u);
    EXPECT_LE(rows[i].id, kEffectIdCount);
    EXPECT_NE(rows[i].create, nullptr);
    if (i) { EXPECT_LT(rows[i - 1].id, rows[i].id) << "ascending, so no id twice"; }
    EXPECT_EQ(FindEffectIdRow(rows[i].id), &rows[i]);
  }
  EXPECT_EQ(FindEffectIdRow(0), nullptr);
  EXPECT_EQ(FindEffectIdRow(80), nullptr);
}

TEST_F(EffectRequestTest, APerTargetIdMakesOneEffectATargetAndAnswersTheLast) {
  Targets t(63, kThree);
  CEffectTask* made = CreateEffectById(&t.request);
  auto rings = TasksOf<CDoubleRing>();
  ASSERT_EQ(rings.size(), 3u);
  auto* last = dynamic_cast<CDoubleRing*>(made);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->m_Position, kThree[2]);
  // No target: nothing.
  ResetEffectTasks();
  Targets none(63, {});
  EXPECT_EQ(CreateEffectById(&none.request), nullptr);
  EXPECT_FALSE(HasEffectTasks());
}

TEST_F(EffectRequestTest, TheCentreOfTwoTargetsIsTheirMean) {
  D3DXVECTOR3 centre;
  const D3DXVECTOR3 two[2] = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(2.0f, 4.0f, 6.0f)};
  EffectCentroid(&centre, two, 2);
  EXPECT_EQ(centre, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  const D3DXVECTOR3 three[3] = {D3DXVECTOR3(-3.0f, 0.0f, 3.0f), D3DXVECTOR3(0.0f, 3.0f, 6.0f),
                                D3DXVECTOR3(6.0f, 0.0f, 0.0f)};
  EffectCentroid(&centre, three, 3);
  EXPECT_EQ(centre, D3DXVECTOR3(1.0f, 1.0f, 3.0f));

  // Id 71 stands once at the centre: its three smoke blooms there, not one set a target.
  Targets t(71, {two[0], two[1]});
  auto* bloom = dynamic_cast<CSmokeBloom*>(CreateEffectById(&t.request));
  ASSERT_NE(bloom, nullptr);
  EXPECT_EQ(bloom->m_Position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  auto blooms = TasksOf<CSmokeBloom>();
  EXPECT_EQ(blooms.size(), 3u);
  for (CSmokeBloom* b : blooms) EXPECT_EQ(b->m_Position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  ResetEffectTasks();
  Targets none(71, {});
  EXPECT_EQ(CreateEffectById(&none.request), nullptr);
}

TEST_F(EffectRequestTest, Id65TakesItsScaleFromTheLevelAndFourForNone) {
  struct Case {
    int32_t level;
    float radius;  // the flash reaches 1.6 x the scale
  };
  for (const Case& c : {Case{0, 6.4f}, Case{3, 4.8f}, Case{6, 9.6f}}) {
    ResetEffectTasks();
    Targets t(65, {D3DXVECTOR3(0.0f, 0.0f, 2.0f)}, c.level);
    auto* flash = dynamic_cast<CLightFlash*>(CreateEffectById(&t.request));
    ASSERT_TRUE(flash && flash->m_pLight) << c.level;
    EXPECT_FLOAT_EQ(flash->m_pLight->m_Radius, c.radius) << c.level;
    auto pillars = TasksOf<CPillarRings>();
    ASSERT_EQ(pillars.size(), 1u);
    EXPECT_FLOAT_EQ(pillars[0]->m_Scale, c.radius / 1.6f);
  }
}

// Rows of each placement with a probe in place of the creator, recording its calls.
struct Probe : CEffectTask {
  explicit Probe(const EffectCall& c)
      : CEffectTask(kEffectLayerControl), call(c), position(*c.position), source(c.source ? *c.source : D3DXVECTOR3()) {}
  bool Update(float) override { return true; }
  EffectCall call;
  D3DXVECTOR3 position, source;
};
CEffectTask* MakeProbe(const EffectCall& c) { return new Probe(c); }

TEST_F(EffectRequestTest, EachPlacementCallsTheRowsCreatorWhereItSays) {
  Targets t(9, kThree);
  t.request.flag = 1;
  const D3DXVECTOR3 caster = t.caster;

  // First target: one effect, the others ignored, the flag passed.
  EffectIdRow first{9, EffectPlacement::kFirstTarget, MakeProbe};
  auto* made = dynamic_cast<Probe*>(CreateEffectWithRow(&t.request, &first));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TasksOf<Probe>().size(), 1u);
  EXPECT_EQ(made->position, kThree[0]);
  EXPECT_EQ(made->call.flag, 1u);

  // Per target from the caster: the caster with every target, the last flag on the last.
  ResetEffectTasks();
  EffectIdRow fromCaster{8, EffectPlacement::kPerTargetFromCaster, MakeProbe};
  made = dynamic_cast<Probe*>(CreateEffectWithRow(&t.request, &fromCaster));
  auto probes = TasksOf<Probe>();
  ASSERT_EQ(probes.size(), 3u);
  int lasts = 0;
  for (Probe* p : probes) {
    EXPECT_EQ(p->source, caster);
    lasts += p->call.last ? 1 : 0;
  }
  EXPECT_EQ(lasts, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->call.last);
  EXPECT_EQ(made->position, kThree[2]);

  // Per target, then at the caster: two targets give three effects, argument 0 at the targets
  // (as per target: the last flag at the last one only) and 1 at the caster, which has the last
  // flag too and is answered.
  ResetEffectTasks();
  Targets two(18, {kThree[0], kThree[1]});
  EffectIdRow chant{18, EffectPlacement::kPerTargetThenCaster, MakeProbe};
  made = dynamic_cast<Probe*>(CreateEffectWithRow(&two.request, &chant));
  probes = TasksOf<Probe>();
  ASSERT_EQ(probes.size(), 3u);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->position, two.caster);
  EXPECT_EQ(made->call.argument, 1);
  EXPECT_TRUE(made->call.last);
  for (Probe* p : probes)
    if (p != made) {
      EXPECT_EQ(p->call.argument, 0);
      EXPECT_EQ(p->call.last, p->position == kThree[1]) << "only the last target has the flag";
    }

  // Without a caster the caster forms have nothing to start from.
  ResetEffectTasks();
  two.request.sourceCount = 0;
  EXPECT_EQ(CreateEffectWithRow(&two.request, &chant), nullptr);
  EXPECT_EQ(CreateEffectWithRow(&two.request, &fromCaster), nullptr);
  EXPECT_FALSE(HasEffectTasks());
}

TEST_F(EffectRequestTest, PreloadingKeepsTheHitPicturesUntilTheReset) {
  PreloadBattleEffectTextures();
  const auto& kept = GetEffectPreloadTextures().Textures();
  EXPECT_EQ(kept.size(), 5u);
  ResetEffectTasks();
  EXPECT_TRUE(GetEffectPreloadTextures().Textures().empty());
}

// Sounds: a request sounds once, however many targets it has.
class EffectRequestSoundTest : public EffectSoundTest {
 protected:
  // The mix of the next half second.
  std::vector<int16_t> Heard() { return soundtest::Mix(22050); }
  static bool Silent(const std::vector<int16_t>& mix) {
    return std::all_of(mix.begin(), mix.end(), [](int16_t s) { return s == 0; });
  }
};

TEST_F(EffectRequestSoundTest, APerTargetIdSoundsOnceForSeveralTargets) {
  g_Main.SoundVolume = 5000;
  Targets t(64, kThree);  // hit kind 7: "ef802" and "ef082"
  ASSERT_NE(CreateEffectById(&t.request), nullptr);
  EXPECT_EQ(TasksOf<CDoubleRing>().size(), 3u);
  const std::vector<int16_t> request = Heard();
  ASSERT_FALSE(Silent(request));
  PlaySe("ef802", 100);
  PlaySe("ef082", 100);
  EXPECT_EQ(Heard(), request) << "the two sounds once each";

  // Kinds 1, 2, 3, 9 and 10 have no last flag: kind 10 sounds at each target.
  ResetEffectTasks();
  Targets sparks(69, {kThree[0], kThree[1]});
  CreateEffectById(&sparks.request);
  const std::vector<int16_t> twice = Heard();
  PlaySe("ef103", 100);
  PlaySe("ef103", 100);
  EXPECT_EQ(Heard(), twice);
  PlaySe("ef103", 100);
  EXPECT_NE(Heard(), twice);
}

}  // namespace
