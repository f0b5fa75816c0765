// The shadow's call: every unit it hits shifts into the scene and stands; a unit it misses
// stays out.
#include "battleview/motions/shadow_rebirth_motion.h"

#include <gtest/gtest.h>

#include "special_motion_env.h"

using namespace battletest;

namespace {

using ShadowRebirthTest = SpecialEnv;

TEST_F(ShadowRebirthTest, TheFallenComeBack) {
  TestStatus* hit = Target(6, -2);
  TestStatus* missed = Target(6, 2);
  for (TestStatus* s : {hit, missed}) UnitOf(s)->ShiftOut(1);
  TestCommand* c = Command(actorStatus_, Record(61));
  c->AddResult(hit, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(missed, RESULT_ROLE_TARGET, HIT_MISSED, 0);
  Post<SHADOWREBIRTHMOTION>(c);
  ASSERT_GT(RunOut(), 0);
  Step(60);
  EXPECT_TRUE(UnitOf(hit)->IsPresent());
  EXPECT_TRUE(UnitOf(hit)->IsInScene());
  EXPECT_EQ(UnitOf(hit)->GetStancePair().id, MOTION_STAND);
  EXPECT_FALSE(UnitOf(missed)->IsInScene());
}

}  // namespace
