// The armour-piece effects: ids 76 (levels 0, 1 and 2) and 77 run to their end at steps of 1/60
// and 1/15 s with their sounds at their moments; the emergence and the dropped piece's fall by
// hand-worked values; every level but 1 and 2 makes the ring, every target its own controller
// with only the last one sounding; the storm's 200 pieces of all seven kinds; a piece cut off
// at its plane and sunk into it (read back).
#include <cmath>

#include "effect_fixture.h"
#include "effect_id_runs.h"
#include "effects/framework/d3dx_info.h"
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
