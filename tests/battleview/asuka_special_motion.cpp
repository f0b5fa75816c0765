// Asuka's specials: the rain's circle (4 around one target, the targets' spread around
// several but at least 4, 12 around the side without targets); one arrow an event that bursts
// where it lands and strikes every target at once with no hit effect of theirs; the thunder
// god's shot to the enemy side whose arrival calls the lightning (effect 56), the targets
// struck 0.5 s later and the motion lasting the bolt's 2 s.
#include "battleview/motions/asuka_special_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/framework/effect_task.h"
#include "special_motion_env.h"

using namespace battletest;

namespace {

class AsukaTest : public SpecialEnv {
 protected:
  BtVisual* Shot(int32_t kind) {
    BtVisual* v = Record(kind, 10);
    v->effect = MISSILE_KIND_WEAPON;
    v->effectWord = 3;
    v->motionParameter = 100;
    v->actionPointFlags = 0x1;
    v->actionPointDistance = -1.0f;
    v->damageTime = 0.5f;
    return v;
  }
  static bool Flinches(UNIT_STATUS* s) { return std::string(CurrentClass(s->GetBattleUnit())) == "DAMAGEMOTION"; }
};

TEST_F(AsukaTest, TheRainsCircle) {
  TestStatus* a = Target(20, -10);
  TestStatus* b = Target(20, 10);
  TestStatus* c2 = Target(20, 1);
  struct Case {
    std::vector<TestStatus*> targets;
    float radius;
    D3DXVECTOR3 centre;
  } cases[] = {{{a}, 4.0f, D3DXVECTOR3(20, 0, -10)},
               {{a, b}, 10.0f, D3DXVECTOR3(20, 0, 0)},
               {{b, c2}, 4.5f, D3DXVECTOR3(20, 0, 5.5f)},
               {{}, 12.0f, D3DXVECTOR3(0, 0, 0)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.radius);
    TestCommand* c = Command(actorStatus_, Shot(55));
    c->SetChosenTarget(a);
    for (TestStatus* t : k.targets) c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    SAMIDAREMOTION* m = Keep(new SAMIDAREMOTION(battle_, c));
    D3DXVECTOR3 centre;
    EXPECT_NEAR(m->GetRainRadius(&centre), k.radius, 1e-4f);
    EXPECT_NEAR(centre.x, k.centre.x, 1e-4f);
    EXPECT_NEAR(centre.z, k.centre.z, 1e-4f);
  }
  // Two more within 4 of each other: at least 4.
  TestStatus* d = Target(21, 1);
  TestCommand* c = Command(actorStatus_, Shot(55));
  c->AddResult(c2, RESULT_ROLE_TARGET, HIT_YES, 0);
  c->AddResult(d, RESULT_ROLE_TARGET, HIT_YES, 0);
  D3DXVECTOR3 centre;
  EXPECT_EQ(Keep(new SAMIDAREMOTION(battle_, c))->GetRainRadius(&centre), 4.0f);
}

TEST_F(AsukaTest, AnArrowBurstsWhereItLandsAndStrikesEveryTarget) {
  TestStatus* a = Target(20, -2);
  TestStatus* b = Target(20, 2);
  TestCommand* c = Command(actorStatus_, Shot(55));
  c->AddResult(a, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(b, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  SAMIDAREMOTION* m = Post<SAMIDAREMOTION>(c);
  ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
  EXPECT_EQ(m->GetProjectiles().size(), 1u);
  // Lands within 4 of the targets' centre (20, 0, 0).
  const D3DXVECTOR3 aim = static_cast<FLYINGMISSILE*>(m->GetProjectiles()[0])->GetTargetPoint();
  EXPECT_LE(std::hypot(aim.x - 20.0f, aim.z), 4.0f);
  ASSERT_GT(StepUntil([&] { return !GetHitEffectCalls().empty(); }, 120), 0);
  // One burst where it landed, at most 3 above it; both targets flinch at once.
  ASSERT_EQ(GetHitEffectCalls().size(), 1u);
  const HITEFFECT_CALL burst = GetHitEffectCalls()[0];
  EXPECT_NEAR(burst.position.x, aim.x, 1e-3f);
  EXPECT_GE(burst.position.y - aim.y, -1e-3f);
  EXPECT_LE(burst.position.y - aim.y, 3.0f);
  Step();
  EXPECT_TRUE(Flinches(a));
  EXPECT_TRUE(Flinches(b));
  ASSERT_GT(RunOut(), 0);
}

TEST_F(AsukaTest, TheThunderGodsLightningStrikesHalfASecondAfterTheShot) {
  TestStatus* a = Target(20, -2);
  TestStatus* b = Target(20, 2);
  TestCommand* c = Command(actorStatus_, Shot(56));
  c->AddResult(a, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  c->AddResult(b, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  RAIJINMOTION* m = Post<RAIJINMOTION>(c);
  ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
  EXPECT_FALSE(m->IsIdle());
  // The shot flies to the enemy side's centre; its arrival calls the lightning.
  ASSERT_GT(StepUntil([&] { return m->GetBolt().effect != nullptr; }, 120), 0);
  EXPECT_EQ(m->GetBolt().request.id, 56u);
  EXPECT_EQ(m->GetBolt().request.targetCount, 1u);
  EXPECT_NEAR(m->GetBolt().targetPoint.x, 20.0f, 1e-4f);
  EXPECT_NEAR(m->GetBolt().targetPoint.z, 0.0f, 1e-4f);
  EXPECT_TRUE(m->IsIdle());
  EXPECT_FALSE(m->IsStruck());
  EXPECT_FALSE(Flinches(a));
  const int strike = StepUntil([&] { return m->IsStruck(); }, 60);
  EXPECT_NEAR(strike, 30, 1);
  Step();
  EXPECT_TRUE(Flinches(a));
  EXPECT_TRUE(Flinches(b));
  // No hit effect at the targets: the lightning is the effect.
  EXPECT_TRUE(GetHitEffectCalls().empty());
  // The motion lasts the bolt's 2 s.
  const int rest = RunOut();
  EXPECT_NEAR(strike + rest, 120, 2);
}

}  // namespace
