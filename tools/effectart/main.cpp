// effectart OUTDIR: makes the effect pictures and effect sounds of a game folder:
//   bmp/effect/<name>.png  small RGBA pictures the effects tint with their colours: soft balls,
//                          rings, crosses, sparks, smoke puffs, stripes, stones, shards, marks,
//                          flame and explosion sheets, cut-in pictures; their colour is
//                          premultiplied by their alpha
//   sound/<name>.wav       the effect sounds "ef<three digits>[letter]": short tones whose pitch
//                          and shape follow the name, so that each is told apart by ear
// Every pixel and sample is a pure function of its position, so the files are the same on every
// run. The tables below list what the effects load; a new effect adds its names there.
#include <png.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/png_write.h"
#include "tools/common/wav.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;

struct Rgba {
  double r, g, b, a;  // 0..1
};

uint32_t Hash(uint32_t x) {
  x = (x ^ 61u) ^ (x >> 16);
  x *= 9u;
  x ^= x >> 4;
  x *= 0x27d4eb2du;
  return x ^ (x >> 15);
}

// Value noise in 0..1 on a grid of `cell` pixels.
double Noise(double x, double y, double cell, uint32_t seed) {
  const double fx = x / cell, fy = y / cell;
  const int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
  const double tx = fx - ix, ty = fy - iy;
  auto at = [&](int gx, int gy) { return (double)(Hash(((uint32_t)gx * 73856093u) ^ ((uint32_t)gy * 19349663u) ^ seed) & 0xFFFF) / 65535.0; };
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
  const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
  return a + (b - a) * sy;
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

bool WritePng(const std::string& path, int width, int height, const std::function<Rgba(double, double)>& pixel) {
  std::vector<uint8_t> rgba((size_t)width * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Picture coordinates -1..1 across the shorter side, centred.
      const double half = (double)std::min(width, height) / 2.0;
      const Rgba c = pixel((x + 0.5 - width / 2.0) / half, (y + 0.5 - height / 2.0) / half);
      // Colour fades with the alpha (black where transparent): the darkening layer blends by the
      // colour alone, the others by the alpha.
      uint8_t* p = &rgba[((size_t)y * width + x) * 4];
      const double a = Clamp01(c.a);
      p[0] = (uint8_t)std::lround(Clamp01(c.r) * a * 255);
      p[1] = (uint8_t)std::lround(Clamp01(c.g) * a * 255);
      p[2] = (uint8_t)std::lround(Clamp01(c.b) * a * 255);
      p[3] = (uint8_t)std::lround(a * 255);
    }
  return tools_png::Write("effectart", path, width, height, PNG_FORMAT_RGBA, rgba.data());
}

// ---- shapes (x, y in -1..1) -----------------------------------------------------------------

Rgba White(double a) { return Rgba{1, 1, 1, a}; }

// A soft ball: a bright core fading out; `hard` sharpens the edge.
Rgba SoftBall(double x, double y, double hard) {
  const double d = std::sqrt(x * x + y * y);
  const double a = std::pow(Clamp01(1 - d), 1.0 + 2.0 * (1 - hard));
  return White(a);
}

// A ring of the radius and width (both in picture units).
Rgba Ring(double x, double y, double radius, double width) {
  const double d = std::sqrt(x * x + y * y);
  const double a = Clamp01(1 - std::fabs(d - radius) / width);
  return White(a * a * (3 - 2 * a));
}

// A four-pointed sparkle.
Rgba Cross(double x, double y, double arms) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double core = Clamp01(1 - std::sqrt(x * x + y * y) * 2.5);
  const double beamH = Clamp01(1 - ay * arms) * Clamp01(1 - ax);
  const double beamV = Clamp01(1 - ax * arms) * Clamp01(1 - ay);
  return White(Clamp01(core + beamH + beamV));
}

// Streaks across the picture (wind, rain): `count` bands along x, faded at both ends.
Rgba Stripes(double x, double y, int count, double slant, uint32_t seed) {
  const double u = (y + slant * x + 2.0) * count;
  const int band = (int)std::floor(u);
  const double t = u - band;
  const double on = (Hash((uint32_t)band ^ seed) & 3) != 0 ? 1.0 : 0.3;
  const double a = Smooth(0.0, 0.35, t) * Smooth(1.0, 0.65, t) * on * Smooth(1.0, 0.6, std::fabs(x));
  return White(a);
}

// A smoke puff: a soft ball broken up by noise.
Rgba Smoke(double x, double y, uint32_t seed) {
  const double d = std::sqrt(x * x + y * y);
  const double n = Noise(x * 32 + 40, y * 32 + 40, 8, seed) * 0.6 + Noise(x * 32 + 40, y * 32 + 40, 3, seed + 1) * 0.4;
  const double a = Clamp01(1 - d * (1.2 - 0.5 * n)) * (0.5 + 0.5 * n);
  const double g = 0.75 + 0.25 * n;
  return Rgba{g, g, g, a};
}

// A rough stone chunk.
Rgba Stone(double x, double y, uint32_t seed) {
  const double angle = std::atan2(y, x);
  const double edge = 0.7 + 0.15 * std::sin(angle * 5 + seed) + 0.1 * std::sin(angle * 9 + seed * 2.0);
  const double d = std::sqrt(x * x + y * y);
  const double n = Noise(x * 32 + 50, y * 32 + 50, 4, seed);
  const double shade = 0.45 + 0.25 * n - 0.2 * y;
  return Rgba{shade * 1.05, shade, shade * 0.9, Smooth(edge, edge - 0.06, d)};
}

// An ice shard: a tall diamond, bluish white.
Rgba Shard(double x, double y, double slim) {
  const double d = std::fabs(x) * slim + std::fabs(y);
  const double a = Smooth(1.0, 0.85, d);
  const double glint = Clamp01(1 - std::fabs(x + y * 0.3) * 6);
  return Rgba{0.75 + 0.25 * glint, 0.9 + 0.1 * glint, 1.0, a};
}

// A flame tongue, yellow at the root, red at the tip.
Rgba Flame(double x, double y, uint32_t seed) {
  const double h = (y + 1) / 2;  // 0 top .. 1 bottom
  const double width = 0.15 + 0.55 * h * (1 - h) * 2;
  const double wobble = (Noise(40, y * 16 + 40, 4, seed) - 0.5) * 0.3;
  const double a = Smooth(width, width * 0.4, std::fabs(x - wobble)) * Smooth(0.0, 0.2, h);
  return Rgba{1.0, 0.3 + 0.6 * h, 0.1 + 0.2 * h * h, a};
}

// A jagged zigzag ring.
Rgba Zigzag(double x, double y) {
  const double angle = std::atan2(y, x);
  const double d = std::sqrt(x * x + y * y);
  const double r = 0.7 + 0.12 * std::fabs(std::fmod(angle * 16 / (2 * kPi) + 8, 1.0) * 2 - 1);
  return White(Clamp01(1 - std::fabs(d - r) / 0.06));
}

// A magic circle: two rings with a six-pointed star between them.
Rgba MagicCircle(double x, double y, int points) {
  const double d = std::sqrt(x * x + y * y);
  double a = std::max(Ring(x, y, 0.9, 0.05).a, Ring(x, y, 0.78, 0.03).a);
  const double angle = std::atan2(y, x);
  for (int k = 0; k < points; ++k) {
    // Straight chords between every second vertex of the polygon.
    const double a0 = 2 * kPi * k / points, a1 = 2 * kPi * (k + 2) / points;
    const double x0 = 0.78 * std::cos(a0), y0 = 0.78 * std::sin(a0), x1 = 0.78 * std::cos(a1), y1 = 0.78 * std::sin(a1);
    const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
    const double dist = std::fabs((x - x0) * dy - (y - y0) * dx) / len;
    const double along = ((x - x0) * dx + (y - y0) * dy) / (len * len);
    if (along >= 0 && along <= 1) a = std::max(a, Clamp01(1 - dist / 0.03));
  }
  (void)angle;
  return White(d <= 1 ? a : 0);
}

// A bubble: a thin ring with a highlight.
Rgba Bubble(double x, double y) {
  Rgba c = Ring(x, y, 0.85, 0.1);
  const double hx = x + 0.35, hy = y + 0.35;
  c.a = Clamp01(c.a + Clamp01(1 - std::sqrt(hx * hx + hy * hy) * 6) + 0.12 * Smooth(0.9, 0.8, std::sqrt(x * x + y * y)));
  return c;
}

// A leaf: a pointed ellipse, green with a vein.
Rgba Leaf(double x, double y) {
  const double d = x * x / 0.18 + y * y;
  const double vein = Clamp01(1 - std::fabs(x) * 30);
  return Rgba{0.35 + 0.3 * vein, 0.75, 0.25, Smooth(1.0, 0.9, d)};
}

// A drop: round bottom, pointed top, dark red.
Rgba Drop(double x, double y) {
  const double w = y < 0 ? 0.5 * (1 + y) : std::sqrt(std::max(0.0, 1 - y * y)) * 0.5;
  return Rgba{0.7, 0.05, 0.05, Smooth(w, w - 0.05, std::fabs(x)) * (y > -1 ? 1 : 0)};
}

// A lightning bolt across the picture.
Rgba Bolt(double x, double y) {
  const double path = 0.35 * std::sin(x * 7) * std::cos(x * 3 + 1);
  const double d = std::fabs(y - path);
  return White(Clamp01(1 - d / 0.12) + 0.4 * Clamp01(1 - d / 0.4));
}

// A spark: a short bright streak.
Rgba Spark(double x, double y) {
  const double a = Clamp01(1 - std::fabs(y) * 8) * Clamp01(1 - std::fabs(x)) + 0.6 * SoftBall(x, y * 3, 0.5).a;
  return White(Clamp01(a));
}

// A wave crest: a band curving up, fading below.
Rgba Wave(double x, double y) {
  const double crest = -0.3 + 0.25 * std::cos(x * kPi);
  const double d = y - crest;
  const double a = d < 0 ? Clamp01(1 + d / 0.08) : Clamp01(1 - d / 0.9);
  return Rgba{0.8, 0.95, 1.0, a * Smooth(1.0, 0.8, std::fabs(x))};
}

// A sheet of `columns` x `columns` cells, frame i drawn by cell(i, x, y) with x, y in -1..1.
std::function<Rgba(double, double)> Sheet(int columns, std::function<Rgba(int, double, double)> cell) {
  return [columns, cell](double x, double y) {
    const double u = (x + 1) / 2 * columns, v = (y + 1) / 2 * columns;
    const int cx = std::min(columns - 1, (int)u), cy = std::min(columns - 1, (int)v);
    return cell(cy * columns + cx, (u - cx) * 2 - 1, (v - cy) * 2 - 1);
  };
}

// A cut-in picture: a coloured emblem in the middle of a clear square (the cut-in draws it
// square, over most of the screen), with the number of bars below it telling them apart.
std::function<Rgba(double, double)> CutIn(Rgba color, int marks) {
  return [color, marks](double x, double y) {
    const double d = std::sqrt(x * x + y * y);
    const double disc = Smooth(0.62, 0.55, d) * 0.7;
    const double ring = Ring(x, y, 0.6, 0.06).a;
    double bars = 0;
    for (int i = 0; i < marks; ++i) {
      const double cx = (i - (marks - 1) / 2.0) * 0.12;
      bars = std::max(bars, Clamp01(1 - std::fabs(x - cx) / 0.03) * Smooth(0.05, 0.0, std::fabs(y - 0.78)));
    }
    const double bright = std::max(ring, bars);
    const double a = std::max(disc, bright);
    return Rgba{color.r + (1 - color.r) * bright, color.g + (1 - color.g) * bright, color.b + (1 - color.b) * bright, a};
  };
}

// The cut-in's band: soft stripes that tile in both directions (repeated across the band and
// scrolled along it), wavering a little across.
Rgba CutInBand(double x, double y) {
  const double u = (x + 1) / 2, v = (y + 1) / 2;
  const double wave = 0.5 + 0.5 * std::sin(2 * kPi * (3 * v + 0.15 * std::sin(2 * kPi * u)));
  return White(0.15 + 0.85 * std::pow(wave, 4));
}

struct Picture {
  const char* name;
  int width, height;
  std::function<Rgba(double, double)> pixel;
};

std::vector<Picture> Pictures() {
  using P = Picture;
  return {
      P{"ball_02", 64, 64, [](double x, double y) { return SoftBall(x, y, 0.2); }},
      P{"ball_03", 64, 64, [](double x, double y) { return SoftBall(x, y, 0.6); }},
      P{"ball_05", 64, 64, [](double x, double y) { return SoftBall(x, y, 1.0); }},
      P{"circle_01", 64, 64, [](double x, double y) { return Ring(x, y, 0.8, 0.12); }},
      P{"circle_02", 64, 64, [](double x, double y) { return Ring(x, y, 0.85, 0.06); }},
      P{"circle_04", 64, 64, [](double x, double y) { return Ring(x, y, 0.7, 0.25); }},
      P{"circle_05", 64, 64, [](double x, double y) { return Ring(x, y, 0.6, 0.35); }},
      P{"circle_10", 64, 64, [](double x, double y) { return Ring(x, y, 0.9, 0.04); }},
      P{"circle_11", 64, 64, [](double x, double y) { return Ring(x, y, 0.75, 0.18); }},
      P{"circle_21", 64, 64,
        [](double x, double y) {
          return White(std::max(Ring(x, y, 0.85, 0.06).a, Ring(x, y, 0.55, 0.06).a));
        }},
      P{"s_ring0", 64, 64, [](double x, double y) { return Ring(x, y, 0.9, 0.08); }},
      P{"ring00", 64, 64, [](double x, double y) { return Ring(x, y, 0.8, 0.2); }},
      P{"heal_1", 64, 64,
        [](double x, double y) {
          const double sparkle = (Hash((uint32_t)((std::atan2(y, x) + kPi) * 12)) & 1) ? 1.0 : 0.5;
          return White(Ring(x, y, 0.8, 0.15).a * sparkle);
        }},
      P{"cross_00", 64, 64, [](double x, double y) { return Cross(x, y, 12); }},
      P{"cross_01", 64, 64, [](double x, double y) { return Cross(x, y, 6); }},
      P{"shine_00", 64, 64,
        [](double x, double y) {
          const double r = 0.7071;
          return White(std::max(Cross(x, y, 14).a, 0.6 * Cross((x + y) * r, (y - x) * r, 20).a));
        }},
      P{"effect01", 64, 64, [](double x, double y) { return Spark(x, y); }},
      P{"effect06", 64, 64, [](double x, double y) { return Spark(y, x); }},
      P{"effect09", 64, 64,
        [](double x, double y) {
          const double r = 0.7071;
          return Spark((x + y) * r, (y - x) * r);
        }},
      P{"effect12", 64, 64, [](double x, double y) { return White(SoftBall(x, y, 0.8).a * (0.6 + 0.4 * Cross(x, y, 8).a)); }},
      P{"smoke_00", 64, 64, [](double x, double y) { return Smoke(x, y, 7); }},
      P{"explo_00", 128, 128,
        Sheet(4,
              [](int i, double x, double y) {
                // Sixteen frames of a puff that grows and fades.
                const double t = (i + 0.5) / 16.0, s = 0.35 + 0.6 * t;
                Rgba c = Smoke(x / s, y / s, 11 + (uint32_t)i);
                c.a *= 1 - t * t;
                c.r = 1.0, c.g = 0.85 - 0.5 * t, c.b = 0.4 - 0.3 * t;
                return c;
              })},
      P{"fire_0", 64, 64, [](double x, double y) { return Flame(x, y, 3); }},
      P{"stone_00", 64, 64, [](double x, double y) { return Stone(x, y, 1); }},
      P{"stone_06", 64, 64, [](double x, double y) { return Stone(x, y, 6); }},
      P{"stone_07", 64, 64, [](double x, double y) { return Stone(x, y, 7); }},
      P{"ice_00", 64, 64, [](double x, double y) { return Shard(x, y, 3.0); }},
      P{"ice_04", 64, 64, [](double x, double y) { return Shard(x, y, 1.5); }},
      P{"wind_00", 64, 64, [](double x, double y) { return Stripes(x, y, 4, 0.0, 1); }},
      P{"wind_0", 64, 64, [](double x, double y) { return Stripes(x, y, 3, 0.2, 2); }},
      P{"wind_03", 64, 64, [](double x, double y) { return Stripes(x, y, 6, -0.3, 3); }},
      P{"rain", 64, 64, [](double x, double y) { return Stripes(y, x, 8, 0.15, 4); }},
      P{"thunder_00", 64, 64, [](double x, double y) { return Bolt(x, y); }},
      P{"wave00", 64, 64, [](double x, double y) { return Wave(x, y); }},
      P{"bubble_00", 64, 64, [](double x, double y) { return Bubble(x, y); }},
      P{"leaf00", 64, 64, [](double x, double y) { return Leaf(x, y); }},
      P{"blood_00", 128, 128,
        Sheet(4,
              [](int i, double x, double y) {
                // Four rows of four frames: a drop that spreads into a splash and thins out.
                const double t = (i % 4 + 0.5) / 4.0, s = 0.45 + 0.5 * t;
                Rgba c = Drop(x / s, y / (s * (1.0 - 0.4 * t)));
                c.a *= (1 - 0.7 * t) * (0.8 + 0.2 * Noise(x * 32 + 32, y * 32 + 32, 6, 90 + (uint32_t)i));
                return c;
              })},
      P{"giza", 64, 64, [](double x, double y) { return Zigzag(x, y); }},
      P{"magic_00", 64, 64, [](double x, double y) { return MagicCircle(x, y, 5); }},
      P{"magic_01", 64, 64, [](double x, double y) { return MagicCircle(x, y, 6); }},
      P{"magic_02", 64, 64, [](double x, double y) { return MagicCircle(x, y, 8); }},
      P{"recite_0", 64, 64, [](double x, double y) { return MagicCircle(x, y, 7); }},
      P{"recite_1", 64, 64, [](double x, double y) { return MagicCircle(x, y, 9); }},
      P{"kyper0", 128, 128, Sheet(4, [](int i, double x, double y) { return Cross(x, y, 4.0 + 2.0 * (i % 4)); })},
      P{"kyqritcal", 64, 64,
        [](double x, double y) { return White(std::max(Cross(x, y, 10).a, Ring(x, y, 0.6, 0.08).a)); }},
      P{"cutin", 128, 128, [](double x, double y) { return CutInBand(x, y); }},
      P{"cut_byakko", 256, 256, CutIn(Rgba{0.85, 0.85, 0.85, 1}, 1)},
      P{"cut_genbu", 256, 256, CutIn(Rgba{0.2, 0.45, 0.3, 1}, 2)},
      P{"cut_kazura", 256, 256, CutIn(Rgba{0.45, 0.7, 0.2, 1}, 3)},
      P{"cut_kirin", 256, 256, CutIn(Rgba{0.9, 0.75, 0.2, 1}, 4)},
      P{"cut_seiryu", 256, 256, CutIn(Rgba{0.2, 0.4, 0.9, 1}, 5)},
      P{"cut_suzaku", 256, 256, CutIn(Rgba{0.9, 0.25, 0.15, 1}, 6)},
      P{"cut_yata", 256, 256, CutIn(Rgba{0.3, 0.2, 0.4, 1}, 7)},
      P{"cut_yatufusa", 256, 256, CutIn(Rgba{0.6, 0.35, 0.2, 1}, 8)},
  };
}

// ---- sounds ----------------------------------------------------------------------------------

const char* const kSounds[] = {
    "ef021", "ef023", "ef045", "ef046", "ef051", "ef060", "ef061", "ef063", "ef064", "ef070", "ef071",  "ef072",
    "ef073", "ef075", "ef077", "ef077b", "ef078", "ef078b", "ef079", "ef082", "ef093", "ef095", "ef096b", "ef098",
    "ef099b", "ef103", "ef104", "ef106", "ef107", "ef108", "ef109", "ef112", "ef117", "ef120b", "ef121", "ef121b",
    "ef146b", "ef147", "ef148", "ef153", "ef157", "ef163", "ef179", "ef248", "ef349", "ef357", "ef376", "ef382",
    "ef435", "ef801", "ef802", "ef803", "ef805", "ef806", "ef807", "ef808", "ef810", "ef929", "ef929b", "ef930",
    "ef931", "ef933", "ef940", "ef940b",
};

bool WriteWav(const std::string& path, const std::vector<int16_t>& mono) {
  if (tools_wav::Write(path, mono, 1, kRate)) return true;
  std::fprintf(stderr, "effectart: cannot write %s\n", path.c_str());
  return false;
}

// A short tone: the three digits set the pitch, a letter suffix (a variant) sweeps it down;
// numbers from 800 on are noise bursts (impacts), the rest clean tones with a fast decay.
std::vector<int16_t> EffectSound(const char* name) {
  const int number = std::atoi(name + 2);
  const bool variant = std::strlen(name) > 5;
  const double seconds = 0.25 + (number % 4) * 0.05;
  const double hz = 220.0 * std::pow(2.0, (number % 36) / 12.0);
  const size_t n = (size_t)(seconds * kRate);
  std::vector<int16_t> out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = (double)i / kRate;
    const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 12.0);
    const double f = variant ? hz * (1.0 - 0.5 * t / seconds) : hz;
    phase += 2 * kPi * f / kRate;
    double v = std::sin(phase) + 0.3 * std::sin(2 * phase);
    if (number >= 800) v = 0.5 * v + ((double)(Hash((uint32_t)i * 2654435761u + (uint32_t)number) & 0xFFFF) / 32768.0 - 1.0);
    out[i] = (int16_t)std::lround(std::fmax(-1.0, std::fmin(1.0, v * 0.6 * envelope)) * 32000.0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: effectart OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  mkdir(out.c_str(), 0755);
  mkdir((out + "/bmp").c_str(), 0755);
  mkdir((out + "/bmp/effect").c_str(), 0755);
  mkdir((out + "/sound").c_str(), 0755);
  bool ok = true;
  for (const Picture& p : Pictures())
    ok = WritePng(out + "/bmp/effect/" + p.name + ".png", p.width, p.height, p.pixel) && ok;
  for (const char* name : kSounds) ok = WriteWav(out + "/sound/" + name + ".wav", EffectSound(name)) && ok;
  return ok ? 0 : 1;
}
