/*
 * Shapes here are closures that give a point's signed distance in pixels, and the combinators
 * merge them with min and max. Fill samples each pixel centre inside the clip box, turns the
 * distance into a coverage from 0 to 1 and lays the paint's colour over the pixel in straight
 * alpha. Write rounds the float picture to 8-bit RGBA for the PNG writer. A new canvas is all
 * transparent black, since Colour defaults to zero.
 */
#include "tools/hudart/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/common/png_write.h"

namespace hudart {

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float Length(V2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Distance from p to the segment a-b.
float SegmentDistance(V2 p, V2 a, V2 b) {
  const V2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // t is where p projects onto a-b, clamped to the segment's ends; a zero-length segment counts as
  // the point a.
  const float t = len2 > 0 ? Clamp01((ap.x * ab.x + ap.y * ab.y) / len2) : 0.0f;
  return Length(ap - ab * t);
}

}  // namespace

Colour Mix(Colour a, Colour b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour WithAlpha(Colour c, float a) {
  c.a = a;
  return c;
}

Paint Solid(Colour c) {
  return [c](V2) { return c; };
}

Paint VerticalGradient(float y0, Colour top, float y1, Colour bottom) {
  return [=](V2 p) { return Mix(top, bottom, y1 > y0 ? (p.y - y0) / (y1 - y0) : 0.0f); };
}

Shape Circle(V2 centre, float radius) {
  return [=](V2 p) { return Length(p - centre) - radius; };
}

Shape Ellipse(V2 centre, float rx, float ry) {
  // The distance in the circle the ellipse is stretched from, scaled back by the smaller
  // radius: close enough near the edge, where the coverage is decided.
  const float k = std::min(rx, ry);
  return [=](V2 p) {
    const V2 d = p - centre;
    const float q = std::sqrt((d.x / rx) * (d.x / rx) + (d.y / ry) * (d.y / ry));
    return (q - 1.0f) * k;
  };
}

Shape RoundBox(Box box, float radius) {
  const V2 c = box.Centre();
  // half is the inner rectangle the rounded corners are centred on; for a 20x10 box with radius 3
  // it is {7, 2}.
  const V2 half{box.Width() / 2 - radius, box.Height() / 2 - radius};
  return [=](V2 p) {
    const V2 d{std::fabs(p.x - c.x) - half.x, std::fabs(p.y - c.y) - half.y};
    const V2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    // The first term is the distance beyond the inner rectangle, and the second is the negative
    // depth for points inside it.
    return Length(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
  };
}

Shape Ring(V2 centre, float radius, float halfWidth) {
  return [=](V2 p) { return std::fabs(Length(p - centre) - radius) - halfWidth; };
}

Shape Polygon(std::vector<V2> points) {
  return [pts = std::move(points)](V2 p) {
    float d = 1e9f;
    bool inside = false;
    // j trails i, so the first edge is the closing edge from the last point back to the first.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const V2 a = pts[j], b = pts[i];
      d = std::min(d, SegmentDistance(p, a, b));
      // This is an even-odd crossing test along a ray to the right of p, which is why the winding
      // does not matter.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? -d : d;
  };
}

Shape Strokes(std::vector<std::vector<V2>> lines, float halfWidth) {
  return [ls = std::move(lines), halfWidth](V2 p) {
    float d = 1e9f;
    for (const std::vector<V2>& line : ls) {
      // A one-point line has no segments, so it becomes a round dot.
      if (line.size() == 1) d = std::min(d, Length(p - line[0]));
      for (size_t i = 1; i < line.size(); ++i) d = std::min(d, SegmentDistance(p, line[i - 1], line[i]));
    }
    return d - halfWidth;
  };
}

Shape Union(Shape a, Shape b) {
  return [=](V2 p) { return std::min(a(p), b(p)); };
}
Shape Intersect(Shape a, Shape b) {
  return [=](V2 p) { return std::max(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape b) {
  // Taking the negative of b turns its outside into the inside, so the result keeps a minus b.
  return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Shape Grow(Shape s, float d) {
  return [=](V2 p) { return s(p) - d; };
}

Canvas::Canvas(int width, int height) : width_(width), height_(height), px_((size_t)width * height) {}

void Canvas::Over(int x, int y, Colour c, float coverage) {
  Colour& d = px_[(size_t)y * width_ + x];
  const float a = Clamp01(c.a * coverage);
  const float out = a + d.a * (1.0f - a);
  // out is zero only when both colours are fully transparent; returning here avoids dividing by
  // zero.
  if (out <= 0.0f) return;
  // The colours are weighted by their alphas and divided by out to get back to straight alpha.
  d.r = (c.r * a + d.r * d.a * (1.0f - a)) / out;
  d.g = (c.g * a + d.g * d.a * (1.0f - a)) / out;
  d.b = (c.b * a + d.b * d.a * (1.0f - a)) / out;
  d.a = out;
}

void Canvas::Fill(const Box& clip, const Shape& shape, const Paint& paint) {
  // The clip box is rounded outward to whole pixels and clamped to the canvas, so pixels outside
  // it are never touched.
  const int x0 = std::max(0, (int)std::floor(clip.l)), y0 = std::max(0, (int)std::floor(clip.t));
  const int x1 = std::min(width_, (int)std::ceil(clip.r)), y1 = std::min(height_, (int)std::ceil(clip.b));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const V2 p{(float)x + 0.5f, (float)y + 0.5f};
      // A pixel centre on the edge gets 0.5; at a distance of -0.2 the coverage is 0.7, and at
      // -0.5 or deeper it is full.
      const float coverage = Clamp01(0.5f - shape(p));
      if (coverage > 0.0f) Over(x, y, paint(p), coverage);
    }
}

void Canvas::Outlined(const Box& clip, const Shape& shape, const Paint& paint, float outline, Colour outlineColour) {
  // The grown shape is drawn first, so the shape's paint covers it and only a band of width
  // outline stays visible.
  Fill(clip, Grow(shape, outline), outlineColour);
  Fill(clip, shape, paint);
}

bool Canvas::Write(const std::string& path) const {
  std::vector<uint8_t> rgba(px_.size() * 4);
  for (size_t i = 0; i < px_.size(); ++i) {
    const Colour& c = px_[i];
    rgba[i * 4 + 0] = (uint8_t)std::lround(Clamp01(c.r) * 255.0f);
    rgba[i * 4 + 1] = (uint8_t)std::lround(Clamp01(c.g) * 255.0f);
    rgba[i * 4 + 2] = (uint8_t)std::lround(Clamp01(c.b) * 255.0f);
    rgba[i * 4 + 3] = (uint8_t)std::lround(Clamp01(c.a) * 255.0f);
  }
  return tools_png::Write("hudart", path, width_, height_, PNG_FORMAT_RGBA, rgba.data());
}

}  // namespace hudart
