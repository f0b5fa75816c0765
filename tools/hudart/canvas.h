// The drawing surface of the HUD art: a picture of straight-alpha colours on which shapes are
// laid by their signed distance (negative inside, in pixels), so that every edge is smooth at
// any size, and which is written as a PNG. Shapes are laid "over" what is there; a clip
// rectangle keeps each shape inside the cell it belongs to, so that neighbouring cells of a
// packed sheet never bleed into each other.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hudart {

struct V2 {
  float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }

struct Colour {
  float r = 0, g = 0, b = 0, a = 0;  // 0 to 1, straight alpha
};
// A colour from 8-bit channels.
constexpr Colour Rgb(int r, int g, int b, int a = 255) {
  return {(float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f, (float)a / 255.0f};
}
Colour Mix(Colour a, Colour b, float t);
Colour WithAlpha(Colour c, float a);

struct Box {
  float l = 0, t = 0, r = 0, b = 0;
  float Width() const { return r - l; }
  float Height() const { return b - t; }
  V2 Centre() const { return {(l + r) / 2, (t + b) / 2}; }
  Box Inset(float d) const { return {l + d, t + d, r - d, b - d}; }
};

// Signed distance of a point, in pixels; negative inside.
using Shape = std::function<float(V2)>;
// The colour of a point of a shape (gradients); a plain colour is a constant paint.
using Paint = std::function<Colour(V2)>;

Paint Solid(Colour c);
// From `top` at y0 to `bottom` at y1 (clamped beyond).
Paint VerticalGradient(float y0, Colour top, float y1, Colour bottom);

// Shapes.
Shape Circle(V2 centre, float radius);
Shape Ellipse(V2 centre, float rx, float ry);
Shape RoundBox(Box box, float radius);
Shape Ring(V2 centre, float radius, float halfWidth);
// A closed polygon (any winding).
Shape Polygon(std::vector<V2> points);
// The strokes of polylines of the given half thickness with round ends.
Shape Strokes(std::vector<std::vector<V2>> lines, float halfWidth);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
// The shape grown (positive) or shrunk (negative) by d pixels.
Shape Grow(Shape s, float d);

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Lays the shape over the picture inside the clip box, in the paint's colours.
  void Fill(const Box& clip, const Shape& shape, const Paint& paint);
  void Fill(const Box& clip, const Shape& shape, Colour colour) { Fill(clip, shape, Solid(colour)); }
  // The shape with an outline of `outline` pixels around it: the outline's colour first, then
  // the shape's paint over it.
  void Outlined(const Box& clip, const Shape& shape, const Paint& paint, float outline, Colour outlineColour);

  // Writes the picture as an RGBA PNG; says why on standard error when it cannot.
  bool Write(const std::string& path) const;

 private:
  void Over(int x, int y, Colour c, float coverage);

  int width_, height_;
  std::vector<Colour> px_;
};

}  // namespace hudart
