// The Direct3D device holder: the single owner of the Direct3D object and its device. It
// creates the device for the main window, survives device loss by backing up, releasing and
// rebuilding the default-pool resources of the texture and plane lists, presents frames,
// caches the world, view and projection matrices and a camera, and switches render targets.
#pragma once
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

class D3DTexture;

class D3DApplication {
 public:
  D3DApplication();
  ~D3DApplication();
  D3DApplication(const D3DApplication&) = delete;
  D3DApplication& operator=(const D3DApplication&) = delete;

  HRESULT SetDevice(HWND focusWindow, const D3DPRESENT_PARAMETERS* params, UINT adapter,
                    D3DDEVTYPE deviceType, DWORD behaviorFlags);
  HRESULT CheckAdapter(UINT adapter, D3DDEVTYPE deviceType);
  HRESULT Reset(const D3DPRESENT_PARAMETERS* params);
  HRESULT Present();
  HRESULT CreateDepthBuffer();
  void LogBuffers();
  HRESULT BackupRenderTarget();
  HRESULT RestoreRenderTarget();
  HRESULT D3D_SetRenderTarget(D3DTexture* texture);
  HRESULT D3D_SetTexture(DWORD stage, D3DTexture* texture);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
  HRESULT SetCamera(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt, const D3DXVECTOR3* up);
  void GetCamera(D3DXVECTOR3* eye, D3DXVECTOR3* lookAt, D3DXVECTOR3* up);
  HRESULT SetProjection(float fovY, float aspect, float zNear, float zFar);

  // Fields, in the holder's order. Public: the device layer and the frame read them directly.
  IDirect3D9* m_pD3D;
  IDirect3DDevice9* m_pDevice;
  IDirect3DSurface9* m_pSavedBackBuffer;  // system-memory copy of back buffer 0, or null
  UINT m_Adapter;
  D3DPRESENT_PARAMETERS m_PresentParams;
  D3DDEVTYPE m_DeviceType;               // 1 HAL, 2 REF
  DWORD m_AdapterCheck;                  // bit 0: full screen X8R8G8B8; bit 1: windowed desktop format
  D3DCAPS9 m_Caps;
  D3DADAPTER_IDENTIFIER9 m_Identifier;
  D3DXVECTOR3 m_Eye;
  D3DXVECTOR3 m_LookAt;
  D3DXVECTOR3 m_Up;
  D3DXMATRIX m_World;
  D3DXMATRIX m_View;
  D3DXMATRIX m_Projection;
};

// Adapter check bits.
#define D3DAPP_CHECK_FULLSCREEN 1u
#define D3DAPP_CHECK_WINDOWED 2u

// The holder; null before D3D_CreateApplication and after shut-down.
extern D3DApplication* g_D3DApplication;

// The presentation record start-up fills (display settings) and hands to every SetDevice and
// Reset: 800x600, 1 back buffer, discard, windowed, automatic D16 depth-stencil, flags 3.
extern D3DPRESENT_PARAMETERS g_D3DPresentParameters;

// The holder's device, or null before one is made.
IDirect3DDevice9* D3D_GetDevice();
// Writes "method: error name" to the log when hr is a failure; answers hr. While a
// D3D_LogFileScope stands, the line ends in " (file)" with the file whose bytes are loaded.
HRESULT D3D_LogFailure(const char* method, HRESULT hr);

// Names a file in the failure lines of the device operations that load its bytes, for as long
// as it stands (scopes nest; the innermost file is named).
class D3D_LogFileScope {
 public:
  explicit D3D_LogFileScope(const char* file);
  ~D3D_LogFileScope();
  D3D_LogFileScope(const D3D_LogFileScope&) = delete;
  D3D_LogFileScope& operator=(const D3D_LogFileScope&) = delete;

 private:
  const char* previous_;
};

// Deletes any previous holder, makes a new one with the Direct3D object; FALSE when that fails.
BOOL D3D_CreateApplication();
// Destroys fonts, objects and meshes, planes and textures, then deletes the holder (the caller clears
// g_D3DApplication). Returns 0.
int D3D_DestroyAll();
HRESULT SetRenderTarget(D3DTexture* texture);
HRESULT RestoreRenderTarget();
bool HasSavedRenderTarget();
HRESULT D3D_SetRenderTargetSurface(IDirect3DSurface9* surface);
// Render target 0 with a reference the caller releases.
HRESULT D3D_GetRenderTarget(IDirect3DSurface9** surface);
// Fills the rectangle (whole back buffer when null) with a pre-transformed quad of the colour;
// the current render states apply.
HRESULT D3D_ColorFill(const RECT* rect, D3DCOLOR color);
// The billboard rotation facing the stored camera, with or without its pitch.
D3DXMATRIX* D3D_GetBillboardMatrix(D3DXMATRIX* out, BOOL withPitch);
void D3D_ProjectBillboardPoints(UINT count, D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* in,
                                UINT inStride, const D3DXMATRIX* world);
