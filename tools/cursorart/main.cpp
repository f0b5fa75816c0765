// cursorart OUT.png: draws the demo game's cursor strip, one 32x32 cell per cursor shape side
// by side (shape n at x = 32 * n), white shapes with a black outline on transparency.
//   0 arrow, 1 arrow with a busy dot, 2 pointing hand (finger tip at x 12), 3 arrow with a
//   question mark, 4 small arrow one pixel in.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/common/png_write.h"

namespace {

constexpr int kCell = 32;
constexpr int kShapes = 5;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kYellow = 0xFF30D0FFu;  // RGBA bytes in memory order R, G, B, A (little end)

struct Pt {
  float x, y;
};

bool Inside(const std::vector<Pt>& poly, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Pt& a = poly[i];
    const Pt& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

class Cell {
 public:
  explicit Cell(std::vector<uint32_t>* strip, int index) : strip_(strip), left_(index * kCell) {}
  // Fills the polygon (pixel centres inside) and outlines it with one pixel of black.
  void Polygon(const std::vector<Pt>& poly, uint32_t fill) {
    bool mask[kCell][kCell] = {};
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) mask[y][x] = Inside(poly, (float)x + 0.5f, (float)y + 0.5f);
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        if (!mask[y][x]) continue;
        bool edge = x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1 || !mask[y][x - 1] ||
                    !mask[y][x + 1] || !mask[y - 1][x] || !mask[y + 1][x];
        Set(x, y, edge ? kBlack : fill);
      }
  }
  void Disc(float cx, float cy, float r, uint32_t fill) {
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        float dx = (float)x + 0.5f - cx, dy = (float)y + 0.5f - cy;
        float d2 = dx * dx + dy * dy;
        if (d2 <= r * r) Set(x, y, d2 >= (r - 1.0f) * (r - 1.0f) ? kBlack : fill);
      }
  }
  void Set(int x, int y, uint32_t c) { (*strip_)[(size_t)y * kCell * kShapes + (size_t)(left_ + x)] = c; }

 private:
  std::vector<uint32_t>* strip_;
  int left_;
};

std::vector<Pt> Arrow(float x0, float y0, float s) {
  const Pt base[] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}};
  std::vector<Pt> out;
  for (const Pt& p : base) out.push_back(Pt{x0 + p.x * s, y0 + p.y * s});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cursorart OUT.png\n");
    return 2;
  }
  std::vector<uint32_t> strip((size_t)kCell * kShapes * kCell, 0);
  Cell(&strip, 0).Polygon(Arrow(0, 0, 1.2f), kWhite);
  {
    Cell c(&strip, 1);
    c.Polygon(Arrow(0, 0, 1.2f), kWhite);
    c.Disc(22, 22, 6, kYellow);
  }
  // The hand: a raised finger whose tip is the hot spot (12, 0), over a palm.
  Cell(&strip, 2).Polygon({{10, 0}, {14, 0}, {15, 2}, {15, 12}, {22, 13}, {24, 16}, {24, 26}, {20, 31},
                           {11, 31}, {6, 24}, {4, 18}, {6, 17}, {9, 20}, {9, 2}},
                          kWhite);
  {
    Cell c(&strip, 3);
    c.Polygon(Arrow(0, 0, 1.2f), kWhite);
    c.Polygon({{18, 18}, {27, 18}, {29, 21}, {25, 25}, {24, 28}, {21, 28}, {21, 24}, {25, 21}, {20, 21}},
              kYellow);
  }
  Cell(&strip, 4).Polygon(Arrow(1, 1, 1.0f), kWhite);

  return tools_png::Write("cursorart", argv[1], kCell * kShapes, kCell, PNG_FORMAT_RGBA, strip.data()) ? 0 : 1;
}
