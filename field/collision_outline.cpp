// The top view of the collision ground for the field's radar: the faces filled in one colour
// and the outline drawn as lines in another, into a square R5G6B5 render-target texture. Where
// the outline runs along exit ground it fades out, so that the radar shows the ways out of an
// area as openings rather than walls.
#include <algorithm>
#include <cmath>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/rawarray.h"
#include "field/collision.h"
#include "platform/d3d9/d3d9.h"

namespace {

// One pre-transformed, coloured vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE).
struct OUTLINE_VERTEX {
  float x, y, z, rhw;
  D3DCOLOR color;
};
static_assert(sizeof(OUTLINE_VERTEX) == 20, "20-byte vertex");

constexpr DWORD kOutlineFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr UINT kLargestOutline = 512;
constexpr UINT kSmallestOutline = 128;
constexpr float kOutlineMargin = 0.96f;  // the ground fills 96 % of the picture
constexpr float kLineLift = 0.96f;       // lines lie a little nearer than the fill

// The render states the drawing sets, saved and restored around it.
const D3DRENDERSTATETYPE kSavedStates[] = {
    D3DRS_FOGENABLE, D3DRS_ZENABLE,   D3DRS_ZWRITEENABLE, D3DRS_ALPHABLENDENABLE,       D3DRS_SRCBLEND,
    D3DRS_DESTBLEND, D3DRS_CULLMODE,  D3DRS_ZFUNC,        D3DRS_ANTIALIASEDLINEENABLE,
};
const DWORD kStateValues[] = {
    FALSE, TRUE, TRUE, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DCULL_NONE, D3DCMP_LESSEQUAL, FALSE,
};
constexpr size_t kStateCount = sizeof(kSavedStates) / sizeof(kSavedStates[0]);

}  // namespace

HRESULT COLLISION_MESH::DrawOutline(D3DTexture** texture, D3DXVECTOR2* offset, float* scale, D3DCOLOR fill,
                                    D3DCOLOR line) {
  if (m_Positions.IsEmpty() || m_Faces.IsEmpty() || !texture) return E_FAIL;
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;

  // Top view: x stays, world z runs up the picture, world height becomes depth.
  const uint32_t count = m_Positions.Count();
  RAWARRAY<OUTLINE_VERTEX> v(count);
  if (v.Count() != count) return E_OUTOFMEMORY;
  float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (uint32_t i = 0; i < count; ++i) {
    const D3DXVECTOR3& p = m_Positions[i];
    OUTLINE_VERTEX& o = v[i];
    o.x = p.x;
    o.y = -p.z;
    o.z = -p.y;
    o.rhw = 1.0f;
    o.color = fill;
    const float c[3] = {o.x, o.y, o.z};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  const float width = std::fabs(hi[0] - lo[0]);
  const float height = std::fabs(hi[1] - lo[1]);
  const float depth = std::fabs(hi[2] - lo[2]) + 1.0f;
  const float extent = std::max(width, height);
  // Depth values between 0.25 and 0.75, higher ground nearer to the viewer.
  for (uint32_t i = 0; i < count; ++i) v[i].z = (depth / 2 + (v[i].z - lo[2])) / (2 * depth);

  // The smallest of 512, 256 and 128 that still holds the extent at one unit per pixel; a
  // size the device refuses is tried one step smaller.
  const double whole = std::trunc((double)extent);
  UINT size = kLargestOutline;
  while (size > kSmallestOutline && (double)(size / 2) > whole) size /= 2;
  HRESULT created = E_FAIL;
  for (; size >= kSmallestOutline; size /= 2) {
    created = D3D_CreateTexture(texture, size, size, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT);
    if (SUCCEEDED(created)) break;
    // A failed creation leaves an empty texture object behind: not the caller's to keep.
    if (*texture) (*texture)->Release();
    *texture = nullptr;
  }
  if (FAILED(created)) return created;

  // The picture never magnifies the ground.
  const float s = std::min((float)size / extent, 1.0f) * kOutlineMargin;
  const D3DXVECTOR2 off((float)size / 2 - ((lo[0] + hi[0]) / 2) * s, (float)size / 2 - ((lo[1] + hi[1]) / 2) * s);
  if (offset) *offset = off;
  if (scale) *scale = s;
  for (uint32_t i = 0; i < count; ++i) {
    v[i].x = v[i].x * s + off.x;
    v[i].y = v[i].y * s + off.y;
  }

  IDirect3DSurface9* previous = nullptr;
  D3D_GetRenderTarget(&previous);
  SetRenderTarget(*texture);
  D3DVIEWPORT9 viewport = {0, 0, size, size, 0.0f, 1.0f};
  dev->SetViewport(&viewport);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);

  DWORD saved[kStateCount];
  for (size_t i = 0; i < kStateCount; ++i) {
    saved[i] = 0;
    dev->GetRenderState(kSavedStates[i], &saved[i]);
    dev->SetRenderState(kSavedStates[i], kStateValues[i]);
  }
  dev->SetFVF(kOutlineFvf);
  g_D3DApplication->D3D_SetTexture(0, nullptr);

  const bool outline = !m_Adjacency.IsEmpty() && m_Adjacency.Count() == m_FaceCount;
  const uint32_t faces = std::min(m_FaceCount, m_Faces.Count());
  if (outline) {
    // Where two outline edges of exit ground meet, the corner turns fully transparent: fill and
    // lines fade toward it.
    ClearEdgeMarks();
    for (uint32_t i = 0; i < faces; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (m_Adjacency[i].n[k] != -1 || EdgeMarked(i, k)) continue;
        MarkEdge(i, k);
        if (FaceColorWord((int32_t)i) != COLLISION_EXIT_COLOR) continue;
        for (int end = 0; end < 2; ++end) {
          const uint16_t corner = m_Faces[i].v[(k + end) % 3];
          int32_t f = (int32_t)i;
          if (NextOutlineEdge(&f, k, corner) >= 0 && FaceColorWord(f) == COLLISION_EXIT_COLOR &&
              corner < count)
            v[corner].color = fill & 0x00FFFFFFu;
        }
      }
    }
  }

  dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, count, faces, m_Faces.At(0), D3DFMT_INDEX16, v.At(0),
                              sizeof(OUTLINE_VERTEX));

  HRESULT result = created;
  if (outline) {
    ClearEdgeMarks();
    uint32_t edges = 0;
    for (uint32_t i = 0; i < faces; ++i)
      for (int k = 0; k < 3; ++k) edges += m_Adjacency[i].n[k] == -1;
    RAWARRAY<OUTLINE_VERTEX> lines(edges * 2);
    uint32_t n = 0;
    if (lines.Count() == edges * 2) {
      for (uint32_t i = 0; i < faces; ++i) {
        for (int k = 0; k < 3; ++k) {
          if (m_Adjacency[i].n[k] != -1 || EdgeMarked(i, k)) continue;
          MarkEdge(i, k);
          for (int end = 0; end < 2; ++end) {
            const uint16_t corner = m_Faces[i].v[(k + end) % 3];
            if (corner >= count) continue;
            OUTLINE_VERTEX o = v[corner];
            o.z *= kLineLift;
            o.color = (o.color & 0xFF000000u) | (line & 0x00FFFFFFu);
            lines[n++] = o;
          }
        }
      }
    }
    if (n >= 2) result = dev->DrawPrimitiveUP(D3DPT_LINELIST, n / 2, lines.At(0), sizeof(OUTLINE_VERTEX));
  }

  for (size_t i = kStateCount; i-- > 0;) dev->SetRenderState(kSavedStates[i], saved[i]);
  D3D_SetRenderTargetSurface(previous);
  if (previous) previous->Release();
  // The picture is made once; its system-memory copy brings it back after a lost device.
  (*texture)->Backup(nullptr);
  return result;
}

HRESULT Collision_DrawOutline(D3DTexture** texture, D3DXVECTOR2* offset, float* scale, D3DCOLOR fill, D3DCOLOR line) {
  return g_CollisionMesh.DrawOutline(texture, offset, scale, fill, line);
}
