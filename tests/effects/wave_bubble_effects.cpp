// The wave and bubble effects: stage, sound and shake timelines of ids 78 and 79 at 60 and 15
// frames a second (both run to their ends), what the level changes (the same sprites, sounds
// and shakes; id 79 hides its backdrop and crosses, id 78 goes additive and
// fainter), the crosses that stay at the centre, and the rows.
#include <cmath>

#include "chain_trace.h"

namespace {

using WaveBubbleTest = ChainTest;

// Frame 0 is the request; a sprite spawned during a frame's walk has its first update, with the
// full step, in the next frame. Id 79: the backdrop (120) spawns the wave (0) on its first
// update, in frame 1. The wave and the orb of id 78 age 0.025 an update: update i >= 1 sees 0.025
// (i - 1) + step, past 1.0 first at update 41 (1/60) or 39 (1/15). The wave's update i comes in
// frame 2 + i, so it bursts in frame 43 or 41: cross 1, stone 121, the shake and "ef147"; cross k
// comes in frame 42 + k or 40 + k, stone k in k - 78 or k - 80. Cross 20 roars a frame after it
// comes; every fifth cross clicks "ef098" a frame after it comes.
//
// Id 78: the orb (made by the creator, update i in frame 1 + i) bursts in frame 42 or 40: mark 1,
// bubble 101 and the shake; mark k comes in frame 41 + k or 39 + k, bubble k in k - 59 or k - 61;
// mark 1 sounds a frame after it comes, bubble 149 shakes a frame after it comes, bubbles 110 to
// 190 pop.
TEST_F(WaveBubbleTest, StagesSoundsAndShakesFollowTheirTimelines) {
  const std::vector<Timeline> cases = {
      {79, kStep60,
       {{0, 0, "+120"}, {0, 0, "ef940"}, {0, 0, "ef940b"}, {1, 1, "+0"}, {43, 43, "+1"}, {43, 43, "+121"},
        {43, 43, "shake 3 3"}, {43, 43, "ef147"}, {44, 44, "+2"}, {48, 48, "ef098"}, {62, 62, "+20"},
        {63, 63, "shake 4 4"}, {63, 63, "ef148"}, {63, 63, "ef940"}, {112, 112, "+190"}, {161, 161, "+119"}},
       191, {{"ef940", 2}, {"ef940b", 2}, {"ef147", 1}, {"ef148", 1}, {"ef098", 23}, {"shake 3 3", 1},
             {"shake 4 4", 1}, {"+191", 0}}},
      {79, kStep15,
       {{0, 0, "+120"}, {1, 1, "+0"}, {41, 41, "+1"}, {41, 41, "+121"}, {41, 41, "shake 3 3"}, {60, 60, "+20"},
        {61, 61, "shake 4 4"}, {110, 110, "+190"}, {159, 159, "+119"}},
       191, {{"ef940", 2}, {"ef940b", 2}, {"ef147", 1}, {"ef148", 1}, {"ef098", 23}, {"shake 3 3", 1},
             {"shake 4 4", 1}}},
      {78, kStep60,
       {{0, 0, "+0"}, {0, 0, "ef435"}, {42, 42, "+1"}, {42, 42, "+101"}, {42, 42, "shake 3 2"}, {43, 43, "ef157"},
        {43, 43, "ef940"}, {141, 141, "+100"}, {141, 141, "+200"}, {91, 91, "shake 2 1.5"}, {52, 52, "ef806"}},
       201, {{"ef435", 1}, {"ef157", 1}, {"ef940", 1}, {"ef806", 9}, {"shake 3 2", 1}, {"shake 2 1.5", 1}}},
      {78, kStep15,
       {{0, 0, "+0"}, {40, 40, "+1"}, {40, 40, "+101"}, {40, 40, "shake 3 2"}, {41, 41, "ef157"},
        {139, 139, "+100"}, {89, 89, "shake 2 1.5"}},
       201, {{"ef435", 1}, {"ef157", 1}, {"ef806", 9}, {"shake 3 2", 1}, {"shake 2 1.5", 1}}},
  };
  ExpectTimelines(cases);
}

// Level 0 and level 1 of id 79 make the same sprites, sounds and shakes; level 1 draws neither
// the backdrop nor the crosses and keeps its colours.
TEST_F(WaveBubbleTest, TheLevelOfIdSeventyNineHidesTheDarkening) {
  std::vector<std::vector<int>> shakes;
  std::vector<int> draws, sprites;
  for (int32_t level : {0, 1}) {
    ResetEffectTasks();
    ChainTrace trace;
    ASSERT_NE(Request(79, {}, level), nullptr);
    trace.Scan();
    D3D9_DRAWCOUNTS counts{};
    for (int frame = 1; frame <= 70; ++frame) counts = EffectsFrame(kStep60), trace.Scan();
    shakes.push_back(trace.FramesOf("shake 4 4"));
    // Sprites made in the frame's walk are drawn from the next frame on.
    int crosses = 0, stones = 0, total = 0;
    for (CTweenSprite79* s : LiveSprites<CTweenSprite79>()) {
      EXPECT_EQ(s->m_Level, (uint32_t)level);
      ++total;
      if (!(s->m_Flags & kEffectTaskUpdated)) continue;
      if (s->m_Stage >= 1 && s->m_Stage <= 119) ++crosses;
      if (s->m_Stage >= 121) ++stones;
    }
    sprites.push_back(total);
    // Level 0: backdrop, wave, crosses and stones; level 1: the wave and the stones.
    EXPECT_EQ((int)counts.draws, level == 0 ? 2 + crosses + stones : 1 + stones) << level;
  }
  EXPECT_EQ(shakes[0], shakes[1]);
  EXPECT_EQ(sprites[0], sprites[1]);
  // The wave: dark blue to red at level 0, pale to opaque pale red at other levels.
  const D3DXVECTOR3 at = Target();
  CTweenSprite79* dim = SpawnTweenSprite79(at, at, at, 0, 1, 0);
  CTweenSprite79* bright = SpawnTweenSprite79(at, at, at, 0, 1, 3);
  ASSERT_TRUE(dim && bright);
  EXPECT_EQ((DWORD)dim->m_Start.colour, 0x003232FFu);
  EXPECT_EQ((DWORD)dim->m_End.colour, 0x64FF3232u);
  EXPECT_EQ((DWORD)bright->m_Start.colour, 0x009696FFu);
  EXPECT_EQ((DWORD)bright->m_End.colour, 0xFFFF9696u);
  EXPECT_EQ(dim->m_Start.halfWidth, 1000.0f);
  EXPECT_EQ(dim->m_End.halfHeight, 600.0f);
}

// Crosses 116 to 118 stay at the centre; the others fly out up to 10 units.
TEST_F(WaveBubbleTest, CrossesOneHundredSixteenToEighteenStayAtTheCentre) {
  const D3DXVECTOR3 at = Target();
  for (int i = 0; i < 10; ++i) {
    ResetEffectTasks();
    CTweenSprite79* from = SpawnTweenSprite79(at, at, at, 115, 1, 0);
    ASSERT_NE(from, nullptr);
    for (uint16_t stage : {116, 117, 118, 119}) from->SpawnOutward(stage);
    for (CTweenSprite79* s : LiveSprites<CTweenSprite79>()) {
      if (s->m_Stage == 115) continue;
      EXPECT_EQ(s->m_Start.position, at);
      if (s->m_Stage <= 118) { EXPECT_EQ(s->m_End.position, at) << s->m_Stage; }
      const D3DXVECTOR3 d = s->m_End.position - at;
      for (float v : {d.x, d.y, d.z}) {
        EXPECT_GE(v, -10.0f);
        EXPECT_LE(v, 9.0f);
      }
      EXPECT_EQ(s->m_Layer, kEffectLayerDarken);
      EXPECT_FLOAT_EQ(s->m_End.halfWidth - s->m_Start.halfWidth, 5.0f);
    }
  }
}

// Id 78: level 0 blends with stronger alpha, any other level adds light fainter; the orb, the
// marks and the bubbles carry the last flag and the level on.
TEST_F(WaveBubbleTest, TheLevelOfIdSeventyEightChoosesTheBlendAndTheAlpha) {
  const D3DXVECTOR3 at = Target();
  struct Row {
    uint32_t level;
    int32_t layer;
    uint32_t markAlpha, bubbleAlpha;
  };
  for (const Row& row : {Row{0, kEffectLayerOverlay, 255, 128}, Row{2, kEffectLayerAdd, 150, 64}}) {
    CTweenSprite78* orb = SpawnTweenSprite78(at, at, at, 0, true, row.level);
    CTweenSprite78* mark = SpawnTweenSprite78(at, at, at, 50, true, row.level);
    CTweenSprite78* bubble = SpawnTweenSprite78(at, at, at, 150, true, row.level);
    ASSERT_TRUE(orb && mark && bubble);
    for (CTweenSprite78* s : {orb, mark, bubble}) EXPECT_EQ(s->m_Layer, row.layer);
    EXPECT_EQ((DWORD)orb->m_End.colour, 0xC8963264u);
    EXPECT_EQ((DWORD)mark->m_End.colour >> 24, row.markAlpha);
    EXPECT_EQ((DWORD)bubble->m_End.colour >> 24, row.bubbleAlpha);
    // Pink: (255 - k, 150 - k, 200 - k), k below 50.
    const DWORD c = (DWORD)mark->m_End.colour;
    const int k = 255 - Red(c);
    EXPECT_GE(k, 0);
    EXPECT_LT(k, 50);
    EXPECT_EQ(Green(c), 150 - k);
    EXPECT_EQ(Blue(c), 200 - k);
    EXPECT_EQ(mark->m_End.halfWidth, 2.0f * mark->m_Start.halfWidth);
    EXPECT_FLOAT_EQ(bubble->m_End.halfWidth, 3.0f * bubble->m_Start.halfWidth);
    EXPECT_EQ(mark->m_Start.rect, EffectRect(0.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(orb->m_Textures.Textures().size(), 3u);
  }
  EXPECT_EQ(SpawnTweenSprite78(at, at, at, 201, true, 0), nullptr);
  EXPECT_EQ(SpawnTweenSprite79(at, at, at, 191, 1, 0), nullptr);
  // Several targets: only the last target's orb keeps the pictures and only it sounds.
  ResetEffectTasks();
  ChainTrace trace;
  ASSERT_NE(Request(78, {Target(0), Target(2)}, 1), nullptr);
  trace.Scan();
  for (CTweenSprite78* s : LiveSprites<CTweenSprite78>()) {
    const bool last = s->m_Anchor == Target(2);
    EXPECT_EQ(s->m_Textures.Textures().size(), last ? 3u : 0u);
    EXPECT_EQ(s->m_Level, 1u);
  }
  for (int frame = 0; frame < 150; ++frame) EffectsFrame(kStep60), trace.Scan();
  EXPECT_EQ(trace.Count("ef435"), 1);
  EXPECT_EQ(trace.Count("ef157"), 1);
  EXPECT_EQ(trace.Count("ef806"), 9);
  EXPECT_EQ(trace.Count("shake 3 2"), 2);
  EXPECT_EQ(trace.Count("shake 2 1.5"), 2);
}

}  // namespace
