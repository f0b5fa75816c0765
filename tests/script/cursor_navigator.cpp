// The keyboard navigator of the title screen: the neighbour graph worked out by hand on small
// layouts, and the keys played on a real (hidden) window, whose posted messages and pointer are
// read back from the window layer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "script/cursor_navigator.h"

namespace {

enum { L, U, R, D };

RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

struct Posted {
  UINT message;
  LPARAM lParam;
};

class NavigatorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "NavigatorTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "NavigatorTest", "nav", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    Drain();
  }
  void TearDown() override {
    DestroyWindow(window_);
    UnregisterClassA("NavigatorTest", nullptr);
  }
  std::vector<Posted> Drain() {
    std::vector<Posted> out;
    MSG m;
    while (PeekMessageA(&m, window_, 0, 0, PM_REMOVE)) out.push_back(Posted{m.message, m.lParam});
    return out;
  }
  // The rectangle index the pointer was moved onto by the last key, or -1.
  int MovedTo(const CursorNavigator& nav) {
    const std::vector<Posted> posted = Drain();
    if (posted.size() != 1 || posted[0].message != WM_MOUSEMOVE) return -1;
    const int x = (int)(posted[0].lParam & 0xFFFF), y = (int)((posted[0].lParam >> 16) & 0xFFFF);
    for (size_t i = 0; i < nav.Items().size(); ++i) {
      const RECT& r = nav.Items()[i].rect;
      if (x == r.right - 1 && y == r.bottom - 1) return (int)i;
    }
    return -2;
  }
  HWND window_ = nullptr;
};

}  // namespace

// Three buttons in a row, two below (offset), and a lone one far right and low:
//   0 (0,0)-(100,40) centre (50,20)    1 (200,0) centre (250,20)    2 (400,0) centre (450,20)
//   3 (50,100) centre (100,120)        4 (300,100) centre (350,120)
//   5 (700,400)-(740,420) centre (720,410)
TEST(CursorNavigatorGraph, NeighboursPreferTheBandThenTheHalfPlaneThenThemselves) {
  CursorNavigator nav;
  const RECT boxes[] = {Box(0, 0, 100, 40), Box(200, 0, 100, 40), Box(400, 0, 100, 40),
                        Box(50, 100, 100, 40), Box(300, 100, 100, 40), Box(700, 400, 40, 20)};
  for (const RECT& b : boxes) nav.Add(b, 0);
  ASSERT_TRUE(nav.BuildNeighbours());
  struct Case {
    int item, dir, expected;
  } cases[] = {
      // Left/right along the top row (same band).
      {0, R, 1}, {1, R, 2}, {1, L, 0}, {0, L, 0},
      // Item 2 has nothing right in its band or to its right at all... but 5 lies right (720 > 450).
      {2, R, 5},
      // Down from 0: band columns 0..100 overlap 3 (50..150): 3. Down from 2 (400..500): 4 (300..400)
      // touches at 400 (edges count), so 4 is in the band.
      {0, D, 3}, {2, D, 4},
      // Down from 1 (200..300): 4 (300..400) touches; 3 (50..150) does not: 4.
      {1, D, 4},
      // Up from 3: band 50..150 holds 0 (0..100): 0. Up from 4: band 300..400 holds 1 and 2;
      // distances from (350,120): 1 at (250,20) 10000+10000, 2 at (450,20) the same: the earlier, 1.
      {3, U, 0}, {4, U, 1},
      // Nothing above the top row: themselves.
      {0, U, 0}, {2, U, 2},
      // 5 has no band partner left (rows 400..420 meet nothing): nearest on the left in the
      // half-plane: 4 at (350,120) d^2 = 370^2 + 290^2 = 221000; 2 at (450,20) 270^2 + 390^2 = 225000.
      {5, L, 4},
      // Down from 3: only 5 lies below (410 > 120) and it is outside the band: the half-plane gives 5.
      {3, D, 5}, {5, D, 5}, {5, R, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nav.Items()[c.item].neighbour[c.dir], c.expected) << "item " << c.item << " dir " << c.dir;
}

TEST(CursorNavigatorGraph, PositionsAreIntegerCentresAndAnEmptyListHasNoGraph) {
  CursorNavigator nav;
  EXPECT_FALSE(nav.BuildNeighbours());
  nav.Add(RECT{1, 2, 4, 7}, 0);
  nav.Add(RECT{-5, -5, 0, 0}, 0);
  EXPECT_EQ(nav.Items()[0].position.x, 2);  // (1 + 4) / 2
  EXPECT_EQ(nav.Items()[0].position.y, 4);  // (2 + 7) / 2
  EXPECT_EQ(nav.Items()[1].position.x, -2);  // -5 / 2 truncates toward zero
  EXPECT_TRUE(nav.BuildNeighbours());
}

TEST_F(NavigatorWindow, ArrowsMoveThePointerToTheNeighboursCorner) {
  CursorNavigator nav;
  nav.Add(Box(0, 0, 100, 40), 0);
  nav.Add(Box(200, 0, 100, 40), 0);
  nav.Add(Box(100, 100, 100, 40), 0);
  ASSERT_TRUE(nav.BuildNeighbours());
  // On item 0, right: item 1; the pointer goes to its (right - 1, bottom - 1).
  EXPECT_TRUE(nav.OnKey(window_, POINT{10, 10}, VK_RIGHT));
  EXPECT_EQ(MovedTo(nav), 1);
  // The window has no place on the screen yet: client and screen coordinates agree.
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window_, &p);
  EXPECT_EQ(p.x, 299);
  EXPECT_EQ(p.y, 39);
  // Over no button: the nearest in the direction from the point, else the nearest at all.
  EXPECT_TRUE(nav.OnKey(window_, POINT{150, 60}, VK_DOWN));  // only 2 is below (120 > 60)
  EXPECT_EQ(MovedTo(nav), 2);
  EXPECT_TRUE(nav.OnKey(window_, POINT{500, 500}, VK_DOWN));  // nothing below: nearest is 2
  EXPECT_EQ(MovedTo(nav), 2);
  EXPECT_TRUE(nav.OnKey(window_, POINT{150, 60}, VK_LEFT));  // left of (150,60): 0 at (50,20)
  EXPECT_EQ(MovedTo(nav), 0);
}

TEST_F(NavigatorWindow, ConfirmCancelShortcutsAndOtherKeys) {
  CursorNavigator nav;
  EXPECT_FALSE(nav.OnKey(window_, POINT{0, 0}, VK_RETURN));  // empty list
  nav.Add(Box(0, 0, 100, 40), 0);
  nav.Add(Box(0, 500, 50, 20), VK_PRIOR);
  nav.Add(Box(100, 500, 50, 20), VK_NEXT);
  nav.Add(Box(200, 500, 50, 20), VK_NEXT);
  ASSERT_TRUE(nav.BuildNeighbours());

  EXPECT_TRUE(nav.OnKey(window_, POINT{10, 10}, VK_RETURN));
  std::vector<Posted> posted = Drain();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, (UINT)WM_LBUTTONDOWN);
  EXPECT_EQ(posted[1].message, (UINT)WM_LBUTTONUP);

  EXPECT_TRUE(nav.OnKey(window_, POINT{10, 10}, VK_ESCAPE));
  posted = Drain();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, (UINT)WM_RBUTTONDOWN);
  EXPECT_EQ(posted[1].message, (UINT)WM_RBUTTONUP);

  // Page Down goes to the first item that has it, wherever the pointer is, and clicks there.
  EXPECT_TRUE(nav.OnKey(window_, POINT{10, 10}, VK_NEXT));
  posted = Drain();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].message, (UINT)WM_MOUSEMOVE);
  EXPECT_EQ(posted[0].lParam, (LPARAM)(149 | (519 << 16)));
  EXPECT_EQ(posted[1].message, (UINT)WM_LBUTTONDOWN);

  // Keys outside the table do nothing; replaced keys take over.
  EXPECT_FALSE(nav.OnKey(window_, POINT{10, 10}, 'A'));
  EXPECT_TRUE(Drain().empty());
  nav.SetActionKeys(' ', VK_BACK);
  nav.SetDirectionKeys('A', 'W', 'D', 'S');
  EXPECT_FALSE(nav.OnKey(window_, POINT{10, 10}, VK_RETURN));
  EXPECT_TRUE(nav.OnKey(window_, POINT{10, 10}, 'S'));
  EXPECT_EQ(MovedTo(nav), 1);  // below item 0 in its columns: 1 (25,510) is nearer than 2 (125,510)
  EXPECT_TRUE(nav.OnKey(window_, POINT{10, 10}, ' '));
  EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(NavigatorWindow, OverlappingButtonsStartFromTheEarlierOne) {
  CursorNavigator nav;
  nav.Add(Box(0, 0, 200, 100), 0);     // 0: large, underneath
  nav.Add(Box(50, 20, 50, 20), 0);     // 1: on top of 0, centre (75, 30)
  nav.Add(Box(300, 0, 100, 100), 0);   // 2
  ASSERT_TRUE(nav.BuildNeighbours());
  // The point lies in both 0 and 1: the current one is 0, whose right neighbour in the band is
  // 1 at (75,30)? 0's centre is (100,50): 1 lies left of it; right of it only 2.
  EXPECT_TRUE(nav.OnKey(window_, POINT{60, 25}, VK_RIGHT));
  EXPECT_EQ(MovedTo(nav), 2);
  EXPECT_TRUE(nav.OnKey(window_, POINT{60, 25}, VK_LEFT));
  EXPECT_EQ(MovedTo(nav), 1);
}
