// The wind columns and ice bursts: their stage and sound timelines at 60 and 15 frames a
// second (both tints), the colours by stage, two targets sounding once, the crystal fading in
// from no green, the turns, and the generator reseeded from the calendar.
#include <cmath>

#include "chain_trace.h"
#include "engine/log.h"
#include "engine/random.h"
#include "platform/win32/timer.h"

namespace {

using WindIceChainTest = ChainTest;

// Frame 0 is the request; a chain sprite made in frame f is first aged in frame f + 1, so a
// sprite of frame f that waits for more than x seconds acts in frame f + n with n the steps
// whose float sum first passes x (1/60: 0.2 after 13, 1.5 after 91, 2.0 after 121, 2.5 after
// 151; 1/15: 0.2 after 3, 0.5 after 8, 1.5 after 23, 2.0 after 30, 2.5 after 38). The
// requested sprite is aged 0 by its first frame, one step less than the others.
// A case without event counts: the wind and ice chains check their sounds case by case.
struct WindIceTimeline {
  uint32_t id;
  float step;
  std::vector<TimelineRow> rows;
  int spawns;
};

TEST_F(WindIceChainTest, StagesAndSoundsFollowTheirTimelines) {
  const std::vector<WindIceTimeline> cases = {
      // The wind column: one wisp per frame from frame 1 on (stage L in frame L + 1), each living
      // 1.5 s; "ef075" twice at the request.
      {16, kStep60, {{0, 0, "+0"}, {0, 0, "ef075"}, {2, 2, "+1"}, {3, 3, "+2"}, {50, 50, "+49"}, {92, 92, "-0"},
                     {93, 93, "-1"}, {141, 141, "-49"}}, 50},
      {22, kStep60, {{0, 0, "+0"}, {0, 0, "ef075"}, {2, 2, "+1"}, {50, 50, "+49"}, {92, 92, "-0"}, {141, 141, "-49"}},
       50},
      {16, kStep15, {{0, 0, "+0"}, {0, 0, "ef075"}, {2, 2, "+1"}, {50, 50, "+49"}, {24, 24, "-0"}, {73, 73, "-49"}},
       50},
      {22, kStep15, {{0, 0, "+0"}, {2, 2, "+1"}, {50, 50, "+49"}, {24, 24, "-0"}, {73, 73, "-49"}}, 50},
      // The ice burst: the ring, the two quarters one frame later, the crystal once the first
      // quarter is older than 0.2 s, its "ef112" once it is older than 0.2 s itself.
      {17, kStep60, {{0, 0, "+0"}, {0, 0, "ef801"}, {2, 2, "+1"}, {2, 2, "+2"}, {15, 15, "+3"}, {28, 28, "ef112"},
                     {32, 32, "-1"}, {32, 32, "-2"}, {136, 136, "-3"}, {152, 152, "-0"}}, 4},
      {23, kStep60, {{0, 0, "ef801"}, {2, 2, "+2"}, {15, 15, "+3"}, {28, 28, "ef112"}, {152, 152, "-0"}}, 4},
      {17, kStep15, {{0, 0, "+0"}, {0, 0, "ef801"}, {2, 2, "+1"}, {2, 2, "+2"}, {5, 5, "+3"}, {8, 8, "ef112"},
                     {10, 10, "-1"}, {35, 35, "-3"}, {39, 39, "-0"}}, 4},
      {23, kStep15, {{2, 2, "+1"}, {5, 5, "+3"}, {8, 8, "ef112"}, {39, 39, "-0"}}, 4},
  };
  for (const WindIceTimeline& c : cases) {
    ResetEffectTasks();
    ChainTrace trace;
    Play(trace, c.id, c.step);
    const std::string what = "id " + std::to_string(c.id) + " at 1/" + std::to_string((int)std::lround(1.0f / c.step));
    ExpectTimeline(trace, c.rows, what);
    EXPECT_EQ(trace.Spawns(), c.spawns) << what;
    EXPECT_EQ(trace.Count("+50"), 0) << what << ": stage 49 spawns nothing";
    if (c.id == 16 || c.id == 22) {
      EXPECT_EQ(trace.FramesOf("ef075"), (std::vector<int>{0, 0})) << what;
    } else {
      EXPECT_EQ(trace.FramesOf("ef801"), (std::vector<int>{0})) << what;
      EXPECT_EQ(trace.Count("ef112"), 1) << what;
    }
  }
}

// The keys of a wisp by stage and tint: stage L is L darker in red (or blue) and green, grows
// from 2 + L / 100 to 2 + L / 20 and swells to alpha 64 (0x40).
TEST_F(WindIceChainTest, AWispsKeysDependOnItsStageAndTint) {
  struct Row {
    uint16_t stage;
    uint8_t tint;
    float r, g, b;  // bytes
    float startHalf, endHalf;
  };
  const Row rows[] = {
      {0, 0, 255, 60, 0, 2.0f, 2.0f},
      {49, 0, 206, 11, 0, 2.49f, 4.45f},
      {0, 1, 0, 60, 255, 2.0f, 2.0f},
      {10, 1, 0, 50, 245, 2.1f, 2.5f},
  };
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f), up(0.0f, 3.0f, 4.0f);
  for (const Row& row : rows) {
    CTweenSprite16* s = SpawnWindColumnSprite(at, up, at, row.stage, row.tint, false);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->m_Start.colour.r, row.r / 255.0f) << row.stage;
    EXPECT_FLOAT_EQ(s->m_Start.colour.g, row.g / 255.0f) << row.stage;
    EXPECT_FLOAT_EQ(s->m_Start.colour.b, row.b / 255.0f) << row.stage;
    EXPECT_EQ(s->m_Start.colour.a, 0.0f);
    EXPECT_FLOAT_EQ(s->m_End.colour.a, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(s->m_End.colour.g, row.g / 255.0f);
    EXPECT_FLOAT_EQ(s->m_Start.halfWidth, row.startHalf);
    EXPECT_FLOAT_EQ(s->m_End.halfHeight, row.endHalf);
    EXPECT_EQ(s->m_Lifetime, 1.5f);
    EXPECT_EQ(s->m_Layer, kEffectLayerAdd);
    EXPECT_EQ(s->m_ColourEase, &EaseSinPi);
    EXPECT_EQ(s->m_PositionEase, &EaseLinear);
    EXPECT_GE(s->m_Angle, 1.0f);
    EXPECT_LE(s->m_Angle, 10.0f);
    EXPECT_EQ(s->m_End.position, up);
  }
  EXPECT_EQ(SpawnWindColumnSprite(at, up, at, 50, 0, false), nullptr);
}

TEST_F(WindIceChainTest, TwoTargetsMakeAHundredWispsAndOnlyTheLastSoundsAndKeepsThePicture) {
  ChainTrace trace;
  ASSERT_NE(Request(16, {Target(0), Target(2)}), nullptr);
  for (int frame = 0; frame < 60; ++frame) EffectsFrame(kStep60);
  const std::vector<CTweenSprite16*> wisps = LiveSprites<CTweenSprite16>();
  EXPECT_EQ(wisps.size(), 100u);
  int firsts = 0;
  for (CTweenSprite16* s : wisps) {
    if (s->m_Stage != 0) {
      EXPECT_TRUE(s->m_Textures.Textures().empty());
      continue;
    }
    ++firsts;
    const bool last = s->m_Anchor == Target(2);
    EXPECT_EQ(s->m_Sound, last ? 1u : 0u);
    EXPECT_EQ(s->m_Textures.Textures().size(), last ? 1u : 0u);
  }
  EXPECT_EQ(firsts, 2);
  trace.Scan();
  EXPECT_EQ(trace.FramesOf("ef075"), (std::vector<int>{0, 0}));
}

TEST_F(WindIceChainTest, TheCrystalFadesInFromNoGreenAndTheQuartersSpinBackwards) {
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f);
  for (uint8_t tint : {0, 1}) {
    CTweenSprite17* crystal = SpawnIceBurstSprite(at, at, at, 3, tint, false);
    ASSERT_NE(crystal, nullptr);
    EXPECT_EQ(crystal->m_Start.colour.g, 0.0f);
    EXPECT_FLOAT_EQ(crystal->m_End.colour.g, 100.0f / 255.0f);
    EXPECT_FLOAT_EQ(crystal->m_Start.colour.r, tint == 0 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(crystal->m_End.colour.a, 200.0f / 255.0f);
    EXPECT_EQ(crystal->m_Start.rect, EffectRect(0.0f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(crystal->m_Chain, 0u);
  }
  // The quarters' picture is the top-right quarter of "wind_0"; they spin backwards.
  CTweenSprite17* quarter = SpawnIceBurstSprite(at, at, at, 1, 0, false);
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(quarter->m_Start.rect, EffectRect(0.5f, 0.0f, 1.0f, 0.5f));
  EXPECT_EQ(quarter->m_Angle, 180.0f);
  for (int frame = 0; frame < 3; ++frame) EffectsFrame(kStep60);
  // Turns of 0.01 (first update, age 0), 0.01, then sqrt(1/30) x 0.49 + 0.01 = 0.09946.
  EXPECT_NEAR(quarter->m_Angle, 180.0f - 0.01f - 0.01f - 0.09946f, 1e-4f);
}

// A wisp turns by its speed, the speed growing with the square root of its age: 0.01 in its
// first update (age 0) and second, then sqrt((1/60) / 1.5) x 0.19 + 0.01 = 0.030028.
TEST_F(WindIceChainTest, AWispTurnsFasterWithAgeAndTheRingNeverTurns) {
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f);
  CTweenSprite16* wisp = SpawnWindColumnSprite(at, at, at, 3, 0, false);
  CTweenSprite17* ring = SpawnIceBurstSprite(at, at, at, 0, 0, false);
  ASSERT_NE(wisp, nullptr);
  ASSERT_NE(ring, nullptr);
  const float start = wisp->m_Angle;
  for (int frame = 0; frame < 3; ++frame) EffectsFrame(kStep60);
  EXPECT_NEAR(wisp->m_Angle, start + 0.01f + 0.01f + 0.030028f, 1e-5f);
  EXPECT_EQ(ring->m_Angle, 0.0f);
}

// Every start reseeds the C runtime's generator with the calendar's second: two columns
// started in the same second jitter and turn alike, whatever the program's own generator did in
// between; a second later they differ. The pinned calendar of a replayable run replays them.
TEST_F(WindIceChainTest, AChainsDrawsDependOnTheSecondItStarted) {
  const D3DXVECTOR3 at(0.0f, 1.0f, 4.0f);
  auto first = [&]() {
    CTweenSprite16* s = StartWindColumn(at, 0, false);
    return std::make_pair(s->m_Start.position, s->m_Angle);
  };
  const FILETIME t0 = Win32_FileTimeFromUnix(1700000000, 0), t1 = Win32_FileTimeFromUnix(1700000001, 0);
  Win32_PinCalendarClock(&t0);
  const auto a = first();
  Random(1000);
  SetFixedRandomSeed(99);
  const auto b = first();
  EXPECT_EQ(a, b);
  Win32_PinCalendarClock(&t1);
  const auto c = first();
  EXPECT_NE(a, c);
  // The first wisp starts within one unit of the target on each axis.
  for (const auto& p : {a.first, c.first}) {
    EXPECT_LE(std::fabs(p.x - at.x), 1.0f);
    EXPECT_LE(std::fabs(p.y - at.y), 1.0f);
    EXPECT_LE(std::fabs(p.z - at.z), 1.0f);
  }
}

}  // namespace
