// D3DPlane: textured quads and blitted surfaces of the 2D screen, and the plane list.
#include "device/plane.h"

#include <cmath>
#include <cstring>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/memory.h"

// Each plane joins in its constructor and leaves in its destructor, so the list holds the live
// planes in creation order. Update and draw order follow the list.
std::list<D3DPlane*> g_D3DPlaneList;

namespace {

// Every vertex buffer made in this file uses this layout. CreateVB ignores its stride and fvf
// arguments.
constexpr UINT kStride = sizeof(TLVertex);
constexpr DWORD kFvf = TLVERTEX_FVF;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// The pointer is nulled, so releasing the same member again does nothing.
template <typename T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// The surface format the device takes, stepping down from the asked one as textures do.
HRESULT PickSurfaceFormat(D3DFORMAT* format) {
  if (!g_D3DApplication || !g_D3DApplication->m_pD3D) return D3DERR_INVALIDCALL;
  IDirect3D9* d3d = g_D3DApplication->m_pD3D;
  const D3DFORMAT adapterFormat = g_D3DApplication->m_PresentParams.BackBufferFormat;
  for (;;) {
    HRESULT hr = d3d->CheckDeviceFormat(g_D3DApplication->m_Adapter, D3DDEVTYPE_HAL, adapterFormat,
                                        0, D3DRTYPE_SURFACE, *format);
    if (SUCCEEDED(hr)) return hr;
    switch (*format) {
      case D3DFMT_A8R8G8B8: *format = D3DFMT_A4R4G4B4; break;
      case D3DFMT_X8R8G8B8: *format = D3DFMT_R5G6B5; break;
      case D3DFMT_R5G6B5: return hr;
      default: *format = D3DFMT_X8R8G8B8; break;
    }
  }
}

// Four strip corners over (0, 0)-(w, h) offset by `offset`, texture coordinates up to (u, v).
void MakeStrip(TLVertex* v, float w, float h, float offset, float u0, float v0, float u1,
               float v1) {
  v[0] = TLVertex(offset, offset, kWhite, u0, v0);
  v[1] = TLVertex(w + offset, offset, kWhite, u1, v0);
  v[2] = TLVertex(offset, h + offset, kWhite, u0, v1);
  v[3] = TLVertex(w + offset, h + offset, kWhite, u1, v1);
}

// Texture coordinates are the rectangle divided by the texture's full size. For example,
// (16,0)-(48,32) on a 64x64 texture gives a 32x32 quad with u from 0.25 to 0.75 and v from 0 to
// 0.5.
void MakeRectStrip(TLVertex* v, const D3DTexture* texture, const RECT& r, float offset) {
  const float sw = static_cast<float>(texture->GetWidth());
  const float sh = static_cast<float>(texture->GetHeight());
  MakeStrip(v, static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top), offset,
            r.left / sw, r.top / sh, r.right / sw, r.bottom / sh);
}

}  // namespace

// The plane starts with one reference, which belongs to the creator, plus unit scale and white
// color, and joins the plane list.
D3DPlane::D3DPlane() {
  m_RefCount = 0;
  m_Flags = 0;
  m_pName = nullptr;
  m_pSurface = nullptr;
  m_pSysSurface = nullptr;
  std::memset(m_Palette, 0, sizeof m_Palette);
  m_PrimitiveType = static_cast<D3DPRIMITIVETYPE>(0);
  m_pVertices = nullptr;
  m_pVB = nullptr;
  m_VertexCount = 0;
  m_pTexture = nullptr;
  m_Pool = D3DPOOL_DEFAULT;
  m_Update = nullptr;
  m_UserData = nullptr;
  m_Position[0] = m_Position[1] = m_Position[2] = 0.0f;
  m_Width = m_Height = 0;
  m_Center[0] = m_Center[1] = 0.0f;
  m_Rotation = 0.0f;
  m_Filter = D3DTEXF_NONE;
  m_RefCount = 1;
  m_Scale[0] = m_Scale[1] = 1.0f;
  m_Color = kWhite;
  g_D3DPlaneList.push_back(this);
}

D3DPlane::~D3DPlane() {
  SafeRelease(m_pSurface);
  SafeRelease(m_pSysSurface);
  SafeRelease(m_pTexture);
  SafeRelease(m_pVB);
  delete[] m_pVertices;
  m_pVertices = nullptr;
  delete[] m_pName;
  m_pName = nullptr;
  g_D3DPlaneList.remove(this);
}

ULONG D3DPlane::Release() {
  // The plane is deleted when the count reaches zero. After a return of 0, the pointer must not be
  // used.
  ULONG left = --m_RefCount;
  if (left == 0) delete this;
  return left;
}

HRESULT D3DPlane::SetName(const char* name) {
  // As for textures: a null name stores the empty name.
  if (!name) name = "";
  const size_t n = std::strlen(name) + 1;
  // The copy is made before the old name is freed. A failed allocation therefore keeps the old
  // name, and passing the plane's own name still works.
  char* copy = new (std::nothrow) char[n];
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, name, n);
  delete[] m_pName;
  m_pName = copy;
  return S_OK;
}

const char* D3DPlane::GetName(char* buffer) {
  // The buffer must hold the whole name and its terminator. The returned pointer is the plane's
  // own copy and is null when no name was set.
  if (m_pName && buffer) std::strcpy(buffer, m_pName);
  return m_pName;
}

// ---- surfaces -----------------------------------------------------------------------------

HRESULT D3DPlane::CreateSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool) {
  // A DEFAULT-pool surface gets a system-memory twin of the same size and format. The twin is the
  // copy that loading writes to and that RestoreSurface uploads from. If the twin cannot be made,
  // the video surface is released too, so neither is kept, and D3DPLANE_SURFACE is set only on
  // success.
  SafeRelease(m_pSurface);
  SafeRelease(m_pSysSurface);
  m_Flags &= ~D3DPLANE_SURFACE;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return D3D_LogFailure("D3DPlane::CreateSurface", D3DERR_INVALIDCALL);
  HRESULT hr = device->CreateOffscreenPlainSurface(width, height, format, pool, &m_pSurface, nullptr);
  if (SUCCEEDED(hr) && pool == D3DPOOL_DEFAULT) {
    hr = device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM,
                                             &m_pSysSurface, nullptr);
    if (FAILED(hr)) SafeRelease(m_pSurface);
  }
  if (FAILED(hr)) return D3D_LogFailure("D3DPlane::CreateSurface", hr);
  m_Width = width;
  m_Height = height;
  m_Flags |= D3DPLANE_SURFACE;
  m_Pool = pool;
  return hr;
}

HRESULT D3DPlane::RestoreSurface() {
  // Only DEFAULT-pool planes have anything to restore. The video surface is remade from the twin's
  // description when ReleaseSurface dropped it, and then the twin's contents are copied up.
  if (m_Pool != D3DPOOL_DEFAULT) return S_OK;
  if (!m_pSysSurface) return E_FAIL;
  IDirect3DDevice9* device = D3D_GetDevice();
  HRESULT hr = device ? S_OK : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr) && !m_pSurface) {
    D3DSURFACE_DESC desc;
    hr = m_pSysSurface->GetDesc(&desc);
    if (SUCCEEDED(hr)) {
      hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                               D3DPOOL_DEFAULT, &m_pSurface, nullptr);
    }
  }
  if (SUCCEEDED(hr)) hr = device->UpdateSurface(m_pSysSurface, nullptr, m_pSurface, nullptr);
  return D3D_LogFailure("D3DPlane::RestoreSurface", hr);
}

HRESULT D3DPlane::LoadSurface(const char* path, const RECT* sourceRect, const RECT* destRect,
                              D3DFORMAT format, D3DPOOL pool) {
  const D3D_LogFileScope named(path);
  uint32_t size = 0;
  // The whole file is read into memory and freed with LocalFree below on every path after this
  // point.
  void* data = path ? LoadFile(path, &size, 0) : nullptr;
  if (!data) return D3D_LogFailure("D3DPlane::LoadSurface", E_FAIL);
  // MANAGED becomes DEFAULT, which also gives the plane its system-memory twin.
  if (pool == D3DPOOL_MANAGED) pool = D3DPOOL_DEFAULT;
  HRESULT hr = S_OK;
  // An existing surface is reused as it is: the image is written into it at destRect, and its size
  // and format are not checked against the file. An unknown format takes the file's own format,
  // and then steps down through PickSurfaceFormat.
  if (!m_pSurface) {
    D3DXIMAGE_INFO info;
    hr = D3DXGetImageInfoFromFileInMemory(data, size, &info);
    if (SUCCEEDED(hr)) {
      if (format == D3DFMT_UNKNOWN) format = info.Format;
      hr = PickSurfaceFormat(&format);
    }
    if (SUCCEEDED(hr)) hr = CreateSurface(info.Width, info.Height, format, pool);
  }
  if (SUCCEEDED(hr)) {
    IDirect3DSurface9* target = m_pSysSurface ? m_pSysSurface : m_pSurface;
    hr = D3DXLoadSurfaceFromFileInMemory(target, reinterpret_cast<const PALETTEENTRY*>(m_Palette), destRect, data, size, sourceRect,
                                         D3DX_FILTER_NONE, 0, nullptr);
    if (SUCCEEDED(hr) && m_pSysSurface) hr = UpdateSurface(nullptr, nullptr);
  }
  LocalFree(data);
  // Any failure releases both surfaces, including ones the plane held before this call.
  if (FAILED(hr)) {
    SafeRelease(m_pSurface);
    SafeRelease(m_pSysSurface);
    m_Flags &= ~D3DPLANE_SURFACE;
    return D3D_LogFailure("D3DPlane::LoadSurface", hr);
  }
  // The name is taken from the file only when the plane has none.
  if (!m_pName) SetName(D3D_FileNamePart(path));
  return hr;
}

HRESULT D3DPlane::UpdateSurface(const RECT* sourceRect, const POINT* destPoint) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device || !m_pSysSurface || !m_pSurface) return D3DERR_INVALIDCALL;
  // Null rectangle and point copy the whole twin to the video surface.
  return device->UpdateSurface(m_pSysSurface, sourceRect, m_pSurface, destPoint);
}

HRESULT D3DPlane::ReleaseSurface() {
  // Only the video surface is dropped; the system twin stays so that RestoreSurface can rebuild
  // it.
  SafeRelease(m_pSurface);
  m_Flags &= ~D3DPLANE_SURFACE;
  return S_OK;
}

// ---- quads --------------------------------------------------------------------------------

HRESULT D3DPlane::CreateVB(D3DPRIMITIVETYPE type, UINT, DWORD, const TLVertex* vertices,
                           UINT count, DWORD usage, D3DPOOL pool) {
  ReleaseVB();
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device || !vertices || count == 0) return D3D_LogFailure("D3DPlane::CreateVB", D3DERR_INVALIDCALL);
  // The caller's vertices are kept in m_pVertices as the untransformed source. Transform rebuilds
  // the buffer's contents from them.
  m_pVertices = new (std::nothrow) TLVertex[count];
  if (!m_pVertices) return D3D_LogFailure("D3DPlane::CreateVB", E_OUTOFMEMORY);
  std::memcpy(m_pVertices, vertices, sizeof(TLVertex) * count);
  HRESULT hr = device->CreateVertexBuffer(count * kStride, usage, kFvf, pool, &m_pVB, nullptr);
  if (FAILED(hr)) return D3D_LogFailure("D3DPlane::CreateVB", hr);
  m_PrimitiveType = type;
  m_VertexCount = count;
  m_Flags |= D3DPLANE_VB;
  void* locked = nullptr;
  // A lock failure returns with the buffer made and D3DPLANE_VB already set.
  hr = m_pVB->Lock(0, 0, &locked, 0);
  if (FAILED(hr)) return D3D_LogFailure("D3DPlane::CreateVB", hr);
  std::memcpy(locked, vertices, sizeof(TLVertex) * count);
  m_pVB->Unlock();
  return hr;
}

HRESULT D3DPlane::ReleaseVB() {
  SafeRelease(m_pVB);
  delete[] m_pVertices;
  m_pVertices = nullptr;
  m_VertexCount = 0;
  m_Flags &= ~D3DPLANE_VB;
  return S_OK;
}

HRESULT D3DPlane::SetTextureRect(const RECT* sourceRect, DWORD usage, D3DPOOL pool) {
  if (!m_pTexture || !sourceRect) return D3DERR_INVALIDCALL;
  TLVertex v[4];
  // The -0.5 offset matches the quads made by CreateTexture and LoadTexture.
  MakeRectStrip(v, m_pTexture, *sourceRect, -0.5f);
  return CreateVB(D3DPT_TRIANGLESTRIP, kStride, kFvf, v, 4, usage, pool);
}

HRESULT D3DPlane::Transform(BOOL force) {
  if (!m_pVB || !m_pVertices) return D3DERR_INVALIDCALL;
  D3DXMATRIX m, step;
  // The steps are: move the center to the origin, mirror for negative scales, scale by the
  // absolute values, turn about Z by m_Rotation, and move to m_Position. For example, center
  // (16,16), scale (2,1), rotation 0 and position (100,50) take vertex (0,0) to (-16,-16), then
  // (-32,-16), then (68,34), and the output is (67.5,33.5).
  D3DXMatrixTranslation(&m, -m_Center[0], -m_Center[1], 0.0f);
  // A negative scale mirrors by a half turn about the Y (or X) axis. The half turn is written
  // exactly (cos = -1, sin = 0): the rounded sine of pi would leak a tiny depth into z, and a
  // z just below 0 gets half the plane clipped away.
  if (m_Scale[0] < 0.0f) D3DXMatrixMultiply(&m, &m, D3DXMatrixScaling(&step, -1.0f, 1.0f, -1.0f));
  if (m_Scale[1] < 0.0f) D3DXMatrixMultiply(&m, &m, D3DXMatrixScaling(&step, 1.0f, -1.0f, -1.0f));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixScaling(&step, std::fabs(m_Scale[0]), std::fabs(m_Scale[1]), 1.0f));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationZ(&step, m_Rotation));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&step, m_Position[0], m_Position[1], m_Position[2]));

  void* locked = nullptr;
  HRESULT hr = m_pVB->Lock(0, 0, &locked, 0);
  if (FAILED(hr)) return D3D_LogFailure("D3DPlane::Transform", hr);
  TLVertex* out = static_cast<TLVertex*>(locked);
  // A forced call rewrites position and both color forms for every vertex.
  const bool moved = force || (m_Flags & D3DPLANE_MOVED);
  const bool colored = force || (m_Flags & D3DPLANE_COLORED);
  const bool alpha = force || (m_Flags & D3DPLANE_ALPHA);
  for (UINT i = 0; i < m_VertexCount; ++i) {
    const TLVertex& src = m_pVertices[i];
    if (moved) {
      // A 2D point through the matrix: the copy's z is not read and nothing is divided by w.
      const float x = src.x * m._11 + src.y * m._21 + m._41;
      const float y = src.x * m._12 + src.y * m._22 + m._42;
      const float z = src.x * m._13 + src.y * m._23 + m._43;
      out[i].x = x - 0.5f;
      out[i].y = y - 0.5f;
      out[i].z = z;
    }
    if (colored) out[i].color = m_Color;
    // When both color bits apply, this line wins: the source RGB is kept under the plane's alpha.
    // For example, 0xFF336699 with m_Color 0x80FFFFFF gives 0x80336699.
    if (alpha) out[i].color = (src.color & 0x00FFFFFFu) | (m_Color & 0xFF000000u);
  }
  m_pVB->Unlock();
  // The dirty bits are cleared only after a successful write, so Draw transforms again only when a
  // bit is set anew.
  m_Flags &= ~D3DPLANE_DIRTY;
  return hr;
}

HRESULT D3DPlane::SetTexture(D3DTexture* texture) {
  // The video surface is dropped first and the system twin is kept. The vertex buffer is left as
  // it is, so the texture coordinates are not changed.
  ReleaseSurface();
  if (texture) {
    // The new reference first: the texture may be the one the plane already holds.
    texture->AddRef();
    SafeRelease(m_pTexture);
    m_pTexture = texture;
    m_Flags |= D3DPLANE_TEXTURE;
  } else {
    SafeRelease(m_pTexture);
    m_Flags &= ~D3DPLANE_TEXTURE;
  }
  return S_OK;
}

HRESULT D3DPlane::ReleaseTexture() {
  SafeRelease(m_pTexture);
  m_Flags &= ~D3DPLANE_TEXTURE;
  return S_OK;
}

HRESULT D3DPlane::CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool) {
  // The texture may be larger than asked, so the coordinates cover only the asked part. For
  // example, 100x60 in a 128x64 texture gives u up to 0.78125 and v up to 0.9375. The vertex
  // buffer is always in system memory, and pool is stored in m_Pool.
  SafeRelease(m_pTexture);
  ReleaseVB();
  HRESULT hr = D3D_CreateTexture(&m_pTexture, width, height, usage, format, pool);
  if (FAILED(hr) || !m_pTexture) {
    SafeRelease(m_pTexture);
    return D3D_LogFailure("D3DPlane::CreateTexture", FAILED(hr) ? hr : E_FAIL);
  }
  TLVertex v[4];
  MakeStrip(v, static_cast<float>(width), static_cast<float>(height), -0.5f, 0.0f, 0.0f,
            static_cast<float>(width) / m_pTexture->GetWidth(),
            static_cast<float>(height) / m_pTexture->GetHeight());
  hr = CreateVB(D3DPT_TRIANGLESTRIP, kStride, kFvf, v, 4, 0, D3DPOOL_SYSTEMMEM);
  if (FAILED(hr)) return D3D_LogFailure("D3DPlane::CreateTexture", hr);
  m_Width = width;
  m_Height = height;
  m_Pool = pool;
  return hr;
}

HRESULT D3DPlane::LoadTexture(const char* path, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  SafeRelease(m_pTexture);
  ReleaseVB();
  if (!path) return D3D_LogFailure("D3DPlane::LoadTexture", D3DERR_INVALIDCALL);
  HRESULT hr = D3D_CreateTextureFromFile(path, &m_pTexture, 0, usage, format, pool,
                                         D3DX_FILTER_NONE);
  if (FAILED(hr) || !m_pTexture) {
    SafeRelease(m_pTexture);
    return D3D_LogFailure("D3DPlane::LoadTexture", FAILED(hr) ? hr : E_FAIL);
  }
  // The quad has the image's size, and its coordinates cover that part of a texture that may be
  // larger.
  if (!m_pName) SetName(D3D_FileNamePart(path));
  const UINT w = m_pTexture->GetImageWidth();
  const UINT h = m_pTexture->GetImageHeight();
  TLVertex v[4];
  MakeStrip(v, static_cast<float>(w), static_cast<float>(h), -0.5f, 0.0f, 0.0f,
            static_cast<float>(w) / m_pTexture->GetWidth(),
            static_cast<float>(h) / m_pTexture->GetHeight());
  hr = CreateVB(D3DPT_TRIANGLESTRIP, kStride, kFvf, v, 4, 0, D3DPOOL_SYSTEMMEM);
  if (FAILED(hr)) return D3D_LogFailure("D3DPlane::LoadTexture", hr);
  m_Width = w;
  m_Height = h;
  m_Pool = pool;
  return hr;
}

HRESULT D3DPlane::RestoreTexture(IDirect3DTexture9* source) {
  // Both calls pass straight to the D3DTexture the plane holds. Without one they return
  // D3DERR_INVALIDCALL.
  return m_pTexture ? m_pTexture->Restore(source) : D3DERR_INVALIDCALL;
}

HRESULT D3DPlane::BackupTexture(IDirect3DTexture9** out) {
  return m_pTexture ? m_pTexture->Backup(out) : D3DERR_INVALIDCALL;
}

HRESULT D3DPlane::Draw() {
  IDirect3DDevice9* device = D3D_GetDevice();
  // A strip needs three vertices; a plane without vertices is blitted, not drawn.
  if (!device || !m_pVB || m_VertexCount < 3) return D3D_LogFailure("D3DPlane::Draw", D3DERR_INVALIDCALL);
  HRESULT hr = S_OK;
  // Sampler filters are set only when one is chosen; otherwise whatever state was set before
  // applies. The primitive count is the vertex count minus two: 4 vertices give 2 strip triangles.
  if (m_Flags & D3DPLANE_DIRTY) hr = Transform(FALSE);
  if (SUCCEEDED(hr) && m_Filter != D3DTEXF_NONE) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, m_Filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, m_Filter);
  }
  if (SUCCEEDED(hr)) hr = device->SetStreamSource(0, m_pVB, 0, kStride);
  if (SUCCEEDED(hr)) hr = device->SetFVF(kFvf);
  if (SUCCEEDED(hr)) hr = g_D3DApplication->D3D_SetTexture(0, m_pTexture);
  if (SUCCEEDED(hr)) hr = device->DrawPrimitive(m_PrimitiveType, 0, m_VertexCount - 2);
  return D3D_LogFailure("D3DPlane::Draw", hr);
}

// ---- blits --------------------------------------------------------------------------------

HRESULT D3DPlane::BltToSurface(IDirect3DSurface9* dest, const RECT* destRect,
                               const RECT* sourceRect, D3DTEXTUREFILTERTYPE filter) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device || !m_pSurface) return D3D_LogFailure("D3DPlane::BltToSurface", D3DERR_INVALIDCALL);
  HRESULT hr = S_OK;
  IDirect3DSurface9* target = dest;
  // A null destination means the back buffer. The reference taken for it is released at the end.
  if (!target) {
    hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target);
    if (FAILED(hr)) return D3D_LogFailure("D3DPlane::BltToSurface", hr);
  }
  RECT src, dst;
  const RECT* srcArg = sourceRect;
  const RECT* dstArg = destRect;
  bool empty = false;
  // Without a destination rectangle, the rectangles go to StretchRect unclipped.
  if (destRect) {
    // Clip the destination to the target's own size and move the matching source edges by
    // the same amounts. Without a source rectangle the whole surface is the source.
    D3DSURFACE_DESC targetDesc, ownDesc;
    hr = target->GetDesc(&targetDesc);
    if (SUCCEEDED(hr) && !sourceRect) hr = m_pSurface->GetDesc(&ownDesc);
    if (SUCCEEDED(hr)) {
      src = sourceRect ? *sourceRect
                       : RECT{0, 0, static_cast<LONG>(ownDesc.Width), static_cast<LONG>(ownDesc.Height)};
      dst = *destRect;
      const LONG w = static_cast<LONG>(targetDesc.Width);
      const LONG h = static_cast<LONG>(targetDesc.Height);
      // For example, destination (-10,0,90,50) on a 640-wide target moves source left from 0 to
      // 10, and destination right 700 cuts 60 off source right.
      if (dst.left < 0) { src.left -= dst.left; dst.left = 0; }
      if (dst.top < 0) { src.top -= dst.top; dst.top = 0; }
      if (dst.right > w) { src.right -= dst.right - w; dst.right = w; }
      if (dst.bottom > h) { src.bottom -= dst.bottom - h; dst.bottom = h; }
      empty = dst.left >= dst.right || dst.top >= dst.bottom || src.left >= src.right ||
              src.top >= src.bottom;
      srcArg = &src;
      dstArg = &dst;
    }
  }
  // A rectangle clipped to nothing draws nothing and returns success.
  if (SUCCEEDED(hr) && !empty) hr = device->StretchRect(m_pSurface, srcArg, target, dstArg, filter);
  if (!dest) target->Release();
  return D3D_LogFailure("D3DPlane::BltToSurface", hr);
}

HRESULT D3DPlane::BltAt(IDirect3DSurface9* dest, int x, int y, const RECT* sourceRect) {
  if (!m_pSurface) return D3DERR_INVALIDCALL;
  RECT src;
  if (sourceRect) {
    src = *sourceRect;
  } else {
    D3DSURFACE_DESC desc;
    HRESULT hr = m_pSurface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    src = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  }
  // The source rectangle's own offset is kept. Source (10,20,50,60) with x=100, y=0 lands at
  // (110,20,150,60), not with its corner at (100,0).
  RECT dst = {src.left + x, src.top + y, src.right + x, src.bottom + y};
  return BltToSurface(dest, &dst, &src, D3DTEXF_NONE);
}

HRESULT D3DPlane::BltToPlane(D3DPlane* dest, const RECT* destRect, const RECT* sourceRect,
                             D3DTEXTUREFILTERTYPE filter) {
  // Both planes need a video surface; the destination's system twin is not written.
  if (!dest || !dest->m_pSurface || !m_pSurface) {
    return D3D_LogFailure("D3DPlane::BltToPlane", D3DERR_INVALIDCALL);
  }
  return BltToSurface(dest->m_pSurface, destRect, sourceRect, filter);
}

// ---- per frame ----------------------------------------------------------------------------

HRESULT D3DPlane::Update(double seconds) {
  // A plane without a callback does nothing. A false return is logged as E_FAIL.
  if (!m_Update) return S_OK;
  // The callback may release this plane: nothing of it is touched afterwards.
  if (!m_Update(this, seconds, m_UserData)) return D3D_LogFailure("D3DPlane::Update", E_FAIL);
  return S_OK;
}

HRESULT D3D_CreatePlaneTexture(UINT width, UINT height, D3DPlane** out, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DPlane();
  if (!*out) return E_OUTOFMEMORY;
  return (*out)->CreateTexture(width, height, usage, format, pool);
}

HRESULT D3D_CreatePlaneFromVertices(D3DPRIMITIVETYPE type, UINT stride, DWORD fvf,
                                    const TLVertex* vertices, UINT count, D3DPlane** out,
                                    DWORD usage, D3DPOOL pool) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DPlane();
  if (!*out) return E_OUTOFMEMORY;
  return (*out)->CreateVB(type, stride, fvf, vertices, count, usage, pool);
}

HRESULT D3D_CreatePlaneStrip(const TLVertex* vertices, UINT count, D3DPlane** out, DWORD usage,
                             D3DPOOL pool) {
  return D3D_CreatePlaneFromVertices(D3DPT_TRIANGLESTRIP, kStride, kFvf, vertices, count, out,
                                     usage, pool);
}

HRESULT D3D_CreatePlaneFromFile(const char* path, D3DPlane** out, BOOL asTexture, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DPlane();
  if (!*out) return E_OUTOFMEMORY;
  if (asTexture) return (*out)->LoadTexture(path, usage, format, pool);
  return (*out)->LoadSurface(path, nullptr, nullptr, format, pool);
}

HRESULT D3D_CreatePlaneFromTextureRect(D3DTexture* texture, D3DPlane** out, const RECT* sourceRect,
                                       DWORD usage, D3DPOOL pool) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DPlane();
  // The plane is made before the arguments are checked, so *out is set even for
  // D3DERR_INVALIDCALL. This quad has no -0.5 offset. The texture is attached even when CreateVB
  // failed, and CreateVB's result is returned.
  if (!*out) return E_OUTOFMEMORY;
  if (!texture || !sourceRect) return D3DERR_INVALIDCALL;
  TLVertex v[4];
  MakeRectStrip(v, texture, *sourceRect, 0.0f);
  HRESULT hr = (*out)->CreateVB(D3DPT_TRIANGLESTRIP, kStride, kFvf, v, 4, usage, pool);
  (*out)->SetTexture(texture);
  return hr;
}

HRESULT D3D_CreatePlaneSurface(UINT width, UINT height, D3DPlane** out, D3DFORMAT format,
                               D3DPOOL pool) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) D3DPlane();
  if (!*out) return E_OUTOFMEMORY;
  return (*out)->CreateSurface(width, height, format, pool);
}

void D3D_UpdatePlanes(double seconds) {
  for (D3DPlane* p : g_D3DPlaneList) {
    // Only planes present now and having a callback are marked. Each pass rescans from the head of
    // the list, so n callbacks cost up to n scans.
    if (p->m_Update) p->m_Flags |= D3DPLANE_UPDATE_MARK;
  }
  // The list is searched again after every callback: a callback may create planes (they wait
  // for the next frame, unmarked) or release any plane, its own included.
  for (;;) {
    D3DPlane* next = nullptr;
    for (D3DPlane* p : g_D3DPlaneList) {
      if (p->m_Flags & D3DPLANE_UPDATE_MARK) {
        next = p;
        break;
      }
    }
    if (!next) break;
    next->m_Flags &= ~D3DPLANE_UPDATE_MARK;
    next->Update(seconds);
  }
}

void D3D_DrawPlanes() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  // Source-alpha blending is switched on for all planes and left on afterwards. Planes are drawn
  // in list order, so later ones cover earlier ones, and only planes with D3DPLANE_AUTODRAW are
  // drawn.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (D3DPlane* p : g_D3DPlaneList) {
    if (p->m_Flags & D3DPLANE_AUTODRAW) p->Draw();
  }
}
