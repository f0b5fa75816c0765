// GDI stand-in on FreeType and fontconfig (see gdi.h for the rules).
#include "platform/gdi/gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GASP_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr LONG kDefaultCellHeight = 16;
constexpr LONG kMaxHeight = 2048;  // larger requests are clamped: a glyph stays a sane size
constexpr int kWeightBold = 600;
constexpr FT_Fixed kItalicShear = 0x4000;  // x += 0.25 * y
constexpr const char* kFallbackFamily = "IPAGothic";
constexpr int kInkCoverage = 128;  // a pixel at least half covered counts as ink
constexpr FT_UShort kJapaneseBitmapPpem = 22;  // the largest text size drawn without grey levels

// ---- objects ------------------------------------------------------------------------------

enum class ObjType { Font, Bitmap };

struct GdiObject {
  explicit GdiObject(ObjType t) : type(t) {}
  ObjType type;
  int selections = 0;  // contexts that hold it
};

struct FaceEntry {
  FT_Face face = nullptr;
  std::string path;
  bool bold = false;
  bool italic = false;
};

struct FaceUse {
  FaceEntry* entry = nullptr;
  FT_Size size = nullptr;
  bool synthBold = false;
  bool synthItalic = false;
  bool mono = false;       // one-bit glyphs: the quality asks for them, or the face's gasp table
  FT_Pos letterLine = 0;   // 26.6 pixels above the baseline where the face's letters stand
};

struct Font : GdiObject {
  Font() : GdiObject(ObjType::Font) {}
  LOGFONTA lf;
  FaceUse primary, fallback;
  int cellHeight = 0;
  int ascent = 0;
  int asciiAdvance[128];  // -1 until measured
};

struct Bitmap : GdiObject {
  Bitmap() : GdiObject(ObjType::Bitmap) {}
  int width = 0, height = 0;
  bool bottomUp = true;
  uint32_t* pixels = nullptr;
};

struct Dc {
  Font* font = nullptr;      // a new context holds the stock font and bitmap
  Bitmap* bitmap = nullptr;
  COLORREF text = 0x000000;
  COLORREF bk = 0xFFFFFF;
  UINT align = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
};

// ---- libraries and caches -----------------------------------------------------------------

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

iconv_t Cp932Decoder() {
  static iconv_t cd = iconv_open("UTF-32LE", "CP932");
  return cd;
}

std::string Cp932ToUtf8(const char* text, size_t len) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == (iconv_t)-1) return std::string(text, len);
  out.resize(len * 3 + 4);
  char* in = const_cast<char*>(text);
  size_t inLeft = len;
  char* o = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == (size_t)-1) {
    iconv_close(cd);
    return std::string(text, len);
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The face file fontconfig picks for a family (with IPAGothic behind it) and style.
bool MatchFace(const std::string& family, bool bold, bool italic, std::string* path, int* index) {
  static bool inited = FcInit() != 0;
  if (!inited) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)kFallbackFamily);
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* file = nullptr;
  int idx = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    *path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
    *index = idx;
  }
  FcPatternDestroy(match);
  return ok;
}

// Faces stay open for the life of the process; fonts share them through sizes of their own.
FaceEntry* OpenFace(const std::string& path, int index) {
  // Never destroyed: fonts may outlive static destruction at exit.
  static auto& faces = *new std::map<std::pair<std::string, int>, FaceEntry*>;
  auto key = std::make_pair(path, index);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FaceEntry* e = nullptr;
  FT_Face face = nullptr;
  if (Library() && FT_New_Face(Library(), path.c_str(), index, &face) == 0) {
    e = new (std::nothrow) FaceEntry;
    if (e) {
      e->face = face;
      e->path = path;
      e->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
      e->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    } else {
      FT_Done_Face(face);
    }
  }
  faces[key] = e;  // a face that failed is not tried again
  return e;
}

FaceEntry* FindFace(const std::string& family, bool bold, bool italic) {
  static auto& matches = *new std::map<std::string, FaceEntry*>;
  std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "n");
  auto it = matches.find(key);
  if (it != matches.end()) return it->second;
  std::string path;
  int index = 0;
  FaceEntry* e = MatchFace(family, bold, italic, &path, &index) ? OpenFace(path, index) : nullptr;
  matches[key] = e;
  return e;
}

// Design-unit ascent and descent as the Windows metrics give them.
void FaceMetrics(FT_Face f, double* asc, double* desc) {
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && (os2->usWinAscent || os2->usWinDescent)) {
    *asc = os2->usWinAscent;
    *desc = os2->usWinDescent;
  } else {
    *asc = f->ascender;
    *desc = -f->descender;
  }
  if (*asc + *desc <= 0) {
    *asc = f->units_per_EM ? f->units_per_EM * 0.88 : 880;
    *desc = f->units_per_EM ? f->units_per_EM * 0.12 : 120;
  }
}

// The load flags of a face's glyphs.
FT_Int32 LoadFlags(const FaceUse& use) {
  return use.mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_DEFAULT;
}

bool PrepareUse(FaceUse* use, FaceEntry* entry, double emPixels, bool bold, bool italic, bool mono, bool japanese) {
  use->entry = entry;
  if (!entry) return false;
  if (FT_New_Size(entry->face, &use->size) != 0) {
    use->size = nullptr;
    return false;
  }
  FT_Activate_Size(use->size);
  FT_F26Dot6 em = static_cast<FT_F26Dot6>(std::lround(emPixels * 64.0));
  if (em < 64) em = 64;
  if (FT_Set_Char_Size(entry->face, 0, em, 72, 72) != 0) {
    FT_Done_Size(use->size);
    use->size = nullptr;
    return false;
  }
  use->synthBold = bold && !entry->bold;
  use->synthItalic = italic && !entry->italic;
  // Grey levels as the system gives them: none at text sizes for the Japanese face (the game's
  // Japanese faces come with one-bit bitmaps for those sizes, which the system draws instead of
  // their outlines), else as the face's gasp table asks for the size.
  const FT_UShort ppem = entry->face->size->metrics.y_ppem;
  const FT_Int gasp = FT_Get_Gasp(entry->face, ppem);
  use->mono = mono || (japanese && ppem <= kJapaneseBitmapPpem) ||
              (gasp != FT_GASP_NO_TABLE && !(gasp & FT_GASP_DO_GRAY));
  // The line the face's letters stand on: the bottom of "H" as drawn at this size.
  use->letterLine = 0;
  const FT_UInt h = FT_Get_Char_Index(entry->face, 'H');
  if (h && FT_Load_Glyph(entry->face, h, LoadFlags(*use)) == 0 &&
      entry->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box{};
    FT_Outline_Get_CBox(&entry->face->glyph->outline, &box);
    if (box.yMin > 0) use->letterLine = box.yMin;
  }
  return true;
}

// ---- characters ---------------------------------------------------------------------------

bool IsLead(BYTE c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes of the character at text[i] among count bytes.
int CharLength(const BYTE* text, int i, int count) {
  return (IsLead(text[i]) && i + 1 < count && text[i + 1] != 0) ? 2 : 1;
}

uint32_t DecodeChar(const BYTE* bytes, int len) {
  if (len == 1 && bytes[0] < 0x80) return bytes[0];
  iconv_t cd = Cp932Decoder();
  if (cd == (iconv_t)-1) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(bytes[0]), len > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char* ip = in;
  size_t inLeft = static_cast<size_t>(len);
  uint32_t cp = 0;
  char* op = reinterpret_cast<char*>(&cp);
  size_t outLeft = sizeof cp;
  if (iconv(cd, &ip, &inLeft, &op, &outLeft) == (size_t)-1 || outLeft != 0) return 0;
  return cp;
}

// The face that has the character (the font's own first, then the fallback) and its glyph.
const FaceUse* PickFace(const Font* f, uint32_t cp, FT_UInt* glyph) {
  if (f->primary.size) {
    *glyph = cp ? FT_Get_Char_Index(f->primary.entry->face, cp) : 0;
    if (*glyph) return &f->primary;
  }
  if (f->fallback.size && cp) {
    *glyph = FT_Get_Char_Index(f->fallback.entry->face, cp);
    if (*glyph) return &f->fallback;
  }
  *glyph = 0;
  return f->primary.size ? &f->primary : (f->fallback.size ? &f->fallback : nullptr);
}

// Loads (and with render, rasterises) a glyph; answers its advance in pixels, -1 on failure.
// With lift, a rendered single-byte glyph whose foot stands on the baseline, below the line the
// face's letters stand on, asks in *lift to be lifted by whole pixels onto that line (0 for
// every other glyph): IPAGothic draws its letters 104/2048 em above its baseline but its full
// stop, "!" and "?" on it, so from about 20 pixels on the full stop would hang a row below the
// letters and, emboldened, read as "_". How far it may go is Rise's to say.
int LoadGlyph(const Font* f, uint32_t cp, bool render, FT_GlyphSlot* slotOut, bool* bold, int* lift) {
  if (lift) *lift = 0;
  FT_UInt glyph = 0;
  const FaceUse* use = PickFace(f, cp, &glyph);
  if (!use) return -1;
  FT_Face face = use->entry->face;
  FT_Activate_Size(use->size);
  FT_Matrix shear = {0x10000, kItalicShear, 0, 0x10000};
  FT_Set_Transform(face, use->synthItalic ? &shear : nullptr, nullptr);
  FT_Error err = FT_Load_Glyph(face, glyph, LoadFlags(*use));
  if (err == 0 && render && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (lift && cp < 0x80 && use->letterLine > 0) {
      FT_BBox box{};
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      const FT_Pos wanted = (use->letterLine - box.yMin) & ~63;
      if (box.yMin > -32 && wanted > 0) *lift = static_cast<int>(wanted >> 6);
    }
    err = FT_Render_Glyph(face->glyph, use->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
  }
  FT_Set_Transform(face, nullptr, nullptr);
  if (err != 0) return -1;
  if (slotOut) *slotOut = face->glyph;
  if (bold) *bold = use->synthBold;
  int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  return advance + (use->synthBold ? 1 : 0);
}

int Advance(Font* f, const BYTE* bytes, int len) {
  if (len == 1 && bytes[0] < 0x80 && f->asciiAdvance[bytes[0]] >= 0) {
    return f->asciiAdvance[bytes[0]];
  }
  int a = LoadGlyph(f, DecodeChar(bytes, len), false, nullptr, nullptr, nullptr);
  if (a < 0) a = 0;
  if (len == 1 && bytes[0] < 0x80) f->asciiAdvance[bytes[0]] = a;
  return a;
}

// ---- handles ------------------------------------------------------------------------------

Dc* ToDc(HDC dc) { return reinterpret_cast<Dc*>(dc); }

Font* ToFont(HGDIOBJ o) {
  GdiObject* g = reinterpret_cast<GdiObject*>(o);
  return g && g->type == ObjType::Font ? static_cast<Font*>(g) : nullptr;
}

Bitmap* ToBitmap(HGDIOBJ o) {
  GdiObject* g = reinterpret_cast<GdiObject*>(o);
  return g && g->type == ObjType::Bitmap ? static_cast<Bitmap*>(g) : nullptr;
}

HGDIOBJ ToHandle(GdiObject* g) { return reinterpret_cast<HGDIOBJ>(g); }

Font* DefaultFont() {
  static Font* font = [] {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    return ToFont(reinterpret_cast<HGDIOBJ>(CreateFontIndirectA(&lf)));
  }();
  return font;
}

// The 1x1 bitmap of a new memory context: text drawn on it goes nowhere.
Bitmap* StockBitmap() {
  static Bitmap* bitmap = [] {
    Bitmap* b = new (std::nothrow) Bitmap;
    if (b) {
      b->pixels = new (std::nothrow) uint32_t[1]();
      b->width = b->height = b->pixels ? 1 : 0;
    }
    return b;
  }();
  return bitmap;
}

Font* DcFont(Dc* d) { return d->font ? d->font : DefaultFont(); }

// ---- drawing ------------------------------------------------------------------------------

uint32_t* Row(Bitmap* b, int y) {
  return b->pixels + static_cast<size_t>(b->bottomUp ? b->height - 1 - y : y) * b->width;
}

uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);  // 0x00RRGGBB
}

void FillRect(Bitmap* b, RECT r, const RECT& clip, uint32_t pixel) {
  if (r.left < clip.left) r.left = clip.left;
  if (r.top < clip.top) r.top = clip.top;
  if (r.right > clip.right) r.right = clip.right;
  if (r.bottom > clip.bottom) r.bottom = clip.bottom;
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint32_t* row = Row(b, y);
    for (LONG x = r.left; x < r.right; ++x) row[x] = pixel;
  }
}

uint32_t Blend(uint32_t dst, uint32_t src, int cov) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = (dst >> shift) & 0xFF;
    int s = (src >> shift) & 0xFF;
    int v = d + ((s - d) * cov + (s >= d ? 127 : -127)) / 255;
    out |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

int Coverage(const FT_Bitmap& bm, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(bm.width) || y >= static_cast<int>(bm.rows)) return 0;
  const int pitch = bm.pitch;
  const unsigned char* row =
      pitch >= 0 ? bm.buffer + static_cast<size_t>(y) * pitch
                 : bm.buffer + static_cast<size_t>(bm.rows - 1 - y) * static_cast<size_t>(-pitch);
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    if (bm.num_grays == 256 || bm.num_grays < 2) return row[x];
    return row[x] * 255 / (bm.num_grays - 1);
  }
  return 0;
}

// The rows of a rendered glyph that hold ink, from the top of its bitmap: first and last, or
// false for a glyph without ink. Emboldening only widens rows, so it keeps them.
bool InkRows(const FT_Bitmap& bm, int* first, int* last) {
  *first = -1;
  for (int y = 0; y < static_cast<int>(bm.rows); ++y) {
    for (int x = 0; x < static_cast<int>(bm.width); ++x) {
      if (Coverage(bm, x, y)) {
        if (*first < 0) *first = y;
        *last = y;
        break;
      }
    }
  }
  return *first >= 0;
}

// How many pixels a glyph that asks for a lift is drawn higher: as many as it asks, but never
// so many that its top ink row leaves the cell (ascent pixels above the baseline), where the cut
// would take it. A glyph whose ink already reaches the cell's top is not lifted.
int Rise(const Font* f, FT_GlyphSlot slot, int lift) {
  int first = 0, last = 0;
  if (lift <= 0 || !InkRows(slot->bitmap, &first, &last)) return 0;
  const int room = f->ascent - (slot->bitmap_top - first);
  return lift < room ? lift : (room > 0 ? room : 0);
}

// Emboldening as the system does it for a face without a bold style: every glyph is drawn
// again one pixel to the right. A pixel takes the ink of its left neighbour only where it does
// not stand right before ink of its own row, so a one-pixel gap between two strokes (the
// counters of "m" at 20 pixels) stays open rather than filling in.
int BoldCoverage(const FT_Bitmap& bm, int x, int y) {
  const int own = Coverage(bm, x, y);
  const int left = Coverage(bm, x - 1, y);
  if (left <= own) return own;
  if (own < kInkCoverage && Coverage(bm, x + 1, y) >= kInkCoverage) return own;
  return left;
}

void DrawGlyph(Bitmap* b, const RECT& clip, FT_GlyphSlot slot, int originX, int baseline,
               bool bold, uint32_t color) {
  const FT_Bitmap& bm = slot->bitmap;
  const int left = originX + slot->bitmap_left;
  const int top = baseline - slot->bitmap_top;
  const int w = static_cast<int>(bm.width) + (bold ? 1 : 0);
  for (int gy = 0; gy < static_cast<int>(bm.rows); ++gy) {
    const int y = top + gy;
    if (y < clip.top || y >= clip.bottom) continue;
    uint32_t* row = Row(b, y);
    for (int gx = 0; gx < w; ++gx) {
      const int x = left + gx;
      if (x < clip.left || x >= clip.right) continue;
      const int cov = bold ? BoldCoverage(bm, gx, gy) : Coverage(bm, gx, gy);
      if (cov) row[x] = Blend(row[x], color, cov);
    }
  }
}

}  // namespace

// ---- device contexts ----------------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
  Dc* d = new (std::nothrow) Dc;
  if (!d) return nullptr;
  d->font = DefaultFont();
  d->bitmap = StockBitmap();
  if (d->font) ++d->font->selections;
  if (d->bitmap) ++d->bitmap->selections;
  return reinterpret_cast<HDC>(d);
}

BOOL DeleteDC(HDC dc) {
  Dc* d = ToDc(dc);
  if (!d) return FALSE;
  if (d->font) --d->font->selections;
  if (d->bitmap) --d->bitmap->selections;
  delete d;
  return TRUE;
}

int SetMapMode(HDC dc, int mode) {
  Dc* d = ToDc(dc);
  if (!d || mode != MM_TEXT) return 0;
  int prev = d->mapMode;
  d->mapMode = mode;
  return prev;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  Dc* d = ToDc(dc);
  if (!d) return CLR_INVALID;
  COLORREF prev = d->text;
  d->text = color & 0xFFFFFF;
  return prev;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  Dc* d = ToDc(dc);
  if (!d) return CLR_INVALID;
  COLORREF prev = d->bk;
  d->bk = color & 0xFFFFFF;
  return prev;
}

UINT SetTextAlign(HDC dc, UINT align) {
  Dc* d = ToDc(dc);
  if (!d) return 0xFFFFFFFF;
  UINT prev = d->align;
  d->align = align;
  return prev;
}

// ---- objects ------------------------------------------------------------------------------

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  Font* f = new (std::nothrow) Font;
  if (!f) return nullptr;
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  for (int& a : f->asciiAdvance) a = -1;
  const bool mono = lf->lfQuality == NONANTIALIASED_QUALITY;
  const bool bold = lf->lfWeight >= kWeightBold;
  const bool italic = lf->lfItalic != 0;

  const std::string family = Cp932ToUtf8(f->lf.lfFaceName, std::strlen(f->lf.lfFaceName));
  FaceEntry* primary = FindFace(family, bold, italic);
  FaceEntry* fallback = FindFace(kFallbackFamily, bold, italic);
  if (!primary) primary = fallback;
  if (!primary) {
    delete f;
    return nullptr;
  }

  LONG h = lf->lfHeight;
  if (h > kMaxHeight) h = kMaxHeight;
  if (h < -kMaxHeight) h = -kMaxHeight;
  if (h == 0) h = kDefaultCellHeight;
  double asc, desc;
  FaceMetrics(primary->face, &asc, &desc);
  const double upem = primary->face->units_per_EM ? primary->face->units_per_EM : asc + desc;
  double em;
  if (h > 0) {
    em = h * upem / (asc + desc);
    f->cellHeight = h;
  } else {
    em = -h;
    f->cellHeight = static_cast<int>(std::lround((asc + desc) * em / upem));
  }
  f->ascent = static_cast<int>(std::lround(asc * em / upem));
  if (f->ascent > f->cellHeight) f->ascent = f->cellHeight;

  if (!PrepareUse(&f->primary, primary, em, bold, italic, mono, primary == fallback)) {
    delete f;
    return nullptr;
  }
  if (fallback && fallback != primary) PrepareUse(&f->fallback, fallback, em, bold, italic, mono, true);
  return reinterpret_cast<HFONT>(f);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB ||
      h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
    return nullptr;
  }
  const int64_t w = h.biWidth;
  const int64_t rows = h.biHeight > 0 ? h.biHeight : -static_cast<int64_t>(h.biHeight);
  if (w * rows > (int64_t{1} << 28)) return nullptr;
  Bitmap* b = new (std::nothrow) Bitmap;
  if (!b) return nullptr;
  b->pixels = new (std::nothrow) uint32_t[static_cast<size_t>(w * rows)]();
  if (!b->pixels) {
    delete b;
    return nullptr;
  }
  b->width = static_cast<int>(w);
  b->height = static_cast<int>(rows);
  b->bottomUp = h.biHeight > 0;
  if (bits) *bits = b->pixels;
  return reinterpret_cast<HBITMAP>(b);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  Dc* d = ToDc(dc);
  if (!d || !object) return nullptr;
  if (Font* f = ToFont(object)) {
    Font* prev = d->font;
    d->font = f;
    ++f->selections;
    if (prev) --prev->selections;
    return ToHandle(prev);
  }
  if (Bitmap* b = ToBitmap(object)) {
    Bitmap* prev = d->bitmap;
    d->bitmap = b;
    ++b->selections;
    if (prev) --prev->selections;
    return ToHandle(prev);
  }
  return nullptr;
}

HFONT SelectObject(HDC dc, HFONT font) {
  return reinterpret_cast<HFONT>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(font)));
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap)));
}

BOOL DeleteObject(HGDIOBJ object) {
  if (Font* f = ToFont(object)) {
    if (f->selections > 0 || f == DefaultFont()) return FALSE;  // stock objects stay
    if (f->primary.size) FT_Done_Size(f->primary.size);
    if (f->fallback.size) FT_Done_Size(f->fallback.size);
    delete f;
    return TRUE;
  }
  if (Bitmap* b = ToBitmap(object)) {
    if (b->selections > 0 || b == StockBitmap()) return FALSE;
    delete[] b->pixels;
    delete b;
    return TRUE;
  }
  return FALSE;
}

BOOL DeleteObject(HFONT font) { return DeleteObject(reinterpret_cast<HGDIOBJ>(font)); }
BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap)); }

// ---- text ---------------------------------------------------------------------------------

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  Dc* d = ToDc(dc);
  if (!d || !size || count < 0 || (count > 0 && !text)) return FALSE;
  Font* f = DcFont(d);
  if (!f) return FALSE;
  const BYTE* t = reinterpret_cast<const BYTE*>(text);
  LONG cx = 0;
  for (int i = 0; i < count;) {
    const int len = CharLength(t, i, count);
    cx += Advance(f, t + i, len);
    i += len;
  }
  size->cx = cx;
  size->cy = f->cellHeight;
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
  Dc* d = ToDc(dc);
  if (!d || (count > 0 && !text) || count > 0x7FFFFFFF) return FALSE;
  Font* f = DcFont(d);
  Bitmap* b = d->bitmap;
  if (!f) return FALSE;
  if (!b || !b->pixels) return TRUE;

  RECT clip = {0, 0, b->width, b->height};
  if ((options & ETO_CLIPPED) && rect) {
    if (rect->left > clip.left) clip.left = rect->left;
    if (rect->top > clip.top) clip.top = rect->top;
    if (rect->right < clip.right) clip.right = rect->right;
    if (rect->bottom < clip.bottom) clip.bottom = rect->bottom;
  }
  const RECT whole = {0, 0, b->width, b->height};
  const uint32_t bk = ToPixel(d->bk);
  const uint32_t fg = ToPixel(d->text);
  if ((options & ETO_OPAQUE) && rect) FillRect(b, *rect, whole, bk);

  const int n = static_cast<int>(count);
  const BYTE* t = reinterpret_cast<const BYTE*>(text);
  // The text's cell takes the background first.
  LONG width = 0;
  for (int i = 0, c = 0; i < n; ++c) {
    const int len = CharLength(t, i, n);
    width += dx ? dx[c] : Advance(f, t + i, len);
    i += len;
  }
  FillRect(b, RECT{x, y, x + width, y + f->cellHeight}, clip, bk);

  // Glyphs are cut at the cell's top and bottom (the face's Windows ascent and descent), as
  // the system cuts them: IPAGothic's "|" reaches one pixel above its cell at 20 pixels, which
  // in a glyph texture whose rows touch lands under the glyph above it. The lift onto the
  // letter line stops at the cell's top, so only ink the face itself puts outside is cut.
  RECT glyphClip = clip;
  if (glyphClip.top < y) glyphClip.top = y;
  if (glyphClip.bottom > y + f->cellHeight) glyphClip.bottom = y + f->cellHeight;
  int pen = x;
  const int baseline = y + f->ascent;
  for (int i = 0, c = 0; i < n; ++c) {
    const int len = CharLength(t, i, n);
    FT_GlyphSlot slot = nullptr;
    bool bold = false;
    int lift = 0;
    int advance = LoadGlyph(f, DecodeChar(t + i, len), true, &slot, &bold, &lift);
    if (advance >= 0 && slot) DrawGlyph(b, glyphClip, slot, pen, baseline - Rise(f, slot, lift), bold, fg);
    pen += dx ? dx[c] : (advance > 0 ? advance : 0);
    i += len;
  }
  return TRUE;
}

const char* Gdi_GetFontFamily(HFONT font) {
  Font* f = ToFont(reinterpret_cast<HGDIOBJ>(font));
  return f && f->primary.entry ? f->primary.entry->face->family_name : nullptr;
}

BOOL Gdi_GetGlyphInk(HFONT font, BYTE c, LONG* top, LONG* bottom) {
  Font* f = ToFont(reinterpret_cast<HGDIOBJ>(font));
  if (!f || !top || !bottom) return FALSE;
  FT_GlyphSlot slot = nullptr;
  int first = 0, last = 0;
  if (LoadGlyph(f, DecodeChar(&c, 1), true, &slot, nullptr, nullptr) < 0 || !slot ||
      !InkRows(slot->bitmap, &first, &last)) {
    return FALSE;
  }
  *top = f->ascent - slot->bitmap_top + first;
  *bottom = f->ascent - slot->bitmap_top + last;
  return TRUE;
}
