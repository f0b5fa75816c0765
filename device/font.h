// D3DFont: game text drawn with Direct3D. The printable ASCII characters are rasterised once
// into one glyph texture; the double-byte characters of Shift-JIS text are rasterised on
// demand into a grid of cells of a second texture, recycling the cell that was rendered
// longest ago when the grid is full. Text is drawn glyph by glyph as textured quads in a
// colour that inline markup can change, clipped to a rectangle. Every font stands in
// g_D3DFontList; fonts are not reference-counted: their creator deletes them.
//
// Markup in a text: "[" hex digits "]" switches the colour (ARGB; a colour whose top byte is 0
// is made opaque), "[]" returns to the font's colour, a backslash takes the next character
// literally, a line feed starts a new line under the first.
#pragma once
#include <list>

#include "platform/d3d9/d3d9.h"
#include "platform/gdi/gdi.h"

class D3DTexture;

// One cell of the double-byte glyph cache.
struct D3DFONT_CELL {
  DWORD age;   // 0 = free; a newly rendered cell starts at D3DFONT_CELL_AGE and every render
               // after it takes one off
  DWORD code;  // the two bytes of the character as read from the text, lead byte low
  RECT rect;   // place in the cache texture
};

#define D3DFONT_CELL_AGE 0x7FFEu
#define D3DFONT_FIRST_GLYPH 32
#define D3DFONT_LAST_GLYPH 126
#define D3DFONT_GLYPH_COUNT (D3DFONT_LAST_GLYPH - D3DFONT_FIRST_GLYPH + 1)

class D3DFont {
 public:
  D3DFont();
  ~D3DFont();
  D3DFont(const D3DFont&) = delete;
  D3DFont& operator=(const D3DFont&) = delete;

  HRESULT Create(const LOGFONTA* logFont, int cacheSize);
  HRESULT Draw(int x, int y, const char* text, const RECT* clip);
  void SetColor(D3DCOLOR color) { m_Color = color; }
  // Double-byte character through the cache.
  HRESULT DrawGlyph(int x, int y, DWORD code, D3DCOLOR color, const RECT* clip);
  // Printable ASCII character from the glyph texture.
  HRESULT DrawGlyph(int x, int y, BYTE character, D3DCOLOR color, const RECT* clip);
  // Renders the character into a cell and answers its index (-1 when there are no cells).
  int GetGlyphCell(DWORD code);
  HRESULT LayoutGlyphs(HDC dc, int width, int height, BOOL paint);

  // The width Draw's pen covers for the text: the widest of its lines, markup skipped.
  int GetTextWidth(const char* text) const;
  // How far Draw's pen moves for one glyph of one or two bytes.
  int Advance(const char* glyph, int bytes) const;

  DWORD GetLineHeight() const { return m_LineHeight; }
  DWORD GetCellWidth() const { return m_CellWidth; }
  DWORD GetCellHeight() const { return m_CellHeight; }

  // Fields, in the font's order.
  D3DTexture* m_pTexture;       // printable ASCII glyphs, A4R4G4B4, square
  D3DTexture* m_pCacheTexture;  // double-byte cells, A4R4G4B4; Shift-JIS fonts only
  LOGFONTA m_LogFont;
  D3DCOLOR m_Color;
  DWORD m_LineHeight;
  RECT* m_pGlyphRects;  // characters 32 to 126 in the glyph texture
  DWORD m_CellWidth, m_CellHeight;
  DWORD m_CellCount;
  D3DFONT_CELL* m_pCells;
};

extern std::list<D3DFont*> g_D3DFontList;

// The program's default text-font record: height 0, weight 400, antialiased quality, the
// Shift-JIS character set and the game's text face. Users copy it and set their own height.
extern LOGFONTA g_DefaultLogFont;

// Allocates a font (E_OUTOFMEMORY with a null out pointer when that fails) and runs Create;
// the font is handed out even when Create fails. Callers pass a cache size of 256.
HRESULT D3D_CreateFont(D3DFont** out, const LOGFONTA* logFont, int cacheSize);
// Deletes every font.
void D3D_DestroyAllFonts();
