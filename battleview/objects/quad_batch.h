// QUADBATCH: a list of pre-transformed screen quads over one texture of the billboard texture
// cache, filled by a HUD element and drawn with one draw call. Quads are addressed by handles
// (the index of their first triangle): a caller keeps its handle and rewrites the same quad
// every frame instead of appending, so an element allocates its vertices once.
#pragma once
#include <cstdint>
#include <vector>

#include "device/tl_vertex.h"
#include "platform/d3dx9/math.h"

class BBTextureEntry;

class QUADBATCH {
 public:
  QUADBATCH();
  // Releases the texture and clears the quads.
  virtual ~QUADBATCH();
  QUADBATCH(const QUADBATCH&) = delete;
  QUADBATCH& operator=(const QUADBATCH&) = delete;

  // Releases the current texture, then takes "bmp\<name>.png" from the billboard texture
  // cache. True when no texture could be had (the answer reads "failed").
  bool SetTexture(const char* name);
  // Releases the current texture and keeps the entry with one more reference; true for null.
  bool SetTexture(BBTextureEntry* entry);
  // Releases the texture (the quads stay).
  void ReleaseTexture();
  BBTextureEntry* GetTexture() const { return m_pTexture; }
  // The texture's size in texels; (1, 1) without a texture.
  void GetTextureSize(D3DXVECTOR2* out) const;

  // Removes every quad.
  void Clear();
  // The six vertices of the quad of *handle. A negative handle appends a new quad and writes
  // its handle; so does a handle whose quad is no longer in the batch (cleared since), so that
  // a kept handle never writes outside the vertices.
  TLVertex* AddQuad(int32_t* handle);
  // The vertices from triangle index × 3, or null when the index is not below the count.
  TLVertex* GetQuad(int32_t index);
  int32_t GetTriangleCount() const { return m_Triangles; }
  const std::vector<TLVertex>& GetVertices() const { return m_Vertices; }

  // Draws every triangle as one list with the texture on stage 0 (none when the texture is
  // missing). An empty batch answers true without touching the device.
  bool Draw();

 private:
  BBTextureEntry* m_pTexture = nullptr;
  std::vector<TLVertex> m_Vertices;
  int32_t m_Triangles = 0;
};

// One quad of a batch from a part: the rectangle topLeft..bottomRight on the screen and the
// source rectangle in texels of the batch's texture ((1, 1) without a batch).
TLVertex* MakePartQuad(TLVertex* out, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight, float srcLeft,
                       float srcTop, float srcRight, float srcBottom, DWORD colour, float z, float rhw,
                       const QUADBATCH* batch);
// The source rectangle {left, top, right, bottom} drawn at its own size at position, in texels
// of the batch's texture.
TLVertex* LayoutPartQuad(TLVertex* out, const D3DXVECTOR2& position, const float source[4], DWORD colour, float z,
                         float rhw, const QUADBATCH* batch);
