// The eater: strikes from the ground that drag their targets out of the scene, a unit above the
// ground sinking to it at 2 units a second; or that toss their targets into the eater, where
// they vanish as they land, the motion waiting for the last.
#include "battleview/motions/eat_motion.h"

#include <gtest/gtest.h>

#include "special_motion_env.h"

using namespace battletest;

namespace {

using EatTest = SpecialEnv;

BtVisual* Strike(BtVisual* v) {
  v->effect = MISSILE_KIND_WEAPON;
  v->effectWord = 3;
  return v;
}

TEST_F(EatTest, TheGroundDragsItsTargetsDown) {
  TestStatus* flying = Target(6, -2);
  TestStatus* standing = Target(6, 2);
  UnitOf(flying)->SetElevation(2.0f);
  // The units sink while the motion runs: a strike, then 1.2 s of a silent step.
  BtVisual* v = Strike(Record(62, 14));
  v->steps[1].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[1].value = 4;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(flying, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(standing, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  EATGROUNDMOTION* m = Post<EATGROUNDMOTION>(c);
  ASSERT_GT(StepUntil([&] { return UnitOf(standing)->IsShiftedOut(); }, 120), 0);
  EXPECT_TRUE(UnitOf(flying)->IsShiftedOut());
  EXPECT_EQ(m->GetSinkingCount(), 1u);
  const float before = UnitOf(flying)->GetElevation();
  Step(30);
  EXPECT_NEAR(UnitOf(flying)->GetElevation(), before - 1.0f, 1e-3f);
  ASSERT_GT(StepUntil([&] { return m->GetSinkingCount() == 0; }, 120), 0);
  EXPECT_EQ(UnitOf(flying)->GetElevation(), 0.0f);
}

TEST_F(EatTest, TossedTargetsVanishInTheEater) {
  TestStatus* t = Target(6, 0);
  // The strike's pass, then a silent one the motion waits for.
  BtVisual* v = Strike(Record(63, 14));
  v->steps[1].flags = 0;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  EATPOPUPMOTION* m = Post<EATPOPUPMOTION>(c);
  ASSERT_GT(StepUntil([&] { return m->IsPopping(); }, 120), 0);
  EXPECT_EQ(m->GetThrowCount(), 1u);
  const int flight = StepUntil([&] { return m->GetThrowCount() == 0; }, 120);
  // From (6, 0, 0) to the eater's top (0, 1, 0): 6.08 at 200 / 300 of 50 a second, 0.18 s.
  EXPECT_NEAR(flight, 11, 1);
  EXPECT_EQ(UnitOf(t)->ObjGetScale(), D3DXVECTOR2(0, 0));
  EXPECT_FALSE(Idle());
  ASSERT_GT(RunOut(), 0);
}

}  // namespace
