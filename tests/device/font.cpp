// D3DFont on the headless device: the ASCII glyph texture, the double-byte cell cache and its
// recycling, Japanese text drawn where the layout puts it, colour markup and clipping.
#include "device/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "platform/d3d9/d3d9_control.h"

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000u;

LOGFONTA MakeFont(LONG height, LONG weight, BYTE charset = SHIFTJIS_CHARSET) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = charset;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "IPAGothic");
  return lf;
}

// The n-th distinct kanji code (lead byte low, trail byte high) from lead bytes 0x89 on.
DWORD KanjiCode(int n) {
  int lead = 0x89 + n / 188;
  int t = n % 188;
  int trail = t < 63 ? 0x40 + t : 0x80 + (t - 63);
  return static_cast<DWORD>(lead) | (static_cast<DWORD>(trail) << 8);
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(D3D_CreateApplication());
    ASSERT_EQ(S_OK, g_D3DApplication->SetDevice(nullptr, &g_D3DPresentParameters, 0, D3DDEVTYPE_HAL,
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    // Drop the device's own bindings before the objects go.
    if (dev_) {
      dev_->SetStreamSource(0, nullptr, 0, 0);
      dev_->SetTexture(0, nullptr);
    }
    D3D_DestroyAllFonts();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
  }
  D3DFont* Make(const LOGFONTA& lf) {
    D3DFont* f = nullptr;
    EXPECT_EQ(S_OK, D3D_CreateFont(&f, &lf, 256));
    return f;
  }
  void BeginFrame() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  }
  void EndFrame() {
    dev_->EndScene();
    UINT w = 0, h = 0;
    ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, nullptr, &w, &h));
    px_.resize(static_cast<size_t>(w) * h);
    w_ = w;
    h_ = h;
    ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, px_.data(), &w, &h));
  }
  uint32_t At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
  // Lit pixels inside and outside a rectangle.
  void Count(const RECT& r, int* inside, int* outside) const {
    *inside = *outside = 0;
    for (UINT y = 0; y < h_; ++y)
      for (UINT x = 0; x < w_; ++x) {
        if (!At(x, y)) continue;
        const bool in = static_cast<LONG>(x) >= r.left && static_cast<LONG>(x) < r.right &&
                        static_cast<LONG>(y) >= r.top && static_cast<LONG>(y) < r.bottom;
        ++(in ? *inside : *outside);
      }
  }
  IDirect3DDevice9* dev_ = nullptr;
  std::vector<uint32_t> px_;
  UINT w_ = 0, h_ = 0;
};

TEST_F(FontTest, GlyphTextureDoublesUntilTheGlyphsFit) {
  struct Case {
    LONG height;
    UINT expected;  // 0: only "larger than 128"
  };
  for (const Case c : {Case{10, 128}, Case{40, 0}, Case{90, 0}}) {
    D3DFont* f = Make(MakeFont(c.height, FW_NORMAL, ANSI_CHARSET));
    ASSERT_NE(nullptr, f->m_pTexture);
    const UINT size = f->m_pTexture->GetWidth();
    EXPECT_EQ(size, f->m_pTexture->GetHeight());
    if (c.expected) {
      EXPECT_EQ(c.expected, size);
    }
    // The size is the first power of two from 128 at which the layout fits.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&f->m_LogFont);
    HFONT old = SelectObject(dc, font);
    EXPECT_EQ(S_OK, f->LayoutGlyphs(dc, size, size, FALSE)) << c.height;
    if (size > 128) {
      EXPECT_EQ(D3DERR_MOREDATA, f->LayoutGlyphs(dc, size / 2, size / 2, FALSE));
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    for (int i = 0; i < D3DFONT_GLYPH_COUNT; ++i) {
      const RECT& r = f->m_pGlyphRects[i];
      EXPECT_LE(static_cast<UINT>(r.right), size);
      EXPECT_LE(static_cast<UINT>(r.bottom), size);
    }
    char name[64] = {};
    EXPECT_EQ(std::string("ANSI:IPAGothic(") + std::to_string(c.height) + ")",
              f->m_pTexture->GetName(name));
    EXPECT_EQ(nullptr, f->m_pCacheTexture);
    delete f;
  }
}

TEST_F(FontTest, BoldTwentyPixelShiftJisFontDrawsJapaneseWhereTheLayoutPutsIt) {
  D3DFont* f = Make(MakeFont(20, FW_BOLD));
  ASSERT_NE(nullptr, f->m_pCacheTexture);
  EXPECT_EQ(21u, f->m_CellWidth);
  EXPECT_EQ(20u, f->m_CellHeight);
  EXPECT_EQ(144u, f->m_CellCount);
  char name[64] = {};
  EXPECT_STREQ("SJIS:IPAGothic(20)", f->m_pCacheTexture->GetName(name));

  // "Nihongo" (three kanji) then a line feed and "A": cells of 21 pixels, the next line one
  // space-glyph height further down.
  BeginFrame();
  ASSERT_EQ(S_OK, f->Draw(100, 100, "\x93\xFA\x96\x7B\x8C\xEA\nA", nullptr));
  EndFrame();
  const int lineStep = f->m_pGlyphRects[0].bottom - f->m_pGlyphRects[0].top;
  int in = 0, out = 0;
  for (int i = 0; i < 3; ++i) {
    Count(RECT{100 + 21 * i, 100, 121 + 21 * i, 120}, &in, &out);
    EXPECT_GT(in, 40) << "glyph " << i;
  }
  const RECT& a = f->m_pGlyphRects['A' - 32];
  Count(RECT{100, 100 + lineStep, 100 + (a.right - a.left), 100 + lineStep + (a.bottom - a.top)}, &in, &out);
  EXPECT_GT(in, 10) << "A on the second line";
  Count(RECT{100, 100, 163, 100 + lineStep + (a.bottom - a.top)}, &in, &out);
  EXPECT_EQ(0, out) << "nothing outside the laid-out cells";
}

// The menu windows' font: 20 pixels, bold, Shift-JIS, drawn as the menu windows draw their
// rows: a pass that darkens by the glyphs' colour, then one that adds it (neither looks at a
// texel's alpha, so any texel a glyph touches shows as full ink). Read back from the screen,
// an "m" keeps its two counters open, a full stop ends on the row the letters end on, and every
// glyph shows its own ink only (a glyph texture whose rows touch must not carry one glyph into
// another).
TEST_F(FontTest, MenuFontKeepsLettersApartAndTheFullStopOnTheLine) {
  const LOGFONTA lf = MakeFont(20, FW_BOLD);
  D3DFont* f = Make(lf);
  const int advance = static_cast<int>((f->m_CellWidth + 1) / 2);
  auto draw = [this, f](const char* text) {
    BeginFrame();
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    f->SetColor(0xFFFFFFFFu);
    ASSERT_EQ(S_OK, f->Draw(100, 100, text, nullptr));
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(S_OK, f->Draw(100, 100, text, nullptr));
    EndFrame();
  };
  auto bright = [this](int x, int y) { return (At(x, y) & 0xFF) >= 0x80; };
  auto lowestBright = [&](int from, int to) {
    for (int y = 140; y >= 100; --y)
      for (int x = from; x < to; ++x)
        if (bright(x, y)) return y;
    return -1;
  };

  draw("m");
  int top = -1, bottom = -1;
  for (int y = 100; y < 120; ++y)
    for (int x = 100; x < 100 + advance; ++x)
      if (bright(x, y)) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GT(bottom, top);
  int runs = 0;
  bool in = false;
  for (int x = 100; x < 100 + advance; ++x) {
    const uint32_t v = At(x, (top + 2 * bottom) / 3) & 0xFF;
    if (v >= 0x80 && !in) ++runs;
    in = v >= 0x80 || (in && v >= 0x40);
  }
  EXPECT_EQ(3, runs) << "three stems, two open counters";

  draw("E.");
  const int line = lowestBright(100, 100 + advance);
  ASSERT_GT(line, 100);
  EXPECT_EQ(line, lowestBright(100 + advance, 100 + 2 * advance));

  // Each glyph alone, against the same glyph drawn by the system into a bitmap of its own.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectA(&lf);
  HFONT oldFont = SelectObject(dc, font);
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 32;
  bi.bmiHeader.biHeight = -32;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, bitmap);
  HBITMAP oldBitmap = SelectObject(dc, bitmap);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  const uint32_t* own = static_cast<const uint32_t*>(bits);
  for (char ch = 33; ch <= 126; ++ch) {
    std::memset(bits, 0, 32 * 32 * 4);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, nullptr, &ch, 1, nullptr);
    const char text[2] = {ch, 0};
    draw(text);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if ((At(100 + x, 100 + y) & 0xFF) >= 0x40) {
          EXPECT_GE(own[y * 32 + x] & 0xFF, 0x80u) << "'" << ch << "' lights " << x << "," << y;
        }
  }
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteObject(font);
  DeleteDC(dc);
}

TEST_F(FontTest, TextWidthIsHowFarDrawsPenGoes) {
  D3DFont* sjis = Make(MakeFont(16, FW_BOLD));  // cells of 17, single bytes 9
  D3DFont* ansi = Make(MakeFont(20, FW_NORMAL, ANSI_CHARSET));
  const int wide = ansi->m_pGlyphRects['W' - 32].right - ansi->m_pGlyphRects['W' - 32].left;
  struct Case {
    D3DFont* font;
    const char* text;
    int width;
  };
  const Case cases[] = {
      {sjis, "", 0},
      {sjis, "EXP.", 36},
      {sjis, "\x89\xCE\x89\xCE", 34},
      {sjis, "[FF0000]Hi[]!", 27},            // markup takes no room
      {sjis, "ab\nabcd\nc", 36},             // the widest line
      {sjis, "\\[x", 18},                     // a quoted bracket is drawn
      {ansi, "WW", 2 * wide},
      {ansi, "W\x89\xCE", wide},              // no cells: a double-byte character takes none
  };
  for (const Case& c : cases) EXPECT_EQ(c.width, c.font->GetTextWidth(c.text)) << c.text;
}

TEST_F(FontTest, CacheRecyclesTheCellRenderedLongestAgo) {
  D3DFont* f = Make(MakeFont(20, FW_BOLD));
  const RECT clip = {0, 0, 800, 600};
  BeginFrame();
  for (int n = 0; n < 144; ++n) ASSERT_EQ(S_OK, f->DrawGlyph(0, 0, KanjiCode(n), 0xFFFFFFFFu, &clip));
  for (DWORD i = 0; i < 144; ++i) EXPECT_EQ(KanjiCode(static_cast<int>(i)), f->m_pCells[i].code);
  // Drawing the first character again finds its cell and keeps its age.
  const DWORD age0 = f->m_pCells[0].age;
  ASSERT_EQ(S_OK, f->DrawGlyph(0, 0, KanjiCode(0), 0xFFFFFFFFu, &clip));
  EXPECT_EQ(age0, f->m_pCells[0].age);
  // The 145th character still replaces it: rendered first, whatever was drawn since.
  ASSERT_EQ(S_OK, f->DrawGlyph(0, 0, KanjiCode(144), 0xFFFFFFFFu, &clip));
  EXPECT_EQ(KanjiCode(144), f->m_pCells[0].code);
  EXPECT_EQ(static_cast<DWORD>(D3DFONT_CELL_AGE), f->m_pCells[0].age);
  EXPECT_EQ(KanjiCode(1), f->m_pCells[1].code);
  ASSERT_EQ(S_OK, f->DrawGlyph(0, 0, KanjiCode(145), 0xFFFFFFFFu, &clip));
  EXPECT_EQ(KanjiCode(145), f->m_pCells[1].code);
  EndFrame();
}

// A cell cache whose side is not a power of two (200: 9 x 10 cells of 21 x 20) lays out its
// cells by its own size and draws every cached glyph as a 256 cache does.
TEST_F(FontTest, ACacheWhoseSideIsNotAPowerOfTwoDrawsItsGlyphsAsA256CacheDoes) {
  const RECT clip = {0, 0, 800, 600};
  std::vector<uint32_t> pictures[2];
  const int caches[2] = {256, 200};
  for (int k = 0; k < 2; ++k) {
    D3DFont* f = nullptr;
    const LOGFONTA lf = MakeFont(20, FW_BOLD);
    ASSERT_EQ(S_OK, D3D_CreateFont(&f, &lf, caches[k]));
    ASSERT_NE(nullptr, f->m_pCacheTexture);
    EXPECT_EQ(static_cast<UINT>(caches[k]), f->m_pCacheTexture->GetWidth());
    if (k == 1) {
      ASSERT_EQ(90u, f->m_CellCount);
    }
    // Ninety kanji, the small cache's every cell, in rows of 30.
    BeginFrame();
    for (int n = 0; n < 90; ++n)
      ASSERT_EQ(S_OK, f->DrawGlyph(10 + (n % 30) * 24, 10 + (n / 30) * 24, KanjiCode(n), 0xFFFFFFFFu, &clip));
    EndFrame();
    if (k == 1) {
      // Cells run 9 to a row of the 200-texel side.
      const RECT& tenth = f->m_pCells[9].rect;
      const RECT& last = f->m_pCells[89].rect;
      EXPECT_EQ(0, tenth.left);
      EXPECT_EQ(20, tenth.top);
      EXPECT_EQ(168, last.left);
      EXPECT_EQ(180, last.top);
      EXPECT_EQ(200, last.bottom);
    }
    pictures[k] = px_;
    delete f;
  }
  int lit = 0;
  for (uint32_t p : pictures[0]) lit += (p & 0xFFFFFF) ? 1 : 0;
  EXPECT_GT(lit, 90 * 40);
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(FontTest, ColourMarkup) {
  D3DFont* f = Make(MakeFont(20, FW_NORMAL, ANSI_CHARSET));
  f->SetColor(0xFFFFFFFFu);
  struct Case {
    const char* text;
    uint32_t expect[3];  // colour of the strongest pixel of each of the three glyphs
  };
  const Case cases[] = {
      {"A[00FF00]B[]C", {0xFFFFFF, 0x00FF00, 0xFFFFFF}},
      {"[FF0000]A[ff]B[0000ff]C", {0xFF0000, 0x0000FF, 0x0000FF}},
      {"\\[AB", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    BeginFrame();
    ASSERT_EQ(S_OK, f->Draw(10, 10, c.text, nullptr));
    EndFrame();
    // Glyph boxes from the layout: the three visible characters in order.
    std::string shown;
    for (const char* p = c.text; *p;) {
      if (*p == '[') {
        while (*p && *p != ']') ++p;
        if (*p) ++p;
        continue;
      }
      if (*p == '\\') ++p;
      shown += *p++;
    }
    ASSERT_EQ(3u, shown.size()) << c.text;
    int x = 10;
    for (int g = 0; g < 3; ++g) {
      const RECT& r = f->m_pGlyphRects[shown[g] - 32];
      uint32_t best = 0;
      int bestSum = -1;
      for (int yy = 10; yy < 10 + (r.bottom - r.top); ++yy)
        for (int xx = x; xx < x + (r.right - r.left); ++xx) {
          const uint32_t p = At(xx, yy);
          const int sum = (p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF);
          if (sum > bestSum) {
            bestSum = sum;
            best = p;
          }
        }
      EXPECT_EQ(c.expect[g], best) << c.text << " glyph " << g;
      x += r.right - r.left;
    }
  }
  // A colour with an alpha byte keeps it: half-transparent red over black.
  BeginFrame();
  ASSERT_EQ(S_OK, f->Draw(10, 10, "[80FF0000]I", nullptr));
  EndFrame();
  uint32_t brightest = 0;
  for (int yy = 10; yy < 30; ++yy)
    for (int xx = 10; xx < 30; ++xx) brightest = std::max(brightest, At(xx, yy) >> 16);
  EXPECT_NEAR(0x80, static_cast<int>(brightest), 3);
  // Markup or a backslash at the very end stops at the end of the text.
  for (const char* t : {"A[", "A[12", "A\\", "[", "\\"}) EXPECT_EQ(S_OK, f->Draw(0, 0, t, nullptr)) << t;
}

TEST_F(FontTest, ClippingAndPlacesOffTheTarget) {
  D3DFont* f = Make(MakeFont(20, FW_NORMAL));
  BeginFrame();
  ASSERT_EQ(S_OK, f->Draw(900, 10, "\x93\xFA", nullptr));  // beyond the 800-pixel target
  ASSERT_EQ(S_OK, f->Draw(10, 700, "\x93\xFA", nullptr));
  EndFrame();
  int in = 0, out = 0;
  Count(RECT{0, 0, 0, 0}, &in, &out);
  EXPECT_EQ(0, out);

  // A glyph half outside the clip rectangle is cut at the edge, its texels cut alike.
  BeginFrame();
  ASSERT_EQ(S_OK, f->Draw(100, 100, "\x93\xFA", nullptr));
  EndFrame();
  std::vector<uint32_t> whole = px_;
  const RECT clip = {0, 0, 110, 600};
  BeginFrame();
  ASSERT_EQ(S_OK, f->Draw(100, 100, "\x93\xFA", &clip));
  EndFrame();
  Count(RECT{100, 100, 110, 120}, &in, &out);
  EXPECT_GT(in, 5);
  EXPECT_EQ(0, out);
  for (int y = 100; y < 120; ++y)
    for (int x = 100; x < 110; ++x) EXPECT_EQ(whole[y * w_ + x] & 0xFFFFFF, At(x, y)) << x << "," << y;
}

TEST_F(FontTest, HeightsOfZeroOrBelowStillMakeCells) {
  for (LONG h : {0L, -20L}) {
    D3DFont* f = Make(MakeFont(h, FW_NORMAL));
    EXPECT_GT(f->m_CellWidth, 0u) << h;
    EXPECT_GT(f->m_CellCount, 0u) << h;
    BeginFrame();
    EXPECT_EQ(S_OK, f->Draw(10, 10, "\x93\xFA", nullptr));
    EndFrame();
    delete f;
  }
  EXPECT_TRUE(g_D3DFontList.empty());  // both deleted by their owner
}

}  // namespace
