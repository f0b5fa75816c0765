// The summon burst of id 51: its cut-in and backdrop, the emission ranges' timelines and counts
// at 60 and 15 frames a second (both run to their ends), the doubled first codes, a batch of
// emissions in one large step firing the extra of a counter inside it, the flag, and two effects
// sharing the counters.
#include <cmath>

#include "chain_trace.h"
#include "effects/summon_cut_in.h"

namespace {

using SummonBurst51Test = ChainTest;

// Every sprite of the chains once, in the frame it was made in, with the index of its anchor
// among the given ones: a sprite's age is 0 only after the frame it was made in (its first
// update, in that frame or the next, adds the step), and after frame 1 for a sprite made
// before the first frame (whose first update has step 0). Scanned from frame 1 on.
struct Spawned {
  int frame;
  int anchor;
  uint16_t stage;
};
class SpawnLog {
 public:
  explicit SpawnLog(std::vector<D3DXVECTOR3> anchors) : anchors_(std::move(anchors)) {}
  void Scan(int frame) {
    for (CTweenSprite51* s : LiveSprites<CTweenSprite51>())
      if (s->m_Elapsed == 0.0f) {
        int anchor = -1;
        for (size_t i = 0; i < anchors_.size(); ++i)
          if (s->m_Anchor == anchors_[i]) anchor = (int)i;
        spawned_.push_back({frame, anchor, s->m_Stage});
      }
  }
  // The frames in which sprites of the stage came, ascending.
  std::vector<int> Frames(uint16_t stage, int anchor = -2) const {
    std::vector<int> found;
    for (const Spawned& s : spawned_)
      if (s.stage == stage && (anchor == -2 || s.anchor == anchor)) found.push_back(s.frame);
    return found;
  }
  // How many sprites of the codes came (at the anchor, or at any).
  int Count(uint16_t first, uint16_t last, int anchor = -2) const {
    int n = 0;
    for (const Spawned& s : spawned_)
      n += s.stage >= first && s.stage <= last && (anchor == -2 || s.anchor == anchor) ? 1 : 0;
    return n;
  }
  int Total() const { return (int)spawned_.size(); }

 private:
  std::vector<D3DXVECTOR3> anchors_;
  std::vector<Spawned> spawned_;
};

int CutIns() {
  int n = 0;
  for (CEffectTask* task : GetEffectTaskList().slots) n += dynamic_cast<CCutIn*>(task) ? 1 : 0;
  return n;
}

// Frame 0 is the request: the cut-in and the backdrop (first update in frame 1). The backdrop
// fires once older than 1.0 s: after 61 steps at 1/60 (frame 62), 16 at 1/15 (frame 17).
//
// At 1/60 a newly made sprite of a ring emits once its own age crosses 0.025 s, in its second
// update after the one at age 0: one column every other frame. The starter column 1 (frame 62)
// emits column 1 again in frame 64, column c comes in frame 64 + 2 (c - 1); column 20 (frame
// 102) starts ring 2 (51) and the fire bursts (151), column 30 (frame 122) the stones (251). At
// 1/15 every emitting update crosses two intervals (0.0667 / 0.025), and both columns it makes
// start with their chain flag, so both emit in the next frame: 2 columns in frame 18, 4 in 19, 8
// in 20 and 16 in 21 (15 to 30, so ring 2 (51), the fire bursts (151) and the stones (251)
// start there), the rest to 49 in 22. Ring 2 likewise reaches 70 in frame 25 (starting ring 3),
// ring 3 reaches 149 in frame 30, with the roar, the shake, the chant (351) and the whirls
// (381).
//
// Each range emits its codes from its start up to one below its stop, plus the starter: 50
// columns a ring, 100 fire bursts, 100 stones, 30 chant marks, 10 whirls and the backdrop, 391
// sprites. Columns sound "ef063" on 15, 30, ..., 135 and "ef073" on the other multiples of 7.
TEST_F(SummonBurst51Test, RangesEmitOnTheirTimelinesToTheirEnds) {
  struct Case {
    float step;
    std::vector<std::pair<uint16_t, std::vector<int>>> frames;  // first frames of stages
  };
  const std::vector<Case> cases = {
      {kStep60,
       {{0, {1}}, {1, {62, 64}}, {2, {66}}, {20, {102}}, {51, {102, 104}}, {151, {102}}, {30, {122}}, {251, {122}}}},
      {kStep15,
       {{0, {1}}, {1, {17, 18}}, {2, {18}}, {3, {19}}, {7, {20}}, {15, {21}}, {20, {21}}, {51, {21, 22}},
        {151, {21}}, {30, {21}}, {31, {22}}, {49, {22}},
        {251, {21}}, {70, {25}}, {101, {25, 26}}, {149, {30}}, {351, {30}}, {381, {30}}}},
  };
  for (const Case& c : cases) {
    ResetEffectTasks();
    const std::string what = "1/" + std::to_string((int)std::lround(1.0f / c.step));
    ChainTrace trace;
    SpawnLog log({Target()});
    ASSERT_NE(Request(51), nullptr);
    EXPECT_EQ(CutIns(), 1);
    trace.Scan();
    int frame = 0;
    while (frame < 700 && (frame == 0 || !LiveSprites<CTweenSprite51>().empty())) {
      EffectsFrame(c.step);
      ++frame;
      trace.Scan();
      log.Scan(frame);
    }
    EXPECT_TRUE(LiveSprites<CTweenSprite51>().empty()) << what;
    for (const auto& [stage, frames] : c.frames) {
      std::vector<int> got = log.Frames(stage);
      got.resize(std::min(got.size(), frames.size()));
      EXPECT_EQ(got, frames) << what << ": stage " << stage;
    }
    EXPECT_EQ(log.Total(), 391) << what;
    for (uint16_t first : {1, 51, 101}) {
      EXPECT_EQ(log.Count(first, (uint16_t)(first + 49)), 50) << what << " ring " << first;
      EXPECT_EQ(log.Frames(first).size(), 2u) << what << " ring " << first;
      EXPECT_EQ(log.Count((uint16_t)(first + 49), (uint16_t)(first + 49)), 0) << what;
    }
    EXPECT_EQ(log.Count(151, 250), 100) << what;
    EXPECT_EQ(log.Count(251, 350), 100) << what;
    EXPECT_EQ(log.Count(351, 380), 30) << what;
    EXPECT_EQ(log.Count(381, 390), 10) << what;
    EXPECT_EQ(trace.Count("ef063"), 9) << what;
    EXPECT_EQ(trace.Count("ef073"), 20) << what;
    EXPECT_EQ(trace.Count("ef064"), 1) << what;
    EXPECT_EQ(trace.Count("shake 5 2"), 1) << what;
    EXPECT_EQ(trace.Count("shake 2 3"), 1) << what;
    // The chant's starter comes with the roar (the first emission of its range doubles it).
    ASSERT_EQ(log.Frames(351).size(), 2u) << what;
    EXPECT_EQ(trace.FramesOf("ef064"), std::vector<int>{log.Frames(351)[0]}) << what;
  }
}

// A step of 0.1 s crosses four intervals of 0.025 s: a ring emits four columns with
// consecutive codes in one update, and the extra of the counter value 20 inside the batch
// fires (ring 2 and the fire bursts start). Every column of the batch starts with its chain
// flag, so all four emit in the next update, four each, from the one counter.
TEST_F(SummonBurst51Test, ALargeStepEmitsABatchAndFiresTheExtraInside) {
  const D3DXVECTOR3 at = Target();
  SpawnLog log({at});
  CTweenSprite51* column = SpawnTweenSprite51(at, at, at, 17);
  ASSERT_NE(column, nullptr);
  GetTweenSprite51Counters().next[0] = 18;
  GetTweenSprite51Counters().next[1] = 51;
  GetTweenSprite51Counters().next[3] = 151;
  EffectsFrame(0.1f);  // age 0
  log.Scan(1);
  EffectsFrame(0.1f);
  log.Scan(2);
  for (uint16_t stage : {18, 19, 20, 21, 51, 151}) EXPECT_EQ(log.Frames(stage), (std::vector<int>{2})) << stage;
  EXPECT_EQ(log.Count(22, 49), 0);
  EXPECT_EQ(GetTweenSprite51Counters().next[0], 22u);
  EXPECT_EQ(column->m_Chain, 0u);
  EffectsFrame(0.1f);
  log.Scan(3);
  EXPECT_EQ(log.Count(22, 37, -2), 16);
  EXPECT_EQ(log.Count(38, 49), 0);
  EXPECT_EQ(GetTweenSprite51Counters().next[0], 38u);
}

// A ring stops when the counter reaches its stop value, however far a large step carries it.
TEST_F(SummonBurst51Test, ARangeStopsAtItsStopValue) {
  const D3DXVECTOR3 at = Target();
  SpawnLog log({at});
  ASSERT_NE(SpawnTweenSprite51(at, at, at, 47), nullptr);
  GetTweenSprite51Counters().next[0] = 48;
  for (int frame = 1; frame <= 4; ++frame) EffectsFrame(0.5f), log.Scan(frame);
  EXPECT_EQ(log.Count(48, 49), 2);
  EXPECT_EQ(log.Count(50, 50), 0);
  EXPECT_EQ(GetTweenSprite51Counters().next[0], 50u);
}

// The flag: without it nothing is made, neither the cut-in nor the chain.
TEST_F(SummonBurst51Test, WithoutTheFlagNothingIsMade) {
  const D3DXVECTOR3 at = Target();
  EXPECT_EQ(CreateTweenEffect51(&at, 0), nullptr);
  EXPECT_FALSE(HasEffectTasks());
  CTweenSprite51* backdrop = CreateTweenEffect51(&at, 1);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->m_Stage, 0);
  EXPECT_EQ(backdrop->m_Start.position, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(backdrop->m_Anchor, at);
  EXPECT_EQ(backdrop->m_Textures.Textures().size(), 6u);
  EXPECT_EQ(CutIns(), 1);
  EXPECT_EQ(SpawnTweenSprite51(at, at, at, 391), nullptr);
  // The rows: thrown stones fall back where they started; the whirls stand turned by their code.
  CTweenSprite51* stone = SpawnTweenSprite51(at, at + D3DXVECTOR3(0, 10, 0), at, 300);
  CTweenSprite51* whirl = SpawnTweenSprite51(at, at, at, 385);
  CTweenSprite51* mark = SpawnTweenSprite51(at, at, at, 360);
  ASSERT_TRUE(stone && whirl && mark);
  EXPECT_EQ(stone->m_PositionEase, EaseSinPi);
  EXPECT_EQ(stone->m_Lifetime, 2.5f);
  EXPECT_EQ(whirl->m_Angle, 4.0f);
  EXPECT_EQ((DWORD)whirl->m_End.colour >> 24, 0x40u);
  EXPECT_EQ(whirl->m_End.halfWidth, 25.0f);
  const DWORD c = (DWORD)mark->m_End.colour;
  EXPECT_EQ(c >> 24, 100u);
  EXPECT_EQ(Red(c) - Green(c), 155);
  EXPECT_EQ(Blue(c), 0);
}

// Two id-51 effects share the counters: the second's backdrop, firing a second after its
// request, sets them back to their starts while the first is emitting its outer ring. From then
// on the newest outer column of each effect emits from the one counter, so the 49 codes left are
// split between the two centres (the first effect showing codes again); whichever emitter reaches
// 20 starts ring 2 and the fire bursts at its own centre, and every later range follows there.
// With the second request 30 frames after the first, the second effect's emitter reaches 20: the
// first effect shows only its outer ring (its 14 columns before the reset and half of the 49
// after), the second everything else once.
TEST_F(SummonBurst51Test, TwoEffectsShareAndDisturbTheCounters) {
  ChainTrace trace;
  SpawnLog log({Target(0), Target(2)});
  ASSERT_NE(Request(51, {Target(0)}), nullptr);
  trace.Scan();
  int frame = 0;
  for (; frame < 30; ++frame) EffectsFrame(kStep60), log.Scan(frame + 1), trace.Scan();
  ASSERT_NE(Request(51, {Target(2)}), nullptr);
  while (frame < 800 && !LiveSprites<CTweenSprite51>().empty()) {
    EffectsFrame(kStep60);
    ++frame;
    log.Scan(frame);
    trace.Scan();
  }
  // The first fires in frame 62 and has shown columns 1 to 14 (frame 64 + 2 (c - 1)) when the
  // second fires in frame 92 and sets the outer ring's counter back to 1.
  EXPECT_EQ(log.Frames(0, 0), (std::vector<int>{1}));
  EXPECT_EQ(log.Frames(0, 1), (std::vector<int>{31}));
  EXPECT_EQ(trace.FramesOf("shake 5 2"), (std::vector<int>{62, 92}));
  EXPECT_EQ(log.Frames(1, 0), (std::vector<int>{62, 64, 92}));
  EXPECT_EQ(log.Frames(1, 1), (std::vector<int>{92}));
  EXPECT_EQ(log.Frames(14, 0), (std::vector<int>{90}));
  // Outer ring: two starters, 14 columns before the reset, 49 after, split between the centres.
  EXPECT_EQ(log.Count(1, 49, 0) + log.Count(1, 49, 1), 2 + 14 + 49);
  EXPECT_GT(log.Count(2, 49, 1), 0);
  EXPECT_GT(log.Count(1, 49, 0), 14 + 2);
  // Everything past the outer ring ran once, at the second centre.
  EXPECT_EQ(log.Count(51, 390, 0), 0);
  EXPECT_EQ(log.Count(51, 99, 1), 50);
  EXPECT_EQ(log.Count(101, 149, 1), 50);
  EXPECT_EQ(log.Count(151, 250, 1), 100);
  EXPECT_EQ(log.Count(251, 350, 1), 100);
  EXPECT_EQ(log.Count(351, 380, 1), 30);
  EXPECT_EQ(log.Count(381, 390, 1), 10);
  EXPECT_EQ(trace.Count("ef064"), 1);
}

}  // namespace
