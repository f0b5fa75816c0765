/*
 * Builds the battle HUD's part table once, on the first lookup, and answers parts by id. The
 * BTLPART constructors delegate down to the four-argument one: a part without a size gets the
 * 24x24 default and a part without a hotspot is centred. PartTable's helpers (Run, Part, Centred,
 * Spot) fill entries 1 to 111 in its constructor. Entry 0 keeps the empty constructor, and
 * GetBattlePart answers entry 0 for any id outside the table.
 */
#include "battleview/objects/battle_part.h"

#include <initializer_list>

// Defined in this order in this file, so the hotspot is computed from the size.
const D3DXVECTOR2 g_BattlePartDefaultSize(24.0f, 24.0f);
// With the 24x24 default size the default hotspot is (-12, -12), so an ordinary part is centred on
// its anchor.
const D3DXVECTOR2 g_BattlePartDefaultHotspot(-g_BattlePartDefaultSize.x / 2.0f, -g_BattlePartDefaultSize.y / 2.0f);

// The empty entry has a null texture, a zero source rectangle and no hotspot offset.
BTLPART::BTLPART() : texture(nullptr), source(), hotspot(0.0f, 0.0f) {}

BTLPART::BTLPART(const char* tex, const D3DXVECTOR2& position)
    : BTLPART(tex, position, g_BattlePartDefaultSize, g_BattlePartDefaultHotspot) {}

// For example, Centred(22, kTex04, 64, 128, 32, 24) gives source (64, 128)-(96, 152) and hotspot
// (-16, -12).
BTLPART::BTLPART(const char* tex, const D3DXVECTOR2& position, const D3DXVECTOR2& size)
    : BTLPART(tex, position, size, D3DXVECTOR2(-size.x / 2.0f, -size.y / 2.0f)) {}

BTLPART::BTLPART(const char* tex, const D3DXVECTOR2& position, const D3DXVECTOR2& size, const D3DXVECTOR2& spot)
    : texture(tex), source(position.x, position.y, position.x + size.x, position.y + size.y), hotspot(spot) {}

namespace {

const char kTex02[] = "btltex02";
const char kTex03[] = "btltex03";
const char kTex04[] = "btltex04";
const char kTex05[] = "btltex05";
const char kTex06[] = "btltex06";
const char kTex07[] = "btltex07";
const char kTex08[] = "btltex08";

struct PartTable {
  BTLPART entries[kBattlePartCount];

  // Default parts a..b in a row: x advances by 24 per id from (x, y).
  void Run(int32_t a, int32_t b, const char* tex, float x, float y) {
    // Run(3, 4, kTex03, 0, 24) puts part 3 at (0, 24) and part 4 at (24, 24), all in one row.
    for (int32_t id = a; id <= b; ++id) entries[id] = BTLPART(tex, D3DXVECTOR2(x + 24.0f * (float)(id - a), y));
  }
  void Part(int32_t id, const char* tex, float x, float y) { entries[id] = BTLPART(tex, D3DXVECTOR2(x, y)); }
  void Centred(int32_t id, const char* tex, float x, float y, float w, float h) {
    entries[id] = BTLPART(tex, D3DXVECTOR2(x, y), D3DXVECTOR2(w, h));
  }
  void Spot(int32_t id, const char* tex, float x, float y, float w, float h, float hx, float hy) {
    entries[id] = BTLPART(tex, D3DXVECTOR2(x, y), D3DXVECTOR2(w, h), D3DXVECTOR2(hx, hy));
  }

  PartTable() {
    Part(1, kTex03, 0, 0);
    Part(2, kTex03, 48, 24);
    Run(3, 4, kTex03, 0, 24);
    Part(5, kTex03, 48, 0);
    Part(6, kTex03, 24, 0);
    Part(7, kTex02, 68, 36);
    Part(8, kTex02, 4, 4);
    Part(9, kTex02, 36, 4);
    Part(10, kTex02, 68, 4);
    Part(11, kTex02, 4, 36);
    Part(12, kTex02, 36, 36);
    // A hotspot of (-32, -32) on a 64x32 cut-out puts the anchor at the middle of its bottom edge
    // rather than its centre.
    Spot(13, kTex05, 56, 52, 64, 32, -32, -32);
    Spot(14, kTex06, 144, 352, 144, 64, -4, -56);
    Spot(15, kTex06, 304, 348, 136, 76, -4, -68);
    Spot(16, kTex07, 0, 4, 37, 28, 0, -28);
    Part(17, kTex04, 0, 0);
    Part(18, kTex04, 48, 0);
    Part(19, kTex04, 144, 0);
    Part(20, kTex04, 24, 0);
    Part(21, kTex04, 96, 0);
    Centred(22, kTex04, 64, 128, 32, 24);
    Centred(23, kTex04, 96, 128, 48, 24);
    Centred(24, kTex04, 148, 128, 44, 24);
    Centred(25, kTex04, 0, 152, 48, 24);
    Centred(26, kTex04, 48, 152, 48, 24);
    Centred(27, kTex04, 100, 152, 60, 24);
    Centred(28, kTex04, 164, 152, 60, 24);
    Centred(29, kTex04, 64, 184, 32, 24);
    Centred(30, kTex04, 96, 184, 48, 24);
    Centred(31, kTex04, 148, 184, 44, 24);
    Centred(32, kTex04, 0, 208, 48, 24);
    Centred(33, kTex04, 48, 208, 48, 24);
    Centred(34, kTex04, 100, 208, 60, 24);
    Centred(35, kTex04, 164, 208, 60, 24);
    // 36, 42, 48, 54 and 60 show one cell; 42 is the end of the run 37-42.
    Run(37, 42, kTex04, 96, 24);
    Run(43, 47, kTex04, 96, 48);
    Run(49, 53, kTex04, 0, 232);
    Run(55, 59, kTex04, 120, 232);
    // These ids lie outside every Run, so the order of this loop among the Runs does not matter;
    // the last cell of Run(37, 42) lands on (216, 24) as well.
    for (int32_t id : {36, 48, 54, 60}) Part(id, kTex04, 216, 24);
    Run(61, 64, kTex04, 144, 72);
    Part(65, kTex04, 216, 48);
    Run(66, 73, kTex08, 0, 0);
    Run(74, 80, kTex08, 0, 48);
    Run(81, 88, kTex08, 0, 24);
    Run(89, 95, kTex08, 0, 72);
    Run(96, 103, kTex08, 0, 96);
    Part(104, kTex02, 0, 80);
    Run(105, 109, kTex02, 0, 104);
    Part(110, kTex04, 120, 0);
    Spot(111, kTex04, 200, 96, 56, 40, -28, -36);
  }
};

}  // namespace

const BTLPART* GetBattlePart(int32_t id) {
  // This function-local static is built on the first call (C++ guarantees a single initialisation)
  // and lives until program exit.
  static const PartTable table;
  // Ids -1 or 112, for example, both answer the empty entry 0.
  return &table.entries[id >= 0 && id < kBattlePartCount ? id : 0];
}
