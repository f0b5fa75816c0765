/*
 * Builds and edits the index and vertex buffer of a regular grid, and turns it into shapes,
 * colours, screen-space texture coordinates or a burst of triangle sprites. Create allocates the
 * mesh and writes the cell indices once; the shape makers then fill the vertices row by row in the
 * same order the indices assume. The colour and alpha setters and ProjectTexture rewrite every
 * vertex through ForEachVertex, which locks the whole vertex buffer. Shatter reads both buffers,
 * places the vertices through the optional matrices and hands each triangle to the sprite system.
 */
#include "effects/framework/effect_grid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_mesh_buffer.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/sprite_batch.h"
#include "effects/framework/state_guard.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// Vertex numbers 0 to 65535 fit a 16-bit index: 255 x 255 cells gives 256 x 256 = 65536 vertices
// and passes, 256 x 255 gives 257 x 256 = 65792 and fails.
constexpr uint32_t kMaxGridVertices = 65536;  // 16-bit indices

// The low 24 colour bits stay; alpha must already be 0..255 or its high bits fall off.
uint32_t WithAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

// Writes every vertex through fn(vertex, column, row); false when the buffer cannot be locked.
template <class Fn>
bool ForEachVertex(CEffectGrid* grid, Fn fn) {
  // Count 0 locks the whole buffer; the loops then walk it in the row-major order Create's indices
  // expect.
  EffectGridVertex* v = grid->LockVertices(0, 0, 0);
  if (!v) return false;
  for (uint32_t j = 0; j <= grid->m_Rows; ++j)
    for (uint32_t i = 0; i <= grid->m_Columns; ++i) fn(*v++, i, j);
  grid->UnlockVertices();
  return true;
}

}  // namespace

CEffectGrid::CEffectGrid(uint32_t color, uint32_t specular) : m_Color(color), m_Specular(specular) {}

CEffectGrid::~CEffectGrid() { delete m_pMesh; }

uint32_t CEffectGrid::GetVertexCount() const { return m_pMesh ? m_pMesh->m_Vertices.GetCount() : 0; }
uint32_t CEffectGrid::GetIndexCount() const { return m_pMesh ? m_pMesh->m_Indices.GetCount() : 0; }

bool CEffectGrid::Create(uint32_t columns, uint32_t rows) {
  // The old mesh goes first and the counts are zeroed, so any failure below leaves an empty grid.
  delete m_pMesh;
  m_pMesh = nullptr;
  m_Columns = m_Rows = 0;
  // Computed in 64 bits so huge column or row counts cannot wrap before the limit check; past that
  // check, columns x rows x 6 fits 32 bits.
  const uint64_t vertices = ((uint64_t)columns + 1) * ((uint64_t)rows + 1);
  if (columns == 0 || rows == 0 || vertices > kMaxGridVertices) return false;
  const uint32_t indices = columns * rows * 6;
  EffectMeshBuffer* mesh =
      new (std::nothrow) EffectMeshBuffer(D3DPT_TRIANGLELIST, kEffectGridFvf, sizeof(EffectGridVertex), D3DFMT_INDEX16, 2);
  if (!mesh) return false;
  uint16_t* index = nullptr;
  if (!mesh->Create((uint32_t)vertices, indices, false) ||
      !(index = static_cast<uint16_t*>(mesh->m_Indices.Lock(0, 0, 0)))) {
    delete mesh;
    return false;
  }
  for (uint32_t j = 0; j < rows; ++j)
    for (uint32_t i = 0; i < columns; ++i) {
      // Example with 2 columns: cell (1, 0) has a = 1, c = 4, giving triangles 1, 2, 4 and 2, 5,
      // 4.
      const uint16_t a = (uint16_t)((columns + 1) * j + i), c = (uint16_t)(a + columns + 1);
      *index++ = a, *index++ = (uint16_t)(a + 1), *index++ = c;
      *index++ = (uint16_t)(a + 1), *index++ = (uint16_t)(c + 1), *index++ = c;
    }
  mesh->m_Indices.Unlock();
  m_pMesh = mesh;
  m_Columns = columns;
  m_Rows = rows;
  return true;
}

bool CEffectGrid::MakeSphereBand(uint32_t columns, uint32_t rows, uint32_t firstRow, uint32_t lastRow) {
  if (!Create(columns, rows)) return false;
  // first is clamped to rows - 1 and last to at least first + 1 and at most rows, so the band
  // always spans at least one row.
  const uint32_t first = std::min(firstRow, rows - 1);
  const uint32_t last = std::max(first + 1, std::min(lastRow, rows));
  if (last <= first) return false;
  EffectGridVertex* v = LockVertices(0, 0, 0);
  if (!v) return false;
  for (uint32_t j = first; j <= last; ++j) {
    // Row 0 gives phi = pi/2 (y = 1, a point) and row rows gives 3pi/2 (y = -1); with 4 rows, row
    // 2 gives y = 0 and ring -1, a full-radius ring.
    const float phi = (float)j / (float)rows * kPi + kPi / 2.0f;
    const float y = std::sin(phi), ring = std::cos(phi);
    for (uint32_t i = 0; i <= columns; ++i, ++v) {
      const float u = (float)i / (float)columns;
      // Column 0 starts at theta = -pi/2, that is x 0, z -1.
      const float theta = u * kTwoPi - kPi / 2.0f;
      *v = EffectGridVertex{std::cos(theta) * ring, y, std::sin(theta) * ring, m_Color, m_Specular, u,
                            (float)(j - first) / (float)(last - first)};
    }
  }
  UnlockVertices();
  return true;
}

bool CEffectGrid::MakeFunnel(uint32_t columns, uint32_t rows, float innerRadius, float outerRadius) {
  if (!Create(columns, rows)) return false;
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t i, uint32_t j) {
    const float u = (float)i / (float)columns, t = (float)j / (float)rows;
    // Example: inner 0.5, outer 1.5, 4 rows: row 1 has t = 0.25, radius 0.75 and height 0.75.
    const float r = innerRadius + (outerRadius - innerRadius) * t;
    const float theta = u * kTwoPi - kPi / 2.0f;
    v = EffectGridVertex{std::cos(theta) * r, 1.0f - t, std::sin(theta) * r, m_Color, m_Specular, u, t};
  });
}

bool CEffectGrid::MakeDisc(uint32_t columns, uint32_t rows) {
  if (!Create(columns, rows)) return false;
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t i, uint32_t j) {
    const float u = (float)i / (float)columns, t = (float)j / (float)rows;
    const float theta = u * kTwoPi;
    // Row 0 has radius 0, so its vertices all sit at the centre; the outer row has radius 1.
    const float x = std::cos(theta) * t, z = std::sin(theta) * t;
    // Maps -1..1 to 0..1: the point (1, 0, 0) samples (1, 0.5).
    v = EffectGridVertex{x, 0.0f, z, m_Color, m_Specular, (x + 1.0f) / 2.0f, (z + 1.0f) / 2.0f};
  });
}

bool CEffectGrid::SetColor(uint32_t argb) {
  m_Color = argb;
  // The stored colour changes even when there is no mesh to write, in which case this answers
  // false.
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t, uint32_t) { v.diffuse = argb; });
}

bool CEffectGrid::SetSpecular(uint32_t argb) {
  m_Specular = argb;
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t, uint32_t) { v.specular = argb; });
}

bool CEffectGrid::SetAlpha(uint32_t alpha) {
  alpha = std::min(alpha, 255u);
  m_Color = WithAlpha(m_Color, alpha);
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t, uint32_t) { v.diffuse = WithAlpha(v.diffuse, alpha); });
}

bool CEffectGrid::SetAlphaGradient(int32_t top, int32_t bottom) {
  const uint32_t rows = m_Rows;
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t, uint32_t j) {
    // Example: top 255, bottom 0, 4 rows: row 1 gives step -63.75, truncated to -63, so alpha 192;
    // row 4 gives 0.
    const float step = (float)j / (float)rows * (float)(bottom - top);
    const int32_t alpha = std::clamp(top + (int32_t)step, 0, 255);
    v.diffuse = WithAlpha(v.diffuse, (uint32_t)alpha);
  });
}

bool CEffectGrid::ProjectTexture(const D3DXMATRIX& world, float textureWidth, float textureHeight) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  D3DXMATRIX m;
  D3DXMatrixMultiply(&m, &world, &info->GetViewProjection());
  return ForEachVertex(this, [&](EffectGridVertex& v, uint32_t, uint32_t) {
    const D3DXVECTOR3 p(v.x, v.y, v.z);
    D3DXVECTOR4 c;
    D3DXVec3Transform(&c, &p, &m);
    const float sx = (c.x / c.w + 1.0f) * info->GetHalfWidth();
    const float sy = (1.0f - c.y / c.w) * info->GetHalfHeight();
    // Clip position over w gives -1..1, mapped to pixels with y flipped; 0.5 moves to the pixel
    // centre. Example: half width 400 and x = 0 give u = 400.5 / 800.
    v.u = (0.5f + sx) / textureWidth;
    v.v = (0.5f + sy) / textureHeight;
  });
}

bool CEffectGrid::Draw() {
  if (!m_pMesh) return false;
  // Grid vertices carry no normal: lit, they would come out black.
  EffectStateGuard lighting;
  lighting.BeginRenderState(D3DRS_LIGHTING, FALSE);
  // Primitive count is the index count over 3, two per cell.
  return m_pMesh->Draw(GetIndexCount() / 3, 0);
}

EffectGridVertex* CEffectGrid::LockVertices(uint32_t first, uint32_t count, DWORD flags) {
  return m_pMesh ? static_cast<EffectGridVertex*>(m_pMesh->m_Vertices.Lock(first, count, flags)) : nullptr;
}

bool CEffectGrid::UnlockVertices() { return m_pMesh && m_pMesh->m_Vertices.Unlock(); }

bool CEffectGrid::Shatter(const char* textureName, float lifetime, float speed, int32_t layer, const D3DXMATRIX* world,
                          const D3DXMATRIX* textureMatrix) {
  if (!m_pMesh) return false;
  // Both buffers stay locked for the whole walk and are unlocked on every path once locked.
  EffectGridVertex* vertices = static_cast<EffectGridVertex*>(m_pMesh->m_Vertices.Lock(0, 0, D3DLOCK_NOSYSLOCK));
  if (!vertices) return false;
  const uint16_t* indices = static_cast<const uint16_t*>(m_pMesh->m_Indices.Lock(0, 0, D3DLOCK_NOSYSLOCK));
  if (!indices) {
    m_pMesh->m_Vertices.Unlock();
    return false;
  }
  const uint32_t vertexCount = GetVertexCount(), indexCount = GetIndexCount();
  // The placed copies of the vertices, and their middle.
  struct Placed {
    D3DXVECTOR3 position;
    D3DXVECTOR2 uv;
  };
  // When this allocation fails no sprite is made and Shatter answers false after unlocking.
  Placed* placed = new (std::nothrow) Placed[vertexCount];
  if (placed) {
    D3DXVECTOR3 mean(0.0f, 0.0f, 0.0f);
    for (uint32_t k = 0; k < vertexCount; ++k) {
      const EffectGridVertex& v = vertices[k];
      D3DXVECTOR3 p(v.x, v.y, v.z);
      if (world) D3DXVec3TransformCoord(&p, &p, world);
      D3DXVECTOR2 uv(v.u, v.v);
      if (textureMatrix) {
        // Two-component coordinates are (u, v, 1) under a texture matrix.
        const D3DXMATRIX& t = *textureMatrix;
        uv = D3DXVECTOR2(v.u * t._11 + v.v * t._21 + t._31, v.u * t._12 + v.v * t._22 + t._32);
      }
      placed[k] = Placed{p, uv};
      mean += p;
    }
    // The mean of all placed vertices; each piece flies away from it.
    if (vertexCount) mean /= (float)vertexCount;
    for (uint32_t k = 0; k + 2 < indexCount; k += 3) {
      const uint16_t corner[3] = {indices[k], indices[k + 1], indices[k + 2]};
      // Triangles whose corners point outside the vertex buffer are skipped.
      if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) continue;
      const D3DXVECTOR3 centre =
          (placed[corner[0]].position + placed[corner[1]].position + placed[corner[2]].position) / 3.0f;
      auto* sprite = new (std::nothrow) CTriangleSprite(
          MakeSpriteDesc(centre, D3DXVECTOR2(1.0f, 1.0f), 0.0f, 0xFFFFFFFFu, FullTextureRect()),
          lifetime * RandomRange(0.7f, 1.3f), layer);
      if (!sprite) continue;
      for (int c = 0; c < 3; ++c) {
        // Corners are stored relative to the triangle's centre, which becomes the sprite's
        // position.
        sprite->m_Corners[c] = placed[corner[c]].position - centre;
        sprite->m_TexOffsets[c] = placed[corner[c]].uv;
        sprite->m_CornerColors[c] = vertices[corner[c]].diffuse;
      }
      D3DXVECTOR3 out = centre - mean;
      D3DXVec3Normalize(&out, &out);
      SetTrack(&sprite->m_PositionTrack, out * (RandomRange(0.7f, 1.3f) * speed), SquareRoot, Vec3Add);
      SetTrack(&sprite->m_RotationTrack, RandomRange(-kPi, kPi), EaseLinear, FloatAdd);
      SetTrack(&sprite->m_AlphaTrack, 0.0f, 0.7f, EaseLinear, FloatEnvelope);
      // Ownership passes on success; a sprite that could not be added is deleted here.
      if (!AddSpriteWithTexture(textureName, sprite)) delete sprite;
    }
    delete[] placed;
  }
  m_pMesh->m_Indices.Unlock();
  m_pMesh->m_Vertices.Unlock();
  return placed != nullptr;
}
