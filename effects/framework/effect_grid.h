// CEffectGrid: a regular grid of columns x rows cells for the mesh effects, laid out as a
// sphere band, a funnel (an open cylinder or cone) or a disc, with one colour and specular in
// every vertex. Vertices go row by row, (columns + 1) x (rows + 1) of them; vertex (i, j) is
// column i of row j, with texture (i / columns, j / rows) unless the shape says otherwise. A
// grid can also sample the screen copy under it (ProjectTexture) and break into flying
// triangles (Shatter).
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

class EffectMeshBuffer;

// XYZ | DIFFUSE | SPECULAR | TEX1, 28 bytes.
struct EffectGridVertex {
  float x, y, z;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(EffectGridVertex) == 28, "grid vertices are 28 bytes");
constexpr DWORD kEffectGridFvf = 0x1C2;

class CEffectGrid {
 public:
  CEffectGrid(uint32_t color, uint32_t specular);
  // Deletes the mesh buffer.
  virtual ~CEffectGrid();
  CEffectGrid(const CEffectGrid&) = delete;
  CEffectGrid& operator=(const CEffectGrid&) = delete;

  // A new buffer of the grid's vertices and its cell indices: cell (i, j) with a = (columns +
  // 1) j + i and c = a + columns + 1 is the triangles a, a + 1, c and a + 1, c + 1, c. False
  // (and no buffer) when it cannot be made, or when the vertices outgrow 16-bit indices.
  bool Create(uint32_t columns, uint32_t rows);

  // Rows first to last of a unit sphere from the top (row 0) down, written from the first
  // vertex row on; texture v runs 0 to 1 over the band.
  bool MakeSphereBand(uint32_t columns, uint32_t rows, uint32_t firstRow, uint32_t lastRow);
  // Rows from height 1 (radius inner) down to height 0 (radius outer).
  bool MakeFunnel(uint32_t columns, uint32_t rows, float innerRadius, float outerRadius);
  // A unit disc in the XZ plane, rings outward; texture from the XZ position.
  bool MakeDisc(uint32_t columns, uint32_t rows);

  // Diffuse of every vertex, kept as the grid's colour.
  bool SetColor(uint32_t argb);
  bool SetSpecular(uint32_t argb);
  // Alpha of every vertex := min(a, 255), kept in the colour.
  bool SetAlpha(uint32_t alpha);
  // Row j's alpha: top + truncate(j / rows x (bottom - top)), clamped to 0..255.
  bool SetAlphaGradient(int32_t top, int32_t bottom);
  // Texture coordinates that sample the screen copy (of the given size) under every vertex
  // placed by the world matrix and the frame's snapshot.
  bool ProjectTexture(const D3DXMATRIX& world, float textureWidth, float textureHeight);
  // Draws every triangle with the current world transform, texture and states; lighting off
  // for the call.
  bool Draw();

  EffectGridVertex* LockVertices(uint32_t first, uint32_t count, DWORD flags);
  bool UnlockVertices();

  // Breaks the grid into CTriangleSprites on the layer, each flying out from the grid's middle
  // (speed in world units a second) and fading over the last 30 % of a life of lifetime x
  // 0.7..1.3. Positions go through the world matrix and texture coordinates through the
  // texture matrix when given. The grid itself stays as it was.
  bool Shatter(const char* textureName, float lifetime, float speed, int32_t layer, const D3DXMATRIX* world,
               const D3DXMATRIX* textureMatrix);

  uint32_t GetColumns() const { return m_Columns; }
  uint32_t GetRows() const { return m_Rows; }
  uint32_t GetVertexCount() const;
  uint32_t GetIndexCount() const;
  const EffectMeshBuffer* GetMesh() const { return m_pMesh; }

  EffectMeshBuffer* m_pMesh = nullptr;
  uint32_t m_Columns = 0;
  uint32_t m_Rows = 0;
  uint32_t m_Color;
  uint32_t m_Specular;
};
