// Visual steps and keyframe channels on the battle's fixed-step scheduler: animation numbers
// from the record's base and flags, skipped steps, the end rule and hold of each step kind,
// end-of-animation events, a voice-only channel, and a hit that finishes the motion in the
// middle of a delivery.
#include "battleview/motions/visually_motion.h"

#include <gtest/gtest.h>

#include "battleview/objects/btl_obj.h"
#include "command_test_env.h"

using namespace battletest;

namespace {

// A visual motion that logs its events and the animation number of every step it plays, and
// can finish itself on its first event.
class ProbeVisual : public VISUALLYMOTION {
 public:
  ProbeVisual(BATTLEMAIN* battle, BTLCMD* command, bool finishOnEvent = false)
      : VISUALLYMOTION(battle, command), finishOnEvent_(finishOnEvent) {}
  bool NextStep() override {
    const bool played = VISUALLYMOTION::NextStep();
    if (played) numbers.push_back(animation_);
    return played;
  }
  bool OnEvent(int32_t channel) override {
    events.push_back(channel);
    if (finishOnEvent_) SetFinished(true);
    return COMMANDMOTION::OnEvent(channel);
  }
  std::vector<int32_t> numbers;
  std::vector<int32_t> events;

 private:
  bool finishOnEvent_;
};

class VisualTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    WriteVoice("SrB_009");
  }
  // The actor (speaker 20) on a character with these extra animations.
  void Actor(const std::vector<Anim>& actions) {
    std::vector<Anim> set = FullSet();
    for (const Anim& a : actions) set.push_back(a);
    WriteCharacter(21, set);
    status_ = MakeStatus(20, 0);
    actor_ = Place(21, status_, D3DXVECTOR3(0, 0, 0));
  }
  // A probe on a command of the record, queued and begun; it stays alive until its unit
  // releases it, so the test keeps a reference of its own.
  ProbeVisual* Run(const BtVisual* visual, bool finishOnEvent = false) {
    ProbeVisual* m = new ProbeVisual(battle_, Command(status_, visual), finishOnEvent);
    m->AddRef();
    kept_.push_back(m);
    EXPECT_TRUE(actor_->GetMotionQueue().Post(m));
    return m;
  }
  void TearDown() override {
    for (MOTIONDATA* m : kept_) m->Release();
    kept_.clear();
    CommandEnv::TearDown();
  }
  // Steps until the unit has no current motion; the steps taken, or -1.
  int RunOut(int limit = 200) {
    return StepUntil([&] { return actor_->GetMotionQueue().GetCurrent() == nullptr; }, limit);
  }

  TestStatus* status_ = nullptr;
  BATTLEUNIT* actor_ = nullptr;
  std::vector<MOTIONDATA*> kept_;
};

constexpr uint32_t kSkip = VISUAL_STEP_SKIP;

TEST_F(VisualTest, AnimationNumbersFollowTheBaseAndTheKeepFlag) {
  Actor({{"ACTION010_1A", kPass}, {"ACTION011_1A", kPass}, {"ACTION012_1A", kPass}, {"ACTION013_1A", kPass}});
  BtVisual* v = Visual(10);
  v->steps[0] = {0, 0};
  v->steps[1] = {VISUAL_STEP_SAME_NUMBER, 0};
  v->steps[2] = {0, 0};
  ProbeVisual* m = Run(v);
  EXPECT_GT(RunOut(), 0);
  EXPECT_EQ(m->numbers, (std::vector<int32_t>{10, 10, 11}));
  EXPECT_TRUE(m->IsFinished());
  EXPECT_EQ(m->GetAnimationNumber(), -1);
  EXPECT_EQ(m->GetNextStepIndex(), 4);
  // Record flag 0x1 adds one to the first number; a skipped first step still counts it.
  BtVisual* w = Visual(10);
  w->visualFlags = VISUAL_FLAG_BASE_PLUS_ONE;
  w->steps[0] = {kSkip, 0};
  w->steps[1] = {0, 0};
  w->steps[2] = {VISUAL_STEP_SAME_NUMBER, 0};
  w->steps[3] = {0, 0};
  ProbeVisual* n = Run(w);
  EXPECT_GT(RunOut(), 0);
  EXPECT_EQ(n->numbers, (std::vector<int32_t>{12, 12, 13}));
}

TEST_F(VisualTest, ARecordOfSkippedStepsEndsAtOnceShowingItsResults) {
  Actor({{"ACTION010_1A", kPass}});
  BtVisual* v = Visual(10);
  v->steps[0] = {kSkip | VISUAL_STEP_SHOW_RESULTS, 0};
  v->steps[2] = {kSkip | VISUAL_STEP_SHOW_RESULTS, 0};
  ProbeVisual* m = Run(v);
  // The refused begin leaves it current and finished; the next step releases it.
  EXPECT_EQ(RunOut(), 2);
  EXPECT_TRUE(m->numbers.empty());
  EXPECT_TRUE(m->IsFinished());
  EXPECT_FALSE(m->IsStarted());
  // The results were shown once; a later call shows nothing.
  BTLCMD* c = m->GetCommand();
  EXPECT_TRUE(c->IsResultsShown());
  EXPECT_FALSE(c->ShowResults());
  EXPECT_EQ(m->GetAnimationNumber(), -1);
}

TEST_F(VisualTest, EachStepKindHasItsEndRuleAndHold) {
  Actor({{"ACTION010_1A", kPass}});
  const struct {
    uint32_t flags;
    int32_t value;
    MOTIONTIMER rule;
    double hold;
  } cases[] = {
      {VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS, 3, {MOTIONTIMER_LOOPS, 0.0, 3}, 0.0},
      {VISUAL_STEP_TIMED, 150, {MOTIONTIMER_TIME, 1.5, 0}, 0.0},
      {VISUAL_STEP_HOLD, 50, {MOTIONTIMER_LOOPS, 0.0, 1}, 0.5},
      {VISUAL_STEP_LOOPS, 50, {MOTIONTIMER_LOOPS, 0.0, 1}, 0.0},
  };
  for (const auto& c : cases) {
    BtVisual* v = Visual(10);
    v->steps[0] = {c.flags, c.value};
    Run(v);
    Step(1);
    const MOTIONSTATE* s = actor_->GetCharacterObject()->GetMotionState();
    EXPECT_EQ(s->endRule.kind, c.rule.kind) << std::hex << c.flags;
    EXPECT_EQ(s->endRule.count, c.rule.count) << std::hex << c.flags;
    EXPECT_DOUBLE_EQ(s->endRule.time, c.rule.time) << std::hex << c.flags;
    EXPECT_DOUBLE_EQ(s->holdRule.time, c.hold) << std::hex << c.flags;
    EXPECT_GT(RunOut(), 0);
  }
  // Three loops of 0.3 s: the motion ends with the third, 54 steps in (a few more by the
  // billboard's own pass timing), never with the first or second.
  BtVisual* v = Visual(10);
  v->steps[0] = {VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS, 3};
  Run(v);
  const int n = RunOut();
  EXPECT_GE(n, 54);
  EXPECT_LE(n, 60);
}

TEST_F(VisualTest, TheEndOfAnAnimationCountsAsAnEventOnlyWhereNoneCame) {
  Actor({{"ACTION010_1A", kPass}, {"ACTION011_1A", "S100P0 C1 2"}});
  BtVisual* v = Visual(10);
  v->steps[0] = {VISUAL_STEP_END_EVENT0 << 2, 0};
  ProbeVisual* quiet = Run(v);
  EXPECT_GT(RunOut(), 0);
  EXPECT_EQ(quiet->events, std::vector<int32_t>{2});
  // Marker C came on channel 2 during the animation: its end adds nothing.
  BtVisual* w = Visual(11);
  w->steps[0] = {VISUAL_STEP_END_EVENT0 << 2, 0};
  ProbeVisual* marked = Run(w);
  EXPECT_GT(RunOut(), 0);
  EXPECT_EQ(marked->events, std::vector<int32_t>{2});
}

TEST_F(VisualTest, AVoiceChannelPlaysTheActionVoiceInsteadOfAHit) {
  Actor({{"ACTION010_1A", "S100P0 B1 A2 3"}});
  for (bool voiced : {false, true}) {
    BtVisual* v = Visual(10);
    v->steps[0] = {VISUAL_STEP_VOICE_EVENT1, 0};
    v->voice = 9;
    v->motionFlags = VISUAL_SOUND_NO_BEGIN_VOICE | (voiced ? VISUAL_SOUND_CHANNEL1_VOICE : 0u);
    ProbeVisual* m = Run(v);
    // Marker B (channel 1) at 0.1 s: no hit; marker A (channel 0) at 0.2 s: a hit, whose
    // first event asks for the action voice too.
    Step(8);
    EXPECT_TRUE(m->events.empty()) << voiced;
    EXPECT_EQ(m->GetVoiceCount(), voiced ? 1 : 0);
    EXPECT_EQ(battle_->GetVoiceManager().GetSlot(20).sounds.IsAnyPlaying(), voiced);
    EXPECT_GT(RunOut(), 0);
    EXPECT_EQ(m->events, std::vector<int32_t>{0}) << voiced;
    for (BBSoundEntry* e : battle_->GetVoiceManager().GetSlot(20).sounds.GetEntries())
      if (e) e->Stop();
  }
}

TEST_F(VisualTest, AHitThatFinishesTheMotionStopsTheDelivery) {
  Actor({{"ACTION010_1A", kPass}});
  BtVisual* v = Visual(10);
  v->steps[0] = {VISUAL_STEP_END_EVENT0 | (VISUAL_STEP_END_EVENT0 << 2), 0};
  v->steps[1] = {0, 0};
  ProbeVisual* m = Run(v, true);
  EXPECT_GT(RunOut(), 0);
  EXPECT_EQ(m->events, std::vector<int32_t>{0});
  EXPECT_EQ(m->GetChannel(2).count, 1);
  EXPECT_EQ(m->numbers, std::vector<int32_t>{10});  // the second step never started
}

TEST_F(VisualTest, TheStartEffectStandsAtTheActor) {
  Actor({{"ACTION010_1A", kPass}});
  actor_->SetSize(D3DXVECTOR2(2.0f, 3.0f));
  BtVisual* v = Visual(10);
  v->visualFlags = VISUAL_FLAG_START_EFFECT;
  Run(v);
  Step(1);
  ASSERT_EQ(GetHitEffectCalls().size(), 1u);
  EXPECT_EQ(GetHitEffectCalls()[0].kind, 4);
  EXPECT_FLOAT_EQ(GetHitEffectCalls()[0].size, 3.75f);
  EXPECT_TRUE(GetHitEffectCalls()[0].last);
  EXPECT_EQ(GetHitEffectCalls()[0].position, D3DXVECTOR3(0, 0, 0));
}

}  // namespace
