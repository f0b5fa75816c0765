// The party panel on the demo's HUD pictures (each cell in its own colour) with the demo's
// party: the faces where the deploy grid puts the units, a gauge's figures, separator and bar
// at their places, the digit sheet and the figure each state shows, the gauges following the
// units at a refresh, and the formation screen showing the panel through the script's hooks
// and making it anew after a swap.
#include "battleview/hud/party_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "battle_test_env.h"
#include "battleview/hud/draw_something.h"
#include "engine/app_state.h"
#include "platform/win32/message.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "script/formation_screen.h"
#include "script/party_panel_hooks.h"
#include "script/status_screen.h"
#include "script/story.h"
#include "support/demo_tables.h"

using namespace battletest;

namespace {

// The colour of digit d of a btltex00 digit sheet at a texture row, and of its separator.
uint32_t Digit(int row, int d) { return Cell(0, 2 + 16 * d, row, 14 + 16 * d, row + 18); }
uint32_t Separator(int row) { return Cell(0, 162, row, 174, row + 18); }
const int kFaces[7][4] = {{0, 0, 0, 0},      {2, 154, 30, 182}, {106, 154, 134, 182}, {34, 154, 102, 182},
                          {136, 154, 184, 182}, {0, 186, 66, 214}, {190, 154, 238, 182}};

class PartyPanelTest : public BattleEnv {
 protected:
  PartyPanelTest() : BattleEnv(true) {}
  void SetUp() override {
    BattleEnv::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BuildDemoTables(folder_->Root()));
    ASSERT_TRUE(InitializePlayerData());
  }
  void TearDown() override {
    ClearPlayerData();
    BattleEnv::TearDown();
  }
  // One picture with the panel drawn in the battle's 2D pass.
  void DrawPanel(PARTYPANEL* panel) {
    TestBoard* board = new TestBoard(battle_, [panel] { EXPECT_TRUE(panel->Draw()); });
    ASSERT_TRUE(board->Start());
    Draw();
    board->Release();
  }
  static int32_t GridUnit(int32_t index) {
    int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS];
    GetDeploy(grid);
    return grid[index / 3][index % 3];
  }
};

TEST_F(PartyPanelTest, FacesAndGaugesStandWhereTheDeployGridPutsThem) {
  const float hp[2] = {123.0f, 35.0f};
  ASSERT_TRUE(SetUnitVitals(1, hp));
  PARTYPANEL* panel = PARTYPANEL::Create();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsRefreshNeeded());
  DrawPanel(panel);
  EXPECT_FALSE(panel->IsRefreshNeeded()) << "the first draw refreshed the gauges";

  // Column c of the panel is row c of the grid, its row r the grid's column r, from the bottom.
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const int32_t id = GridUnit(i);
    ASSERT_GE(id, 1);
    ASSERT_NE(panel->GetCell(i).unit, nullptr);
    EXPECT_EQ(panel->GetCell(i).unit->GetId(), id);
    const D3DXVECTOR2 o = PARTYPANEL::CellOrigin(i);
    EXPECT_EQ(o.x, 8.0f + 236.0f * (float)(i / 3));
    EXPECT_EQ(o.y, 484.0f + 36.0f * (float)(2 - i % 3));
    // The face centred in the 64 x 36 area at the cell's left.
    const int* f = kFaces[id];
    const int w = f[2] - f[0], h = f[3] - f[1];
    const int x = (int)o.x + (64 - w) / 2, y = (int)o.y + (36 - h) / 2;
    EXPECT_TRUE(Area(x + 1, y + 1, x + w - 1, y + h - 1, Cell(0, f[0], f[1], f[2], f[3])));
  }

  // Ren's HP, 123 of his maximum, in the normal sheet, hung from the point (146, 0): the
  // maximum's last digit ends at the point and stands below it, the current figure 46 pixels
  // left of it, the separator from 48 pixels left of it; the bar spans the 84 pixels right of
  // the point, its bottom 3 pixels below the figures' bottom.
  int32_t ren = -1;
  for (int32_t i = 0; i < 6; ++i)
    if (GridUnit(i) == 1) ren = i;
  ASSERT_GE(ren, 0);
  const int maximum = (int)panel->GetCell(ren).unit->GetHp().maximum;
  ASSERT_EQ(maximum % 10, 0) << "the test reads the maximum's last digit as 0";
  // (The MP figures below overlap the HP figures' last two rows.)
  const D3DXVECTOR2 o = PARTYPANEL::CellOrigin(ren);
  const int px = (int)o.x + 146, py = (int)o.y + 18;
  EXPECT_TRUE(Area(px - 12, py - 18, px, py - 2, Digit(7, 0)));
  EXPECT_TRUE(Area(px - 46 - 12, py - 18, px - 46, py - 2, Digit(7, 3)));
  EXPECT_TRUE(Area(px - 46 - 12 - 9, py - 18, px - 46 - 12, py - 2, Digit(7, 2)));
  EXPECT_TRUE(Area(px - 46 + 1, py - 18, px - 36, py - 2, Separator(7)));
  const uint32_t frame = Cell(0, 1, 121, 85, 135), fill = Cell(0, 91, 123, 171, 133);
  EXPECT_TRUE(Area(px, py + 3 - 14, px + 2, py + 3, frame));
  const int filled = (int)std::lround(80.0 * 123.0 / maximum);
  EXPECT_TRUE(Area(px + 2, py - 9, px + 2 + filled - 1, py + 1, fill));
  EXPECT_TRUE(Area(px + 2 + filled + 1, py - 9, px + 82, py + 1, frame)) << "the empty part shows the frame";
  delete panel;
}

// Every gauge of every cell stays inside the frame (4, 480)-(480, 596), the top row's HP
// figures and bar too: above the frame the scene shows as it was.
TEST_F(PartyPanelTest, TheFiguresAndBarsStayInsideTheFrame) {
  PARTYPANEL* panel = PARTYPANEL::Create();
  ASSERT_NE(panel, nullptr);
  DrawPanel(panel);
  EXPECT_TRUE(Area(0, 440, 800, 480, At(0, 440))) << "above the frame";
  // The top row's HP figures just under the frame's top, the bottom row's MP bar (bottom at
  // 556 + 16 + 18 + 3 = 593) above its bottom.
  const D3DXVECTOR2 top = PARTYPANEL::CellOrigin(2), bottom = PARTYPANEL::CellOrigin(0);
  EXPECT_TRUE(Area((int)top.x + 146 - 45, (int)top.y, (int)top.x + 146 - 36, (int)top.y + 16, Separator(7)));
  const uint32_t mpFrame = Cell(0, 1, 137, 85, 151);
  EXPECT_TRUE(Area((int)bottom.x + 146, 579, (int)bottom.x + 148, 593, mpFrame));
  EXPECT_FALSE(Area((int)bottom.x + 146, 593, (int)bottom.x + 148, 594, mpFrame));
  delete panel;
}

// Each state's sheet and figure, on a gauge at (400, 300) of 250 at most.
TEST_F(PartyPanelTest, TheStateChoosesTheSheetAndTheFigure) {
  PARTYPANEL* panel = PARTYPANEL::Create();
  ASSERT_NE(panel, nullptr);
  struct Case {
    const char* name;
    int current;
    bool down, pinch;
    int shown, row;
    float ratio;
  };
  const Case cases[] = {
      {"out of action shows 0 in grey", 0, true, false, 0, 103, 0.0f},
      {"out of action with HP left shows 0 all the same", 40, true, false, 0, 103, 0.0f},
      {"above the maximum shows the maximum", 300, false, false, 250, 7, 1.0f},
      {"in a pinch shows at least 1 in red", 0, false, true, 1, 71, 0.004f},
      {"in a pinch", 20, false, true, 20, 71, 0.08f},
      {"normal shows at least 1", 0, false, false, 1, 7, 0.004f},
      {"normal", 120, false, false, 120, 7, 0.48f},
  };
  PARTYGAUGE gauge;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->SetGauge(&gauge, c.current, 250, c.down, c.pinch, D3DXVECTOR2(400, 300), &g_PartyHpBar);
    ASSERT_TRUE(gauge.current && gauge.maximum && gauge.bar);
    EXPECT_EQ(gauge.current->GetValue(), c.shown);
    EXPECT_EQ(gauge.maximum->GetValue(), 250);
    EXPECT_NEAR(gauge.bar->GetRatio(), c.ratio, 1e-6);
    TestBoard* board = new TestBoard(battle_, [&] {
      gauge.current->Render();
      gauge.maximum->Render();
    });
    ASSERT_TRUE(board->Start());
    Draw();
    board->Release();
    EXPECT_TRUE(Area(400 - 46 - 12, 300, 400 - 46, 318, Digit(c.row, c.shown % 10)));
    EXPECT_TRUE(Area(400 - 12, 300, 400, 318, Digit(c.row, 0))) << "the maximum in the same sheet";
  }
  gauge.Release();
  delete panel;
}

TEST_F(PartyPanelTest, ARefreshShowsWhatChangedInTheUnits) {
  PARTYPANEL* panel = PARTYPANEL::Create();
  ASSERT_NE(panel, nullptr);
  DrawPanel(panel);
  int32_t ren = -1;
  for (int32_t i = 0; i < 6; ++i)
    if (GridUnit(i) == 1) ren = i;
  const D3DXVECTOR2 o = PARTYPANEL::CellOrigin(ren);
  const int px = (int)o.x + 146, py = (int)o.y + 18;
  EXPECT_TRUE(Area(px - 46 - 12, py - 18, px - 46, py - 2, Digit(7, 0))) << "150 of 150";
  const float down[2] = {0.0f, 35.0f};
  ASSERT_TRUE(SetUnitVitals(1, down));
  DrawPanel(panel);
  EXPECT_TRUE(Area(px - 46 - 12, py - 18, px - 46, py - 2, Digit(7, 0))) << "not before a refresh";
  panel->RequestRefresh();
  DrawPanel(panel);
  EXPECT_TRUE(Area(px - 46 - 12, py - 18, px - 46, py - 2, Digit(103, 0))) << "0 in grey, out of action";
  EXPECT_TRUE(Area(px - 12, py - 18, px, py - 2, Digit(103, 0)));
  delete panel;
}

// The formation screen asks the script's hooks for its party panel; after a swap the panel
// shows the new grid.
TEST_F(PartyPanelTest, TheFormationScreenShowsThePanelAndRenewsItAfterASwap) {
  const std::string root = folder_->Root();
  const std::string make = "mkdir -p '" + root + "/sprite' && '" + Tool("statusart") + "' '" + root + "' && '" +
                           Tool("sprite") + "' build '" KARVO_SOURCE_DIR "/tools/demo/sprites/status.json' '" + root +
                           "/sprite/status.qja' >/dev/null";
  ASSERT_EQ(0, std::system(make.c_str()));
  PartyPanel_InstallScriptHooks();
  GameMode = 1;
  ASSERT_TRUE(Formation_Start());
  PARTYPANEL* panel = static_cast<PARTYPANEL*>(g_StatusScreen.partyPanel);
  ASSERT_NE(panel, nullptr);
  const int32_t a = GridUnit(4), b = GridUnit(0);
  EXPECT_EQ(panel->GetCell(4).unit->GetId(), a);
  // The slide over, the grid and the pointer's cells as the frame would have found them.
  g_Formation.slideMs = 0;
  GetDeploy(g_Formation.grid);
  g_Formation.hovered = 4;
  EXPECT_EQ(Status_WndProc(nullptr, WM_LBUTTONDOWN, 0, 0), 0);
  g_Formation.hovered = 0;
  EXPECT_EQ(Status_WndProc(nullptr, WM_LBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(GridUnit(0), a);
  panel = static_cast<PARTYPANEL*>(g_StatusScreen.partyPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetCell(0).unit->GetId(), a);
  EXPECT_EQ(panel->GetCell(4).unit->GetId(), b);
  Status_End();
  EXPECT_EQ(g_StatusScreen.partyPanel, nullptr);
  SetPartyPanelHooks(nullptr);
  GameMode = 9;
}

}  // namespace
