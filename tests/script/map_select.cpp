// The map selection screen on the device: the members' places beside their marks, the hovered
// mark with its balloon, a click and a list choice giving variable 10, and a missing map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/cursor.h"
#include "script/map_select.h"
#include "sprite/baloon_window.h"
#include "sprite/isprite.h"
#include "sprite/menu_window.h"
#include "support/image_builder.h"
#include "support/story_fixture.h"

namespace {

using storytest::StoryEnv;

class MapSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tools = std::getenv("KARVO_TOOLS");
    if (!tools) GTEST_SKIP() << "KARVO_TOOLS is not set";
    env_.WriteFile("sprite/.keep", {});
    ASSERT_EQ(0, std::system((std::string(tools) + "/sprite build " + KARVO_SOURCE_DIR + "/tools/demo/sprites/mark.json " +
                              env_.Root() + "/sprite/mark.qja >/dev/null")
                                 .c_str()));
    env_.WriteFile("bmp/baloon.png", BuildPng(64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu), PngKind::kRgba));
    env_.WriteFile("bmp/sc_am.png", BuildPng(8, 8, std::vector<uint32_t>(64, 0xFF336699u), PngKind::kRgba));
    GameMode = 1;
  }
  void TearDown() override {
    MapSelect_End();
    GameMode = 9;
  }
  // A frame of the screen with the pointer at (x, y): the marks are animated and drawn, then
  // the mode's frame looks at the pointer.
  void Frame(int x, int y) {
    SetCursorPos(x, y);
    ISprite_UpdateAll(20);
    IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
    dev->BeginScene();
    MapSelect_DrawSprites();
    if (GameMode == 8) MapSelect_Frame(0.02);
    dev->EndScene();
  }
  StoryEnv env_{storytest::StoryOptions{false, true}};
};

POINT Pos(ISprite* s) {
  int x = 0, y = 0;
  s->GetPos(&x, &y);
  return POINT{x, y};
}

}  // namespace

TEST_F(MapSelectTest, MembersStandBesideTheirPlaces) {
  MapSelect_AddPlace(1, 100, 100, 1, "ONE");
  MapSelect_AddPlace(2, 100, 300, 0, "TWO");
  MapSelect_AddPlace(3, 500, 300, 1, nullptr);
  MapSelect_AddMember(1, 1);
  for (int n = 1; n <= 5; ++n) MapSelect_AddMember(n, 2);
  MapSelect_AddMember(2, 3);
  MapSelect_AddMember(3, 3);
  MapSelect_AddMember(4, 9);  // no such place: shown, never placed
  MapSelect_Layout();
  ASSERT_EQ(g_MapSelect.members.size(), 9u);
  EXPECT_EQ(g_MapSelect.places[2].memberCount, 5);
  const POINT expected[] = {
      {132, 100},                                                   // one member: on the row
      {132, 282}, {172, 282}, {132, 318}, {172, 318}, {212, 300},  // five: two rows, then the mark's
      {532, 300}, {572, 300},                                       // two: one row
      {0, 0},
  };
  int i = 0;
  for (ISprite* s : g_MapSelect.members) {
    EXPECT_EQ(Pos(s).x, expected[i].x) << i;
    EXPECT_EQ(Pos(s).y, expected[i].y) << i;
    ++i;
  }
}

TEST_F(MapSelectTest, HoverBalloonClickAndListChoice) {
  MapSelect_AddPlace(4, 200, 200, 1, "NORTH");
  MapSelect_AddPlace(6, 400, 200, 0, "EAST");
  MapSelect_AddMenuItem("STAY", 99, "help");
  ASSERT_TRUE(MapSelect_Start(0));
  EXPECT_EQ(GameMode, 8);
  ASSERT_NE(g_MapSelect.list, nullptr);
  EXPECT_TRUE(g_MapSelect.spare->m_Flags & MENUWINDOW_HIDDEN);

  Frame(50, 500);
  Frame(200, 200);  // the marks are 32 x 32 around their place
  EXPECT_EQ(g_MapSelect.hovered, 4);
  EXPECT_EQ(GetCursorShape(), 2);
  BaloonWindow* first = g_MapSelect.balloon;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Text, "NORTH");
  Frame(205, 195);  // within the same mark: the same balloon
  EXPECT_EQ(g_MapSelect.balloon, first);
  Frame(400, 200);
  EXPECT_EQ(g_MapSelect.hovered, 6);
  ASSERT_NE(g_MapSelect.balloon, nullptr);
  EXPECT_EQ(g_MapSelect.balloon->m_Text, "EAST");
  Frame(300, 400);
  EXPECT_EQ(g_MapSelect.hovered, -1);
  EXPECT_EQ(g_MapSelect.balloon, nullptr);
  EXPECT_EQ(GetCursorShape(), 1);

  // A click off the marks does nothing; on a mark it chooses the place.
  SetVar(9, 5);
  SetVar(10, 0);
  EXPECT_EQ(MapSelect_WndProc(g_hWnd, WM_LBUTTONDOWN, 0, 0), 0);
  EXPECT_EQ(g_MapSelect.done, 0);
  Frame(400, 200);
  MapSelect_WndProc(g_hWnd, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(GetVar(10), 6u);
  EXPECT_EQ(GetVar(9), 5u);
  Frame(400, 200);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(g_MapSelect.list, nullptr);  // the windows are gone, the marks stay
  EXPECT_EQ(g_MapSelect.places.size(), 2u);
}

TEST_F(MapSelectTest, ListChoiceAndAMissingMap) {
  MapSelect_AddPlace(1, 200, 200, 1, "A");
  MapSelect_AddMenuItem("STAY", 99, nullptr);
  MapSelect_AddMenuItem("GO", 42, nullptr);
  ASSERT_TRUE(MapSelect_Start(0));
  SetVar(10, 0);
  EXPECT_EQ(g_MapSelect.list->Notify(MENUWINDOW_EV_DOWN, 0), 1);  // the keys' steps are not taken
  g_MapSelect.list->Notify(MENUWINDOW_EV_DECIDE, 1);
  EXPECT_EQ(GetVar(10), 42u);
  EXPECT_EQ(g_MapSelect.done, 1);
  Frame(0, 0);
  EXPECT_EQ(GameMode, 1);

  // The afternoon map does not exist: everything is freed and the mode stays.
  ASSERT_FALSE(MapSelect_Start(1));
  EXPECT_EQ(GameMode, 1);
  EXPECT_TRUE(g_MapSelect.places.empty());
  EXPECT_EQ(g_MapSelect.list, nullptr);
}
