/*
 * Keeps one reference-counted texture entry and a growing triangle list. Callers get vertex
 * pointers through AddQuad or GetQuad and write six vertices per quad, and Draw sends the whole
 * list in one call.
 */
#include "battleview/objects/quad_batch.h"

#include "device/d3d_application.h"
#include "engine/file.h"
#include "platform/d3d9/d3d9.h"
#include "scene/virtual_screen.h"
#include "sprite/billboard_texture_cache.h"

QUADBATCH::QUADBATCH() = default;

QUADBATCH::~QUADBATCH() {
  ReleaseTexture();
  Clear();
}

void QUADBATCH::ReleaseTexture() {
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
}

bool QUADBATCH::SetTexture(const char* name) {
  ReleaseTexture();
  // A null name or an empty path leaves the batch without a texture and answers true, as a cache
  // miss does.
  if (!name) return true;
  const char* path = MakePath(PATH_BMP, name);
  if (!path || !*path) return true;
  m_pTexture = BillboardTextureCache::Instance()->Get(path, 0, 0, 0, 1, 1);
  return m_pTexture == nullptr;
}

bool QUADBATCH::SetTexture(BBTextureEntry* entry) {
  ReleaseTexture();
  if (!entry) return true;
  // The entry is shared with the caller, hence the extra reference that ReleaseTexture later
  // drops.
  entry->AddRef();
  m_pTexture = entry;
  return false;
}

void QUADBATCH::GetTextureSize(D3DXVECTOR2* out) const {
  if (m_pTexture)
    *out = D3DXVECTOR2(m_pTexture->GetImageWidth(), m_pTexture->GetImageHeight());
  else
    *out = D3DXVECTOR2(1.0f, 1.0f);
}

void QUADBATCH::Clear() {
  m_Vertices.clear();
  m_Triangles = 0;
}

TLVertex* QUADBATCH::AddQuad(int32_t* handle) {
  // A handle is reused only when both its triangles lie within the count. With 4 triangles, handle
  // 2 rewrites vertices 6 to 11, while -1 or 4 appends at 4 and grows the list to 18 vertices.
  if (*handle < 0 || *handle + 2 > m_Triangles) {
    *handle = m_Triangles;
    m_Triangles += 2;
    // Growing may move the vertices, so pointers from earlier calls must not be kept.
    m_Vertices.resize((size_t)m_Triangles * 3);
  }
  return &m_Vertices[(size_t)*handle * 3];
}

TLVertex* QUADBATCH::GetQuad(int32_t index) {
  if (index < 0 || index >= m_Triangles) return nullptr;
  return &m_Vertices[(size_t)index * 3];
}

bool QUADBATCH::Draw() {
  if (m_Triangles < 1) return true;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return false;
  // Stage 0 gets the entry's texture, or none, and the vertices go straight from memory in the
  // pre-transformed vertex format.
  g_D3DApplication->D3D_SetTexture(0, m_pTexture ? m_pTexture->GetTexture() : nullptr);
  device->SetFVF(TLVERTEX_FVF);
  return SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)m_Triangles, m_Vertices.data(), sizeof(TLVertex)));
}

TLVertex* MakePartQuad(TLVertex* out, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight, float srcLeft,
                       float srcTop, float srcRight, float srcBottom, DWORD colour, float z, float rhw,
                       const QUADBATCH* batch) {
  D3DXVECTOR2 size(1.0f, 1.0f);
  if (batch) batch->GetTextureSize(&size);
  return MakeScreenQuad(out, topLeft, bottomRight, srcLeft, srcTop, srcRight, srcBottom, size, colour, z, rhw);
}

TLVertex* LayoutPartQuad(TLVertex* out, const D3DXVECTOR2& position, const float source[4], DWORD colour, float z,
                         float rhw, const QUADBATCH* batch) {
  D3DXVECTOR2 size(1.0f, 1.0f);
  if (batch) batch->GetTextureSize(&size);
  return LayoutRectToScreen(out, position, source, size, colour, z, rhw);
}
