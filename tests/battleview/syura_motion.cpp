// The dance of Syura: 21 quarter circles of radius 4 in 5.98 s that start and end on the start
// point without a jump between segments, the end point of the table (start + Arc(-1, pi/2,
// 1, 2) + (-4, 0, 0)), and strikes that reach only the target nearest to the dancer.
#include "battleview/motions/syura_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "special_motion_env.h"

using namespace battletest;

namespace {

using SyuraTest = SpecialEnv;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return D3DXVec3Length(&d);
}

TEST_F(SyuraTest, ThePathClosesWithoutJumps) {
  EXPECT_LT(Distance(SYURAMOTION::PathOffset(0.0), D3DXVECTOR3(0, 0, 0)), 1e-4f);
  // At 5.98 s: Arc(-1, pi/2, 1, 2) is (4, 0, 0); with the last centre (-1, 0) x 4, the start.
  const D3DXVECTOR3 end = SYURAMOTION::PathOffset(kSyuraDuration);
  EXPECT_NEAR(end.x, 4.0f - 4.0f, 1e-4f);
  EXPECT_NEAR(end.z, 0.0f, 1e-4f);
  // Beyond the dance it stays there.
  EXPECT_LT(Distance(SYURAMOTION::PathOffset(7.0), end), 1e-6f);
  // A quarter circle of radius 4 (8 across its stretched segments) in 5.98 / 21 s moves at most
  // about 0.2 a step: no step jumps, so the segments meet.
  float longest = 0.0f;
  D3DXVECTOR3 last = SYURAMOTION::PathOffset(0.0);
  for (int i = 1; i <= 359; ++i) {
    const D3DXVECTOR3 p = SYURAMOTION::PathOffset(i / 60.0);
    longest = std::max(longest, Distance(p, last));
    last = p;
  }
  EXPECT_LT(longest, 0.5f);
  // Half way through segment 2 (a plain quarter circle about (-12, 0, 4)).
  const D3DXVECTOR3 mid = SYURAMOTION::PathOffset(kSyuraDuration * 2.5 / 21);
  EXPECT_NEAR(Distance(mid, D3DXVECTOR3(-12, 0, 4)), 4.0f, 1e-3f);
}

TEST_F(SyuraTest, AStrikeReachesOnlyTheNearestTarget) {
  TestStatus* near = Target(-3, 4);
  TestStatus* far = Target(20, 0);
  // The dance runs 5.98 s; a long step lets it finish.
  BtVisual* v = Record(60, 14);
  v->steps[1].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[1].value = 20;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(actorStatus_, RESULT_ROLE_USER, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(near, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(far, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  SYURAMOTION* m = Post<SYURAMOTION>(c);
  ASSERT_GT(StepUntil([&] { return !GetHitEffectCalls().empty(); }, 60), 0);
  // One strike, at the nearer target (not at the dancer itself).
  ASSERT_EQ(GetHitEffectCalls().size(), 1u);
  EXPECT_NEAR(GetHitEffectCalls()[0].position.x, -3.0f, 1e-4f);
  EXPECT_EQ(m->GetHitCount(), 1);
  // The dancer follows the path from its start.
  Step(30);
  EXPECT_LT(Distance(actor_->GetPosition(), m->GetStart() + SYURAMOTION::PathOffset(m->GetElapsed())), 1e-3f);
  ASSERT_GT(RunOut(), 0);
  EXPECT_LT(Distance(actor_->GetPosition(), m->GetStart() + SYURAMOTION::PathOffset(kSyuraDuration)), 1e-3f);
}

}  // namespace
