// VIRTUAL_SCREEN: the logical 800x600 screen that all 2D layout is written for, beside the real
// back buffer it is shown in. It answers the rectangle the logical screen takes inside the back
// buffer (as large as fits at the logical aspect, centred vertically, kept at the left edge) and
// converts points between the two spaces. The rectangles and half sizes are caches, rebuilt
// after the real size changes. One global instance exists (GetVirtualScreen).
//
// Also the screen quads of 2D drawing: two pre-transformed triangles of TLVertex for a
// rectangle of a texture.
#pragma once
#include <cstdint>

#include "device/tl_vertex.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/types.h"

// The first word of a rectangle cache that is not filled.
constexpr LONG kInvalidRectMark = 0x7FFFFFFF;

class VIRTUAL_SCREEN {
 public:
  VIRTUAL_SCREEN();

  // (0, 0, logical width, logical height).
  RECT& GetLogicalRect();
  // The part of the back buffer the logical screen is shown in.
  RECT& GetDisplayRect();
  D3DXVECTOR2& GetLogicalHalfSize();
  D3DXVECTOR2& GetDisplayHalfSize();
  float GetLogicalAspect() const { return m_LogicalAspect; }
  float GetRealAspect() const { return m_RealAspect; }
  const SIZE& GetRealSize() const { return m_RealSize; }
  // Stores the back buffer's size; the display rectangle is rebuilt on its next use.
  void SetRealSize(const SIZE& size);

  D3DXVECTOR2& LogicalToDisplay(D3DXVECTOR2& out, const D3DXVECTOR2& in);
  POINT& LogicalToDisplay(POINT& out, int x, int y);
  RECT& LogicalToDisplay(RECT& out, const RECT& in);
  D3DXVECTOR3& LogicalToDisplay(D3DXVECTOR3& out, const D3DXVECTOR3& in);
  D3DXVECTOR2& DisplayToLogical(D3DXVECTOR2& out, const D3DXVECTOR2& in);
  POINT& DisplayToLogical(POINT& out, int x, int y);
  RECT& DisplayToLogical(RECT& out, const RECT& in);
  D3DXVECTOR3& DisplayToLogical(D3DXVECTOR3& out, const D3DXVECTOR3& in);

  // Fields, in order.
  SIZE m_LogicalSize;
  SIZE m_RealSize;
  RECT m_LogicalRect;
  RECT m_DisplayRect;
  D3DXVECTOR2 m_LogicalHalfSize;
  D3DXVECTOR2 m_DisplayHalfSize;
  float m_LogicalAspect;
  float m_RealAspect;
};

// The program's virtual screen.
VIRTUAL_SCREEN& GetVirtualScreen();
// The constant rectangle (0, 0, 800, 600).
const RECT* GetScreenRect();

// Six vertices of a triangle list covering topLeft..bottomRight (moved by -0.5 so that texels
// meet pixels), with the texture rectangle uvTopLeft..uvBottomRight; returns out + 6.
TLVertex* FillScreenQuad(TLVertex* out, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight,
                         const D3DXVECTOR2& uvTopLeft, const D3DXVECTOR2& uvBottomRight, DWORD colour, float z,
                         float rhw);
// The same with the texture rectangle given in texels of a texture of textureSize.
TLVertex* MakeScreenQuad(TLVertex* out, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight, float srcLeft,
                         float srcTop, float srcRight, float srcBottom, const D3DXVECTOR2& textureSize, DWORD colour,
                         float z, float rhw);
// The source rectangle {left, top, right, bottom} (texels) drawn at its own size at position.
TLVertex* LayoutRectToScreen(TLVertex* out, const D3DXVECTOR2& position, const float source[4],
                             const D3DXVECTOR2& textureSize, DWORD colour, float z, float rhw);
