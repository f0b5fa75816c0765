// Attack and escape motions: a weapon sprite at each accepted result's action point (none for a
// sprite number of 0, while the hit still shows), the escape's voice, and the action point the
// weapon sprites stand at (targets, half widths, heights, the camera system's side points).
#include "battleview/motions/attack_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battleview/camera/btl_camera_system.h"
#include "command_test_env.h"

using namespace battletest;

namespace {

class AttackTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> set = FullSet();
    set.push_back({"ACTION010_1A", "S100P0 A1 2"});
    WriteCharacter(11, set);
    WriteWeapon(3);
    WriteHitSound(7);
    WriteVoice("SrB_030");
    actorStatus_ = MakeStatus(20, 0);
    actor_ = Place(11, actorStatus_, D3DXVECTOR3(0, 0, 0), 0.0f);
  }
  TestStatus* Target(float z) {
    TestStatus* s = MakeStatus(102, 0);
    Place(11, s, D3DXVECTOR3(6, 0, z));
    return s;
  }

  TestStatus* actorStatus_ = nullptr;
  BATTLEUNIT* actor_ = nullptr;
};

TEST_F(AttackTest, AWeaponSpriteSwingsAtEveryTarget) {
  BtVisual* v = Visual(10);
  v->effectWord = 3;  // "weapon03"
  v->hitEffect = 1;
  v->hitSound = 7;
  v->actionPointDistance = 1.0f;
  TestCommand* c = Command(actorStatus_, v);
  for (float z : {-2.0f, 0.0f, 2.0f}) c->AddResult(Target(z), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  Step(1);
  const size_t idle = battle_->UpdateManager().Size();
  ASSERT_TRUE(actor_->GetMotionQueue().Post(new STDATTACKMOTION(battle_, c)));
  // The marker at 0.1 s: three sprites (each a system and its board) and three effects, all in
  // the step of the hit (the record asks for no reaction: its length is 0).
  size_t grown = 0;
  for (int i = 0; i < 10 && grown == 0; ++i) {
    Step(1);
    if (!GetHitEffectCalls().empty()) grown = battle_->UpdateManager().Size() - idle;
  }
  EXPECT_EQ(GetHitEffectCalls().size(), 3u);
  // The motion (1) and three sprites (2 each).
  EXPECT_EQ(grown, 1u + 6u);
  EXPECT_EQ(HitSounds(), std::vector<std::string>{"sb007.wav"});
  // One pass of 0.3 s later the sprites have gone by themselves.
  Step(25);
  EXPECT_LE(battle_->UpdateManager().Size(), idle + 1u);
}

TEST_F(AttackTest, NoWeaponSpriteForANumberOfZero) {
  BtVisual* v = Visual(10);
  v->hitEffect = 3;
  TestCommand* c = Command(actorStatus_, v);
  TestStatus* t = Target(0.0f);
  c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  STDATTACKMOTION* m = new STDATTACKMOTION(battle_, c);
  const size_t idle = battle_->UpdateManager().Size();
  m->OnEvent(0);
  EXPECT_EQ(battle_->UpdateManager().Size(), idle);
  ASSERT_EQ(GetHitEffectCalls().size(), 1u);
  EXPECT_EQ(GetHitEffectCalls()[0].kind, 3);
  // A sprite that cannot be loaded shows nothing either, and the hit still shows.
  v->effectWord = 9;
  m->OnEvent(0);
  EXPECT_EQ(battle_->UpdateManager().Size(), idle);
  EXPECT_EQ(GetHitEffectCalls().size(), 2u);
  m->Release();
}

TEST_F(AttackTest, AnEscapeBeginsWithOrWithoutItsVoice) {
  for (int32_t kind : {30, 29}) {
    BtVisual* v = Visual(10);
    v->effect = kind;
    ESCAPEMOTION* m = new ESCAPEMOTION(battle_, Command(actorStatus_, v));
    EXPECT_STREQ(m->GetClassName(), "ESCAPEMOTION");
    EXPECT_TRUE(m->Begin(false)) << kind;
    m->End(false);
    m->Release();
  }
  EXPECT_EQ(Voices(20), std::vector<std::string>{"SrB_030.mp3"});
}

TEST_F(AttackTest, ActionPoints) {
  TestStatus* t = Target(0.0f);
  BATTLEUNIT* target = t->GetBattleUnit();
  target->SetSize(D3DXVECTOR2(2.0f, 4.0f));
  actor_->SetSize(D3DXVECTOR2(1.0f, 3.0f));
  BTLUNIT_LIST targets;
  targets.AddUnit(t);
  D3DXVECTOR3 p;
  auto near = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
  };
  // Facing 0 (+x): the distance is taken back toward the actor, from the target.
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0, 2.0f, &targets, 0.5f));
  EXPECT_TRUE(near(p, D3DXVECTOR3(4, 0, 0))) << p.x << " " << p.y << " " << p.z;
  // Half widths: 2 + 1 + 0.5; the target's height with 0x20, the actor's with 0x10.
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x8 | 0x20, 2.0f, &targets, 0.5f));
  EXPECT_TRUE(near(p, D3DXVECTOR3(2.5f, 2.0f, 0))) << p.x << " " << p.y;
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x10 | 0x20, 0.0f, &targets, 0.5f));
  EXPECT_TRUE(near(p, D3DXVECTOR3(6, 1.5f, 0))) << p.x << " " << p.y;
  // Flag 1 alone takes no target: from the actor itself; nothing at all without a distance.
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x1 | 0x20, 1.0f, &targets, 0.5f));
  EXPECT_TRUE(near(p, D3DXVECTOR3(-1, 0, 0))) << p.x << " " << p.y;
  const D3DXVECTOR3 untouched(9, 9, 9);
  p = untouched;
  EXPECT_FALSE(actor_->GetActionPoint(&p, 0, 0.0f, nullptr, 0.0f));
  EXPECT_EQ(p, untouched);
  // No targets, flag 8 and no distance: the actor's own half width still counts.
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x8, 0.0f, nullptr, 0.0f));
  EXPECT_TRUE(near(p, D3DXVECTOR3(-0.5f, 0, 0))) << p.x;
  // Flag 4: the camera system's points (this enemy's own side with 2, the other with 1).
  const BTLCAMERASYSTEM& camera = battle_->GetCameraSystem();
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x4 | 0x2, 0.0f, &targets, 0.0f));
  EXPECT_TRUE(near(p, camera.GetEnemyCentre()));
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x4 | 0x1, 0.0f, &targets, 0.0f));
  EXPECT_TRUE(near(p, camera.GetPlayerCentre()));
  ASSERT_TRUE(actor_->GetActionPoint(&p, 0x4 | 0x3, 0.0f, &targets, 0.0f));
  EXPECT_TRUE(near(p, camera.GetCentre()));
}

}  // namespace
