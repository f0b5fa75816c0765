// The HUD art's lettering: digits, capitals and a few signs drawn as strokes of round pens in
// a unit box, so that one drawing serves the 12 x 18 gauge digits and the 80 x 112 combo
// digits alike. Text is laid out left to right from its glyphs' boxes.
#pragma once
#include <string>
#include <vector>

#include "tools/hudart/canvas.h"

namespace hudart {

// The strokes of the text with its glyph boxes `height` pixels high, each `widthRatio` x
// `height` wide and `gap` x `height` apart, the first box's top-left corner at `at`. A
// character without a drawing leaves its place empty.
std::vector<std::vector<V2>> TextLines(const std::string& text, V2 at, float height, float widthRatio, float gap);

// The width that TextLines gives the text (from the first box's left to the last one's right).
float TextWidth(const std::string& text, float height, float widthRatio, float gap);

// Lettering in a box: the text centred in it at the glyph height, drawn with a pen of the half
// width, in the paint over an outline of `outline` pixels.
void Letter(Canvas& c, const Box& clip, const Box& in, const std::string& text, float height, float widthRatio,
            float gap, float pen, const Paint& paint, float outline, Colour outlineColour);

}  // namespace hudart
