// A sprite sheet for the drawing tests: cols x rows frames, each of one flat opaque colour of
// its own, whose sides are not powers of two. A frame drawn from the sheet must show only its
// own colour, up to its edges: a texture coordinate computed against another size than the
// texture's takes a neighbour's texels (or none) at the frame's edges.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct FrameSheet {
  // 3 x 5 frames of 40 x 48 pixels: a 120 x 240 sheet.
  uint32_t cols = 3, rows = 5, frameWidth = 40, frameHeight = 48;

  uint32_t Width() const { return cols * frameWidth; }
  uint32_t Height() const { return rows * frameHeight; }
  uint32_t Count() const { return cols * rows; }
  // Left, top, right and bottom of frame `index` (row after row) in the sheet.
  int Left(uint32_t index) const { return (int)((index % cols) * frameWidth); }
  int Top(uint32_t index) const { return (int)((index / cols) * frameHeight); }
  int Right(uint32_t index) const { return Left(index) + (int)frameWidth; }
  int Bottom(uint32_t index) const { return Top(index) + (int)frameHeight; }
  // The opaque colour of frame `index` (below 16); any two frames' colours differ in some channel
  // by 0x40 or more, far more than a renderer's rounding.
  static uint32_t Colour(uint32_t index);
  // The frame whose colour `argb` is (within 8 a channel, alpha ignored), or -1.
  int FrameOf(uint32_t argb) const;
  std::vector<uint32_t> Pixels() const;
  std::vector<uint8_t> Png() const;
};

// Every pixel of the screen area [left, right) x [top, bottom) of `pixels` (`width` a row) is
// frame `index`'s colour, each channel within 8 (a renderer's rounding; alpha ignored);
// otherwise the first pixel that is not, with the frame whose colour it shows.
::testing::AssertionResult ShowsOnlyFrame(const FrameSheet& sheet, const std::vector<uint32_t>& pixels, int width,
                                          int left, int top, int right, int bottom, uint32_t index);
