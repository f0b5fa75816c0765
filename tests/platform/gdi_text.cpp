// The GDI stand-in: font choice with the Japanese fallback, text extents and text drawn into
// 32-bit DIB sections (orientation, background cell, colours, one-bit quality, Shift-JIS), and
// FreeType and fontconfig opened only when the first font needs them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"

namespace {

// Whether a library is in the process, looked at before any test runs.
bool Loaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}
const bool kFreeTypeAtStart = Loaded("libfreetype.so.6");
const bool kFontconfigAtStart = Loaded("libfontconfig.so.1");

LOGFONTA MakeFont(LONG height, LONG weight, const char* face, BYTE quality = DEFAULT_QUALITY) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = quality;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// A memory context with a 32-bit DIB of w x h (bottom-up unless topDown) and a font.
struct Canvas {
  Canvas(int w, int h, const LOGFONTA& lf, bool topDown = false) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = topDown ? -h : h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    oldBitmap = SelectObject(dc, bitmap);
    font = CreateFontIndirectA(&lf);
    oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    this->topDown = topDown;
  }
  ~Canvas() {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Pixel at (x, y) counted from the top.
  uint32_t At(int x, int y) const {
    return bits[static_cast<size_t>(topDown ? y : height - 1 - y) * width + x];
  }
  SIZE Extent(const char* s) const {
    SIZE sz = {0, 0};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &sz));
    return sz;
  }
  // Bounding box of pixels whose blue channel is above the threshold.
  RECT Ink(uint32_t threshold = 0) const {
    RECT r = {width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((At(x, y) & 0xFF) > threshold) {
          if (x < r.left) r.left = x;
          if (y < r.top) r.top = y;
          if (x > r.right) r.right = x;
          if (y > r.bottom) r.bottom = y;
        }
    return r;
  }
  int width, height;
  bool topDown;
  HDC dc;
  HBITMAP bitmap, oldBitmap;
  HFONT font, oldFont;
  uint32_t* bits;
};

const char kHiragana_A[] = "\x82\xA0";  // U+3042 in Shift-JIS

TEST(GdiFont, FontLibrariesOpenWithTheFirstFont) {
  EXPECT_FALSE(kFreeTypeAtStart);
  EXPECT_FALSE(kFontconfigAtStart);
  Canvas c(64, 32, MakeFont(16, FW_NORMAL, "MS Gothic"));
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32A(c.dc, "A", 1, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_TRUE(Loaded("libfreetype.so.6"));
  EXPECT_TRUE(Loaded("libfontconfig.so.1"));
}

TEST(GdiFont, MissingFacesFallBackToIpaGothic) {
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {
      {"", "IPAGothic"}, {"No Such Face 123", "IPAGothic"}, {"IPAGothic", "IPAGothic"},
      {"DejaVu Serif", "DejaVu Serif"},
      {"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E", "IPAGothic"},  // MS Gothic, full width
  };
  for (const Case& c : cases) {
    LOGFONTA lf = MakeFont(20, FW_NORMAL, c.face);
    HFONT f = CreateFontIndirectA(&lf);
    ASSERT_NE(nullptr, f) << c.face;
    EXPECT_STREQ(c.family, Gdi_GetFontFamily(f)) << c.face;
    EXPECT_TRUE(DeleteObject(f));
  }
}

TEST(GdiFont, ExtentsFollowHeightWeightAndDoubleByteCharacters) {
  Canvas normal(64, 64, MakeFont(20, FW_NORMAL, "IPAGothic"));
  Canvas bold(64, 64, MakeFont(20, FW_BOLD, "IPAGothic"));
  const SIZE a = normal.Extent("A");
  const SIZE ab = normal.Extent("AB");
  const SIZE b = normal.Extent("B");
  EXPECT_EQ(20, a.cy);
  EXPECT_GT(a.cx, 0);
  EXPECT_EQ(a.cx + b.cx, ab.cx);
  // A full-width character is one glyph about as wide as the em, not two half glyphs.
  const SIZE kana = normal.Extent(kHiragana_A);
  EXPECT_GE(kana.cx, 14);
  EXPECT_LE(kana.cx, 21);
  // Emboldening widens every advance by one pixel.
  EXPECT_EQ(a.cx + 1, bold.Extent("A").cx);
  EXPECT_EQ(kana.cx + 1, bold.Extent(kHiragana_A).cx);
  // A negative height is the em height: the cell grows beyond it.
  Canvas em(8, 8, MakeFont(-20, FW_NORMAL, "IPAGothic"));
  EXPECT_GT(em.Extent("A").cy, 20);
  // A lead byte at the end of the count stands alone.
  SIZE lone = {0, 0};
  EXPECT_TRUE(GetTextExtentPoint32A(normal.dc, "A\x82", 2, &lone));
  EXPECT_GT(lone.cx, a.cx);
}

TEST(GdiText, GlyphLandsInItsCellInBottomUpAndTopDownDibs) {
  for (bool topDown : {false, true}) {
    Canvas c(64, 48, MakeFont(20, FW_BOLD, "IPAGothic"), topDown);
    const SIZE sz = c.Extent(kHiragana_A);
    ASSERT_TRUE(ExtTextOutA(c.dc, 10, 5, ETO_OPAQUE, nullptr, kHiragana_A, 2, nullptr));
    const RECT ink = c.Ink();
    ASSERT_GE(ink.right, 0) << "nothing drawn";
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 10 + sz.cx);
    EXPECT_GE(ink.top, 5);
    EXPECT_LT(ink.bottom, 25);
    // The glyph fills a good part of its cell, so it is not drawn upside down into a corner.
    EXPECT_GT(ink.bottom - ink.top, 10);
    EXPECT_GT(ink.right - ink.left, 10);
    // Alpha byte stays 0 and the pixels are grey (white text on black).
    const uint32_t p = c.At((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
    EXPECT_EQ(0u, p >> 24);
  }
}

TEST(GdiText, BackgroundFillsTheCellOnlyAndColoursApply) {
  Canvas c(80, 40, MakeFont(16, FW_NORMAL, "IPAGothic"));
  for (int i = 0; i < 80 * 40; ++i) c.bits[i] = 0x00123456;
  SetBkColor(c.dc, RGB(255, 0, 0));
  SetTextColor(c.dc, RGB(0, 0, 255));
  const SIZE sz = c.Extent("I");
  ASSERT_TRUE(ExtTextOutA(c.dc, 4, 6, ETO_OPAQUE, nullptr, "I", 1, nullptr));
  EXPECT_EQ(0x00123456u, c.At(3, 6));
  EXPECT_EQ(0x00123456u, c.At(4, 5));
  EXPECT_EQ(0x00123456u, c.At(4 + sz.cx, 6));
  EXPECT_EQ(0x00123456u, c.At(4, 6 + 16));
  EXPECT_EQ(0x00FF0000u, c.At(4, 6)) << "cell corner takes the background";
  bool blue = false;
  for (int y = 6; y < 22; ++y)
    for (int x = 4; x < 4 + sz.cx; ++x) blue = blue || c.At(x, y) == 0x000000FFu;
  EXPECT_TRUE(blue) << "the stem of I is drawn in the text colour";
}

TEST(GdiText, NonAntialiasedQualityDrawsOnlyTwoColours) {
  Canvas c(48, 32, MakeFont(20, FW_NORMAL, "IPAGothic", NONANTIALIASED_QUALITY));
  ASSERT_TRUE(ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, nullptr, "Ag\x88\xA4", 4, nullptr));
  int ink = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      const uint32_t p = c.At(x, y);
      EXPECT_TRUE(p == 0 || p == 0x00FFFFFFu) << x << "," << y << " " << p;
      ink += p != 0;
    }
  EXPECT_GT(ink, 40);
}

// Ink runs of one row of a glyph: pixels of at least half coverage, separated by pixels of
// less than a quarter; a pixel in between belongs to no run.
int InkRuns(const Canvas& c, int y, int from, int to) {
  int runs = 0;
  bool in = false;
  for (int x = from; x < to; ++x) {
    const uint32_t v = c.At(x, y) & 0xFF;
    if (v >= 128 && !in) {
      ++runs;
      in = true;
    } else if (v < 64) {
      in = false;
    }
  }
  return runs;
}

// The lowest row of a column range that holds a pixel of at least half coverage; -1 for none.
int LowestInk(const Canvas& c, int from, int to) {
  for (int y = c.height - 1; y >= 0; --y)
    for (int x = from; x < to; ++x)
      if ((c.At(x, y) & 0xFF) >= 128) return y;
  return -1;
}

TEST(GdiText, EmboldeningKeepsTheCountersOfMOpen) {
  for (LONG height : {16L, 20L, 26L}) {
    for (BYTE quality : {BYTE(ANTIALIASED_QUALITY), BYTE(NONANTIALIASED_QUALITY)}) {
      Canvas c(48, 48, MakeFont(height, FW_BOLD, "IPAGothic", quality), true);
      const SIZE m = c.Extent("m");
      ASSERT_TRUE(ExtTextOutA(c.dc, 4, 4, ETO_OPAQUE, nullptr, "m", 1, nullptr));
      const RECT ink = c.Ink(127);
      ASSERT_GT(ink.bottom, ink.top) << height;
      // Below the arch the three stems stand apart: two open counters.
      const int y = (ink.top + 2 * ink.bottom) / 3;
      EXPECT_EQ(3, InkRuns(c, y, 4, 4 + m.cx + 1)) << "height " << height << " quality " << int(quality);
    }
  }
}

TEST(GdiText, FullStopEndsOnTheRowTheLettersEndOn) {
  for (LONG height : {16L, 20L, 21L, 26L}) {
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      Canvas c(96, 48, MakeFont(height, weight, "IPAGothic"), true);
      const LONG e = c.Extent("E").cx, dot = c.Extent(".").cx;
      ASSERT_TRUE(ExtTextOutA(c.dc, 4, 4, ETO_OPAQUE, nullptr, "E.x", 3, nullptr));
      const int letters = LowestInk(c, 4, 4 + e);
      EXPECT_EQ(letters, LowestInk(c, 4 + e, 4 + e + dot)) << "height " << height << " weight " << weight;
      EXPECT_EQ(letters, LowestInk(c, 4 + e + dot, 4 + e + dot + c.Extent("x").cx)) << height;
      // A full stop, not a rule: no wider than two rows of it plus the emboldening.
      int wide = 0;
      for (int x = 4 + e; x < 4 + e + dot; ++x) wide += (c.At(x, letters) & 0xFF) >= 128;
      EXPECT_LE(wide, weight == FW_BOLD ? 4 : 3) << height;
    }
  }
}

TEST(GdiText, GlyphInkStaysInsideItsCell) {
  // IPAGothic's "|" reaches its cell's top exactly; drawn one pixel higher it landed under
  // the glyph above it in a glyph texture.
  for (LONG height : {10L, 12L, 16L, 20L, 21L, 24L, 26L, 32L}) {
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      const int size = static_cast<int>(height) * 4;
      Canvas c(size, size, MakeFont(height, weight, "IPAGothic"), true);
      for (char ch = 33; ch <= 126; ++ch) {
        std::memset(c.bits, 0, static_cast<size_t>(size) * size * 4);
        ASSERT_TRUE(ExtTextOutA(c.dc, static_cast<int>(height), static_cast<int>(height), 0, nullptr, &ch, 1, nullptr));
        const RECT ink = c.Ink();
        if (ink.right < 0) continue;
        EXPECT_GE(ink.top, height) << "'" << ch << "' at " << height << " weight " << weight;
        EXPECT_LT(ink.bottom, 2 * height) << "'" << ch << "' at " << height << " weight " << weight;
      }
    }
  }
}

// Lifting a glyph onto the letter line never pushes ink out of its cell, where the cut would
// take it: at every cell height from 10 to 60 pixels and as em heights, normal and bold, each
// printable character is drawn with every ink row its face gives it, moved up by whole rows at
// most, except where the face itself draws outside the cell, which in IPAGothic only "|" does
// (one row above the cell at 20 pixels). "?" at a cell of 15 pixels reaches the cell's top as
// its face draws it: lifted, it lost its top row.
TEST(GdiText, LiftingAGlyphNeverPushesItsInkOutOfTheCell) {
  int truePasses = 0;
  for (LONG size = 10; size <= 60; ++size) {
    for (LONG height : {size, -size}) {
      for (LONG weight : {FW_NORMAL, FW_BOLD}) {
        Canvas c(static_cast<int>(size) * 3, static_cast<int>(size) * 3, MakeFont(height, weight, "IPAGothic"), true);
        const LONG cell = c.Extent("H").cy;
        for (char ch = 33; ch <= 126; ++ch) {
          const std::string what = std::string("'") + ch + "' at " + std::to_string(height) + " weight " +
                                   std::to_string(weight);
          std::memset(c.bits, 0, static_cast<size_t>(c.width) * c.height * 4);
          ASSERT_TRUE(ExtTextOutA(c.dc, static_cast<int>(size), static_cast<int>(size), 0, nullptr, &ch, 1, nullptr));
          const RECT ink = c.Ink();
          LONG top = 0, bottom = 0;
          if (!Gdi_GetGlyphInk(c.font, static_cast<BYTE>(ch), &top, &bottom)) {
            EXPECT_LT(ink.bottom, 0) << what << " has no ink of its own";
            continue;
          }
          ASSERT_GE(ink.bottom, 0) << what;
          const LONG drawnTop = ink.top - size, drawnBottom = ink.bottom - size;
          const bool passes = top < 0 || bottom >= cell;
          if (passes) {
            EXPECT_EQ('|', ch) << what << " rows " << top << ".." << bottom << " of a cell of " << cell;
            ++truePasses;
          }
          // Every row inside the cell is drawn, moved up by whole rows or not at all.
          const LONG kept = (bottom < cell ? bottom : cell - 1) - (top > 0 ? top : 0);
          EXPECT_EQ(kept, drawnBottom - drawnTop) << what << " rows " << top << ".." << bottom;
          EXPECT_GE(drawnTop, 0) << what;
          EXPECT_LE(drawnBottom, bottom) << what;
          if (!passes) EXPECT_LE(drawnTop, top) << what;
        }
      }
    }
  }
  EXPECT_GT(truePasses, 0) << "\"|\" passes its cell at 20 pixels";
}

// The Japanese face is drawn without grey levels up to 22 pixels per em, as the system draws
// the game's Japanese faces from their bitmaps there; above that, and for other faces, grey
// levels where the face's gasp table allows them (DejaVu Serif: at every size above 8).
TEST(GdiText, TextSizesOfTheJapaneseFaceHaveNoGreyLevels) {
  struct Case {
    const char* face;
    LONG height;  // IPAGothic: a cell of 16 is an em of 15 pixels, 20 of 19, 24 of 22, 26 of 24
    bool grey;
  };
  const Case cases[] = {
      {"IPAGothic", 12, false}, {"IPAGothic", 16, false}, {"IPAGothic", 20, false},
      {"IPAGothic", 24, false}, {"IPAGothic", 26, true},  {"IPAGothic", 32, true},
      {"DejaVu Serif", 16, true}, {"DejaVu Serif", 20, true},
  };
  for (const Case& k : cases) {
    Canvas c(80, 40, MakeFont(k.height, FW_NORMAL, k.face, ANTIALIASED_QUALITY));
    ASSERT_TRUE(ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, nullptr, "Ag\x88\xA4", 4, nullptr));
    bool grey = false;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) {
        const uint32_t p = c.At(x, y);
        grey = grey || (p != 0 && p != 0x00FFFFFFu);
      }
    EXPECT_EQ(k.grey, grey) << k.face << " " << k.height;
  }
}

TEST(GdiObjects, SelectedObjectsCannotBeDeletedAndBadDibsAreRefused) {
  Canvas c(8, 8, MakeFont(12, FW_NORMAL, "IPAGothic"));
  EXPECT_FALSE(DeleteObject(c.font));
  EXPECT_FALSE(DeleteObject(c.bitmap));
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 8;
  bi.bmiHeader.biHeight = 8;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(nullptr, CreateDIBSection(c.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  EXPECT_EQ(nullptr, bits);
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biWidth = 1 << 20;
  bi.bmiHeader.biHeight = 1 << 20;
  EXPECT_EQ(nullptr, CreateDIBSection(c.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
}

}  // namespace
