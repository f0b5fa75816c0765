// The title screen in the test process: buttons generated from layout records, the mouse
// handlers, paging, the commands as scripts give them, and the drawn picture read back from the
// device on the software renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/cursor.h"
#include "platform/d3d9/d3d9_control.h"
#include "script/title_flags.h"
#include "script/title_layout.h"
#include "script/title_screen.h"
#include "support/image_builder.h"
#include "support/story_fixture.h"

namespace {

using storytest::HasLine;
using storytest::StoryEnv;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// "btn": three 32x32 cells side by side, red, green and blue (normal, hover, selected).
std::vector<uint8_t> ButtonPicture() {
  std::vector<uint32_t> px(96 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 96; ++x) px[(size_t)y * 96 + x] = x < 32 ? kRed : x < 64 ? kGreen : kBlue;
  return BuildPng(96, 32, px, PngKind::kRgba);
}

TitleLayoutRecord Grid(int a, int b, int maximum, int order) {
  TitleLayoutRecord r;
  r.picture[0] = "btn";
  r.picture[1] = "btn";
  r.picture[2] = "btn";
  r.countA = a;
  r.countB = b;
  r.maximum = maximum;
  r.order = order;
  r.cellWidth = 32;
  r.cellHeight = 32;
  r.stepX = 40;
  r.stepY = 50;
  r.originX = 100;
  r.originY = 200;
  // Source origins: the cells of "btn" are 32 wide; the grid's own offset (W x column) is added
  // and then wrapped into the 96-pixel picture.
  r.sourceX[0] = 0;
  r.sourceX[1] = 32;
  r.sourceX[2] = 64;
  r.script = "*";
  r.label = "*";
  r.clickId = 10;
  r.rightId = -1;
  return r;
}

std::vector<uint8_t> Layout(const std::vector<TitleLayoutRecord>& records) {
  std::vector<uint8_t> bytes;
  for (const TitleLayoutRecord& r : records) TitleLayout_Append(r, &bytes);
  return bytes;
}

class TitleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_TitleFlags.Clear();
    env_.WriteFile("bmp/title/btn.png", ButtonPicture());
    env_.WriteFile("save/.keep", {});
    GameMode = 9;
  }
  void TearDown() override {
    DestroyTitle();
    g_TitleFlags.Clear();
  }
  void WriteLayout(const std::string& name, const std::vector<TitleLayoutRecord>& records) {
    env_.WriteFile("data/" + name, Layout(records));
  }
  // Runs title commands through the script machine: each line "N a b ..." is one sub-command 9.
  void Commands(const std::vector<std::vector<std::string>>& commands) {
    std::string src = ".label top\n";
    for (const auto& c : commands) {
      src += "  push int 9\n";
      for (const std::string& a : c)
        src += (a[0] == '"' ? "  push text " : "  push int ") + a + "\n";
      src += "  cmd 0 " + std::to_string(c.size() + 1) + "\n  pop\n";
    }
    src += "  end\n";
    // A script file of its own each time: a suspended earlier one keeps its code.
    const std::string name = "cmds" + std::to_string(scripts_++);
    ASSERT_TRUE(env_.Start(name.c_str(), src));
    env_.Frame();
  }
  void Mouse(UINT message, int x, int y) {
    SetCursorPos(x, y);
    Title_WndProc(g_hWnd, message, 0, 0);
  }
  void Click(int x, int y) {
    Mouse(WM_LBUTTONDOWN, x, y);
    Mouse(WM_LBUTTONUP, x, y);
  }
  std::vector<uint32_t> Frame() {
    IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev->BeginScene();
    Title_Frame(0.02);
    dev->EndScene();
    UINT w = 0, h = 0;
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev, nullptr, &w, &h));
    std::vector<uint32_t> px((size_t)w * h);
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev, px.data(), &w, &h));
    width_ = w;
    return px;
  }
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[(size_t)y * width_ + x] & 0xFFFFFFu; }

  StoryEnv env_{storytest::StoryOptions{false, true}};
  UINT width_ = 0;
  int scripts_ = 0;
};

}  // namespace

TEST_F(TitleScreenTest, RecordsMakeGridsInRowsOrColumnsUpToTheirMaximum) {
  // Rows (order 1): A = 3 across, B = 2 down, at most 4 cells. Columns: A = 2 columns of B = 2.
  WriteLayout("grid.dat", {Grid(3, 2, 4, 1), Grid(2, 2, 10, 0), Grid(5, 5, 0, 1)});
  g_TitleScreen = new TitleScreen;
  ASSERT_TRUE(g_TitleScreen->AddItems("grid.dat"));
  const std::vector<TitleItem*>& items = g_TitleScreen->m_Items;
  ASSERT_EQ(items.size(), 8u);  // 4 from the first, 4 from the second, none from maximum 0
  struct Cell {
    LONG left, top;
    int32_t id;
    LONG source1Left;
  } cells[] = {
      // Rows: (i, o) = (0,0) (1,0) (2,0) (0,1); x = 40 i + 100, y = 50 o + 200; the hover source
      // 32 i + 32 wraps into 96: 32, 64, 0, 32.
      {100, 200, 10, 32}, {140, 200, 11, 64}, {180, 200, 12, 0}, {100, 250, 13, 32},
      // Columns: o runs along x, i along y: (o, i) = (0,0) (0,1) (1,0) (1,1).
      {100, 200, 10, 32}, {100, 250, 11, 32}, {140, 200, 12, 64}, {140, 250, 13, 64},
  };
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(items[k]->dest.left, cells[k].left) << k;
    EXPECT_EQ(items[k]->dest.top, cells[k].top) << k;
    EXPECT_EQ(items[k]->dest.right, cells[k].left + 32) << k;
    EXPECT_EQ(items[k]->clickId, cells[k].id) << k;
    EXPECT_EQ(items[k]->source[1].left, cells[k].source1Left) << k;
    EXPECT_EQ(items[k]->source[1].right, cells[k].source1Left + 32) << k;
    EXPECT_EQ(items[k]->script, "title");
    EXPECT_EQ(items[k]->label, "");
  }
}

TEST_F(TitleScreenTest, GatedCellsFollowTheFlagsAndKeepTheirIds) {
  // Four entries: states 3 (seen), 1 (pending), 3, 0; the gate wants state 3 ("seen").
  g_TitleFlags.names = {"a", "b", "c", "d"};
  g_TitleFlags.states = {3, 1, 3, 0};
  TitleLayoutRecord r = Grid(4, 1, 4, 1);
  r.wantedState = 3;
  r.flagIndex = 0;
  r.rightId = 50;
  WriteLayout("gallery.dat", {r});
  g_TitleScreen = new TitleScreen;
  ASSERT_TRUE(g_TitleScreen->AddItems("gallery.dat"));
  const std::vector<TitleItem*>& items = g_TitleScreen->m_Items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->clickId, 10);
  EXPECT_EQ(items[0]->rightId, 50);
  EXPECT_EQ(items[0]->dest.left, 100);
  EXPECT_EQ(items[1]->clickId, 12);  // cell 2 keeps its grid id
  EXPECT_EQ(items[1]->rightId, 52);
  EXPECT_EQ(items[1]->dest.left, 180);
}

TEST_F(TitleScreenTest, FailuresKeepTheButtonsAddedBefore) {
  TitleLayoutRecord missing = Grid(1, 1, 1, 1);
  missing.picture[1] = "nothere";
  WriteLayout("bad.dat", {Grid(2, 1, 2, 1), missing, Grid(1, 1, 1, 1)});
  WriteLayout("huge.dat", {Grid(100000, 100000, 2000000000, 1)});
  env_.WriteFile("data/empty.dat", {});
  env_.Log();
  Commands({{"1"}, {"8", "\"bad.dat\""}});
  ASSERT_NE(g_TitleScreen, nullptr);
  EXPECT_EQ(g_TitleScreen->m_Items.size(), 2u);
  EXPECT_TRUE(HasLine(env_.Log(), "Title: AddItem error."));
  for (const char* name : {"huge.dat", "empty.dat", "none.dat"}) {
    EXPECT_FALSE(g_TitleScreen->AddItems(name)) << name;
    EXPECT_EQ(g_TitleScreen->m_Items.size(), 2u) << name;
  }
}

// A button counts when a player can press it: it answers a click or a right click and its
// rectangle reaches onto the 800x600 screen. Its pictures do not matter: the hit tests and
// the keys do not look at them, so a hotspot without pictures (over a background picture
// that shows it) is a button.
TEST_F(TitleScreenTest, AButtonIsOneOnTheScreenAPlayerCanPress) {
  TitleLayoutRecord offRight = Grid(1, 1, 1, 1);
  offRight.originX = 800;
  TitleLayoutRecord above = Grid(1, 1, 1, 1);
  above.originY = -32;
  TitleLayoutRecord bare = Grid(1, 1, 1, 1);
  for (std::string& p : bare.picture) p = "*";
  TitleLayoutRecord bareOffRight = bare;
  bareOffRight.originX = 800;
  TitleLayoutRecord bareDead = bare;
  bareDead.clickId = -1;
  TitleLayoutRecord dead = Grid(1, 1, 1, 1);
  dead.clickId = -1;
  TitleLayoutRecord edge = Grid(1, 1, 1, 1);
  edge.originX = 799;  // one pixel column on the screen
  TitleLayoutRecord rightOnly = Grid(1, 1, 1, 1);
  rightOnly.clickId = -1;
  rightOnly.rightId = 5;
  const struct {
    const char* what;
    TitleLayoutRecord record;
    bool button;
  } cases[] = {
      {"beyond the right edge", offRight, false}, {"above the top", above, false},
      {"without a picture", bare, true},          {"without an id", dead, false},
      {"one column on the screen", edge, true},   {"a right click only", rightOnly, true},
      {"in the middle", Grid(1, 1, 1, 1), true},
      {"without a picture, beyond the right edge", bareOffRight, false},
      {"without a picture or an id", bareDead, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayout("one.dat", {c.record});
    delete g_TitleScreen;
    g_TitleScreen = new TitleScreen;
    ASSERT_TRUE(g_TitleScreen->AddItems("one.dat"));
    ASSERT_EQ(g_TitleScreen->m_Items.size(), 1u);
    EXPECT_EQ(g_TitleScreen->HasButton(), c.button);
    EXPECT_EQ(g_TitleScreen->m_LayoutFile, env_.Root() + "\\data\\one.dat");
  }
}

TEST_F(TitleScreenTest, HugeCellsWrapTheirSourceRectangles) {
  // A cell 2147483632 wide whose source starts at 16: its right edge 16 + 2147483632 = 2^31
  // wraps to -2^31, and the width taken back from the wrapped edges must wrap the same way.
  TitleLayoutRecord r = Grid(1, 1, 1, 1);
  r.cellWidth = 0x7FFFFFF0;
  r.sourceX[0] = 16;
  WriteLayout("wide.dat", {r});
  g_TitleScreen = new TitleScreen;
  ASSERT_TRUE(g_TitleScreen->AddItems("wide.dat"));
  ASSERT_EQ(g_TitleScreen->m_Items.size(), 1u);
  const RECT& source = g_TitleScreen->m_Items[0]->source[0];
  EXPECT_EQ(source.left, 16);
  EXPECT_EQ(source.right, INT32_MIN);
}

TEST_F(TitleScreenTest, GridsWithEmptyRowsMakeNothingWhateverTheirRowCount) {
  // No cells in a row (the inner count 0 or below) and about 2^31 rows: nothing is made, and
  // the rows are not walked one by one (64 such records took minutes before). The record after
  // them still makes its button.
  std::vector<TitleLayoutRecord> records;
  for (int k = 0; k < 64; ++k) {
    const bool rows = k % 2 == 0;  // order 1: A cells per row, B rows; else B cells per column
    const int32_t inner = k % 4 < 2 ? 0 : INT32_MIN;
    records.push_back(rows ? Grid(inner, INT32_MAX, INT32_MAX, 1) : Grid(INT32_MAX, inner, INT32_MAX, 0));
  }
  records.push_back(Grid(1, 1, 1, 1));
  WriteLayout("rows.dat", records);
  g_TitleScreen = new TitleScreen;
  ASSERT_TRUE(g_TitleScreen->AddItems("rows.dat"));
  ASSERT_EQ(g_TitleScreen->m_Items.size(), 1u);
  EXPECT_EQ(g_TitleScreen->m_Items[0]->clickId, 10);
}

TEST_F(TitleScreenTest, ClicksNeedPressAndReleaseOnOneClickableButton) {
  TitleLayoutRecord dead = Grid(1, 1, 1, 1);
  dead.clickId = -1;
  dead.originX = 300;
  TitleLayoutRecord top = Grid(1, 1, 1, 1);  // lies over the first cell of the row
  top.originX = 110;
  top.clickId = 90;
  top.rightId = 91;
  WriteLayout("mouse.dat", {Grid(2, 1, 2, 1), dead, top});
  Commands({{"1"}, {"8", "\"mouse.dat\""}, {"7"}});
  TitleScreen* s = g_TitleScreen;
  ASSERT_EQ(s->m_Items.size(), 4u);
  SetVar(9, 0);

  Mouse(WM_MOUSEMOVE, 145, 210);
  EXPECT_EQ(s->m_Hover, 1);
  EXPECT_EQ(GetCursorShape(), 2);
  Mouse(WM_MOUSEMOVE, 310, 210);  // the button without a click id
  EXPECT_EQ(s->m_Hover, 2);
  EXPECT_EQ(GetCursorShape(), 1);

  // Press on 1, release on 0: no click; the hover goes to where the release was.
  Mouse(WM_LBUTTONDOWN, 145, 210);
  Mouse(WM_MOUSEMOVE, 105, 210);
  EXPECT_EQ(s->m_Hover, -1);  // pressed elsewhere: no hover off the pressed button
  Mouse(WM_LBUTTONUP, 105, 210);
  EXPECT_EQ(GetVar(9), 0u);
  EXPECT_EQ(s->m_Selected, -1);
  EXPECT_EQ(s->m_Pressed, -1);

  // The button without an id: pressed and released, still no click.
  Click(310, 210);
  EXPECT_EQ(GetVar(9), 0u);

  // Where the later button overlaps the first, the later one wins.
  Click(120, 210);
  EXPECT_EQ(GetVar(9), 90u);
  EXPECT_EQ(s->m_Selected, 3);
  Click(105, 210);
  EXPECT_EQ(GetVar(9), 10u);
  Mouse(WM_RBUTTONDOWN, 105, 210);  // no right id there
  EXPECT_EQ(GetVar(9), 10u);
  Mouse(WM_RBUTTONDOWN, 120, 210);
  EXPECT_EQ(GetVar(9), 91u);
  EXPECT_EQ(s->m_Chosen, 3);
}

TEST_F(TitleScreenTest, AChosenLabelStartsItsScript) {
  env_.Folder().Write("title", R"(
.label go
  push int 77
  push g:20
  op =
  pop
  end
)");
  TitleLayoutRecord r = Grid(1, 1, 1, 1);
  r.label = "go";
  WriteLayout("go.dat", {r, Grid(1, 1, 1, 1)});  // the second has no label
  Commands({{"1"}, {"8", "\"go.dat\""}, {"7"}, {"2"}});
  EXPECT_EQ(GameMode, 6);
  Click(105, 210);  // the later, label-less button lies on top: only its id
  Frame();
  EXPECT_EQ(GameMode, 6);
  EXPECT_EQ(g_TitleScreen->m_Chosen, -1);
  g_TitleScreen->m_Items.back()->dest = RECT{0, 0, 0, 0};  // uncover the first
  Click(105, 210);
  Frame();
  EXPECT_EQ(GameMode, 1);
  env_.Frame();
  EXPECT_EQ(GetVar(20), 77u);
}

TEST_F(TitleScreenTest, CommitDropsTheStalePageAndGivesPageButtonsTheirKeys) {
  TitleLayoutRecord page = Grid(2, 1, 2, 1);
  page.clickId = 1001;
  page.originY = 500;
  WriteLayout("page1.dat", {Grid(2, 1, 2, 1)});
  WriteLayout("page2.dat", {Grid(1, 1, 1, 1), page});
  Commands({{"1"}, {"8", "\"page1.dat\""}, {"7"}});  // 7 without 6 drops nothing
  ASSERT_EQ(g_TitleScreen->m_Items.size(), 2u);
  Commands({{"6"}, {"8", "\"page2.dat\""}, {"7"}});
  const std::vector<TitleItem*>& items = g_TitleScreen->m_Items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->clickId, 1001);
  const std::vector<NavigatorItem>& nav = g_TitleScreen->m_Navigator.Items();
  ASSERT_EQ(nav.size(), 3u);
  EXPECT_EQ(nav[0].shortcut, 0u);
  EXPECT_EQ(nav[1].shortcut, (uint32_t)VK_PRIOR);
  EXPECT_EQ(nav[2].shortcut, (uint32_t)VK_NEXT);
  // Command 0 with 0 closes at the next frame, and mode 6 returns to the saved mode.
  Commands({{"2"}});
  EXPECT_EQ(GameMode, 6);
  Commands({{"0", "0"}});
  ASSERT_NE(g_TitleScreen, nullptr);
  GameMode = 6;
  Frame();
  EXPECT_EQ(g_TitleScreen, nullptr);
  EXPECT_EQ(GameMode, 1);  // the mode the screen was made in: the commands' script
}

TEST_F(TitleScreenTest, DrawsNormalHoverAndSelectedPictures) {
  WriteLayout("draw.dat", {Grid(3, 1, 3, 1)});
  Commands({{"1"}, {"8", "\"draw.dat\""}, {"7"}});
  std::vector<uint32_t> px = Frame();
  // Cells at x = 100, 140, 180 (32 wide), y = 200. Each cell's source moves 32 pixels along
  // the sheet with its column and wraps: normal pictures red, green, blue.
  EXPECT_EQ(At(px, 116, 216), 0xFF0000u);
  EXPECT_EQ(At(px, 156, 216), 0x00FF00u);
  EXPECT_EQ(At(px, 196, 216), 0x0000FFu);
  EXPECT_EQ(At(px, 136, 216), 0x000000u);  // the gap
  Mouse(WM_MOUSEMOVE, 150, 210);
  Click(190, 210);
  Mouse(WM_MOUSEMOVE, 150, 210);
  px = Frame();
  EXPECT_EQ(At(px, 116, 216), 0xFF0000u);
  EXPECT_EQ(At(px, 156, 216), 0x0000FFu);  // hover: cell 1's state-1 source, 32 + 32 = 64
  EXPECT_EQ(At(px, 196, 216), 0x00FF00u);  // selected: cell 2's state-2 source, 64 + 64 wraps to 32
  EXPECT_EQ(At(px, 100, 200), 0xFF0000u);  // the rectangle's own corners
  EXPECT_EQ(At(px, 131, 231), 0xFF0000u);
  EXPECT_EQ(At(px, 132, 232), 0x000000u);
}
