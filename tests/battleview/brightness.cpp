// Brightness fades: a linear move to the target over fixed steps, exactly the target at the
// end, a fade to the present brightness that never starts, a zero-length fade, the space ring
// fading along when the group asks for it, and no time passing without the advance flags.
#include "battleview/camera/brightness.h"

#include <gtest/gtest.h>

#include "effects/effect_tasks.h"
#include "effects/model_effects.h"
#include "battle_test_env.h"

using namespace battletest;

namespace {

class BrightnessTest : public BattleEnv {
 protected:
  BrightnessTest() : BattleEnv(false) {}
  void Steps(int n, bool advance = true) {
    for (int i = 0; i < n; ++i) battle_->UpdateManager().Update(Step(advance));
  }
};

TEST_F(BrightnessTest, AFadeToThePresentBrightnessLeavesNothing) {
  ASSERT_FLOAT_EQ(battle_->GetBrightness(), 1.0f);
  EXPECT_FALSE(BRIGHTNESS::Create(battle_, 1.0f, 0.5));
  EXPECT_TRUE(battle_->UpdateManager().IsEmpty());
}

TEST_F(BrightnessTest, ALinearFadeEndsExactlyOnItsTarget) {
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 0.4f, 1.0));
  EXPECT_EQ(battle_->UpdateManager().Size(), 1u);
  Steps(1);
  EXPECT_NEAR(battle_->GetBrightness(), 1.0f - 0.6f / 60.0f, 1e-5f);
  Steps(29);
  EXPECT_NEAR(battle_->GetBrightness(), 0.7f, 1e-5f);
  // Held steps pass no time.
  Steps(10, false);
  EXPECT_NEAR(battle_->GetBrightness(), 0.7f, 1e-5f);
  // The last step may fall a rounding short of the duration: one more at most.
  Steps(29);
  EXPECT_GT(battle_->GetBrightness(), 0.4f);
  Steps(2);
  EXPECT_EQ(battle_->GetBrightness(), 0.4f);
  EXPECT_TRUE(battle_->UpdateManager().IsEmpty());
}

TEST_F(BrightnessTest, TheBrightnessComesBackAfterADimming) {
  // A command dims the scene; when the command queue runs empty the battle brings it back to
  // 1.0 over half a second.
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 0.5f, 0.25));
  Steps(16);
  ASSERT_EQ(battle_->GetBrightness(), 0.5f);
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 1.0f, 0.5));
  Steps(15);
  EXPECT_NEAR(battle_->GetBrightness(), 0.75f, 1e-5f);
  Steps(16);
  EXPECT_EQ(battle_->GetBrightness(), 1.0f);
  EXPECT_TRUE(battle_->UpdateManager().IsEmpty());
  EXPECT_FALSE(BRIGHTNESS::Create(battle_, 1.0f, 0.5));
}

TEST_F(BrightnessTest, AZeroLengthFadeSetsItsTargetAtTheFirstStep) {
  battle_->SetBrightness(0.5f);
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 1.0f, 0.0));
  EXPECT_EQ(battle_->GetBrightness(), 0.5f);
  Steps(1);
  EXPECT_EQ(battle_->GetBrightness(), 1.0f);
  EXPECT_TRUE(battle_->UpdateManager().IsEmpty());
}

TEST_F(BrightnessTest, TheSpaceRingFadesAlongWhenTheGroupAsks) {
  // The real ring (its model is not needed to take a fade); the effect list owns it.
  CSpaceRing* ring = new CSpaceRing(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  battle_->GetFieldEffects().push_back(ring);
  // Without group flag 4 the ring stays as it is.
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 0.5f, 0.25));
  EXPECT_EQ(ring->m_FadeTime, 0.0f);
  EXPECT_EQ(ring->m_FadeTarget, 1.0f);
  const uint32_t header[BATTLE_GROUP_WORDS] = {0xFFFFFFFFu, 3, 4 | 1, 0, 0, 0};
  battle_->SetGroupHeader(header);
  ring->m_FadeElapsed = 0.5f;
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 0.2f, 0.75));
  EXPECT_EQ(ring->m_FadeTarget, 0.2f);
  EXPECT_EQ(ring->m_FadeTime, 0.75f);
  EXPECT_EQ(ring->m_FadeElapsed, 0.0f);
  EXPECT_EQ(ring->m_FadeStart, 1.0f);
  // Two fades run; the later one's value wins each step.
  Steps(1);
  EXPECT_NEAR(battle_->GetBrightness(), 1.0f - 0.8f / 45.0f, 1e-5f);
  battle_->GetFieldEffects().clear();
  ResetEffectTasks();
}

TEST_F(BrightnessTest, AFadeStillRunningWhenTheBattleEndsGoesWithIt) {
  ASSERT_TRUE(BRIGHTNESS::Create(battle_, 0.0f, 10.0));
  Steps(3);
  EXPECT_EQ(battle_->UpdateManager().Size(), 1u);
  // The tear-down releases it (the leak checker would see it otherwise).
}

}  // namespace
