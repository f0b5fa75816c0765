// The chants and star crosses: stage and sound timelines at 60 and 15 frames a second for
// every id, three targets sounding the chant once, the caster's crosses catching up by their
// time scale, and the keys of the stage rows.
#include <cmath>

#include "chain_trace.h"

namespace {

using CrossStarChainTest = ChainTest;

// Frame 0 is the request. Chains advance one sprite per frame: stage L appears in frame L + 1.
// The first sprite keeps its own clock of 0.025 s per update and so ends in its 121st update,
// frame 121 at any step; the others end once the float sum of their steps reaches their
// lifetime (1/60: 1.0 after 61 steps, 1.5 after 91, 2.0 after 121, 2.5 after 151; 1/15: 1.0
// after 15, 1.5 after 23, 2.0 after 30, 2.5 after 38). A sprite made in frame f plays its
// sound in its first update, frame f + 1 while no task has ended yet; later, a freed slot may
// give it that update in frame f already.
TEST_F(CrossStarChainTest, StagesAndSoundsFollowTheirTimelines) {
  const std::vector<Timeline> cases = {
      // The chant: a target chain and the caster's shower; the shower sounds at 40 and 50.
      {18, kStep60,
       {{0, 0, "+t0"}, {0, 0, "+c0"}, {0, 0, "ef805"}, {2, 2, "+t1"}, {2, 2, "+c1"}, {101, 101, "+t100"},
        {101, 101, "+c100"}, {42, 42, "ef108"}, {52, 52, "ef108"}, {63, 63, "-t1"}, {121, 121, "-t0"},
        {121, 121, "-c0"}, {162, 162, "-c100"}},
       202, {{"ef805", 1}, {"ef108", 2}}},
      {24, kStep60, {{0, 0, "ef805"}, {2, 2, "+c1"}, {42, 42, "ef108"}, {52, 52, "ef108"}, {121, 121, "-c0"}}, 202,
       {{"ef805", 1}, {"ef108", 2}}},
      {18, kStep15,
       {{0, 0, "+t0"}, {0, 0, "ef805"}, {2, 2, "+t1"}, {2, 2, "+c1"}, {101, 101, "+c100"}, {41, 42, "ef108"},
        {51, 52, "ef108"}, {17, 17, "-t1"}, {116, 116, "-t100"}, {121, 121, "-t0"}, {121, 121, "-c0"}},
       202, {{"ef805", 1}, {"ef108", 2}}},
      {24, kStep15, {{2, 2, "+t1"}, {101, 101, "+t100"}, {41, 42, "ef108"}, {121, 121, "-c0"}}, 202,
       {{"ef805", 1}, {"ef108", 2}}},
      // The star cross: rising crosses 1 to 100, from stage 10 the fragments 101 to 130; "ef108"
      // at stages 10 and 20, "ef107" twice at 101.
      {29, kStep60,
       {{0, 0, "+0"}, {2, 2, "+1"}, {11, 11, "+10"}, {12, 12, "+11"}, {12, 12, "+101"}, {41, 41, "+130"},
        {101, 101, "+100"}, {12, 12, "ef108"}, {22, 22, "ef108"}, {13, 13, "ef107"}, {93, 93, "-1"},
        {121, 121, "-0"}, {163, 163, "-101"}, {192, 192, "-100"}, {192, 192, "-130"}},
       131, {{"ef108", 2}, {"ef107", 2}, {"ef103", 0}, {"+131", 0}}},
      {29, kStep15,
       {{2, 2, "+1"}, {12, 12, "+101"}, {41, 41, "+130"}, {101, 101, "+100"}, {12, 12, "ef108"}, {22, 22, "ef108"},
        {13, 13, "ef107"}, {25, 25, "-1"}, {50, 50, "-101"}, {79, 79, "-130"}, {121, 121, "-0"}, {124, 124, "-100"}},
       131, {{"ef108", 2}, {"ef107", 2}, {"+131", 0}}},
      // Id 30 adds the large crosses 131 to 160 and sounds "ef108", "ef103", "ef103" at
      // stages 0, 10, 20, 30 and 40.
      {30, kStep60,
       {{12, 12, "+131"}, {41, 41, "+160"}, {12, 12, "+101"}, {1, 1, "ef108"}, {1, 1, "ef103"}, {12, 12, "ef108"},
        {22, 22, "ef108"}, {32, 32, "ef108"}, {42, 42, "ef108"}, {42, 42, "ef103"}, {13, 13, "ef107"},
        {133, 133, "-131"}, {162, 162, "-160"}, {192, 192, "-100"}},
       161, {{"ef108", 5}, {"ef103", 10}, {"ef107", 2}}},
      {30, kStep15,
       {{12, 12, "+131"}, {41, 41, "+160"}, {1, 1, "ef108"}, {12, 12, "ef108"}, {22, 22, "ef108"}, {31, 32, "ef108"},
        {41, 42, "ef108"}, {13, 13, "ef107"}, {42, 42, "-131"}, {71, 71, "-160"}},
       161, {{"ef108", 5}, {"ef103", 10}, {"ef107", 2}}},
  };
  ExpectTimelines(cases);
}

TEST_F(CrossStarChainTest, ThreeTargetsMakeThreeRainsAndOneShowerAndSoundOnce) {
  ChainTrace trace;
  ASSERT_NE(Request(18, {Target(0), Target(1), Target(2)}), nullptr);
  for (int frame = 0; frame < 60; ++frame) EffectsFrame(kStep60);
  trace.Scan();
  int rains = 0, showers = 0;
  for (CTweenSprite18* s : LiveSprites<CTweenSprite18>()) {
    if (s->m_Stage != 0) continue;
    if (s->m_Kind == 0) {
      ++rains;
      EXPECT_EQ(s->m_Sound, s->m_Anchor == Target(2) ? 1u : 0u) << "only the last target's chain has the flag";
      EXPECT_TRUE(s->m_Textures.Textures().empty());
    } else {
      ++showers;
      EXPECT_EQ(s->m_Anchor, Caster());
      EXPECT_EQ(s->m_Textures.Textures().size(), 3u);
    }
  }
  EXPECT_EQ(rains, 3);
  EXPECT_EQ(showers, 1);
  EXPECT_EQ(trace.Count("ef805"), 1);
  EXPECT_EQ(trace.Count("ef108"), 2);
}

// A caster's cross eases its position by the time scale sqrt(age / 1) x 0.99 + 0.01 and turns
// by sqrt(age) x 0.09 + 0.01: after updates of age 0, 1/60 and 2/60 the scale is
// sqrt(1/30) x 0.99 + 0.01 = 0.190748 and the turn speed 0.026432. A target's picture keeps
// the scale 0.01 it was made with and never turns.
TEST_F(CrossStarChainTest, TheCastersCrossesCatchUpByTheirTimeScale) {
  const D3DXVECTOR3 at = Caster(), from = at + D3DXVECTOR3(1, 4, 0), to = at + D3DXVECTOR3(2, -1, 1);
  CTweenSprite18* cross = SpawnChantSprite(from, to, at, 5, 0, 1, false);
  CTweenSprite18* picture = SpawnChantSprite(from, to, at, 5, 0, 0, false);
  ASSERT_NE(cross, nullptr);
  ASSERT_NE(picture, nullptr);
  const float angle = cross->m_Angle;
  for (int frame = 0; frame < 3; ++frame) EffectsFrame(kStep60);
  EXPECT_NEAR(cross->m_TimeScale, 0.190748f, 1e-5f);
  EXPECT_NEAR(cross->m_TurnSpeed, 0.026432f, 1e-5f);
  // Turns of 0.01, 0.01 and sqrt(1/60) x 0.09 + 0.01 = 0.021619.
  EXPECT_NEAR(cross->m_Angle, angle + 0.01f + 0.01f + 0.021619f, 1e-5f);
  EXPECT_EQ(picture->m_TimeScale, 0.01f);
  EXPECT_EQ(picture->m_Angle, 0.0f);
  // At age 2/60 of 1 s the position stands t x scale = 0.0333 x 0.190748 of the way.
  const TweenKey k = cross->Evaluate(cross->m_TimeScale);
  const float f = (2.0f / 60.0f) * 0.190748f;
  EXPECT_NEAR(k.position.x, from.x + (to.x - from.x) * f, 1e-4f);
  EXPECT_NEAR(k.position.y, from.y + (to.y - from.y) * f, 1e-4f);
}

TEST_F(CrossStarChainTest, StageRowsGiveTheirPicturesColoursAndSizes) {
  const D3DXVECTOR3 at = Target();
  // A target's last picture: (0, 100 - 100, 255 - 100) in the cold tint, the bottom-left
  // quarter of "recite_1", its height doubling.
  CTweenSprite18* last = SpawnChantSprite(at, at, at, 100, 1, 0, false);
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(last->m_Start.colour.r, 0.0f);
  EXPECT_FLOAT_EQ(last->m_Start.colour.g, 0.0f);
  EXPECT_FLOAT_EQ(last->m_Start.colour.b, 155.0f / 255.0f);
  EXPECT_FLOAT_EQ(last->m_End.colour.a, 100.0f / 255.0f);
  EXPECT_EQ(last->m_Start.rect, EffectRect(0.0f, 0.5f, 0.5f, 1.0f));
  EXPECT_FLOAT_EQ(last->m_End.halfHeight, 2.0f * last->m_Start.halfHeight);
  EXPECT_EQ(last->m_End.halfWidth, last->m_Start.halfWidth);
  EXPECT_EQ(last->m_Lifetime, 1.0f);
  EXPECT_EQ(SpawnChantSprite(at, at, at, 101, 1, 0, false), nullptr);
  // A caster's cross of stage 99 (k = 49) in the warm tint: one of two rows.
  CTweenSprite18* cross = SpawnChantSprite(at, at, at, 99, 0, 1, false);
  ASSERT_NE(cross, nullptr);
  const uint32_t word = (DWORD)cross->m_End.colour & 0x00FFFFFFu;
  EXPECT_TRUE(word == 0xCE3300u || word == 0xCECE97u) << std::hex << word;
  EXPECT_FLOAT_EQ(cross->m_End.colour.a, 150.0f / 255.0f);
  // Star-cross fragments: one cell of the sheet's second row, turning slowly.
  for (int i = 0; i < 8; ++i) {
    CTweenSprite29* fragment = SpawnStarCrossSprite(at, at, at, 120, 0, false);
    ASSERT_NE(fragment, nullptr);
    const EffectRect r = fragment->m_Start.rect;
    EXPECT_EQ(r.top, 0.25f);
    EXPECT_EQ(r.bottom, 0.5f);
    EXPECT_EQ(r.right - r.left, 0.25f);
    EXPECT_EQ(std::fmod(r.left, 0.25f), 0.0f);
    EXPECT_EQ(fragment->m_Angle, 0.001f);
    EXPECT_EQ(fragment->m_Lifetime, 2.5f);
    EXPECT_EQ((DWORD)fragment->m_End.colour, 0x64C8C8FFu);
  }
  // Large crosses: only for id 30, three times their start size, alpha 0x30.
  EXPECT_EQ(SpawnStarCrossSprite(at, at, at, 131, 0, false), nullptr);
  EXPECT_EQ(SpawnStarCrossSprite(at, at, at, 161, 1, false), nullptr);
  CTweenSprite29* large = SpawnStarCrossSprite(at, at, at, 140, 1, false);
  ASSERT_NE(large, nullptr);
  EXPECT_FLOAT_EQ(large->m_End.halfWidth, 3.0f * large->m_Start.halfWidth);
  EXPECT_GE(large->m_Start.halfWidth, 2.5f);
  EXPECT_FLOAT_EQ(large->m_End.colour.a, 0x30 / 255.0f);
}

}  // namespace
