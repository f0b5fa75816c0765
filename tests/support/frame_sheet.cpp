// The frame sheet of the drawing tests.
#include "support/frame_sheet.h"

#include <cstdlib>

#include "support/image_builder.h"

uint32_t FrameSheet::Colour(uint32_t index) {
  // Red and green from {0x10, 0x60, 0xB0, 0xF0} by the index's two low base-4 digits: 16
  // colours at least 0x40 apart in red or green.
  static const uint32_t kLevels[4] = {0x10, 0x60, 0xB0, 0xF0};
  // Blue comes from (index * 3 + 1) % 4, so the colour depends only on index % 16: index 5 gives
  // red and green 0x60 and blue kLevels[16 % 4] = 0x10, 0xFF606010, the same as index 21.
  const uint32_t r = kLevels[index % 4], g = kLevels[(index / 4) % 4], b = kLevels[(index * 3 + 1) % 4];
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace {

// Within a renderer's rounding of each other, alpha ignored.
bool Near(uint32_t a, uint32_t b) {
  // Shifts 0, 8 and 16 compare blue, green and red; a difference above 8 in any one fails, well
  // below the 0x40 gap between levels.
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)) > 8) return false;
  return true;
}

}  // namespace

int FrameSheet::FrameOf(uint32_t argb) const {
  // Answers the lowest matching index below Count(), or -1 when none is near.
  for (uint32_t i = 0; i < Count(); ++i)
    if (Near(Colour(i), argb)) return (int)i;
  return -1;
}

std::vector<uint32_t> FrameSheet::Pixels() const {
  std::vector<uint32_t> px((size_t)Width() * Height());
  for (uint32_t y = 0; y < Height(); ++y)
    for (uint32_t x = 0; x < Width(); ++x) px[(size_t)y * Width() + x] = Colour((y / frameHeight) * cols + x / frameWidth);
  return px;
}

std::vector<uint8_t> FrameSheet::Png() const { return BuildPng(Width(), Height(), Pixels(), PngKind::kRgb); }

::testing::AssertionResult ShowsOnlyFrame(const FrameSheet& sheet, const std::vector<uint32_t>& pixels, int width,
                                          int left, int top, int right, int bottom, uint32_t index) {
  const uint32_t want = FrameSheet::Colour(index);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const size_t at = (size_t)y * (size_t)width + (size_t)x;
      // The rectangle is half-open, right and bottom excluded; any pixel of it outside the screen
      // fails the check at once.
      if (x < 0 || y < 0 || x >= width || at >= pixels.size())
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the screen";
      // Alpha is dropped, so the message shows only the colour Near compares.
      const uint32_t got = pixels[at] & 0xFFFFFFu;
      if (!Near(got, want))
        return ::testing::AssertionFailure() << "frame " << index << " drawn at (" << left << ", " << top << ")-("
                                             << right << ", " << bottom << "): pixel (" << x << ", " << y
                                             << ") is 0x" << std::hex << got << std::dec << ", frame "
                                             << sheet.FrameOf(got) << "'s colour";
    }
  return ::testing::AssertionSuccess();
}
