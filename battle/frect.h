// FRECT: a rectangle of floats {left, top, right, bottom}, in logical screen pixels or in
// texels, as the battle's 2D drawing uses it.
#pragma once

#include "platform/d3dx9/math.h"

struct FRECT {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  FRECT() = default;
  FRECT(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  // From the left-top and the right-bottom corner.
  FRECT(const D3DXVECTOR2& leftTop, const D3DXVECTOR2& rightBottom)
      : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}
  // {x, y, x + width, y + height}.
  static FRECT FromPointSize(float x, float y, float width, float height) {
    return FRECT(x, y, x + width, y + height);
  }

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
};
