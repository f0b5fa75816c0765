// storypics OUTDIR: makes the pictures and sounds of the demo's picture scene in a game folder:
//   bmp/sky.png       800 x 600: a blue sky over green hills, a white sun top left
//   bmp/dusk.png      800 x 600: an orange evening sky over dark hills, a red sun top right
//   sound/bell.wav    a short bell stroke (played once)
//   sound/rain.wav    one second of soft noise that loops without a seam
//   music/bgm01a.wav  the music's opening: a rising major arpeggio, two seconds
//   music/bgm01b.wav  the music's loop part: a slow alternation of two chords, four seconds
// Every sample is a pure function of its position, so the files are the same on every run.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/common/png_write.h"
#include "tools/common/wav.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  int r, g, b;
};

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

uint32_t Hash(uint32_t x) {
  x = (x ^ 61u) ^ (x >> 16);
  x *= 9u;
  x ^= x >> 4;
  x *= 0x27d4eb2du;
  return x ^ (x >> 15);
}

bool WritePng(const std::string& path, const std::function<Rgb(int, int)>& pixel) {
  std::vector<uint8_t> rgb((size_t)kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = pixel(x, y);
      uint8_t* p = &rgb[((size_t)y * kWidth + x) * 3];
      p[0] = (uint8_t)Clamp(c.r);
      p[1] = (uint8_t)Clamp(c.g);
      p[2] = (uint8_t)Clamp(c.b);
    }
  return tools_png::Write("storypics", path, kWidth, kHeight, PNG_FORMAT_RGB, rgb.data());
}

// The height of the hills' ridge at x (pixels from the top).
double Ridge(int x, double phase) {
  return 420 + 40 * std::sin(x * 0.011 + phase) + 22 * std::sin(x * 0.027 + 2 * phase);
}

Rgb Sky(int x, int y) {
  const double dx = x - 150, dy = y - 120;
  if (dx * dx + dy * dy < 50 * 50) return {255, 255, 240};
  if (y > Ridge(x, 0.0)) return {40 + (y - 420) / 4, 150 - (y - 420) / 5, 60};
  return {90 + y / 6, 150 + y / 8, 250};
}

Rgb Dusk(int x, int y) {
  const double dx = x - 640, dy = y - 300;
  if (dx * dx + dy * dy < 60 * 60 && y < Ridge(x, 1.7)) return {230, 60, 40};
  if (y > Ridge(x, 1.7)) return {40, 25, 50};
  return {250, 120 + y / 6, 60 + y / 10};
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo) {
  return tools_wav::Write(path, stereo, 2, kRate);
}

// Samples of `seconds` seconds, the same on both channels.
std::vector<int16_t> Make(double seconds, const std::function<double(double)>& wave) {
  const size_t n = (size_t)(seconds * kRate);
  std::vector<int16_t> out(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const double v = wave((double)i / kRate);
    const int16_t s = (int16_t)std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32000.0);
    out[2 * i] = out[2 * i + 1] = s;
  }
  return out;
}

double Tone(double hz, double t) { return std::sin(2 * kPi * hz * t); }

double Bell(double t) {
  return 0.6 * std::exp(-4 * t) * (Tone(880, t) + 0.5 * Tone(1320, t) + 0.25 * Tone(2640, t)) / 1.75;
}

double Rain(double t) {
  // Noise from a hash of the sample index, softened by averaging a few neighbours.
  const uint32_t i = (uint32_t)std::lround(t * kRate);
  double sum = 0;
  for (uint32_t k = 0; k < 4; ++k) sum += (double)(Hash((i + k) % kRate) % 2001) / 1000.0 - 1.0;
  return 0.15 * sum / 4;
}

// A note that swells in and out over its length, so the parts join without clicks.
double Note(double hz, double t, double length) {
  const double env = std::sin(kPi * std::fmin(1.0, std::fmax(0.0, t / length)));
  return env * Tone(hz, t);
}

double Intro(double t) {
  static const double kNotes[4] = {261.63, 329.63, 392.00, 523.25};
  const int k = (int)(t / 0.5);
  return 0.35 * Note(kNotes[k < 4 ? k : 3], t - 0.5 * k, 0.5);
}

double Loop(double t) {
  const bool second = t >= 2.0;
  const double u = second ? t - 2.0 : t;
  const double a = second ? 349.23 : 261.63, b = second ? 440.00 : 329.63, c = second ? 523.25 : 392.00;
  return 0.2 * (Note(a, u, 2.0) + Note(b, u, 2.0) + Note(c, u, 2.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: storypics OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  for (const char* sub : {"/bmp", "/sound", "/music"}) mkdir((out + sub).c_str(), 0755);
  bool ok = WritePng(out + "/bmp/sky.png", Sky) && WritePng(out + "/bmp/dusk.png", Dusk);
  ok = ok && WriteWav(out + "/sound/bell.wav", Make(1.5, Bell));
  ok = ok && WriteWav(out + "/sound/rain.wav", Make(1.0, Rain));
  ok = ok && WriteWav(out + "/music/bgm01a.wav", Make(2.0, Intro));
  ok = ok && WriteWav(out + "/music/bgm01b.wav", Make(4.0, Loop));
  if (!ok) {
    std::fprintf(stderr, "storypics: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
