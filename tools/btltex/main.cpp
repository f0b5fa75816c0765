// btltex FOLDER: draws the demo game's battle HUD pictures btltex00.png .. btltex08.png into
// FOLDER (the picture folder "bmp"). Every cell the HUD cuts from them gets its own flat colour
// (btltex_cells.h): the 111 parts of the battle UI part table, the digits of the HUD's and the
// damage figures' digit sheets (with the gauges' separator glyph), and the cells the panels cut:
// gauge bars, faces, the status wheel and its highlights, the combo counter's digits, the status
// screen's gem sockets and level gauge. Fails when two different cells overlap or share a
// colour, so that each cell can be told by its colour.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "battleview/hud/draw_something.h"
#include "battleview/objects/battle_part.h"
#include "tools/btltex/btltex_cells.h"

namespace {

struct Cell {
  int texture;
  int left, top, right, bottom;
};

std::vector<Cell> g_cells;

void AddCell(int texture, float l, float t, float r, float b) {
  const Cell c{texture, (int)std::lround(l), (int)std::lround(t), (int)std::lround(r), (int)std::lround(b)};
  for (const Cell& o : g_cells)
    if (o.texture == c.texture && o.left == c.left && o.top == c.top && o.right == c.right && o.bottom == c.bottom)
      return;
  g_cells.push_back(c);
}

int TextureIndex(const char* name) {
  // "btltexNN"
  return (name[6] - '0') * 10 + (name[7] - '0');
}

void AddSheet(const DIGITSHEET& s, bool separator) {
  const int tex = TextureIndex(s.texture);
  for (int d = 0; d < 10; ++d) {
    const D3DXVECTOR2 c = d < s.perRow ? s.origin + s.step * (float)d
                                       : s.origin + s.step * (float)(d - s.perRow) + s.secondRow;
    AddCell(tex, c.x, c.y, c.x + s.glyph.x, c.y + s.glyph.y);
  }
  if (separator) {
    const D3DXVECTOR2 c = s.origin + s.spare;
    AddCell(tex, c.x, c.y, c.x + s.glyph.x, c.y + s.glyph.y);
  }
}

// The cells the HUD's panels cut from the pictures, beside the part table and the digit sheets.
struct Rect {
  int texture;
  float l, t, r, b;
};
const Rect kPanelCells[] = {
    // Unit info gauge: frame and fill.
    {0, 181, 124, 217, 131}, {0, 183, 142, 215, 145},
    // Party panel: HP and MP bars (frame, fill), the faces of records 1 to 6.
    {0, 1, 121, 85, 135}, {0, 91, 123, 171, 133}, {0, 1, 137, 85, 151}, {0, 91, 139, 171, 149},
    {0, 2, 154, 30, 182}, {0, 106, 154, 134, 182}, {0, 34, 154, 102, 182}, {0, 136, 154, 184, 182},
    {0, 0, 186, 66, 214}, {0, 190, 154, 238, 182},
    // Status panel: the wheel and the highlights of elements 1 to 5.
    {1, 0, 0, 144, 144}, {1, 152, 12, 212, 56}, {1, 148, 60, 192, 124}, {1, 140, 144, 208, 172},
    {1, 216, 12, 256, 76}, {1, 196, 88, 252, 140},
    // Combo counter: the digits of the targets row and of the hits row.
    {6, 0, 8, 80, 120}, {6, 80, 8, 144, 120}, {6, 144, 8, 224, 120}, {6, 224, 8, 304, 120},
    {6, 304, 8, 384, 120}, {6, 384, 8, 464, 120}, {6, 0, 136, 80, 248}, {6, 80, 136, 160, 248},
    {6, 160, 136, 240, 248}, {6, 240, 136, 320, 248},
    {6, 0, 256, 64, 336}, {6, 64, 256, 112, 336}, {6, 112, 256, 176, 336}, {6, 176, 256, 240, 336},
    {6, 240, 256, 304, 336}, {6, 304, 256, 368, 336}, {6, 368, 256, 432, 336}, {6, 432, 256, 496, 336},
    {6, 0, 340, 64, 420}, {6, 64, 340, 128, 420},
    // Status screen: the socket frames (fixed, free) and the gem level gauge (frame, fill).
    {8, 0, 136, 32, 168}, {8, 32, 136, 64, 168}, {8, 0, 192, 46, 208}, {8, 1, 217, 41, 227},
};

bool Overlap(const Cell& a, const Cell& b) {
  return a.texture == b.texture && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool WritePicture(const std::string& path, int w, int h, const std::vector<uint32_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)w;
  image.height = (png_uint_32)h;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "btltex: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: btltex FOLDER\n");
    return 2;
  }
  for (int id = 1; id < kBattlePartCount; ++id) {
    const BTLPART* p = GetBattlePart(id);
    if (p->texture) AddCell(TextureIndex(p->texture), p->source.left, p->source.top, p->source.right, p->source.bottom);
  }
  for (const DIGITSHEET& s : g_HudDigitSheets) AddSheet(s, true);
  AddSheet(g_DamageDigitSheetA, false);
  AddSheet(g_DamageDigitSheetB, false);
  for (const Rect& r : kPanelCells) AddCell(r.texture, r.l, r.t, r.r, r.b);

  bool ok = true;
  for (size_t i = 0; i < g_cells.size(); ++i)
    for (size_t j = i + 1; j < g_cells.size(); ++j)
      if (Overlap(g_cells[i], g_cells[j])) {
        const Cell& a = g_cells[i];
        const Cell& b = g_cells[j];
        std::fprintf(stderr, "btltex: cells (%d,%d,%d,%d) and (%d,%d,%d,%d) of btltex%02d overlap\n", a.left, a.top,
                     a.right, a.bottom, b.left, b.top, b.right, b.bottom, a.texture);
        ok = false;
      } else if (g_cells[i].texture == g_cells[j].texture &&
                 BtlTexCellColour(g_cells[i].texture, g_cells[i].left, g_cells[i].top, g_cells[i].right,
                                  g_cells[i].bottom) == BtlTexCellColour(g_cells[j].texture, g_cells[j].left,
                                                                         g_cells[j].top, g_cells[j].right,
                                                                         g_cells[j].bottom)) {
        std::fprintf(stderr, "btltex: two cells of btltex%02d have one colour\n", g_cells[i].texture);
        ok = false;
      }
  for (int tex = 0; tex < 9; ++tex) {
    const int w = kBtlTexSizes[tex].width, h = kBtlTexSizes[tex].height;
    std::vector<uint32_t> rgba((size_t)w * h, 0u);
    for (const Cell& c : g_cells) {
      if (c.texture != tex) continue;
      if (c.left < 0 || c.top < 0 || c.right > w || c.bottom > h) {
        std::fprintf(stderr, "btltex: cell (%d,%d,%d,%d) lies outside btltex%02d\n", c.left, c.top, c.right, c.bottom,
                     tex);
        ok = false;
        continue;
      }
      const uint32_t argb = BtlTexCellColour(tex, c.left, c.top, c.right, c.bottom);
      // Memory order R, G, B, A.
      const uint32_t px = (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16 | 0xFF000000u;
      for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) rgba[(size_t)y * w + x] = px;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/btltex%02d.png", tex);
    if (!WritePicture(argv[1] + std::string(name), w, h, rgba)) ok = false;
  }
  return ok ? 0 : 1;
}
