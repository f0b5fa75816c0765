// The summon burst of id 53: the cut-in, the first stage's circles and marks, the second stage
// from its start near the world origin through the rings to the burst, at 60 and 15 frames a
// second (both run to their ends); the marks' fan; the flag; and two requests running two
// independent chains.
#include <cmath>

#include "chain_trace.h"
#include "effects/summon_cut_in.h"

namespace {

using SummonBurst53Test = ChainTest;

// Frame 0 is the request. The backdrop (first update in frame 1) fires after 61 steps at 1/60
// (frame 62) or 16 at 1/15 (frame 17): circle 1 and mark 9 come from 80 cos (1) units along -z;
// circle k and mark k + 8 come a frame after circle k - 1, each circle chiming "ef108" in its
// first update, a frame after it came (a sprite made in a frame's walk has its first update,
// with the full step, in the next frame). Circle 8 starts the second stage once older than 1.8 s (108 or 109 steps at
// 1/60, 27 or 28 at 1/15). The second stage's motes come one per frame, the sixth (b5) a frame
// after it came shakes the camera and opens ring b100.
//
// In all: the backdrop, 8 circles and 8 marks; 100 motes, 16 rings, 50 puffs (116 to 165), 49
// rings of pairs (167 to 215) with their 49 glints (216 to 264) and 50 streaks (266 to 315).
TEST_F(SummonBurst53Test, BothStagesRunToTheirEnds) {
  struct Case {
    float step;
    std::vector<TimelineRow> rows;
  };
  const std::vector<Case> cases = {
      {kStep60,
       {{0, 0, "+0"}, {62, 62, "+1"}, {62, 62, "+9"}, {63, 63, "ef108"}, {63, 63, "+2"}, {63, 63, "+10"},
        {69, 69, "+8"}, {69, 69, "+16"}, {70, 70, "ef108"}, {177, 178, "+b0"}, {178, 179, "+b1"},
        {183, 185, "shake 3 2"}, {183, 185, "+b100"}}},
      {kStep15,
       {{0, 0, "+0"}, {17, 17, "+1"}, {17, 17, "+9"}, {18, 18, "+2"}, {18, 18, "ef108"}, {24, 24, "+8"},
        {51, 52, "+b0"},
        {57, 59, "shake 3 2"}}},
  };
  for (const Case& c : cases) {
    ResetEffectTasks();
    const std::string what = "1/" + std::to_string((int)std::lround(1.0f / c.step));
    ChainTrace trace;
    ASSERT_NE(Request(53), nullptr);
    trace.Scan();
    // A sprite's age is 0 only after the frame it was made in (after frame 1 for the one made
    // before the first frame).
    int spawns53 = 0, spawns53B = 0;
    auto countNew = [&] {
      for (CTweenSprite53* s : LiveSprites<CTweenSprite53>()) spawns53 += s->m_Elapsed == 0.0f ? 1 : 0;
      for (CTweenSprite53B* s : LiveSprites<CTweenSprite53B>()) spawns53B += s->m_Elapsed == 0.0f ? 1 : 0;
    };
    int frame = 0;
    while (frame < 1000 && (frame == 0 || trace.AnyLive())) {
      EffectsFrame(c.step);
      ++frame;
      trace.Scan();
      countNew();
    }
    EXPECT_FALSE(trace.AnyLive()) << what;
    ExpectTimeline(trace, c.rows, what);
    EXPECT_EQ(spawns53, 17) << what;
    EXPECT_EQ(spawns53B, 100 + 16 + 50 + 49 + 49 + 50) << what;
    EXPECT_EQ(trace.Count("ef108"), 8) << what;
    EXPECT_EQ(trace.Count("ef104"), 3) << what;
    EXPECT_EQ(trace.Count("ef929"), 11) << what;
    EXPECT_EQ(trace.Count("ef078"), 16) << what;
    EXPECT_EQ(trace.Count("shake 3 2"), 1) << what;
    EXPECT_EQ(trace.Count("shake 3.5 2.5"), 1) << what;
    EXPECT_EQ(trace.Count("shake 4 2"), 1) << what;
    for (const char* never : {"+b166", "+b265", "+b316", "+17"}) EXPECT_EQ(trace.Count(never), 0) << what << never;
    // The rings open one after the other, the circle_21 rings after the last s_ring0 ring.
    const std::vector<int> ring107 = trace.FramesOf("+b107"), ring108 = trace.FramesOf("+b108");
    ASSERT_EQ(ring107.size(), 1u) << what;
    ASSERT_EQ(ring108.size(), 1u) << what;
    EXPECT_EQ(trace.FramesOf("shake 3.5 2.5"), ring108) << what;
    EXPECT_NEAR((ring108[0] - ring107[0]) * c.step, 1.5f, 2.0f * c.step) << what;
  }
}

// The circles fly in from 80 cos (1) along -z (circle 1), +z (circle 2) and a vertical ring of
// radius 40 (circle k + 1 from angle k - 2 radians); the second stage's first mote gathers into
// the world origin while its successors gather into the anchor.
TEST_F(SummonBurst53Test, CirclesComeFromTheirPlacesAndTheSecondStageStartsAtTheOrigin) {
  const D3DXVECTOR3 at = Target();
  const float d = 80.0f * std::cos(1.0f);
  CTweenSprite53* backdrop = CreateTweenEffect53(&at, 1);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->m_Textures.Textures().size(), 10u);
  for (int frame = 0; frame < 66; ++frame) EffectsFrame(kStep60);
  std::map<int, D3DXVECTOR3> starts;
  for (CTweenSprite53* s : LiveSprites<CTweenSprite53>()) starts[s->m_Stage] = s->m_Start.position;
  ASSERT_TRUE(starts.count(1) && starts.count(2) && starts.count(4) && starts.count(9) && starts.count(10));
  EXPECT_EQ(starts[1], at + D3DXVECTOR3(0, 0, -d));
  EXPECT_EQ(starts[9], starts[1]);
  EXPECT_EQ(starts[2], at + D3DXVECTOR3(0, 0, d));
  EXPECT_EQ(starts[10], starts[2]);
  const D3DXVECTOR3 ring = starts[4] - at;  // from circle 3: angle 1
  EXPECT_NEAR(ring.x, std::sin(1.0f) * 40.0f, 1e-4f);
  EXPECT_NEAR(ring.y, std::cos(1.0f) * 40.0f, 1e-4f);
  EXPECT_EQ(ring.z, 0.0f);

  ResetEffectTasks();
  CTweenSprite53B* first = StartTweenSprite53B(D3DXVECTOR3(0, 0, 0), at);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_End.position, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(first->m_Anchor, at);
  for (float v : {first->m_Start.position.x, first->m_Start.position.y, first->m_Start.position.z}) {
    EXPECT_GE(v, -30.0f);
    EXPECT_LE(v, 29.0f);
  }
  EffectsFrame(kStep60);
  EffectsFrame(kStep60);
  EffectsFrame(kStep60);
  for (CTweenSprite53B* s : LiveSprites<CTweenSprite53B>()) {
    if (s->m_Stage > 0) { EXPECT_EQ(s->m_End.position, at); }
  }
}

// The fan of marks: the first turning update (age 0, angle still 0.001) sets all three trails;
// after that trails 1 and 2 take the angle on the 3rd and 6th of every seven updates, trail 0
// never again.
TEST_F(SummonBurst53Test, TheMarksFanKeepsItsFirstTrailAndRefreshesTheOthers) {
  const D3DXVECTOR3 at = Target();
  CTweenSprite53* mark = SpawnTweenSprite53(at, at, at, 12);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->m_TrailCounter, -1);
  EXPECT_EQ(mark->m_Chain, 0u);
  std::vector<float> angles;
  for (int update = 0; update < 15; ++update) {
    EffectsFrame(kStep60);
    angles.push_back(mark->m_Angle);
  }
  // Updates 0..14; the counter after update u >= 1 runs 1..6, 0, 1..6, 0.
  EXPECT_EQ(mark->m_Trail[0], 0.001f);
  EXPECT_EQ(angles[0], 0.001f);
  EXPECT_EQ(mark->m_Trail[1], angles[10]);  // counter 3 again at update 10
  EXPECT_EQ(mark->m_Trail[2], angles[13]);  // counter 6 at update 13
  EXPECT_EQ(mark->m_TrailCounter, 0);       // update 14
  EXPECT_NEAR(angles[1] - angles[0], std::sqrt((1.0f / 60.0f) / 5.0f) * 0.3f, 1e-6f);
}

// Without the flag nothing is made; two requests run two chains of their own.
TEST_F(SummonBurst53Test, TwoRequestsRunIndependentChains) {
  const D3DXVECTOR3 at = Target();
  EXPECT_EQ(CreateTweenEffect53(&at, 0), nullptr);
  EXPECT_FALSE(HasEffectTasks());
  ASSERT_NE(Request(53, {Target(0)}), nullptr);
  for (int frame = 0; frame < 20; ++frame) EffectsFrame(kStep15);
  ASSERT_NE(Request(53, {Target(2)}), nullptr);
  int made[2] = {0, 0};
  for (int frame = 0; frame < 300 && HasEffectTasks(); ++frame) {
    EffectsFrame(kStep15);
    for (CTweenSprite53B* s : LiveSprites<CTweenSprite53B>())
      if (s->m_Elapsed == 0.0f) ++made[s->m_Anchor == Target(2) ? 1 : 0];
  }
  EXPECT_EQ(made[0], 314);
  EXPECT_EQ(made[1], 314);
}

}  // namespace
