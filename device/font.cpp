// D3DFont: glyph textures rasterised through GDI and text drawn as textured quads.
#include "device/font.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/win32/mbcs.h"

// Every live font is listed here; each font adds itself in its constructor and removes itself in
// its destructor.
std::list<D3DFont*> g_D3DFontList;

// A height of 0 leaves the size to GDI; with the Shift-JIS charset, Create also builds a cache
// texture for two-byte glyphs.
LOGFONTA g_DefaultLogFont = {0, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "IPAGothic"};

namespace {

// Create's glyph texture starts at this size and doubles until the glyphs fit.
constexpr int kFirstLayoutSize = 128;
constexpr int kMaxLayoutSize = 8192;  // beyond this no glyph texture is made
const char kIdeographicSpace[] = "\x81\x40";

// A memory context with a font and a 32-bit bottom-up DIB section, white text on black,
// left/top alignment. The destructor restores and deletes everything.
class GlyphCanvas {
 public:
  GlyphCanvas() { dc_ = CreateCompatibleDC(nullptr); }
  // Each selection is undone before its object is deleted, and the DC is deleted last.
  ~GlyphCanvas() {
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    if (bitmap_) DeleteObject(bitmap_);
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
  }
  GlyphCanvas(const GlyphCanvas&) = delete;
  GlyphCanvas& operator=(const GlyphCanvas&) = delete;

  // MM_TEXT makes one logical unit one pixel, so measured extents are in texels.
  bool SelectFont(const LOGFONTA* lf) {
    if (!dc_) return false;
    SetMapMode(dc_, MM_TEXT);
    font_ = CreateFontIndirectA(lf);
    if (!font_) return false;
    oldFont_ = SelectObject(dc_, font_);
    return true;
  }

  bool SelectDib(int width, int height) {
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A positive height gives a bottom-up DIB, which Convert undoes by reading the rows from the
    // end.
    bi.bmiHeader.biHeight = height;  // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return false;
    bits_ = static_cast<const uint32_t*>(bits);
    width_ = width;
    height_ = height;
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // White on black puts the glyph coverage into every channel; Convert reads only the blue one.
    SetTextColor(dc_, RGB(255, 255, 255));
    SetBkColor(dc_, RGB(0, 0, 0));
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
    return true;
  }

  // Glyph coverage as white texels with a 4-bit alpha: v = blue >> 4 gives 0x0000 for 0,
  // else (v << 12) | 0x0FFF. Visual row r of the DIB (memory row height - 1 - r) goes to row
  // r of the destination.
  void Convert(BYTE* dest, INT pitch, int width, int height) const {
    for (int r = 0; r < height; ++r) {
      // For a 16-row DIB, destination row 0 reads memory row 15.
      const uint32_t* src = bits_ + static_cast<size_t>(height_ - 1 - r) * width_;
      uint16_t* out = reinterpret_cast<uint16_t*>(dest + static_cast<ptrdiff_t>(r) * pitch);
      for (int c = 0; c < width; ++c) {
        // Blue 0xFF gives v 15 and 0xFFFF, 0x80 gives 8 and 0x8FFF, and anything under 0x10 gives
        // a transparent 0.
        const unsigned v = (src[c] & 0xFF) >> 4;
        out[c] = v == 0 ? 0 : static_cast<uint16_t>((v << 12) | 0x0FFF);
      }
    }
  }

  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr, oldFont_ = nullptr;
  HBITMAP bitmap_ = nullptr, oldBitmap_ = nullptr;
  const uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Cuts a glyph's destination to the clip rectangle and its source alike; false when nothing
// of it is left.
bool ClipGlyph(RECT* dest, RECT* src, const RECT& clip) {
  // A glyph lying wholly outside the clip, including one that only touches an edge, is dropped.
  if (dest->left >= clip.right || dest->top >= clip.bottom || dest->right <= clip.left ||
      dest->bottom <= clip.top) {
    return false;
  }
  // Each edge moves the source by as much as the destination: a destination left of 5 against a
  // clip left of 10 moves both lefts by 5, so the texels stay aligned.
  if (dest->left < clip.left) { src->left += clip.left - dest->left; dest->left = clip.left; }
  if (dest->top < clip.top) { src->top += clip.top - dest->top; dest->top = clip.top; }
  if (dest->right > clip.right) { src->right -= dest->right - clip.right; dest->right = clip.right; }
  if (dest->bottom > clip.bottom) { src->bottom -= dest->bottom - clip.bottom; dest->bottom = clip.bottom; }
  return true;
}

// -1 for a non-hex character, which ends a colour markup.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The colour starts as opaque white.
D3DFont::D3DFont() {
  m_pTexture = nullptr;
  m_pCacheTexture = nullptr;
  std::memset(&m_LogFont, 0, sizeof m_LogFont);
  m_LineHeight = 0;
  m_pGlyphRects = nullptr;
  m_CellWidth = m_CellHeight = 0;
  m_CellCount = 0;
  m_pCells = nullptr;
  m_Color = 0xFFFFFFFFu;
  g_D3DFontList.push_back(this);
}

D3DFont::~D3DFont() {
  if (m_pTexture) m_pTexture->Release();
  if (m_pCacheTexture) m_pCacheTexture->Release();
  delete[] m_pGlyphRects;
  delete[] m_pCells;
  g_D3DFontList.remove(this);
}

// Measures the printable glyphs to find the smallest square texture that holds them, paints them
// into a DIB of that size and converts it into the A4R4G4B4 texture. For a Shift-JIS font it first
// makes the cache texture and the cell grid used for two-byte glyphs. Every failure is returned
// through D3D_LogFailure and so is logged.
HRESULT D3DFont::Create(const LOGFONTA* logFont, int cacheSize) {
  if (!logFont) return D3D_LogFailure("D3DFont::Create", E_INVALIDARG);
  GlyphCanvas canvas;
  if (!canvas.SelectFont(logFont)) return D3D_LogFailure("D3DFont::Create", E_FAIL);
  m_LogFont = *logFont;
  // The copy is terminated so the face name printed below stays inside its array.
  m_LogFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  HDC dc = canvas.dc();
  char name[LF_FACESIZE + 32];
  HRESULT hr = S_OK;

  if (m_LogFont.lfCharSet == SHIFTJIS_CHARSET) {
    hr = D3D_CreateTexture(&m_pCacheTexture, cacheSize, cacheSize, 0, D3DFMT_A4R4G4B4,
                           D3DPOOL_MANAGED);
    if (FAILED(hr)) return D3D_LogFailure("D3DFont::Create", hr);
    std::snprintf(name, sizeof name, "SJIS:%s(%d)", m_LogFont.lfFaceName,
                  static_cast<int>(m_LogFont.lfHeight));
    m_pCacheTexture->SetName(name);
    SIZE space = {0, 0};
    if (!GetTextExtentPoint32A(dc, kIdeographicSpace, 1, &space)) {
      return D3D_LogFailure("D3DFont::Create", E_FAIL);
    }
    // A height of zero or below names no cell size: the font's own line height stands in.
    LONG cell = m_LogFont.lfHeight;
    if (cell <= 0) {
      SIZE full = {0, 0};
      GetTextExtentPoint32A(dc, kIdeographicSpace, 2, &full);
      cell = full.cy > 0 ? full.cy : 1;
    }
    m_CellHeight = m_CellWidth = static_cast<DWORD>(cell);
    if (m_LogFont.lfWeight == FW_BOLD) m_CellWidth += 1;
    // Bold widens a cell by one texel, italic by a quarter of the measured space width.
    if (m_LogFont.lfItalic) m_CellWidth += static_cast<DWORD>(space.cx / 4);
    const DWORD cache = cacheSize > 0 ? static_cast<DWORD>(cacheSize) : 0;
    // For example, a 256 cache with lfHeight 16 and bold gives 256/17 = 15 columns by 256/16 = 16
    // rows, 240 cells.
    m_CellCount = (cache / m_CellWidth) * (cache / m_CellHeight);
    // At least one cell is allocated; with a count of zero, GetGlyphCell still answers -1.
    m_pCells = new (std::nothrow) D3DFONT_CELL[m_CellCount ? m_CellCount : 1]();
    if (!m_pCells) return D3D_LogFailure("D3DFont::Create", E_OUTOFMEMORY);
    // The line height is raised to at least the cell height; LayoutGlyphs raises it further from
    // the glyph extents.
    if (m_LineHeight < m_CellHeight) m_LineHeight = m_CellHeight;
  }

  int size = kFirstLayoutSize;
  // This first pass only measures, at 128, then 256, 512 and so on; at 8192 the loop stops, and a
  // result that is still MOREDATA makes Create fail.
  while ((hr = LayoutGlyphs(dc, size, size, FALSE)) == D3DERR_MOREDATA && size < kMaxLayoutSize) {
    size *= 2;
  }
  if (FAILED(hr)) return D3D_LogFailure("D3DFont::Create", hr);

  hr = D3D_CreateTexture(&m_pTexture, size, size, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED);
  if (FAILED(hr)) return D3D_LogFailure("D3DFont::Create", hr);
  std::snprintf(name, sizeof name, "ANSI:%s(%d)", m_LogFont.lfFaceName,
                static_cast<int>(m_LogFont.lfHeight));
  m_pTexture->SetName(name);

  // The DIB has the texture's size, so Convert copies it texel for texel.
  if (!canvas.SelectDib(size, size)) return D3D_LogFailure("D3DFont::Create", E_OUTOFMEMORY);
  m_pGlyphRects = new (std::nothrow) RECT[D3DFONT_GLYPH_COUNT]();
  if (!m_pGlyphRects) return D3D_LogFailure("D3DFont::Create", E_OUTOFMEMORY);
  // The second pass paints each glyph and records its rectangle.
  hr = LayoutGlyphs(dc, size, size, TRUE);
  if (FAILED(hr)) return D3D_LogFailure("D3DFont::Create", hr);

  IDirect3DTexture9* texture = m_pTexture->GetTexture();
  D3DLOCKED_RECT locked;
  hr = texture ? texture->LockRect(0, &locked, nullptr, 0) : D3DERR_INVALIDCALL;
  if (FAILED(hr)) return D3D_LogFailure("D3DFont::Create", hr);
  // All of level 0 is overwritten, so texels with no glyph become transparent.
  canvas.Convert(static_cast<BYTE*>(locked.pBits), locked.Pitch, size, size);
  texture->UnlockRect(0);
  return S_OK;
}

// Lays the glyphs out left to right in rows of m_LineHeight, wrapping when a glyph would pass the
// right edge, and answers D3DERR_MOREDATA as soon as a row would pass the bottom. With paint FALSE
// only the positions and m_LineHeight change.
HRESULT D3DFont::LayoutGlyphs(HDC dc, int width, int height, BOOL paint) {
  int x = 0, y = 0;
  for (int c = D3DFONT_FIRST_GLYPH; c <= D3DFONT_LAST_GLYPH; ++c) {
    const char ch = static_cast<char>(c);
    SIZE extent;
    if (!GetTextExtentPoint32A(dc, &ch, 1, &extent)) return E_FAIL;
    // The line height grows to the tallest glyph seen so far.
    if (static_cast<LONG>(m_LineHeight) < extent.cy) m_LineHeight = static_cast<DWORD>(extent.cy);
    if (x + extent.cx > width) {
      x = 0;
      y += static_cast<int>(m_LineHeight);
    }
    if (y + static_cast<int>(m_LineHeight) > height) return D3DERR_MOREDATA;
    if (paint) {
      ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, &ch, 1, nullptr);
      // Rectangles are indexed from D3DFONT_FIRST_GLYPH.
      m_pGlyphRects[c - D3DFONT_FIRST_GLYPH] = RECT{x, y, x + extent.cx, y + extent.cy};
    }
    x += extent.cx;
  }
  return S_OK;
}

// Picks a cache cell for a two-byte code and renders the glyph into it.
int D3DFont::GetGlyphCell(DWORD code) {
  if (!m_pCells || m_CellCount == 0 || !m_pCacheTexture) return -1;
  // Every call ages all cells by one, so a cell rendered D3DFONT_CELL_AGE calls ago reaches 0 and
  // counts as free.
  for (DWORD i = 0; i < m_CellCount; ++i) {
    if (m_pCells[i].age != 0) --m_pCells[i].age;
  }
  // The first free cell, else the one rendered longest ago (the first of equals).
  DWORD index = 0;
  bool found = false;
  for (DWORD i = 0; i < m_CellCount && !found; ++i) {
    if (m_pCells[i].age == 0) {
      index = i;
      found = true;
    }
  }
  if (!found) {
    for (DWORD i = 1; i < m_CellCount; ++i) {
      if (m_pCells[i].age < m_pCells[index].age) index = i;
    }
  }
  D3DFONT_CELL& cell = m_pCells[index];
  // Cells are numbered row by row: with 15 per row, index 20 is column 5 of row 1.
  const DWORD perRow = m_pCacheTexture->GetWidth() / m_CellWidth;
  if (perRow == 0) return -1;
  const LONG left = static_cast<LONG>((index % perRow) * m_CellWidth);
  const LONG top = static_cast<LONG>((index / perRow) * m_CellHeight);
  cell.rect = RECT{left, top, left + static_cast<LONG>(m_CellWidth),
                   top + static_cast<LONG>(m_CellHeight)};

  GlyphCanvas canvas;
  // The low byte is drawn first, which undoes the packing done in Draw.
  const char bytes[2] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF)};
  if (canvas.SelectFont(&m_LogFont) &&
      canvas.SelectDib(static_cast<int>(m_CellWidth), static_cast<int>(m_CellHeight)) &&
      ExtTextOutA(canvas.dc(), 0, 0, ETO_OPAQUE, nullptr, bytes, 2, nullptr)) {
    IDirect3DTexture9* texture = m_pCacheTexture->GetTexture();
    D3DLOCKED_RECT locked;
    if (texture && SUCCEEDED(texture->LockRect(0, &locked, &cell.rect, 0))) {
      canvas.Convert(static_cast<BYTE*>(locked.pBits), locked.Pitch,
                     static_cast<int>(m_CellWidth), static_cast<int>(m_CellHeight));
      texture->UnlockRect(0);
      cell.age = D3DFONT_CELL_AGE;
      cell.code = code;
    }
  }
  // The index is returned even when rendering failed; the cell's code and age then stay as they
  // were.
  return static_cast<int>(index);
}

HRESULT D3DFont::DrawGlyph(int x, int y, DWORD code, D3DCOLOR color, const RECT* clip) {
  if (!m_pCacheTexture || !clip) return S_OK;
  int index = -1;
  // A code already cached is reused without rendering; only the code is compared, so a cell whose
  // age has run out still matches its old code.
  for (DWORD i = 0; i < m_CellCount; ++i) {
    if (m_pCells[i].code == code) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) index = GetGlyphCell(code);
  if (index < 0) return S_OK;
  RECT src = m_pCells[index].rect;
  RECT dest = {x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  if (!ClipGlyph(&dest, &src, *clip)) return S_OK;
  return m_pCacheTexture->DrawRect(&dest, &src, color);
}

HRESULT D3DFont::DrawGlyph(int x, int y, BYTE character, D3DCOLOR color, const RECT* clip) {
  // Only the printable ASCII characters have glyphs; others are not drawn.
  if (!m_pTexture || !m_pGlyphRects || !clip || character < D3DFONT_FIRST_GLYPH ||
      character > D3DFONT_LAST_GLYPH) {
    return S_OK;
  }
  // The source is the rectangle LayoutGlyphs recorded in the glyph texture.
  RECT src = m_pGlyphRects[character - D3DFONT_FIRST_GLYPH];
  RECT dest = {x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  if (!ClipGlyph(&dest, &src, *clip)) return S_OK;
  return m_pTexture->DrawRect(&dest, &src, color);
}

namespace {

// One step of the walk through a text that Draw and GetTextWidth share: markup changes the
// colour, a line feed starts a line, every other character is a glyph of one or two bytes.
struct D3DFontWalk {
  // END at the terminator, LINE_FEED for a line feed, GLYPH with glyph and bytes set.
  enum Step { END, LINE_FEED, GLYPH };
  const char* p;
  D3DCOLOR base, color;
  const char* glyph = nullptr;  // the glyph of the last GLYPH step
  int bytes = 0;                // and its length

  Step Next() {
    while (*p) {
      const char c = *p;
      if (c == '\n') {
        p = CharNextA(p);
        return LINE_FEED;
      }
      // "[]" restores the base colour, and "[" followed by hex digits sets a colour: "[FF0000]"
      // reads 0x00FF0000 and, having no alpha, becomes opaque 0xFFFF0000.
      if (c == '[') {
        ++p;
        if (*p == ']') {
          color = base;
          ++p;
          continue;
        }
        color = 0;
        for (;;) {
          const int digit = HexDigit(*p);
          if (digit < 0) break;
          // Beyond eight digits, the earliest ones are shifted out.
          color = (color << 4) | static_cast<DWORD>(digit);
          ++p;
        }
        if (*p) ++p;  // the character that ended the markup; the end of the text stays
        // An alpha of zero is read as opaque, so markup cannot set a fully transparent colour.
        if ((color & 0xFF000000u) == 0) color |= 0xFF000000u;
        continue;
      }
      // A backslash quotes the next character, so a quoted bracket is drawn instead of starting
      // markup.
      if (c == '\\') {
        ++p;
        if (!*p) break;  // a backslash at the very end has nothing to quote
      }
      glyph = p;
      // CharNextA steps over a lead byte together with its trail byte, so bytes is 1 or 2.
      p = CharNextA(p);
      bytes = static_cast<int>(p - glyph);
      return GLYPH;
    }
    return END;
  }
};

}  // namespace

// A two-byte glyph advances by the cell width. A single byte advances by half of it rounded up
// when a cache exists (17 gives 9), otherwise by its glyph rectangle's width, and by 0 outside the
// glyph range.
int D3DFont::Advance(const char* glyph, int bytes) const {
  if (bytes != 1) return static_cast<int>(m_CellWidth);
  if (m_pCacheTexture) return static_cast<int>((m_CellWidth + 1) / 2);
  const BYTE b = static_cast<BYTE>(*glyph);
  if (!m_pGlyphRects || b < D3DFONT_FIRST_GLYPH || b > D3DFONT_LAST_GLYPH) return 0;
  const RECT& r = m_pGlyphRects[b - D3DFONT_FIRST_GLYPH];
  return r.right - r.left;
}

// Answers the widest line in pixels; colour markup and line feeds add no width.
int D3DFont::GetTextWidth(const char* text) const {
  if (!text) return 0;
  D3DFontWalk walk{text, m_Color, m_Color};
  int width = 0, pen = 0;
  for (D3DFontWalk::Step step; (step = walk.Next()) != D3DFontWalk::END;) {
    if (step == D3DFontWalk::LINE_FEED) {
      pen = 0;
      continue;
    }
    pen += Advance(walk.glyph, walk.bytes);
    if (pen > width) width = pen;
  }
  return width;
}

// Draws the text from x, y, clipped to clip, or to the current render target when clip is null. It
// stops at the first glyph that fails and returns that result through D3D_LogFailure.
HRESULT D3DFont::Draw(int x, int y, const char* text, const RECT* clip) {
  if (!text || !m_pTexture || !m_pGlyphRects) return D3D_LogFailure("D3DFont::Draw", D3DERR_INVALIDCALL);
  RECT target;
  if (!clip) {
    IDirect3DDevice9* device = D3D_GetDevice();
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = device ? device->GetRenderTarget(0, &surface) : D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    if (SUCCEEDED(hr)) {
      hr = surface->GetDesc(&desc);
      surface->Release();
    }
    if (FAILED(hr)) return D3D_LogFailure("D3DFont::Draw", hr);
    target = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // A start beyond the target's right or bottom edge draws nothing.
    if (x > target.right || y > target.bottom) return S_OK;
    clip = &target;
  }

  const bool sjis = m_pCacheTexture != nullptr;
  const RECT& spaceRect = m_pGlyphRects[0];
  D3DFontWalk walk{text, m_Color, m_Color};
  int penX = x, penY = y;
  HRESULT hr = S_OK;
  for (D3DFontWalk::Step step; SUCCEEDED(hr) && (step = walk.Next()) != D3DFontWalk::END;) {
    if (step == D3DFontWalk::LINE_FEED) {
      penX = x;
      // Each line feed moves down by the height of the first glyph rectangle.
      penY += spaceRect.bottom - spaceRect.top;
      continue;
    }
    if (walk.bytes == 1) {
      hr = DrawGlyph(penX, penY, static_cast<BYTE>(*walk.glyph), walk.color, clip);
    } else if (sjis) {
      const DWORD code = static_cast<BYTE>(walk.glyph[0]) | (static_cast<DWORD>(static_cast<BYTE>(walk.glyph[1])) << 8);
      hr = DrawGlyph(penX, penY, code, walk.color, clip);
    }
    penX += Advance(walk.glyph, walk.bytes);
  }
  return D3D_LogFailure("D3DFont::Draw", hr);
}

// *out is set before Create runs; if Create fails, the font stays there and in the global list,
// for the caller or D3D_DestroyAllFonts to delete.
HRESULT D3D_CreateFont(D3DFont** out, const LOGFONTA* logFont, int cacheSize) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DFont();
  if (!*out) return E_OUTOFMEMORY;
  return (*out)->Create(logFont, cacheSize);
}

// Each delete takes the front font off the list through its destructor, so the loop ends.
void D3D_DestroyAllFonts() {
  while (!g_D3DFontList.empty()) delete g_D3DFontList.front();
}
