// The turtle's orbit: twice around its chosen target at the distance it stands, yaw
// decreasing, in 0.05 s per unit of way around one turn (pi seconds at 10 units), then back on
// its start.
#include "battleview/motions/turtle_orbit_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "special_motion_env.h"

using namespace battletest;

namespace {

using TurtleTest = SpecialEnv;

TEST_F(TurtleTest, TwiceAroundATargetTenAwayInPiSeconds) {
  TestStatus* target = Target(10, 0);
  // A long step, so that the orbit ends the motion.
  BtVisual* v = Record(52, 13);
  v->steps[0].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[0].value = 20;
  TestCommand* c = Command(actorStatus_, v);
  c->SetChosenTarget(target);
  c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  TURTLEORBITMOTION* m = Post<TURTLEORBITMOTION>(c);
  Step();
  EXPECT_NEAR(m->GetDuration(), 3.14159265, 1e-4);
  // A quarter of the time later: half a turn (yaw decreasing), on the far side of the target.
  Step(47);
  const D3DXVECTOR3 half = actor_->GetPosition();
  EXPECT_NEAR(half.x, 20.0f, 0.05f);
  EXPECT_NEAR(half.z, 0.0f, 1.0f);
  // One more step on: the yaw went down past 0, toward -pi/2 (z = 10 sin(yaw) falls).
  Step();
  EXPECT_LT(actor_->GetPosition().z, half.z);
  bool onCircle = true;
  const int rest = StepUntil(
      [&] {
        const D3DXVECTOR3 p = actor_->GetPosition();
        if (!Idle() && std::fabs(std::hypot(p.x - 10.0f, p.z) - 10.0f) > 1e-3f) onCircle = false;
        return Idle();
      },
      300);
  EXPECT_TRUE(onCircle);
  // Ends after pi seconds (189 steps in all), back on its start.
  EXPECT_NEAR(1 + 47 + 1 + rest, 189, 1);
  EXPECT_NEAR(actor_->GetPosition().x, 0.0f, 1e-4f);
  EXPECT_NEAR(actor_->GetPosition().z, 0.0f, 1e-4f);
}

}  // namespace
