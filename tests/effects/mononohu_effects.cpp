// The armour-piece effects: ids 76 (levels 0, 1 and 2) and 77 run to their end at steps of 1/60
// and 1/15 s with their sounds at their moments; the emergence and the dropped piece's fall by
// hand-worked values; every level but 1 and 2 makes the ring, every target its own controller
// with only the last one sounding; the storm's 200 pieces of all seven kinds; a piece cut off
// at its plane and sunk into it (read back).
#include <cmath>

#include "effect_fixture.h"
#include "effect_id_runs.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/sprite_batch.h"
#include "effects/mononohu_effects.h"

namespace {

using namespace effect_runs;

const IdRun kRuns[] = {
    // The ring: the eight pieces at once, the middle piece at 0.6 s with its cloud (1 s).
    {76, 0, 1.6, Join({At(0.0, {"ef051"}), At(0.6, {"ef021", "ef803"})})},
    // The dropped piece lands at 0.6 s; its cloud lives 1 s.
    {76, 1, 1.6, At(0.6, {"ef021", "ef060", "ef803"})},
    // The sweep: blood until 1.02 s, each living 0.6 to 0.8 s; "ef021" every 0.2 s.
    {76, 2, 1.6, {}, {"ef021"}, 4, 6},
    // The storm's light: 0.1 + 0.7 + 0.3.
    {77, 0, 1.1, Join({At(0.0, {"ef021", "ef051", "ef061", "ef803"}), At(0.1, {"ef021"}), At(0.2, {"ef021"})})},
};

class MononohuIdRunTest : public EffectTest, public ::testing::WithParamInterface<std::tuple<IdRun, float>> {};

TEST_P(MononohuIdRunTest, RunsToItsEndWithItsSoundsAtTheirMoments) {
  RunToEnd(std::get<0>(GetParam()), std::get<1>(GetParam()), [&](float step) { EffectsFrame(step); });
}

INSTANTIATE_TEST_SUITE_P(EveryId, MononohuIdRunTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Values(1.0f / 60.0f, 1.0f / 15.0f)),
                         IdRunName);

using MononohuEffectTest = EffectTest;

TEST(MononohuEasingTest, EmergenceAndTheDropsFall) {
  const struct {
    float u, in, out, want;
  } emergence[] = {
      {0.0f, 0.3f, 0.7f, 0.0f},        {0.15f, 0.3f, 0.7f, 0.70710678f}, {0.3f, 0.3f, 0.7f, 1.0f},
      {0.5f, 0.3f, 0.7f, 1.0f},        {0.85f, 0.3f, 0.7f, 0.70710678f}, {1.0f, 0.3f, 0.7f, 0.0f},
      {0.25f, 0.5f, 0.5f, 0.70710678f}, {0.5f, 0.5f, 0.5f, 1.0f},         {0.75f, 0.5f, 0.5f, 0.70710678f},
  };
  for (const auto& e : emergence)
    EXPECT_NEAR(MononohuEmergence(e.u, e.in, e.out), e.want, 1e-5f) << e.u << " " << e.in << " " << e.out;
  const struct {
    float x, want;
  } drop[] = {{0.0f, 0.0f}, {0.2f, 0.25f}, {0.4f, 1.0f}, {0.6f, 1.0f}, {0.8f, 1.0f}, {0.9f, 1.075f}, {1.0f, 1.3f}};
  for (const auto& d : drop) EXPECT_NEAR(EaseDropOvershoot(d.x), d.want, 1e-5f) << d.x;
  D3DXVECTOR3 lo, hi;
  EXPECT_TRUE(MononohuBounds(6, &lo, &hi));
  EXPECT_NEAR(hi.y - lo.y, 62.3279f, 1e-3f);  // the tallest piece
  EXPECT_FALSE(MononohuBounds(7, &lo, &hi));
  EXPECT_EQ(hi, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

// The blood sprites' rectangles: the four frames of row q of a 4 x 4 sheet, from frame 4q, over
// the sprite's life (frame = 3.5 x eased age, truncated), with the track's easing.
TEST(MononohuEasingTest, AtlasRowFramesWalksOneRowOfTheSheet) {
  const struct {
    int q;
    float age;
    EffectEase ease;
    float left, top;
  } cases[] = {
      {0, 0.0f, EaseLinear, 0.0f, 0.0f},    {0, 0.3f, EaseLinear, 0.25f, 0.0f},  // 1.05: frame 1
      {1, 0.6f, EaseLinear, 0.5f, 0.25f},   {2, 0.9f, EaseLinear, 0.75f, 0.5f},  // 2.1, 3.15
      {3, 0.99f, EaseLinear, 0.75f, 0.75f}, {3, 0.5f, EaseSquare, 0.0f, 0.75f},  // 0.875: frame 0
      {2, 0.8f, EaseSquare, 0.5f, 0.5f},                                          // 2.24: frame 2
  };
  for (const auto& c : cases) {
    EffectRect r(9.0f, 9.0f, 9.0f, 9.0f);
    AtlasRowFrames(&r, FullTextureRect(), c.age * 2.0f, 2.0f, c.ease, EffectRect((float)(4 * c.q), 0.0f, 0.0f, 0.0f),
                   EffectRect());
    EXPECT_EQ(r, EffectRect(c.left, c.top, c.left + 0.25f, c.top + 0.25f)) << c.q << " " << c.age;
  }
}

// The sweep (level 2) bleeds from 0.18 s to 1.02 s, a sprite every 0.01 s: "blood_00" 2
// above the target on layer 1 with the depth test, of kind q = 0..3: half size 0.7 to 1.3 x
// half of (1.5, 1.0, 2.1, 1.4)[q], pivot (c, c) with c in [0, 1] for even q and (0, 1 + c) with
// c in [0.5, 1.5] for odd q, alpha 90..119 for q < 2 and 120..159 above, growing 3.5 to 5
// times by x^(1/4), fading (0.6, 0.7), its rectangles the frames of row q.
TEST_F(MononohuEffectTest, TheSweepBleedsSpritesOfFourKinds) {
  ASSERT_NE(Request(76, 0, 2, 1), nullptr);
  const D3DXVECTOR3 at = kTargets[0] + D3DXVECTOR3(0.0f, 2.0f, 0.0f);
  const float kBase[4] = {1.5f, 1.0f, 2.1f, 1.4f};
  int seen[4] = {}, total = 0;
  for (int frame = 0; frame < 70; ++frame) {
    EffectsFrame(1.0f / 60.0f);
    CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerOverlay);
    for (size_t i = 0; batch && i < batch->SlotCount(); ++i) {
      CEffectSprite* b = batch->SpriteAt(i);
      // Each sprite once, after its first update (step 0).
      if (!b || !(b->m_Flags & kEffectSpriteUpdated) || b->m_Elapsed != 0.0f) continue;
      ++total;
      EXPECT_EQ(b->m_RectTrack.combine, AtlasRowFrames);
      EXPECT_EQ(b->m_RectTrack.ease, EaseLinear);
      const int q = (int)b->m_RectTrack.p1.left / 4;
      ASSERT_GE(q, 0);
      ASSERT_LT(q, 4);
      EXPECT_EQ(b->m_RectTrack.p1.left, 4.0f * (float)q);
      ++seen[q];
      EXPECT_EQ(b->m_Init.position, at);
      EXPECT_EQ(b->m_DepthTest, 1);
      EXPECT_GE(b->m_Lifetime, 0.6f);
      EXPECT_LE(b->m_Lifetime, 0.8f);
      const float s = b->m_Init.size.x;
      EXPECT_EQ(b->m_Init.size.y, s);
      EXPECT_GE(s, 0.7f * kBase[q] * 0.5f - 1e-5f) << q;
      EXPECT_LE(s, 1.3f * kBase[q] * 0.5f + 1e-5f) << q;
      const D3DXVECTOR2 pivot = b->m_Init.pivot;
      if (q % 2 == 0) {
        EXPECT_EQ(pivot.x, pivot.y) << q;
        EXPECT_GE(pivot.x, 0.0f);
        EXPECT_LE(pivot.x, 1.0f);
      } else {
        EXPECT_EQ(pivot.x, 0.0f) << q;
        EXPECT_GE(pivot.y, 1.5f);
        EXPECT_LE(pivot.y, 2.5f);
      }
      const uint32_t alpha = b->m_Init.color >> 24;
      EXPECT_EQ(b->m_Init.color & 0xFFFFFFu, 0xFFFFFFu);
      EXPECT_GE(alpha, q < 2 ? 90u : 120u) << q;
      EXPECT_LT(alpha, q < 2 ? 120u : 160u) << q;
      EXPECT_GE(b->m_SizeTrack.p1.x, 3.5f * s - 1e-4f);
      EXPECT_LE(b->m_SizeTrack.p1.x, 5.0f * s + 1e-4f);
      EXPECT_EQ(b->m_SizeTrack.ease, EaseRoot4);
      EXPECT_EQ(b->m_AlphaTrack.p1, 0.6f);
      EXPECT_EQ(b->m_AlphaTrack.p2, 0.7f);
      // Its first frame: frame 4q, the left of row q.
      EXPECT_EQ(b->m_Cur.rect, EffectRect(0.0f, 0.25f * (float)q, 0.25f, 0.25f * (float)q + 0.25f));
    }
  }
  // 0.84 s of spurts every 0.01 s: a step of 1/60 s holds one interval and a part, which
  // makes one spurt (whole intervals only), so about 0.84 x 60 = 50 of them.
  EXPECT_GE(total, 49);
  EXPECT_LE(total, 53);
  for (int q = 0; q < 4; ++q) EXPECT_GT(seen[q], 5) << q;
  EXPECT_TRUE(TasksOf<CMononohuSweep>().empty()) << "ended at 1.02 s";
}

TEST_F(MononohuEffectTest, EveryLevelButOneAndTwoMakesTheRingAndOnlyTheLastTargetSounds) {
  const struct {
    int32_t level;
    bool (*is)(CEffectTask*);
  } cases[] = {
      {0, [](CEffectTask* t) { return dynamic_cast<CMononohuRing*>(t) != nullptr; }},
      {1, [](CEffectTask* t) { return dynamic_cast<CMononohuDrop*>(t) != nullptr; }},
      {2, [](CEffectTask* t) { return dynamic_cast<CMononohuSweep*>(t) != nullptr; }},
      {3, [](CEffectTask* t) { return dynamic_cast<CMononohuRing*>(t) != nullptr; }},
      {-1, [](CEffectTask* t) { return dynamic_cast<CMononohuRing*>(t) != nullptr; }},
  };
  for (const auto& c : cases) {
    ResetEffectTasks();
    ASSERT_NE(Request(76, 0, c.level), nullptr);
    size_t controllers = 0;
    for (CEffectTask* t : GetEffectTaskList().slots)
      if (t && t->m_Layer == kEffectLayerControl) {
        EXPECT_TRUE(c.is(t)) << c.level;
        ++controllers;
      }
    EXPECT_EQ(controllers, 3u) << c.level;
  }
  ResetEffectTasks();
  Request(76);
  const auto rings = TasksOf<CMononohuRing>();
  ASSERT_EQ(rings.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rings[i]->m_Position, kTargets[i]);
    EXPECT_EQ(rings[i]->m_Last, i == 2 ? 1 : 0);
  }
  // Each target's first update: eight tilted pieces of its own round it.
  EffectsFrame(1.0f / 60.0f);
  EXPECT_EQ(TasksOf<CMononohuModel>().size(), 24u);
}

TEST_F(MononohuEffectTest, TheStormRaisesTwoHundredPiecesOfAllSevenKinds) {
  ASSERT_NE(Request(77), nullptr);
  const auto pieces = TasksOf<CMononohuModel>();
  ASSERT_EQ(pieces.size(), CMononohuStorm::kPieces);
  int kinds[kMononohuPieces] = {};
  for (CMononohuModel* p : pieces) {
    EXPECT_EQ(p->m_BasePosition, kCentre);
    EXPECT_FLOAT_EQ(p->m_Lifetime, 1.0f);
    EXPECT_EQ(p->m_Tilt, 1u);
    EXPECT_FLOAT_EQ(p->m_Emergence, 1.0f);
    EXPECT_NE(p->m_pModel, nullptr);
    for (int k = 0; k < kMononohuPieces; ++k) {
      D3DXVECTOR3 lo, hi;
      MononohuBounds(k, &lo, &hi);
      if (p->m_BoundsMax == hi) ++kinds[k];
    }
    // The plane goes through the centre, square to the piece's turned up axis.
    EXPECT_NEAR(D3DXPlaneDotCoord(&p->m_ClipPlane, &kCentre), 0.0f, 1e-4f);
    EXPECT_NEAR(p->m_ClipPlane.b, p->m_UpAxis.y, 1e-5f);
  }
  for (int k = 0; k < kMononohuPieces; ++k) EXPECT_GT(kinds[k], 5) << "piece " << k;
}

TEST_F(MononohuEffectTest, APieceShowsNothingBelowItsPlaneAndSinksIntoIt) {
  // Piece 0 (a flat plate, 20 units square at scale 1) at a fifth of its size, facing the
  // camera, drawn with its middle on the ground y = 1 (emergence off) or sunk by its emergence.
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f), still(0.0f, 0.0f, 0.0f);
  auto draw = [&](float clipAt, float emergence, float age, int* lowest) {
    ResetEffectTasks();
    auto* piece = new CMononohuModel(0, 1.0f, &at, &still, 0.2f, false);
    EXPECT_NE(piece->m_pModel, nullptr);
    piece->m_Emergence = emergence;
    const D3DXVECTOR3 point(0.0f, clipAt, 0.0f), up(0.0f, 1.0f, 0.0f);
    piece->SetClipPlane(&point, &up);
    piece->m_Elapsed = age;  // its first update is at step 0
    EffectsFrame(1.0f / 60.0f);
    const std::vector<uint32_t> px = ReadBack();
    int lit = 0;
    *lowest = -1;
    for (int y = 0; y < EffectStage::kHeight; ++y)
      for (int x = 0; x < EffectStage::kWidth; ++x)
        if ((At(px, x, y) & 0xFFFFFFu) != 0) ++lit, *lowest = y;
    return lit;
  };
  int lowWhole = 0, lowClipped = 0, lowSunk = 0;
  const int whole = draw(-100.0f, 0.0f, 0.5f, &lowWhole);
  const int clipped = draw(1.0f, 0.0f, 0.5f, &lowClipped);
  EXPECT_GT(whole, 500);
  EXPECT_GT(clipped, whole / 4);
  EXPECT_LT(clipped, whole * 3 / 4);
  // The clipped plate ends on the ground line in front of the target.
  const CD3DXInfo* info = CD3DXInfo::Instance();
  D3DXVECTOR4 c;
  const D3DXVECTOR3 front(0.0f, 1.0f, 4.0f - 0.8315f * 0.2f);
  D3DXVec3Transform(&c, &front, &info->GetViewProjection());
  EXPECT_NEAR((float)lowClipped, (1.0f - c.y / c.w) * info->GetHalfHeight(), 6.0f);
  EXPECT_GT(lowWhole, lowClipped + 20);
  // With its emergence the plate is all inside the ground at the start and end of its life,
  // and all out at mid-life.
  EXPECT_EQ(draw(1.0f, 1.0f, 0.0f, &lowSunk), 0);
  EXPECT_LT(draw(1.0f, 1.0f, 0.999f, &lowSunk), whole / 50);
  EXPECT_GT(draw(1.0f, 1.0f, 0.5f, &lowSunk), whole * 3 / 4);  // seen from a little higher
  EXPECT_NEAR(lowSunk, lowClipped, 6);
}

}  // namespace
