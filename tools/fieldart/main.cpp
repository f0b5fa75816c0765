// fieldart FOLDER: draws the field's own pictures into FOLDER (the game's bmp folder) as PNG:
//   scope.png    128x128: the radar's scope, a grey disc (half brightness, opaque) with a
//                lighter rim and a cross hair; transparent black outside the disc
//   compass.png  64x64: four 32x32 marks, white on transparent: north a triangle (top left),
//                east a bar (bottom left), south a ring (top right), west a dot (bottom right);
//                each mark keeps inside the middle 16x16 of its cell: the radar draws a cell
//                20 pixels wide centred 5 pixels inside the screen's edge (north at the top,
//                east at the right), so only the middle half of a cell is always on screen
//   shadow.png   32x32: a soft round ground shadow, black with alpha falling from 160 at the
//                centre to 0 at the edge
// Every picture is a pure function of its pixel coordinates, so the files are the same on
// every run.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/png_write.h"

namespace {

struct Rgba {
  int r, g, b, a;
};

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

bool Write(const std::string& path, int size, const std::function<Rgba(int, int)>& pixel) {
  std::vector<uint8_t> rgba((size_t)size * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Rgba c = pixel(x, y);
      uint8_t* p = &rgba[((size_t)y * size + x) * 4];
      p[0] = (uint8_t)Clamp(c.r);
      p[1] = (uint8_t)Clamp(c.g);
      p[2] = (uint8_t)Clamp(c.b);
      p[3] = (uint8_t)Clamp(c.a);
    }
  return tools_png::Write("fieldart", path, size, size, PNG_FORMAT_RGBA, rgba.data());
}

// Distance of the pixel centre (x, y) from the centre of a square of `size`, in pixels.
double FromCentre(int x, int y, int size) {
  const double c = size / 2.0;
  return std::hypot(x + 0.5 - c, y + 0.5 - c);
}

Rgba Scope(int x, int y) {
  const double d = FromCentre(x, y, 128);
  if (d > 61) return {0, 0, 0, 0};
  if (d > 58) return {200, 200, 200, 255};
  if (x == 63 || x == 64 || y == 63 || y == 64) return {150, 150, 150, 255};
  return {128, 128, 128, 255};
}

Rgba Compass(int x, int y) {
  const int cx = x % 32, cy = y % 32;
  const int quarter = (x / 32) * 2 + (y / 32);  // 0 top left, 1 bottom left, 2 top right, 3 bottom right
  bool on = false;
  const double d = FromCentre(cx, cy, 32);
  switch (quarter) {
    case 0: on = cy >= 9 && cy < 23 && std::abs(cx - 16) * 2 <= cy - 9; break;  // a triangle pointing up
    case 1: on = cy >= 13 && cy < 19 && cx >= 9 && cx < 23; break;
    case 2: on = d >= 4.5 && d < 7.5; break;
    default: on = d < 4.5; break;
  }
  return on ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
}

Rgba Shadow(int x, int y) {
  const double d = FromCentre(x, y, 32) / 16.0;
  return {0, 0, 0, d >= 1 ? 0 : (int)std::lround(160 * (1 - d))};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fieldart FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!Write(folder + "/scope.png", 128, Scope) || !Write(folder + "/compass.png", 64, Compass) ||
      !Write(folder + "/shadow.png", 32, Shadow))
    return 1;
  return 0;
}
