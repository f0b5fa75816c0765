// The faint marker: five boards of "option.qja" 72 degrees apart on a ring of the unit's width
// at three quarters of its head's height, each turned along the ring, the ring turning at 3
// radians a second (a turn in about 2.09 s) with its angle kept bounded; slots whose file does
// not load are left out.
#include "battleview/hud/faint_debo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battleview/objects/btl_obj_board.h"
#include "engine/math_util.h"
#include "scene/view.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class FaintDeboTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    WriteCharacter(12, FullSet());
    unit_ = MakeUnit(MakeBoard(12), D3DXVECTOR3(3, 0, -2));
    unit_->SetSize(D3DXVECTOR2(2.0f, 4.0f));
    unit_->SetElevation(1.0f);
  }
  void TearDown() override {
    if (marker_) marker_->Release();
    BattleBodyEnv::TearDown();
  }
  // The yaw of a board around the unit.
  float YawOf(int i) {
    const D3DXVECTOR3 d = *marker_->GetBoards()[i]->GetPosition() - unit_->GetPosition();
    return GetYaw(d);
  }

  BATTLEUNIT* unit_ = nullptr;
  FAINTDEBO* marker_ = nullptr;
};

TEST_F(FaintDeboTest, FiveBoardsCircleTheHead) {
  WriteSprite("option.qja", {{"STAND1A", kPass}, {"STAND3A", kPass}}, true);
  marker_ = new FAINTDEBO(battle_, unit_, 5);
  ASSERT_TRUE(marker_->Start());
  EXPECT_STREQ(marker_->GetClassName(), "FAINTDEBO");
  ASSERT_EQ(marker_->GetBoards().size(), 5u);
  Step();
  const D3DXVECTOR3 ground = unit_->GetPosition();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const D3DXVECTOR3 p = *marker_->GetBoards()[i]->GetPosition();
    EXPECT_NEAR(std::hypot(p.x - ground.x, p.z - ground.z), 2.0f, 1e-4f);
    // (elevation 1 + height 4) x 0.75 over the ground point (the board stands where it is put).
    EXPECT_NEAR(p.y - ground.y, 3.75f, 1e-4f);
    const float gap = WrapFloat(YawOf((i + 1) % 5) - YawOf(i), 0.0f, kTwoPi);
    EXPECT_NEAR(gap, kTwoPi / 5.0f, 1e-4f);
    EXPECT_NEAR(marker_->GetBoards()[i]->GetAngle(), YawOf(i) + kHalfPi, 1e-3f);
  }
  // 3 radians a second: board 0 comes round again after 2 pi / 3 s, 126 steps.
  float last = YawOf(0);
  int turn = -1;
  for (int i = 2; i <= 200 && turn < 0; ++i) {
    Step();
    const float now = YawOf(0);
    if (now < last) turn = i;
    last = now;
  }
  EXPECT_NEAR(turn, 126, 1);
  // The angle stays within one turn.
  EXPECT_LT(marker_->GetAngle(), kTwoPi / 3.0 + 1e-6);
}

TEST_F(FaintDeboTest, BoardsThatCannotLoadAreLeftOut) {
  marker_ = new FAINTDEBO(battle_, unit_, 5);
  EXPECT_TRUE(marker_->Start());
  EXPECT_TRUE(marker_->GetBoards().empty());
  EXPECT_EQ(marker_->GetSlotCount(), 5);
  Step(5);
}

}  // namespace
