// D3DPlane: a reference-counted 2D layer of the screen. Either a textured quad (a vertex
// buffer of pre-transformed vertices over a D3DTexture) that can be moved, scaled, mirrored,
// turned and tinted, or an offscreen surface that is blitted. Every live plane stands in
// g_D3DPlaneList (creation order); once per frame the frame runs the update callbacks of all
// planes and draws those that carry the auto-draw flag.
#pragma once
#include <list>

#include "device/tl_vertex.h"
#include "platform/d3d9/d3d9.h"

class D3DTexture;
class D3DPlane;

// Update callback: (plane, elapsed seconds, user data); FALSE reports a failure.
typedef BOOL (*D3DPLANE_UPDATE)(D3DPlane* plane, double seconds, void* user);

// Plane flags.
#define D3DPLANE_TEXTURE 0x00000001u    // texture attached by SetTexture
#define D3DPLANE_SURFACE 0x00000002u    // holds a surface
#define D3DPLANE_VB 0x00000004u         // holds a vertex buffer
#define D3DPLANE_USER 0x00000008u       // the user's own flag; the plane never reads it
#define D3DPLANE_MOVED 0x00010000u      // placement changed
#define D3DPLANE_COLORED 0x00020000u    // colour changed
#define D3DPLANE_ALPHA 0x00040000u      // alpha changed
#define D3DPLANE_UPDATE_MARK 0x00080000u
#define D3DPLANE_AUTODRAW 0x00100000u
#define D3DPLANE_DIRTY (D3DPLANE_MOVED | D3DPLANE_COLORED | D3DPLANE_ALPHA)

class D3DPlane {
 public:
  D3DPlane();
  ~D3DPlane();
  D3DPlane(const D3DPlane&) = delete;
  D3DPlane& operator=(const D3DPlane&) = delete;

  ULONG AddRef() { return ++m_RefCount; }
  // The remaining count; at 0 the plane is deleted.
  ULONG Release();

  HRESULT SetName(const char* name);
  const char* GetName(char* buffer);

  HRESULT CreateSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool);
  HRESULT RestoreSurface();
  HRESULT LoadSurface(const char* path, const RECT* sourceRect, const RECT* destRect,
                      D3DFORMAT format, D3DPOOL pool);
  HRESULT UpdateSurface(const RECT* sourceRect, const POINT* destPoint);
  HRESULT CreateVB(D3DPRIMITIVETYPE type, UINT stride, DWORD fvf, const TLVertex* vertices,
                   UINT count, DWORD usage, D3DPOOL pool);
  HRESULT SetTextureRect(const RECT* sourceRect, DWORD usage, D3DPOOL pool);
  HRESULT Transform(BOOL force);
  HRESULT SetTexture(D3DTexture* texture);
  HRESULT CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT LoadTexture(const char* path, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT Draw();
  HRESULT BltToSurface(IDirect3DSurface9* dest, const RECT* destRect, const RECT* sourceRect,
                       D3DTEXTUREFILTERTYPE filter);
  HRESULT BltAt(IDirect3DSurface9* dest, int x, int y, const RECT* sourceRect);
  HRESULT BltToPlane(D3DPlane* dest, const RECT* destRect, const RECT* sourceRect,
                     D3DTEXTUREFILTERTYPE filter);
  HRESULT Update(double seconds);
  HRESULT ReleaseSurface();
  HRESULT ReleaseVB();
  HRESULT ReleaseTexture();

  // Inline setters; the placement, colour and alpha setters mark the vertices for rebuilding.
  void SetPosition(float x, float y) {
    m_Position[0] = x;
    m_Position[1] = y;
    m_Flags |= D3DPLANE_MOVED;
  }
  void SetPos(float x, float y) { SetPosition(x, y); }
  void SetCenter(float x, float y) {
    m_Center[0] = x;
    m_Center[1] = y;
    m_Flags |= D3DPLANE_MOVED;
  }
  void SetScale(float x, float y) {
    m_Scale[0] = x;
    m_Scale[1] = y;
    m_Flags |= D3DPLANE_MOVED;
  }
  void SetRotation(float angle) {
    m_Rotation = angle;
    m_Flags |= D3DPLANE_MOVED;
  }
  void SetColor(D3DCOLOR color) {
    m_Color = color;
    m_Flags |= D3DPLANE_COLORED;
  }
  void SetAlpha(int alpha) {
    m_Color = (m_Color & 0x00FFFFFFu) | (static_cast<DWORD>(alpha & 0xFF) << 24);
    m_Flags |= D3DPLANE_ALPHA;
  }
  void SetFilter(D3DTEXTUREFILTERTYPE filter) { m_Filter = filter; }
  BOOL SetUserFlag(BOOL on) {
    BOOL previous = (m_Flags & D3DPLANE_USER) ? TRUE : FALSE;
    if (on) {
      m_Flags |= D3DPLANE_USER;
    } else {
      m_Flags &= ~D3DPLANE_USER;
    }
    return previous;
  }
  void SetUpdateCallback(D3DPLANE_UPDATE callback, void* user) {
    m_Update = callback;
    m_UserData = user;
  }
  void SetUpdateProc(D3DPLANE_UPDATE callback, void* user) { SetUpdateCallback(callback, user); }
  HRESULT RestoreTexture(IDirect3DTexture9* source);
  HRESULT BackupTexture(IDirect3DTexture9** out);

  D3DTexture* GetTexture() const { return m_pTexture; }

  // Fields, in the plane's order. Public: the story mode and the device holder read them.
  ULONG m_RefCount;
  DWORD m_Flags;
  char* m_pName;
  IDirect3DSurface9* m_pSurface;
  IDirect3DSurface9* m_pSysSurface;  // system-memory twin of a default-pool surface
  DWORD m_Palette[256];  // 256 PALETTEENTRY records (4 bytes each) for the surface loads
  D3DPRIMITIVETYPE m_PrimitiveType;
  TLVertex* m_pVertices;  // the untransformed vertices
  IDirect3DVertexBuffer9* m_pVB;
  UINT m_VertexCount;
  D3DTexture* m_pTexture;
  D3DPOOL m_Pool;
  D3DPLANE_UPDATE m_Update;
  void* m_UserData;
  float m_Position[3];
  UINT m_Width, m_Height;
  float m_Center[2];
  float m_Scale[2];
  float m_Rotation;
  D3DCOLOR m_Color;
  D3DTEXTUREFILTERTYPE m_Filter;
};

extern std::list<D3DPlane*> g_D3DPlaneList;

// Each allocates a plane (E_OUTOFMEMORY with a null out pointer when that fails) and runs its
// creating step; the plane is handed out with one reference even when that step fails.
HRESULT D3D_CreatePlaneTexture(UINT width, UINT height, D3DPlane** out, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool);
HRESULT D3D_CreatePlaneFromVertices(D3DPRIMITIVETYPE type, UINT stride, DWORD fvf,
                                    const TLVertex* vertices, UINT count, D3DPlane** out,
                                    DWORD usage, D3DPOOL pool);
HRESULT D3D_CreatePlaneStrip(const TLVertex* vertices, UINT count, D3DPlane** out, DWORD usage,
                             D3DPOOL pool);
HRESULT D3D_CreatePlaneFromFile(const char* path, D3DPlane** out, BOOL asTexture, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool);
HRESULT D3D_CreatePlaneFromTextureRect(D3DTexture* texture, D3DPlane** out, const RECT* sourceRect,
                                       DWORD usage, D3DPOOL pool);
HRESULT D3D_CreatePlaneSurface(UINT width, UINT height, D3DPlane** out, D3DFORMAT format,
                               D3DPOOL pool);
// Runs the update callbacks of every plane once; callbacks may create and release planes.
void D3D_UpdatePlanes(double seconds);
// Sets alpha blending (source alpha, inverse source alpha) and draws the auto-draw planes.
void D3D_DrawPlanes();
