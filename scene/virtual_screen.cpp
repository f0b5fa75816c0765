/*
 * Places the logical 800x600 screen inside the real back buffer, converts points, rectangles and
 * vectors between logical and display coordinates, and builds textured screen quads for 2D
 * drawing. A rectangle whose left holds kInvalidRectMark, or a half size whose x is NaN, is
 * rebuilt on its next read, and rebuilding a rectangle also marks its half size stale. SetRealSize
 * marks only the display rectangle. Every point conversion goes through the float vector form,
 * which scales about the half sizes.
 */
#include "scene/virtual_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/math_util.h"

// Both rectangle caches start invalid and both half sizes NaN, so the first read of each builds
// it.
VIRTUAL_SCREEN::VIRTUAL_SCREEN()
    : m_LogicalSize{800, 600},
      m_RealSize{800, 600},
      m_LogicalRect{kInvalidRectMark, 0, 0, 0},
      m_DisplayRect{kInvalidRectMark, 0, 0, 0},
      m_LogicalHalfSize(GetNaN(), 0.0f),
      m_DisplayHalfSize(GetNaN(), 0.0f),
      m_LogicalAspect(800.0f / 600.0f),
      m_RealAspect(800.0f / 600.0f) {}

RECT& VIRTUAL_SCREEN::GetLogicalRect() {
  if (m_LogicalRect.left == kInvalidRectMark) {
    m_LogicalRect = RECT{0, 0, m_LogicalSize.cx, m_LogicalSize.cy};
    m_LogicalHalfSize.x = GetNaN();
  }
  return m_LogicalRect;
}

RECT& VIRTUAL_SCREEN::GetDisplayRect() {
  if (m_DisplayRect.left == kInvalidRectMark) {
    // Integer arithmetic throughout: the largest rectangle of the logical aspect that fits,
    // narrowed twice so that rounding in either direction cannot overshoot.
    const LONG lw = m_LogicalSize.cx, lh = m_LogicalSize.cy;
    const LONG rw = m_RealSize.cx, rh = m_RealSize.cy;
    // Example: logical 800x600 in a 1280x1024 buffer: w1 = 1280, h1 = 960, w2 = 1280, h2 = 960,
    // top = 32, giving (0, 32, 1280, 992); a 1920x1080 buffer gives (0, 0, 1440, 1080), kept at
    // the left edge.
    const LONG w1 = std::min(rw, rh * lw / lh);
    const LONG h1 = std::min(rh, w1 * lh / lw);
    const LONG w2 = std::min(w1, h1 * lw / lh);
    const LONG h2 = std::min(h1, w2 * lh / lw);
    const LONG top = (rh - h2) / 2;
    m_DisplayRect = RECT{0, top, w2, top + h2};
    m_DisplayHalfSize.x = GetNaN();
  }
  return m_DisplayRect;
}

D3DXVECTOR2& VIRTUAL_SCREEN::GetLogicalHalfSize() {
  // The rectangle is read first because rebuilding it sets the half size to NaN, which the test
  // below then sees.
  const RECT& r = GetLogicalRect();
  if (std::isnan(m_LogicalHalfSize.x))
    m_LogicalHalfSize = D3DXVECTOR2(static_cast<float>(r.right - r.left) / 2.0f, static_cast<float>(r.bottom - r.top) / 2.0f);
  return m_LogicalHalfSize;
}

D3DXVECTOR2& VIRTUAL_SCREEN::GetDisplayHalfSize() {
  const RECT& r = GetDisplayRect();
  if (std::isnan(m_DisplayHalfSize.x))
    m_DisplayHalfSize = D3DXVECTOR2(static_cast<float>(r.right - r.left) / 2.0f, static_cast<float>(r.bottom - r.top) / 2.0f);
  return m_DisplayHalfSize;
}

void VIRTUAL_SCREEN::SetRealSize(const SIZE& size) {
  m_RealSize = size;
  m_DisplayRect.left = kInvalidRectMark;
  m_RealAspect = static_cast<float>(size.cx) / static_cast<float>(size.cy);
}

D3DXVECTOR2& VIRTUAL_SCREEN::LogicalToDisplay(D3DXVECTOR2& out, const D3DXVECTOR2& in) {
  const D3DXVECTOR2 L = GetLogicalHalfSize();
  const D3DXVECTOR2 D = GetDisplayHalfSize();
  out = in - L;
  // x scales by display over logical half width; y's factor is also divided by logical over real
  // aspect. Example: a 1600x1200 buffer gives half sizes (400, 300) and (800, 600) with equal
  // aspects, so both factors are 2 and the logical centre maps to (800, 600).
  out.x *= D.x / L.x;
  out.y *= (D.y / L.y) / (m_LogicalAspect / m_RealAspect);
  out += D;
  return out;
}

D3DXVECTOR2& VIRTUAL_SCREEN::DisplayToLogical(D3DXVECTOR2& out, const D3DXVECTOR2& in) {
  const D3DXVECTOR2 L = GetLogicalHalfSize();
  const D3DXVECTOR2 D = GetDisplayHalfSize();
  out = in - D;
  // Each factor is the reciprocal of LogicalToDisplay's, so the two undo each other up to float
  // rounding.
  out.x *= L.x / D.x;
  out.y = (m_LogicalAspect / m_RealAspect) * (L.y / D.y) * out.y;
  out += L;
  return out;
}

namespace {

// The pixel's centre converted, each coordinate truncated toward zero.
template <typename Convert>
POINT& ConvertPoint(POINT& out, int x, int y, Convert convert) {
  // Example at scale 2 (a 1600x1200 buffer): pixel (10, 20) has centre (10.5, 20.5), which maps to
  // (21, 41); truncation toward zero turns a result of -0.7 into 0, not -1.
  D3DXVECTOR2 v(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  D3DXVECTOR2 r;
  convert(r, v);
  out.x = static_cast<LONG>(std::trunc(r.x));
  out.y = static_cast<LONG>(std::trunc(r.y));
  return out;
}

}  // namespace

POINT& VIRTUAL_SCREEN::LogicalToDisplay(POINT& out, int x, int y) {
  return ConvertPoint(out, x, y, [this](D3DXVECTOR2& o, const D3DXVECTOR2& i) { LogicalToDisplay(o, i); });
}

POINT& VIRTUAL_SCREEN::DisplayToLogical(POINT& out, int x, int y) {
  return ConvertPoint(out, x, y, [this](D3DXVECTOR2& o, const D3DXVECTOR2& i) { DisplayToLogical(o, i); });
}

RECT& VIRTUAL_SCREEN::LogicalToDisplay(RECT& out, const RECT& in) {
  POINT a, b;
  // Both corners go through the pixel-centre conversion, so right and bottom are treated as pixels
  // too.
  LogicalToDisplay(a, in.left, in.top);
  LogicalToDisplay(b, in.right, in.bottom);
  out = RECT{a.x, a.y, b.x, b.y};
  return out;
}

RECT& VIRTUAL_SCREEN::DisplayToLogical(RECT& out, const RECT& in) {
  POINT a, b;
  DisplayToLogical(a, in.left, in.top);
  DisplayToLogical(b, in.right, in.bottom);
  out = RECT{a.x, a.y, b.x, b.y};
  return out;
}

D3DXVECTOR3& VIRTUAL_SCREEN::LogicalToDisplay(D3DXVECTOR3& out, const D3DXVECTOR3& in) {
  D3DXVECTOR2 r;
  LogicalToDisplay(r, D3DXVECTOR2(in.x, in.y));
  out = D3DXVECTOR3(r.x, r.y, in.z);
  return out;
}

D3DXVECTOR3& VIRTUAL_SCREEN::DisplayToLogical(D3DXVECTOR3& out, const D3DXVECTOR3& in) {
  D3DXVECTOR2 r;
  DisplayToLogical(r, D3DXVECTOR2(in.x, in.y));
  out = D3DXVECTOR3(r.x, r.y, in.z);
  return out;
}

VIRTUAL_SCREEN& GetVirtualScreen() {
  static VIRTUAL_SCREEN screen;
  return screen;
}

const RECT* GetScreenRect() {
  // Fixed numbers that do not follow the virtual screen's sizes.
  static const RECT rect{0, 0, 800, 600};
  return &rect;
}

TLVertex* FillScreenQuad(TLVertex* out, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight,
                         const D3DXVECTOR2& uvTopLeft, const D3DXVECTOR2& uvBottomRight, DWORD colour, float z,
                         float rhw) {
  const float l = topLeft.x - 0.5f, t = topLeft.y - 0.5f;
  const float r = bottomRight.x - 0.5f, b = bottomRight.y - 0.5f;
  const float uL = uvTopLeft.x, vT = uvTopLeft.y, uR = uvBottomRight.x, vB = uvBottomRight.y;
  // Triangles (top-left, top-right, bottom-left) and (top-right, bottom-right, bottom-left); both
  // wind the same way on screen.
  const float corners[6][4] = {{l, t, uL, vT}, {r, t, uR, vT}, {l, b, uL, vB},
                               {r, t, uR, vT}, {r, b, uR, vB}, {l, b, uL, vB}};
  for (const auto& c : corners) {
    out->x = c[0];
    out->y = c[1];
    out->z = z;
    out->rhw = rhw;
    out->color = colour;
    out->u = c[2];
    out->v = c[3];
    ++out;
  }
  return out;
}

TLVertex* MakeScreenQuad(TLVertex* out, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight, float srcLeft,
                         float srcTop, float srcRight, float srcBottom, const D3DXVECTOR2& textureSize, DWORD colour,
                         float z, float rhw) {
  // Example: texels 64 to 128 of a texture 256 wide become u from 0.25 to 0.5.
  const D3DXVECTOR2 uv0(srcLeft / textureSize.x, srcTop / textureSize.y);
  const D3DXVECTOR2 uv1(srcRight / textureSize.x, srcBottom / textureSize.y);
  return FillScreenQuad(out, topLeft, bottomRight, uv0, uv1, colour, z, rhw);
}

TLVertex* LayoutRectToScreen(TLVertex* out, const D3DXVECTOR2& position, const float source[4],
                             const D3DXVECTOR2& textureSize, DWORD colour, float z, float rhw) {
  // Example: position (10, 20) with source {0, 0, 64, 32} covers (10, 20) to (74, 52).
  const D3DXVECTOR2 bottomRight = position + D3DXVECTOR2(source[2] - source[0], source[3] - source[1]);
  return MakeScreenQuad(out, position, bottomRight, source[0], source[1], source[2], source[3], textureSize, colour, z,
                        rhw);
}
