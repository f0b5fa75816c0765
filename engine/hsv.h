// The message window's colour in HSV form, as the settings dialog's sliders show it: hue 0 to
// 359, saturation, value and alpha 0 to 255, converted to and from a 32-bit ARGB colour with
// integer arithmetic (truncating division).
#pragma once
#include <cstdint>

struct HSV_COLOR {
  int32_t hue = 0;         // 0..359
  int32_t saturation = 0;  // 0..255
  int32_t value = 0;       // 0..255
  int32_t alpha = 0;       // 0..255
};

// A hue outside 0 to 359 is taken modulo 360 (360 is red again); the other parts are used as
// given and are expected in 0 to 255.
uint32_t HsvToArgb(int32_t hue, int32_t saturation, int32_t value, int32_t alpha);
// The hue always lies in 0 to 359: a red whose blue is its smallest part comes back as 0,
// not 360.
HSV_COLOR ArgbToHsv(uint32_t argb);
