// Small picture files built in memory for the image and texture tests: PNG (with an alpha
// channel, with a tRNS chunk, or opaque RGB), 24-bit BMP and baseline JPEG. Pixels are
// A8R8G8B8 words, top row first.
#pragma once
#include <cstdint>
#include <vector>

enum class PngKind { kRgba, kRgb, kPaletteTrns };

std::vector<uint8_t> BuildPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, PngKind kind);
std::vector<uint8_t> BuildBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
std::vector<uint8_t> BuildJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int quality);
// A PNG written sample by sample through libpng's classic writer, for the decoder's cases:
// any colour type and bit depth, Adam7 interlacing and the colour-space chunks.
struct PngDesc {
  uint32_t width = 0, height = 0;
  int colorType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha
  int bitDepth = 8;   // 1, 2, 4, 8 or 16
  bool interlaced = false;
  double gamma = 0;        // file gamma of a gAMA chunk; 0 writes none
  bool srgbChunks = false; // sRGB and cHRM chunks
  bool junkIccp = false;   // an iCCP chunk whose profile is not a valid one
  std::vector<uint16_t> samples;   // the colour type's channels of each pixel, top row first
  std::vector<uint32_t> palette;   // colour type 3: ARGB entries; alpha below 255 goes to tRNS
  std::vector<uint16_t> trnsColor; // colour types 0 and 2: the transparent grey or R, G, B
};
std::vector<uint8_t> BuildPngSamples(const PngDesc& desc);
// A test pattern: each pixel a distinct opaque colour made from x and y (alpha from the mask).
std::vector<uint32_t> PatternPixels(uint32_t width, uint32_t height, bool varyAlpha);
