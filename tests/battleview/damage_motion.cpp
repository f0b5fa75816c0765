// Hit reactions on battle units standing on sprite boards: the DEFENSE knock-back step by step
// out to its limit and back home, the DAMAGE reaction's end by time and animation, FAINTEX in
// place of both, a reaction after a visual motion froze the actor, and a newer reaction
// replacing a running one.
#include "battleview/motions/damage_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class DamageTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    std::vector<Anim> set = FullSet();
    for (Anim& a : set)
      if (a.label == "DAMAGE_1A") a.script = "S100P0 1 2 3 0";  // 0.5 s
    WriteCharacter(1, set);
    for (Anim& a : set)
      if (a.label == "DAMAGE_1A") a.script = "S100P0 1";  // 0.2 s
    WriteCharacter(2, set);
  }
  BATTLEUNIT* Unit(int32_t character = 1) { return MakeUnit(MakeBoard(character), D3DXVECTOR3(2, 0, 1), 0.0f); }
  static DAMAGEMOTION* Current(BATTLEUNIT* u) {
    MOTIONDATA* m = u->GetMotionQueue().GetCurrent();
    return m && std::strcmp(m->GetClassName(), "DAMAGEMOTION") == 0 ? static_cast<DAMAGEMOTION*>(m) : nullptr;
  }
  static std::string ShownOf(BATTLEUNIT* u) { return Shown(static_cast<BTLOBJBOARD*>(u->GetCharacterObject())); }
};

TEST_F(DamageTest, DefenseStepsOutToItsLimitAndReturnsHome) {
  BATTLEUNIT* u = Unit();
  Step(1);
  ASSERT_TRUE(u->StartDamageIfAllowed());
  // The unit begins the reaction; a motion connected during the walk of the update manager is
  // updated in the same step.
  Step(1);
  DAMAGEMOTION* d = Current(u);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetMotionId(), MOTION_DEFENSE);
  EXPECT_EQ(ShownOf(u), "DEFENSE_1A");
  EXPECT_FALSE(u->IsActing());
  // 24 units a second straight back from the home facing (+x): 0.4 a step.
  for (int k = 1; k <= 4; ++k) {
    if (k > 1) Step(1);
    EXPECT_NEAR(u->GetPosition().x, 2.0f - 0.4f * k, 1e-4f) << k;
    EXPECT_NEAR(u->GetPosition().z, 1.0f, 1e-5f);
    EXPECT_TRUE(d->IsDisplaced());
    EXPECT_EQ(d->IsTurnedBack(), k == 4) << k;  // 1.6 reaches the limit of 1.5
  }
  // Back home by 8/60 of the remaining 1.6 each step: 1.3867 remain after the first.
  Step(1);
  EXPECT_NEAR(u->GetPosition().x, 2.0f - 1.6f * 52.0f / 60.0f, 1e-4f);
  // The remaining distance 1.6 × (52/60)^n falls below 0.01 at n = 36: 35 steps more, and the
  // unit ends the reaction in the same step.
  int n = StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 100);
  EXPECT_EQ(n, 35);
  EXPECT_EQ(u->GetPosition(), D3DXVECTOR3(2, 0, 1));
  // Exactly home: no walk follows, the stance shows again.
  Step(1);
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
}

TEST_F(DamageTest, DamageEndsByItsLengthAndTheAnimationsEnd) {
  // The animation (0.5 s) outlasts the length (0.3 s): the reaction ends with the animation.
  BATTLEUNIT* slow = Unit(1);
  // The animation (0.2 s) ends first: the reaction ends at the first update after 0.3 s.
  BATTLEUNIT* quick = Unit(2);
  Step(1);
  ASSERT_TRUE(slow->StartDamage(0.3));
  ASSERT_TRUE(quick->StartDamage(0.3));
  EXPECT_FALSE(slow->StartDamage(0.0));
  EXPECT_FALSE(slow->StartDamage(-1.0));
  Step(1);
  EXPECT_EQ(ShownOf(slow), "DAMAGE_1A");
  int slowEnd = 0, quickEnd = 0;
  for (int i = 1; i <= 60; ++i) {
    Step(1);
    if (!quickEnd && !quick->GetMotionQueue().GetCurrent()) quickEnd = i;
    if (!slowEnd && !slow->GetMotionQueue().GetCurrent()) slowEnd = i;
  }
  // The reactions began (and were updated once) in the step before: after i more steps they have
  // run (i + 1) / 60 s, past 0.3 s at i = 18 (17 when the sum of steps rounds up); the
  // animation began after that step's billboard advance and runs out past 0.5 s at i = 31 (30).
  EXPECT_GE(quickEnd, 17);
  EXPECT_LE(quickEnd, 18);
  EXPECT_GE(slowEnd, 30);
  EXPECT_LE(slowEnd, 31);
}

TEST_F(DamageTest, AFlinchTheCharacterCannotPlayEndsByItsLength) {
  // Only an attack: neither DAMAGE nor STAND to fall back on. The refused play counts as the
  // animation's end, so the reaction ends at the first update after its length.
  WriteCharacter(3, {{"ACTION010_1A", kPass}});
  BATTLEUNIT* u = Unit(3);
  // And a unit without any character object.
  BATTLEUNIT* bare = MakeUnit(nullptr, D3DXVECTOR3(0, 0, 0));
  Step(1);
  ASSERT_TRUE(u->StartDamage(0.3));
  ASSERT_TRUE(bare->StartDamage(0.3));
  Step(1);
  ASSERT_NE(Current(u), nullptr);
  const int n = StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 120);
  EXPECT_GE(n, 17);
  EXPECT_LE(n, 18);
  EXPECT_EQ(u->GetCharacterObject()->GetEndCount(), 0);
  EXPECT_EQ(bare->GetMotionQueue().GetCurrent(), nullptr);
}

TEST_F(DamageTest, FaintexReactsWithFaintex) {
  BATTLEUNIT* u = Unit();
  u->RequestStance(MOTIONREQUEST{MOTION_FAINTEX, 0});
  Step(1);
  EXPECT_EQ(ShownOf(u), "FAINTEX_1A");
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(1);
  ASSERT_NE(Current(u), nullptr);
  EXPECT_EQ(Current(u)->GetMotionId(), MOTION_FAINTEX);
  EXPECT_EQ(u->GetMotionQueue().GetCurrent()->IsFinished(), false);
  DAMAGEMOTION defense(battle_, u, DAMAGEMOTION_DEFENSE, 0.8);
  EXPECT_EQ(defense.GetMotionId(), MOTION_FAINTEX);
}

TEST_F(DamageTest, AReactionAfterAFreezeStillPlaysAndEnds) {
  BATTLEUNIT* u = Unit();
  Step(1);
  BTLOBJ* o = u->GetCharacterObject();
  // A visual motion ends by holding its pose: the actor is frozen.
  u->ObjSetAnimating(false);
  EXPECT_FALSE(o->IsAnimating());
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(1);
  EXPECT_EQ(ShownOf(u), "DAMAGE_1A");
  EXPECT_TRUE(o->IsAnimating());
  EXPECT_EQ(o->GetAnimationCount(), 1);
  const int n = StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 60);
  EXPECT_GT(n, 0);
  EXPECT_EQ(o->GetEndCount(), 1);
  Step(1);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
  // A raised counter is left alone by the next play.
  o->SetAnimating(true);
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(1);
  EXPECT_EQ(o->GetAnimationCount(), 2);
}

TEST_F(DamageTest, ANewerReactionReplacesTheRunningOne) {
  BATTLEUNIT* u = Unit();
  Step(1);
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(3);
  ASSERT_NE(Current(u), nullptr);
  const double elapsed = Current(u)->GetElapsed();
  EXPECT_GT(elapsed, 0.0);
  ASSERT_TRUE(u->StartDamageIfAllowed());
  Step(1);
  ASSERT_NE(Current(u), nullptr);
  EXPECT_EQ(Current(u)->GetKind(), DAMAGEMOTION_DEFENSE);
  EXPECT_EQ(u->GetMotionQueue().GetInterruptCount(), 0u);
  EXPECT_EQ(ShownOf(u), "DEFENSE_1A");
  // A DEFENSE reaction replaced while the unit is knocked away puts it back home first.
  Step(2);
  EXPECT_GT(std::fabs(u->GetPosition().x - 2.0f), 0.5f);
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(1);
  ASSERT_NE(Current(u), nullptr);
  EXPECT_EQ(Current(u)->GetKind(), DAMAGEMOTION_DAMAGE);
  EXPECT_EQ(u->GetPosition().x, 2.0f);
  EXPECT_FALSE(Current(u)->IsDisplaced());
  // A unit whose record forbids the DEFENSE reaction takes none.
  BATTLEUNIT* firm = MakeUnit(MakeBoard(1), D3DXVECTOR3(0, 0, 0), 0.0f, MakeStatus(120, 0x4));
  EXPECT_TRUE(firm->StartDamageIfAllowed());
  EXPECT_EQ(firm->GetMotionQueue().GetInterruptCount(), 0u);
}

}  // namespace
