// GDI stand-in: logical fonts, memory device contexts, 32-bit DIB sections and text output,
// enough for the game to rasterise glyphs into textures and to measure text.
//
// Rules of this stand-in:
// - Fonts come from fontconfig and are drawn with FreeType. A LOGFONTA selects the face named
//   by lfFaceName (Shift-JIS text); a face the system lacks (and an empty name) falls back to
//   the Japanese font IPAGothic, which also supplies any character the chosen face lacks.
// - lfHeight > 0 is the character cell height (ascent + descent, from the face's Windows
//   metrics), lfHeight < 0 the em height, 0 a default cell height of 16 pixels. lfWeight of
//   600 or more is bold; a face without a bold style is emboldened (below), which widens each
//   advance by 1. lfItalic slants a face without an italic style by a quarter of the height.
// - lfQuality NONANTIALIASED_QUALITY draws one-bit glyphs; every other quality draws 8-bit
//   greyscale coverage blended between background and text colour, except where the system
//   draws none: the Japanese face up to 22 pixels per em (the game's Japanese faces carry
//   one-bit bitmaps for text sizes, which the system draws in place of their outlines; the game
//   draws its menus with blend passes that take a glyph texel's colour, not its alpha, so a
//   grey edge there would show as solid ink), and any face where its gasp table asks for no
//   grey levels at the font's size.
// - Glyphs are grid-fitted by the face's own hints. A single-byte glyph whose foot stands
//   between the baseline and the line the face's letters stand on (the bottom of "H") is lifted
//   by whole pixels onto that line, so a full stop ends on the row the letters end on; never
//   higher than its ink leaves room for below the cell's top ("?" at a cell of 15 pixels, whose
//   ink already reaches that top, stays on the baseline).
// - Emboldening a face without a bold style draws every glyph again one pixel to the right,
//   except into a pixel that stands right before ink of the same row: strokes thicken, a
//   one-pixel gap between them (the counters of "m") stays open.
// - Glyph ink is cut at the character cell's top and bottom (the face's Windows ascent and
//   descent), as the system cuts it; a glyph never reaches into a cell above or below. Only ink
//   the face itself draws outside the cell is cut (IPAGothic's "|" at some sizes).
// - Text of the A functions is code page 932 (Shift-JIS) whatever the charset: a lead byte and
//   its trail byte are one character (a lead byte at the end of the count stands alone).
// - Device contexts are memory contexts only (CreateCompatibleDC), mapping mode MM_TEXT, text
//   alignment TA_LEFT | TA_TOP; the only bitmaps are 32-bit DIB sections, top-down or bottom-up,
//   pixels 0x00RRGGBB (alpha byte written as 0).
// - ExtTextOutA fills the text's cell (extent width x font height) with the background colour,
//   then draws the glyphs; ETO_OPAQUE with a rectangle fills that rectangle too, ETO_CLIPPED
//   clips to it. Drawing is always clipped to the selected bitmap.
// Main thread only.
#pragma once
#include "platform/win32/types.h"

typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define CLR_INVALID 0xFFFFFFFF

#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60);

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define MM_TEXT 1
#define TA_LEFT 0
#define TA_TOP 0
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define BI_RGB 0
#define DIB_RGB_COLORS 0

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0 bottom-up, < 0 top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

typedef struct tagRGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO;

// Device contexts.
HDC CreateCompatibleDC(HDC dc);  // dc is ignored: every context is a memory context
BOOL DeleteDC(HDC dc);
int SetMapMode(HDC dc, int mode);  // the previous mode; 0 for a mode other than MM_TEXT
COLORREF SetTextColor(HDC dc, COLORREF color);  // the previous colour
COLORREF SetBkColor(HDC dc, COLORREF color);
UINT SetTextAlign(HDC dc, UINT align);  // only TA_LEFT | TA_TOP is drawn

// Objects. A new context holds a stock font (IPAGothic, 16 pixels) and a stock 1x1 bitmap.
// SelectObject answers the object of the same kind that was selected before; an object cannot
// be deleted while a context holds it, and stock objects cannot be deleted.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HFONT SelectObject(HDC dc, HFONT font);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteObject(HFONT font);
BOOL DeleteObject(HBITMAP bitmap);

// Text.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);

// The family name of the face a font uses for its own characters (tests and logs).
const char* Gdi_GetFontFamily(HFONT font);
// Tests: the rows a single-byte character's ink covers as its face draws it, before any lift
// or cut, counted from the top of its cell (top may be below 0, bottom at or past the cell's
// height). FALSE for a character without ink.
BOOL Gdi_GetGlyphInk(HFONT font, BYTE c, LONG* top, LONG* bottom);
