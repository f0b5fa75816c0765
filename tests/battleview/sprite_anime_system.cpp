// One-shot sprite animations on the battle's fixed-step scheduler: a play-once sprite that
// removes itself after its pass, a forever sprite kept until the battle is torn down, an
// alpha fade that reaches its target with the motion's duration, a fade asked for too late,
// and sprites that cannot be shown.
#include "battleview/hud/sprite_anime_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battleview/objects/btl_obj_board.h"
#include "support/battle_hit_fixture.h"

using namespace battletest;

namespace {

class SpriteAnimeTest : public BattleHitEnv {
 protected:
  void SetUp() override {
    BattleHitEnv::SetUp();
    WriteWeapon(1);  // one pass of 0.3 s
    MakeRepeatTimer(&once_, 1);
    MakeRepeatTimer(&twice_, 2);
    idle_ = battle_->UpdateManager().Size();
  }
  // Systems and boards the sprites keep connected: two entries each.
  size_t Running() const { return (battle_->UpdateManager().Size() - idle_) / 2; }

  MOTIONTIMER once_, twice_;
  size_t idle_ = 0;
};

TEST_F(SpriteAnimeTest, APlayOnceSpriteRemovesItselfAfterItsPass) {
  const D3DXVECTOR3 at(3.0f, 0.5f, -2.0f);
  SPRITEANIMESYSTEM* s = SpawnSpriteAnime(battle_, "weapon01", at, MOTION_STAND, once_, 0.0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->GetClassName(), "SPRITEANIMESYSTEM");
  EXPECT_EQ(s->GetReleasePolicy(), 2);
  BTLOBJBOARD* b = s->GetBoard();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsDirectional());
  EXPECT_FALSE(b->IsMirrored());
  EXPECT_EQ(Shown(b), "STAND_1A");
  EXPECT_EQ(*b->GetPosition(), at);
  EXPECT_EQ(Running(), 1u);
  // 18 steps make the pass (19 when the sum of the steps falls a rounding short).
  const int n = StepUntil([&] { return Running() == 0; }, 40);
  EXPECT_GE(n, 18);
  EXPECT_LE(n, 19);
}

TEST_F(SpriteAnimeTest, AForeverSpriteStaysUntilTheBattleEnds) {
  ASSERT_NE(SpawnSpriteAnime(battle_, "weapon01", D3DXVECTOR3(0, 0, 0), MOTION_STAND, g_ForeverTimer, 0.0), nullptr);
  Step(200);
  EXPECT_EQ(Running(), 1u);
  // The battle's tear-down releases it with its board (the leak checker watches).
}

TEST_F(SpriteAnimeTest, AFadeReachesItsTargetWithTheMotion) {
  SPRITEANIMESYSTEM* s = SpawnSpriteAnime(battle_, "weapon01", D3DXVECTOR3(0, 0, 0), MOTION_STAND, twice_, 0.0);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->SetFade(255.0f, 0.0f));  // answers false even when it takes the fade
  ASSERT_NE(s->GetFade(), nullptr);
  EXPECT_DOUBLE_EQ(s->GetFade()->duration, 0.6);
  BTLOBJBOARD* b = s->GetBoard();
  // 255 × (1 - k / 36) after k steps, truncated.
  for (int k = 1; k <= 35; ++k) {
    Step(1);
    ASSERT_EQ(Running(), 1u) << k;
    EXPECT_NEAR(b->GetAlpha(), std::trunc(255.0 * (1.0 - k / 36.0)), 1.0) << k;
  }
  EXPECT_EQ(b->GetAlpha(), 7);
  // The fade's last step reaches 0; the sprite goes when the billboard has played its second
  // pass (the billboard's own pass timing may take a step or two more).
  Step(1);
  if (Running() == 1) {
    EXPECT_EQ(b->GetAlpha(), 0);
  }
  const int n = StepUntil([&] { return Running() == 0; }, 5);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 3);
}

TEST_F(SpriteAnimeTest, AFadeAfterTheFirstUpdateIsIgnored) {
  SPRITEANIMESYSTEM* s = SpawnSpriteAnime(battle_, "weapon01", D3DXVECTOR3(0, 0, 0), MOTION_STAND, twice_, 0.0);
  ASSERT_NE(s, nullptr);
  Step(1);
  EXPECT_FALSE(s->SetFade(255.0f, 0.0f));
  EXPECT_EQ(s->GetFade(), nullptr);
  EXPECT_EQ(s->GetBoard()->GetAlpha(), 255);
}

TEST_F(SpriteAnimeTest, SpritesThatCannotBeShownMakeNothing) {
  EXPECT_EQ(SpawnSpriteAnime(battle_, "weapon07", D3DXVECTOR3(0, 0, 0), MOTION_STAND, once_, 0.0), nullptr);
  // A motion the file does not have (and no stand to fall back on).
  WriteSprite("weapon02.qja", {{"DASH_1A", "S100P0 1"}}, true);
  EXPECT_EQ(SpawnSpriteAnime(battle_, "weapon02", D3DXVECTOR3(0, 0, 0), MOTION_STAND, once_, 0.0), nullptr);
  EXPECT_EQ(battle_->UpdateManager().Size(), idle_);
  // A plain start is refused.
  SPRITEANIMESYSTEM plain(battle_);
  EXPECT_FALSE(plain.Start());
  EXPECT_EQ(plain.GetBoard(), nullptr);
}

}  // namespace
