// The effect-id dispatcher: ids outside the table fall back to the grey puff at the first
// target, a per-target id makes one effect a target and sounds once, the centre of the targets,
// every id of the table makes its effect, and the placements of rows the table will hold.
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
#include "effects/summon_effects.h"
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
  // 0 and 80 lie outside 1..79, as does an id that wraps when 1 is taken from it; the first id
  // of 1..79 without a row, while the table has one, falls back too.
  std::vector<uint32_t> ids = {0u, 80u, 0xFFFFFFFFu};
  for (uint32_t id = 1; id <= kEffectIdCount; ++id)
    if (!FindEffectIdRow(id)) {
      ids.push_back(id);
      break;
    }
  for (uint32_t id : ids) {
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

TEST_F(EffectRequestTest, EveryIdOfTheTableMakesItsEffect) {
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
  struct Case {
    uint32_t id;
    Check check;
  };
  const Case cases[] = {
      {1, glow(0xFFC83232u)},       {4, glow(0xFFC86432u)},       {7, glow(0xFF969632u)},
      {10, glow(0xFF6464C8u)},      {13, glow(0xFF32C832u)},      {28, rising(0x64FFFFFFu)},
      {31, rising(0x64C86432u)},    {34, rising(0x646464C8u)},    {37, rising(0x64969632u)},
      {40, rising(0x64643296u)},    {43, rising(0x6432C832u)},    {32, falling(0x64C86432u)},
      {35, falling(0x646464C8u)},   {38, falling(0x64969632u)},   {41, falling(0x64643296u)},
      {44, falling(0x6432C832u)},
      // The hit effects answer the task each made last: kind 1's light flash, kinds 2 and 3's
      // tilted rings, 7 and 8's double ring, 4's flash, 5's puffs, 6's column, 9's wind rings
      // and 11's last smoke bloom.
      {60, is((CLightFlash*)nullptr)},   {61, is((CTiltedRings*)nullptr)},  {62, is((CTiltedRings*)nullptr)},
      {63, is((CDoubleRing*)nullptr)},   {64, is((CDoubleRing*)nullptr)},   {65, is((CLightFlash*)nullptr)},
      {66, is((CGreyPuffs*)nullptr)},    {67, rising(0x64FFFFFFu)},         {70, is((CWindRingEmitter*)nullptr)},
      {71, is((CSmokeBloom*)nullptr)},
      // The tweened-sprite chains answer their first sprite: the chants the caster's, the
      // tints by their colour index, the star crosses by their variant.
      {16, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite16*>(t); return s && s->m_ColourIndex == 0; }},
      {22, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite16*>(t); return s && s->m_ColourIndex == 1; }},
      {17, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite17*>(t); return s && s->m_ColourIndex == 0; }},
      {23, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite17*>(t); return s && s->m_ColourIndex == 1; }},
      {18, [](CEffectTask* t) {
         auto* s = dynamic_cast<CTweenSprite18*>(t);
         return s && s->m_ColourIndex == 0 && s->m_Kind == 1;
       }},
      {24, [](CEffectTask* t) {
         auto* s = dynamic_cast<CTweenSprite18*>(t);
         return s && s->m_ColourIndex == 1 && s->m_Kind == 1;
       }},
      {29, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite29*>(t); return s && s->m_Variant == 0; }},
      {30, [](CEffectTask* t) { auto* s = dynamic_cast<CTweenSprite29*>(t); return s && s->m_Variant == 1; }},
      {55, [](CEffectTask* t) {
         auto* s = dynamic_cast<CTweenSprite55*>(t);
         return s && s->m_Source == D3DXVECTOR3(0.0f, 1.0f, -5.0f) && s->m_Target == D3DXVECTOR3(0.0f, 1.0f, 2.0f);
       }},
      {74, is((CTweenSprite74*)nullptr)},
      {75, is((CTweenSprite75*)nullptr)},
      // Magic and techniques: ids 20 and 21 answer the part they add to id 19's crosses, id 58
      // its cross burst, the explosions the one on their layer.
      {2, is((CBlastMark*)nullptr)},     {3, is((CChargeBurst*)nullptr)},  {14, is((CWindBurst*)nullptr)},
      {15, is((CTornado*)nullptr)},      {19, is((CCrossBurst*)nullptr)},  {20, is((CPillarGlow*)nullptr)},
      {21, is((CSparkFountain*)nullptr)},
      {25, [](CEffectTask* t) { auto* m = dynamic_cast<CMagicCircle*>(t); return m && m->m_Mode == 0; }},
      {26, [](CEffectTask* t) { auto* m = dynamic_cast<CMagicCircle*>(t); return m && m->m_Mode == 1; }},
      {27, is((CSparkleRain*)nullptr)},  {33, is((CBallSwarm*)nullptr)},
      {36, [](CEffectTask* t) { auto* e = dynamic_cast<CExplosion*>(t); return e && e->m_SpriteLayer == 2; }},
      {39, [](CEffectTask* t) { auto* e = dynamic_cast<CExplosion*>(t); return e && e->m_SpriteLayer == 3; }},
      {42, is((CBallBurst42*)nullptr)},  {45, is((CBubbleStorm*)nullptr)}, {48, is((CStormCloud*)nullptr)},
      {58, is((CCrossBurst*)nullptr)},   {68, is((CSmokeThrow*)nullptr)},
      // Lightning, ice and stone, the four summons and the armour pieces answer their
      // controllers (id 76 at level 0: the ring of pieces).
      {5, is((CStoneDrop*)nullptr)},      {6, is((CStoneSpikes*)nullptr)},      {8, is((CCasterLightning*)nullptr)},
      {9, is((CThunderStrike*)nullptr)},  {11, is((CIceCrystal*)nullptr)},      {12, is((CIceField*)nullptr)},
      {46, is((CIvySummon*)nullptr)},     {47, is((CWaveSummon*)nullptr)},      {49, is((CIceRingSummon*)nullptr)},
      {50, is((CThunderStorm*)nullptr)},  {52, is((CStoneRiseSummon*)nullptr)}, {56, is((CThunderBurst*)nullptr)},
      {57, is((CStoneWindBurst*)nullptr)}, {76, is((CMononohuRing*)nullptr)},   {77, is((CMononohuStorm*)nullptr)},
  };
  size_t rows = 0;
  GetEffectIdTable(&rows);
  EXPECT_EQ(std::size(cases) + 1, rows);  // and 69 below
  for (const Case& c : cases) {
    ResetEffectTasks();
    Targets t(c.id, {D3DXVECTOR3(0.0f, 1.0f, 2.0f)});
    CEffectTask* made = CreateEffectById(&t.request);
    EXPECT_TRUE(made && c.check(made)) << "id " << c.id;
    EXPECT_TRUE(TasksOf<CFallbackPuff>().empty()) << "id " << c.id;
  }
  // Kind 10 keeps no task: its 48 sparks are its effect.
  ResetEffectTasks();
  Targets sparks(69, {D3DXVECTOR3(0.0f, 1.0f, 2.0f)});
  EXPECT_EQ(CreateEffectById(&sparks.request), nullptr);
  ASSERT_NE(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd)->SpriteCount(), 48u);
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

// Rows the table will hold for later effects, with a probe that records its calls.
struct Probe : CEffectTask {
  explicit Probe(const EffectCall& c)
      : CEffectTask(kEffectLayerControl), call(c), position(*c.position), source(c.source ? *c.source : D3DXVECTOR3()) {}
  bool Update(float) override { return true; }
  EffectCall call;
  D3DXVECTOR3 position, source;
};
CEffectTask* MakeProbe(const EffectCall& c) { return new Probe(c); }

TEST_F(EffectRequestTest, PlacementsOfTheRowsToCome) {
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
