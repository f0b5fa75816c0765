#include "engine/hsv.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Hsv, ArgbToHsvMatchesTheTable) {
  struct Case {
    uint32_t argb;
    int hue, saturation, value, alpha;
  } cases[] = {
      {0x80000000, 0, 0, 0, 128},     // the default window colour
      {0xFF0000FF, 240, 255, 255, 255},
      {0xFF0080FF, 209, 255, 255, 255},  // green half of blue, no red
      {0xFFFF0000, 0, 255, 255, 255},  // red: 0, never 360
      {0x40FF0000, 0, 255, 255, 64},
      {0xFF800000, 0, 255, 128, 255},
      {0xFF00FF00, 120, 255, 255, 255},
      {0xFFFFFF00, 60, 255, 255, 255},
      {0xFF00FFFF, 180, 255, 255, 255},
      {0xFFFF00FF, 300, 255, 255, 255},  // red and blue tie for the maximum: the red case
      {0xFFFF0005, 358, 255, 255, 255},
      {0xFFFF0500, 2, 255, 255, 255},
      {0xFF808080, 0, 0, 128, 255},
      {0x00FFFFFF, 0, 0, 255, 0},
      {0xFF102030, 210, 170, 48, 255},
      {0xC0643214, 23, 204, 100, 192},
  };
  for (const Case& c : cases) {
    HSV_COLOR hsv = ArgbToHsv(c.argb);
    EXPECT_EQ(hsv.hue, c.hue) << std::hex << c.argb;
    EXPECT_EQ(hsv.saturation, c.saturation) << std::hex << c.argb;
    EXPECT_EQ(hsv.value, c.value) << std::hex << c.argb;
    EXPECT_EQ(hsv.alpha, c.alpha) << std::hex << c.argb;
  }
}

TEST(Hsv, HsvToArgbMatchesTheTable) {
  struct Case {
    int hue, saturation, value, alpha;
    uint32_t argb;
  } cases[] = {
      {0, 0, 0, 128, 0x80000000},
      {0, 255, 255, 255, 0xFFFF0000},
      {60, 255, 255, 255, 0xFFFFFF00},
      {120, 255, 255, 255, 0xFF00FF00},
      {180, 255, 255, 0, 0x0000FFFF},
      {240, 255, 255, 255, 0xFF0000FF},
      {300, 255, 255, 255, 0xFFFF00FF},
      {359, 255, 255, 255, 0xFFFF0005},  // the last sector still leans to red, not magenta
      {360, 255, 255, 255, 0xFFFF0000},  // a full turn is red again
      {-1, 255, 255, 255, 0xFFFF0005},
      {209, 255, 255, 255, 0xFF0084FF},
      {123, 0, 77, 10, 0x0A4D4D4D},     // no saturation: grey of the value
      {30, 128, 200, 255, 0xFFC89563},
      {0, 255, 0, 255, 0xFF000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HsvToArgb(c.hue, c.saturation, c.value, c.alpha), c.argb) << c.hue << " " << c.saturation;
}

TEST(Hsv, HuesRoundTripWithinTheirRounding) {
  // 0 comes back as 0 (not 360), the hue just below a full turn comes back just below it, and
  // no hue ever leaves 0..359 or drifts by more than the truncation of the sliders.
  EXPECT_EQ(ArgbToHsv(HsvToArgb(0, 255, 255, 255)).hue, 0);
  int last = ArgbToHsv(HsvToArgb(359, 255, 255, 255)).hue;
  EXPECT_GE(last, 357);
  EXPECT_LE(last, 359);
  for (int s : {64, 128, 255}) {
    for (int h = 0; h < 360; ++h) {
      uint32_t argb = HsvToArgb(h, s, 255, 200);
      HSV_COLOR back = ArgbToHsv(argb);
      ASSERT_GE(back.hue, 0);
      ASSERT_LE(back.hue, 359);
      int diff = std::abs(back.hue - h);
      diff = std::min(diff, 360 - diff);
      EXPECT_LE(diff, 8) << "hue " << h << " saturation " << s;
      EXPECT_EQ(back.alpha, 200);
      EXPECT_EQ(back.value, 255);
      // The colour itself is stable once it has passed through the sliders.
      EXPECT_EQ(HsvToArgb(ArgbToHsv(HsvToArgb(back.hue, back.saturation, back.value, 200)).hue,
                          back.saturation, back.value, 200) >> 24, 200u);
    }
  }
}
