// The command window base: rows marked white, orange or grey; the layout of the list (the
// minimum width, a kind's own minimum, the 16-line cap with the header line, columns from the
// right edge, the room of an icon column); decisions, refusals and the back step as result
// codes; reopening rebuilding the rows. And the unit list's order of suggestion on its own:
// the two chain examples with their exact elements, and the plain order of entries.
#include "battle/command_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/action_list_window.h"
#include "battle/target_window.h"
#include "battle/unit_list_window.h"
#include "device/font.h"
#include "support/battle_body_fixture.h"
#include "support/device_holder.h"

using namespace battletest;

namespace {

// A window whose rows the test gives.
class TestWindow : public COMMANDWINDOW {
 public:
  TestWindow(int32_t minimumWidth, std::function<void(TestWindow&)> build)
      : COMMANDWINDOW(nullptr, nullptr, CMDWINDOW_UNITLIST, minimumWidth), build_(std::move(build)) {}
  bool Build(bool*) override {
    ++builds;
    build_(*this);
    return true;
  }
  bool OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t) override {
    if (!choosable) return false;
    decided = row;
    Finish(CMDRESULT_COMPLETE);
    return true;
  }
  COMMANDWINDOWROW* Row(const std::string& text, bool enabled = true, bool usable = true) {
    COMMANDWINDOWROW* r = AddRow();
    r->SetText(0, text);
    r->Mark(enabled, usable);
    return r;
  }
  using COMMANDWINDOW::SetColumnPosition;
  using COMMANDWINDOW::SetHeader;
  using COMMANDWINDOW::SetIconColumn;
  using COMMANDWINDOW::SetTitle;

  int builds = 0;
  COMMANDWINDOWROW* decided = nullptr;

 private:
  std::function<void(TestWindow&)> build_;
};

class CommandWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { MenuWindow_DestroyAll(); }
};

TEST_F(CommandWindowTest, RowsAreMarkedWhiteOrangeOrGrey) {
  struct Case {
    bool enabled, usable;
    uint32_t flags, colour;
  };
  const Case cases[] = {
      {true, true, 0u, 0xFFFFFFFFu},
      {true, false, 1u, 0xFFFF8000u},
      {false, true, 1u, 0xFF808080u},
      {false, false, 1u, 0xFF808080u},
  };
  for (const Case& c : cases) {
    COMMANDWINDOWROW row;
    row.Mark(c.enabled, c.usable);
    EXPECT_EQ(row.GetFlags(), c.flags) << c.enabled << c.usable;
    EXPECT_EQ(row.GetColor(), c.colour) << c.enabled << c.usable;
  }
  COMMANDWINDOWROW row;
  row.SetTextFormat(1, "%4d", 7);
  EXPECT_EQ(row.GetText(1), "   7");
  row.SetText(0, "Fire");
  row.AppendText(0, " x");
  EXPECT_EQ(row.GetText(0), "Fire x");
  row.SetHelp("");
  EXPECT_EQ(row.MakeItem().help, nullptr);
  row.SetHelp("burns");
  EXPECT_STREQ(row.MakeItem().help, "burns");
  EXPECT_STREQ(row.MakeItem().text, "Fire x");
}

TEST_F(CommandWindowTest, TheListIsAtLeast55WideAndAKindsMinimumHolds) {
  struct Case {
    const char* name;
    int32_t minimum;
    std::string text;
    int32_t width;
  };
  const Case cases[] = {
      // 4 + 1 x 8.5 (truncated) = 12, widened to 51, + 4.
      {"one letter", kCmdWindowNoMinimum, "a", 55},
      {"twelve letters", kCmdWindowNoMinimum, std::string(12, 'w'), 4 + 102 + 4},
      {"a list's minimum", kActionListMinimumWidth, "a", 296},
      {"wider than the minimum", kActionListMinimumWidth, std::string(40, 'w'), 4 + 340 + 4},
  };
  for (const Case& c : cases) {
    TestWindow w(c.minimum, [&](TestWindow& self) { self.Row(c.text); });
    ASSERT_TRUE(w.Open()) << c.name;
    EXPECT_EQ(w.GetWidth(), c.width) << c.name;
    ASSERT_NE(w.GetListWindow(), nullptr);
    EXPECT_EQ(w.GetListWindow()->m_Width, c.width) << c.name;
    EXPECT_EQ(w.GetListWindow()->m_X, 480);
    EXPECT_EQ(w.GetListWindow()->m_Y, 72);
  }
}

// With the device there is a font, and the columns are as wide as it draws their texts: its
// double-byte characters take 17 pixels (the 16-pixel bold cell and one), its single-byte ones
// 9, not the 8.5 a byte that would cut a long English header at the window's edge.
TEST_F(CommandWindowTest, AWindowSizedToItsTextHoldsItsText) {
  ASSERT_TRUE(StartDeviceHolder());
  struct Case {
    const char* name;
    std::string header, row;
    int32_t x;  // the margin and the widest text
  };
  const Case cases[] = {
      {"an English sentence", "Target: all of the party", "OK", 4 + 24 * 9},
      // Eleven double-byte characters: as wide as 22 bytes at 8.5 pixels.
      {"a Japanese sentence",
       "\x91\xCE\x8F\xDB\x81\x46\x96\xA1\x95\xFB\x91\x53\x88\xF5\x82\xC9\x8C\xF8\x89\xCA\x81\x42", "OK",
       4 + 11 * 17},
      {"a mixed row", "", "Fire \x89\xCE", 4 + 5 * 9 + 17},
      {"a short row", "", "ab", 4 + 2 * 9},  // widened to 51
  };
  for (const Case& c : cases) {
    TestWindow w(kCmdWindowNoMinimum, [&](TestWindow& self) {
      self.Row(c.row);
      if (!c.header.empty()) self.SetHeader(0, c.header);
    });
    ASSERT_TRUE(w.Open()) << c.name;
    ASSERT_NE(w.GetFont(), nullptr);
    EXPECT_EQ(w.GetWidth(), std::max(c.x, 51) + 4) << c.name;
    // The text drawn from its column ends inside the list.
    const int32_t drawn = w.GetFont()->GetTextWidth(c.header.empty() ? c.row.c_str() : c.header.c_str());
    EXPECT_LE(w.GetColumnPosition(0) + drawn, w.GetWidth()) << c.name;
  }
  MenuWindow_DestroyAll();
  D3D_DestroyAllFonts();
  D3D_DestroyAll();
  g_D3DApplication = nullptr;
}

TEST_F(CommandWindowTest, ALongListIsCappedAt16LinesWithItsHeaderLine) {
  struct Case {
    int rows;
    bool header;
    int32_t height, listHeight, listY;
  };
  const Case cases[] = {
      {3, false, 60, 60, 72},
      {3, true, 80, 60, 92},
      {15, true, 320, 300, 92},
      {20, true, 320, 300, 92},
      {20, false, 320, 320, 72},
  };
  for (const Case& c : cases) {
    TestWindow w(kCmdWindowNoMinimum, [&](TestWindow& self) {
      for (int i = 0; i < c.rows; ++i) self.Row("row " + std::to_string(i));
      if (c.header) self.SetHeader(0, "Name");
    });
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.GetHeight(), c.height) << c.rows << c.header;
    EXPECT_EQ(w.HasHeaders(), c.header);
    MenuWindow* list = w.GetListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_Height, c.listHeight) << c.rows << c.header;
    EXPECT_EQ(list->m_Y, c.listY);
    EXPECT_EQ(list->GetItemCount(), c.rows) << "every row is in the list; the menu window scrolls";
    EXPECT_EQ(list->m_ItemHeight, 20);
  }
}

TEST_F(CommandWindowTest, ColumnsFromTheRightStayAtTheRightEdgeAndIconsTakeRoom) {
  for (const std::string& name : {std::string("ab"), std::string(30, 'x')}) {
    TestWindow w(kCmdWindowNoMinimum, [&](TestWindow& self) {
      COMMANDWINDOWROW* r = self.Row(name);
      r->SetText(1, "12");
      self.SetColumnPosition(1, -34);
      self.SetIconColumn(0, true);
    });
    ASSERT_TRUE(w.Open());
    const RECT rect{480, 72, 480 + w.GetWidth(), 92};
    // Preset positions move 4 pixels outward; the automatic one of column 0 follows the
    // margin of 4 and the icon's room of 24.
    EXPECT_EQ(w.GetColumnPosition(0), 28);
    EXPECT_EQ(w.GetColumnPosition(1), -38);
    EXPECT_EQ(w.ColumnX(1, rect), 480 + w.GetWidth() - 38) << name;
    EXPECT_EQ(w.ColumnX(0, rect), 508);
  }
}

TEST_F(CommandWindowTest, DecisionsRefusalsAndTheBackStepEndInResultCodes) {
  TestWindow w(kCmdWindowNoMinimum, [](TestWindow& self) {
    self.SetTitle("Ren");
    self.Row("Attack");
    self.Row("Magic", true, false);
  });
  ASSERT_TRUE(w.Open());
  EXPECT_FALSE(w.IsFinished());
  ASSERT_NE(w.GetTitleWindow(), nullptr);
  EXPECT_EQ(w.GetTitleWindow()->m_Y, 20);
  EXPECT_EQ(w.GetTitleRow().GetColor(), 0xFF80FF80u);
  // The orange row is refused and the window stays open.
  EXPECT_FALSE(w.DecideRow(1));
  EXPECT_FALSE(w.IsFinished());
  EXPECT_FALSE(w.DecideRow(5)) << "no such row";
  EXPECT_TRUE(w.DecideRow(0));
  EXPECT_TRUE(w.IsFinished());
  EXPECT_EQ(w.GetResult(), CMDRESULT_COMPLETE);
  EXPECT_EQ(w.decided, w.GetRows()[0]);
  // Reopening rebuilds the rows and clears the result; the back step finishes with 0.
  ASSERT_TRUE(w.Open());
  EXPECT_EQ(w.builds, 2);
  EXPECT_EQ(w.GetRows().size(), 2u);
  EXPECT_FALSE(w.IsFinished());
  EXPECT_TRUE(w.OnEvent(MENUWINDOW_EV_CANCEL, 0));
  EXPECT_TRUE(w.IsFinished());
  EXPECT_EQ(w.GetResult(), CMDRESULT_BACK);
  // Closing destroys the menu windows; the rows stay for the next opening.
  w.Close();
  EXPECT_EQ(w.GetListWindow(), nullptr);
  EXPECT_EQ(w.GetTitleWindow(), nullptr);
  EXPECT_EQ(MenuWindow_Count(0), 0);
}

TEST_F(CommandWindowTest, AWindowWithoutRowsDoesNotOpen) {
  TestWindow w(kCmdWindowNoMinimum, [](TestWindow&) {});
  EXPECT_FALSE(w.Open());
  EXPECT_EQ(w.GetListWindow(), nullptr);
}

TEST(TargetSentence, OnlyTheFirstTextArgumentIsSubstituted) {
  EXPECT_EQ(FormatBtSentence("Target: %s of the foes", "all"), "Target: all of the foes");
  EXPECT_EQ(FormatBtSentence("Target: self", "all"), "Target: self");
  EXPECT_EQ(FormatBtSentence("%s and %s at 100%%", "x"), "x and %s at 100%");
  EXPECT_EQ(FormatBtSentence("%d %n %s", "y"), "%d %n y");
  EXPECT_EQ(FormatBtSentence(nullptr, "y"), "");
}

// ---------------------------------------------------------------------------------------
// The unit list's order

class EntryOrder : public ::testing::Test {
 protected:
  // A party member of the id: its attack's element, or queued at a position, or unable.
  INPUTENTRY Needs(int32_t id, int32_t element) {
    INPUTENTRY e = Entry(id);
    e.canAct = e.needsCommand = true;
    e.element = element;
    return e;
  }
  INPUTENTRY Queued(int32_t id, int32_t position) {
    INPUTENTRY e = Entry(id);
    e.canAct = true;
    e.queuePosition = position;
    return e;
  }
  INPUTENTRY Unable(int32_t id) {
    INPUTENTRY e = Entry(id);
    e.queuePosition = kInputEntryCannotAct;
    return e;
  }
  static std::vector<int32_t> Ids(const std::vector<INPUTENTRY>& entries) {
    std::vector<int32_t> ids;
    for (const INPUTENTRY& e : entries) ids.push_back(e.status->GetId());
    return ids;
  }

 private:
  INPUTENTRY Entry(int32_t id) {
    records_.push_back(std::make_unique<BtEnemy>(TestStatus::Record(id, 0)));
    statuses_.push_back(std::make_unique<TestStatus>(records_.back().get()));
    INPUTENTRY e;
    e.status = statuses_.back().get();
    return e;
  }
  std::vector<std::unique_ptr<BtEnemy>> records_;
  std::vector<std::unique_ptr<TestStatus>> statuses_;
};

TEST_F(EntryOrder, TheChainAfterTheNewestCommandComesFirst) {
  // One member has a queued command of element 1; the others attack with 1, 2 and 3 (by unit
  // id): the members of 2 and 3, then the member of 1, then the commanded one.
  std::vector<INPUTENTRY> entries{Queued(1, 0), Needs(2, 1), Needs(3, 2), Needs(4, 3)};
  OrderInputEntries(entries, 1);
  EXPECT_EQ(Ids(entries), (std::vector<int32_t>{3, 4, 2, 1}));
}

TEST_F(EntryOrder, WithoutACommandTheLongestChainComesFirst) {
  // Elements 3, 2 and 1 by unit id: 1 -> 2 -> 3 (length 3), then 2 -> 3 (2), then 3.
  std::vector<INPUTENTRY> entries{Needs(1, 3), Needs(2, 2), Needs(3, 1)};
  OrderInputEntries(entries, 0);
  EXPECT_EQ(Ids(entries), (std::vector<int32_t>{3, 2, 1}));
  // The cycle goes on from 5 to 1; a member without an element starts no chain.
  std::vector<INPUTENTRY> wrap{Needs(1, 0), Needs(2, 1), Needs(3, 5)};
  OrderInputEntries(wrap, 0);
  EXPECT_EQ(Ids(wrap), (std::vector<int32_t>{3, 1, 2}));
}

TEST_F(EntryOrder, MembersThatNeedACommandComeFirstThenByQueueAndTheUnableLast) {
  // Two entries never take the newest command's chain.
  std::vector<INPUTENTRY> two{Queued(1, 0), Needs(5, 2)};
  OrderInputEntries(two, 1);
  EXPECT_EQ(Ids(two), (std::vector<int32_t>{5, 1}));
  std::vector<INPUTENTRY> entries{Unable(1), Queued(2, 1), Needs(6, 0), Queued(3, 0), Needs(4, 0)};
  OrderInputEntries(entries, 0);
  EXPECT_EQ(Ids(entries), (std::vector<int32_t>{4, 6, 3, 2, 1}));
  std::vector<INPUTENTRY> one{Unable(2)};
  OrderInputEntries(one, 3);
  EXPECT_EQ(Ids(one), (std::vector<int32_t>{2}));
}

}  // namespace
