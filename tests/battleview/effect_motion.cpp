// Effect motions: the source and target points of the request (centre modes, the source offset,
// the height factor, flag and level), the effect made by the real dispatcher at the first event
// and the targets hit once at the record's hit time (never again at the end), the listener's
// notices (a target reached, out-of-range indices, the effect's end), and a request that makes
// no effect, which finishes the motion and still hits once.
#include "battleview/motions/effect_motion.h"

#include <gtest/gtest.h>

#include "battle/hit_effect_record.h"
#include "command_test_env.h"
#include "effects/framework/effect_task.h"

using namespace battletest;

namespace {

constexpr int32_t kProbeHitEffect = 5;

class EffectMotionTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> actor = FullSet();
    // One event a pass of 0.3 s.
    actor.push_back({"ACTION010_1A", "S100P0 A1 2"});
    WriteCharacter(11, actor);
    WriteCharacter(12, FullSet());
    actorStatus_ = MakeStatus(20, 0);
    actor_ = Place(11, actorStatus_, D3DXVECTOR3(0, 0, 0), 0.0f);
    actor_->SetSize(D3DXVECTOR2(1.0f, 2.0f));
  }
  void TearDown() override {
    for (MOTIONDATA* m : kept_) m->Release();
    kept_.clear();
    CommandEnv::TearDown();
  }
  TestStatus* Target(float x, float z) {
    TestStatus* s = MakeStatus(102, 0);
    Place(12, s, D3DXVECTOR3(x, 0, z))->SetSize(D3DXVECTOR2(1.0f, 4.0f));
    return s;
  }
  // Effect id 1 (a burst at each target); the one step plays five passes (1.5 s); hit at
  // 0.5 s, next step at 1.2 s.
  BtVisual* Spell(uint32_t flags = 0) {
    BtVisual* v = Visual(10);
    v->type = 30;
    v->effect = 1;
    v->effectWord = flags;
    v->steps[0].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
    v->steps[0].value = 5;
    v->hitEffect = kProbeHitEffect;
    v->otherHitEffect = kProbeHitEffect;
    v->liftFactor = 0.5f;
    v->hitTime = 0.5f;
    v->endTime = 1.2f;
    return v;
  }
  // A command of the actor on three targets at z -3, 0, 3 (and the user's own result).
  TestCommand* Cast(BtVisual* v) {
    TestCommand* c = Command(actorStatus_, v);
    c->AddResult(actorStatus_, RESULT_ROLE_USER, HIT_UNTESTED, 0);
    for (float z : {-3.0f, 0.0f, 3.0f}) c->AddResult(Target(10, z), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    return c;
  }
  STDEFFECTMOTION* Post(BTLCMD* c) {
    STDEFFECTMOTION* m = new STDEFFECTMOTION(battle_, c);
    m->AddRef();
    kept_.push_back(m);
    EXPECT_TRUE(actor_->GetMotionQueue().Post(m));
    return m;
  }
  STDEFFECTMOTION* Idle(BTLCMD* c) {
    STDEFFECTMOTION* m = new STDEFFECTMOTION(battle_, c);
    kept_.push_back(m);
    return m;
  }
  int RunOut(int limit = 400) {
    return StepUntil([&] { return actor_->GetMotionQueue().GetCurrent() == nullptr; }, limit);
  }

  TestStatus* actorStatus_ = nullptr;
  BATTLEUNIT* actor_ = nullptr;
  std::vector<MOTIONDATA*> kept_;
};

TEST_F(EffectMotionTest, TheRequestsPoints) {
  // Centre flag: one point, their mean, raised by half of the targets' height; three results.
  {
    STDEFFECTMOTION* m = Idle(Cast(Spell(EFFECT_FLAG_CENTRE | 0x20000u)));
    EXPECT_TRUE(m->StartEffect());
    const EffectRequest& r = m->GetRequest();
    EXPECT_EQ(r.id, 1u);
    EXPECT_EQ(r.targetCount, 1u);
    EXPECT_EQ(m->GetTargetResults().size(), 3u);
    EXPECT_EQ(r.targetPositions[0], D3DXVECTOR3(10, 2, 0));
    EXPECT_EQ(r.level, 2);
    EXPECT_EQ(r.flag, 0u);
    EXPECT_NE(m->GetEffect(), nullptr);
  }
  // The widened-only centre flag without a widened command: a point per target; widened: one
  // point, and the request's flag.
  for (bool widened : {false, true}) {
    SCOPED_TRACE(widened);
    TestCommand* c = Cast(Spell(EFFECT_FLAG_CENTRE_WIDENED));
    c->SetWidened(widened);
    STDEFFECTMOTION* m = Idle(c);
    m->StartEffect();
    EXPECT_EQ(m->GetRequest().targetCount, widened ? 1u : 3u);
    EXPECT_EQ(m->GetRequest().flag, widened ? 1u : 0u);
    if (!widened) {
      EXPECT_EQ(m->GetTargetPoints()[2], D3DXVECTOR3(10, 2, 3));
    }
  }
  // Flag 4 sets the request's flag.
  {
    STDEFFECTMOTION* m = Idle(Cast(Spell(EFFECT_FLAG_REQUEST)));
    m->StartEffect();
    EXPECT_EQ(m->GetRequest().flag, 1u);
  }
  // The source: the user at half its height (1), raised by 16 and 16 behind it (facing +x).
  {
    BtVisual* v = Spell();
    v->motionParameter = (int32_t)(16u << 16 | (uint16_t)(int16_t)-16);
    STDEFFECTMOTION* m = Idle(Cast(v));
    m->StartEffect();
    ASSERT_EQ(m->GetRequest().sourceCount, 1u);
    const D3DXVECTOR3 source = m->GetRequest().sourcePositions[0];
    EXPECT_NEAR(source.x, -16.0f, 1e-4f);
    EXPECT_NEAR(source.y, 17.0f, 1e-4f);
    EXPECT_NEAR(source.z, 0.0f, 1e-4f);
    EXPECT_EQ(m->GetSourceResults().size(), 1u);
  }
}

TEST_F(EffectMotionTest, TheEffectStartsAtTheFirstEventAndHitsAtTheHitTimeOnce) {
  STDEFFECTMOTION* m = Post(Cast(Spell()));
  const int started = StepUntil([&] { return m->IsEffectStarted(); }, 60);
  ASSERT_GT(started, 0);
  // The real dispatcher made the bursts; nobody is hit at the event.
  EXPECT_NE(m->GetEffect(), nullptr);
  EXPECT_TRUE(HasEffectTasks());
  EXPECT_TRUE(GetHitEffectCalls().empty());
  // The hit time counts from the begin (in the step of the post): 30 steps.
  const int hit = StepUntil([&] { return !GetHitEffectCalls().empty(); }, 120);
  EXPECT_NEAR(started + hit, 30, 1);
  EXPECT_EQ(GetHitEffectCalls().size(), 3u);
  // The end time takes the next step; without one the motion finishes at 1.2 s, with no
  // further hit.
  const int end = RunOut();
  EXPECT_NEAR(started + hit + end, 72, 2);
  EXPECT_EQ(GetHitEffectCalls().size(), 3u);
  EXPECT_TRUE(m->IsEndStepTaken());
  EXPECT_EQ(m->GetEffect(), nullptr);
}

TEST_F(EffectMotionTest, NoticesOfTheEffect) {
  STDEFFECTMOTION* m = Post(Cast(Spell()));
  ASSERT_GT(StepUntil([&] { return m->IsEffectStarted(); }, 60), 0);
  EFFECTLISTENER* listener = m;
  // An index out of range queues nothing and answers true, but counts as the delivered hit.
  EXPECT_TRUE(listener->Notify(0, 5, 7));
  EXPECT_TRUE(m->GetNotices().empty());
  EXPECT_TRUE(m->IsHitDelivered());
  // Target 1 reached: queued, answered by its hit, hit at the next update alone.
  EXPECT_TRUE(listener->Notify(0, 1, 7));
  ASSERT_EQ(m->GetNotices().size(), 1u);
  Step();
  ASSERT_EQ(GetHitEffectCalls().size(), 1u);
  EXPECT_NEAR(GetHitEffectCalls()[0].position.z, 0.0f, 1e-4f);
  // The hit time has nothing left to deliver.
  Step(40);
  EXPECT_EQ(GetHitEffectCalls().size(), 1u);
  // The effect's end finishes the motion, without a hit at the end.
  EXPECT_TRUE(listener->Notify(1, 0, 0));
  EXPECT_TRUE(m->IsFinished());
  ASSERT_GE(RunOut(), 0);
  EXPECT_EQ(GetHitEffectCalls().size(), 1u);
}

TEST_F(EffectMotionTest, AnEndNoticeFirstLeavesTheTargetsUnhit) {
  STDEFFECTMOTION* m = Post(Cast(Spell()));
  ASSERT_GT(StepUntil([&] { return m->IsEffectStarted(); }, 60), 0);
  static_cast<EFFECTLISTENER*>(m)->Notify(1, 0, 0);
  ASSERT_GE(RunOut(), 0);
  EXPECT_TRUE(GetHitEffectCalls().empty());
}

TEST_F(EffectMotionTest, NoEffectFinishesAtOnceAndHitsOnceAtTheEnd) {
  // Only a further target: no target point, so no effect; the end still hits it.
  BtVisual* v = Spell();
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(10, 0), RESULT_ROLE_FURTHER, HIT_YES, RESULT_FLAG_DAMAGED);
  STDEFFECTMOTION* m = Post(c);
  ASSERT_GT(StepUntil([&] { return m->IsEffectStarted(); }, 60), 0);
  EXPECT_EQ(m->GetEffect(), nullptr);
  EXPECT_TRUE(m->IsFinished());
  EXPECT_EQ(GetHitEffectCalls().size(), 1u);
  ASSERT_GE(RunOut(), 0);
  EXPECT_EQ(GetHitEffectCalls().size(), 1u);
}

}  // namespace
