// Rafuresia's motions: roots that rise 12 under each target in 0.24 s, hit as they turn (hit
// effect 9 on the ground below) and fall 15 at a third of the rising speed, with their sounds,
// finishing the motion when the last is gone though steps remain; the charge bursts every 0.3 to 0.5 s
// beside the flower until its magic starts, which bursts at every target; and the full attack,
// whose strikes each burst and rumble and whose rumble ends 5 s after the last.
#include "battleview/motions/rafuresia_motion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "special_motion_env.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

using RafuresiaTest = SpecialEnv;

TEST_F(RafuresiaTest, RootsRiseFallAndHitWhereTheyLand) {
  BtVisual* v = Record(50, 14);
  v->effect = MISSILE_KIND_WEAPON;
  v->effectWord = 3;
  v->motionParameter = 100;
  // A second step of 3 s that the motion does not wait for.
  v->steps[1].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[1].value = 10;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(8, -2), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(Target(8, 2), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  RAFURESIASINGLEATTACKMOTION* m = Post<RAFURESIASINGLEATTACKMOTION>(c);
  Step();
  EXPECT_TRUE(Played("sx000"));
  const int launched = StepUntil([&] { return !m->GetProjectiles().empty(); }, 60);
  ASSERT_GT(launched, 0);
  EXPECT_TRUE(Played("sx001"));
  // Up 12 in 0.24 s (12 / 50 at 100 %), down 15 in 0.9 s (15 / 50 at 100 % of 300).
  float top = 0.0f;
  const int rise = StepUntil(
      [&] {
        for (MISSILEOBJ* p : m->GetProjectiles()) top = std::max(top, p->GetPosition().y);
        return HitsOfKind(9) > 0;
      },
      60);
  EXPECT_NEAR(rise, 15, 1);
  EXPECT_NEAR(top, 12.0f, 1e-3f);
  EXPECT_TRUE(Played("sx002"));
  // Hit effect 9 on the ground where each lands; the targets are hit then, once each.
  ASSERT_EQ(HitsOfKind(9), 2u);
  EXPECT_EQ(HitsOfKind(kPlainHitEffect), 2u);
  for (const HITEFFECT_CALL& call : GetHitEffectCalls()) {
    if (call.kind == 9) {
      EXPECT_NEAR(call.position.y, 0.0f, 1e-4f);
    }
  }
  const int fall = StepUntil([&] { return m->GetProjectiles().empty(); }, 60);
  EXPECT_NEAR(fall, 54, 1);
  // Gone with its last root, long before its second step would end.
  EXPECT_LE(RunOut(), 1);
  EXPECT_EQ(HitsOfKind(kPlainHitEffect), 2u);
}

TEST_F(RafuresiaTest, TheMagicChargesUntilItStarts) {
  // Draws in the middle: the later bursts come every 0.4 s.
  ScriptedRandom middle({}, ScriptedRandom::WordForFraction(0.5));
  // Three silent passes (0.9 s), then the event 0.1 s into the next step.
  BtVisual* v = Record(51, 13);
  v->steps[0].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[0].value = 3;
  v->steps[1].flags = 0;
  v->hitTime = 0.2f;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(actorStatus_, RESULT_ROLE_USER, HIT_UNTESTED, 0);
  c->AddResult(Target(8, -2), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(Target(8, 2), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  RAFURESIAMAGICMOTION* m = Post<RAFURESIAMAGICMOTION>(c);
  const int first = StepUntil([&] { return HitsOfKind(10) > 0; }, 60);
  EXPECT_NEAR(first, 18, 1);
  const HITEFFECT_CALL burst = GetHitEffectCalls()[0];
  EXPECT_GE(burst.position.x, 5.0f);
  EXPECT_LE(burst.position.x, 10.0f);
  EXPECT_GE(burst.position.y, 7.0f);
  EXPECT_LE(burst.position.y, 12.0f);
  EXPECT_GE(burst.position.z, -9.0f);
  EXPECT_LE(burst.position.z, 8.0f);
  ASSERT_GT(StepUntil([&] { return m->IsEffectStarted(); }, 60), 0);
  // Bursts at 0.3 s and 0.7 s; the magic at 1.0 s bursts at both targets, then no more charge.
  EXPECT_EQ(HitsOfKind(10), 2u);
  EXPECT_EQ(HitsOfKind(11), 2u);
  ASSERT_GT(RunOut(), 0);
  EXPECT_EQ(HitsOfKind(10), 2u);
  EXPECT_EQ(HitsOfKind(kPlainHitEffect), 2u);
}

TEST_F(RafuresiaTest, TheFullAttackRumblesFiveSecondsAfterItsLastStrike) {
  BtVisual* v = Record(65, 14);
  v->effect = MISSILE_KIND_WEAPON;
  v->effectWord = 3;
  v->steps[1].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[1].value = 20;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(8, -2), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(Target(8, 2), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  RAFURESIAFULLATTACKMOTION* m = Post<RAFURESIAFULLATTACKMOTION>(c);
  Step();
  EXPECT_TRUE(Played("sx000"));
  battle_->GetSounds().Clear();
  ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
  // A burst on the ground of each strike, and its rumble.
  EXPECT_EQ(HitsOfKind(9), 2u);
  EXPECT_TRUE(Played("sx000"));
  EXPECT_GT(m->GetTimer(), 0.0);
  const int rumble = StepUntil([&] { return Played("sx002"); }, 400);
  EXPECT_NEAR(rumble, 300, 1);
  EXPECT_EQ(m->GetTimer(), 0.0);
  EXPECT_EQ(HitsOfKind(kPlainHitEffect), 2u);
  ASSERT_GT(RunOut(), 0);
}

}  // namespace
