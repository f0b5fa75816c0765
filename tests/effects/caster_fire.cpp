// The caster-to-target fire: stage, sound and shake timelines at 60 and 15 frames a second,
// emission by elapsed time at other steps, two targets showing one chant circle, the stage
// colours and sizes, and a target at the caster's own point.
#include <cmath>

#include "chain_trace.h"

namespace {

using CasterFireTest = ChainTest;

// Every case makes the chant circle, 40 orbs, the blast, 18 sparks and 29 rings.
constexpr int kSpawns = 1 + 40 + 1 + 18 + 29;

// Frame 0 is the request. The chant circle's first update has age 0 and emits nothing; then it
// emits an orb whenever its age passes a multiple of 0.025 s (at 1/60 two frames in three, the
// float sum of 45 steps falling just short of 0.75), or two an update at 1/15. It shakes the
// camera in every update until its first orb. The first orb starts the blast once older than
// 0.8 s (49 steps at 1/60, 13 at 1/15); the blast, made while nothing has ended yet, has its
// first update a frame later with the full step and emits the onward rings (63 to 91) with the
// sparks (43 to 60) alike.
TEST_F(CasterFireTest, StagesSoundsAndShakesFollowTheirTimelines) {
  const std::vector<Timeline> cases = {
      {55, kStep60,
       {{0, 0, "+0"}, {0, 0, "ef106"}, {1, 1, "ef933"}, {1, 1, "shake 0.5 0.5"}, {2, 2, "shake 0.5 0.5"},
        {3, 3, "shake 0.5 0.5"}, {3, 3, "+1"}, {4, 4, "+2"}, {6, 6, "+3"}, {7, 7, "+4"}, {45, 45, "+29"},
        {47, 47, "+30"}, {62, 62, "+40"}, {52, 52, "ef061"}, {52, 52, "+41"}, {53, 53, "ef806"},
        {53, 53, "shake 2 2"}, {54, 54, "shake 2 2"}, {54, 54, "+63"}, {54, 54, "+43"}, {55, 55, "+64"},
        {79, 79, "+60"}, {96, 96, "+91"}, {64, 64, "-1"}, {122, 122, "-0"}, {173, 173, "-41"}, {157, 157, "-91"}},
       kSpawns,
       {{"ef106", 1}, {"ef933", 1}, {"ef061", 1}, {"ef806", 2}, {"shake 0.5 0.5", 3}, {"shake 2 2", 2},
        {"+42", 0}, {"+61", 0}, {"+62", 0}}},
      {55, kStep15,
       {{0, 0, "+0"}, {0, 0, "ef106"}, {1, 1, "ef933"}, {1, 1, "shake 0.5 0.5"}, {2, 2, "shake 0.5 0.5"},
        {2, 2, "+1"}, {2, 2, "+2"}, {3, 3, "+3"}, {21, 21, "+40"}, {15, 15, "ef061"}, {15, 15, "+41"},
        {16, 16, "ef806"}, {16, 16, "shake 2 2"}, {16, 16, "+63"}, {16, 16, "+64"}, {16, 16, "+43"},
        {16, 16, "+44"}, {24, 24, "+60"}, {30, 30, "+91"}, {31, 31, "-0"}, {36, 36, "-40"}, {45, 45, "-41"}},
       kSpawns, {{"ef806", 2}, {"shake 0.5 0.5", 2}, {"shake 2 2", 1}, {"+61", 0}}},
  };
  ExpectTimelines(cases);
}

// Emission counts whole intervals of the step when the step is at least 0.025 s, whatever the
// phase of the age; shorter steps emit one orb in the update that passes a multiple of it.
TEST_F(CasterFireTest, TheEmitterSpawnsOrbsByItsAge) {
  struct Row {
    float step;
    int perUpdate;  // orbs in each update after the first, 0 when it varies
  };
  for (const Row& row : {Row{0.1f, 4}, Row{0.06f, 2}, Row{0.01f, 0}}) {
    ResetEffectTasks();
    ChainTrace trace;
    const D3DXVECTOR3 source = Caster(), target = Target();
    ASSERT_NE(CreateTweenEffect55(&source, &target, false), nullptr);
    trace.Scan();
    std::vector<int> orbsPerUpdate;
    int next = 1;
    for (int frame = 1; frame <= 12; ++frame) {
      EffectsFrame(row.step);
      trace.Scan();
      int orbs = 0;
      while (next <= 40 && trace.Count("+" + std::to_string(next)) == 1 &&
             trace.FramesOf("+" + std::to_string(next))[0] == frame)
        ++orbs, ++next;
      orbsPerUpdate.push_back(orbs);
    }
    EXPECT_EQ(orbsPerUpdate[0], 0) << row.step << ": the first update has age 0";
    if (row.perUpdate) {
      for (int i = 1; i < 10; ++i) EXPECT_EQ(orbsPerUpdate[i], row.perUpdate) << row.step << " update " << i;
    } else {
      // 0.01 s: ages 0.03, 0.05, 0.08, 0.10, 0.13 ... pass the multiples: one orb every second
      // or third update.
      int last = 0;
      for (int i = 1; i < 12; ++i) {
        EXPECT_LE(orbsPerUpdate[i], 1);
        if (orbsPerUpdate[i]) {
          if (last) {
            EXPECT_GE(i - last, 2);
            EXPECT_LE(i - last, 3);
          }
          last = i;
        }
      }
      EXPECT_GE(next - 1, 4);
    }
  }
}

TEST_F(CasterFireTest, TwoTargetsShowOneChantCircleButTwoStreamsAndBlasts) {
  ChainTrace trace;
  ASSERT_NE(Request(55, {Target(0), Target(2)}), nullptr);
  ASSERT_EQ(LiveSprites<CTweenSprite55>().size(), 2u);
  // The first frame shows the two chant circles only: the last target's draws.
  EXPECT_EQ(EffectsFrame(kStep60).draws, 1u);
  for (int frame = 1; frame < 70; ++frame) EffectsFrame(kStep60);
  trace.Scan();
  int blasts = 0;
  for (CTweenSprite55* s : LiveSprites<CTweenSprite55>()) {
    EXPECT_EQ(s->m_Source, Caster());
    if (s->m_Stage == 41) {
      ++blasts;
      EXPECT_EQ(s->m_Start.position, s->m_Target);
    }
  }
  EXPECT_EQ(blasts, 2);
  EXPECT_EQ(trace.Count("ef106"), 1);
  EXPECT_EQ(trace.Count("ef933"), 1);
  EXPECT_EQ(trace.Count("ef061"), 1);
  EXPECT_EQ(trace.Count("ef806"), 2);
  EXPECT_EQ(trace.Count("shake 0.5 0.5"), 6);
  EXPECT_EQ(trace.Count("shake 2 2"), 4);
}

// Orbs darken by k = 2 code - 2 and shrink from 4.9 to 1.0; the onward rings darken by
// k = 2 code - 124 with half sizes -1.2 to -4.1 (drawn mirrored).
TEST_F(CasterFireTest, StageRowsGiveTheirColoursAndSizes) {
  struct Row {
    uint16_t stage;
    uint32_t endColour;
    float half;
  };
  const Row rows[] = {
      {1, 0x6464C8FFu, 4.9f},
      {40, 0x16167AB1u, 1.0f},
      {62, 0x64FFC864u, -1.2f},
      {91, 0x2AC58E2Au, -4.1f},
  };
  const D3DXVECTOR3 s = Caster(), t = Target();
  for (const Row& row : rows) {
    CTweenSprite55* sprite = SpawnTweenSprite55(s, t, s, t, row.stage, 0, false);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ((DWORD)sprite->m_End.colour, row.endColour) << row.stage;
    EXPECT_EQ((DWORD)sprite->m_Start.colour, row.endColour & 0x00FFFFFFu) << row.stage;
    EXPECT_NEAR(sprite->m_Start.halfWidth, row.half, 1e-5f) << row.stage;
    EXPECT_EQ(sprite->m_End.halfWidth, sprite->m_Start.halfWidth);
    EXPECT_EQ(sprite->m_Chain, row.stage == 1 ? 1u : 0u);
  }
  EXPECT_EQ(SpawnTweenSprite55(s, t, s, t, 92, 0, false), nullptr);
  // The chant circle and the blast: fixed colours, growing, turning.
  CTweenSprite55* chant = SpawnTweenSprite55(s, s, s, t, 0, 0, false);
  CTweenSprite55* blast = SpawnTweenSprite55(t, t, s, t, 41, 0, false);
  ASSERT_TRUE(chant && blast);
  EXPECT_EQ((DWORD)chant->m_End.colour, 0xC864C8FFu);
  EXPECT_EQ(chant->m_End.halfWidth, 30.0f);
  EXPECT_EQ(chant->m_Start.rect, EffectRect(0.5f, 0.5f, 1.0f, 1.0f));
  EXPECT_EQ((DWORD)blast->m_End.colour, 0x96FFC864u);
  EXPECT_EQ(blast->m_Start.halfWidth, 3.5f);
  EXPECT_EQ(blast->m_End.halfWidth, 10.0f);
  EXPECT_EQ(blast->m_Start.rect, EffectRect(0.0f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(blast->m_Angle, 0.01f);
}

// A target at the caster's point sends the onward spray nowhere; sparks fly within 8 units.
TEST_F(CasterFireTest, ATargetAtTheSourceKeepsTheOnwardSprayInPlace) {
  const D3DXVECTOR3 p = Target();
  CTweenSprite55* blast = SpawnTweenSprite55(p, p, p, p, 41, 0, false);
  ASSERT_NE(blast, nullptr);
  blast->SpawnOnward(70);
  blast->SpawnSpark(50);
  for (CTweenSprite55* s : LiveSprites<CTweenSprite55>()) {
    if (s->m_Stage == 70) {
      EXPECT_EQ(s->m_Start.position, p);
      EXPECT_EQ(s->m_End.position, p);
    }
    if (s->m_Stage == 50) {
      EXPECT_EQ(s->m_Start.position, p);
      const D3DXVECTOR3 d = s->m_End.position - p;
      for (float v : {d.x, d.y, d.z}) {
        EXPECT_GE(v, -8.0f);
        EXPECT_LE(v, 7.0f);
      }
    }
  }
  EXPECT_EQ(blast->m_Chain, 1u) << "spark and onward spawns leave the chain flag";
}

}  // namespace
