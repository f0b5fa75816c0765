// BaloonWindow on the headless device: lines split at "/" and line feeds with the colour
// markup taking no room, the size from the picture's cells and the measured text, the place
// above or below the point kept on the screen, the cells, the tail in both directions, the
// icon, the title over its shadow and the black text lines, read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "menu_test_env.h"

using namespace menutest;

namespace {

constexpr int kCell = kBalloonCell;
constexpr uint32_t kIconColour = 0xFF00FF00u;

class Balloon : public MenuScreen {
 protected:
  void SetUp() override {
    MenuScreen::SetUp();
    folder_->Write("bmp/baloon.png", BalloonPicture());
    std::vector<uint32_t> icon(16 * 16, kIconColour);
    folder_->Write("bmp/icon.png", BuildPng(16, 16, icon, PngKind::kRgba));
  }
  // Draws every balloon anew.
  Picture DrawBalloons() {
    for (BaloonWindow* b : g_BaloonWindowList) b->m_Flags &= ~BALOONWINDOW_DRAWN;
    Draw();
    return Capture();
  }
  // The width and height of text in the balloons' font (bold 20-pixel Japanese face),
  // measured apart.
  SIZE Measure(const std::string& text) {
    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "IPAGothic");
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfHeight = 20;
    lf.lfWeight = FW_BOLD;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&lf);
    HFONT old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
  }
  static uint32_t Rgb(uint32_t c) { return c & 0xFFFFFF; }
};

TEST_F(Balloon, LinesAreSplitAndMarkupTakesNoRoom) {
  const SIZE abc = Measure("abc");
  const int lineHeight = (int)(1.2 * abc.cy);
  struct Case {
    const char* text;
    int lines, longest;
    const char* measured;  // the bytes the width comes from
  };
  const Case cases[] = {
      {"abc", 1, 3, "abc"},
      {"ab/[FF0000]cde[]", 2, 3, "abc"},     // the first 3 bytes of "abcde"
      {"[80FF0000]abc\nd", 2, 3, "abc"},
      {"a//bcd/", 2, 3, "abc"},              // empty pieces are no lines
      {"\\[x]", 1, 3, "[x]"},                // a quoted bracket is text
  };
  for (const Case& c : cases) {
    BaloonWindow* b = BaloonWindow_Create(400, 300, nullptr, c.text, nullptr);
    ASSERT_NE(nullptr, b) << c.text;
    EXPECT_EQ(c.lines, b->m_LineCount) << c.text;
    EXPECT_EQ(c.longest, b->m_LongestLine) << c.text;
    EXPECT_EQ(lineHeight, b->m_LineHeight) << c.text;
    const LONG width = 2 * kCell + Measure(c.measured).cx;
    EXPECT_EQ(width, b->m_Rect.right - b->m_Rect.left) << c.text;
    EXPECT_EQ(c.lines * lineHeight + 3 * kCell, b->m_Rect.bottom - b->m_Rect.top) << c.text;
    delete b;
  }
  EXPECT_TRUE(g_BaloonWindowList.empty());
}

TEST_F(Balloon, PlacedAboveThePointOrBelowItAndKeptOnTheScreen) {
  const SIZE text = Measure("Help");
  const int lineHeight = (int)(1.2 * text.cy);
  const LONG width = 2 * kCell + text.cx, height = lineHeight + 3 * kCell;
  struct Case {
    int x, y;
    LONG left, top;
  };
  const Case cases[] = {
      {400, 300, 400 - width / 2, 300 - height},
      {400, 30, 400 - width / 2, 30 + lineHeight + kCell},  // no room above
      {400, (int)height, 400 - width / 2, 0},
      {10, 300, 0, 300 - height},
      {790, 300, 800 - width, 300 - height},
  };
  for (const Case& c : cases) {
    BaloonWindow* b = BaloonWindow_Create(c.x, c.y, nullptr, "Help", nullptr);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(c.left, b->m_Rect.left) << c.x << "," << c.y;
    EXPECT_EQ(c.top, b->m_Rect.top) << c.x << "," << c.y;
    EXPECT_EQ(width, b->m_Rect.right - b->m_Rect.left);
    EXPECT_EQ(0.0, b->m_Timer);
    delete b;
  }
}

TEST_F(Balloon, CellsAndTheTailAreDrawnAroundTheBody) {
  // Above the point: the tail hangs from the body's last row down to the rectangle's bottom.
  BaloonWindow* b = BaloonWindow_Create(400, 300, nullptr, "Help text", nullptr);
  ASSERT_NE(nullptr, b);
  Picture p = DrawBalloons();
  const LONG L = b->m_Rect.left, T = b->m_Rect.top, R = b->m_Rect.right, B = b->m_Rect.bottom;
  EXPECT_EQ(Rgb(BalloonCellColour(0, 0)), p.At(L + 1, T + 1));
  EXPECT_EQ(Rgb(BalloonCellColour(2, 0)), p.At(R - 1, T + 1));
  EXPECT_EQ(Rgb(BalloonCellColour(1, 0)), p.At((L + R) / 2, T + 2));
  EXPECT_EQ(Rgb(BalloonCellColour(0, 1)), p.At(L + 2, T + kCell + 1));
  EXPECT_EQ(Rgb(BalloonCellColour(2, 1)), p.At(R - 2, B - 2 * kCell - 1));
  EXPECT_EQ(Rgb(BalloonCellColour(0, 2)), p.At(L + 1, B - kCell - 1));
  EXPECT_EQ(Rgb(BalloonCellColour(2, 2)), p.At(R - 1, B - kCell - 1));
  // The last cell row is empty but for the tail, which stands under the point.
  EXPECT_EQ(Rgb(kClearColour), p.At(L + 1, B - 2));
  EXPECT_EQ(Rgb(kClearColour), p.At(R - 1, B - 2));
  EXPECT_EQ(Rgb(BalloonCellColour(3, 0)), p.At(400 - kCell / 2, B - 2 * kCell));
  EXPECT_EQ(Rgb(BalloonCellColour(3, 1)), p.At(400 + kCell / 2 - 1, B - 1));
  EXPECT_EQ(Rgb(kClearColour), p.At(400 - kCell / 2 - 1, B - 1));
  EXPECT_EQ(Rgb(kClearColour), p.At(400 + kCell / 2, B - 1));
  delete b;

  // Below the point: the tail turned upside down over the top edge, its point above it.
  b = BaloonWindow_Create(300, 30, nullptr, "Help text", nullptr);
  ASSERT_NE(nullptr, b);
  p = DrawBalloons();
  const LONG top = b->m_Rect.top;
  EXPECT_EQ(Rgb(BalloonCellColour(3, 1)), p.At(300, top - kCell - 1)) << "the point at the top";
  EXPECT_EQ(Rgb(BalloonCellColour(3, 1)), p.At(300, top - 2));
  EXPECT_EQ(Rgb(BalloonCellColour(3, 0)), p.At(300, top - 1));
  EXPECT_EQ(Rgb(BalloonCellColour(3, 0)), p.At(300, top + kCell - 2));
  EXPECT_EQ(Rgb(BalloonCellColour(1, 0)), p.At(300, top + kCell - 1));
  EXPECT_EQ(Rgb(kClearColour), p.At(300, top - kCell - 2));
  delete b;
}

// A 48 x 48 picture, a side that is not a power of two: cells of 12 pixels, each drawn in its
// own colour up to its edges.
TEST_F(Balloon, APictureWhoseSidesAreNotPowersOfTwoGivesCellsOfAQuarterOfIt) {
  folder_->Write("bmp/baloon.png", BalloonPicture(12));
  BaloonWindow* b = BaloonWindow_Create(400, 300, nullptr, "Help text", nullptr);
  ASSERT_NE(nullptr, b);
  Picture p = DrawBalloons();
  const LONG L = b->m_Rect.left, T = b->m_Rect.top, R = b->m_Rect.right, B = b->m_Rect.bottom;
  EXPECT_EQ(Rgb(BalloonCellColour(0, 0)), p.At(L, T));
  EXPECT_EQ(Rgb(BalloonCellColour(0, 0)), p.At(L + 11, T + 11));
  EXPECT_EQ(Rgb(BalloonCellColour(1, 0)), p.At(L + 12, T + 11));
  EXPECT_EQ(Rgb(BalloonCellColour(0, 1)), p.At(L + 11, T + 12));
  EXPECT_EQ(Rgb(BalloonCellColour(1, 0)), p.At(R - 13, T));
  EXPECT_EQ(Rgb(BalloonCellColour(2, 0)), p.At(R - 12, T));
  EXPECT_EQ(Rgb(BalloonCellColour(2, 0)), p.At(R - 1, T + 11));
  // The bottom row of the body ends one cell above the rectangle's bottom.
  EXPECT_EQ(Rgb(BalloonCellColour(0, 2)), p.At(L, B - 24));
  EXPECT_EQ(Rgb(BalloonCellColour(0, 2)), p.At(L + 11, B - 13));
  EXPECT_EQ(Rgb(BalloonCellColour(0, 1)), p.At(L + 11, B - 25));
  EXPECT_EQ(Rgb(kClearColour), p.At(L, B - 12));
  delete b;
}

TEST_F(Balloon, AnIconMakesRoomAtTheLeftAndTwoLines) {
  BaloonWindow* b = BaloonWindow_Create(400, 300, nullptr, "Mm", "icon");
  ASSERT_NE(nullptr, b);
  const SIZE text = Measure("Mm");
  EXPECT_EQ(2, b->m_LineCount);
  EXPECT_EQ(6 * kCell + text.cx, b->m_Rect.right - b->m_Rect.left);
  const Picture p = DrawBalloons();
  const LONG L = b->m_Rect.left, T = b->m_Rect.top, B = b->m_Rect.bottom;
  // The icon over (left + 1 cell, bottom - 22 - 4 cells) to (left + 5 cells, bottom - 22):
  // 1.4 cells of 16 are 22 pixels.
  const RECT icon{L + kCell, B - 22 - 4 * kCell, L + 5 * kCell, B - 22};
  EXPECT_EQ(Rgb(kIconColour), p.At(icon.left, icon.top));
  EXPECT_EQ(Rgb(kIconColour), p.At(icon.right - 1, icon.bottom - 1));
  EXPECT_NE(Rgb(kIconColour), p.At(icon.right, icon.bottom - 1));
  EXPECT_NE(Rgb(kIconColour), p.At(icon.left, icon.bottom));
  // The text starts five cells in: dark glyph pixels there, none further left (frame and icon).
  const auto dark = [](uint32_t c) { return (c & 0xFF) < 0x70 && ((c >> 8) & 0xFF) < 0x30; };
  EXPECT_GT(p.Count(RECT{L + 5 * kCell, T + kCell, L + 5 * kCell + text.cx, T + kCell + 20}, dark), 10);
  EXPECT_EQ(0, p.Count(RECT{L, T + kCell, L + 5 * kCell, T + kCell + 20}, dark));
  delete b;
  // An icon that cannot be loaded makes no balloon.
  EXPECT_EQ(nullptr, BaloonWindow_Create(400, 300, nullptr, "Mm", "missing"));
  EXPECT_TRUE(g_BaloonWindowList.empty());
}

TEST_F(Balloon, TheTitleStandsOverAShadowAndTheLinesAreBlack) {
  BaloonWindow* b = BaloonWindow_Create(400, 300, "Title", "Line one/Line two", nullptr);
  ASSERT_NE(nullptr, b);
  const int lh = b->m_LineHeight;
  EXPECT_EQ(3 * lh + 3 * kCell, b->m_Rect.bottom - b->m_Rect.top) << "the title takes a line";
  const Picture p = DrawBalloons();
  const LONG x = b->m_Rect.left + kCell, y = b->m_Rect.top + kCell;
  const uint32_t title = Rgb(kBaloonTitleColor), centre = Rgb(BalloonCellColour(1, 1));
  // Every fully lit title pixel has shadow or title below-right of it, never the balloon.
  const RECT titleRow{x, y, b->m_Rect.right - kCell, y + lh};
  int lit = 0;
  for (LONG yy = titleRow.top; yy < titleRow.bottom; ++yy)
    for (LONG xx = titleRow.left; xx < titleRow.right; ++xx) {
      if (p.At(xx, yy) != title) continue;
      ++lit;
      EXPECT_NE(centre, p.At(xx + 1, yy + 1)) << xx << "," << yy;
    }
  EXPECT_GT(lit, 10);
  EXPECT_GT(p.Count(titleRow, [](uint32_t c) { return c == 0; }), 10) << "the shadow";
  // The lines: only black over the balloon, no title colour and no shadow offset.
  const RECT lines{x, y + lh, b->m_Rect.right - kCell, y + 3 * lh};
  EXPECT_GT(p.Count(lines, [](uint32_t c) { return c == 0; }), 10);
  EXPECT_EQ(0, p.Count(lines, [&](uint32_t c) { return c == title; }));
  delete b;
}

TEST_F(Balloon, WithoutTextOrPictureThereIsNoBalloon) {
  EXPECT_EQ(nullptr, BaloonWindow_Create(400, 300, nullptr, nullptr, nullptr));
  folder_->Write("bmp/baloon.png", std::string("not a picture"));
  EXPECT_EQ(nullptr, BaloonWindow_Create(400, 300, nullptr, "Help", nullptr));
  EXPECT_TRUE(g_BaloonWindowList.empty());
}

}  // namespace
