// hudart FOLDER: draws the demo game's battle HUD pictures btltex00.png .. btltex08.png into
// FOLDER (the picture folder "bmp"), at the places the HUD cuts them (the battle UI part
// table, the digit sheets and tables, the panels' cells, the status screen's gem pictures):
//   btltex00  the gauge digits (normal, in a pinch, out of action) with their separator, the
//             party panel's HP and MP bars and the members' faces, the unit info gauge
//   btltex01  the status wheel and the highlights of its five element arcs
//   btltex02  the element icons (unit infos, the wheel, the name banner)
//   btltex03  the members' icons on the wheel
//   btltex04  the condition icons, the stat and element up and down marks, "LEVEL UP!"
//   btltex05  the damage and recovery figures and "MISS"
//   btltex06  the combo counter's large digits and its "CHAIN" and "HITS" labels
//   btltex07  the target cursor
//   btltex08  the gems, the status screen's sockets and its gem level gauge
// Tests use the flat-colour pictures of tools/btltex instead, which tell each cell by colour.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battleview/hud/combo_counter.h"
#include "battleview/hud/disp_unit_info.h"
#include "battleview/hud/draw_something.h"
#include "battleview/hud/party_panel.h"
#include "battleview/hud/status_panel.h"
#include "battleview/objects/battle_part.h"
#include "script/status_screen.h"
#include "tools/btltex/btltex_cells.h"
#include "tools/hudart/canvas.h"
#include "tools/hudart/strokes.h"

namespace {

using namespace hudart;

constexpr float kPi = 3.14159265f;

// Colours of the members (by unit id 1 to 6) and of the elements (0 none, 1 fire, 2 water,
// 3 wind, 4 earth, 5 light), as the demo's status screens show them.
const Colour kMemberColours[7] = {Rgb(128, 128, 128), Rgb(200, 60, 60),  Rgb(60, 100, 210), Rgb(60, 170, 80),
                                  Rgb(230, 140, 40),  Rgb(150, 80, 200), Rgb(40, 170, 170)};
const char kMemberInitials[7] = {' ', 'R', 'M', 'K', 'S', 'A', 'Y'};
const Colour kElementColours[6] = {Rgb(190, 195, 205), Rgb(235, 80, 40),  Rgb(60, 130, 240),
                                   Rgb(80, 210, 120),  Rgb(175, 120, 65), Rgb(250, 225, 90)};
const Colour kInk = Rgb(16, 18, 34);  // outlines
const Colour kWhite = Rgb(255, 255, 255);
const Colour kPlate = Rgb(18, 22, 40, 225);  // the dark ground of plates and badges

Box FromRect(const FRECT& r) { return {r.left, r.top, r.right, r.bottom}; }
Box PartBox(int32_t id) { return FromRect(GetBattlePart(id)->source); }
Box SheetCell(const DIGITSHEET& s, int d) {
  const D3DXVECTOR2 c = d < s.perRow ? s.origin + s.step * (float)d : s.origin + s.step * (float)(d - s.perRow) + s.secondRow;
  return {c.x, c.y, c.x + s.glyph.x, c.y + s.glyph.y};
}
Paint Gradient(const Box& b, Colour top, Colour bottom) { return VerticalGradient(b.t, top, b.b, bottom); }

// One glyph (a digit or the separator) drawn in the box `in` of its cell.
void Glyph(Canvas& c, const Box& cell, const Box& in, char ch, float pen, Colour top, Colour bottom, float outline) {
  c.Outlined(cell, Strokes(TextLines(std::string(1, ch), {in.l, in.t}, in.Height(), in.Width() / in.Height(), 0), pen),
             Gradient(in, top, bottom), outline, kInk);
}

// A digit sheet's ten digits and, when asked, its separator glyph, the glyph box inset in
// each cell by (left, top, right, bottom).
void Sheet(Canvas& c, const DIGITSHEET& s, bool separator, const Box& inset, float pen, float outline, Colour top,
           Colour bottom) {
  auto inner = [&](const Box& b) { return Box{b.l + inset.l, b.t + inset.t, b.r - inset.r, b.b - inset.b}; };
  for (int d = 0; d < 10; ++d) {
    const Box cell = SheetCell(s, d);
    Glyph(c, cell, inner(cell), (char)('0' + d), pen, top, bottom, outline);
  }
  if (separator) {
    const D3DXVECTOR2 o = s.origin + s.spare;
    const Box cell{o.x, o.y, o.x + s.glyph.x, o.y + s.glyph.y};
    Glyph(c, cell, inner(cell), '/', pen, top, bottom, outline);
  }
}

// A gauge: the frame (a light edge around a dark trough) and the fill of its style.
void Bar(Canvas& c, const BARSTYLE& style, Colour light, Colour dark) {
  const Box frame = FromRect(style.frame);
  const float round = std::min(3.0f, frame.Height() / 2);
  c.Fill(frame, RoundBox(frame, round), Rgb(200, 210, 235));
  c.Fill(frame, RoundBox(frame.Inset(1), std::max(0.0f, round - 1)), Rgb(10, 12, 24, 235));
  const Box fill = FromRect(style.fill);
  c.Fill(fill, RoundBox(fill, 0), Gradient(fill, light, dark));
  // A bright line along the top of the fill.
  c.Fill(fill, RoundBox({fill.l, fill.t, fill.r, fill.t + 1}, 0), Mix(light, kWhite, 0.6f));
}

// ---- Symbols ----------------------------------------------------------------------------

std::vector<V2> Scaled(V2 centre, float s, std::initializer_list<V2> points) {
  std::vector<V2> out;
  for (const V2& p : points) out.push_back(centre + p * s);
  return out;
}

std::vector<V2> Star(V2 centre, float outer, float inner, int points, float turn) {
  std::vector<V2> out;
  for (int i = 0; i < points * 2; ++i) {
    const float a = turn + kPi * (float)i / (float)points;
    const float r = i % 2 ? inner : outer;
    out.push_back({centre.x + r * std::sin(a), centre.y - r * std::cos(a)});
  }
  return out;
}

// The symbol of an element (0: a sword, for actions without one) around the centre, in a
// square of about 18 x s pixels.
void ElementSymbol(Canvas& c, const Box& clip, V2 m, float s, int element) {
  const Colour col = kElementColours[element];
  switch (element) {
    case 1: {  // fire: a flame with a yellow heart
      c.Outlined(clip,
                 Polygon(Scaled(m, s, {{0, -8.5f}, {3.5f, -4}, {6, 0.5f}, {5.5f, 4.5f}, {2.5f, 7.5f}, {-2.5f, 7.5f},
                                      {-5.5f, 4.5f}, {-6, 0.5f}, {-4.5f, -3}, {-2.5f, 0}, {-1.5f, -4.5f}})),
                 VerticalGradient(m.y - 8 * s, Rgb(255, 200, 60), m.y + 8 * s, col), 1.0f, kInk);
      c.Fill(clip, Polygon(Scaled(m, s, {{0, -1}, {2.5f, 2.5f}, {2, 6}, {-2, 6}, {-2.5f, 2.5f}})), Rgb(255, 240, 150));
      break;
    }
    case 2: {  // water: a drop with a gleam
      const Shape drop = Union(Circle(m + V2{0, 2.5f} * s, 5.2f * s),
                               Polygon(Scaled(m, s, {{0, -8.5f}, {4.6f, 0.5f}, {-4.6f, 0.5f}})));
      c.Outlined(clip, drop, VerticalGradient(m.y - 8 * s, Rgb(150, 210, 255), m.y + 8 * s, col), 1.0f, kInk);
      c.Fill(clip, Ellipse(m + V2{-2, 2} * s, 1.2f * s, 2 * s), Rgb(235, 248, 255));
      break;
    }
    case 3: {  // wind: three swept strokes
      std::vector<std::vector<V2>> lines;
      for (int k = -1; k <= 1; ++k) {
        std::vector<V2> l;
        for (int i = 0; i <= 12; ++i) {
          const float x = -7.0f + (float)i * 1.1f;
          l.push_back(m + V2{x, (float)k * 4.5f + 1.6f * std::sin(x * 0.6f + (float)k)} * s);
        }
        lines.push_back(l);
      }
      c.Outlined(clip, Strokes(lines, 1.2f * s), Solid(Mix(col, kWhite, 0.25f)), 1.0f, kInk);
      break;
    }
    case 4: {  // earth: a rock with its lit face
      c.Outlined(clip, Polygon(Scaled(m, s, {{-8, 6.5f}, {-5, -2}, {-1, -7}, {4, -4}, {8, 6.5f}})),
                 VerticalGradient(m.y - 7 * s, Rgb(215, 170, 110), m.y + 7 * s, Rgb(110, 70, 35)), 1.0f, kInk);
      c.Fill(clip, Polygon(Scaled(m, s, {{-1, -7}, {4, -4}, {1, 0}, {-3, -1}})), Rgb(235, 205, 150));
      break;
    }
    case 5: {  // light: an eight-pointed star
      c.Outlined(clip, Polygon(Star(m, 8.5f * s, 3.4f * s, 8, 0)),
                 VerticalGradient(m.y - 8 * s, Rgb(255, 255, 220), m.y + 8 * s, col), 1.0f, kInk);
      break;
    }
    default: {  // none: a sword
      c.Outlined(clip, Polygon(Scaled(m, s, {{5.5f, -8}, {7.5f, -7.5f}, {7, -5.5f}, {-1.5f, 3}, {-3, 1.5f}})),
                 Solid(Rgb(225, 230, 240)), 1.0f, kInk);
      c.Outlined(clip, Strokes({Scaled(m, s, {{-4.5f, -0.5f}, {0.5f, 4.5f}}), Scaled(m, s, {{-2.5f, 2.5f}, {-6.5f, 6.5f}})},
                               1.1f * s),
                 Solid(Rgb(200, 160, 70)), 1.0f, kInk);
      break;
    }
  }
}

// A round badge: a dark disc with a coloured rim.
void Badge(Canvas& c, const Box& clip, V2 m, float r, Colour rim) {
  c.Fill(clip, Circle(m, r), kPlate);
  c.Fill(clip, Ring(m, r - 0.9f, 0.9f), rim);
}

void ElementIcon(Canvas& c, const Box& cell, int element) {
  const V2 m = cell.Centre();
  Badge(c, cell, m, cell.Width() / 2 - 0.5f, Mix(kElementColours[element], kWhite, 0.3f));
  ElementSymbol(c, cell, m, cell.Width() / 24.0f, element);
}

// An up (true) or down mark: a small triangle, warm up and cool down.
void Arrow(Canvas& c, const Box& clip, V2 m, float s, bool up) {
  const float d = up ? -1.0f : 1.0f;
  c.Outlined(clip, Polygon({m + V2{0, 4 * d} * s, m + V2{4.5f, -3 * d} * s, m + V2{-4.5f, -3 * d} * s}),
             Solid(up ? Rgb(255, 170, 60) : Rgb(110, 190, 255)), 1.0f, kInk);
}

// ---- The pictures -----------------------------------------------------------------------

// btltex00: gauge digits, separators, bars, faces.
Canvas Gauges() {
  Canvas c(kBtlTexSizes[0].width, kBtlTexSizes[0].height);
  // A figure draws its 12 x 18 cells 9 pixels apart, each over the one before: a glyph's fill
  // ends before the next cell begins, so that only outlines lie under the next glyph.
  const Box inset{2.3f, 2.5f, 4.0f, 2.5f};
  Sheet(c, g_HudDigitSheets[0], true, inset, 0.9f, 1.0f, Rgb(255, 255, 255), Rgb(205, 220, 245));  // normal
  Sheet(c, g_HudDigitSheets[1], true, inset, 0.9f, 1.0f, Rgb(200, 255, 255), Rgb(120, 220, 240));  // spare
  Sheet(c, g_HudDigitSheets[2], true, inset, 0.9f, 1.0f, Rgb(255, 245, 120), Rgb(255, 170, 40));   // pinch
  Sheet(c, g_HudDigitSheets[3], true, inset, 0.9f, 1.0f, Rgb(255, 150, 140), Rgb(220, 50, 50));    // down
  Bar(c, g_PartyHpBar, Rgb(130, 245, 120), Rgb(30, 150, 60));
  Bar(c, g_PartyMpBar, Rgb(130, 200, 255), Rgb(40, 90, 215));
  Bar(c, g_UnitInfoGaugeStyle, Rgb(150, 250, 120), Rgb(40, 170, 60));
  // The members' faces: a bust in a framed square in the middle of each rectangle.
  for (int id = 1; id < kPartyFaceCount; ++id) {
    const Box r{kPartyFaces[id][0], kPartyFaces[id][1], kPartyFaces[id][2], kPartyFaces[id][3]};
    const V2 m = r.Centre();
    const float h = r.Height() / 2;
    const Box frame{m.x - h, r.t, m.x + h, r.b};
    const Colour col = kMemberColours[id];
    c.Fill(frame, RoundBox(frame, 4), Mix(col, kWhite, 0.35f));
    c.Fill(frame, RoundBox(frame.Inset(1.5f), 3), VerticalGradient(frame.t, Rgb(60, 70, 110), frame.b, Rgb(25, 30, 55)));
    const Shape inside = RoundBox(frame.Inset(1.5f), 3);
    const Box clip = frame.Inset(1.5f);
    c.Fill(clip, Intersect(inside, Ellipse(m + V2{0, 12}, 11, 7)), col);                      // shoulders
    c.Fill(clip, Intersect(inside, RoundBox({m.x - 2.5f, m.y + 1, m.x + 2.5f, m.y + 7}, 1)), Rgb(240, 205, 180));
    c.Fill(clip, Ellipse(m + V2{0, -3}, 8.2f, 8.5f), Rgb(60, 45, 55));                        // hair behind
    c.Fill(clip, Ellipse(m + V2{0, -1}, 6.6f, 7.4f), Rgb(250, 220, 200));                     // face
    c.Fill(clip, Intersect(Ellipse(m + V2{0, -6.5f}, 7.8f, 4.2f), Circle(m + V2{0, -1}, 9)), Rgb(60, 45, 55));
    c.Fill(clip, Ellipse(m + V2{-2.6f, -1}, 0.9f, 1.3f), Rgb(30, 30, 50));                    // eyes
    c.Fill(clip, Ellipse(m + V2{2.6f, -1}, 0.9f, 1.3f), Rgb(30, 30, 50));
    c.Fill(clip, Ellipse(m + V2{0, 3}, 1.6f, 0.6f), Rgb(200, 90, 100));                       // mouth
  }
  return c;
}

// btltex01: the status wheel and its element arcs.
Canvas Wheel() {
  Canvas c(kBtlTexSizes[1].width, kBtlTexSizes[1].height);
  const Box panel{0, 0, kStatusPanelSize, kStatusPanelSize};
  const V2 m{kStatusPanelSize / 2, kStatusPanelSize / 2};
  c.Fill(panel, Circle(m, 70), Rgb(14, 18, 38, 200));
  c.Fill(panel, Ring(m, 68.5f, 1.5f), Rgb(170, 185, 225, 230));
  c.Fill(panel, Ring(m, 57, 5.5f), Rgb(40, 50, 90, 220));  // the track the element arcs light up
  std::vector<V2> pentagon;
  for (const auto& p : kStatusElementPlaces) pentagon.push_back({p[0], p[1]});
  std::vector<std::vector<V2>> spokes;
  for (const V2& p : pentagon) spokes.push_back({m, p});
  pentagon.push_back(pentagon.front());
  c.Fill(panel, Strokes({pentagon}, 0.8f), Rgb(120, 140, 200, 170));
  c.Fill(panel, Strokes(spokes, 0.6f), Rgb(90, 110, 170, 140));
  c.Fill(panel, Polygon(Star(m, 9, 3.5f, 5, 0)), Rgb(190, 205, 240, 220));
  // The sockets the element icons stand in.
  for (const auto& p : kStatusElementPlaces) {
    c.Fill(panel, Circle({p[0], p[1]}, 13.5f), Rgb(8, 10, 22, 230));
    c.Fill(panel, Ring({p[0], p[1]}, 13, 1), Rgb(150, 165, 210, 230));
  }
  // Highlight i is the arc of the track from element i to the next one, drawn additively: a
  // bright core that fades to its edges.
  auto angleOf = [&](int i) {
    return std::atan2(kStatusElementPlaces[i][1] - m.y, kStatusElementPlaces[i][0] - m.x);
  };
  for (int i = 0; i < kStatusElementCount; ++i) {
    const float* h = kStatusHighlights[i];
    const Box box{h[0], h[1], h[2], h[3]};
    // The highlight's box on the panel: its top-left corner at the element's place plus its offset.
    const V2 origin{kStatusElementPlaces[i][0] + kStatusHighlightOffsets[i][0],
                    kStatusElementPlaces[i][1] + kStatusHighlightOffsets[i][1]};
    const V2 centre = m - origin + V2{box.l, box.t};  // the wheel's centre in the picture
    float a0 = angleOf(i), a1 = angleOf((i + 1) % kStatusElementCount);
    while (a1 <= a0) a1 += 2 * kPi;
    a0 += 0.2f;
    a1 -= 0.2f;
    const Shape arc = [=](V2 p) {
      const V2 d = p - centre;
      float a = std::atan2(d.y, d.x);
      while (a < a0) a += 2 * kPi;
      const float r = std::sqrt(d.x * d.x + d.y * d.y);
      const float across = std::fabs(r - 57.0f) - 5.0f;
      const float along = a <= a1 ? 0.0f : std::min(a - a1, a0 + 2 * kPi - a) * r;
      return std::max(across, along);
    };
    c.Fill(box, Grow(arc, 2.5f), Rgb(255, 170, 60, 110));
    c.Fill(box, arc, Rgb(255, 220, 120, 235));
    c.Fill(box, Grow(arc, -3), Rgb(255, 250, 220, 255));
  }
  return c;
}

// btltex02: the element icons: parts 7 to 12 (element + 7) and the name banner's 104 to 109
// (element + 104).
Canvas ElementIcons() {
  Canvas c(kBtlTexSizes[2].width, kBtlTexSizes[2].height);
  for (int e = 0; e <= 5; ++e) {
    ElementIcon(c, PartBox(7 + e), e);
    ElementIcon(c, PartBox(104 + e), e);
  }
  return c;
}

// btltex03: the members' icons on the wheel (part n for unit record n).
Canvas MemberIcons() {
  Canvas c(kBtlTexSizes[3].width, kBtlTexSizes[3].height);
  for (int id = 1; id <= 6; ++id) {
    const Box cell = PartBox(id);
    const V2 m = cell.Centre();
    c.Fill(cell, Circle(m, 11.5f), Rgb(245, 245, 255));
    c.Fill(cell, Circle(m, 10), Gradient(cell, Mix(kMemberColours[id], kWhite, 0.3f), kMemberColours[id]));
    Letter(c, cell, cell, std::string(1, kMemberInitials[id]), 11, 0.7f, 0, 1.2f, Solid(kWhite), 1.1f, kInk);
  }
  return c;
}

// btltex04: conditions and marks.
Canvas Conditions() {
  Canvas c(kBtlTexSizes[4].width, kBtlTexSizes[4].height);
  // Conditions of kinds 1 to 5 (parts 17 to 21) and 6 (part 110): a coloured badge with a sign.
  struct Sign {
    int32_t part;
    Colour rim;
    const char* text;
  };
  const Sign signs[] = {{18, Rgb(150, 150, 160), ""},  {19, Rgb(90, 140, 255), ""}, {20, Rgb(120, 120, 230), "Z"},
                        {21, Rgb(240, 70, 60), "!"},   {110, Rgb(190, 100, 230), "?"}};
  for (const Sign& s : signs) {
    const Box cell = PartBox(s.part);
    Badge(c, cell, cell.Centre(), 11.5f, s.rim);
    if (*s.text) Letter(c, cell, cell, s.text, 12, 0.7f, 0, 1.3f, Solid(Mix(s.rim, kWhite, 0.5f)), 1.0f, kInk);
  }
  {  // 17, poison: bubbles
    const Box cell = PartBox(17);
    const V2 m = cell.Centre();
    Badge(c, cell, m, 11.5f, Rgb(120, 200, 80));
    for (const V2& b : {V2{-3, 3}, V2{3, 1}, V2{0, -4}}) c.Outlined(cell, Circle(m + b, 2.8f), Solid(Rgb(180, 90, 220)), 0.8f, kInk);
  }
  {  // 18, weakened: a falling arrow
    const Box cell = PartBox(18);
    Arrow(c, cell, cell.Centre(), 1.3f, false);
  }
  {  // 19, no magic: a crossed circle
    const Box cell = PartBox(19);
    const V2 m = cell.Centre();
    c.Outlined(cell, Union(Ring(m, 5.5f, 1.2f), Strokes({{m + V2{-4, 4}, m + V2{4, -4}}}, 1.2f)), Solid(Rgb(200, 220, 255)),
               0.9f, kInk);
  }
  // Stat marks of kind 13 (parts 22 to 28 up, 29 to 35 down, by stat): a plate with the
  // stat's short name and the mark.
  const char* const stats[7] = {"STR", "SPI", "SPD", "ACC", "EVA", "DEF", "MDF"};
  for (int up = 0; up < 2; ++up)
    for (int k = 0; k < 7; ++k) {
      const Box cell = PartBox((up ? 22 : 29) + k);
      const Box plate = cell.Inset(1.5f);
      c.Fill(cell, RoundBox(plate, 4), up ? Rgb(255, 170, 60) : Rgb(110, 190, 255));
      c.Fill(cell, RoundBox(plate.Inset(1.2f), 3), kPlate);
      const float arrowWidth = 10;
      const Box text{plate.l + 1, plate.t, plate.r - arrowWidth, plate.b};
      const float h = std::min(10.0f, text.Width() / 2.2f);
      Letter(c, cell, text, stats[k], h, 0.55f, 0.18f, 0.9f, Solid(kWhite), 0.8f, kInk);
      Arrow(c, cell, {plate.r - arrowWidth / 2 - 0.5f, plate.Centre().y}, 0.85f, up);
    }
  // Element marks by element 1 to 5: kind 14 up 37.., down 43..; kind 15 up 49.., down 55..
  // (ringed in white); kind 9, the element's guard (61.., 65): a shield of its colour.
  for (int e = 1; e <= 5; ++e) {
    for (int kind = 0; kind < 2; ++kind)
      for (int up = 0; up < 2; ++up) {
        const int32_t part = kind == 0 ? (up ? 36 : 42) + e : (up ? 48 : 54) + e;
        const Box cell = PartBox(part);
        const V2 m = cell.Centre() + V2{-2.5f, -2.5f};
        Badge(c, cell, m, 8.5f, kind ? kWhite : Mix(kElementColours[e], kWhite, 0.3f));
        ElementSymbol(c, cell, m, 0.65f, e);
        Arrow(c, cell, cell.Centre() + V2{6, 6}, 0.9f, up != 0);
      }
    const Box cell = PartBox(60 + e);
    const V2 m = cell.Centre();
    c.Outlined(cell, Polygon({m + V2{-9, -9}, m + V2{9, -9}, m + V2{8, 2}, m + V2{0, 10.5f}, m + V2{-8, 2}}),
               Gradient(cell, Mix(kElementColours[e], kWhite, 0.35f), kElementColours[e]), 1.0f, kInk);
    ElementSymbol(c, cell, m + V2{0, -0.5f}, 0.55f, e);
  }
  {  // The mark of the same kinds without an element (36, 42, 48, 54, 60): a plain badge.
    const Box cell = PartBox(36);
    Badge(c, cell, cell.Centre(), 11.5f, kElementColours[0]);
    Letter(c, cell, cell, "+", 12, 0.8f, 0, 1.4f, Solid(kWhite), 0.9f, kInk);
  }
  {  // 111: the level-up sign.
    const Box cell = PartBox(111);
    const Paint gold = Gradient(cell, Rgb(255, 250, 170), Rgb(255, 170, 40));
    Letter(c, cell, {cell.l, cell.t + 2, cell.r, cell.t + 18}, "LEVEL", 12, 0.55f, 0.2f, 1.2f, gold, 1.3f, kInk);
    Letter(c, cell, {cell.l, cell.t + 19, cell.r, cell.b - 2}, "UP!", 15, 0.55f, 0.2f, 1.5f, gold, 1.4f, kInk);
  }
  return c;
}

// btltex05: damage figures (layout A), recovery figures (layout B) and "MISS".
Canvas Figures() {
  Canvas c(kBtlTexSizes[5].width, kBtlTexSizes[5].height);
  // 14 x 20 cells 12 pixels apart: as the gauge digits, the fill ends before the next cell.
  const Box inset{2.5f, 2.5f, 4.0f, 2.5f};
  Sheet(c, g_DamageDigitSheetA, false, inset, 1.2f, 1.2f, Rgb(255, 255, 255), Rgb(255, 225, 150));
  Sheet(c, g_DamageDigitSheetB, false, inset, 1.2f, 1.2f, Rgb(200, 255, 190), Rgb(70, 220, 90));
  const Box miss = PartBox(13);
  Letter(c, miss, miss, "MISS", 16, 0.6f, 0.2f, 1.4f, Gradient(miss, Rgb(235, 240, 255), Rgb(160, 175, 210)), 1.5f,
         kInk);
  return c;
}

// btltex06: the combo counter's digits and labels.
Canvas Combo() {
  Canvas c(kBtlTexSizes[6].width, kBtlTexSizes[6].height);
  // The tables' digits overlap by 4 and 8 pixels: the margins keep each fill clear of them.
  struct Row {
    float marginX, marginY, pen, outline;
    Colour top, bottom;
    int32_t label;
    const char* text;
    float textHeight, textBottom;  // the label's letters end this far above the label's bottom
  };
  // The first row counts the element chain a command continues (its highest chain count), the
  // second the hits that landed.
  const Row rows[2] = {{10, 12, 6, 4, Rgb(210, 250, 255), Rgb(60, 150, 255), kComboLabelParts[0], "CHAIN", 24, 12},
                       {13, 10, 4.5f, 3, Rgb(255, 250, 160), Rgb(255, 120, 30), kComboLabelParts[1], "HITS", 36, 10}};
  for (int row = 0; row < 2; ++row) {
    const Row& r = rows[row];
    for (int d = 0; d < 10; ++d) {
      const Box cell = FromRect(g_ComboDigitTables[row].digits[d]);
      const Box in{cell.l + r.marginX, cell.t + r.marginY, cell.r - r.marginX, cell.b - r.marginY};
      Glyph(c, cell, in, (char)('0' + d), r.pen, r.top, r.bottom, r.outline);
    }
    const Box label = PartBox(r.label);
    const Box text{label.l, label.b - r.textBottom - r.textHeight, label.r, label.b - r.textBottom};
    Letter(c, label, text, r.text, r.textHeight, 0.55f, 0.2f, r.textHeight / 12, Gradient(text, r.top, r.bottom),
           r.textHeight / 10, kInk);
  }
  return c;
}

// btltex07: the target cursor, an arrow whose tip is the part's anchor (its bottom-left
// corner).
Canvas Cursor() {
  Canvas c(kBtlTexSizes[7].width, kBtlTexSizes[7].height);
  const Box cell = PartBox(16);
  const V2 o{cell.l, cell.b};  // the anchor
  const Shape arrow = Union(Polygon({o + V2{2.5f, -2.5f}, o + V2{3, -17}, o + V2{17.5f, -3}}),
                            Strokes({{o + V2{9, -9}, o + V2{30, -21}}}, 3.2f));
  c.Outlined(cell, arrow, Gradient(cell, Rgb(255, 255, 190), Rgb(255, 190, 40)), 1.5f, kInk);
  return c;
}

// btltex08: gems (the part table's 66 to 103 and the status screen's gem cells), sockets and
// the gem level gauge.
Canvas Gems() {
  Canvas c(kBtlTexSizes[8].width, kBtlTexSizes[8].height);
  const Colour hues[8] = {Rgb(230, 60, 50),  Rgb(60, 200, 110), Rgb(245, 150, 40), Rgb(235, 110, 200),
                          Rgb(70, 130, 240), Rgb(250, 225, 80), Rgb(150, 90, 230), Rgb(60, 200, 210)};
  for (int32_t part = 66; part <= 103; ++part) {
    const Box cell = PartBox(part);
    // Rows of 24: gems 1 to 8 (lists 0 and 1), 9 to 15 (lists 0 and 1), 16 to 23.
    const int row = (int)(cell.t / 24), column = (int)(cell.l / 24);
    const int gem = row < 2 ? column : row < 4 ? 8 + column : 15 + column;
    const bool round = row == 1 || row == 3;  // list 1: a round cut
    const Colour col = hues[gem % 8];
    const V2 m = cell.Centre();
    const Paint body = VerticalGradient(m.y - 9, Mix(col, kWhite, 0.55f), m.y + 9, Mix(col, kInk, 0.35f));
    if (round) {
      c.Outlined(cell, Circle(m, 8.5f), body, 1.2f, kInk);
      c.Fill(cell, Circle(m + V2{0, -1}, 4.5f), Mix(col, kWhite, 0.35f));
    } else {
      c.Outlined(cell, Polygon({m + V2{-5, -8}, m + V2{5, -8}, m + V2{9.5f, -2.5f}, m + V2{0, 9.5f}, m + V2{-9.5f, -2.5f}}),
                 body, 1.2f, kInk);
      c.Fill(cell, Polygon({m + V2{-3, -6}, m + V2{3, -6}, m + V2{5, -2.5f}, m + V2{0, 1.5f}, m + V2{-5, -2.5f}}),
             Mix(col, kWhite, 0.35f));
    }
    c.Fill(cell, Ellipse(m + V2{-3, -4.5f}, 1.8f, 1.1f), Rgb(255, 255, 255, 220));  // the gleam
  }
  for (int free = 0; free < 2; ++free) {
    const Box cell{(float)(kFixedSocket.left + free * kFreeSocketShift), (float)kFixedSocket.top,
                   (float)(kFixedSocket.right + free * kFreeSocketShift), (float)kFixedSocket.bottom};
    const Colour metal = free ? Rgb(230, 190, 90) : Rgb(170, 180, 200);
    c.Fill(cell, RoundBox(cell.Inset(0.5f), 5), Gradient(cell, Mix(metal, kWhite, 0.4f), Mix(metal, kInk, 0.4f)));
    c.Fill(cell, RoundBox(cell.Inset(4), 3), Rgb(12, 14, 28, 240));
    c.Fill(cell, Ring(cell.Centre(), 9, 0.8f), Mix(metal, kInk, 0.2f));
  }
  const Box frame{(float)kGaugeFrame.left, (float)kGaugeFrame.top, (float)kGaugeFrame.right, (float)kGaugeFrame.bottom};
  c.Fill(frame, RoundBox(frame, 4), Rgb(200, 210, 235));
  c.Fill(frame, RoundBox(frame.Inset(1), 3), Rgb(10, 12, 24, 235));
  const Box fill{(float)kGaugeFillLeft, (float)kGaugeFillTop, (float)(kGaugeFillLeft + kGaugeFillWidth),
                 (float)kGaugeFillBottom};
  c.Fill(fill, RoundBox(fill, 0), Gradient(fill, Rgb(255, 240, 150), Rgb(230, 140, 30)));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hudart FOLDER\n");
    return 2;
  }
  const Canvas pictures[9] = {Gauges(), Wheel(), ElementIcons(), MemberIcons(), Conditions(),
                              Figures(), Combo(), Cursor(),       Gems()};
  bool ok = true;
  for (int i = 0; i < 9; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/btltex%02d.png", i);
    ok = pictures[i].Write(argv[1] + std::string(name)) && ok;
  }
  return ok ? 0 : 1;
}
