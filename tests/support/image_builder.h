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
// A test pattern: each pixel a distinct opaque colour made from x and y (alpha from the mask).
std::vector<uint32_t> PatternPixels(uint32_t width, uint32_t height, bool varyAlpha);
