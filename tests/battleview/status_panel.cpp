// The status panel on the demo's HUD pictures with the demo's party: drawn only while shown, a
// unit's icon placed on the wheel by its value and gliding the shorter way round, taken off
// the wheel, the element entries steady or blinking with their pulse, a reset hiding what was
// shown, and the values' reads.
#include "battleview/hud/status_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle_test_env.h"
#include "battleview/hud/party_panel.h"
#include "rules/party_functions.h"
#include "rules/player_unit.h"
#include "support/demo_tables.h"

using namespace battletest;

namespace {

class StatusPanelTest : public BattleEnv {
 protected:
  StatusPanelTest() : BattleEnv(true) {}
  void SetUp() override {
    BattleEnv::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BuildDemoTables(folder_->Root()));
    ASSERT_TRUE(InitializePlayerData());
    panel_ = new STATUSPANEL(battle_);
    ASSERT_TRUE(panel_->Start());
    wheel_ = Cell(1, 0, 0, 144, 144);
  }
  void TearDown() override {
    if (panel_) panel_->Release();
    panel_ = nullptr;
    ClearPlayerData();
    BattleEnv::TearDown();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) battle_->UpdateManager().Update(Step());
  }
  // The centre of the unit's icon for a wheel value: 79.2 pixels from the wheel's centre
  // (712, 512), value 1 straight up, 72 degrees a value clockwise.
  static POINT IconCentre(double value) {
    const double a = (value - 1.0) * 2.0 * M_PI / 5.0 - M_PI / 2.0;
    return POINT{(LONG)std::lround(712.0 + 79.2 * std::cos(a)), (LONG)std::lround(512.0 + 79.2 * std::sin(a))};
  }
  bool IconAt(double value, uint32_t colour) const {
    const POINT c = IconCentre(value);
    return Area((int)c.x - 8, (int)c.y - 8, (int)c.x + 8, (int)c.y + 8, colour);
  }
  STATUSPANEL* panel_ = nullptr;
  uint32_t wheel_ = 0;
};

TEST_F(StatusPanelTest, DrawnWhileShownAtItsPlaceAndPriority) {
  EXPECT_STREQ(panel_->GetClassName(), "STATUSPANEL");
  EXPECT_EQ(panel_->GetReleasePolicy(), 0);
  EXPECT_EQ(panel_->GetPriorityIn(&battle_->Manager2D()), -8000);
  EXPECT_TRUE(panel_->IsConnectedTo(&battle_->UpdateManager()));
  ASSERT_NE(panel_->GetPartyPanel(), nullptr);
  EXPECT_EQ(panel_->GetShowCount(), 0);
  Draw();
  EXPECT_EQ(At(712, 512), 0u) << "hidden";
  EXPECT_EQ(panel_->Show(true), 1);
  EXPECT_EQ(panel_->Show(true), 2);
  Draw();
  EXPECT_TRUE(Area(641, 441, 783, 583, wheel_));
  EXPECT_EQ(At(639, 470), 0u) << "the wheel starts at x 640";
  EXPECT_EQ(panel_->Show(false), 1);
  Draw();
  EXPECT_EQ(At(712, 470), wheel_) << "still shown once";
  EXPECT_EQ(panel_->Show(false), 0);
  Draw();
  EXPECT_EQ(At(712, 470), 0u);
}

// Ren's icon (part 1 of "btltex03"): value 3 places it at once, 144 - 90 = 54 degrees round;
// 5 glides two places forward; 1 from 5 one place forward through 6, not four back.
TEST_F(StatusPanelTest, IconsGlideTheShorterWayRound) {
  const uint32_t ren = Cell(3, 0, 0, 24, 24);
  panel_->Show(true);
  EXPECT_EQ(panel_->GetCellValue(1), 0);
  panel_->SetCellValue(1, 3.0f);
  EXPECT_EQ(panel_->GetCellValue(1), 3);
  Draw();
  EXPECT_TRUE(IconAt(3.0, ren));
  EXPECT_EQ(IconCentre(3.0).x, 759);
  EXPECT_EQ(IconCentre(3.0).y, 576);

  panel_->SetCellValue(1, 5.0f);
  EXPECT_EQ(panel_->GetCellValue(1), 5) << "the target";
  std::vector<float> seen;
  const WHEELCELL* cell = nullptr;
  for (int32_t i = 0; i < 6; ++i)
    if (panel_->GetCell(i).unit && panel_->GetCell(i).unit->GetId() == 1) cell = &panel_->GetCell(i);
  ASSERT_NE(cell, nullptr);
  for (int i = 0; i < 400 && cell->target != kWheelUnset; ++i) {
    Steps(1);
    seen.push_back(cell->shown);
  }
  EXPECT_EQ(cell->target, kWheelUnset) << "arrived";
  EXPECT_EQ(cell->shown, 5.0f);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_NEAR(seen[0], 3.0f + 0.15f * 2.0f, 1e-5) << "0.15 of the distance in a 1/60 s step";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "forward only";
  Draw();
  EXPECT_TRUE(IconAt(5.0, ren));
  EXPECT_FALSE(IconAt(3.0, ren));

  panel_->SetCellValue(1, 1.0f);
  seen.clear();
  for (int i = 0; i < 400 && cell->target != kWheelUnset; ++i) {
    Steps(1);
    seen.push_back(cell->shown);
  }
  EXPECT_EQ(cell->shown, 1.0f);
  for (float v : seen) EXPECT_TRUE(v >= 5.0f || v == 1.0f) << v;
  Draw();
  EXPECT_TRUE(IconAt(1.0, ren));

  // A step without the advance switch moves nothing.
  panel_->SetCellValue(1, 2.0f);
  battle_->UpdateManager().Update(Step(false));
  EXPECT_EQ(cell->shown, 1.0f);

  // 0 takes the icon off the wheel.
  panel_->SetCellValue(1, 0.0f);
  EXPECT_EQ(panel_->GetCellValue(1), 0);
  Draw();
  EXPECT_FALSE(IconAt(1.0, ren));
  EXPECT_EQ(At(712, 446), wheel_);
  EXPECT_EQ(panel_->GetCellValue(99), 0) << "no cell holds that unit";
}

// Element 2's icon (part 9 of "btltex02") is added to the wheel under it; blinking, its alpha
// is |cos(4 t)|: 200 after 10 steps (t = 1/6 s), 177 after 12.
TEST_F(StatusPanelTest, EntriesShowSteadyOrBlinking) {
  panel_->Show(true);
  EXPECT_EQ(panel_->GetEntryIcon(0), 0u);
  EXPECT_EQ(panel_->GetEntryIcon(6), 0u);
  panel_->SetEntryIcon(6, 2);
  panel_->SetEntryIcon(0, 2);
  for (int e = 1; e <= 5; ++e) EXPECT_EQ(panel_->GetEntryIcon(e), 0u) << e;

  panel_->SetEntryIcon(2, 2);
  EXPECT_EQ(panel_->GetEntryIcon(2), 2u);
  Steps(10);
  EXPECT_EQ(panel_->GetIconState(2).colour, 0xFFFFFFFFu) << "steady";
  Draw();
  Draw();  // the quads are made in one draw and seen in the next
  const uint32_t icon = Cell(2, 36, 4, 60, 28);
  auto add = [](uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= std::min(255u, ((a >> s) & 0xFF) + ((b >> s) & 0xFF)) << s;
    return out;
  };
  // Element 2 stands at (127, 60) of the panel; the icon is centred on it.
  EXPECT_EQ(At(640 + 127, 440 + 60), add(wheel_, icon));

  panel_->SetEntryIcon(2, 1);
  EXPECT_EQ(panel_->GetIconState(2).time, 0.0);
  Steps(10);
  EXPECT_EQ(panel_->GetIconState(2).colour, 0xC8FFFFFFu);
  Steps(2);
  EXPECT_EQ(panel_->GetIconState(2).colour, 0xB1FFFFFFu);
  EXPECT_EQ(panel_->GetHighlightState(2).state, 0u);

  panel_->SetEntryHighlight(3, 2);
  EXPECT_EQ(panel_->GetEntryHighlight(3), 2u);
  Draw();
  Draw();
  // Element 3's highlight (140, 144)-(208, 172) of "btltex01" at (104 - 68, 121 - 9).
  EXPECT_EQ(At(640 + 36 + 30, 440 + 112 + 14), Cell(1, 140, 144, 208, 172));
}

TEST_F(StatusPanelTest, AResetHidesEveryIconAndEntry) {
  panel_->Show(true);
  panel_->SetCellValue(1, 3.0f);
  panel_->SetEntryHighlight(3, 2);
  Draw();
  Draw();
  ASSERT_TRUE(IconAt(3.0, Cell(3, 0, 0, 24, 24)));
  panel_->ResetCells();
  EXPECT_EQ(panel_->GetCellValue(1), 0);
  EXPECT_EQ(panel_->GetEntryHighlight(3), 0u);
  Draw();
  Draw();
  EXPECT_TRUE(IconAt(3.0, wheel_));
  EXPECT_EQ(At(640 + 36 + 30, 440 + 112 + 14), wheel_);
}

}  // namespace
