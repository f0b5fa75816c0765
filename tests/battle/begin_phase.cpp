// The begin phase: the map record's opening offsets added to the camera, the easing factor put
// back, and the black panel fading from opaque to clear over the record's fade time; a fade
// time of 0 (or one that is not a number, or below 0) ends the phase on its first step with
// the panel clear. The panel is drawn over the picture in the 2D pass (read back from the
// headless device).
#include "battle/begin_phase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "battle/board.h"
#include "battleview/battle_test_env.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

constexpr float kTwoPi = 6.28318530718f;

class BeginPhaseTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    Member(1);
    Enemy(101);
  }
  uint32_t PanelAlpha(const BEGINPHASE& phase) {
    return phase.GetPanel() ? phase.GetPanel()->GetColorRect().GetCornerColor(0) >> 24 : 0xFFFFFFFFu;
  }
};

TEST_F(BeginPhaseTest, TheOpeningTurnsTheCameraAndTheBlackFadesOut) {
  BtMap map = battle_->GetMapInfo();
  map.cameraOffset[0] = 0.5f;
  map.cameraOffset[1] = 0.25f;
  map.cameraOffset[2] = 8.0f;
  map.openingEasing = 0.05f;
  map.fadeInTime = 0.125f;  // four steps of 1/32 s
  frame_.step = 1.0 / 32.0;
  battle_->SetMapInfo(map);
  battle_->GetCameraSystem().SetEaseFactor(0.18f);
  const CAMERA_PARAMS before = battle_->GetBattleCamera().GetParams();

  BATTLETURN turn(battle_);
  BEGINPHASE* phase = new BEGINPHASE(battle_, &turn);
  EXPECT_STREQ(phase->GetClassName(), "BEGINPHASE");
  ASSERT_TRUE(phase->Start());
  const CAMERA_PARAMS& now = battle_->GetBattleCamera().GetParams();
  EXPECT_NEAR(now.yaw, std::fmod(before.yaw + 0.5f + kTwoPi, kTwoPi), 1e-5f);
  EXPECT_NEAR(now.pitch, std::fmod(before.pitch + 0.25f + kTwoPi, kTwoPi), 1e-5f);
  EXPECT_NEAR(now.distance, before.distance + 8.0f, 1e-4f);
  EXPECT_EQ(battle_->GetCameraSystem().GetEaseFactor(), 0.18f);

  // Opaque black at first; after k of four steps the alpha is 255 - trunc(k / 4 x 255).
  ASSERT_NE(phase->GetPanel(), nullptr);
  EXPECT_EQ(phase->GetPanel()->GetColorRect().GetCornerColor(0), 0xFF000000u);
  const uint32_t expected[4] = {192, 128, 64, 0};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_FALSE(phase->IsDone());
    battle_->Step(frame_);
    EXPECT_EQ(PanelAlpha(*phase), expected[k]);
  }
  EXPECT_TRUE(phase->IsDone());
  EXPECT_EQ(phase->GetFadeTime(), 0.125);
  phase->Release();
}

TEST_F(BeginPhaseTest, AFadeTimeOfZeroEndsOnTheFirstStep) {
  // A fade time that is not a number, or below 0, counts as 0: it could never be reached.
  const float times[] = {0.0f, -1.0f, NAN, INFINITY, -INFINITY};
  for (float time : times) {
    SCOPED_TRACE(time);
    BtMap map = battle_->GetMapInfo();
    map.fadeInTime = time;
    battle_->SetMapInfo(map);
    BATTLETURN turn(battle_);
    BEGINPHASE* phase = new BEGINPHASE(battle_, &turn);
    ASSERT_TRUE(phase->Start());
    battle_->Step(frame_);
    EXPECT_TRUE(phase->IsDone());
    EXPECT_EQ(PanelAlpha(*phase), 0u);
    // Stopping releases the panel.
    phase->Stop();
    EXPECT_EQ(phase->GetPanel(), nullptr);
    phase->Release();
  }
}

class BeginPhaseDrawTest : public BattleEnv {
 protected:
  BeginPhaseDrawTest() : BattleEnv(true) {}
};

TEST_F(BeginPhaseDrawTest, ThePanelCoversThePictureAndFades) {
  BtMap map{};
  map.fadeInTime = 0.5f;
  map.cameraDistance = 10.0f;
  battle_->SetMapInfo(map);
  battle_->SetClearColor(0xFF2040C0u);
  BATTLETURN turn(battle_);
  BEGINPHASE* phase = new BEGINPHASE(battle_, &turn);
  ASSERT_TRUE(phase->Start());
  Draw();
  EXPECT_TRUE(Area(0, 0, 800, 600, 0x000000u));
  // Half way: the clear colour through a half-transparent black.
  FRAMETIME t = Step();
  for (int i = 0; i < 15; ++i) battle_->Step(t);
  Draw();
  const uint32_t half = At(400, 300);
  EXPECT_NEAR((double)((half >> 16) & 0xFF), 0x20 * 0.5, 3.0);
  EXPECT_NEAR((double)(half & 0xFF), 0xC0 * 0.5, 3.0);
  for (int i = 0; i < 16; ++i) battle_->Step(t);
  Draw();
  EXPECT_TRUE(Area(0, 0, 800, 600, 0x2040C0u));
  phase->Release();
}

}  // namespace
