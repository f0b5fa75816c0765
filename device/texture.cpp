// Textures: creation empty, from files and from memory, the file cache, backup and restore
// across a device reset, loading into level 0 and simple pre-transformed draws.
#include "device/texture.h"

#include <algorithm>
#include <cstring>

#include "device/d3d_application.h"
#include "device/resource_report.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"

// The constructor appends and the destructor removes. FindTexture walks the list front to back, so
// the oldest matching texture wins.
std::list<D3DTexture*> g_D3DTextureList;
// Read by Create(memory) when it sizes a picture. Changing it affects only textures created
// afterwards.
UINT g_TextureDivisor = 1;

// Returns null on out of memory rather than throwing; the copy is freed with delete[].
static char* CopyString(const char* s) {
  size_t n = strlen(s) + 1;
  char* p = new (std::nothrow) char[n];
  if (p) memcpy(p, s, n);
  return p;
}

// Returns a pointer into `path` itself, not a copy. "a\\b/c.png" gives "c.png", and a path ending
// in a separator gives an empty string.
const char* D3D_FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

// Copies level 0 of one texture into level 0 of another, pixel for pixel.
static HRESULT CopyLevel0(IDirect3DTexture9* from, IDirect3DTexture9* to) {
  // Null rectangles mean whole surfaces. Each surface reference taken is released whichever step
  // failed.
  IDirect3DSurface9* src = nullptr;
  IDirect3DSurface9* dst = nullptr;
  HRESULT hr = from->GetSurfaceLevel(0, &src);
  if (SUCCEEDED(hr)) hr = to->GetSurfaceLevel(0, &dst);
  if (SUCCEEDED(hr)) hr = D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  if (dst) dst->Release();
  if (src) src->Release();
  return hr;
}

// Starts with one reference, held by whoever called new, and registers itself in the global list.
D3DTexture::D3DTexture()
    : m_RefCount(1), m_Flags(0), m_pFilePath(nullptr), m_pName(nullptr), m_pTexture(nullptr), m_pBackup(nullptr),
      m_Usage(0), m_Format(D3DFMT_UNKNOWN), m_Pool(D3DPOOL_DEFAULT), m_Filter(0), m_SurfaceWidth(0),
      m_SurfaceHeight(0), m_ImageWidth(0), m_ImageHeight(0) {
  g_D3DTextureList.push_back(this);
}

D3DTexture::~D3DTexture() {
  if (m_pTexture) m_pTexture->Release();
  if (m_pBackup) m_pBackup->Release();
  delete[] m_pFilePath;
  delete[] m_pName;
  g_D3DTextureList.remove(this);
}

ULONG D3DTexture::AddRef() { return ++m_RefCount; }

// The count is read into a local before deletion because the object is gone once it reaches 0.
ULONG D3DTexture::Release() {
  ULONG r = --m_RefCount;
  if (r == 0) delete this;
  return r;
}

// A null name is stored as empty. On allocation failure the old name is kept.
HRESULT D3DTexture::SetName(const char* name) {
  char* copy = CopyString(name ? name : "");
  if (!copy) return E_OUTOFMEMORY;
  delete[] m_pName;
  m_pName = copy;
  return S_OK;
}

const char* D3DTexture::GetName(char* buffer) {
  if (buffer && m_pName) strcpy(buffer, m_pName);
  return m_pName;
}

// The old Direct3D texture is released before anything else, so a failure leaves m_pTexture null.
// The empty flag is set even if creation then fails.
HRESULT D3DTexture::Create(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
  m_Flags = D3DTEXTURE_FLAG_EMPTY;
  if (format == D3DFMT_UNKNOWN) format = g_D3DApplication->m_PresentParams.BackBufferFormat;
  HRESULT hr = D3DXCreateTexture(dev, width, height, 1, usage, format, pool, &m_pTexture);
  if (SUCCEEDED(hr)) {
    D3DSURFACE_DESC desc;
    // Surface sizes come from level 0 because D3DX may round the requested size. The image size
    // keeps what was asked, and DrawRect divides by the surface size.
    hr = m_pTexture->GetLevelDesc(0, &desc);
    if (SUCCEEDED(hr)) {
      m_SurfaceWidth = desc.Width;
      m_SurfaceHeight = desc.Height;
      m_ImageWidth = width;
      m_ImageHeight = height;
      m_Usage = usage;
      m_Format = format;
      m_Pool = pool;
    }
  }
  if (FAILED(hr)) {
    // Only this creation path also dumps the resource report on failure.
    D3D_DumpResources((DWORD)-65);
    D3D_LogFailure("D3DTexture::Create", hr);
  }
  return hr;
}

// The picture's own format is the starting point when none is given. The returned error on an
// unsupported format is the last CheckDeviceFormat result.
HRESULT D3DTexture::Create(const void* data, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;
  D3DXIMAGE_INFO info;
  HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, size, &info);
  if (FAILED(hr)) {
    D3D_LogFailure("D3DTexture::Create(memory)", hr);
    return hr;
  }
  if (format == D3DFMT_UNKNOWN) format = info.Format;
  // Ask for the format on the HAL device whatever device type runs; fall back step by step:
  // alpha pictures A8R8G8B8, A4R4G4B4, X8R8G8B8, R5G6B5; others their own, X8R8G8B8, R5G6B5.
  IDirect3D9* d3d = g_D3DApplication->m_pD3D;
  // Example: A8R8G8B8 fails, then A4R4G4B4 is tried; if that fails, the else branch moves to
  // X8R8G8B8, then R5G6B5, then gives up. Every route reaches R5G6B5, so the loop ends.
  for (;;) {
    hr = d3d->CheckDeviceFormat(g_D3DApplication->m_Adapter, D3DDEVTYPE_HAL,
                                g_D3DApplication->m_PresentParams.BackBufferFormat, 0, D3DRTYPE_TEXTURE, format);
    if (SUCCEEDED(hr)) break;
    if (format == D3DFMT_A8R8G8B8) {
      format = D3DFMT_A4R4G4B4;
    } else if (format == D3DFMT_X8R8G8B8) {
      format = D3DFMT_R5G6B5;
    } else if (format == D3DFMT_R5G6B5) {
      D3D_LogFailure("D3DTexture::Create(memory)", hr);
      return hr;
    } else {
      format = D3DFMT_X8R8G8B8;
    }
  }
  // The divisor shrinks the picture; a side never becomes 0.
  UINT divisor = g_TextureDivisor ? g_TextureDivisor : 1;
  // Example: a 256x100 picture with divisor 4 becomes 64x25; a 3x3 picture becomes 1x1. Whenever
  // the picture shrinks, linear filtering replaces the caller's filter.
  UINT width = std::max<UINT>(1, info.Width / divisor), height = std::max<UINT>(1, info.Height / divisor);
  if (divisor > 1) filter = D3DX_FILTER_LINEAR;
  // A texture made before is replaced, not leaked.
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
  // The explicit width and height make D3DX scale the picture. D3DX_DEFAULT mip levels builds the
  // full chain.
  hr = D3DXCreateTextureFromFileInMemoryEx(dev, data, size, width, height, D3DX_DEFAULT, usage, format, pool, filter,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &m_pTexture);
  if (SUCCEEDED(hr)) {
    D3DSURFACE_DESC desc;
    hr = m_pTexture->GetLevelDesc(0, &desc);
    if (SUCCEEDED(hr)) {
      m_SurfaceWidth = desc.Width;
      m_SurfaceHeight = desc.Height;
      // The image size stored is the divided size, so Draw with no source rectangle draws the
      // shrunk picture.
      m_ImageWidth = width;
      m_ImageHeight = height;
      m_Usage = usage;
      m_Format = format;
      m_Pool = pool;
      // The filter is stored only here; FindTexture compares it when sharing file textures.
      m_Filter = filter;
    }
  }
  if (FAILED(hr)) D3D_LogFailure("D3DTexture::Create(memory)", hr);
  return hr;
}

// The whole file is read into a LocalAlloc block and freed after decoding. The path is stored
// before decoding, so it is kept even when decoding fails.
HRESULT D3DTexture::Create(const char* path, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter) {
  if (!D3D_GetDevice() || !path) return E_FAIL;
  const D3D_LogFileScope named(path);
  uint32_t size = 0;
  void* data = LoadFile(path, &size, 0);
  if (!data) {
    D3D_LogFailure("D3DTexture::Create(file)", E_FAIL);
    return E_FAIL;
  }
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
  HRESULT hr = S_OK;
  char* copy = CopyString(path);
  if (!copy) {
    hr = E_OUTOFMEMORY;
    D3D_LogFailure("D3DTexture::Create(file)", hr);
  } else {
    delete[] m_pFilePath;
    m_pFilePath = copy;
    hr = Create(data, size, usage, format, pool, filter);
    // The file-name part becomes the name only when no name was set earlier.
    if (SUCCEEDED(hr) && !m_pName) hr = SetName(D3D_FileNamePart(path));
  }
  LocalFree(data);
  return hr;
}

// With `out`, a new system-memory copy is always made and ownership passes to the caller. Without
// it, m_pBackup is created once and reused by later backups. The copy has one level, the stored
// surface size and format.
HRESULT D3DTexture::Backup(IDirect3DTexture9** out) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;
  IDirect3DTexture9** slot = out ? out : &m_pBackup;
  if (out) *out = nullptr;
  HRESULT hr = S_OK;
  if (!*slot) hr = D3DXCreateTexture(dev, m_SurfaceWidth, m_SurfaceHeight, 1, 0, m_Format, D3DPOOL_SYSTEMMEM, slot);
  // With no live texture the copy fails, but a backup just created stays in its slot.
  if (SUCCEEDED(hr)) hr = m_pTexture ? CopyLevel0(m_pTexture, *slot) : E_FAIL;
  if (FAILED(hr)) D3D_LogFailure("D3DTexture::Backup", hr);
  return hr;
}

// A missing Direct3D texture is recreated from the stored size, usage, format and pool. The
// picture then comes from `source`, else from m_pBackup, else the texture is filled with opaque
// black.
HRESULT D3DTexture::Restore(IDirect3DTexture9* source) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;
  HRESULT hr = S_OK;
  if (!m_pTexture) hr = D3DXCreateTexture(dev, m_SurfaceWidth, m_SurfaceHeight, 1, m_Usage, m_Format, m_Pool, &m_pTexture);
  if (SUCCEEDED(hr)) {
    IDirect3DTexture9* from = source ? source : m_pBackup;
    if (from) {
      hr = CopyLevel0(from, m_pTexture);
    } else {
      hr = ColorFill(nullptr, 0xFF000000u);
    }
  }
  if (FAILED(hr)) D3D_LogFailure("D3DTexture::Restore", hr);
  return hr;
}

void D3DTexture::ReleaseBackup() {
  // The slot holds the one reference the texture took in Backup; nobody else is handed it.
  if (m_pBackup) m_pBackup->Release();
  m_pBackup = nullptr;
}

// Loads into level 0 only; a null destination rectangle means the whole level, and the filter
// scales the source rectangle into it. Without a Direct3D texture it fails with E_FAIL.
HRESULT D3DTexture::Load(const void* data, UINT size, const RECT* destRect, const RECT* sourceRect, DWORD filter) {
  if (!D3D_GetDevice()) return E_FAIL;
  HRESULT hr = E_FAIL;
  if (m_pTexture) {
    IDirect3DSurface9* level = nullptr;
    hr = m_pTexture->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(hr)) {
      hr = D3DXLoadSurfaceFromFileInMemory(level, nullptr, destRect, data, size, sourceRect, filter, 0, nullptr);
      level->Release();
    }
  }
  if (FAILED(hr)) D3D_LogFailure("D3DTexture::Load", hr);
  return hr;
}

HRESULT D3DTexture::Load(const char* path, const RECT* destRect, const RECT* sourceRect, DWORD filter) {
  if (!D3D_GetDevice()) return E_FAIL;
  const D3D_LogFileScope named(path);
  uint32_t size = 0;
  // A null path is treated like a file that could not be read.
  void* data = path ? LoadFile(path, &size, 0) : nullptr;
  if (!data) {
    D3D_LogFailure("D3DTexture::Load", E_FAIL);
    return E_FAIL;
  }
  HRESULT hr = Load(data, size, destRect, sourceRect, filter);
  LocalFree(data);
  return hr;
}

// The destination is exactly the picture's size, so nothing is scaled. Example: a 64x32 picture at
// (10, 20) fills {10, 20, 74, 52}.
HRESULT D3DTexture::LoadAt(const void* data, UINT size, int x, int y) {
  D3DXIMAGE_INFO info;
  HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, size, &info);
  if (FAILED(hr)) {
    D3D_LogFailure("D3DTexture::Load", hr);
    return hr;
  }
  RECT dest = {x, y, x + (LONG)info.Width, y + (LONG)info.Height};
  return Load(data, size, &dest, nullptr, D3DX_FILTER_NONE);
}

HRESULT D3DTexture::LoadAt(const char* path, int x, int y) {
  if (!D3D_GetDevice()) return E_FAIL;
  const D3D_LogFileScope named(path);
  uint32_t size = 0;
  void* data = path ? LoadFile(path, &size, 0) : nullptr;
  if (!data) {
    D3D_LogFailure("D3DTexture::Load", E_FAIL);
    return E_FAIL;
  }
  // The bytes read once serve both the size query and the load.
  HRESULT hr = LoadAt(data, size, x, y);
  LocalFree(data);
  return hr;
}

// The texture is bound to stage 0 through the application before the FVF is set and the vertices
// are drawn straight from caller memory. primitiveCount counts primitives, not vertices.
HRESULT D3DTexture::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, UINT primitiveCount, const void* vertices,
                                  UINT stride) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;
  HRESULT hr = g_D3DApplication->D3D_SetTexture(0, this);
  if (SUCCEEDED(hr)) hr = dev->SetFVF(fvf);
  if (SUCCEEDED(hr)) hr = dev->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  if (FAILED(hr)) D3D_LogFailure("D3DTexture::DrawPrimitive", hr);
  return hr;
}

// A strip of n triangles reads n + 2 vertices.
HRESULT D3DTexture::DrawStrip(UINT primitiveCount, const TLVertex* vertices) {
  return DrawPrimitive(D3DPT_TRIANGLESTRIP, TLVERTEX_FVF, primitiveCount, vertices, sizeof(TLVertex));
}

// Texture coordinates divide by the surface size, not the image size, because the surface may be
// larger. Example: source {0, 0, 64, 32} on a 128x64 surface gives u1 = v1 = 0.5. With no source
// or a zero-sized surface the whole texture is mapped.
HRESULT D3DTexture::DrawRect(const RECT* dest, const RECT* source, D3DCOLOR color) {
  if (!dest) return E_INVALIDARG;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (source && m_SurfaceWidth && m_SurfaceHeight) {
    u0 = (float)source->left / (float)m_SurfaceWidth;
    v0 = (float)source->top / (float)m_SurfaceHeight;
    u1 = (float)source->right / (float)m_SurfaceWidth;
    v1 = (float)source->bottom / (float)m_SurfaceHeight;
  }
  // The half-pixel shift lines texel centres up with pixel centres under Direct3D 9 rasterisation.
  // The order top-left, top-right, bottom-left, bottom-right makes a two-triangle strip.
  TLVertex v[4] = {
      TLVertex((float)dest->left - 0.5f, (float)dest->top - 0.5f, color, u0, v0),
      TLVertex((float)dest->right - 0.5f, (float)dest->top - 0.5f, color, u1, v0),
      TLVertex((float)dest->left - 0.5f, (float)dest->bottom - 0.5f, color, u0, v1),
      TLVertex((float)dest->right - 0.5f, (float)dest->bottom - 0.5f, color, u1, v1),
  };
  return DrawPrimitive(D3DPT_TRIANGLESTRIP, TLVERTEX_FVF, 2, v, sizeof(TLVertex));
}

HRESULT D3DTexture::Draw(int x, int y, const RECT* source, D3DCOLOR color) {
  // With no source the whole image is drawn. The destination always matches the source size, so
  // Draw never scales: a 32x16 source at (5, 5) lands on {5, 5, 37, 21}.
  RECT src = source ? *source : RECT{0, 0, (LONG)m_ImageWidth, (LONG)m_ImageHeight};
  RECT dest = {x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  return DrawRect(&dest, &src, color);
}

// Fills level 0 only; a null rectangle fills all of it.
HRESULT D3DTexture::ColorFill(const RECT* rect, D3DCOLOR color) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return E_FAIL;
  HRESULT hr = E_FAIL;
  if (m_pTexture) {
    IDirect3DSurface9* level = nullptr;
    hr = m_pTexture->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(hr)) {
      hr = dev->ColorFill(level, rect, color);
      level->Release();
    }
  }
  if (FAILED(hr)) D3D_LogFailure("D3DTexture::ColorFill", hr);
  return hr;
}

// ---- factories and the cache -------------------------------------------------------------------
static HRESULT NewTexture(D3DTexture** out) {
  // The out-pointer is nulled first, so every failure leaves it null. A created texture starts
  // with the one reference the caller owns.
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!D3D_GetDevice()) return E_FAIL;
  *out = new (std::nothrow) D3DTexture();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT D3D_CreateTexture(D3DTexture** out, UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  HRESULT hr = NewTexture(out);
  if (FAILED(hr)) return hr;
  // If Create fails, the object stays in *out with its reference, and the caller must still
  // Release it.
  return (*out)->Create(width, height, usage, format, pool);
}

HRESULT D3D_CreateTextureFromFile(const char* path, D3DTexture** out, DWORD flags, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, DWORD filter) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!D3D_GetDevice()) return E_FAIL;
  if (!(flags & 1)) {
    // Empty textures are skipped, and an unknown format or FILTER_NONE widens the match. The
    // shared texture gets one more reference for this caller.
    D3DTexture* found = D3D_FindTextureByFile(path, 1, format, filter);
    if (found) {
      found->AddRef();
      *out = found;
      return S_OK;
    }
  }
  HRESULT hr = NewTexture(out);
  if (FAILED(hr)) return hr;
  return (*out)->Create(path, usage, format, pool, filter);
}

HRESULT D3D_CreateTextureFromMemory(const void* data, UINT size, D3DTexture** out, DWORD, DWORD usage,
                                    D3DFORMAT format, D3DPOOL pool, DWORD filter) {
  HRESULT hr = NewTexture(out);
  if (FAILED(hr)) return hr;
  return (*out)->Create(data, size, usage, format, pool, filter);
}

// Returns the first match in list order, without a new reference. Keys compare case-insensitively
// with multibyte awareness. An unknown format or a FILTER_NONE filter matches any texture.
static D3DTexture* FindTexture(const char* key, bool byName, DWORD skipEmpty, D3DFORMAT format, DWORD filter) {
  if (!key) return nullptr;
  for (D3DTexture* t : g_D3DTextureList) {
    if ((skipEmpty & 1) && (t->m_Flags & D3DTEXTURE_FLAG_EMPTY)) continue;
    const char* s = byName ? t->m_pName : t->m_pFilePath;
    if (!s || _mbsicmp(reinterpret_cast<const unsigned char*>(s), reinterpret_cast<const unsigned char*>(key)) != 0)
      continue;
    if (format != D3DFMT_UNKNOWN && format != t->m_Format) continue;
    if (filter == D3DX_FILTER_NONE || filter == t->m_Filter) return t;
  }
  return nullptr;
}

D3DTexture* D3D_FindTextureByFile(const char* path, DWORD skipEmpty, D3DFORMAT format, DWORD filter) {
  return FindTexture(path, false, skipEmpty, format, filter);
}

D3DTexture* D3D_FindTextureByName(const char* name, DWORD skipEmpty, D3DFORMAT format, DWORD filter) {
  return FindTexture(name, true, skipEmpty, format, filter);
}

// 0 is stored as 1, so Create(memory) never divides by zero through this setter.
void D3D_SetTextureDivisor(UINT divisor) { g_TextureDivisor = divisor ? divisor : 1; }

UINT D3D_GetTextureDivisor() { return g_TextureDivisor; }
