// D3DTexture: one Direct3D texture with a reference count, its file path and name, the
// parameters it was made with and a system-memory backup that carries its picture across a
// device reset. File textures are shared by path; a global size divisor shrinks pictures for
// low-memory settings. Every live texture stands in g_D3DTextureList (creation order).
#pragma once
#include <list>

#include "device/tl_vertex.h"
#include "platform/d3d9/d3d9.h"

class D3DTexture {
 public:
  D3DTexture();
  ~D3DTexture();
  D3DTexture(const D3DTexture&) = delete;
  D3DTexture& operator=(const D3DTexture&) = delete;

  ULONG AddRef();
  ULONG Release();

  HRESULT SetName(const char* name);
  // Copies the name into buffer when both exist; returns the name or null.
  const char* GetName(char* buffer);

  // Empty texture (render targets, glyph caches); format 0 is the back-buffer format.
  HRESULT Create(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT Create(const void* data, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter);
  HRESULT Create(const char* path, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter);
  HRESULT Backup(IDirect3DTexture9** out);
  HRESULT Restore(IDirect3DTexture9* source);
  // Drops the texture's own system-memory backup (the copy a device reset restores from);
  // the next Restore without a source then fills the texture black.
  void ReleaseBackup();
  HRESULT Load(const char* path, const RECT* destRect, const RECT* sourceRect, DWORD filter);
  HRESULT Load(const void* data, UINT size, const RECT* destRect, const RECT* sourceRect, DWORD filter);
  HRESULT LoadAt(const char* path, int x, int y);
  HRESULT LoadAt(const void* data, UINT size, int x, int y);
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, UINT primitiveCount, const void* vertices,
                        UINT stride);
  HRESULT DrawStrip(UINT primitiveCount, const TLVertex* vertices);
  HRESULT DrawRect(const RECT* dest, const RECT* source, D3DCOLOR color);
  HRESULT Draw(int x, int y, const RECT* source, D3DCOLOR color);
  HRESULT ColorFill(const RECT* rect, D3DCOLOR color);

  // Accessors of the fields below.
  IDirect3DTexture9* GetTexture() const { return m_pTexture; }
  UINT GetWidth() const { return m_SurfaceWidth; }
  UINT GetHeight() const { return m_SurfaceHeight; }
  UINT GetImageWidth() const { return m_ImageWidth; }
  UINT GetImageHeight() const { return m_ImageHeight; }
  const char* GetFilePath() const { return m_pFilePath; }
  ULONG GetRefCount() const { return m_RefCount; }

  // Fields, in order.
  ULONG m_RefCount;
  DWORD m_Flags;  // bit 0: made empty by Create(width, height, ...)
  char* m_pFilePath;
  char* m_pName;
  IDirect3DTexture9* m_pTexture;
  IDirect3DTexture9* m_pBackup;
  DWORD m_Usage;
  D3DFORMAT m_Format;
  D3DPOOL m_Pool;
  DWORD m_Filter;
  UINT m_SurfaceWidth, m_SurfaceHeight;
  UINT m_ImageWidth, m_ImageHeight;
};

#define D3DTEXTURE_FLAG_EMPTY 1u

extern std::list<D3DTexture*> g_D3DTextureList;
extern UINT g_TextureDivisor;

HRESULT D3D_CreateTexture(D3DTexture** out, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool);
// Bit 0 of flags set: always a new texture; else a texture of the same path, format and
// filter is shared (one more reference).
HRESULT D3D_CreateTextureFromFile(const char* path, D3DTexture** out, DWORD flags, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, DWORD filter);
HRESULT D3D_CreateTextureFromMemory(const void* data, UINT size, D3DTexture** out, DWORD flags,
                                    DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter);
// Found textures are returned without a new reference. filter 1 (D3DX_FILTER_NONE) matches any.
D3DTexture* D3D_FindTextureByFile(const char* path, DWORD skipEmpty, D3DFORMAT format, DWORD filter);
D3DTexture* D3D_FindTextureByName(const char* name, DWORD skipEmpty, D3DFORMAT format, DWORD filter);
// The file-name part of a game path (after the last backslash or slash): a loaded picture's
// default name.
const char* D3D_FileNamePart(const char* path);
void D3D_SetTextureDivisor(UINT divisor);
UINT D3D_GetTextureDivisor();
