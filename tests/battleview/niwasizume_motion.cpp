// The circle run: once around the target side's centre in 2 s, each target served by its
// effect (58) when the way around reaches it (one an update, in result order, a target at
// angle 0 on the first update), the runner's own result and any left served as the circle
// closes, the runner back on its start and the motion finished with its last step.
#include "battleview/motions/niwasizume_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "special_motion_env.h"

using namespace battletest;

namespace {

class NiwasizumeTest : public SpecialEnv {
 protected:
  void SetUp() override {
    SpecialEnv::SetUp();
    // The runner 10 out on +x from the side centre (the origin).
    actor_->SetHome(D3DXVECTOR3(10, 0, 0), 0.0f);
    actor_->SetPosition(D3DXVECTOR3(10, 0, 0));
  }
};

TEST_F(NiwasizumeTest, EachTargetIsServedAsTheRunnerPassesIt) {
  TestStatus* ahead = Target(20, 0);      // angle 0
  TestStatus* quarter = Target(0, 10);    // angle pi/2
  TestStatus* late = Target(0, -10);      // angle 3 pi/2
  TestStatus* together = Target(30, 0);   // angle 0 as well: served the update after
  BtVisual* v = Record(59, 13);
  v->steps[0].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[0].value = 10;
  TestCommand* c = Command(actorStatus_, v);
  c->SetChosenTarget(ahead);
  for (TestStatus* t : {late, quarter, ahead, together}) c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, 0);
  c->AddResult(actorStatus_, RESULT_ROLE_TARGET, HIT_YES, 0);
  NIWASIZUMEMOTION* m = Post<NIWASIZUMEMOTION>(c);
  Step();
  const auto& targets = m->GetTargets();
  ASSERT_EQ(targets.size(), 5u);
  EXPECT_NEAR(targets[0]->angle, 1.5f * 3.14159265f, 1e-4f);
  EXPECT_NEAR(targets[1]->angle, 0.5f * 3.14159265f, 1e-4f);
  EXPECT_NEAR(targets[2]->angle, 0.0f, 1e-4f);
  EXPECT_NEAR(targets[4]->angle, 4.0f * 3.14159265f, 1e-4f);
  // The step of the begin moved the runner once: the first target at angle 0 is served.
  EXPECT_TRUE(targets[2]->served);
  EXPECT_FALSE(targets[3]->served);
  EXPECT_EQ(targets[2]->effect.request.id, 58u);
  EXPECT_NE(targets[2]->effect.effect, nullptr);
  Step();
  EXPECT_TRUE(targets[3]->served);
  // A quarter of the way (0.5 s) reaches pi/2.
  const int quarterSteps = StepUntil([&] { return targets[1]->served; }, 120);
  EXPECT_NEAR(2 + quarterSteps, 30, 1);
  // Half way: on the far side of the centre.
  Step(30 - (2 + quarterSteps) + 30);
  EXPECT_NEAR(actor_->GetPosition().x, -10.0f, 0.1f);
  const int threeQuarters = StepUntil([&] { return targets[0]->served; }, 120);
  EXPECT_NEAR(60 + threeQuarters, 90, 1);
  EXPECT_FALSE(targets[4]->served);
  // The circle closes at 2 s: the runner served, back on its start, the motion done.
  ASSERT_GT(RunOut(), 0);
  EXPECT_TRUE(targets[4]->served);
  EXPECT_NEAR(actor_->GetPosition().x, 10.0f, 1e-3f);
  EXPECT_NEAR(actor_->GetPosition().z, 0.0f, 1e-3f);
}

}  // namespace
