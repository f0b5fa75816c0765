// The formation screen on the headless device with the demo's pictures and party: the cells'
// places from the picture's size, the slide during which nothing answers, the hovered cell's
// glow pulsing every two seconds, picking and swapping members (and a member onto the cell of
// a unit outside the party), dropping a pick, and closing.
#include "script/formation_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/player_data.h"
#include "screen_fixture.h"

namespace {

using screentest::ScreenEnv;

StatusScreenState& S = g_StatusScreen;
FormationState& F = g_Formation;

class FormationScreen : public ScreenEnv {
 protected:
  static POINT CellCentre(int32_t cell) {
    RECT r;
    EXPECT_TRUE(Formation_GetCellRect(cell, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static int32_t UnitAt(int32_t cell) {
    int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS];
    GetDeploy(grid);
    return grid[cell / 3][cell % 3];
  }
  // The slide runs out: nine frames of 100 ms with the pointer on the cell.
  void Slide(int32_t cell) {
    const POINT c = CellCentre(cell);
    for (int i = 0; i < 9; ++i) Frame(c.x, c.y, 100);
  }
  void ClickCell(int32_t cell) {
    const POINT c = CellCentre(cell);
    Frame(c.x, c.y, 20);
    ASSERT_EQ(F.hovered, cell);
    EXPECT_EQ(Press(true), 0);
  }
  static std::string PopupText() {
    if (!MenuWindow_IsAlive(F.popup)) return "";
    const MenuItem* item = F.popup->GetItem(0);
    return item && item->text ? item->text : "";
  }
};

// "form" is 128 x 128: W / 4 = 32, W / 2 = 64, (H / 2) / 4 = 16, H / 4 = 32; a cell is
// 128 x 66, at x = 240 + 64 (r + c), y = 284 + 32 (r - c).
TEST_F(FormationScreen, CellsStandWhereThePictureSizePutsThem) {
  ASSERT_TRUE(Formation_Start());
  EXPECT_EQ(GameMode, 7);
  EXPECT_EQ(S.screen, STATUS_SCREEN_FORMATION);
  EXPECT_EQ(S.savedMode, 1);
  const RECT expected[6] = {{240, 284, 368, 350}, {304, 252, 432, 318}, {368, 220, 496, 286},
                            {304, 316, 432, 382}, {368, 284, 496, 350}, {432, 252, 560, 318}};
  for (int32_t c = 0; c < 6; ++c) {
    RECT r;
    ASSERT_TRUE(Formation_GetCellRect(c, &r)) << c;
    EXPECT_EQ(r.left, expected[c].left) << c;
    EXPECT_EQ(r.top, expected[c].top) << c;
    EXPECT_EQ(r.right, expected[c].right) << c;
    EXPECT_EQ(r.bottom, expected[c].bottom) << c;
  }
  RECT r;
  EXPECT_FALSE(Formation_GetCellRect(6, &r));
  for (int32_t id = 1; id <= 6; ++id) {
    ASSERT_NE(S.sprites[id], nullptr) << id;
    EXPECT_STREQ(S.sprites[id]->m_AnimeName, ("damage0" + std::to_string(Status_SpriteNumber(id))).c_str());
  }
  ASSERT_NE(S.cursorSprite, nullptr);
  EXPECT_FALSE(S.cursorSprite->m_Flags & ISPRITE_VISIBLE) << "the cursor waits hidden for a pick";
}

TEST_F(FormationScreen, NothingAnswersUntilTheSlideEndsThenMembersSwap) {
  ASSERT_TRUE(Formation_Start());
  const int32_t a = UnitAt(4), b = UnitAt(0);
  const POINT c4 = CellCentre(4);
  for (int i = 0; i < 8; ++i) {
    Frame(c4.x, c4.y, 100);
    EXPECT_EQ(F.hovered, -1) << i;
    EXPECT_EQ(Press(true), 0);
    EXPECT_EQ(F.selected, -1) << i;
  }
  EXPECT_EQ(F.popup, nullptr);
  Frame(c4.x, c4.y, 100);  // the slide runs out: the members stand and the instruction shows
  EXPECT_EQ(F.slideMs, 0);
  EXPECT_EQ(PopupText(), "Choose the member to move.");
  EXPECT_STREQ(S.sprites[a]->m_AnimeName, ("stand0" + std::to_string(Status_SpriteNumber(a))).c_str());

  ClickCell(4);
  EXPECT_EQ(F.selected, 4);
  EXPECT_EQ(PopupText(), "Choose where to move the member.");
  ClickCell(0);
  EXPECT_EQ(UnitAt(0), a);
  EXPECT_EQ(UnitAt(4), b);
  EXPECT_EQ(F.selected, -1);
  EXPECT_EQ(PopupText(), "Choose the member to move.");

  // A pick clicked again only drops the pick.
  ClickCell(0);
  ClickCell(0);
  EXPECT_EQ(F.selected, -1);
  EXPECT_EQ(UnitAt(0), a);

  // A right click drops a pick and keeps the screen; another one closes it.
  ClickCell(4);
  EXPECT_EQ(Press(false), 0);
  EXPECT_EQ(F.selected, -1);
  EXPECT_EQ(GameMode, 7);
  EXPECT_EQ(Press(false), 0);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(S.textures[STATUS_TEX_BACKGROUND], nullptr);
  EXPECT_EQ(S.cursorSprite, nullptr);
  EXPECT_EQ(MenuWindow_Count(0), 0) << "the instruction went with the screen";
  EXPECT_EQ(UnitAt(0), a) << "the grid keeps the new order";
}

TEST_F(FormationScreen, AUnitOutsideThePartyCannotBePickedButMakesWay) {
  SetPartyMember(6, 0);
  ASSERT_TRUE(Formation_Start());
  int32_t outside = -1, member = -1;
  for (int32_t c = 0; c < 6; ++c) {
    if (UnitAt(c) == 6) outside = c;
    if (UnitAt(c) == 2) member = c;
  }
  ASSERT_GE(outside, 0);
  ASSERT_GE(member, 0);
  Slide(outside);
  ClickCell(outside);
  EXPECT_EQ(F.selected, -1);
  ClickCell(member);
  ClickCell(outside);
  EXPECT_EQ(UnitAt(outside), 2);
  EXPECT_EQ(UnitAt(member), 6);
}

// The glow of the hovered cell is additive: at full strength when the pointer arrives, gone a
// second later, full again after two.
TEST_F(FormationScreen, TheHoveredCellGlowsWithATwoSecondPulse) {
  ASSERT_TRUE(Formation_Start());
  Slide(4);
  const POINT c = CellCentre(4);
  const int x = c.x - 40, y = c.y;  // inside the diamond, beside the member
  auto brightness = [&] {
    ReadBack();
    const uint32_t p = At(x, y);
    return (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF);
  };
  Frame(c.x, c.y, 500);  // glow time 0
  const int full = brightness();
  Frame(c.x, c.y, 500);
  const int half = brightness();
  Frame(c.x, c.y, 500);
  const int none = brightness();
  Frame(c.x, c.y, 500);
  Frame(c.x, c.y, 500);
  const int again = brightness();
  Frame(100, 100, 20);
  const int unlit = brightness();
  EXPECT_GT(full, half + 30);
  EXPECT_GT(half, none + 30);
  EXPECT_NEAR(none, unlit, 6);
  EXPECT_NEAR(again, full, 6);
}

}  // namespace
