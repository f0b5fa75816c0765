/*
 * Turns each map material's flags into fixed-function Direct3D drawing of one mesh subset. The
 * routines pick a branch from the flags (bump, reflect, multi) and the scroll mode, set texture
 * stage states, draw, and then put stage 1 back to disabled with texture coordinate index 1 and
 * stage 0 back to modulate. Bump maps are built on the first draw into the container's second
 * texture entry and released when bump mapping is off. The vertex colours follow that entry, so
 * the two must change together. The vertex helpers find byte offsets from the mesh's FVF and write
 * into the listed vertices inside one lock.
 */
#include "field/map_material.h"

#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "device/texture.h"
#include "engine/settings.h"
#include "field/field_map_mesh.h"
#include "field/xfile_extend.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/mbcs.h"

namespace {

constexpr double kTwoPi = 6.2831854820251465;       // 2 pi in single precision
constexpr float kLayerTurn = 0.06283185631036758f;  // 3.6 degrees
constexpr float kLayerScaleU = 0.6f;
constexpr float kLayerScaleV = 0.5f;

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->m_pDevice : nullptr; }

// Where the components of a vertex format lie; -1 for a component the format lacks.
struct VertexLayout {
  // Bytes per vertex; the other fields are byte offsets from the start of a vertex.
  int stride = 0;
  int normal = -1;
  int diffuse = -1;
  int tex0 = -1;
  int tex1 = -1;
};

// Adds the size of each FVF component in Direct3D's fixed order. For kMapVertexFVF 0x252 the
// position gives 12, the normal sits at 12, the diffuse colour at 24, texture set 0 at 28 and set
// 1 at 36, so the stride is 44.
VertexLayout LayoutOf(DWORD fvf) {
  VertexLayout l;
  int off = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: off = 12; break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW: off = 16; break;
    default:
      if ((fvf & D3DFVF_POSITION_MASK) >= D3DFVF_XYZB1 && (fvf & D3DFVF_POSITION_MASK) <= D3DFVF_XYZB5)
        off = 12 + 4 * (int)(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZ) / 2);
      break;
  }
  if (fvf & D3DFVF_NORMAL) {
    l.normal = off;
    off += 12;
  }
  // Point size and specular only move the offset; no routine here writes them.
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = off;
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) off += 4;
  // The number of texture sets, taken from the FVF's texture count bits.
  const int sets = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  for (int i = 0; i < sets && i < 8; ++i) {
    static const int kFloats[4] = {2, 3, 4, 1};
    // The two format bits of set i sit at bit 16 + 2i: code 0 means 2 floats, 1 means 3, 2 means 4
    // and 3 means 1.
    const int n = kFloats[(fvf >> (16 + 2 * i)) & 3];
    // Only sets of at least two floats record an offset, because the writers store a (u, v) pair
    // there.
    if (i == 0 && n >= 2) l.tex0 = off;
    if (i == 1 && n >= 2) l.tex1 = off;
    off += 4 * n;
  }
  l.stride = off;
  return l;
}

// Locks the container mesh's vertices (flags 0) and runs fn(vertex bytes) for each listed
// vertex inside the buffer; answers the lock's result.
template <typename Fn>
HRESULT ForListedVertices(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, const VertexLayout& layout, Fn&& fn) {
  ID3DXMesh* mesh = container ? container->MeshData.pMesh : nullptr;
  if (!mesh) return E_FAIL;
  uint8_t* data = nullptr;
  const HRESULT hr = mesh->LockVertexBuffer(0, (void**)&data);
  if (FAILED(hr)) return hr;
  const DWORD count = mesh->GetNumVertices();
  for (uint32_t i = 0; i < vertices.Count(); ++i) {
    const uint16_t v = vertices[i];
    // Indices at or past the mesh's vertex count are skipped without any error.
    if (v < count) fn(data + (size_t)v * layout.stride);
  }
  mesh->UnlockVertexBuffer();
  return hr;
}

// These copy through memcpy, so the offset does not have to be 4-byte aligned.
uint32_t ReadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
void WriteWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// These lookups answer null for an index at or past NumMaterials or a missing array.
D3DTexture* BaseTexture(D3DMesh* c, uint32_t i) {
  return c->m_ppTextures && i < c->NumMaterials ? c->m_ppTextures[i] : nullptr;
}
D3DTexture** SecondEntry(D3DMesh* c, uint32_t i) {
  return c->m_ppTextures2 && i < c->NumMaterials ? &c->m_ppTextures2[i] : nullptr;
}
D3DMATERIAL9* MaterialOf(D3DMesh* c, uint32_t i) {
  return c->pMaterials && i < c->NumMaterials ? &c->pMaterials[i].MatD3D : nullptr;
}
// A missing texture gives an empty path, so MakeSiblingPath then yields only the bump file's name.
const char* PathOf(const D3DTexture* t) { return t && t->m_pFilePath ? t->m_pFilePath : ""; }

void SetTexture(DWORD stage, D3DTexture* t) {
  if (g_D3DApplication) g_D3DApplication->D3D_SetTexture(stage, t);
}
void DrawSubset(D3DMesh* c, uint32_t i) {
  if (c->MeshData.pMesh) c->MeshData.pMesh->DrawSubset(i);
}
// The entry is nulled so the draw routines see it as not yet built and can create it again.
void ReleaseSecond(D3DTexture** entry) {
  if (entry && *entry) {
    (*entry)->Release();
    *entry = nullptr;
  }
}

void StageOps(IDirect3DDevice9* dev, DWORD stage, DWORD colour, DWORD alpha) {
  dev->SetTextureStageState(stage, D3DTSS_COLOROP, colour);
  dev->SetTextureStageState(stage, D3DTSS_ALPHAOP, alpha);
}
void Addressing(IDirect3DDevice9* dev, DWORD sampler, DWORD mode) {
  dev->SetSamplerState(sampler, D3DSAMP_ADDRESSU, mode);
  dev->SetSamplerState(sampler, D3DSAMP_ADDRESSV, mode);
}

double ModelTime(const CMapDrawContext* context) {
  return context && context->map ? context->map->GetTime() : 0.0;
}

// The second layer drawn over the first with its own scroll: the same texture twice.
void DrawTwoLayers(IDirect3DDevice9* dev, D3DMesh* c, const CXFileMaterial* r, const CMaterialUserData* x,
                   const CMapDrawContext* context) {
  // Stage 1 reads texture coordinate set 0 through the scaled, turned scroll matrix, so the same
  // texture lies over itself at another size. Both stages' alpha is doubled while drawing.
  MapMaterial_SetScrollTransform(1, ModelTime(context), x->scroll);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Addressing(dev, 1, D3DTADDRESS_WRAP);
  SetTexture(0, BaseTexture(c, r->index));
  SetTexture(1, BaseTexture(c, r->index));
  DrawSubset(c, r->index);
  // Puts stage 1 and stage 0 alpha back to the defaults that the other routines expect. The caller
  // turns off stage 0's transform.
  dev->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  StageOps(dev, 1, D3DTOP_DISABLE, D3DTOP_DISABLE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  SetTexture(1, nullptr);
}

// Converts the picture at path into a new V8U8 texture, texel by texel from its blue bytes.
template <typename Texel>
HRESULT MakeV8U8(const char* path, D3DTexture** out, bool releaseOld, Texel&& texel) {
  if (!g_D3DApplication || !out) return E_FAIL;
  const DWORD caps = g_D3DApplication->m_Caps.TextureOpCaps;
  // A device with neither bump-mapping op gets E_FAIL before any file is read.
  if (!(caps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE))) return E_FAIL;
  const char* name = D3D_FileNamePart(path);
  // A texture already made under this file name is shared with an added reference, not built
  // again.
  if (D3DTexture* found = D3D_FindTextureByName(name, 0, D3DFMT_UNKNOWN, D3DX_FILTER_NONE)) {
    found->AddRef();
    *out = found;
    return S_OK;
  }
  D3DTexture* source = nullptr;
  // Loaded as X8R8G8B8, so each source texel is 4 bytes with blue first in memory.
  HRESULT hr = D3D_CreateTextureFromFile(path, &source, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE);
  if (FAILED(hr)) {
    if (source) source->Release();
    return hr;
  }
  // Only the water map drops the texture already in *out; the plain bump map is only made into an
  // empty entry.
  if (releaseOld && *out) {
    (*out)->Release();
    *out = nullptr;
  }
  const UINT w = source->m_SurfaceWidth, h = source->m_SurfaceHeight;
  hr = D3D_CreateTexture(out, w, h, 0, D3DFMT_V8U8, D3DPOOL_MANAGED);
  if (FAILED(hr)) {
    if (*out) {
      (*out)->Release();
      *out = nullptr;
    }
    source->Release();
    return hr;
  }
  D3DLOCKED_RECT from{}, to{};
  if (SUCCEEDED(source->m_pTexture->LockRect(0, &from, nullptr, D3DLOCK_READONLY))) {
    if (SUCCEEDED((*out)->m_pTexture->LockRect(0, &to, nullptr, 0))) {
      auto blue = [&](UINT x, UINT y) -> uint8_t { return ((const uint8_t*)from.pBits)[(size_t)y * from.Pitch + x * 4]; };
      for (UINT y = 0; y < h; ++y) {
        uint8_t* row = (uint8_t*)to.pBits + (size_t)y * to.Pitch;
        // V8U8 texels are two signed bytes, u then v, so the output row steps by 2.
        for (UINT x = 0; x < w; ++x) texel(blue, x, y, w, h, row + x * 2);
      }
      (*out)->m_pTexture->UnlockRect(0);
    }
    source->m_pTexture->UnlockRect(0);
  }
  source->Release();
  (*out)->SetName(name);
  return hr;
}

}  // namespace

// ---- scrolling --------------------------------------------------------------------------------
D3DXMATRIX* MakeScrollMatrix(D3DXMATRIX* out, uint32_t stage, const D3DXVECTOR2& speed, double amount) {
  float u = speed.x * (float)amount;
  float v = speed.y * (float)amount;
  // Keeps only the fractional part and its sign: speed 0.25 and amount 10.2 give 2.55 and then
  // 0.55, while -1.3 gives -0.3.
  u -= std::trunc(u);
  v -= std::trunc(v);
  if (stage == 0) {
    D3DXMatrixIdentity(out);
  } else {
    D3DXMATRIX turn;
    D3DXMatrixScaling(out, kLayerScaleU, kLayerScaleV, 0.0f);
    D3DXMatrixRotationZ(&turn, kLayerTurn);
    D3DXMatrixMultiply(out, out, &turn);
  }
  // Two-component texture coordinates are transformed as (u, v, 1), so the third row holds the
  // translation.
  out->_31 = u;
  out->_32 = v;
  return out;
}

void MapMaterial_SetScrollTransform(uint32_t stage, double time, const CMaterialScroll& scroll) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return;
  double amount = time;
  // With a period, the offset swings between -speed and +speed instead of growing. For period 4,
  // time 1 gives cos(pi/2) = 0 and time 2 gives cos(pi) = -1.
  if (scroll.period != 0.0f) {
    const double period = scroll.period;
    amount = std::cos(kTwoPi * std::fmod(time, period) / period);
  }
  D3DXMATRIX m;
  MakeScrollMatrix(&m, stage, D3DXVECTOR2(scroll.speedU, scroll.speedV), amount);
  g_D3DApplication->SetTransform((D3DTRANSFORMSTATETYPE)(D3DTS_TEXTURE0 + stage), &m);
  // This turns on the stage's texture transform; every caller disables it again after drawing.
  g_D3DApplication->m_pDevice->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

// ---- vertex operations ------------------------------------------------------------------------
HRESULT MapMaterial_SetReflectionUV(D3DMesh* container, const RAWARRAY<uint16_t>& vertices) {
  IDirect3DDevice9* dev = Device();
  if (!dev || !container || !container->MeshData.pMesh) return E_FAIL;
  const VertexLayout layout = LayoutOf(container->MeshData.pMesh->GetFVF());
  // The result goes into texture set 1, so a format without a second two-float set is refused.
  if (layout.tex1 < 0) return E_FAIL;
  D3DXMATRIX world, view, proj, m;
  g_D3DApplication->GetTransform(D3DTS_WORLD, &world);
  g_D3DApplication->GetTransform(D3DTS_VIEW, &view);
  g_D3DApplication->GetTransform(D3DTS_PROJECTION, &proj);
  // World, view and projection are joined into one matrix, so the projection call below gets null
  // for its view and world.
  D3DXMatrixMultiply(&m, &world, &view);
  D3DXMatrixMultiply(&m, &m, &proj);
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  if (vp.Width == 0) return E_FAIL;
  // x and y are both divided by the width, which keeps the aspect ratio. In an 800 x 600 viewport,
  // pixel (400, 300) becomes u = 0.5 and v = 0.75 - 0.375 = 0.375.
  const float k = (float)vp.Height / (float)vp.Width;
  const float s = 1.0f / (float)vp.Width;
  return ForListedVertices(container, vertices, layout, [&](uint8_t* v) {
    D3DXVECTOR3 position, p;
    // The position is read from the first 12 bytes of the vertex.
    std::memcpy(&position, v, 12);
    D3DXVec3Project(&p, &position, &vp, &m, nullptr, nullptr);
    const float uv[2] = {p.x * s, k - p.y * s};
    std::memcpy(v + layout.tex1, uv, 8);
  });
}

HRESULT MapMaterial_SetBumpColours(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, bool on,
                                   const CMaterialUserData* data) {
  if (!data || !data->savedColors || !container || !container->MeshData.pMesh) return E_FAIL;
  const VertexLayout layout = LayoutOf(container->MeshData.pMesh->GetFVF());
  if (layout.diffuse < 0) return E_FAIL;
  const DWORD count = container->MeshData.pMesh->GetNumVertices();
  uint8_t* base = nullptr;
  ID3DXMesh* mesh = container->MeshData.pMesh;
  const HRESULT hr = mesh->LockVertexBuffer(0, (void**)&base);
  if (FAILED(hr)) return hr;
  // The saved array has one colour per vertex of the mesh it was made for.
  const uint32_t saved = data->savedColorCount < count ? data->savedColorCount : count;
  for (uint32_t i = 0; i < vertices.Count(); ++i) {
    const uint16_t v = vertices[i];
    if (v >= saved) continue;
    const uint32_t c = data->savedColors[v];
    // With saved alpha 128 and bump alpha 200, on gives 128 x 200 / 255 = 100, so the word is
    // 0x64FFFFFF. Off writes the saved colour back unchanged.
    const uint32_t word = on ? ((((c >> 24) * (uint32_t)data->bump.alpha) / 255u) << 24) | 0xFFFFFFu : c;
    WriteWord(base + (size_t)v * layout.stride + layout.diffuse, word);
  }
  mesh->UnlockVertexBuffer();
  return hr;
}

HRESULT MapMaterial_SetNormals(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, const D3DXVECTOR3& normal) {
  if (!container || !container->MeshData.pMesh) return E_FAIL;
  const VertexLayout layout = LayoutOf(container->MeshData.pMesh->GetFVF());
  if (layout.normal < 0) return E_FAIL;
  return ForListedVertices(container, vertices, layout, [&](uint8_t* v) { std::memcpy(v + layout.normal, &normal, 12); });
}

HRESULT MapMaterial_SetVertexAlpha(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, float alpha) {
  if (!container || !container->MeshData.pMesh) return E_FAIL;
  const VertexLayout layout = LayoutOf(container->MeshData.pMesh->GetFVF());
  if (layout.diffuse < 0) return E_FAIL;
  const float scaled = alpha * 255.0f;
  // trunc(alpha x 255), kept within a byte.
  const uint32_t a = !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : (uint32_t)scaled;
  return ForListedVertices(container, vertices, layout, [&](uint8_t* v) {
    const uint32_t c = ReadWord(v + layout.diffuse);
    // Only the top byte changes; red, green and blue stay as they were.
    WriteWord(v + layout.diffuse, (a << 24) | (c & 0xFFFFFFu));
  });
}

// ---- bump maps --------------------------------------------------------------------------------
HRESULT MapMaterial_CreateBumpTexture(const char* path, D3DTexture** out) {
  return MakeV8U8(path, out, false, [](auto blue, UINT x, UINT y, UINT, UINT, uint8_t* texel) {
    const uint8_t b = blue(x, y);
    // u and v both take the blue byte, which reads as a signed value in V8U8.
    texel[0] = b;
    texel[1] = b;
  });
}

HRESULT MapMaterial_CreateWaterBumpTexture(const char* path, D3DTexture** out) {
  return MakeV8U8(path, out, true, [](auto blue, UINT x, UINT y, UINT w, UINT h, uint8_t* texel) {
    // Neighbours wrap around the edges, so x = 0 uses column w - 1 as its left neighbour.
    const UINT left = x == 0 ? w - 1 : x - 1, right = x + 1 == w ? 0 : x + 1;
    const UINT up = y == 0 ? h - 1 : y - 1, down = y + 1 == h ? 0 : y + 1;
    // Left 60 and right 100 give -40, stored as byte 216, which V8U8 reads back as -40.
    texel[0] = (uint8_t)(blue(left, y) - blue(right, y));
    texel[1] = (uint8_t)(blue(x, up) - blue(x, down));
  });
}

std::string MakeSiblingPath(const char* path, const char* name) {
  // The folder part of path: up to its last separator (a trail byte is never one).
  const char* p = path ? path : "";
  size_t folderEnd = 0;
  for (size_t i = 0; p[i];) {
    // A colon as the second byte ends a drive part, so "C:bump.bmp" keeps "C:" as its folder.
    if (p[i] == '\\' || p[i] == '/' || (i == 1 && p[i] == ':')) folderEnd = i + 1;
    // The trail byte of a double-byte character is skipped, so it is never tested as a separator.
    i += IsDBCSLeadByte((BYTE)p[i]) && p[i + 1] ? 2 : 1;
  }
  return std::string(p, folderEnd) + D3D_FileNamePart(name ? name : "");
}

// ---- routines ---------------------------------------------------------------------------------
int32_t MapMaterial_Draw(D3DXFRAME*, D3DMesh* c, CXFileMaterial* r, void* user) {
  IDirect3DDevice9* dev = Device();
  CMapDrawContext* context = static_cast<CMapDrawContext*>(user);
  CMaterialUserData* x = r->userData;
  // The routine answers 1 even when it draws nothing, so the model's default drawing never runs
  // for this material.
  if (!dev || !x) return 1;
  // Reflecting surfaces stay out of their own reflection.
  if ((x->flags & kMaterialReflect) && context && (context->flags & kMapDrawReflection)) return 1;
  if (D3DMATERIAL9* m = MaterialOf(c, r->index)) dev->SetMaterial(m);
  if (x->scroll.mode != 0) MapMaterial_SetScrollTransform(0, ModelTime(context), x->scroll);
  D3DTexture* base = BaseTexture(c, r->index);
  D3DTexture** second = SecondEntry(c, r->index);
  // Effect-only materials draw nothing when their bump or reflection effect is off or unavailable.
  const bool effectOnly = (x->flags & kMaterialEffectOnly) != 0;
  if (x->flags & kMaterialBump) {
    if (!g_Main.BumpMap) {
      if (!effectOnly) {
        // Turning bump mapping off frees the built map and restores the saved vertex colours, so
        // turning it on later builds both again.
        if (second && *second) {
          ReleaseSecond(second);
          MapMaterial_SetBumpColours(c, r->vertices, false, x);
        }
        SetTexture(0, base);
        DrawSubset(c, r->index);
      }
    } else {
      if (second && !*second) {
        // The bump picture is looked for in the base texture's folder. The colours switch to white
        // at the same time, because stage 1 then multiplies by the base texture.
        MapMaterial_CreateBumpTexture(MakeSiblingPath(PathOf(base), x->bump.texture.c_str()).c_str(), second);
        MapMaterial_SetBumpColours(c, r->vertices, true, x);
      }
      dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
      StageOps(dev, 1, D3DTOP_MODULATE, D3DTOP_MODULATE);
      SetTexture(1, base);
      // Stage 0's bump map shifts the lookup of stage 1, which reads the base texture through
      // coordinate set 0.
      dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE);
      SetTexture(0, second ? *second : nullptr);
      Addressing(dev, 1, D3DTADDRESS_WRAP);
      DrawSubset(c, r->index);
      dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
      StageOps(dev, 1, D3DTOP_DISABLE, D3DTOP_DISABLE);
      SetTexture(1, nullptr);
    }
  } else if (x->flags & kMaterialReflect) {
    if (!context || !context->reflection) {
      if (!effectOnly) {
        SetTexture(0, base);
        DrawSubset(c, r->index);
      }
    } else {
      // Recomputed on every draw, because the coordinates depend on the transforms and viewport
      // current at this moment.
      MapMaterial_SetReflectionUV(c, r->vertices);
      SetTexture(0, base);
      SetTexture(1, context->reflection);
      StageOps(dev, 1, D3DTOP_MODULATE, D3DTOP_MODULATE);
      // Clamp keeps projected coordinates outside 0..1 from wrapping into the other side of the
      // reflection.
      Addressing(dev, 1, D3DTADDRESS_CLAMP);
      DrawSubset(c, r->index);
      SetTexture(1, nullptr);
      StageOps(dev, 1, D3DTOP_DISABLE, D3DTOP_DISABLE);
    }
  } else if (second && *second && (x->flags & kMaterialMulti)) {
    if (x->scroll.mode != 0) MapMaterial_SetScrollTransform(1, ModelTime(context), x->scroll);
    Addressing(dev, 1, D3DTADDRESS_WRAP);
    StageOps(dev, 1, D3DTOP_MODULATE, D3DTOP_MODULATE);
    SetTexture(0, base);
    SetTexture(1, *second);
    DrawSubset(c, r->index);
    StageOps(dev, 1, D3DTOP_DISABLE, D3DTOP_DISABLE);
    SetTexture(1, nullptr);
    if (x->scroll.mode != 0) dev->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  } else if (x->scroll.mode >= 2) {
    DrawTwoLayers(dev, c, r, x, context);
  } else {
    SetTexture(0, base);
    DrawSubset(c, r->index);
  }
  // This pairs with the stage 0 scroll set up above, which is only turned on for a nonzero mode.
  if (x->scroll.mode != 0) dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  return 1;
}

int32_t MapMaterial_DrawWater(D3DXFRAME*, D3DMesh* c, CXFileMaterial* r, void* user) {
  IDirect3DDevice9* dev = Device();
  CMapDrawContext* context = static_cast<CMapDrawContext*>(user);
  CMaterialUserData* x = r->userData;
  if (!dev || !x) return 1;
  if ((x->flags & kMaterialReflect) && context && (context->flags & kMapDrawReflection)) return 1;
  const bool reflecting = context && context->reflection && (x->flags & kMaterialReflect);
  D3DTexture* base = BaseTexture(c, r->index);
  D3DTexture** second = SecondEntry(c, r->index);
  // The colours are rewritten only when the bump map appears or disappears, not on every frame.
  const bool had = second && *second;
  // The water map is only kept while the surface is reflecting with bump mapping on; in any other
  // case it is freed.
  if (reflecting && g_Main.BumpMap && (x->flags & kMaterialBump)) {
    if (second && !*second)
      MapMaterial_CreateWaterBumpTexture(MakeSiblingPath(PathOf(base), x->bump.texture.c_str()).c_str(), second);
  } else {
    ReleaseSecond(second);
  }
  const bool has = second && *second;
  if (has != had) MapMaterial_SetBumpColours(c, r->vertices, has, x);
  if (D3DMATERIAL9* m = MaterialOf(c, r->index)) dev->SetMaterial(m);
  if (x->scroll.mode != 0) MapMaterial_SetScrollTransform(0, ModelTime(context), x->scroll);
  if (reflecting) {
    MapMaterial_SetReflectionUV(c, r->vertices);
    SetTexture(1, context->reflection);
    StageOps(dev, 1, D3DTOP_MODULATE, D3DTOP_MODULATE);
    Addressing(dev, 1, D3DTADDRESS_CLAMP);
    if (has) {
      // The bump map perturbs the reflection; the base texture is not drawn.
      dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE);
      SetTexture(0, *second);
      DrawSubset(c, r->index);
      dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    } else {
      // Without a bump map, the base texture's alpha is doubled under the reflection.
      dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
      SetTexture(0, base);
      DrawSubset(c, r->index);
      dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    StageOps(dev, 1, D3DTOP_DISABLE, D3DTOP_DISABLE);
    SetTexture(1, nullptr);
  } else if (x->scroll.mode >= 2) {
    DrawTwoLayers(dev, c, r, x, context);
  } else {
    SetTexture(0, base);
    DrawSubset(c, r->index);
  }
  if (x->scroll.mode != 0) dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  return 1;
}

int32_t MapMaterial_DrawPoket(D3DXFRAME* frame, D3DMesh* c, CXFileMaterial* r, void* user) {
  IDirect3DDevice9* dev = Device();
  if (!dev) return 1;
  // The back faces into the depth buffer only, then the surface over them.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // With ZERO and ONE blending, the colour buffer stays as it was while depth is still written.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawSubset(c, r->index);
  // These are the states the normal draw that follows is given.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  MapMaterial_Draw(frame, c, r, user);
  return 1;
}

int32_t MapMaterial_DrawClip(D3DXFRAME*, D3DMesh* c, CXFileMaterial* r, void*) {
  // Draws with whatever states and textures are already set, and changes none of them.
  DrawSubset(c, r->index);
  return 1;
}
