// The stone storm and the falling wind: stage, sound and shake timelines of ids 54 and 59 at 60
// and 15 frames a second (both run to their ends), the discs' own clock at 30 frames a second,
// two targets of id 59 making two chains of which only the last sounds, the turning of the
// falling streaks, the stage rows, and ground streaks skipped while a corner is behind the
// camera.
#include <cmath>

#include "chain_trace.h"
#include "effects/framework/d3dx_info.h"

namespace {

using StoneStormTest = ChainTest;

// Frame 0 is the request; the creator's first sprite has its first update (age 0) in frame 1.
// A sprite spawned during a frame's walk is passed over by that frame's draw and has its first
// update, with the full step, in the next frame: a chain that acts at age > 0 advances one
// sprite per frame.
//
// The discs (0 to 9) and the dust (120 to 169) age by 0.03 an update: update i >= 1 of such a
// sprite sees 0.03 (i - 1) + step (update 0 sees the step alone). A disc spawns its successor
// once that passes 0.3: update 11 at 1/60 (0.3 + 0.0167), update 9 at 1/15 (0.24 + 0.0667). So
// disc k comes in frame 12k (1/60) or 10k (1/15), and disc 4, with streak 10 and dust 120, in
// frame 48 or 40. The dust passes 0.03 in update 2 at 1/60 (0.03 + 0.0167), update 0 at 1/15
// (0.0667): one cloud every third frame, or every frame.
//
// At 1/60 streak k comes in frame k + 38; streak 13 (frame 51) roars in frame 52 with the first
// stone (k + 12) and big stone (k - 118); streak 25 roars in frame 64. At 1/15 streak k comes in
// frame k + 30, the roars in frames 44 and 56, stone k in k + 4, big stone k in k - 126, dust k
// in k - 80. Every tenth big stone thuds in its first update, a frame after it comes.
TEST_F(StoneStormTest, StagesSoundsAndShakesFollowTheirTimelines) {
  const std::vector<Timeline> cases = {
      {54, kStep60,
       {{0, 0, "+0"}, {0, 0, "ef117"}, {0, 0, "ef163"}, {12, 12, "+1"}, {24, 24, "+2"}, {36, 36, "+3"},
        {48, 48, "+4"}, {48, 48, "+10"}, {48, 48, "+120"}, {49, 49, "+11"}, {51, 51, "+121"}, {51, 51, "+13"},
        {52, 52, "+14"}, {52, 52, "ef148"}, {52, 52, "ef117"}, {52, 52, "shake 3.5 2"}, {52, 52, "+40"},
        {52, 52, "+170"}, {53, 53, "ef806"}, {63, 63, "ef806"}, {103, 103, "ef806"}, {64, 64, "ef148"},
        {64, 64, "shake 3.5 2"}, {77, 77, "+39"}, {111, 111, "+229"}, {131, 131, "+119"}, {107, 108, "+9"},
        {195, 195, "+169"}},
       230, {{"ef117", 3}, {"ef163", 3}, {"ef148", 2}, {"ef806", 6}, {"shake 3.5 2", 2}, {"+230", 0}}},
      {54, kStep15,
       {{0, 0, "+0"}, {10, 10, "+1"}, {20, 20, "+2"}, {40, 40, "+4"}, {40, 40, "+10"}, {40, 40, "+120"},
        {41, 41, "+121"}, {43, 43, "+13"}, {44, 44, "ef148"}, {44, 44, "shake 3.5 2"}, {44, 44, "+40"},
        {44, 44, "+170"}, {45, 45, "ef806"}, {56, 56, "ef148"}, {56, 56, "shake 3.5 2"}, {69, 69, "+39"},
        {89, 89, "+169"}, {103, 103, "+229"}, {123, 123, "+119"}, {89, 90, "+9"}},
       230, {{"ef117", 3}, {"ef163", 3}, {"ef148", 2}, {"ef806", 6}, {"shake 3.5 2", 2}}},
      // Id 59: streak k in frame k + 1, each living 1.5 s (90 or 91 updates at 1/60, 23 at 1/15).
      {59, kStep60,
       {{0, 0, "+0"}, {0, 0, "ef098"}, {2, 2, "+1"}, {40, 40, "+39"}, {91, 92, "-0"}, {130, 131, "-39"}},
       40, {{"ef098", 2}, {"+40", 0}}},
      {59, kStep15,
       {{0, 0, "+0"}, {2, 2, "+1"}, {40, 40, "+39"}, {24, 24, "-0"}, {63, 63, "-39"}},
       40, {{"ef098", 2}}},
  };
  ExpectTimelines(cases);
}

// At 30 frames a second the discs still age 0.03 an update: update i sees 0.03 (i - 1) + 1/30,
// past 0.3 first at i = 10, so each disc lasts 11 frames, however slow the frames.
TEST_F(StoneStormTest, DiscsFollowTheirOwnClockAtThirtyFramesASecond) {
  ChainTrace trace;
  const D3DXVECTOR3 at = Target();
  ASSERT_NE(CreateTweenEffect54(&at), nullptr);
  trace.Scan();
  for (int frame = 1; frame <= 60; ++frame) EffectsFrame(1.0f / 30.0f), trace.Scan();
  EXPECT_EQ(trace.FramesOf("+1"), (std::vector<int>{11}));
  EXPECT_EQ(trace.FramesOf("+2"), (std::vector<int>{22}));
  EXPECT_EQ(trace.FramesOf("+3"), (std::vector<int>{33}));
  EXPECT_EQ(trace.FramesOf("+4"), (std::vector<int>{44}));
}

// Two targets: two chains, both lighting the scene, only the last sounding and keeping the
// picture.
TEST_F(StoneStormTest, TwoTargetsOfIdFiftyNineMakeTwoChainsOnlyTheLastSounding) {
  // The control tasks of one light flash.
  TweenLightFlash(Target(), 0xFFFFFFFFu, 12.0f);
  const int perFlash = GetEffectLayerCount(kEffectLayerControl);
  ASSERT_GT(perFlash, 0);
  ResetEffectTasks();
  ChainTrace trace;
  ASSERT_NE(Request(59, {Target(0), Target(2)}), nullptr);
  trace.Scan();
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerControl), 2 * perFlash);
  EXPECT_EQ(trace.Count("ef098"), 2);
  std::vector<CTweenSprite59*> firsts = LiveSprites<CTweenSprite59>();
  ASSERT_EQ(firsts.size(), 2u);
  for (CTweenSprite59* s : firsts) {
    const bool last = s->m_Anchor == Target(2);
    EXPECT_EQ(s->m_Last, last ? 1u : 0u);
    EXPECT_EQ(s->m_Textures.Textures().size(), last ? 1u : 0u);
    // The drop passes within a unit of the target, from 2 or 3 units above it to as far below.
    const D3DXVECTOR3 mid = (s->m_Start.position + s->m_End.position) * 0.5f;
    const D3DXVECTOR3 off = mid - s->m_Anchor;
    for (float v : {off.x, off.y, off.z}) {
      EXPECT_GE(v, -1.0f);
      EXPECT_LE(v, 1.0f);
    }
    const float drop = s->m_Start.position.y - s->m_End.position.y;
    EXPECT_TRUE(drop == 4.0f || drop == 6.0f) << drop;
  }
  for (int frame = 0; frame < 60; ++frame) EffectsFrame(kStep60);
  int first = 0, second = 0;
  for (CTweenSprite59* s : LiveSprites<CTweenSprite59>()) (s->m_Anchor == Target(2) ? second : first)++;
  EXPECT_EQ(first, 40);
  EXPECT_EQ(second, 40);
}

// A falling streak turns back by 0.01 in its first update (age 0), then 0.4, then
// sqrt((1/60) / 1.5) x -0.39 + 0.4 = 0.358891.
TEST_F(StoneStormTest, FallingStreaksTurnFastThenSlowDown) {
  const D3DXVECTOR3 at = Target();
  CTweenSprite59* s = SpawnTweenSprite59(at, at, at, 5, false);
  ASSERT_NE(s, nullptr);
  const float a0 = s->m_Angle;
  EXPECT_GE(a0, 1.0f);
  EXPECT_LE(a0, 10.0f);
  for (int frame = 0; frame < 3; ++frame) EffectsFrame(kStep60);
  EXPECT_NEAR(s->m_Angle, a0 - 0.01f - 0.4f - 0.358891f, 1e-5f);
}

// The rows: colours, sizes, pictures' quarters, layers and easings of both effects.
TEST_F(StoneStormTest, StageRowsGiveTheirKeys) {
  const D3DXVECTOR3 at = Target();
  const D3DXVECTOR3 up = at + D3DXVECTOR3(0, 5, 0);
  struct Row {
    uint16_t stage;
    int32_t layer;
    float lifetime;
    uint32_t startColour, endColour;
    bool halfFromTable;  // the half size is one of the row's table
    float startHalf, endHalf;
    bool turning, outSine, sounds;
  };
  const Row rows[] = {
      {0, kEffectLayerAdd, 2.0f, 0x00FFFFFFu, 0x64FFFFFFu, false, 1.0f, 20.0f, true, false, false},
      {25, kEffectLayerAdd, 2.0f, 0x00FFFFFFu, 0x64FFFFFFu, false, 7.0f, 7.0f, true, false, false},
      {60, kEffectLayerOverlay, 1.0f, 0x00FFFFFFu, 0xFFFFFFFFu, true, 0, 0, true, true, false},
      {130, kEffectLayerOverlay, 2.0f, 0x00646464u, 0x64FFFFFFu, true, 0, 0, false, false, false},
      {180, kEffectLayerOverlay, 1.0f, 0x00FFFFFFu, 0xFFFFFFFFu, true, 0, 0, true, true, true},
      {181, kEffectLayerOverlay, 1.0f, 0x00FFFFFFu, 0xFFFFFFFFu, true, 0, 0, true, true, false},
  };
  for (const Row& row : rows) {
    CTweenSprite54* s = SpawnTweenSprite54(at, up, at, row.stage, 0);
    ASSERT_NE(s, nullptr) << row.stage;
    EXPECT_EQ(s->m_Layer, row.layer) << row.stage;
    EXPECT_EQ(s->m_Lifetime, row.lifetime) << row.stage;
    EXPECT_EQ((DWORD)s->m_Start.colour, row.startColour) << row.stage;
    EXPECT_EQ((DWORD)s->m_End.colour, row.endColour) << row.stage;
    if (!row.halfFromTable) {
      EXPECT_EQ(s->m_Start.halfWidth, row.startHalf) << row.stage;
      EXPECT_EQ(s->m_End.halfWidth, row.endHalf) << row.stage;
    }
    EXPECT_EQ(s->m_Angle != 0.0f, row.turning) << row.stage;
    EXPECT_EQ(s->m_PositionEase == EaseOutSine, row.outSine) << row.stage;
    EXPECT_EQ(s->m_ColourEase, EaseSinPi) << row.stage;
    EXPECT_EQ(s->m_Sound, row.sounds ? 1u : 0u) << row.stage;
    EXPECT_EQ(s->m_Start.rect, s->m_End.rect) << row.stage;
  }
  // Dust grows fivefold from one of 2.0 to 3.4; a big stone's sides come from the table apart.
  CTweenSprite54* dust = SpawnTweenSprite54(at, at, at, 150, 0);
  ASSERT_NE(dust, nullptr);
  EXPECT_FLOAT_EQ(dust->m_End.halfWidth, 5.0f * dust->m_Start.halfWidth);
  EXPECT_GE(dust->m_Start.halfWidth, 2.0f);
  EXPECT_LE(dust->m_Start.halfWidth, 3.4f);
  // A streak shows a top quarter; its tilt is 0.1 to 1.0.
  for (int i = 0; i < 8; ++i) {
    CTweenSprite54* streak = SpawnTweenSprite54(at, at, at, 20, 0);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->m_Start.rect.top, 0.0f);
    EXPECT_EQ(streak->m_Start.rect.bottom, 0.5f);
    EXPECT_GE(streak->m_Tilt, 0.1f - 1e-6f);
    EXPECT_LE(streak->m_Tilt, 1.0f + 1e-6f);
  }
  EXPECT_EQ(SpawnTweenSprite54(at, at, at, 230, 0), nullptr);
  // Id 59: purple (200 - code, 0, 150 - code) to alpha 200, half 0.05 code + 2 to 0.01 code + 2.
  CTweenSprite59* streak = SpawnTweenSprite59(at, up, at, 30, false);
  ASSERT_NE(streak, nullptr);
  EXPECT_EQ((DWORD)streak->m_Start.colour, 0x00AA0078u);
  EXPECT_EQ((DWORD)streak->m_End.colour, 0xC8AA0078u);
  EXPECT_FLOAT_EQ(streak->m_Start.halfWidth, 3.5f);
  EXPECT_FLOAT_EQ(streak->m_End.halfWidth, 2.3f);
  EXPECT_EQ(streak->m_Layer, kEffectLayerOverlay);
  EXPECT_EQ(streak->m_Lifetime, 1.5f);
  EXPECT_EQ(SpawnTweenSprite59(at, at, at, 40, false), nullptr);
}

// A ground streak with a corner behind the camera is not drawn that frame; the others are.
TEST_F(StoneStormTest, GroundStreaksBehindTheCameraAreSkipped) {
  const D3DXVECTOR3 at = Target();
  CTweenSprite54* streak = SpawnTweenSprite54(at, at, at, 20, 0);
  ASSERT_NE(streak, nullptr);
  streak->m_Chain = 0;
  EffectsFrame(kStep60);
  EffectsFrame(kStep60);
  EXPECT_EQ(EffectsFrame(kStep60).draws, 1u);
  // The camera's eye: a streak there has corners behind it.
  const D3DXVECTOR3 eye = CD3DXInfo::Instance()->GetEye();
  CTweenSprite54* behind = SpawnTweenSprite54(eye, eye, eye, 21, 0);
  ASSERT_NE(behind, nullptr);
  behind->m_Chain = 0;
  EffectsFrame(kStep60);
  EXPECT_EQ(EffectsFrame(kStep60).draws, 1u);
}

}  // namespace
