// Menu window drawing: the layout on the 800x600 screen, the tiled background, the frame cut
// from corner and edge pictures, scroll arrows and bar, the pulsing highlight of the selected
// row and the rows' text. The layout kept here is what the input tests the mouse against.
//
// Frame pictures (each optional): 0 the background, repeated over the outer area; 1 the side
// edges (left half left, right half right); 2 the top and bottom edges (upper half top, lower
// half bottom); 3 the corners (its quarters, or cells of the edge sizes, in their own
// corners); 4 the scroll parts in quarters: top-left the bar's caps (upper half top cap, lower
// half bottom cap), top-right the bar's middle, bottom-left the down arrow, bottom-right the
// up arrow.
#include <algorithm>
#include <cmath>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/font.h"
#include "device/texture.h"
#include "sprite/baloon_window.h"
#include "sprite/menu_window.h"
#include "sprite/menu_window_internal.h"

using namespace menu_window_detail;

namespace {

constexpr LONG kScreenWidth = 800;
constexpr LONG kScreenHeight = 600;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kHighlightColor = 0x0000A0u;  // the highlight's blue; alpha pulses

LONG Width(const D3DTexture* t) { return t ? (LONG)t->GetWidth() : 0; }
LONG Height(const D3DTexture* t) { return t ? (LONG)t->GetHeight() : 0; }

void SetAddress(IDirect3DDevice9* dev, DWORD mode) {
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
  dev->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
}

void SetBlend(IDirect3DDevice9* dev, DWORD source, DWORD dest) {
  dev->SetRenderState(D3DRS_SRCBLEND, source);
  dev->SetRenderState(D3DRS_DESTBLEND, dest);
}

RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

BOOL MenuWindow::Draw() {
  if (m_Flags & MENUWINDOW_HIDDEN) return TRUE;
  m_Flags |= MENUWINDOW_DRAWN;
  IDirect3DDevice9* dev = D3D_GetDevice();
  IDirect3DSurface9* target = nullptr;
  D3DSURFACE_DESC desc;
  if (!dev || FAILED(D3D_GetRenderTarget(&target))) return FALSE;
  const HRESULT hr = target->GetDesc(&desc);
  target->Release();
  if (FAILED(hr)) return FALSE;

  // Layout.
  const LONG iw = m_Width == MENUWINDOW_AUTO ? m_ContentWidth : m_Width;
  const LONG ih = m_Height == MENUWINDOW_AUTO ? m_ContentHeight : m_Height;
  LONG x = m_X == MENUWINDOW_AUTO ? ((LONG)desc.Width - iw) / 2 : m_X;
  LONG y = m_Y == MENUWINDOW_AUTO ? ((LONG)desc.Height - ih) / 2 : m_Y;
  const LONG ew = Width(m_pFrame[1]) / 2, eh = Height(m_pFrame[2]) / 2;
  const LONG cw = m_pFrame[3] ? (ew ? ew : Width(m_pFrame[3]) / 2) : 0;
  const LONG ch = m_pFrame[3] ? (eh ? eh : Height(m_pFrame[3]) / 2) : 0;
  const LONG aw = Width(m_pFrame[4]) / 2, ah = Height(m_pFrame[4]) / 2;
  // The frame stays on the screen.
  if (x + iw + ew > kScreenWidth) x -= x + iw + ew - kScreenWidth;
  if (x - ew < 0) x = ew;
  if (y + ih + eh > kScreenHeight) y -= y + ih + eh - kScreenHeight;
  if (y - eh < 0) y = eh;
  m_InnerRect = RECT{x, y, x + iw, y + ih};
  m_OuterRect = RECT{x - ew, y - eh, x + iw + ew, y + ih + eh};

  if (Notify(MENUWINDOW_EV_BEFOREDRAW, 0) != 0 || !MenuWindow_IsAlive(this)) return TRUE;

  SetAddress(dev, D3DTADDRESS_CLAMP);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  SetBlend(dev, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

  if (!m_pFont && !m_Items.empty()) {
    if (FAILED(D3D_CreateFont(&m_pFont, &m_LogFont, 256))) {
      delete m_pFont;
      m_pFont = nullptr;
      return FALSE;
    }
  }

  // Background, repeated over the outer rectangle; the wrap address mode it sets also lets
  // the edges below repeat their pictures along longer sides.
  if (!(m_Flags & MENUWINDOW_NOBACK)) {
    SetAddress(dev, D3DTADDRESS_WRAP);
    if (m_pFrame[0]) {
      const RECT source{0, 0, iw + 2 * ew, ih + 2 * eh};
      m_pFrame[0]->Draw(x - ew, y - eh, &source, kWhite);
    }
  }

  if (!(m_Flags & MENUWINDOW_NOFRAME)) {
    if (D3DTexture* corners = m_pFrame[3]; corners && cw > 0 && ch > 0) {
      const LONG W3 = Width(corners), H3 = Height(corners);
      const RECT tl{0, 0, cw, ch}, tr{W3 - cw, 0, W3, ch}, bl{0, H3 - ch, cw, H3}, br{W3 - cw, H3 - ch, W3, H3};
      corners->Draw(x - ew, y - eh, &tl, kWhite);
      corners->Draw(x + iw - cw + ew, y - eh, &tr, kWhite);
      corners->Draw(x - ew, y + ih - ch + eh, &bl, kWhite);
      corners->Draw(x + iw - cw + ew, y + ih - ch + eh, &br, kWhite);
    }
    if (D3DTexture* sides = m_pFrame[1]; sides && ew > 0) {
      RECT source{0, 0, ew, ih};
      if (eh == 0) source.bottom -= 2 * ch;
      sides->Draw(x - ew, y - eh + ch, &source, kWhite);
      const RECT right = Offset(source, ew, 0);
      sides->Draw(x + iw - ew + cw, y - eh + ch, &right, kWhite);
    }
    if (D3DTexture* edges = m_pFrame[2]; edges && eh > 0) {
      RECT source{0, 0, iw, eh};
      if (ew == 0) source.right -= 2 * cw;
      edges->Draw(x - ew + cw, y - eh, &source, kWhite);
      const RECT bottom = Offset(source, 0, eh);
      edges->Draw(x - ew + cw, y + ih - eh + ch, &bottom, kWhite);
    }
  }

  // Scroll bar: the thumb's height and place show the visible share of the content.
  D3DTexture* parts = m_pFrame[4];
  const bool scrollParts = !(m_Flags & MENUWINDOW_INACTIVE);
  if (scrollParts && !(m_Flags & MENUWINDOW_NOBAR) && m_ContentHeight > ih) {
    RECT thumb{0, 0, aw, (LONG)((long long)ih * ih / m_ContentHeight)};
    thumb = Offset(thumb, x + iw, y + (LONG)((long long)m_ScrollOffset * ih / m_ContentHeight));
    if (parts) {
      if (thumb.bottom > thumb.top) {
        const RECT middle{aw, 1, 2 * aw, ah - 1};
        parts->DrawRect(&thumb, &middle, kWhite);
      }
      const RECT topCap{0, 0, aw, ah / 2}, bottomCap{0, ah / 2, aw, ah};
      parts->Draw(thumb.left, thumb.top - ah / 2, &topCap, kWhite);
      parts->Draw(thumb.left, thumb.bottom, &bottomCap, kWhite);
    }
    m_ThumbRect = RECT{thumb.left, thumb.top - ah / 2, thumb.right, thumb.bottom + ah / 2};
  }

  // Arrows, where there is more content beyond the inner rectangle.
  if (scrollParts && !(m_Flags & MENUWINDOW_NOARROWS) && m_ScrollOffset + ih < m_ContentHeight) {
    m_DownArrowRect = Offset(RECT{0, 0, aw, ah}, x + iw / 2 - aw / 2, y + ih);
    const RECT source{0, ah, aw, 2 * ah};
    if (parts) parts->Draw(m_DownArrowRect.left, m_DownArrowRect.top, &source, kWhite);
  } else {
    m_DownArrowRect = RECT{0, 0, 0, 0};
  }
  if (scrollParts && !(m_Flags & MENUWINDOW_NOARROWS) && m_ScrollOffset > 0) {
    m_UpArrowRect = Offset(RECT{0, 0, aw, ah}, x + iw / 2 - aw / 2, y - ah);
    const RECT source{aw, ah, 2 * aw, 2 * ah};
    if (parts) parts->Draw(m_UpArrowRect.left, m_UpArrowRect.top, &source, kWhite);
  } else {
    m_UpArrowRect = RECT{0, 0, 0, 0};
  }

  // Rows.
  LONG offset = m_ScrollOffset;
  if (!(m_Flags & MENUWINDOW_SMOOTH) && m_ItemHeight > 0) offset -= offset % m_ItemHeight;
  LONG top = y - offset;
  MenuItemDrawInfo info;
  for (size_t i = 0; i < m_Items.size(); ++i) {
    MenuItem* item = m_Items[i];
    if (top + m_ItemHeight <= y) {
      top += m_ItemHeight;
      continue;
    }
    info.index = (int32_t)i;
    info.rect = RECT{x, top, x + (item->extent.right - item->extent.left), top + m_ItemHeight};
    info.item = item;
    info.copy = *item;
    if (top >= y + ih) break;
    if (top < y) {
      info.copy.extent.top += y - top;
      top = y;
    }
    if (top + m_ItemHeight > y + ih) info.copy.extent.bottom = (y + ih - top) + info.copy.extent.top;
    info.copy.extent.right = std::min<LONG>(info.copy.extent.right, info.copy.extent.left + iw);
    const LONG visible = info.copy.extent.bottom - info.copy.extent.top;

    if (g_Focus == this && !(m_Flags & MENUWINDOW_INACTIVE) && (int32_t)i == m_Selection &&
        !(item->flags & MENUITEM_NOHIGHLIGHT)) {
      // A newly selected row starts at full glow and pulses with a period of pi/2 seconds.
      const DWORD a = (DWORD)(255.0 * std::fabs(std::cos(2.0 * g_PulseTime)));
      SetBlend(dev, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
      const RECT glow{x, top, x + iw, top + visible};
      D3D_ColorFill(&glow, (a << 24) | kHighlightColor);
      if (m_Flags & MENUWINDOW_GLIDE) SetCursorTarget(x + iw - 8, top + visible - 8);
    }

    const intptr_t skipText = Notify(MENUWINDOW_EV_ITEMDRAW, (intptr_t)&info);
    // The callback may have destroyed the window or replaced its rows.
    if (!MenuWindow_IsAlive(this)) return TRUE;
    if (i >= m_Items.size() || m_Items[i] != item) break;
    if (!skipText && info.copy.text && m_pFont) {
      // Two passes: the first darkens the glyph shapes out of what lies below, the second
      // adds the row's colour into them.
      const int textY = top + (visible - (LONG)m_pFont->GetCellHeight()) / 2;
      SetBlend(dev, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
      m_pFont->SetColor(kWhite);
      m_pFont->Draw(x, textY, info.copy.text, nullptr);
      SetBlend(dev, D3DBLEND_ONE, D3DBLEND_ONE);
      m_pFont->SetColor(item->color);
      m_pFont->Draw(x, textY, info.copy.text, nullptr);
    }
    top += visible;
  }

  m_Flags &= ~MENUWINDOW_GLIDE;
  Notify(MENUWINDOW_EV_AFTERDRAW, 0);
  return TRUE;
}

void MenuWindow_DrawAll() {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return;
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  // Every window but the focused one, restarting from the front after each: a callback may
  // change the list.
  MenuWindow* focus = g_Focus;
  for (;;) {
    MenuWindow* next = nullptr;
    for (MenuWindow* w : g_MenuWindowList)
      if (w != focus && !(w->m_Flags & (MENUWINDOW_DRAWN | MENUWINDOW_HIDDEN))) {
        next = w;
        break;
      }
    if (!next) break;
    next->Draw();
  }
  if (MenuWindow_IsAlive(focus)) focus->Draw();
  if (g_Focus != focus && MenuWindow_IsAlive(g_Focus)) g_Focus->Draw();
  for (;;) {
    BaloonWindow* next = nullptr;
    for (BaloonWindow* b : g_BaloonWindowList)
      if (!(b->m_Flags & BALOONWINDOW_DRAWN)) {
        next = b;
        break;
      }
    if (!next) break;
    next->Draw();
  }
}
