// The virtual screen: the display rectangle for 4:3, wide, tall and odd back buffers, the
// conversions between logical and display space, and the screen quads.
#include "scene/virtual_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualScreen, DisplayRectangleFitsTheLogicalAspectCentredVertically) {
  struct Case {
    LONG w, h;
    RECT rect;
  } cases[] = {
      {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},
      {800, 700, {0, 50, 800, 650}},    // tall: centred vertically
      {1280, 720, {0, 0, 960, 720}},    // wide: kept at the left edge
      {600, 800, {0, 175, 600, 625}},
      {1000, 700, {0, 0, 932, 699}},    // 933 x 699 narrowed once more to 932 x 699
  };
  for (const Case& c : cases) {
    VIRTUAL_SCREEN screen;
    screen.SetRealSize(SIZE{c.w, c.h});
    const RECT& r = screen.GetDisplayRect();
    EXPECT_EQ(r.left, c.rect.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.rect.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.rect.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.w << "x" << c.h;
  }
}

TEST(VirtualScreen, CachesAreRebuiltAfterTheRealSizeChanges) {
  VIRTUAL_SCREEN screen;
  EXPECT_EQ(screen.m_DisplayRect.left, kInvalidRectMark);  // filled on first use
  EXPECT_EQ(screen.GetDisplayHalfSize(), D3DXVECTOR2(400, 300));
  EXPECT_EQ(screen.GetLogicalHalfSize(), D3DXVECTOR2(400, 300));
  screen.SetRealSize(SIZE{1024, 768});
  EXPECT_EQ(screen.GetDisplayHalfSize(), D3DXVECTOR2(512, 384));
  EXPECT_FLOAT_EQ(screen.GetRealAspect(), 4.0f / 3.0f);
  screen.SetRealSize(SIZE{1280, 720});
  EXPECT_EQ(screen.GetDisplayHalfSize(), D3DXVECTOR2(480, 360));
  EXPECT_FLOAT_EQ(screen.GetRealAspect(), 1280.0f / 720.0f);
  EXPECT_EQ(screen.GetLogicalHalfSize(), D3DXVECTOR2(400, 300));
  const RECT& logical = screen.GetLogicalRect();
  EXPECT_EQ(logical.right, 800);
  EXPECT_EQ(logical.bottom, 600);
}

TEST(VirtualScreen, ConversionsBetweenLogicalAndDisplaySpace) {
  // The vertical scale is (display half height / logical half height) divided by (logical aspect
  // / real aspect), and the result is placed by the display half size alone (not by the
  // rectangle's offset).
  struct Case {
    LONG w, h;
    D3DXVECTOR2 logical, display;
  } cases[] = {
      {800, 600, {123, 456}, {123, 456}},
      {1024, 768, {400, 300}, {512, 384}},
      {1024, 768, {0, 0}, {0, 0}},
      {1024, 768, {800, 600}, {1024, 768}},
      {1280, 720, {800, 600}, {960, 840}},         // y: 300 x 1.2 / 0.75 + 360
      {1280, 720, {0, 300}, {0, 360}},
      {800, 700, {400, 0}, {400, 42.857143f}},     // y: -300 / (7 / 6) + 300
      {600, 800, {800, 600}, {600, 351.5625f}},    // y: 300 x 0.75 / (16 / 9) + 225
  };
  for (const Case& c : cases) {
    VIRTUAL_SCREEN screen;
    screen.SetRealSize(SIZE{c.w, c.h});
    D3DXVECTOR2 d, l;
    screen.LogicalToDisplay(d, c.logical);
    EXPECT_NEAR(d.x, c.display.x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(d.y, c.display.y, 1e-3) << c.w << "x" << c.h;
    screen.DisplayToLogical(l, d);
    EXPECT_NEAR(l.x, c.logical.x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(l.y, c.logical.y, 1e-3) << c.w << "x" << c.h;
    D3DXVECTOR3 d3;
    screen.LogicalToDisplay(d3, D3DXVECTOR3(c.logical.x, c.logical.y, 0.75f));
    EXPECT_EQ(d3, D3DXVECTOR3(d.x, d.y, 0.75f));
  }
}

TEST(VirtualScreen, PointsConvertThePixelCentreAndTruncateTowardZero) {
  VIRTUAL_SCREEN same;
  POINT p;
  same.LogicalToDisplay(p, -3, 5);  // -2.5 truncates to -2
  EXPECT_EQ(p.x, -2);
  EXPECT_EQ(p.y, 5);
  same.DisplayToLogical(p, 799, 599);
  EXPECT_EQ(p.x, 799);
  EXPECT_EQ(p.y, 599);

  VIRTUAL_SCREEN big;
  big.SetRealSize(SIZE{1024, 768});
  big.LogicalToDisplay(p, 10, 20);  // (10.5, 20.5) x 1.28 = (13.44, 26.24)
  EXPECT_EQ(p.x, 13);
  EXPECT_EQ(p.y, 26);
  RECT r;
  big.LogicalToDisplay(r, RECT{10, 20, 400, 300});  // (400.5, 300.5) x 1.28 = (512.64, 384.64)
  EXPECT_EQ(r.left, 13);
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.right, 512);
  EXPECT_EQ(r.bottom, 384);
  big.DisplayToLogical(r, RECT{0, 0, 1024, 768});  // (0.5, 0.5) / 1.28 and (1024.5, 768.5) / 1.28
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
}

void ExpectVertex(const TLVertex& v, float x, float y, float u, float vv) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.u, u);
  EXPECT_EQ(v.v, vv);
  EXPECT_EQ(v.z, 0.25f);
  EXPECT_EQ(v.rhw, 1.0f);
  EXPECT_EQ(v.color, 0xFF112233u);
}

TEST(ScreenQuads, TwoTrianglesHalfAPixelUpAndLeft) {
  TLVertex v[7];
  EXPECT_EQ(FillScreenQuad(v, D3DXVECTOR2(10, 20), D3DXVECTOR2(110, 70), D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 0.5f),
                           0xFF112233u, 0.25f, 1.0f),
            v + 6);
  ExpectVertex(v[0], 9.5f, 19.5f, 0, 0);
  ExpectVertex(v[1], 109.5f, 19.5f, 1, 0);
  ExpectVertex(v[2], 9.5f, 69.5f, 0, 0.5f);
  ExpectVertex(v[3], 109.5f, 19.5f, 1, 0);
  ExpectVertex(v[4], 109.5f, 69.5f, 1, 0.5f);
  ExpectVertex(v[5], 9.5f, 69.5f, 0, 0.5f);

  // Texels 32..96 x 16..48 of a 128 x 64 texture.
  MakeScreenQuad(v, D3DXVECTOR2(0, 0), D3DXVECTOR2(64, 32), 32, 16, 96, 48, D3DXVECTOR2(128, 64), 0xFF112233u, 0.25f,
                 1.0f);
  ExpectVertex(v[0], -0.5f, -0.5f, 0.25f, 0.25f);
  ExpectVertex(v[4], 63.5f, 31.5f, 0.75f, 0.75f);

  // The same texels at their own size at (100, 200).
  const float source[4] = {32, 16, 96, 48};
  LayoutRectToScreen(v, D3DXVECTOR2(100, 200), source, D3DXVECTOR2(128, 64), 0xFF112233u, 0.25f, 1.0f);
  ExpectVertex(v[0], 99.5f, 199.5f, 0.25f, 0.25f);
  ExpectVertex(v[4], 163.5f, 231.5f, 0.75f, 0.75f);
  EXPECT_EQ(GetScreenRect()->right, 800);
  EXPECT_EQ(GetScreenRect()->bottom, 600);
}

}  // namespace
