// Missile motions and their projectiles on the battle's fixed-step scheduler: two volleys at
// three targets hit in order and keep the motion running until the last lands; the flight's
// time by speed and its arc (a speed of 0 flying at 100, one below 0 arriving at once); a
// standing strike hitting once per keyframe event of its own animation (or once at its end)
// while it fades; a returning shot hitting at the far point and gone only when back; a model
// projectile that plays no action sound; kinds without a projectile launch nothing and the
// motion still finishes.
#include "battleview/motions/missile_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/hit_effect_record.h"
#include "battleview/objects/btl_obj.h"
#include "command_test_env.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

// The hit effect the records ask for: one without a random offset, so that its position
// names the target.
constexpr int32_t kProbeHitEffect = 5;

class MissileTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> actor = FullSet();
    // Two markers on channel 0, at 0.1 s and 0.2 s.
    actor.push_back({"ACTION010_1A", "S100P0 A1 A2 3"});
    actor.push_back({"ACTION011_1A", "S100P0 A1 2"});
    WriteCharacter(11, actor);
    WriteCharacter(12, FullSet());
    // The weapon: a pass of 0.3 s standing, flying back, and a strike with three markers.
    WriteSprite("weapon03.qja", {{"STAND_1A", kPass}, {"STAND_3A", kPass}, {"RETURN_1A", kPass}, {"RETURN_3A", kPass}},
                true);
    WriteSprite("weapon04.qja", {{"STAND_1A", "S100P0 A1 B2 C3"}, {"STAND_3A", "S100P0 A1 B2 C3"}}, true);
    folder_->Write("mesh/enemy/golem.x", std::string(kGolem));
    actorStatus_ = MakeStatus(20, 0);
    actor_ = Place(11, actorStatus_, D3DXVECTOR3(0, 0, 0), 0.0f);
  }
  void TearDown() override {
    for (MOTIONDATA* m : kept_) m->Release();
    kept_.clear();
    CommandEnv::TearDown();
  }

  TestStatus* Target(float x, float z) {
    TestStatus* s = MakeStatus(102, 0);
    Place(12, s, D3DXVECTOR3(x, 0, z));
    return s;
  }
  // A record of the kind shooting projectiles of the kind from just in front of the actor, at
  // half its height (1 unit ahead, so that a target 26 ahead lies 25 from the start).
  BtVisual* Shot(int32_t visualKind, int32_t projectile, uint32_t look, int32_t base = 10) {
    BtVisual* v = Visual(base);
    v->type = visualKind;
    v->effect = projectile;
    v->effectWord = look;
    v->motionParameter = 100;
    v->actionPointFlags = 0x1 | 0x10;
    v->actionPointDistance = -1.0f;
    v->liftFactor = 0.5f;
    v->hitEffect = kProbeHitEffect;
    return v;
  }
  template <class M>
  M* Post(BTLCMD* command) {
    M* m = new M(battle_, command);
    m->AddRef();
    kept_.push_back(m);
    EXPECT_TRUE(actor_->GetMotionQueue().Post(m));
    return m;
  }
  // A motion that is never begun, for driving a projectile by hand.
  template <class M>
  M* Idle(BTLCMD* command) {
    M* m = new M(battle_, command);
    kept_.push_back(m);
    return m;
  }
  int RunOut(int limit = 400) {
    return StepUntil([&] { return actor_->GetMotionQueue().GetCurrent() == nullptr; }, limit);
  }
  // The z of each hit effect so far, in order.
  static std::vector<float> HitZs() {
    std::vector<float> zs;
    for (const HITEFFECT_CALL& c : GetHitEffectCalls()) zs.push_back(c.position.z);
    return zs;
  }
  // Updates of a projectile until it reports a hit; -1 within the limit.
  int UpdatesToHit(MISSILEOBJ* p, int limit = 200) {
    for (int i = 1; i <= limit; ++i)
      if (p->Update(frame_)) return i;
    return -1;
  }

  static constexpr const char* kGolem = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh Square {
  4;
  -1;1;0.5;, 1;1;0.5;, 1;-1;0.5;, -1;-1;0.5;;
  1;
  4;0,1,2,3;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
 }
}
AnimTicksPerSecond { 30; }
AnimationSet AnimationSet_STAND_1A {
 Animation { { Root } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 30;3;0.0,1.0,0.0;;; } }
}
)";

  TestStatus* actorStatus_ = nullptr;
  BATTLEUNIT* actor_ = nullptr;
  std::vector<MOTIONDATA*> kept_;
};

TEST_F(MissileTest, TwoEventsOnThreeTargetsLaunchSixProjectilesThatHitInOrder) {
  // Draws in the middle of their ranges (no jitter), and the targets 25.5 from the start
  // (0.51 s, well between two steps): every flight takes the same steps, so each volley
  // lands in the results' order.
  ScriptedRandom middle({}, ScriptedRandom::WordForFraction(0.5));
  BtVisual* v = Shot(20, MISSILE_KIND_WEAPON, 3);
  TestCommand* c = Command(actorStatus_, v);
  std::vector<float> zs;
  const D3DXVECTOR2 offsets[3] = {D3DXVECTOR2(24.48f, 7.14f), D3DXVECTOR2(25.5f, 0.0f), D3DXVECTOR2(20.4f, -15.3f)};
  for (const D3DXVECTOR2& o : offsets) {
    zs.push_back(o.y);
    c->AddResult(Target(1.0f + o.x, o.y), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  }
  // The user's own result launches nothing.
  c->AddResult(actorStatus_, RESULT_ROLE_USER, HIT_UNTESTED, 0);
  FLYINGMISSILEMOTION* m = Post<FLYINGMISSILEMOTION>(c);
  EXPECT_STREQ(m->GetClassName(), "MISSILEMOTION");
  size_t most = 0;
  bool currentUntilLastHit = true;
  const int steps = StepUntil(
      [&] {
        most = std::max(most, m->GetProjectiles().size());
        if (GetHitEffectCalls().size() < 6 && actor_->GetMotionQueue().GetCurrent() != m) currentUntilLastHit = false;
        return actor_->GetMotionQueue().GetCurrent() == nullptr;
      },
      400);
  ASSERT_GT(steps, 0);
  // The second volley leaves while the first still flies (0.1 s apart, 0.51 s in the air).
  EXPECT_EQ(most, 6u);
  EXPECT_TRUE(currentUntilLastHit);
  const std::vector<float> expected = {zs[0], zs[1], zs[2], zs[0], zs[1], zs[2]};
  ASSERT_EQ(HitZs().size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(HitZs()[i], expected[i], 1e-3f) << i;
  // Every hit counts on the combo counter and on the motion, none at the events themselves.
  EXPECT_EQ(m->GetHitCount(), 6);
  EXPECT_TRUE(m->GetProjectiles().empty());
}

TEST_F(MissileTest, AFlightLastsItsDistanceOverTheSpeedAndArcs) {
  TestStatus* t = Target(26, 0);
  TestCommand* c = Command(actorStatus_, nullptr);
  COMMAND_RESULT* r = c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  FLYINGMISSILEMOTION* m = Idle<FLYINGMISSILEMOTION>(c);
  struct Case {
    int32_t speed;
    double seconds;
  } cases[] = {{100, 0.5}, {50, 1.0}, {0, 0.5}};  // a speed of 0 flies at 100
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    // Draws in the middle of their ranges: no jitter on the target point.
    ScriptedRandom middle({}, ScriptedRandom::WordForFraction(0.5));
    BtVisual* v = Shot(20, MISSILE_KIND_WEAPON, 3);
    v->motionParameter = k.speed;
    c->SetVisualRecord(v);
    FLYINGMISSILE p(m, r);
    ASSERT_TRUE(p.Start(*v));
    EXPECT_NEAR(p.GetStartPoint().x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.GetStartPoint().y, 0.5f, 1e-4f);
    EXPECT_NEAR(p.GetTargetPoint().x, 26.0f, 1e-3f);
    EXPECT_NEAR(p.GetTargetPoint().y, 0.5f, 1e-3f);
    EXPECT_NEAR(p.GetDuration(), k.seconds, 1e-5);
    // The hit comes in the update that reaches the target, and the projectile is done.
    const int updates = UpdatesToHit(&p);
    EXPECT_GE(updates, (int)std::lround(k.seconds * 60));
    EXPECT_LE(updates, (int)std::lround(k.seconds * 60) + 1);
    EXPECT_TRUE(p.IsArrived());
    EXPECT_FALSE(p.Update(frame_));
  }
  // An arc of 4 (of a random 75 % to 125 %) peaks 3 to 5 above the straight flight, half way.
  for (int round = 0; round < 3; ++round) {
    BtVisual* v = Shot(20, MISSILE_KIND_WEAPON, 3);
    v->hitTime = 4.0f;
    c->SetVisualRecord(v);
    FLYINGMISSILE p(m, r);
    ASSERT_TRUE(p.Start(*v));
    const float line = p.GetStartPoint().y;
    float peak = -1.0f;
    int peakAt = -1;
    for (int i = 1; i <= 31 && !p.IsArrived(); ++i) {
      p.Update(frame_);
      if (p.GetPosition().y - line > peak) {
        peak = p.GetPosition().y - line;
        peakAt = i;
      }
    }
    EXPECT_GE(peak, 3.0f - 1e-3f);
    EXPECT_LE(peak, 5.0f + 1e-3f);
    EXPECT_NEAR(peakAt, 15, 1);
    // The flight ends on the straight line's height: the arc alone moves it up and down.
    EXPECT_NEAR(p.GetPosition().y, line, 1e-3f);
  }
  // A speed below 0 is taken as written: the flight has no length and hits at its first
  // update, on the target point, arc or not.
  ScriptedRandom middle({}, ScriptedRandom::WordForFraction(0.5));
  BtVisual* v = Shot(20, MISSILE_KIND_WEAPON, 3);
  v->motionParameter = -50;
  v->hitTime = 4.0f;
  c->SetVisualRecord(v);
  FLYINGMISSILE p(m, r);
  ASSERT_TRUE(p.Start(*v));
  EXPECT_EQ(UpdatesToHit(&p), 1);
  EXPECT_NEAR(p.GetPosition().x, 26.0f, 1e-3f);
  EXPECT_NEAR(p.GetPosition().y, 0.5f, 1e-3f);
}

TEST_F(MissileTest, StepsOverWhileTheShotFliesFreezeTheActorOnce) {
  // One shot at half speed: launched at 0.1 s, a second in the air, while the actor's only
  // step ends at 0.3 s. The actor holds its last pose from then on, its animation counter
  // lowered once (not once per step while the shot flies, which the play of its next motion,
  // raising it once, could not undo), and no step is looked for again.
  BtVisual* v = Shot(20, MISSILE_KIND_WEAPON, 3, 11);
  v->motionParameter = 50;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(26, 0), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  FLYINGMISSILEMOTION* m = Post<FLYINGMISSILEMOTION>(c);
  BTLOBJ* actor = actor_->GetCharacterObject();
  ASSERT_GT(StepUntil([&] { return m->GetNextStepIndex() == kVisualSteps && !m->GetProjectiles().empty(); }, 60), 0);
  EXPECT_EQ(actor->GetAnimationCount(), 0);
  // In the air for more than half a second more: the counter stays where it is.
  int lowest = 0, inAir = 0;
  while (!m->GetProjectiles().empty() && inAir < 120) {
    lowest = std::min(lowest, actor->GetAnimationCount());
    EXPECT_EQ(m->GetNextStepIndex(), kVisualSteps);
    Step();
    ++inAir;
  }
  EXPECT_GT(inAir, 30);
  EXPECT_EQ(lowest, 0);
  // The motion ends with its shot, and the actor's stance moves it again.
  ASSERT_GT(RunOut(), -1);
  EXPECT_TRUE(actor->IsAnimating());
}

TEST_F(MissileTest, AStandingStrikeHitsOncePerEventOfItsAnimationOrOnceAtItsEnd) {
  struct Case {
    uint32_t sprite;
    size_t hits;
  } cases[] = {{4, 3}, {3, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sprite);
    ClearHitEffectCalls();
    BtVisual* v = Shot(22, MISSILE_KIND_WEAPON, k.sprite, 11);
    v->actionPointFlags = 0;
    v->actionPointDistance = 0.0f;
    TestCommand* c = Command(actorStatus_, v);
    c->AddResult(Target(8, 0), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    STANDINGMISSILEMOTION* m = Post<STANDINGMISSILEMOTION>(c);
    ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
    // It stands at its target.
    EXPECT_NEAR(m->GetProjectiles()[0]->GetPosition().x, 8.0f, 1e-4f);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(GetHitEffectCalls().size(), k.hits);
  }
  // Fading out between 0.1 s and 0.2 s of its own time: 255 until then, less on the way, 0
  // after.
  BtVisual* v = Shot(22, MISSILE_KIND_WEAPON, 3, 11);
  v->actionPointFlags = 0;
  v->actionPointDistance = 0.0f;
  v->hitTime = 0.1f;
  v->endTime = 0.2f;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(8, 4), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  STANDINGMISSILEMOTION* m = Post<STANDINGMISSILEMOTION>(c);
  ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
  BTLOBJ* object = m->GetProjectiles()[0]->GetObject();
  std::vector<int32_t> alphas;
  for (int i = 0; i < 14 && !m->GetProjectiles().empty(); ++i) {
    Step();
    alphas.push_back(object->GetAlpha());
  }
  ASSERT_EQ(alphas.size(), 14u);
  EXPECT_EQ(alphas[5], 255);                                 // 6/60 s: not yet
  EXPECT_NEAR(alphas[8], 255 - (int)(255 * 0.05 / 0.1), 1);  // 9/60 s = 0.15 s: half way
  EXPECT_EQ(alphas[12], 0);                                  // 13/60 s: faded out
}

TEST_F(MissileTest, AReturningShotHitsAtTheFarPointAndGoesWhenBack) {
  ScriptedRandom middle({}, ScriptedRandom::WordForFraction(0.5));
  BtVisual* v = Shot(21, MISSILE_KIND_WEAPON, 3, 11);
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(26, 0), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  RETURNINGMISSILEMOTION* m = Post<RETURNINGMISSILEMOTION>(c);
  ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
  RETURNINGMISSILE* p = static_cast<RETURNINGMISSILE*>(m->GetProjectiles()[0]);
  const int out = StepUntil([&] { return !GetHitEffectCalls().empty(); }, 60);
  EXPECT_NEAR(out, 30, 1);
  ASSERT_EQ(m->GetProjectiles().size(), 1u);
  EXPECT_FALSE(p->IsOutbound());
  EXPECT_NEAR(p->GetPosition().x, 26.0f, 1e-3f);
  // Flying back: no further hit, and removed when at its start again.
  const int back = StepUntil([&] { return m->GetProjectiles().empty(); }, 60);
  EXPECT_NEAR(back, 30, 1);
  EXPECT_EQ(GetHitEffectCalls().size(), 1u);
  ASSERT_GT(RunOut(), -1);
}

TEST_F(MissileTest, AModelProjectilePlaysNoActionSound) {
  BtVisual* v = Shot(20, MISSILE_KIND_MODEL, 150, 11);
  std::snprintf(v->actionSound, sizeof v->actionSound, "golem");
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(Target(26, 0), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  FLYINGMISSILEMOTION* m = Post<FLYINGMISSILEMOTION>(c);
  ASSERT_GT(StepUntil([&] { return !m->GetProjectiles().empty(); }, 60), 0);
  BTLOBJ* object = m->GetProjectiles()[0]->GetObject();
  ASSERT_NE(object, nullptr);
  EXPECT_NEAR(object->GetSize(), 1.5f, 1e-6f);
  EXPECT_TRUE(HitSounds().empty());
  ASSERT_GT(RunOut(), 0);
  EXPECT_EQ(GetHitEffectCalls().size(), 1u);
}

TEST_F(MissileTest, KindsWithoutAProjectileLaunchNothingAndStillFinish) {
  // Kind 7 has no object; a look whose sprite set does not exist cannot load.
  for (uint32_t look : {3u, 9u}) {
    SCOPED_TRACE(look);
    ClearHitEffectCalls();
    BtVisual* v = Shot(20, look == 3u ? 7 : MISSILE_KIND_WEAPON, look, 11);
    TestCommand* c = Command(actorStatus_, v);
    c->AddResult(Target(26, 0), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    FLYINGMISSILEMOTION* m = Post<FLYINGMISSILEMOTION>(c);
    size_t most = 0;
    ASSERT_GT(StepUntil(
                  [&] {
                    most = std::max(most, m->GetProjectiles().size());
                    return actor_->GetMotionQueue().GetCurrent() == nullptr;
                  },
                  200),
              0);
    EXPECT_EQ(most, 0u);
    EXPECT_TRUE(GetHitEffectCalls().empty());
  }
}

}  // namespace
