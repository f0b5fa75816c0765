/*
 * Builds, once, a table of glyph drawings as polylines in a unit box (x right, y down), made from
 * straight points and elliptic arcs sampled about every 10 degrees. TextLines walks the text,
 * scales each glyph's lines into a box of width glyph width × widthRatio × height, and advances by
 * that width plus gap × height. TextWidth sums the same advances less one trailing gap, so the two
 * agree. Letter uses that width to centre the text, then hands TextLines' polylines to the canvas
 * as strokes.
 */
#include "tools/hudart/strokes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace hudart {

namespace {

using Line = std::vector<V2>;

struct Glyph {
  float width = 1.0f;  // of the box, in units of the text's width ratio
  std::vector<Line> lines;
};

// Points of an elliptic arc from angle a0 to a1 in degrees (0 to the right, 90 down), either
// way round, appended to the line.
Line& Arc(Line& line, float cx, float cy, float rx, float ry, float a0, float a1) {
  // At least 4 steps, otherwise one per 10 degrees: 0 to 360 gives 36 steps and 37 points, the
  // last repeating the first so the loop closes. fabs lets a1 be below a0 for an arc drawn the
  // other way.
  const int steps = std::max(4, (int)(std::fabs(a1 - a0) / 10.0f));
  for (int i = 0; i <= steps; ++i) {
    // Angles past 360 work because cos and sin repeat, so 385 lands at 25 degrees.
    const float a = (a0 + (a1 - a0) * (float)i / (float)steps) * 3.14159265f / 180.0f;
    line.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return line;
}
Line ArcLine(float cx, float cy, float rx, float ry, float a0, float a1) {
  Line l;
  return Arc(l, cx, cy, rx, ry, a0, a1);
}
Line& Then(Line& line, std::initializer_list<V2> points) {
  line.insert(line.end(), points);
  return line;
}

// Drawings in a unit box, x to the right and y down.
const std::map<char, Glyph>& Glyphs() {
  // A function-local static is initialised once, on the first call, and then shared by every later
  // lookup.
  static const std::map<char, Glyph> glyphs = [] {
    std::map<char, Glyph> g;
    g['0'] = {1, {ArcLine(.5f, .5f, .5f, .5f, 0, 360)}};
    g['1'] = {1, {{{.2f, .22f}, {.55f, 0}, {.55f, 1}}}};
    {
      // Running from 195 to 385 passes through 360, so one arc sweeps over the top and down the
      // right side.
      Line l = ArcLine(.5f, .28f, .48f, .28f, 195, 385);
      g['2'] = {1, {Then(l, {{.02f, 1}, {1, 1}})}};
    }
    {
      Line l = ArcLine(.48f, .25f, .44f, .25f, 205, 450);
      g['3'] = {1, {Arc(l, .48f, .75f, .5f, .25f, 270, 515)}};
    }
    g['4'] = {1, {{{.75f, 1}, {.75f, 0}, {0, .68f}, {1, .68f}}}};
    {
      Line l = {{.9f, 0}, {.15f, 0}, {.1f, .46f}};
      g['5'] = {1, {Arc(l, .5f, .68f, .48f, .32f, 220, 500)}};
    }
    // The second arc starts at 255 and ends at 180, so Arc steps its angles downwards.
    g['6'] = {1, {ArcLine(.5f, .68f, .46f, .32f, 0, 360), ArcLine(.9f, .7f, .86f, .68f, 255, 180)}};
    g['7'] = {1, {{{0, 0}, {1, 0}, {.38f, 1}}}};
    g['8'] = {1, {ArcLine(.5f, .25f, .4f, .25f, 0, 360), ArcLine(.5f, .74f, .48f, .26f, 0, 360)}};
    g['9'] = {1, {ArcLine(.5f, .32f, .46f, .32f, 0, 360), ArcLine(.1f, .3f, .86f, .68f, 0, 75)}};
    g['/'] = {1, {{{.9f, 0}, {.1f, 1}}}};
    g['A'] = {1, {{{0, 1}, {.5f, 0}, {1, 1}}, {{.2f, .64f}, {.8f, .64f}}}};
    g['C'] = {1, {ArcLine(.55f, .5f, .5f, .5f, 40, 320)}};
    {
      Line l = {{0, 1}, {0, 0}, {.45f, 0}};
      // Arc appends to l in place, so its return value is not needed here.
      Arc(l, .45f, .5f, .55f, .5f, 270, 450);
      g['D'] = {1, {Then(l, {{0, 1}})}};
    }
    g['E'] = {1, {{{.95f, 0}, {0, 0}, {0, 1}, {.95f, 1}}, {{0, .5f}, {.75f, .5f}}}};
    g['F'] = {1, {{{.95f, 0}, {0, 0}, {0, 1}}, {{0, .5f}, {.75f, .5f}}}};
    {
      Line l = ArcLine(.52f, .5f, .5f, .5f, 315, 10);
      g['G'] = {1, {Then(l, {{1, .55f}, {.58f, .55f}})}};
    }
    g['H'] = {1, {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, .5f}, {1, .5f}}}};
    g['I'] = {.5f, {{{.5f, 0}, {.5f, 1}}, {{.1f, 0}, {.9f, 0}}, {{.1f, 1}, {.9f, 1}}}};
    g['K'] = {1, {{{0, 0}, {0, 1}}, {{.95f, 0}, {0, .62f}}, {{.3f, .42f}, {1, 1}}}};
    g['L'] = {.9f, {{{0, 0}, {0, 1}, {1, 1}}}};
    g['M'] = {1.15f, {{{0, 1}, {0, 0}, {.5f, .62f}, {1, 0}, {1, 1}}}};
    g['N'] = {1, {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}}};
    g['O'] = {1, {ArcLine(.5f, .5f, .5f, .5f, 0, 360)}};
    {
      Line l = {{0, 1}, {0, 0}, {.55f, 0}};
      Arc(l, .55f, .27f, .45f, .27f, 270, 450);
      g['P'] = {1, {Then(l, {{0, .54f}})}};
      // Then appended (0, .54) to l itself, so R's bowl closes back to the stem just as P's does.
      g['R'] = {1, {l, {{.45f, .54f}, {1, 1}}}};
    }
    {
      Line l = ArcLine(.5f, .25f, .46f, .25f, 330, 90);
      g['S'] = {1, {Arc(l, .5f, .75f, .5f, .25f, 270, 520)}};
    }
    g['T'] = {1, {{{0, 0}, {1, 0}}, {{.5f, 0}, {.5f, 1}}}};
    {
      Line l = {{0, 0}, {0, .62f}};
      Arc(l, .5f, .62f, .5f, .38f, 180, 0);
      g['U'] = {1, {Then(l, {{1, 0}})}};
    }
    g['V'] = {1, {{{0, 0}, {.5f, 1}, {1, 0}}}};
    g['Y'] = {1, {{{0, 0}, {.5f, .5f}, {1, 0}}, {{.5f, .5f}, {.5f, 1}}}};
    g['Z'] = {1, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}};
    // A line of a single point marks the dot.
    g['!'] = {.5f, {{{.5f, 0}, {.5f, .66f}}, {{.5f, .97f}}}};
    {
      Line l = ArcLine(.5f, .28f, .42f, .28f, 200, 450);
      g['?'] = {1, {Then(l, {{.5f, .72f}}), {{.5f, .97f}}}};
    }
    g['+'] = {1, {{{.5f, .15f}, {.5f, .85f}}, {{.15f, .5f}, {.85f, .5f}}}};
    // The space has no lines and only takes up its .6-wide box.
    g[' '] = {.6f, {}};
    return g;
  }();
  return glyphs;
}

// Returns a pointer into the static table, which lives for the rest of the program; it is null for
// a character without a drawing.
const Glyph* Find(char c) {
  const auto& g = Glyphs();
  const auto it = g.find(c);
  return it == g.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<std::vector<V2>> TextLines(const std::string& text, V2 at, float height, float widthRatio, float gap) {
  std::vector<std::vector<V2>> out;
  float x = at.x;
  for (char ch : text) {
    const Glyph* g = Find(ch);
    // A character with no drawing still takes a box of ratio 1. For example, at height 18 with
    // widthRatio .5, the box is 9 wide.
    const float w = (g ? g->width : 1.0f) * widthRatio * height;
    if (g)
      for (const Line& line : g->lines) {
        Line placed;
        for (const V2& p : line) placed.push_back({x + p.x * w, at.y + p.y * height});
        out.push_back(placed);
      }
    // With gap .1 at height 18, each advance is the box width plus 1.8.
    x += w + gap * height;
  }
  return out;
}

float TextWidth(const std::string& text, float height, float widthRatio, float gap) {
  float w = 0;
  for (char ch : text) {
    const Glyph* g = Find(ch);
    w += (g ? g->width : 1.0f) * widthRatio * height + gap * height;
  }
  // The last box has no gap after it. For "12" at height 18, ratio .5 and gap .1, the width is 9 +
  // 1.8 + 9 + 1.8 − 1.8 = 19.8. Empty text gives 0 rather than −gap.
  return text.empty() ? 0.0f : w - gap * height;
}

void Letter(Canvas& c, const Box& clip, const Box& in, const std::string& text, float height, float widthRatio,
            float gap, float pen, const Paint& paint, float outline, Colour outlineColour) {
  const float w = TextWidth(text, height, widthRatio, gap);
  // Text wider than the box gives a negative offset, so it starts left of in.l.
  const V2 at{in.l + (in.Width() - w) / 2, in.t + (in.Height() - height) / 2};
  c.Outlined(clip, Strokes(TextLines(text, at, height, widthRatio, gap), pen), paint, outline, outlineColour);
}

}  // namespace hudart
