#include "engine/hsv.h"

#include <algorithm>

uint32_t HsvToArgb(int32_t h, int32_t s, int32_t v, int32_t a) {
  // 360 would fall into the sixth sector with no fraction and give magenta: wrap the hue so
  // that every hue names the colour of its angle.
  h %= 360;
  if (h < 0) h += 360;
  int32_t r, g, b;
  if (s == 0) {
    r = g = b = v;
  } else {
    int32_t p = (255 - s) * v / 255;
    int32_t f = h % 60;
    int32_t q = (255 - f * s / 60) * v / 255;
    int32_t t = (255 - (60 - f) * s / 60) * v / 255;
    switch (h / 60) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  return (uint32_t)(a & 0xFF) << 24 | (uint32_t)(r & 0xFF) << 16 | (uint32_t)(g & 0xFF) << 8 |
         (uint32_t)(b & 0xFF);
}

HSV_COLOR ArgbToHsv(uint32_t argb) {
  HSV_COLOR out;
  out.alpha = (int32_t)(argb >> 24);
  int32_t r = (int32_t)(argb >> 16 & 0xFF), g = (int32_t)(argb >> 8 & 0xFF), b = (int32_t)(argb & 0xFF);
  int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
  out.value = max;
  out.saturation = max == 0 ? 0 : (max - min) * 255 / max;
  if (out.saturation == 0) return out;
  int32_t d = max - min;
  int32_t rc = (max - r) * 60 / d, gc = (max - g) * 60 / d, bc = (max - b) * 60 / d;
  int32_t h;
  // Ties take the first case that matches.
  if (r == max && g == min) h = 300 + bc;
  else if (r == max) h = 60 - gc;
  else if (g == max && b == min) h = 60 + rc;
  else if (g == max) h = 180 - bc;
  else if (b == max && r == min) h = 180 + gc;
  else h = 300 - rc;
  // A red with green and blue both at the minimum gives 300 + 60: that is hue 0.
  out.hue = h % 360;
  return out;
}
