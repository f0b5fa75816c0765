// Plain screen shapes of the battle HUD and the status screens, drawn straight to the device
// with pre-transformed vertices:
// - SCREENRECT: the abstract rectangle (logical screen pixels);
// - COLORRECT: a rectangle filled with a colour that may differ at each corner;
// - FRAMERECT: a window frame of nine pieces cut from "frame0" (centre, repeated), "frame1"
//   (left and right edges), "frame2" (top and bottom edges) and "frame3" (corners), with
//   16-pixel corners, around any rectangle. A piece whose picture is missing is not drawn.
#pragma once
#include <cstdint>

#include "battle/frect.h"
#include "device/tl_vertex.h"

class BBTextureEntry;

class SCREENRECT {
 public:
  SCREENRECT() = default;
  virtual ~SCREENRECT() = default;
  SCREENRECT(const SCREENRECT&) = delete;
  SCREENRECT& operator=(const SCREENRECT&) = delete;

  virtual const FRECT* GetRect() const { return &m_Rect; }
  virtual void SetRect(const FRECT& rect) = 0;
  virtual bool Draw() = 0;

 protected:
  FRECT m_Rect;
};

// The vertex of a coloured rectangle (FVF XYZRHW | DIFFUSE).
struct COLORVERTEX {
  float x, y, z, rhw;
  uint32_t color;
};
static_assert(sizeof(COLORVERTEX) == 20);

class COLORRECT : public SCREENRECT {
 public:
  // All corners opaque white, all vertices zero.
  COLORRECT();
  COLORRECT(const FRECT& rect, uint32_t colour);
  // Corner colours top-left, top-right, bottom-left, bottom-right.
  COLORRECT(const FRECT& rect, const uint32_t colours[4]);

  // Stores the rectangle and writes the four vertices (moved by -0.5 so pixels meet).
  void SetRect(const FRECT& rect) override;
  // One strip of two untextured triangles; true.
  bool Draw() override;

  // 0 for a corner outside 0 to 3.
  uint32_t GetCornerColor(int32_t corner) const;
  // A corner outside 0 to 3 changes nothing.
  void SetCornerColor(int32_t corner, uint32_t colour);
  void SetCornerAlpha(int32_t corner, uint32_t alpha);
  void SetColor(uint32_t colour);
  void SetAlpha(uint32_t alpha);
  const COLORVERTEX* GetVertices() const { return m_Vertices; }

 private:
  void CopyColours();

  uint32_t m_Colors[4];
  COLORVERTEX m_Vertices[4];
};

// The size of a frame's corners.
constexpr float kFrameCornerSize = 16.0f;

class FRAMERECT : public SCREENRECT {
 public:
  explicit FRAMERECT(const FRECT& rect);
  // Releases the four pictures.
  ~FRAMERECT() override;

  // Loads any missing picture, stores the rectangle and rebuilds the pieces of each picture
  // that exists.
  void SetRect(const FRECT& rect) override;
  // False (nothing drawn) without "frame0". Otherwise the centre, edges and corners of the
  // pictures that exist, with wrapped texture addressing for the repeating centre.
  bool Draw() override;

  BBTextureEntry* GetPicture(int32_t index) const { return m_Textures[index]; }
  // The four vertices of piece 0 (centre) to 8 (bottom-right corner).
  const TLVertex* GetPiece(int32_t piece) const { return &m_Vertices[piece * 4]; }

 private:
  void MakePiece(int32_t piece, float x, float y, float w, float h, float u, float v, float tw, float th);

  TLVertex m_Vertices[36];
  BBTextureEntry* m_Textures[4] = {nullptr, nullptr, nullptr, nullptr};
};
