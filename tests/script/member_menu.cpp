// The member menu over the story with the demo's party: a member without usable magic gets the
// notice, Mio with the Mend Gem set in her staff casts Mend on a wounded member, a magic whose
// cost the member can no longer pay turns red and opens nothing, and cancelling closes one
// level at a time.
#include "script/member_menu.h"

#include <gtest/gtest.h>

#include "rules/equipment.h"
#include "rules/party_functions.h"
#include "screen_fixture.h"
#include "script/system_commands.h"

namespace {

using screentest::ScreenEnv;

MemberMenuState& M = g_MemberMenu;

class MemberMenu : public ScreenEnv {
 protected:
  // Selects the unit's row and chooses it, as a click on the row does.
  static intptr_t Choose(MenuWindow* list, int32_t unit) {
    const int row = RowOf(list, unit);
    list->MoveSelection(row - list->GetSelection());
    return list->Notify(MENUWINDOW_EV_DECIDE, list->GetSelection());
  }
  // The row of the member list that shows the unit.
  static int RowOf(MenuWindow* list, int32_t unit) {
    for (int i = 0; i < list->GetItemCount(); ++i)
      if ((int32_t)list->GetItem(i)->user == unit) return i;
    return -1;
  }
  void Draw() { Frame(790, 590); }
  // Mio's staff holds the Mend Gem, which lets her cast Mend (4 MP) outside battle.
  static void GiveMend() {
    AddGemCount(4, 0, 1);
    ASSERT_TRUE(SetSocketGem(2, 0, SOCKET_GROUP_ALL, 0, GEM_SOCKET(4, 0), nullptr));
  }
};

TEST_F(MemberMenu, AMemberWithoutMagicGetsTheNotice) {
  ASSERT_TRUE(MemberMenu_Open());
  ASSERT_NE(M.members, nullptr);
  EXPECT_EQ(M.members->GetItemCount(), 6);
  EXPECT_EQ(GameMode, 1) << "the menu keeps the story's mode";
  Draw();
  EXPECT_TRUE(MenuWindow_IsAlive(M.membersPopup)) << "the instruction";
  EXPECT_EQ(MenuWindow_GetFocus(), M.members) << "the list keeps the focus";

  EXPECT_EQ(Choose(M.members, 2), 1);
  ASSERT_TRUE(MenuWindow_IsAlive(M.magic));
  EXPECT_EQ(M.magic->m_Callback, PopupMessage_Callback) << "a notice, not a magic list";
  EXPECT_TRUE(M.magic->m_Flags & MENUWINDOW_MODAL);
  EXPECT_TRUE(M.members->m_Flags & MENUWINDOW_INACTIVE);
  // Closing the notice brings the member list back at its next draw.
  EXPECT_EQ(M.magic->Notify(MENUWINDOW_EV_DECIDE, 0), 1);
  Draw();
  EXPECT_FALSE(M.members->m_Flags & MENUWINDOW_INACTIVE);
  EXPECT_EQ(MenuWindow_GetFocus(), M.members);

  EXPECT_EQ(M.members->Notify(MENUWINDOW_EV_CANCEL, 0), 1);
  EXPECT_EQ(MenuWindow_Count(0), 0) << "the list, its instruction and the panel's font are gone";
  EXPECT_EQ(g_StatusScreen.font, nullptr);
}

TEST_F(MemberMenu, MioMendsAWoundedMember) {
  GiveMend();
  const float wounded[2] = {40.0f, 35.0f};
  ASSERT_TRUE(SetUnitVitals(3, wounded));
  float mio[2];
  ASSERT_TRUE(GetUnitVitals(2, mio));

  ASSERT_TRUE(MemberMenu_Open());
  Draw();
  EXPECT_EQ(Choose(M.members, 2), 1);
  MenuWindow* magic = M.magic;
  ASSERT_TRUE(MenuWindow_IsAlive(magic));
  ASSERT_EQ(magic->m_Callback, MemberMenu_MagicCallback);
  ASSERT_EQ(magic->GetItemCount(), 1) << "Mend; Heal and Fire are not ids the menu offers";
  EXPECT_EQ(magic->GetItem(0)->user, 2u);
  EXPECT_EQ(M.members->GetItem(RowOf(M.members, 2))->color, 0xFF00C0FFu);
  EXPECT_FALSE(MenuWindow_IsAlive(M.membersPopup));
  Draw();
  EXPECT_EQ(magic->GetItem(0)->color, 0xFFFFFFFFu);
  EXPECT_FALSE(magic->GetItem(0)->flags & kMemberMenuUnusable);

  EXPECT_EQ(magic->Notify(MENUWINDOW_EV_DECIDE, 0), 1);
  MenuWindow* targets = M.targets;
  ASSERT_TRUE(MenuWindow_IsAlive(targets));
  ASSERT_EQ(targets->m_Callback, MemberMenu_TargetCallback);
  EXPECT_EQ(targets->GetItemCount(), 6);
  EXPECT_TRUE(magic->m_Flags & MENUWINDOW_INACTIVE);
  EXPECT_EQ(Choose(targets, 3), 1);
  EXPECT_FALSE(MenuWindow_IsAlive(targets));
  float kai[2], after[2];
  ASSERT_TRUE(GetUnitVitals(3, kai));
  ASSERT_TRUE(GetUnitVitals(2, after));
  EXPECT_GT(kai[0], 40.0f) << "mended";
  EXPECT_EQ(after[1], mio[1] - 4.0f) << "Mend costs 4 MP";
  Draw();
  EXPECT_FALSE(magic->m_Flags & MENUWINDOW_INACTIVE) << "the magic list is back";
  EXPECT_EQ(MenuWindow_GetFocus(), magic);

  // With 2 MP left Mend turns red at the next draw and opens nothing.
  const float drained[2] = {after[0], 2.0f};
  ASSERT_TRUE(SetUnitVitals(2, drained));
  Draw();
  EXPECT_EQ(magic->GetItem(0)->color, 0xFFFF0000u);
  EXPECT_TRUE(magic->GetItem(0)->flags & kMemberMenuUnusable);
  EXPECT_EQ(magic->Notify(MENUWINDOW_EV_DECIDE, 0), 1);
  EXPECT_FALSE(MenuWindow_IsAlive(M.targets));

  // Cancelling closes the magic list only; the member list comes back.
  EXPECT_EQ(magic->Notify(MENUWINDOW_EV_CANCEL, 0), 1);
  EXPECT_FALSE(MenuWindow_IsAlive(magic));
  Draw();
  EXPECT_TRUE(MenuWindow_IsAlive(M.members));
  EXPECT_FALSE(M.members->m_Flags & MENUWINDOW_INACTIVE);
  EXPECT_EQ(M.members->GetItem(RowOf(M.members, 2))->color, 0xFFFFFFFFu);
}

}  // namespace
