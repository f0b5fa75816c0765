#include "sprite/baloon_window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/d3d_application.h"
#include "device/font.h"
#include "device/texture.h"
#include "engine/file.h"
#include "platform/d3dx9/image.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/mbcs.h"
#include "sprite/menu_window.h"

std::list<BaloonWindow*> g_BaloonWindowList;

namespace {

constexpr int kScreenWidth = 800;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The pieces of a text between "/" and line feeds, and for each the bytes that the font draws
// (colour markup left out, a backslash's quoted character kept without the backslash). Walks
// whole multibyte characters, so trail bytes that look like brackets or backslashes stay text.
struct SplitText {
  std::vector<std::string> pieces;   // as written (markup kept), for drawing
  std::vector<std::string> visible;  // the drawn bytes of each piece
};

SplitText Split(const char* text) {
  SplitText out;
  std::string piece, shown;
  auto endPiece = [&]() {
    out.pieces.push_back(piece);
    out.visible.push_back(shown);
    piece.clear();
    shown.clear();
  };
  const char* p = text;
  while (*p) {
    if (*p == '/' || *p == '\n') {
      endPiece();
      ++p;
      continue;
    }
    if (*p == '[') {
      const char* start = p++;
      if (*p == ']') {
        ++p;
      } else {
        while (IsHexDigit(*p)) ++p;
        // The character that ends the markup is swallowed with it, unless it separates lines.
        if (*p && *p != '/' && *p != '\n') ++p;
      }
      piece.append(start, (size_t)(p - start));
      continue;
    }
    const char* start = p;
    if (*p == '\\') {
      ++p;
      if (!*p) {
        piece.append(start, 1);
        break;
      }
    }
    const char* next = CharNextA(p);
    piece.append(start, (size_t)(next - start));
    shown.append(p, (size_t)(next - p));
    p = next;
  }
  endPiece();
  return out;
}

}  // namespace

BaloonWindow::BaloonWindow()
    : m_pPicture(nullptr),
      m_pIcon(nullptr),
      m_pFont(nullptr),
      m_Timer(0.0),
      m_Flags(0),
      m_AnchorX(0),
      m_AnchorY(0),
      m_LongestLine(0),
      m_LineCount(0),
      m_Rect{0, 0, 0, 0},
      m_LineHeight(0),
      m_HasTitle(false) {
  g_BaloonWindowList.push_back(this);
}

BaloonWindow::~BaloonWindow() {
  if (m_pIcon) m_pIcon->Release();
  if (m_pPicture) m_pPicture->Release();
  delete m_pFont;
  g_BaloonWindowList.remove(this);
}

BaloonWindow* BaloonWindow_Create(int x, int y, const char* title, const char* text, const char* icon) {
  BaloonWindow* b = new (std::nothrow) BaloonWindow();
  if (!b) return nullptr;
  if (!b->Init(x, y, title, text, icon)) {
    delete b;
    return nullptr;
  }
  return b;
}

BOOL BaloonWindow::Init(int x, int y, const char* title, const char* text, const char* icon) {
  if (!text) return FALSE;
  // 1. Pictures.
  HRESULT hr = D3D_CreateTextureFromFile(MakePath(PATH_BMP, "baloon"), &m_pPicture, 0, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE);
  if (FAILED(hr)) return FALSE;
  if (icon && *icon) {
    hr = D3D_CreateTextureFromFile(MakePath(PATH_BMP, icon), &m_pIcon, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                   D3DX_FILTER_NONE);
    if (FAILED(hr)) return FALSE;
  }
  // 2. The font: the program's text font, bold, 20 pixels.
  LOGFONTA lf = g_DefaultLogFont;
  lf.lfHeight = 20;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  if (FAILED(D3D_CreateFont(&m_pFont, &lf, 256))) return FALSE;

  // 3. Lines.
  const SplitText split = Split(text);
  std::string stripped;
  m_LongestLine = 0;
  m_LineCount = 0;
  m_Lines.clear();
  for (size_t i = 0; i < split.pieces.size(); ++i) {
    if (split.pieces[i].empty()) continue;
    m_Lines.push_back(split.pieces[i]);
    m_LongestLine = std::max<int32_t>(m_LongestLine, (int32_t)split.visible[i].size());
    stripped += split.visible[i];
    ++m_LineCount;
  }
  if (m_pIcon) m_LineCount = std::max<int32_t>(m_LineCount, 2);

  // 4. Copies and the anchor.
  m_HasTitle = title && *title;
  m_Title = m_HasTitle ? title : "";
  m_Text = text;
  m_AnchorX = x;
  m_AnchorY = y;

  // 5. Measure as many bytes as the longest line has, from the text without markup and
  // separators.
  SIZE size{0, 0};
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = font ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (font) DeleteObject(font);
    return FALSE;
  }
  SetMapMode(dc, MM_TEXT);
  HFONT old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, stripped.c_str(), std::min<int>((int)stripped.size(), m_LongestLine), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  m_LineHeight = (int32_t)(1.2 * size.cy);

  // 6. Size from the picture's cells.
  const int cw = (int)m_pPicture->GetWidth() / 4, ch = (int)m_pPicture->GetHeight() / 4;
  const int width = (m_pIcon ? 6 : 2) * cw + size.cx;
  const int height = (m_LineCount + (m_HasTitle ? 1 : 0)) * m_LineHeight + 3 * ch;

  // 7. Above the point, or below it when there is no room above; kept on the screen sideways.
  int left = x - width / 2;
  const int top = y < height ? y + m_LineHeight + ch : y - height;
  if (left < 0) left = 0;
  if (left + width > kScreenWidth) left -= left + width - kScreenWidth;
  m_Rect = RECT{left, top, left + width, top + height};
  m_Timer = 0.0;
  return TRUE;
}

void BaloonWindow::DrawText(int x, int y, const char* text, D3DCOLOR color) {
  if (!m_pFont || !text) return;
  if (color != 0xFF000000u) {
    m_pFont->SetColor(0xFF000000u);
    m_pFont->Draw(x + 1, y + 1, text, nullptr);
  }
  m_pFont->SetColor(color);
  m_pFont->Draw(x, y, text, nullptr);
}

BOOL BaloonWindow::Draw() {
  m_Flags |= BALOONWINDOW_DRAWN;
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev || !m_pPicture) return TRUE;
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

  const LONG cw = (LONG)m_pPicture->GetWidth() / 4, ch = (LONG)m_pPicture->GetHeight() / 4;
  const LONG L = m_Rect.left, T = m_Rect.top;
  const LONG W = m_Rect.right - m_Rect.left, H = m_Rect.bottom - m_Rect.top;
  // Stretches cell (column, row) over the area, given relative to the balloon's corner. The
  // body ends one cell above the rectangle's bottom: that row is the tail's room.
  auto cell = [&](LONG column, LONG row, LONG l, LONG t, LONG r, LONG b) {
    const RECT source{column * cw, row * ch, (column + 1) * cw, (row + 1) * ch};
    const RECT dest{L + l, T + t, L + r, T + b};
    m_pPicture->DrawRect(&dest, &source, 0xFFFFFFFFu);
  };
  cell(0, 0, 0, 0, cw, ch);
  cell(2, 0, W - cw, 0, W, ch);
  cell(0, 2, 0, H - 2 * ch, cw, H - ch);
  cell(2, 2, W - cw, H - 2 * ch, W, H - ch);
  cell(1, 0, cw, 0, W - cw, ch);
  cell(1, 2, cw, H - 2 * ch, W - cw, H - ch);
  cell(0, 1, 0, ch, cw, H - 2 * ch);
  cell(2, 1, W - cw, ch, W, H - 2 * ch);
  cell(1, 1, cw, ch, W - cw, H - 2 * ch);

  // The tail, two cells high, under the anchor; upside down over the top edge when the
  // balloon hangs below its point.
  const LONG tailLeft = L + (m_AnchorX - L - cw / 2);
  if (m_AnchorY < T) {
    const RECT source{3 * cw, 2 * ch, 4 * cw, 0};
    const RECT dest{tailLeft, T - ch - 1, tailLeft + cw, T + ch - 1};
    m_pPicture->DrawRect(&dest, &source, 0xFFFFFFFFu);
  } else {
    const RECT source{3 * cw, 0, 4 * cw, 2 * ch};
    const RECT dest{tailLeft, T + H - 2 * ch, tailLeft + cw, T + H};
    m_pPicture->DrawRect(&dest, &source, 0xFFFFFFFFu);
  }
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

  if (m_Timer >= 0.0) {
    const int x = L + (m_pIcon ? 5 : 1) * cw;
    int y = T + ch;
    if (m_HasTitle) {
      DrawText(x, y, m_Title.c_str(), kBaloonTitleColor);
      y += m_LineHeight;
    }
    for (const std::string& line : m_Lines) {
      DrawText(x, y, line.c_str(), 0xFF000000u);
      y += m_LineHeight;
    }
    if (m_pIcon) {
      const LONG lift = (LONG)(1.4 * ch);
      const LONG bottom = m_Rect.bottom;
      const RECT dest{L + cw, bottom - lift - 4 * ch, L + 5 * cw, bottom - lift};
      m_pIcon->DrawRect(&dest, nullptr, 0xFFFFFFFFu);
    }
  }
  return TRUE;
}
