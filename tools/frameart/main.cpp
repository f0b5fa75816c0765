// frameart FOLDER: draws the demo game's menu-window frame pictures frame0.png .. frame4.png
// and the balloon picture baloon.png into FOLDER (the picture folder "bmp").
//   frame0.png 32x32  background, repeated over the window: translucent dark blue
//   frame1.png 16x32  side edges: left half the left edge, right half the right edge (8 wide)
//   frame2.png 32x16  top and bottom edges: upper half top, lower half bottom (8 high)
//   frame3.png 16x16  corners: one 8x8 quarter per corner
//   frame4.png 16x16  scroll parts in 8x8 quarters: bar caps (upper half top cap, lower half
//                     bottom cap), bar middle, down arrow, up arrow
//   baloon.png 64x64  4 x 4 cells of 16: a rounded white box in columns 0-2 of rows 0-2, the
//                     tail pointing down in column 3 of rows 0 and 1
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/png_write.h"

namespace {

// Pixels as RGBA bytes in memory order (little-endian words 0xAABBGGRR).
uint32_t Rgba(int r, int g, int b, int a) {
  return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

const uint32_t kClear = 0;
const uint32_t kBack = Rgba(16, 24, 64, 200);
const uint32_t kLine = Rgba(200, 210, 255, 255);
const uint32_t kShade = Rgba(60, 70, 140, 230);
const uint32_t kDark = Rgba(8, 8, 24, 230);
const uint32_t kWhite = Rgba(255, 255, 255, 255);
const uint32_t kBlack = Rgba(0, 0, 0, 255);

class Picture {
 public:
  Picture(int w, int h) : w_(w), h_(h), px_((size_t)w * h, kClear) {}
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[(size_t)y * w_ + x] = c;
  }
  void Fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, c);
  }
  bool Write(const std::string& path) const {
    return tools_png::Write("frameart", path, w_, h_, PNG_FORMAT_RGBA, px_.data());
  }
  int w_, h_;

 private:
  std::vector<uint32_t> px_;
};

// The edge profile across an 8-pixel border, from the outside in.
const uint32_t kEdge[8] = {kDark, kLine, kLine, kShade, kShade, kBack, kBack, kBack};

Picture Background() {
  Picture p(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p.Set(x, y, ((x + y) / 4) % 2 ? kBack : Rgba(20, 30, 76, 200));
  return p;
}

Picture SideEdges() {
  Picture p(16, 32);
  for (int y = 0; y < 32; ++y)
    for (int i = 0; i < 8; ++i) {
      p.Set(i, y, kEdge[i]);
      p.Set(15 - i, y, kEdge[i]);
    }
  return p;
}

Picture TopBottomEdges() {
  Picture p(32, 16);
  for (int x = 0; x < 32; ++x)
    for (int i = 0; i < 8; ++i) {
      p.Set(x, i, kEdge[i]);
      p.Set(x, 15 - i, kEdge[i]);
    }
  return p;
}

// Each 8x8 quarter is the corner where two edges meet: the profile follows the larger of the
// distances from the two outer sides.
Picture Corners() {
  Picture p(16, 16);
  for (int qy = 0; qy < 2; ++qy)
    for (int qx = 0; qx < 2; ++qx)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const int fromSide = qx ? 7 - x : x, fromTop = qy ? 7 - y : y;  // 0 on the outside
          p.Set(qx * 8 + x, qy * 8 + y, kEdge[fromSide < fromTop ? fromSide : fromTop]);
        }
  return p;
}

Picture ScrollParts() {
  // Quarters of 8: the bar lies on the right edge, which is 8 wide.
  Picture p(16, 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const double cx = x + 0.5 - 4.0, cy = y + 0.5 - 4.0;
      const bool inBar = std::fabs(cx) < 3.0, core = std::fabs(cx) < 2.0;
      // Caps: the bar's round ends about the quarter's middle row; the upper half is the top
      // cap, the lower half the bottom cap.
      if (inBar && std::sqrt(cx * cx + cy * cy) < 3.5) p.Set(x, y, core ? kLine : kShade);
      // The middle: the bar, straight.
      if (inBar) p.Set(8 + x, y, core ? kLine : kShade);
      // Arrows: the down arrow narrows downwards, the up arrow upwards.
      const double ax = std::fabs(cx);
      if (ax < (7.0 - y) * 0.6 && y >= 1) p.Set(x, 8 + y, ax < (7.0 - y) * 0.6 - 1.0 ? kLine : kDark);
      if (ax < (y + 1.0) * 0.6 && y <= 6) p.Set(8 + x, 8 + y, ax < (y + 1.0) * 0.6 - 1.0 ? kLine : kDark);
    }
  return p;
}

Picture Balloon() {
  Picture p(64, 64);
  // The box: 48x48 with corners rounded by 10 pixels and a one-pixel black outline.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const double cx = x < 10 ? 10.0 - (x + 0.5) : x >= 38 ? (x + 0.5) - 38.0 : 0.0;
      const double cy = y < 10 ? 10.0 - (y + 0.5) : y >= 38 ? (y + 0.5) - 38.0 : 0.0;
      const double d = std::sqrt(cx * cx + cy * cy);
      if (d >= 10.0) continue;
      const bool outline = d >= 9.0 || x == 0 || y == 0 || x == 47 || y == 47;
      p.Set(x, y, outline ? kBlack : kWhite);
    }
  // The tail: two cells high, 16 wide at its root, pointing down to the middle. Its top row
  // overlaps the box's bottom edge, so it has no outline there.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) {
      const double half = 7.0 * (1.0 - y / 31.0);
      const double cx = std::fabs(x + 0.5 - 8.0);
      if (cx > half + 0.5) continue;
      p.Set(48 + x, y, cx > half - 0.5 ? kBlack : kWhite);
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frameart FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = Background().Write(folder + "/frame0.png");
  ok = SideEdges().Write(folder + "/frame1.png") && ok;
  ok = TopBottomEdges().Write(folder + "/frame2.png") && ok;
  ok = Corners().Write(folder + "/frame3.png") && ok;
  ok = ScrollParts().Write(folder + "/frame4.png") && ok;
  ok = Balloon().Write(folder + "/baloon.png") && ok;
  return ok ? 0 : 1;
}
