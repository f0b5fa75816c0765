// MenuWindow drawing on the headless device, read back: the layout on the 800x600 screen,
// the frame pictures and their names, background, corners, edges and scroll parts where the
// layout puts them, the rows cut at the inner edges, the pulsing highlight, the two-pass text
// in the row's colour, Japanese rows drawn with the Japanese font, and the order of DrawAll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "menu_test_env.h"
#include "platform/win32/mbcs.h"

using namespace menutest;
using C = FrameColours;

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
#define EXPECT_RECT(expected, actual)                                                                       \
  EXPECT_PRED2(SameRect, expected, actual) << "(" << (actual).left << ", " << (actual).top << ", " \
                                           << (actual).right << ", " << (actual).bottom << ")"

class MenuDraw : public MenuScreen {
 protected:
  // A new frame's drawing: the update clears the drawn flags first.
  void Redraw() {
    MenuWindow_UpdateAll(0.0);
    Draw();
  }
};

TEST_F(MenuDraw, FramePicturesAreNumberedInFrontOfTheExtension) {
  // Only some of the five exist: the others stay empty.
  folder_->Write("bmp/menu0.png", Quarters(C::kBackground, C::kBackground, C::kBackground, C::kBackground));
  folder_->Write("bmp/menu2.png", Quarters(C::kTop, C::kTop, C::kBottom, C::kBottom, 32));
  folder_->Write("bmp/menu4.png", Quarters(C::kCaps, C::kBarMiddle, C::kDownArrow, C::kUpArrow));
  folder_->Write("bmp/menu.png", Quarters(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
  MenuWindow_LoadFramePictures(folder_->Game("bmp\\menu.png").c_str());
  MenuWindow* w = rec_.Make(0, 0, 50, 50, 10, 0);
  const char* names[5] = {"menu0.png", nullptr, "menu2.png", nullptr, "menu4.png"};
  for (int n = 0; n < 5; ++n) {
    if (!names[n]) {
      EXPECT_EQ(nullptr, w->m_pFrame[n]) << n;
      continue;
    }
    ASSERT_NE(nullptr, w->m_pFrame[n]) << n;
    const std::string path = w->m_pFrame[n]->GetFilePath();
    EXPECT_EQ(names[n], path.substr(path.size() - std::string(names[n]).size())) << n;
  }
  EXPECT_EQ(32u, w->m_pFrame[2]->GetWidth());
  // The window shares the global pictures: one reference each.
  EXPECT_EQ(2u, w->m_pFrame[0]->GetRefCount());
  // Its own pictures replace them; null releases them.
  WriteFramePictures(*folder_, "own");
  EXPECT_TRUE(w->LoadFrame(folder_->Game("bmp\\own.png").c_str()));
  ASSERT_NE(nullptr, w->m_pFrame[1]);
  EXPECT_TRUE(w->LoadFrame(nullptr));
  for (int n = 0; n < 5; ++n) EXPECT_EQ(nullptr, w->m_pFrame[n]);

  // Without a background picture a new window takes none of the global pictures.
  folder_->Write("bmp/nobg1.png", Quarters(C::kLeft, C::kRight, C::kLeft, C::kRight));
  MenuWindow_LoadFramePictures(folder_->Game("bmp\\nobg.png").c_str());
  MenuWindow* bare = rec_.Make(0, 0, 50, 50, 10, 0);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(nullptr, bare->m_pFrame[n]) << n;
}

TEST_F(MenuDraw, LayoutIsCentredAndKeptOnTheScreen) {
  // Edges of 16 pixels: a side-edge picture 32 wide, a top-edge picture 32 high.
  folder_->Write("bmp/wide1.png", Quarters(C::kLeft, C::kRight, C::kLeft, C::kRight, 32));
  folder_->Write("bmp/wide2.png", Quarters(C::kTop, C::kTop, C::kBottom, C::kBottom, 32));
  struct Case {
    int x, y, width, height;
    bool edges;
    RECT inner;
  };
  const Case cases[] = {
      {MENUWINDOW_AUTO, MENUWINDOW_AUTO, 200, 100, false, {300, 250, 500, 350}},
      {780, 10, 100, 50, true, {684, 16, 784, 66}},  // pushed left, then down to the top edge
      {-50, 590, 100, 50, true, {16, 534, 116, 584}},
      {10, 10, 100, 50, false, {10, 10, 110, 60}},
  };
  for (const Case& c : cases) {
    MenuWindow* w = rec_.Make(c.x, c.y, c.width, c.height, 10, 0);
    if (c.edges) w->LoadFrame(folder_->Game("bmp\\wide.png").c_str());
    Redraw();
    EXPECT_RECT(c.inner, w->m_InnerRect);
    const int e = c.edges ? 16 : 0;
    EXPECT_RECT((RECT{c.inner.left - e, c.inner.top - e, c.inner.right + e, c.inner.bottom + e}), w->m_OuterRect);
    delete w;
  }
  // An automatic size is the content's size.
  MenuWindow* w = rec_.Make(MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, 25, 0, 4);
  Redraw();
  EXPECT_EQ(100, w->m_InnerRect.bottom - w->m_InnerRect.top);
  EXPECT_EQ(w->m_ContentWidth, w->m_InnerRect.right - w->m_InnerRect.left);
  EXPECT_EQ((800 - w->m_ContentWidth) / 2, w->m_InnerRect.left);
  EXPECT_EQ(250, w->m_InnerRect.top);
}

TEST_F(MenuDraw, FramePartsAreDrawnWhereTheLayoutPutsThem) {
  LoadFrame();
  // Inner (100, 100)-(300, 160), outer (92, 92)-(308, 168); ten rows of 20 scroll.
  MenuWindow* w = rec_.Make(100, 100, 200, 60, 20, 0, 10);
  w->m_Items.front()->flags |= MENUITEM_NOHIGHLIGHT;
  Redraw();
  Picture p = Capture();
  const uint32_t bg = C::kBackground & 0xFFFFFF;
  // Corners in the outer corners.
  EXPECT_EQ(C::kCorner[0] & 0xFFFFFF, p.At(92, 92));
  EXPECT_EQ(C::kCorner[0] & 0xFFFFFF, p.At(99, 99));
  EXPECT_EQ(C::kCorner[1] & 0xFFFFFF, p.At(307, 92));
  EXPECT_EQ(C::kCorner[2] & 0xFFFFFF, p.At(92, 167));
  EXPECT_EQ(C::kCorner[3] & 0xFFFFFF, p.At(300, 160));
  // Edges repeat their halves along the sides.
  EXPECT_EQ(C::kLeft & 0xFFFFFF, p.At(92, 130));
  EXPECT_EQ(C::kLeft & 0xFFFFFF, p.At(99, 159));
  EXPECT_EQ(C::kTop & 0xFFFFFF, p.At(200, 92));
  EXPECT_EQ(C::kTop & 0xFFFFFF, p.At(299, 99));
  EXPECT_EQ(C::kBottom & 0xFFFFFF, p.At(150, 167));
  // The right edge shows where the scroll bar is not: the thumb (8 wide, 60 * 60 / 200 = 18
  // high) covers (300, 100)-(308, 118) with its caps 4 above and below.
  EXPECT_EQ(C::kBarMiddle & 0xFFFFFF, p.At(304, 110));
  EXPECT_EQ(C::kCaps & 0xFFFFFF, p.At(304, 97));
  EXPECT_EQ(C::kCaps & 0xFFFFFF, p.At(304, 121));
  EXPECT_EQ(C::kRight & 0xFFFFFF, p.At(304, 140));
  EXPECT_RECT((RECT{300, 96, 308, 122}), w->m_ThumbRect);
  // Scrolled to the top: a down arrow under the middle, no up arrow.
  EXPECT_RECT((RECT{196, 160, 204, 168}), w->m_DownArrowRect);
  EXPECT_EQ(C::kDownArrow & 0xFFFFFF, p.At(200, 164));
  EXPECT_RECT((RECT{0, 0, 0, 0}), w->m_UpArrowRect);
  EXPECT_EQ(C::kTop & 0xFFFFFF, p.At(200, 94));
  // Background inside (row 0 is not highlighted and has no focus anyway).
  EXPECT_EQ(bg, p.At(290, 105));
  EXPECT_EQ(bg, p.At(290, 150));
  EXPECT_EQ(kClearColour & 0xFFFFFF, p.At(91, 130));
  EXPECT_EQ(kClearColour & 0xFFFFFF, p.At(309, 130));

  // Scrolled to the end: the thumb at the bottom, an up arrow, no down arrow.
  w->m_ScrollOffset = 140;
  Redraw();
  p = Capture();
  EXPECT_RECT((RECT{300, 138, 308, 164}), w->m_ThumbRect) << "top at 100 + 140 * 60 / 200";
  EXPECT_RECT((RECT{196, 92, 204, 100}), w->m_UpArrowRect);
  EXPECT_EQ(C::kUpArrow & 0xFFFFFF, p.At(200, 96));
  EXPECT_RECT((RECT{0, 0, 0, 0}), w->m_DownArrowRect);

  // Flags 0x300: neither background nor frame; arrows and bar still there. Flags 0x30: no
  // scroll parts, whose rectangles are left (thumb) or emptied (arrows).
  w->m_Flags |= MENUWINDOW_NOBACK | MENUWINDOW_NOFRAME;
  Redraw();
  p = Capture();
  EXPECT_EQ(kClearColour & 0xFFFFFF, p.At(92, 92));
  EXPECT_EQ(kClearColour & 0xFFFFFF, p.At(150, 93));
  EXPECT_EQ(kClearColour & 0xFFFFFF, p.At(290, 130));
  EXPECT_EQ(C::kUpArrow & 0xFFFFFF, p.At(200, 96));
  EXPECT_EQ(C::kBarMiddle & 0xFFFFFF, p.At(304, 150));
  w->m_Flags = MENUWINDOW_NOARROWS | MENUWINDOW_NOBAR;
  Redraw();
  p = Capture();
  EXPECT_EQ(C::kTop & 0xFFFFFF, p.At(200, 96));
  EXPECT_EQ(C::kRight & 0xFFFFFF, p.At(304, 150));
  EXPECT_RECT((RECT{0, 0, 0, 0}), w->m_UpArrowRect);
  EXPECT_RECT((RECT{300, 138, 308, 164}), w->m_ThumbRect);
}

// Frame pictures of 20 x 20 pixels, a side that is not a power of two: edges and corners 10
// pixels wide, scroll parts 10 x 10, and a background of two 10-pixel stripes that repeats every
// 20 pixels from the outer corner, each piece in its own colour up to its edges.
TEST_F(MenuDraw, FramePicturesWhoseSidesAreNotPowersOfTwoGiveEdgesOfHalfTheirSize) {
  constexpr uint32_t kStripe = 0xFF203000u;
  folder_->Write("bmp/odd0.png", Quarters(C::kBackground, kStripe, C::kBackground, kStripe, 20));
  folder_->Write("bmp/odd1.png", Quarters(C::kLeft, C::kRight, C::kLeft, C::kRight, 20));
  folder_->Write("bmp/odd2.png", Quarters(C::kTop, C::kTop, C::kBottom, C::kBottom, 20));
  folder_->Write("bmp/odd3.png", Quarters(C::kCorner[0], C::kCorner[1], C::kCorner[2], C::kCorner[3], 20));
  folder_->Write("bmp/odd4.png", Quarters(C::kCaps, C::kBarMiddle, C::kDownArrow, C::kUpArrow, 20));
  MenuWindow_LoadFramePictures(folder_->Game("bmp\\odd.png").c_str());
  // Inner (100, 100)-(300, 160), outer (90, 90)-(310, 170); ten rows of 20 scroll.
  MenuWindow* w = rec_.Make(100, 100, 200, 60, 20, 0, 10);
  w->m_Items.front()->flags |= MENUITEM_NOHIGHLIGHT;
  Redraw();
  EXPECT_RECT((RECT{90, 90, 310, 170}), w->m_OuterRect);
  Picture p = Capture();
  // Every pixel of a rectangle in one colour.
  auto only = [&](const RECT& r, uint32_t colour) -> ::testing::AssertionResult {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (p.At(x, y) != (colour & 0xFFFFFFu))
          return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << p.At(x, y);
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(only(RECT{90, 90, 100, 100}, C::kCorner[0]));
  EXPECT_TRUE(only(RECT{300, 90, 310, 95}, C::kCorner[1]));  // the bar's top cap below
  EXPECT_TRUE(only(RECT{90, 160, 100, 170}, C::kCorner[2]));
  EXPECT_TRUE(only(RECT{300, 160, 310, 170}, C::kCorner[3]));
  EXPECT_TRUE(only(RECT{90, 100, 100, 160}, C::kLeft));
  EXPECT_TRUE(only(RECT{100, 90, 300, 100}, C::kTop));
  EXPECT_TRUE(only(RECT{100, 160, 195, 170}, C::kBottom));
  // The down arrow (10 x 10) under the middle; the thumb (10 wide, 60 * 60 / 200 = 18 high)
  // at the top of the right edge, its caps 5 high above and below it.
  EXPECT_RECT((RECT{195, 160, 205, 170}), w->m_DownArrowRect);
  EXPECT_TRUE(only(RECT{195, 160, 205, 170}, C::kDownArrow));
  EXPECT_TRUE(only(RECT{300, 100, 310, 118}, C::kBarMiddle));
  EXPECT_TRUE(only(RECT{300, 95, 310, 100}, C::kCaps));
  EXPECT_TRUE(only(RECT{300, 123, 310, 160}, C::kRight));
  // The background's stripes, counted from the outer corner (90), right of the rows' text.
  for (int x = 200; x < 300; ++x)
    ASSERT_EQ(((x - 90) % 20 < 10 ? C::kBackground : kStripe) & 0xFFFFFFu, p.At(x, 150)) << x;
}

TEST_F(MenuDraw, RowsStartAtTheScrollOffsetAndAreCutAtTheInnerEdges) {
  struct Row {
    int index;
    RECT rect;
    LONG top, bottom;  // the copy's extent
  };
  std::vector<Row> rows;
  rec_.react = [&](MenuWindow*, int event, intptr_t param) -> intptr_t {
    if (event == MENUWINDOW_EV_ITEMDRAW) {
      const auto* info = reinterpret_cast<const MenuItemDrawInfo*>(param);
      rows.push_back(Row{info->index, info->rect, info->copy.extent.top, info->copy.extent.bottom});
    }
    return 0;
  };
  // Ten rows of 20 in an inner height of 50 scrolled by 30: whole rows start at y - 20 (the
  // offset snapped to 20), smooth rows at y - 30.
  MenuWindow* w = rec_.Make(100, 100, 200, 50, 20, 0, 10);
  w->m_ScrollOffset = 30;
  Redraw();
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(1, rows[0].index);
  const LONG width = w->GetItem(1)->extent.right;
  EXPECT_RECT((RECT{100, 100, 100 + width, 120}), rows[0].rect);
  EXPECT_EQ(0, rows[0].top);
  EXPECT_EQ(20, rows[0].bottom);
  EXPECT_EQ(3, rows[2].index);
  EXPECT_EQ(0, rows[2].top);
  EXPECT_EQ(10, rows[2].bottom) << "row 3 shows its upper 10 pixels";

  rows.clear();
  w->m_Flags |= MENUWINDOW_SMOOTH;
  Redraw();
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(1, rows[0].index);
  EXPECT_RECT((RECT{100, 90, 100 + width, 110}), rows[0].rect) << "the row rectangle before clipping";
  EXPECT_EQ(10, rows[0].top) << "row 1 shows its lower 10 pixels";
  EXPECT_EQ(20, rows[0].bottom);
  EXPECT_EQ(2, rows[1].index);
  EXPECT_RECT((RECT{100, 110, 100 + width, 130}), rows[1].rect);
  EXPECT_EQ(3, rows[2].index);
  EXPECT_EQ(20, rows[2].bottom - rows[2].top);

  // The same cut from GetItemRect, inner width wide.
  RECT r;
  EXPECT_TRUE(w->GetItemRect(&r, 1));
  EXPECT_RECT((RECT{100, 100, 300, 110}), r);
  EXPECT_TRUE(w->GetItemRect(&r, 4));
  EXPECT_RECT((RECT{100, 150, 300, 150}), r) << "below the inner rectangle: empty at its bottom";
  w->m_Selection = 2;
  EXPECT_TRUE(w->GetItemRect(&r, -1));
  EXPECT_RECT((RECT{100, 110, 300, 130}), r);
  EXPECT_FALSE(w->GetItemRect(&r, 10));
  EXPECT_FALSE(w->GetItemRect(&r, -2));
}

TEST_F(MenuDraw, BeforeDrawCanStopTheDrawingAfterTheLayout) {
  LoadFrame();
  int afterDraw = 0;
  rec_.react = [&](MenuWindow*, int event, intptr_t) -> intptr_t {
    afterDraw += event == MENUWINDOW_EV_AFTERDRAW;
    return event == MENUWINDOW_EV_BEFOREDRAW ? 1 : 0;
  };
  MenuWindow* w = rec_.Make(MENUWINDOW_AUTO, MENUWINDOW_AUTO, 200, 100, 20, 0, 3);
  Redraw();
  EXPECT_RECT((RECT{300, 250, 500, 350}), w->m_InnerRect);
  EXPECT_RECT((RECT{292, 242, 508, 358}), w->m_OuterRect);
  EXPECT_TRUE(w->m_Flags & MENUWINDOW_DRAWN);
  EXPECT_EQ(0, afterDraw);
  const Picture p = Capture();
  EXPECT_EQ(0, p.Count(RECT{0, 0, 800, 600}, [](uint32_t c) { return c != (kClearColour & 0xFFFFFF); }));
  EXPECT_EQ(nullptr, w->m_pFont) << "nothing drawn, no font made";
}

TEST_F(MenuDraw, TheSelectedRowGlowsAndPulses) {
  LoadFrame();
  MenuWindow* w = rec_.Make(100, 100, 200, 60, 20, 0);
  for (int i = 0; i < 3; ++i) w->AddItem(MenuItem(0, nullptr));  // no text: only the glow shows
  w->MoveSelection(1);
  const uint32_t bg = C::kBackground & 0xFFFFFF;
  // Not focused: no glow.
  Redraw();
  EXPECT_EQ(bg, Capture().At(150, 130));
  w->SetFocus();
  ASSERT_EQ(0.0, MenuWindow_GetPulseTime());
  Redraw();
  Picture p = Capture();
  // Full glow adds 0xA0 blue over row 1 (y 120 to 140) across the inner width.
  const uint32_t glow = bg | 0xA0;
  EXPECT_EQ(glow, p.At(100, 120));
  EXPECT_EQ(glow, p.At(299, 139));
  EXPECT_EQ(bg, p.At(150, 119));
  EXPECT_EQ(bg, p.At(150, 140));
  EXPECT_EQ(C::kRight & 0xFFFFFF, p.At(301, 130)) << "nothing beyond the inner width";
  // The cursor glides to the row once: the flag is cleared by the draw.
  EXPECT_FALSE(w->m_Flags & MENUWINDOW_GLIDE);

  // A quarter period later the glow is out; at half a period it is back.
  MenuWindow_UpdateAll(std::acos(0.0) / 2);  // 2t = pi/2
  Redraw();
  EXPECT_EQ(bg, Capture().At(150, 130));
  MenuWindow_UpdateAll(std::acos(0.0) / 2);
  Redraw();
  EXPECT_EQ(glow, Capture().At(150, 130));

  // Rows marked never to highlight, and inactive windows, do not glow.
  w->GetItem(1)->flags |= MENUITEM_NOHIGHLIGHT;
  MenuWindow_RestartBalloon();
  Redraw();
  EXPECT_EQ(bg, Capture().At(150, 130));
  w->GetItem(1)->flags = 0;
  w->m_Flags |= MENUWINDOW_INACTIVE;
  Redraw();
  EXPECT_EQ(bg, Capture().At(150, 130));
}

TEST_F(MenuDraw, TextIsCutOutOfTheBackgroundAndFilledWithTheRowColour) {
  LoadFrame();
  MenuWindow* w = rec_.Make(100, 100, 200, 60, 20, MENUWINDOW_INACTIVE);
  w->AddItem(MenuItem(0, "Wxyz", 0xFFFF0000u, 0));
  w->AddItem(MenuItem(0, "Wxyz", 0xFF00FF00u, 0));
  rec_.react = [](MenuWindow*, int event, intptr_t param) -> intptr_t {
    // Row 1's text is left to the callback.
    return event == MENUWINDOW_EV_ITEMDRAW && reinterpret_cast<const MenuItemDrawInfo*>(param)->index == 1;
  };
  Redraw();
  const Picture p = Capture();
  const uint32_t bg = C::kBackground & 0xFFFFFF;
  const RECT row0{100, 100, 300, 120}, row1{100, 120, 300, 140};
  const int red = p.Count(row0, [](uint32_t c) { return c == 0xFF0000; });
  const int blended = p.Count(row0, [&](uint32_t c) { return c != 0xFF0000 && c != bg; });
  EXPECT_GT(red, 30) << "glyph pixels take the row colour exactly";
  EXPECT_EQ(0, blended) << "no glyph pixel is mixed with the background";
  EXPECT_EQ(0, p.Count(row1, [&](uint32_t c) { return c != bg; })) << "event 11 answered non-zero";
}

TEST_F(MenuDraw, JapaneseRowsAreDrawnWithTheJapaneseFont) {
  MenuWindow* w = rec_.Make(100, 100, 300, 30, 30, MENUWINDOW_NOBACK);
  std::string text;
  ASSERT_TRUE(Win32_Utf8ToCp932("はい", &text));
  w->AddItem(MenuItem(0, text.c_str(), 0xFFFFFFFFu, 0));
  Redraw();
  ASSERT_NE(nullptr, w->m_pFont);
  ASSERT_NE(nullptr, w->m_pFont->m_pCacheTexture) << "a Shift-JIS font with its double-byte cache";
  const DWORD first = (BYTE)text[0] | (DWORD)(BYTE)text[1] << 8;
  const DWORD second = (BYTE)text[2] | (DWORD)(BYTE)text[3] << 8;
  bool haveFirst = false, haveSecond = false;
  for (DWORD i = 0; i < w->m_pFont->m_CellCount; ++i) {
    haveFirst |= w->m_pFont->m_pCells[i].age && w->m_pFont->m_pCells[i].code == first;
    haveSecond |= w->m_pFont->m_pCells[i].age && w->m_pFont->m_pCells[i].code == second;
  }
  EXPECT_TRUE(haveFirst && haveSecond);
  const Picture p = Capture();
  // Two full-width cells of 21 pixels: white glyph pixels in each, none beyond them.
  const auto lit = [](uint32_t c) { return c == 0xFFFFFF; };
  EXPECT_GT(p.Count(RECT{100, 100, 121, 130}, lit), 10);
  EXPECT_GT(p.Count(RECT{121, 100, 142, 130}, lit), 10);
  EXPECT_EQ(0, p.Count(RECT{142, 100, 400, 130}, lit));
  // Measured with the same face as an independent bold 20-pixel Japanese font.
  LOGFONTA lf{};
  lf.lfHeight = 20;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "IPAGothic");
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectA(&lf);
  HFONT old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
  EXPECT_EQ(size.cx, w->GetItem(0)->extent.right);
  HFONT windowFont = CreateFontIndirectA(&w->m_LogFont);
  EXPECT_STREQ(Gdi_GetFontFamily(font), Gdi_GetFontFamily(windowFont));
  EXPECT_NE(nullptr, std::strstr(Gdi_GetFontFamily(windowFont), "IPA"));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(windowFont);
  DeleteDC(dc);
}

TEST_F(MenuDraw, DrawAllDrawsTheFocusLastAndEveryWindowOnce) {
  std::vector<MenuWindow*> order;
  rec_.react = [&](MenuWindow* win, int event, intptr_t) -> intptr_t {
    if (event == MENUWINDOW_EV_BEFOREDRAW) order.push_back(win);
    return 0;
  };
  MenuWindow* a = rec_.Make(0, 0, 50, 50, 10, 0, 1);
  MenuWindow* b = rec_.Make(0, 0, 50, 50, 10, 0, 1);
  MenuWindow* hidden = rec_.Make(0, 0, 50, 50, 10, MENUWINDOW_HIDDEN, 1);
  MenuWindow* c = rec_.Make(0, 0, 50, 50, 10, 0, 1);
  a->SetFocus();
  MenuWindow_UpdateAll(0);
  Redraw();
  EXPECT_EQ(order, (std::vector<MenuWindow*>{b, c, a}));
  EXPECT_FALSE(hidden->m_Flags & MENUWINDOW_DRAWN);
  // Drawn flags hold until the next update: a second DrawAll draws only the focus again.
  order.clear();
  Draw();
  EXPECT_EQ(order, (std::vector<MenuWindow*>{a}));

  // A window destroyed by a callback during the walk is not drawn; the focus moved by a
  // callback is drawn as well.
  order.clear();
  MenuWindow_UpdateAll(0);
  rec_.react = [&](MenuWindow* win, int event, intptr_t) -> intptr_t {
    if (event != MENUWINDOW_EV_BEFOREDRAW) return 0;
    order.push_back(win);
    if (win == b && c) {
      delete c;
      c = nullptr;
      MenuWindow_Focus(b);
    }
    return 0;
  };
  Redraw();
  EXPECT_EQ(order, (std::vector<MenuWindow*>{b, a, b}));
}

}  // namespace
