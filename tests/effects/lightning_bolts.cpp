// Lightning bolts: the automatic segment count and amplitude, the curve and its displacement,
// crackling and freezing, the fade over the life, the ribbon on the screen (its width, tapered
// ends, an empty drawn range); the burst's ticks, reach and limit; the walker's hops (retried
// until one lands inside its disc) and its end; the glow sparks' random flicker.
#include <cmath>
#include <tuple>
#include <vector>

#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/sprite_batch.h"
#include "effects/lightning_bolts.h"
#include "support/scripted_random.h"

namespace {

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

uint32_t AlphaOf(uint32_t argb) { return argb >> 24; }

using LightningBoltTest = EffectTest;

struct AutoCase {
  D3DXVECTOR3 start, control, end;
  float width;
  bool jitter;
  float amplitude;  // given
  int32_t segments;  // given
  int32_t wantSegments;
  float wantAmplitude;
};

TEST_F(LightningBoltTest, AThunderBoltsCountAndAmplitudeFollowItsLengthAndWidth) {
  const D3DXVECTOR3 o(0.0f, 0.0f, 0.0f);
  const AutoCase cases[] = {
      // Length 50, width 1: 50 / 1 / 5 = 10 segments, amplitude 50 x 1 / 10 = 5.
      {o, D3DXVECTOR3(0, 25, 0), D3DXVECTOR3(0, 50, 0), 1.0f, true, 0.0f, 0, 10, 5.0f},
      // A bent bolt: 30 + 40 = 70 long at width 2: 7 segments, amplitude 14.
      {o, D3DXVECTOR3(30, 0, 0), D3DXVECTOR3(30, 40, 0), 2.0f, false, 0.0f, 0, 7, 14.0f},
      // Given values stand; a count above 32 becomes 32, a negative one 1.
      {o, D3DXVECTOR3(0, 25, 0), D3DXVECTOR3(0, 50, 0), 1.0f, true, 2.5f, 6, 6, 2.5f},
      {o, D3DXVECTOR3(0, 25, 0), D3DXVECTOR3(0, 50, 0), 1.0f, true, 0.0f, 40, 32, 5.0f},
      {o, D3DXVECTOR3(0, 25, 0), D3DXVECTOR3(0, 50, 0), 1.0f, true, 0.0f, -3, 1, 5.0f},
      // 3 long at width 1: 0.6 truncates to 0 segments, which the rebuild makes 1.
      {o, D3DXVECTOR3(0, 1.5f, 0), D3DXVECTOR3(0, 3, 0), 1.0f, true, 0.0f, 0, 1, 0.3f},
      // A zero width asks for endless segments: the most there are.
      {o, D3DXVECTOR3(0, 1.5f, 0), D3DXVECTOR3(0, 3, 0), 0.0f, true, 0.0f, 0, 32, 0.0f},
  };
  for (const AutoCase& c : cases) {
    auto* bolt = new CThunderBolt(1.0f, c.start, c.control, c.end, c.width, c.jitter, c.amplitude, c.segments);
    EXPECT_EQ(bolt->m_Segments, c.wantSegments) << c.wantSegments;
    EXPECT_EQ(bolt->m_BuiltSegments, c.wantSegments);
    EXPECT_FLOAT_EQ(bolt->m_Jitter, c.wantAmplitude);
    EXPECT_FLOAT_EQ(bolt->m_JitterInterval, c.jitter ? 0.03f : 0.0f);
    EXPECT_EQ(bolt->m_Layer, kEffectLayerAdd);
    EXPECT_NE(bolt->m_pTexture, nullptr) << "thunder_00";
    delete bolt;
  }
  // A plain bolt builds nothing until its first rebuild, then clamps its count there.
  CLightningBolt plain(o, D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(10, 0, 0), 1.0f, 0.0f, 0, 0.0f);
  EXPECT_EQ(plain.m_BuiltSegments, -1);
  EXPECT_EQ(plain.m_Color, 0xFFFFFFFFu);
  EXPECT_EQ(plain.m_EndColor, 0xFF3232FAu);
  EXPECT_EQ(plain.m_Rect, EffectRect(0.0f, 0.0f, 0.25f, 0.25f));
  plain.Rebuild(0.0f);
  EXPECT_EQ(plain.m_Segments, 1);
  plain.m_Segments = 33;
  plain.Rebuild(0.0f);
  EXPECT_EQ(plain.m_Segments, 32);
  EXPECT_EQ(plain.m_BuiltSegments, 32);
}

TEST_F(LightningBoltTest, TheCurveRunsFromStartThroughTheBezierPointsToTheEnd) {
  // A = control - start = (10, 10, 0), B = end - control = (10, -10, 0), B - A = (0, -20, 0):
  // point(t) = start + 2 A t + (B - A) t^2.
  CLightningBolt bolt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 0), D3DXVECTOR3(20, 0, 0), 1.0f, 0.0f, 4, 0.0f);
  bolt.Rebuild(0.0f);
  const D3DXVECTOR3 want[5] = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 3.75f, 0), D3DXVECTOR3(10, 5, 0),
                               D3DXVECTOR3(15, 3.75f, 0), D3DXVECTOR3(20, 0, 0)};
  for (int i = 0; i <= 4; ++i) {
    EXPECT_NEAR(bolt.m_Curve[i].x, want[i].x, 1e-5f) << i;
    EXPECT_NEAR(bolt.m_Curve[i].y, want[i].y, 1e-5f) << i;
    EXPECT_EQ(bolt.m_Points[i], bolt.m_Curve[i]) << "no amplitude, no displacement";
  }
  // With an amplitude the inner points leave the curve by up to it; the ends stay.
  bolt.m_Jitter = 2.0f;
  float largest = 0.0f;
  for (int round = 0; round < 50; ++round) {
    bolt.Rebuild(0.0f);
    EXPECT_EQ(bolt.m_Points[0], D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(bolt.m_Points[4], D3DXVECTOR3(20, 0, 0));
    for (int i = 1; i < 4; ++i) {
      const D3DXVECTOR3 off = bolt.m_Points[i] - bolt.m_Curve[i];
      largest = std::max(largest, D3DXVec3Length(&off));
    }
  }
  EXPECT_LE(largest, 2.0f + 1e-5f);
  EXPECT_GT(largest, 1.0f);
  // Every rebuild slides the strip down the texture, keeping its height.
  EXPECT_NEAR(bolt.m_Rect.bottom - bolt.m_Rect.top, 0.25f, 1e-4f);
  EXPECT_GT(bolt.m_Rect.top, 5.0f);
}

TEST_F(LightningBoltTest, ABoltCracklesEveryThreeHundredthsUntilItsLastFifthAndFadesOut) {
  const D3DXVECTOR3 start(0, 10, 4), end(0, 0, 4);
  // Without jitter the first shape stays for the whole life.
  auto* still = new CThunderBolt(1.0f, start, (start + end) * 0.5f, end, 1.0f, false, 0.0f, 0);
  const D3DXVECTOR3 shape = still->m_Points[1];
  for (int i = 0; i < 30; ++i) EffectsFrame(0.02f);
  ASSERT_EQ(TasksOf<CThunderBolt>().size(), 1u);
  EXPECT_EQ(still->m_Points[1], shape);
  ResetEffectTasks();

  auto* bolt = new CThunderBolt(1.0f, start, (start + end) * 0.5f, end, 1.0f, true, 0.0f, 0);
  const D3DXVECTOR3 first = bolt->m_Points[1];
  EffectsFrame(0.02f);  // its first update: step 0
  EffectsFrame(0.02f);  // 0.02: still in the first 0.03 s
  EXPECT_EQ(bolt->m_Points[1], first);
  EffectsFrame(0.02f);  // 0.04: a new shape
  EXPECT_NE(bolt->m_Points[1], first);
  // The alpha of the body and the end colour at fractions of the life (255 (1 - t) truncated).
  const struct {
    float age;
    uint32_t alpha;
    float interval;
  } steps[] = {{0.25f, 191, 0.03f}, {0.5f, 127, 0.03f}, {0.75f, 63, 0.03f}, {0.875f, 31, 0.0f}, {1.0f, 0, 0.0f}};
  for (const auto& s : steps) {
    bolt->m_Elapsed = s.age;
    EXPECT_TRUE(bolt->Update(0.0f)) << s.age;
    EXPECT_EQ(AlphaOf(bolt->m_Color), s.alpha) << s.age;
    EXPECT_EQ(AlphaOf(bolt->m_EndColor), s.alpha) << s.age;
    EXPECT_EQ(bolt->m_Color & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(bolt->m_JitterInterval, s.interval) << s.age;
  }
  // Frozen: no new shape any more; gone just past its life.
  const D3DXVECTOR3 last = bolt->m_Points[1];
  bolt->m_Elapsed = 0.95f;
  bolt->Update(0.1f);
  EXPECT_EQ(bolt->m_Points[1], last);
  bolt->m_Elapsed = 1.001f;
  EXPECT_FALSE(bolt->Update(0.0f));
}

TEST_F(LightningBoltTest, TheRibbonIsTheBoltsWidthOnTheScreenAndClosesToItsTaperedEnds) {
  // A straight horizontal bolt across the view at one depth, untextured and white.
  const D3DXVECTOR3 a(-4, 2, 4), b(4, 2, 4);
  auto* bolt = new CLightningBolt(a, (a + b) * 0.5f, b, 0.3f, 0.0f, 8, 0.0f);
  bolt->Rebuild(0.0f);
  bolt->m_Rect = EffectRect(0.0f, 0.0f, 0.25f, 0.25f);
  EffectsFrame(1.0f / 60.0f);
  const std::vector<uint32_t> px = ReadBack();
  // The ribbon's thickness in the screen's middle column against the bolt's width of 0.3 at that
  // depth, measured by projecting the width sideways.
  const CD3DXInfo* info = CD3DXInfo::Instance();
  auto screenX = [&](const D3DXVECTOR3& p) {
    D3DXVECTOR4 c;
    D3DXVec3Transform(&c, &p, &info->GetViewProjection());
    return (c.x / c.w + 1.0f) * info->GetHalfWidth();
  };
  const float want = screenX(D3DXVECTOR3(0.3f, 2, 4)) - screenX(D3DXVECTOR3(-0.3f, 2, 4));
  int lit = 0;
  for (int y = 0; y < EffectStage::kHeight; ++y)
    if (Red(At(px, EffectStage::kWidth / 2, y)) > 128) ++lit;
  EXPECT_NEAR((float)lit, want, 2.0f);
  EXPECT_GT(want, 8.0f);

  // Tapered: the first and last points are single points in the end colour with the middle u;
  // the points between carry the body colour with the rectangle's edges.
  bolt->m_Tapered = 1;
  EffectsFrame(0.0f);
  const EffectVertex* v = GetLightningVertices();
  for (int end : {0, 8}) {
    EXPECT_EQ(v[2 * end].x, v[2 * end + 1].x) << end;
    EXPECT_EQ(v[2 * end].y, v[2 * end + 1].y) << end;
    EXPECT_EQ(v[2 * end].diffuse, 0xFF3232FAu);
    EXPECT_FLOAT_EQ(v[2 * end].u, 0.125f);
  }
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(v[2 * i].diffuse, 0xFFFFFFFFu) << i;
    EXPECT_FLOAT_EQ(v[2 * i].u, 0.0f);
    EXPECT_FLOAT_EQ(v[2 * i + 1].u, 0.25f);
    EXPECT_NEAR(v[2 * i].v, 0.25f * (float)i, 1e-5f) << "the strip repeats once a segment";
    EXPECT_NEAR(std::fabs(v[2 * i].y - v[2 * i + 1].y), want, 1.0f);
  }
  // An empty drawn range draws nothing; an unbuilt bolt nothing and says so.
  bolt->m_FirstDrawn = 5;
  bolt->m_LastDrawn = 5;
  EXPECT_EQ(EffectsFrame(0.0f).draws, 0u);
  EXPECT_TRUE(bolt->Draw());
  CLightningBolt unbuilt(a, a, b, 0.3f, 0.0f, 8, 0.0f);
  EXPECT_FALSE(unbuilt.Draw());
}

TEST_F(LightningBoltTest, ASkyBoltFallsFortyUnitsOntoItsPoint) {
  const D3DXVECTOR3 point(1, 0, 4);
  CThunderBolt* bolt = SpawnSkyBolt(point, 1.0f, false);
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->m_Start, D3DXVECTOR3(1, 40, 4));
  EXPECT_EQ(bolt->m_Control, D3DXVECTOR3(1, 20, 4));
  EXPECT_EQ(bolt->m_End, point);
  EXPECT_FLOAT_EQ(bolt->m_Lifetime, 0.7f);
  EXPECT_EQ(bolt->m_Segments, 8);  // 40 / 1 / 5
  EXPECT_FLOAT_EQ(bolt->m_Jitter, 4.0f);
  EXPECT_EQ(bolt->m_Tapered, 0);
}

TEST_F(LightningBoltTest, ABurstThrowsABoltATickReachingFurtherOutUpToSixteen) {
  const D3DXVECTOR3 centre(0, 1, 4);
  CLightningBurst* burst = CreateLightningBurst(1.0f, centre, 10.0f, 0.5f);
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->m_Limit, 16u);
  EffectsFrame(0.03f);  // first update: step 0, nothing
  EXPECT_TRUE(TasksOf<CThunderBolt>().empty());
  // One step covering two ticks (0 to 0.06 s of age) throws two bolts, reaching 0.06^(1/4) x 10.
  EffectsFrame(0.06f);
  auto bolts = TasksOf<CThunderBolt>();
  ASSERT_EQ(bolts.size(), 2u);
  for (CThunderBolt* b : bolts) {
    const D3DXVECTOR3 reach = b->m_End - centre;
    EXPECT_NEAR(D3DXVec3Length(&reach), 4.9492f, 1e-3f);
    EXPECT_EQ(b->m_Start, centre);
    EXPECT_EQ(b->m_Tapered, 1);
    EXPECT_GE(b->m_Width, 0.3f);
    EXPECT_LE(b->m_Width, 0.5f);
    EXPECT_GE(b->m_Jitter, 0.9f);
    EXPECT_LE(b->m_Jitter, 1.1f);
    EXPECT_GE(b->m_Segments, 5);
    EXPECT_LE(b->m_Segments, 8);
  }
  // Four sparks with each bolt.
  ASSERT_NE(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd)->SpriteCount(), 8u);
  // It stops at sixteen bolts, after 0.48 s of ticks.
  int frames = 0;
  while (!TasksOf<CLightningBurst>().empty() && frames < 100) EffectsFrame(0.03f), ++frames;
  // Fourteen more steps of one tick each; every bolt still lives (0.7 s).
  EXPECT_EQ(frames, 14);
  EXPECT_EQ(TasksOf<CThunderBolt>().size(), 16u);
}

TEST_F(LightningBoltTest, AWalkerRetriesAHopThatLandsOutsideItsDisc) {
  const D3DXVECTOR3 origin(0, 0, 0), first(8, 0, 0);
  auto* walker = new CLightningWalker(2.0f, origin, 10.0f, first);
  EXPECT_EQ(walker->m_Current, origin);
  EXPECT_EQ(walker->m_Next, first);
  // Four arcs for the first hop, each 0.28 to 0.42 s; the pause is 0.3 to 0.5 of one on average.
  EXPECT_EQ(TasksOf<CThunderBolt>().size(), 4u);
  EXPECT_GE(walker->m_Pause, 0.3f * 0.28f);
  EXPECT_LE(walker->m_Pause, 0.5f * 0.42f);
  walker->m_Pause = 0.0f;  // hop at the next update
  {
    // The first try goes along +x by the whole radius, to 18: outside. The second goes along
    // -x by 0.3 of the radius, to 5: inside.
    ScriptedRandom script({0u, 0xFFFFFFFFu, 0x80000000u, 0u}, 0x40000000u);
    EXPECT_TRUE(walker->Update(0.01f));
    EXPECT_GE(script.Drawn(), 4u);
  }
  EXPECT_EQ(walker->m_Current, first);
  EXPECT_NEAR(walker->m_Next.x, 5.0f, 1e-4f);
  EXPECT_NEAR(walker->m_Next.z, 0.0f, 1e-4f);
  // The hop: four more arcs and a bolt from the sky onto the point it left.
  auto bolts = TasksOf<CThunderBolt>();
  EXPECT_EQ(bolts.size(), 9u);
  int sky = 0;
  for (CThunderBolt* b : bolts)
    if (b->m_Start == D3DXVECTOR3(8, 40, 0) && b->m_End == first) ++sky;
  EXPECT_EQ(sky, 1);
  // Stranded beyond twice its radius, a walker has nowhere to hop and ends.
  auto* stranded = new CLightningWalker(2.0f, origin, 10.0f, D3DXVECTOR3(25, 0, 0));
  stranded->m_Pause = 0.0f;
  EXPECT_FALSE(stranded->Update(0.01f));
  delete stranded;
}

TEST_F(LightningBoltTest, AWalkerEndsWhenAPauseRunsOutAfterItsDuration) {
  new CLightningWalker(0.3f, D3DXVECTOR3(0, 0, 4), 10.0f, D3DXVECTOR3(5, 0, 4));
  double age = 0.0;
  while (!TasksOf<CLightningWalker>().empty() && age < 5.0) {
    EffectsFrame(1.0f / 60.0f);
    age += 1.0 / 60.0;
  }
  EXPECT_GE(age, 0.3);
  EXPECT_LE(age, 0.3 + 0.21 + 2.0 / 60.0);
}

TEST_F(LightningBoltTest, AGlowSparkFlickersAtRandomUnlessGivenAnEasing) {
  const D3DXVECTOR3 at(0, 1, 4);
  // Words: the two angles of the direction (0, 0: along +x), then the flicker's choices.
  const struct {
    std::vector<uint32_t> choices;
    EffectEase want;
  } cases[] = {
      {{1u}, EaseFlicker3},
      {{0u, 1u}, EaseFlicker4},
      {{0u, 0u}, EaseFlicker2},
  };
  for (const auto& c : cases) {
    ScriptedRandom script({0u, 0u}, 0u);
    for (uint32_t w : c.choices) script.Push(w);
    CEffectSprite* spark = SpawnGlowSpark("ball_02", 1.0f, at, 0.5f, 2.0f, 0xFF6464C8u, nullptr);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(script.Drawn(), 2u + c.choices.size());
    EXPECT_EQ(spark->m_AlphaTrack.ease, c.want);
    EXPECT_FLOAT_EQ(spark->m_AlphaTrack.p1, 1.0f);
    EXPECT_FLOAT_EQ(spark->m_InitAlpha, 0.0f);
    EXPECT_EQ(spark->m_Init.color, 0x006464C8u);
    EXPECT_EQ(spark->m_PositionTrack.p1, D3DXVECTOR3(2, 1, 4));
    EXPECT_EQ(spark->m_Layer, kEffectLayerAdd);
  }
  // A given easing draws nothing more; the trail form leaves copies behind.
  ScriptedRandom script({}, 0u);
  CTrailSprite* trail = SpawnTrailSpark("cross_00", 1.0f, at, 0.5f, 2.0f, 0x806464C8u, EaseFlicker10);
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(script.Drawn(), 2u);
  EXPECT_EQ(trail->m_AlphaTrack.ease, EaseFlicker10);
  EXPECT_NEAR(trail->m_AlphaTrack.p1, 128.0f / 255.0f, 1e-6f);
}

}  // namespace
