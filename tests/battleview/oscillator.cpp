// Camera shakes: the damped and Bezier envelopes, a frame advancing an oscillator once however
// many steps it runs, the held reference that keeps a let-go oscillator alive until its time
// is up, refused starts, and the effects' shake reaching the battle through its hook.
#include "battleview/hud/oscillator.h"

#include <gtest/gtest.h>

#include "battle_test_env.h"
#include "effects/effect_battle_hooks.h"
#include "effects/framework/effect_track.h"

using namespace battletest;

namespace {

class OscillatorTest : public BattleEnv {
 protected:
  OscillatorTest() : BattleEnv(false) {}
  void SetUp() override {
    BattleEnv::SetUp();
    SetBattleMain(battle_);
  }
  void TearDown() override {
    SetBattleMain(nullptr);
    BattleEnv::TearDown();
  }
  // One frame of the given time: its first step, then further steps of the same frame.
  void Frame(double seconds, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      FRAMETIME t = Step();
      t.frameTime = seconds;
      t.stepIndex = i;
      t.lastStep = i == steps - 1;
      battle_->UpdateManager().Update(t);
    }
  }
  CAMERA& Camera() { return battle_->GetBattleCamera(); }
};

TEST_F(OscillatorTest, ADampedShakeAQuarterSecondInAsksForAtMostHalfItsAmplitude) {
  for (int i = 0; i < 20; ++i) {
    DAMPEDOSCILLATOR* o = new DAMPEDOSCILLATOR(battle_, 0.5, 8.0f, SHAKE_KIND_BOTH);
    ASSERT_TRUE(o->Start());
    o->AddRef();  // kept to read it back
    o->Release();
    const size_t before = Camera().GetShakeCount();
    Frame(0.25);
    EXPECT_DOUBLE_EQ(o->GetElapsed(), 0.25);
    EXPECT_FLOAT_EQ(o->Evaluate(), 4.0f);
    EXPECT_EQ(Camera().GetShakeCount(), before + 1);
    EXPECT_GE(Camera().GetShakeStrength(), 0.0f);
    EXPECT_LT(Camera().GetShakeStrength(), 4.0f);  // the largest ask so far: all from [0, 4)
    o->Release();
  }
}

TEST_F(OscillatorTest, EnvelopesOverTime) {
  // A straight control point is the damped line; (0.9, 0.9) settles near s = 0.32 at half
  // time: (1 - s)^2 + 2 s (1 - s) 0.9 = 0.854.
  struct Case {
    D3DXVECTOR2 control;
    double at;       // fraction of the duration
    float expected;  // of the amplitude
    float tolerance;
  } cases[] = {
      {{0.5f, 0.5f}, 0.1, 0.9f, 0.002f}, {{0.5f, 0.5f}, 0.5, 0.5f, 0.002f}, {{0.5f, 0.5f}, 0.8, 0.2f, 0.002f},
      {{0.9f, 0.9f}, 0.5, 0.854f, 0.005f}, {{0.1f, 0.1f}, 0.5, 0.146f, 0.005f},
  };
  for (const Case& c : cases) {
    BSPLINEOSCILLATOR* b = new BSPLINEOSCILLATOR(battle_, 2.0, 10.0f, c.control, SHAKE_KIND_BOTH, kShakeBisectionSteps);
    DAMPEDOSCILLATOR* d = new DAMPEDOSCILLATOR(battle_, 2.0, 10.0f, SHAKE_KIND_BOTH);
    ASSERT_TRUE(b->Start());
    ASSERT_TRUE(d->Start());
    Frame(2.0 * c.at);
    EXPECT_NEAR(b->Evaluate(), 10.0f * c.expected, 10.0f * c.tolerance) << c.control.x << " at " << c.at;
    if (c.control.x == 0.5f) {
      EXPECT_NEAR(b->Evaluate(), d->Evaluate(), 0.02f) << c.at;
    }
    b->Release();
    d->Release();
  }
}

TEST_F(OscillatorTest, AFrameAdvancesAnOscillatorOnceAndItEndsByItself) {
  const size_t idle = battle_->UpdateManager().Size();
  ASSERT_TRUE(ShakeBattleCamera(0.35, 2.0f, SHAKE_KIND_VERTICAL));
  EXPECT_EQ(battle_->UpdateManager().Size(), idle + 1);
  const size_t shakes = Camera().GetShakeCount();
  // One frame of 0.1 s running six fixed steps: one shake, 0.1 s gone.
  Frame(0.1, 6);
  EXPECT_EQ(Camera().GetShakeCount(), shakes + 1);
  // Steps without both advance flags pass no time.
  FRAMETIME held = Step(false);
  held.frameTime = 0.1;
  battle_->UpdateManager().Update(held);
  EXPECT_EQ(Camera().GetShakeCount(), shakes + 1);
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(Camera().GetShakeCount(), shakes + 3);
  EXPECT_EQ(battle_->UpdateManager().Size(), idle + 1);
  // 0.4 s is past the duration: the held reference goes, and with it the oscillator.
  Frame(0.1);
  EXPECT_EQ(Camera().GetShakeCount(), shakes + 3);
  EXPECT_EQ(battle_->UpdateManager().Size(), idle);
}

TEST_F(OscillatorTest, ANonPositiveDurationShakesNothing) {
  const size_t idle = battle_->UpdateManager().Size();
  EXPECT_FALSE(ShakeBattleCamera(0.0, 5.0f, 0));
  EXPECT_FALSE(ShakeBattleCameraXY(-1.0, 5.0f, 0, D3DXVECTOR2(0.2f, 0.2f)));
  EXPECT_EQ(battle_->UpdateManager().Size(), idle);
  DAMPEDOSCILLATOR* o = new DAMPEDOSCILLATOR(battle_, 0.0, 1.0f, 0);
  EXPECT_FALSE(o->Start());
  EXPECT_EQ(o->GetRefCount(), 1);
  EXPECT_EQ(o->GetHoldCount(), 0);
  o->Release();
  Frame(0.1);
  EXPECT_EQ(Camera().GetShakeCount(), 0u);
}

TEST_F(OscillatorTest, NamesAndKinds) {
  BSPLINEOSCILLATOR b(battle_, 1.0, 1.0f, D3DXVECTOR2(0.5f, 0.5f), 7, 20);
  DAMPEDOSCILLATOR d(battle_, 1.0, 1.0f, SHAKE_KIND_HORIZONTAL);
  EXPECT_STREQ(b.GetClassName(), "BSPLINEOSCILLATOR");
  EXPECT_STREQ(d.GetClassName(), "DAMPEDOSCILLATOR");
  EXPECT_EQ(b.GetKind(), SHAKE_KIND_BOTH);  // out of range
  EXPECT_EQ(d.GetKind(), SHAKE_KIND_HORIZONTAL);
  EXPECT_EQ(b.GetReleasePolicy(), 2);
}

TEST_F(OscillatorTest, TheEffectsShakeTheBattleCamera) {
  ASSERT_NE(GetEffectBattleHooks().ShakeCamera, nullptr);
  const size_t idle = battle_->UpdateManager().Size();
  ShakeCamera(0.5, 2.0f);
  EXPECT_EQ(battle_->UpdateManager().Size(), idle + 1);
  Frame(0.1);
  EXPECT_EQ(Camera().GetShakeCount(), 1u);
  // Without a running battle the shake does nothing.
  SetBattleMain(nullptr);
  EXPECT_FALSE(ShakeBattleCamera(0.5, 2.0f, 0));
  EXPECT_EQ(battle_->UpdateManager().Size(), idle + 1);
}

TEST(BattleEffectHooks, LeaveWithTheBattle) {
  {
    BATTLEMAIN battle;
    EXPECT_NE(GetEffectBattleHooks().ShakeCamera, nullptr);
  }
  EXPECT_EQ(GetEffectBattleHooks().ShakeCamera, nullptr);
}

}  // namespace
