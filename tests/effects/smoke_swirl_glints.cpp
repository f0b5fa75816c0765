// The smoke swirl and the red glints: stage, sound and shake timelines of ids 72 and 73 at 60
// and 15 frames a second (both run to their ends), three targets of id 72 each shaking the
// camera while only the last chimes, a late streak of id 73 whose glint has no row, and the
// greys and rows of both.
#include <cmath>

#include "chain_trace.h"

namespace {

using SmokeSwirlTest = ChainTest;

// Frame 0 is the request; the creator's sprite has its first update (age 0) in frame 1, a
// sprite spawned during a frame's walk its first one, with the full step, in the next frame.
//
// Id 73: cloud 50 spawns cloud 51 in frame 2, cloud k comes in frame k - 49, and cloud 98 (frame
// 49) starts disc 0 in frame 50. The discs age 0.035 an update, so update i >= 1 sees 0.035 (i -
// 1) + step and passes 0.1 at update 4 (1/60) or 2 (1/15): disc k comes in frame 50 + 5k or 50 +
// 3k, and disc 1 starts streak 10 with disc 2, in frame 60 or 56. Streak k then comes in frame k
// + 50 or k + 46; streaks 10 and 30 roar a frame after they come. A streak lives 0.5 s (its age
// reaches it after 30 or 31 steps at 1/60, 8 at 1/15) and leaves its glint (code + 100) on its
// last update; the glint chimes a frame later, in its first update.
//
// Id 72: cloud k comes in frame k + 1; the clouds age 0.025 an update, and cloud 4 (frame 5)
// passes 1.0 in update 41 (1/60: 1.0 + 0.0167) or 39 (1/15: 0.95 + 0.0667): frame 47 or 45
// shakes the camera and brings streak 5 and glint 25. Streak k comes in frame k + 42 or k + 40,
// with glint k + 25 a frame after it (glints 30 to 44; 45 to 48 have no row). The last target
// chimes "ef121" on streak 5 and "ef023" on codes 7, 14, 21, 35 and 42, each a frame after the
// sprite comes.
TEST_F(SmokeSwirlTest, StagesSoundsAndShakesFollowTheirTimelines) {
  const std::vector<Timeline> cases = {
      {73, kStep60,
       {{0, 0, "+50"}, {0, 0, "ef077"}, {2, 2, "+51"}, {49, 49, "+98"}, {50, 50, "+99"}, {50, 50, "+0"},
        {55, 55, "+1"}, {60, 60, "+2"}, {60, 60, "+10"}, {61, 61, "+11"}, {61, 61, "ef117"}, {61, 61, "ef163"},
        {61, 61, "shake 2.5 1.5"}, {81, 81, "shake 2.5 1.5"}, {95, 95, "+9"}, {99, 99, "+49"},
        {90, 91, "+110"}, {91, 92, "ef023"}, {119, 120, "+139"}, {120, 121, "ef807"}},
       130, {{"ef077", 1}, {"ef117", 2}, {"ef163", 2}, {"ef023", 6}, {"ef807", 1}, {"shake 2.5 1.5", 2},
             {"+140", 0}, {"+149", 0}}},
      {73, kStep15,
       {{0, 0, "+50"}, {49, 49, "+98"}, {50, 50, "+0"}, {53, 53, "+1"}, {56, 56, "+2"}, {56, 56, "+10"},
        {57, 57, "shake 2.5 1.5"}, {77, 77, "shake 2.5 1.5"}, {77, 77, "+9"}, {95, 95, "+49"}, {64, 65, "+110"}},
       130, {{"ef077", 1}, {"ef023", 6}, {"ef807", 1}, {"shake 2.5 1.5", 2}, {"+140", 0}}},
      {72, kStep60,
       {{0, 0, "+0"}, {0, 0, "ef077"}, {2, 2, "+1"}, {5, 5, "+4"}, {47, 47, "shake 2 1"}, {47, 47, "+5"},
        {47, 47, "+25"}, {48, 48, "ef121"}, {48, 48, "+6"}, {48, 48, "+30"}, {50, 50, "ef023"},
        {54, 54, "ef023"}, {61, 61, "ef023"}, {66, 66, "+24"}, {62, 62, "+44"}},
       41, {{"ef077", 1}, {"ef121", 1}, {"ef023", 5}, {"shake 2 1", 1}, {"+26", 0}, {"+45", 0}}},
      {72, kStep15,
       {{0, 0, "+0"}, {5, 5, "+4"}, {45, 45, "shake 2 1"}, {45, 45, "+5"}, {45, 45, "+25"}, {46, 46, "ef121"},
        {46, 46, "+30"}, {64, 64, "+24"}, {60, 60, "+44"}},
       41, {{"ef077", 1}, {"ef121", 1}, {"ef023", 5}, {"shake 2 1", 1}, {"+45", 0}}},
  };
  ExpectTimelines(cases);
}

TEST_F(SmokeSwirlTest, EveryTargetOfIdSeventyTwoShakesButOnlyTheLastChimes) {
  ChainTrace trace;
  ASSERT_NE(Request(72, {Target(0), Target(1), Target(2)}), nullptr);
  trace.Scan();
  for (CTweenSprite72* s : LiveSprites<CTweenSprite72>()) {
    const bool last = s->m_Anchor == Target(2);
    EXPECT_EQ(s->m_Last, last ? 1u : 0u);
    EXPECT_EQ(s->m_Textures.Textures().size(), last ? 3u : 0u);
  }
  for (int frame = 0; frame < 120; ++frame) EffectsFrame(kStep60), trace.Scan();
  EXPECT_EQ(trace.Count("ef077"), 1);
  EXPECT_EQ(trace.Count("ef121"), 1);
  EXPECT_EQ(trace.Count("ef023"), 5);
  EXPECT_EQ(trace.FramesOf("shake 2 1"), (std::vector<int>{47, 47, 47}));
  for (CTweenSprite72* s : LiveSprites<CTweenSprite72>()) EXPECT_EQ(s->m_Last, s->m_Anchor == Target(2) ? 1u : 0u);
}

// Streaks 40 to 49 ask for glints 140 to 149, which have no row: nothing is made and the chain
// goes on undisturbed.
TEST_F(SmokeSwirlTest, ALateStreaksGlintRequestMakesNothing) {
  ChainTrace trace;
  const D3DXVECTOR3 at = Target();
  CTweenSprite73* streak = SpawnTweenSprite73(at + D3DXVECTOR3(6, 0, 6), at, at, 45);
  ASSERT_NE(streak, nullptr);
  streak->m_Chain = 0;
  EXPECT_EQ(streak->m_Glint, 1u);
  trace.Scan();
  for (int frame = 0; frame < 40; ++frame) EffectsFrame(kStep60), trace.Scan();
  EXPECT_EQ(trace.Count("-45"), 1);
  EXPECT_EQ(trace.Spawns(), 1);
  EXPECT_EQ(SpawnTweenSprite73(at, at, at, 145), nullptr);
  // A streak of the rowed range leaves its glint on its last update.
  ResetEffectTasks();
  ChainTrace again;
  streak = SpawnTweenSprite73(at + D3DXVECTOR3(6, 0, 6), at, at, 12);
  ASSERT_NE(streak, nullptr);
  streak->m_Chain = 0;
  again.Scan();
  for (int frame = 0; frame < 40; ++frame) EffectsFrame(kStep60), again.Scan();
  ASSERT_EQ(again.Count("+112"), 1);
  EXPECT_EQ(again.FramesOf("+112"), again.FramesOf("-12"));
}

// The greys: a light grey 120 to 149 or a dark one 50 to 79, raised by 30 on the streaks, whose
// top quarter follows the choice (the light the left, the dark the right one).
TEST_F(SmokeSwirlTest, StreaksShowTheQuarterOfTheirGrey) {
  const D3DXVECTOR3 at = Target();
  int light = 0, dark = 0;
  for (int i = 0; i < 40; ++i) {
    CTweenSprite73* s = SpawnTweenSprite73(at, at, at, 20);
    ASSERT_NE(s, nullptr);
    const int grey = Red((DWORD)s->m_End.colour);
    EXPECT_EQ(Green((DWORD)s->m_End.colour), grey);
    EXPECT_EQ((DWORD)s->m_End.colour >> 24, 200u);
    if (s->m_Start.rect == EffectRect(0.0f, 0.0f, 0.5f, 0.5f)) {
      EXPECT_GE(grey, 150);
      EXPECT_LE(grey, 179);
      ++light;
    } else {
      EXPECT_EQ(s->m_Start.rect, EffectRect(0.5f, 0.0f, 1.0f, 0.5f));
      EXPECT_GE(grey, 80);
      EXPECT_LE(grey, 109);
      ++dark;
    }
    CTweenSprite72* streak = SpawnTweenSprite72(at, at, at, 10, true);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->m_Streak, 1u);
    EXPECT_EQ(streak->m_Sound, 1u);
    EXPECT_EQ(streak->m_End.halfWidth, 4.0f);
  }
  EXPECT_GT(light, 0);
  EXPECT_GT(dark, 0);
  // Discs shrink 20 to 1 in their grey; smoke 10 to 14 (73) and 5 to 9 (72); glints grow.
  CTweenSprite73* disc = SpawnTweenSprite73(at, at, at, 3);
  CTweenSprite73* smoke = SpawnTweenSprite73(at, at, at, 70);
  CTweenSprite73* glint = SpawnTweenSprite73(at, at, at, 120);
  CTweenSprite72* smoke72 = SpawnTweenSprite72(at, at, at, 2, false);
  CTweenSprite72* glint72 = SpawnTweenSprite72(at, at, at, 30, false);
  ASSERT_TRUE(disc && smoke && glint && smoke72 && glint72);
  EXPECT_EQ(disc->m_Start.halfWidth, 20.0f);
  EXPECT_EQ(disc->m_End.halfWidth, 1.0f);
  EXPECT_EQ(disc->m_Glint, 0u);
  EXPECT_EQ((DWORD)smoke->m_Start.colour, 0x00323232u);
  EXPECT_EQ((DWORD)smoke->m_End.colour, 0x40000000u);
  EXPECT_EQ(smoke->m_End.halfWidth, 14.0f);
  EXPECT_EQ((DWORD)glint->m_End.colour, 0x96960000u);
  EXPECT_EQ(glint->m_Start.rect, EffectRect(0.0f, 0.25f, 0.25f, 0.5f));
  EXPECT_EQ(glint->m_Layer, kEffectLayerAdd);
  EXPECT_EQ(glint->m_Sound, 1u);
  EXPECT_EQ(glint->m_Chain, 0u);
  EXPECT_EQ(smoke72->m_End.halfWidth, 9.0f);
  EXPECT_EQ(glint72->m_End.halfWidth, 5.0f);
  EXPECT_EQ(glint72->m_Sound, 0u);
  EXPECT_EQ(SpawnTweenSprite72(at, at, at, 45, true), nullptr);
}

}  // namespace
