// The demo game's battle HUD pictures, made by their part of the demo build with the project's
// HUD art tool, read back as the HUD cuts them: every cut-out the HUD draws holds a picture,
// the ten digits of every sheet and table look different, and a figure's digits, each drawn
// over the one before it, leave each other's bright fill whole (only dark outlines lie where
// the next digit's cell begins).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "battleview/hud/combo_counter.h"
#include "battleview/hud/disp_unit_info.h"
#include "battleview/hud/draw_something.h"
#include "battleview/hud/party_panel.h"
#include "battleview/hud/status_panel.h"
#include "battleview/objects/battle_part.h"
#include "support/game_folder.h"
#include "support/picture_compare.h"

namespace {

// One picture as 0xAARRGGBB words.
struct Sheet {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[(size_t)y * width + x]; }
};

int Texture(const char* name) { return (name[6] - '0') * 10 + (name[7] - '0'); }

struct Cut {
  int texture;
  int l, t, r, b;
};
Cut CutOf(const char* texture, float l, float t, float r, float b) {
  return {Texture(texture), (int)l, (int)t, (int)r, (int)b};
}
Cut CutOf(const char* texture, const FRECT& r) { return CutOf(texture, r.left, r.top, r.right, r.bottom); }
Cut DigitOf(const DIGITSHEET& s, int d) {
  const D3DXVECTOR2 c =
      d < s.perRow ? s.origin + s.step * (float)d : s.origin + s.step * (float)(d - s.perRow) + s.secondRow;
  return CutOf(s.texture, c.x, c.y, c.x + s.glyph.x, c.y + s.glyph.y);
}

bool Visible(uint32_t p) { return (p >> 24) != 0; }
// The light fill of a glyph, as against its dark outline (the brightest channel).
bool Bright(uint32_t p) {
  return Visible(p) && std::max({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu}) >= 96u;
}

class DemoHud : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new GameFolder();
    const char* tools = std::getenv("KARVO_TOOLS");
    ASSERT_NE(tools, nullptr) << "KARVO_TOOLS names the tools folder";
    const std::string command = std::string("mkdir -p '") + folder_->Root() + "/bmp' && TOOLS='" + tools + "' SRC='" +
                                KARVO_SOURCE_DIR + "/tools/demo' OUT='" + folder_->Root() +
                                "' bash -c 'set -euo pipefail; source \"$SRC/parts/76-battlehud.sh\"'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (int i = 0; i < 9; ++i) {
      const std::string path = folder_->Linux("bmp/btltex0" + std::to_string(i) + ".png");
      ASSERT_TRUE(picture_compare::ReadPngAs(path, PNG_FORMAT_BGRA, &sheets_[i].px, &sheets_[i].width,
                                             &sheets_[i].height))
          << path;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static int Count(const Cut& c, const std::function<bool(uint32_t)>& test) {
    const Sheet& s = sheets_[c.texture];
    int n = 0;
    for (int y = c.t; y < c.b; ++y)
      for (int x = c.l; x < c.r; ++x) n += test(s.At(x, y)) ? 1 : 0;
    return n;
  }
  // The pixels in which two cuts of one size differ.
  static int Differing(const Cut& a, const Cut& b) {
    int n = 0;
    for (int y = 0; y < a.b - a.t; ++y)
      for (int x = 0; x < a.r - a.l; ++x)
        n += sheets_[a.texture].At(a.l + x, a.t + y) != sheets_[b.texture].At(b.l + x, b.t + y) ? 1 : 0;
    return n;
  }
  // The first column of a cut from which on its glyph has no bright pixel.
  static int BrightEnd(const Cut& c) {
    int end = 0;
    for (int y = c.t; y < c.b; ++y)
      for (int x = c.l; x < c.r; ++x)
        if (Bright(sheets_[c.texture].At(x, y))) end = std::max(end, x - c.l + 1);
    return end;
  }

  static GameFolder* folder_;
  static Sheet sheets_[9];
};
GameFolder* DemoHud::folder_ = nullptr;
Sheet DemoHud::sheets_[9];

const DIGITSHEET* const kSheets[] = {&g_HudDigitSheets[0], &g_HudDigitSheets[2], &g_HudDigitSheets[3],
                                     &g_DamageDigitSheetA, &g_DamageDigitSheetB};

TEST_F(DemoHud, EveryCutTheHudDrawsHoldsAPicture) {
  std::vector<std::pair<std::string, Cut>> cuts;
  for (int32_t id = 1; id < kBattlePartCount; ++id) {
    const BTLPART* p = GetBattlePart(id);
    cuts.push_back({"part " + std::to_string(id), CutOf(p->texture, p->source)});
  }
  for (const DIGITSHEET* s : kSheets)
    for (int d = 0; d < 10; ++d) cuts.push_back({std::string(s->texture) + " digit " + std::to_string(d), DigitOf(*s, d)});
  for (const DIGITSHEET* s : {&g_HudDigitSheets[0], &g_HudDigitSheets[2], &g_HudDigitSheets[3]}) {
    const D3DXVECTOR2 o = s->origin + s->spare;
    cuts.push_back({"separator", CutOf(s->texture, o.x, o.y, o.x + s->glyph.x, o.y + s->glyph.y)});
  }
  for (int row = 0; row < 2; ++row)
    for (int d = 0; d < 10; ++d)
      cuts.push_back({"combo digit " + std::to_string(d), CutOf(g_ComboDigitTables[row].texture, g_ComboDigitTables[row].digits[d])});
  for (const BARSTYLE* bar : {&g_PartyHpBar, &g_PartyMpBar, &g_UnitInfoGaugeStyle}) {
    cuts.push_back({"bar frame", CutOf(bar->texture, bar->frame)});
    cuts.push_back({"bar fill", CutOf(bar->texture, bar->fill)});
  }
  for (int id = 1; id < kPartyFaceCount; ++id)
    cuts.push_back({"face " + std::to_string(id),
                    CutOf("btltex00", kPartyFaces[id][0], kPartyFaces[id][1], kPartyFaces[id][2], kPartyFaces[id][3])});
  cuts.push_back({"wheel", CutOf("btltex01", 0, 0, kStatusPanelSize, kStatusPanelSize)});
  for (const auto& h : kStatusHighlights) cuts.push_back({"highlight", CutOf("btltex01", h[0], h[1], h[2], h[3])});
  for (const auto& [what, c] : cuts) {
    SCOPED_TRACE(what);
    const int area = (c.r - c.l) * (c.b - c.t);
    ASSERT_GT(area, 0);
    EXPECT_GE(Count(c, Visible) * 8, area) << "an eighth of the cut at least";
  }
  // A bar's fill is drawn edge to edge (a shorter ratio cuts it anywhere).
  for (const BARSTYLE* bar : {&g_PartyHpBar, &g_PartyMpBar, &g_UnitInfoGaugeStyle}) {
    const Cut c = CutOf(bar->texture, bar->fill);
    EXPECT_EQ(Count(c, Visible), (c.r - c.l) * (c.b - c.t));
  }
}

TEST_F(DemoHud, TheTenDigitsOfEverySheetLookDifferent) {
  for (const DIGITSHEET* s : kSheets)
    for (int a = 0; a < 10; ++a)
      for (int b = a + 1; b < 10; ++b) EXPECT_GE(Differing(DigitOf(*s, a), DigitOf(*s, b)), 10) << a << " " << b;
  for (int row = 0; row < 2; ++row)
    for (int a = 0; a < 10; ++a)
      for (int b = a + 1; b < 10; ++b) {
        const FRECT& ra = g_ComboDigitTables[row].digits[a];
        const FRECT& rb = g_ComboDigitTables[row].digits[b];
        if (ra.right - ra.left != rb.right - rb.left) continue;  // cuts of other widths differ anyway
        EXPECT_GE(Differing(CutOf("btltex06", ra), CutOf("btltex06", rb)), 100) << a << " " << b;
      }
}

TEST_F(DemoHud, TheNextDigitOfAFigureCoversNoFill) {
  // A sheet's digit is drawn `pitch` pixels after the one before, over it: that one's fill
  // ends before.
  for (const DIGITSHEET* s : kSheets)
    for (int d = 0; d < 10; ++d) {
      const Cut c = DigitOf(*s, d);
      EXPECT_GT(BrightEnd(c), 0) << s->texture << " " << d;
      EXPECT_LE(BrightEnd(c), (int)s->pitch) << s->texture << " " << d;
    }
  // A table's digit is drawn its width plus the (negative) spacing after the one before.
  for (int row = 0; row < 2; ++row)
    for (int d = 0; d < 10; ++d) {
      const DIGITTABLE& t = g_ComboDigitTables[row];
      const Cut c = CutOf(t.texture, t.digits[d]);
      EXPECT_GT(BrightEnd(c), 0) << row << " " << d;
      EXPECT_LE(BrightEnd(c), (int)(t.digits[d].right - t.digits[d].left + t.spacing)) << row << " " << d;
    }
}

}  // namespace
