// The combo counter: counts shown only from 2, plates sliding in from x = 1000 over 31 steps
// and out over about 151, the hold after a reset, a plate turning back from where it stands,
// at most two plates sliding out per row, and a drawn count of 12 with its label, on the demo
// HUD pictures (each cell in its own colour).
#include "battleview/hud/combo_counter.h"

#include <gtest/gtest.h>

#include "battle_test_env.h"
#include "battleview/hud/draw_something.h"

using namespace battletest;

namespace {

class ComboTest : public BattleEnv {
 protected:
  explicit ComboTest(bool device = false) : BattleEnv(device) {}
  void SetUp() override {
    BattleEnv::SetUp();
    ASSERT_TRUE(Combo().Start());
  }
  COMBOCOUNTER& Combo() { return battle_->GetComboCounter(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) battle_->UpdateManager().Update(Step());
  }
  D3DXVECTOR2 Point(int32_t row, int32_t slot) {
    const COMBOPLATE* p = Combo().GetPlate(row, slot);
    return p ? COMBOCOUNTER::PlatePoint(*p, row) : D3DXVECTOR2(-1, -1);
  }
  int32_t Shown(int32_t row, int32_t slot) {
    const COMBOPLATE* p = Combo().GetPlate(row, slot);
    return p ? p->GetNumber()->GetValue() : -1;
  }
  // Steps until the slot of the row is empty; the steps taken, or -1.
  int StepsUntilGone(int32_t row, int32_t slot, int limit) {
    for (int i = 1; i <= limit; ++i) {
      Steps(1);
      if (!Combo().GetPlate(row, slot)) return i;
    }
    return -1;
  }
};

TEST_F(ComboTest, ASecondHitSlidesThePlateIn) {
  EXPECT_STREQ(Combo().GetClassName(), "COMBOCOUNTER");
  Combo().SetHits2(1);
  EXPECT_EQ(Combo().GetPlate(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), nullptr);
  Combo().AddHit();
  EXPECT_EQ(Combo().GetHits2(), 2);
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), 2);
  EXPECT_EQ(Point(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), D3DXVECTOR2(1000, 200));
  // 20 % of the rest per step.
  Steps(1);
  EXPECT_NEAR(Point(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT).x, 1000.0f - 340.0f * 0.2f, 0.01f);
  Steps(29);
  EXPECT_GT(Point(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT).x, 660.0f);
  // The 31st step brings the ratio past 0.999: the plate rests.
  Steps(1);
  EXPECT_EQ(Point(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), D3DXVECTOR2(660, 200));
  // A further count changes the number, not the plate's place.
  Combo().AddHit();
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), 3);
  EXPECT_EQ(Point(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), D3DXVECTOR2(660, 200));
  // The first row rests at (650, 120).
  Combo().SetHits(3);
  Steps(31);
  EXPECT_EQ(Point(COMBO_ROW_FIRST, COMBO_SLOT_CURRENT), D3DXVECTOR2(650, 120));
}

TEST_F(ComboTest, AResetHoldsThePlateThenSlidesItOut) {
  Combo().SetHits2(5);
  Steps(40);
  Combo().Reset(1.0);
  EXPECT_EQ(Combo().GetHits2(), 0);
  EXPECT_EQ(Combo().GetHits(), 0);
  // One second of steps; the step that uses the hold up starts the slide.
  Steps(59);
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), 5);
  Steps(2);
  ASSERT_EQ(Combo().GetPlate(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), nullptr);
  ASSERT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_NEWER), 5);
  EXPECT_FALSE(Combo().GetPlate(COMBO_ROW_SECOND, COMBO_SLOT_NEWER)->IsEntering());
  // About 4.47 % of the rest per step: gone after about 151 steps (2.5 s).
  const int gone = StepsUntilGone(COMBO_ROW_SECOND, COMBO_SLOT_NEWER, 400);
  EXPECT_GE(gone, 149);
  EXPECT_LE(gone, 152);
}

TEST_F(ComboTest, AResetOfZeroSlidesOutAtOnce) {
  Combo().SetHits(4);
  Combo().SetHits2(2);
  Steps(5);
  Combo().Reset(0.0);
  EXPECT_EQ(Combo().GetPlate(COMBO_ROW_FIRST, COMBO_SLOT_CURRENT), nullptr);
  EXPECT_EQ(Shown(COMBO_ROW_FIRST, COMBO_SLOT_NEWER), 4);
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_NEWER), 2);
  // A count during the hold brings the plate back to showing; without a plate the timer does
  // not run.
  Combo().SetHits2(2);
  Combo().ResetSecond(0.5);
  EXPECT_EQ(Combo().GetHoldTimer(COMBO_ROW_SECOND), 0.5);
  Combo().SetHits2(3);
  EXPECT_EQ(Combo().GetHoldTimer(COMBO_ROW_SECOND), 0.0);
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), 3);
}

TEST_F(ComboTest, APlateLeavingWhileEnteringTurnsBackFromWhereItStands) {
  Combo().SetHits2(2);
  Steps(2);  // ratio 1 - 0.8^2 = 0.36
  const float r = Combo().GetPlate(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT)->Ratio();
  EXPECT_NEAR(r, 0.36f, 1e-5f);
  const D3DXVECTOR2 before = Point(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT);
  Combo().LeaveRow(COMBO_ROW_SECOND);
  EXPECT_NEAR(Combo().GetPlate(COMBO_ROW_SECOND, COMBO_SLOT_NEWER)->Ratio(), 1.0f - r, 1e-6f);
  EXPECT_NEAR(Point(COMBO_ROW_SECOND, COMBO_SLOT_NEWER).x, before.x, 1e-3f);
}

TEST_F(ComboTest, AThirdLeaveDeletesTheOldest) {
  for (int32_t n : {2, 3, 4}) {
    Combo().SetHits2(n);
    Combo().Reset(0.0);
  }
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_NEWER), 4);
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_OLDER), 3);
  // Counts rising again after the plate left: a new plate enters while the old ones leave.
  Combo().SetHits2(2);
  EXPECT_EQ(Shown(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT), 2);
  EXPECT_TRUE(Combo().GetPlate(COMBO_ROW_SECOND, COMBO_SLOT_CURRENT)->IsEntering());
  // Stopping the counter deletes every plate.
  Combo().Stop();
  for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(Combo().GetPlate(COMBO_ROW_SECOND, slot), nullptr);
}

class ComboDrawTest : public ComboTest {
 protected:
  ComboDrawTest() : ComboTest(true) {}
};

TEST_F(ComboDrawTest, TwelveHitsDrawTheirDigitsAndLabel) {
  Combo().SetHits2(12);
  Steps(31);
  Draw();
  // "12" from the second table, 40 + 56 wide (each digit's width less 8), its right edge at
  // x = 660 and its bottom at y = 200: "1" at 564, "2" at 604 (over the right of "1").
  const uint32_t one = Cell(6, 64, 256, 112, 336), two = Cell(6, 112, 256, 176, 336);
  const uint32_t label = Cell(6, 304, 348, 440, 424);
  EXPECT_TRUE(Area(565, 121, 603, 199, one));
  EXPECT_TRUE(Area(605, 121, 659, 199, two));
  // The label (part 15, 136 x 76) starts at x = 660 with its bottom at y = 200, drawn last.
  EXPECT_TRUE(Area(661, 125, 795, 199, label));
  EXPECT_EQ(At(563, 160), 0u);
  EXPECT_EQ(At(700, 201), 0u);
  EXPECT_EQ(At(600, 119), 0u);
}

}  // namespace
