// FRECT: a rectangle of floats {left, top, right, bottom}, in logical screen pixels or in
// texels, as the battle's 2D drawing uses it.
#pragma once

struct FRECT {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  FRECT() = default;
  FRECT(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
};
