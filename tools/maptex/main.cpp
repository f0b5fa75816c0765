// maptex FOLDER: draws the demo field map's textures into FOLDER as PNG pictures, all 64x64:
//   floor.png      grey stone tiles with dark joints
//   grass.png      speckled green
//   brick.png      red bricks in running bond with light mortar
//   water.png      deep blue with lighter ripple bands
//   waves.png      the water's height map: the blue channel rises and falls gently in two sine
//                  waves (its slope perturbs the reflection by a few hundredths)
//   sky.png        light blue with soft white clouds
//   glass.png      a pale yellow lattice (the wall that fades)
//   flow.png       orange diagonal stripes (the scrolling channel)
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

constexpr int kSize = 64;
constexpr double kPi = 3.14159265358979;

struct Rgb {
  int r, g, b;
};

// A small integer hash for deterministic speckle.
uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

bool Write(const std::string& path, const std::function<Rgb(int, int)>& pixel) {
  std::vector<uint8_t> rgba((size_t)kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Rgb c = pixel(x, y);
      uint8_t* p = &rgba[((size_t)y * kSize + x) * 4];
      p[0] = (uint8_t)Clamp(c.r);
      p[1] = (uint8_t)Clamp(c.g);
      p[2] = (uint8_t)Clamp(c.b);
      p[3] = 255;
    }
  return tools_png::Write("maptex", path, kSize, kSize, PNG_FORMAT_RGBA, rgba.data());
}

Rgb Floor(int x, int y) {
  const int tile = 16;
  if (x % tile == 0 || y % tile == 0) return {70, 70, 75};
  const int n = (int)(Hash(x, y) % 24);
  const int shade = 150 + (int)(Hash(x / tile, y / tile) % 40);
  return {shade + n - 12, shade + n - 12, shade + n - 8};
}

Rgb Grass(int x, int y) {
  const int n = (int)(Hash(x, y) % 60);
  return {50 + n / 3, 130 + n, 40 + n / 4};
}

Rgb Brick(int x, int y) {
  const int row = y / 8;
  const int shift = (row % 2) * 8;
  if (y % 8 == 7 || (x + shift) % 16 == 15) return {200, 195, 180};
  const int n = (int)(Hash(x, y) % 30);
  return {160 + n, 60 + n / 2, 45 + n / 3};
}

Rgb Water(int x, int y) {
  const double band = std::sin((x + 2 * y) * 2 * kPi / 32.0);
  const int b = (int)(20 * band);
  return {30 + b / 2, 70 + b, 150 + b};
}

Rgb Waves(int x, int y) {
  const double h = std::sin(x * 2 * kPi / 32.0) + std::sin(y * 2 * kPi / 16.0);
  const int v = (int)std::lround(128 + 12 * h);
  return {v, v, v};
}

Rgb Sky(int x, int y) {
  const double cloud = std::sin(x * 2 * kPi / 64.0) * std::sin(y * 2 * kPi / 32.0);
  const int w = cloud > 0.3 ? (int)((cloud - 0.3) * 200) : 0;
  return {110 + w, 170 + w / 2, 235 + w / 4};
}

Rgb Glass(int x, int y) {
  if (x % 16 < 3 || y % 16 < 3) return {240, 220, 120};
  return {250, 245, 200};
}

Rgb Flow(int x, int y) {
  return ((x + y) / 8) % 2 ? Rgb{240, 120, 30} : Rgb{200, 60, 20};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maptex FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    Rgb (*pixel)(int, int);
  } pictures[] = {{"floor.png", Floor}, {"grass.png", Grass}, {"brick.png", Brick}, {"water.png", Water},
                  {"waves.png", Waves}, {"sky.png", Sky},     {"glass.png", Glass}, {"flow.png", Flow}};
  for (const auto& p : pictures)
    if (!Write(folder + "/" + p.name, p.pixel)) return 1;
  return 0;
}
