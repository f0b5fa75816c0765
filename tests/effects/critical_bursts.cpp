// The critical-hit bursts: stage, sound and shake timelines of ids 74 and 75 at 60 and 15
// frames a second, three targets of id 74 sounding once, the last ring's burst happening once,
// the rings' turns, and the ring-and-glint pairs sharing their size and colour.
#include <cmath>

#include "chain_trace.h"

namespace {

using CriticalBurstTest = ChainTest;

// Frame 0 is the request. A sprite made in frame f that waits for more than x seconds acts in
// frame f + n, n the steps whose float sum first passes x (1/60: 0.03 after 2, 0.05 after 3, 0.1
// after 7, 1.0 after 61, 1.5 after 91; 1/15: 0.03 and 0.05 after 1, 0.1 after 2, 1.0 after 16,
// 1.5 after 23); the requested sprite's first frame ages it by 0. First-update sounds come one
// frame after the sprite's making while nothing has ended, else in a range.
TEST_F(CriticalBurstTest, StagesSoundsAndShakesFollowTheirTimelines) {
  const std::vector<Timeline> cases = {
      // Id 74: the disc, the mark at once, after 1 s of the mark the burst: rings 3 to 51 and
      // glints 52 to 100 in pairs, puffs 102 to 151, a ring or a puff every 0.03 s.
      {74, kStep60,
       {{0, 0, "+0"}, {0, 0, "ef108"}, {1, 1, "+1"}, {62, 62, "+3"}, {62, 62, "+52"}, {62, 62, "+102"},
        {62, 62, "shake 3 3"}, {64, 64, "+4"}, {64, 64, "+53"}, {64, 64, "+103"}, {158, 158, "+51"},
        {158, 158, "+100"}, {160, 160, "+151"}, {63, 63, "ef803"}, {69, 69, "ef803"}, {122, 122, "-0"},
        {122, 122, "-1"}, {92, 92, "-3"}, {281, 281, "-151"}},
       150, {{"ef108", 2}, {"ef803", 17}, {"shake 3 3", 1}, {"+2", 0}, {"+101", 0}}},
      {74, kStep15,
       {{0, 0, "+0"}, {1, 1, "+1"}, {17, 17, "+3"}, {17, 17, "+52"}, {17, 17, "+102"}, {17, 17, "shake 3 3"},
        {18, 18, "+4"}, {65, 65, "+51"}, {65, 65, "+100"}, {66, 66, "+151"}, {18, 18, "ef803"}, {21, 21, "ef803"},
        {31, 31, "-0"}, {96, 96, "-151"}},
       150, {{"ef108", 2}, {"ef803", 17}, {"shake 3 3", 1}, {"+2", 0}}},
      // Id 75: motes one per frame (sounding at 0 and 20); at the 70th the shake and the first
      // ring; a ring every 0.1 s ("ef929b" as 103 and 106 start); 1.5 s after ring 107 the
      // burst: puffs 108 to 137 and pairs 139/188 to 187/236 every 0.05 s.
      {75, kStep60,
       {{0, 0, "+0"}, {1, 1, "ef104"}, {22, 22, "ef104"}, {2, 2, "+1"}, {71, 71, "+70"}, {72, 72, "+71"},
        {72, 72, "+100"}, {72, 72, "shake 4 3"}, {100, 100, "+99"}, {79, 79, "+101"}, {93, 93, "+103"},
        {93, 93, "ef929b"}, {114, 114, "+106"}, {114, 114, "ef929b"}, {121, 121, "+107"}, {212, 212, "+108"},
        {212, 212, "+139"}, {212, 212, "+188"}, {212, 212, "shake 4 4"}, {215, 215, "+109"}, {215, 215, "+141"},
        {215, 215, "+190"}, {215, 216, "ef803"}, {284, 284, "+187"}, {284, 284, "+236"}, {299, 299, "+137"},
        {31, 31, "-0"}, {283, 283, "-100"}, {332, 332, "-107"}, {420, 420, "-137"}},
       188, {{"ef104", 2}, {"ef929b", 2}, {"ef803", 8}, {"shake 4 3", 1}, {"shake 4 4", 1}, {"+138", 0}}},
      {75, kStep15,
       {{0, 0, "+0"}, {1, 1, "ef104"}, {21, 22, "ef104"}, {2, 2, "+1"}, {71, 71, "+70"}, {72, 72, "+100"},
        {72, 72, "shake 4 3"}, {74, 74, "+101"}, {78, 78, "ef929b"}, {84, 84, "ef929b"}, {86, 86, "+107"},
        {109, 109, "+108"}, {109, 109, "+139"}, {109, 109, "shake 4 4"}, {110, 110, "+109"}, {110, 110, "+141"},
        {133, 133, "+187"}, {133, 133, "+236"}, {138, 138, "+137"}, {139, 139, "-107"}, {168, 168, "-137"}},
       188, {{"ef104", 2}, {"ef929b", 2}, {"ef803", 8}, {"shake 4 3", 1}, {"shake 4 4", 1}}},
  };
  ExpectTimelines(cases, 500);
}

TEST_F(CriticalBurstTest, ThreeTargetsShakeThriceButOnlyTheLastSoundsAndKeepsThePictures) {
  ChainTrace trace;
  ASSERT_NE(Request(74, {Target(0), Target(1), Target(2)}), nullptr);
  trace.Scan();
  for (CTweenSprite74* s : LiveSprites<CTweenSprite74>()) {
    const bool last = s->m_Anchor == Target(2);
    EXPECT_EQ(s->m_Last, last ? 1u : 0u);
    EXPECT_EQ(s->m_Textures.Textures().size(), last ? 4u : 0u);
  }
  // Rings 3, 6, ..., 21 of the last chain click by frame 100 (ring 21 is made in frame 98).
  for (int frame = 0; frame < 100; ++frame) EffectsFrame(kStep60), trace.Scan();
  EXPECT_EQ(trace.Count("ef108"), 2);
  EXPECT_EQ(trace.Count("ef803"), 7);
  EXPECT_EQ(trace.Count("shake 3 3"), 3);
  EXPECT_EQ(trace.FramesOf("shake 3 3"), (std::vector<int>{62, 62, 62}));
  for (CTweenSprite74* s : LiveSprites<CTweenSprite74>())
    if (s->m_Stage >= 2 && s->m_Stage <= 51) {
      EXPECT_EQ(s->m_Last, s->m_Anchor == Target(2) ? 1u : 0u);
    }
}

// The last ring waits 1.5 s of its own age and bursts once, even when a large step carries it
// far past that moment and it is updated again.
TEST_F(CriticalBurstTest, TheLastRingBurstsOnceWhateverTheStep) {
  ChainTrace trace;
  const D3DXVECTOR3 at = Target();
  ASSERT_NE(SpawnTweenSprite75(at, at, at, 107, 0, 0), nullptr);
  trace.Scan();
  for (int frame = 0; frame < 4; ++frame) EffectsFrame(1.6f), trace.Scan();
  EXPECT_EQ(trace.FramesOf("+108"), (std::vector<int>{2}));  // ages 0, then 1.6
  EXPECT_EQ(trace.FramesOf("+139"), (std::vector<int>{2}));
  EXPECT_EQ(trace.FramesOf("shake 4 4"), (std::vector<int>{2}));
  EXPECT_EQ(trace.FramesOf("-107"), (std::vector<int>{4}));  // aged 3.2 it still lives, 4.8 ends it
}

// The rings turn by sqrt(min(age / 5, 1)) x 0.3 per update, even codes backwards: 0 at age 0,
// then sqrt(1/300) x 0.3 = 0.017321. Sprites made with angle 0 never turn.
TEST_F(CriticalBurstTest, RingsTurnInAlternateDirectionsAndTheRestNever) {
  const D3DXVECTOR3 at = Target();
  CTweenSprite75* even = SpawnTweenSprite75(at, at, at, 100, 0, 0);
  CTweenSprite75* odd = SpawnTweenSprite75(at, at, at, 101, 0, 0);
  CTweenSprite75* mote = SpawnTweenSprite75(at + D3DXVECTOR3(5, 5, 5), at, at, 40, 0, 0);
  CTweenSprite75* puff = SpawnTweenSprite75(at, at + D3DXVECTOR3(0, 7, 0), at, 120, 0, 0);
  CTweenSprite74* ring = SpawnTweenSprite74(at, at, at, 20, false, 3, 4);
  ASSERT_TRUE(even && odd && mote && puff && ring);
  for (int frame = 0; frame < 2; ++frame) EffectsFrame(kStep60);
  EXPECT_NEAR(even->m_Angle, 0.001f - 0.017321f, 1e-6f);
  EXPECT_NEAR(odd->m_Angle, 0.001f + 0.017321f, 1e-6f);
  for (int frame = 0; frame < 20; ++frame) EffectsFrame(kStep60);
  EXPECT_EQ(mote->m_Angle, 0.0f);
  EXPECT_EQ(puff->m_Angle, 0.0f);
  EXPECT_EQ(ring->m_Angle, 0.0f);
}

// A ring and its glint stand at one point within 4 units of the anchor and share their size
// index (glint half size = ring half size + 1) and palette colour.
TEST_F(CriticalBurstTest, ARingAndItsGlintShareTheirPointSizeAndColour) {
  const D3DXVECTOR3 at = Target();
  for (int i = 0; i < 6; ++i) {
    ResetEffectTasks();
    CTweenSprite74* from = SpawnTweenSprite74(at, at, at, 10, true, 0, 0);
    ASSERT_NE(from, nullptr);
    from->SpawnPair(10);
    EXPECT_EQ(from->m_Chain, 0u);
    CTweenSprite74 *ringSprite = nullptr, *glint = nullptr;
    for (CTweenSprite74* s : LiveSprites<CTweenSprite74>()) {
      if (s->m_Stage == 11) ringSprite = s;
      if (s->m_Stage == 60) glint = s;
    }
    ASSERT_TRUE(ringSprite && glint);
    EXPECT_EQ(ringSprite->m_Start.position, glint->m_Start.position);
    EXPECT_EQ(glint->m_End.position, glint->m_Start.position);
    const D3DXVECTOR3 d = glint->m_Start.position - at;
    for (float v : {d.x, d.y, d.z}) {
      EXPECT_GE(v, -4.0f);
      EXPECT_LE(v, 3.0f);
    }
    EXPECT_FLOAT_EQ(glint->m_Start.halfWidth - ringSprite->m_Start.halfWidth, 1.0f);
    EXPECT_FLOAT_EQ(ringSprite->m_End.halfWidth, 2.0f * ringSprite->m_Start.halfWidth);
    EXPECT_EQ((DWORD)ringSprite->m_End.colour & 0xFFFFFFu, (DWORD)glint->m_End.colour & 0xFFFFFFu);
    EXPECT_EQ((DWORD)ringSprite->m_End.colour >> 24, 100u);
    EXPECT_EQ((DWORD)glint->m_End.colour >> 24, 200u);
    EXPECT_EQ(glint->m_Start.rect, EffectRect(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(ringSprite->m_Sound, 1u);
    EXPECT_EQ(glint->m_Sound, 0u);
    EXPECT_EQ(glint->m_Chain, 0u);
  }
  // The grey disc and the mark of id 74 have fixed colours and grow 2 to 15 and 4 to 12.
  CTweenSprite74* disc = SpawnTweenSprite74(at, at, at, 0, false, 0, 0);
  CTweenSprite74* mark = SpawnTweenSprite74(at, at, at, 1, false, 0, 0);
  ASSERT_TRUE(disc && mark);
  EXPECT_EQ((DWORD)disc->m_End.colour, 0xC8646464u);
  EXPECT_EQ(disc->m_End.halfWidth, 15.0f);
  EXPECT_EQ((DWORD)mark->m_End.colour, 0x64646464u);
  EXPECT_EQ(mark->m_Start.halfWidth, 4.0f);
  EXPECT_EQ(mark->m_End.halfWidth, 12.0f);
  EXPECT_EQ(mark->m_Start.rect, EffectRect(0.75f, 0.0f, 1.0f, 0.25f));
  EXPECT_GE(mark->m_Angle, 1.0f);
  EXPECT_EQ(SpawnTweenSprite74(at, at, at, 152, false, 0, 0), nullptr);
  EXPECT_EQ(SpawnTweenSprite75(at, at, at, 238, 0, 0), nullptr);
}

}  // namespace
