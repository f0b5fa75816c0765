// The Direct3D device holder.
#include "device/d3d_application.h"

#include <cmath>
#include <cstring>
#include <new>

#include "device/font.h"
#include "device/object.h"
#include "device/plane.h"
#include "device/resource_report.h"
#include "device/texture.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/d3dx9/image.h"

D3DApplication* g_D3DApplication = nullptr;

// Defaults for an 800x600 windowed device with a 16-bit automatic depth buffer and a lockable back
// buffer.
D3DPRESENT_PARAMETERS g_D3DPresentParameters = {
    800,                       // BackBufferWidth
    600,                       // BackBufferHeight
    D3DFMT_UNKNOWN,            // BackBufferFormat (the display settings fill it)
    1,                         // BackBufferCount
    D3DMULTISAMPLE_NONE,       // MultiSampleType
    0,                         // MultiSampleQuality
    D3DSWAPEFFECT_DISCARD,     // SwapEffect
    nullptr,                   // hDeviceWindow (the main window stores itself)
    TRUE,                      // Windowed
    TRUE,                      // EnableAutoDepthStencil
    D3DFMT_D16,                // AutoDepthStencilFormat
    D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL,
    0,                         // FullScreen_RefreshRateInHz
    D3DPRESENT_INTERVAL_DEFAULT,
};

// Null when there is no application or no device yet.
IDirect3DDevice9* D3D_GetDevice() { return g_D3DApplication ? g_D3DApplication->m_pDevice : nullptr; }

namespace {
// The file D3D_LogFailure names; null outside every D3D_LogFileScope.
const char* g_LogFile = nullptr;
}  // namespace

// Returns hr unchanged so calls can be wrapped in it. It logs only failures, adding the file set
// by the innermost D3D_LogFileScope when there is one.
HRESULT D3D_LogFailure(const char* method, HRESULT hr) {
  if (FAILED(hr)) {
    if (g_LogFile && *g_LogFile)
      WriteLog("%s: %s (%s)", method, DXGetErrorString9A(hr), g_LogFile);
    else
      WriteLog("%s: %s", method, DXGetErrorString9A(hr));
  }
  return hr;
}

// Scopes nest: each one keeps the file before it and puts that file back when it ends.
D3D_LogFileScope::D3D_LogFileScope(const char* file) : previous_(g_LogFile) { g_LogFile = file; }
D3D_LogFileScope::~D3D_LogFileScope() { g_LogFile = previous_; }

// Nulls the pointer after releasing it, so releasing the same member twice does nothing the second
// time.
template <typename T>
static void SafeReleaseCom(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

D3DApplication::D3DApplication() {
  m_pD3D = nullptr;
  m_pDevice = nullptr;
  m_pSavedBackBuffer = nullptr;
  m_Adapter = 0;
  memset(&m_PresentParams, 0, sizeof(m_PresentParams));
  m_DeviceType = (D3DDEVTYPE)0;
  m_AdapterCheck = 0;
  memset(&m_Caps, 0, sizeof(m_Caps));
  memset(&m_Identifier, 0, sizeof(m_Identifier));
  memset(&m_Eye, 0, sizeof(m_Eye));
  memset(&m_LookAt, 0, sizeof(m_LookAt));
  memset(&m_Up, 0, sizeof(m_Up));
  memset(&m_World, 0, sizeof(m_World));
  memset(&m_View, 0, sizeof(m_View));
  memset(&m_Projection, 0, sizeof(m_Projection));
}

// Releases the saved back buffer and the device before the Direct3D object that made them.
D3DApplication::~D3DApplication() {
  if (m_pDevice) {
    // Bound buffers and textures hold the device; what the last draws left bound goes first.
    m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    m_pDevice->SetIndices(nullptr);
    for (DWORD stage = 0; stage < 8; ++stage) m_pDevice->SetTexture(stage, nullptr);
  }
  SafeReleaseCom(m_pSavedBackBuffer);
  SafeReleaseCom(m_pDevice);
  SafeReleaseCom(m_pD3D);
}

HRESULT D3DApplication::CheckAdapter(UINT adapter, D3DDEVTYPE deviceType) {
  if (!m_pD3D) return E_FAIL;
  HRESULT hr = m_pD3D->GetDeviceCaps(adapter, deviceType, &m_Caps);
  if (FAILED(hr)) {
    D3D_LogFailure("", hr);
    return hr;
  }
  D3DDISPLAYMODE mode;
  hr = m_pD3D->GetAdapterDisplayMode(adapter, &mode);
  if (FAILED(hr)) {
    D3D_LogFailure("", hr);
    return hr;
  }
  // The capability bits are only set here, never cleared: full screen is checked with X8R8G8B8,
  // windowed with the desktop's current format.
  if (SUCCEEDED(m_pD3D->CheckDeviceType(adapter, deviceType, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE)))
    m_AdapterCheck |= D3DAPP_CHECK_FULLSCREEN;
  if (SUCCEEDED(m_pD3D->CheckDeviceType(adapter, deviceType, mode.Format, mode.Format, TRUE)))
    m_AdapterCheck |= D3DAPP_CHECK_WINDOWED;
  m_Adapter = adapter;
  m_DeviceType = deviceType;
  return S_OK;
}

// Replaces any existing device. Hardware vertex processing is asked for unless the caller passes
// flags, and it falls back to software when the adapter lacks hardware transform and lighting.
HRESULT D3DApplication::SetDevice(HWND focusWindow, const D3DPRESENT_PARAMETERS* params, UINT adapter,
                                  D3DDEVTYPE deviceType, DWORD behaviorFlags) {
  if (params) m_PresentParams = *params;
  SafeReleaseCom(m_pDevice);
  HRESULT hr = CheckAdapter(adapter, deviceType);
  if (SUCCEEDED(hr)) {
    const char* behavior = "Unknown";
    DWORD flags = behaviorFlags ? behaviorFlags : D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) {
      if (m_Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        behavior = "Hardware vp";
      } else {
        flags = (flags & ~(DWORD)D3DCREATE_HARDWARE_VERTEXPROCESSING) | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
      }
    }
    if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) behavior = "Software vp";
    // D3DCREATE_MULTITHREADED is always added, so the runtime serializes calls that come from
    // several threads.
    hr = m_pD3D->CreateDevice(adapter, deviceType, focusWindow, flags | D3DCREATE_MULTITHREADED, &m_PresentParams,
                              &m_pDevice);
    // The device's depth buffer is replaced at once by the shared 1024x1024 one.
    if (SUCCEEDED(hr)) hr = CreateDepthBuffer();
    if (SUCCEEDED(hr)) {
      m_Adapter = adapter;
      hr = m_pD3D->GetAdapterIdentifier(adapter, 0, &m_Identifier);
    }
    if (SUCCEEDED(hr)) {
      const D3DADAPTER_IDENTIFIER9& id = m_Identifier;
      WriteLog("Display Driver Name: %s", id.Description);
      WriteLog("Driver File Name: %s", id.Driver);
      // Each 16-bit half becomes one field: HighPart 0x00060012 and LowPart 0x00100D5A log as
      // "6.18.16.3418".
      DWORD high = (DWORD)id.DriverVersion.u.HighPart, low = id.DriverVersion.u.LowPart;
      WriteLog("Driver Version: %d.%02d.%02d.%04d", (int)HIWORD(high), (int)LOWORD(high), (int)HIWORD(low),
               (int)LOWORD(low));
      if (id.WHQLLevel != 0) WriteLog("WHQL Certified.");
      WriteLog("Device Type: %s", deviceType == D3DDEVTYPE_HAL ? "HAL" : deviceType == D3DDEVTYPE_REF ? "REF" : "Unknown");
      WriteLog("Behavior: %s", behavior);
      // The low 16 bits hold major and minor: 0xFFFF0200 logs as "2.0".
      WriteLog("Pixel Shader: %d.%d", (int)((m_Caps.PixelShaderVersion >> 8) & 0xFF),
               (int)(m_Caps.PixelShaderVersion & 0xFF));
      WriteLog("Vertex Shader: %d.%d", (int)((m_Caps.VertexShaderVersion >> 8) & 0xFF),
               (int)(m_Caps.VertexShaderVersion & 0xFF));
      D3DDISPLAYMODE mode;
      hr = m_pD3D->GetAdapterDisplayMode(adapter, &mode);
      if (SUCCEEDED(hr)) {
        int bits = 0;
        D3D_GetFormatName(mode.Format, &bits);
        if (mode.RefreshRate) {
          WriteLog("Desktop: %dx%dx%d(%dKHz)", (int)mode.Width, (int)mode.Height, bits, (int)mode.RefreshRate);
        } else {
          WriteLog("Desktop: %dx%dx%d", (int)mode.Width, (int)mode.Height, bits);
        }
        // The viewport covers the whole back buffer with depth 0..1.
        D3DVIEWPORT9 vp = {0, 0, m_PresentParams.BackBufferWidth, m_PresentParams.BackBufferHeight, 0.0f, 1.0f};
        hr = m_pDevice->SetViewport(&vp);
      }
    }
  }
  if (FAILED(hr)) {
    D3D_LogFailure("D3DApp::SetDevice", hr);
  } else {
    LogBuffers();
  }
  return hr;
}

// Does nothing when the present parameters ask for no automatic depth buffer; otherwise it swaps
// the current depth surface for a new 1024x1024 one of the requested format and multisampling.
HRESULT D3DApplication::CreateDepthBuffer() {
  if (!m_PresentParams.EnableAutoDepthStencil) return S_OK;
  if (!m_pDevice) return E_FAIL;
  IDirect3DSurface9* old = nullptr;
  if (SUCCEEDED(m_pDevice->GetDepthStencilSurface(&old))) {
    m_pDevice->SetDepthStencilSurface(nullptr);
    SafeReleaseCom(old);
  }
  // One 1024x1024 depth buffer serves the back buffer and every render target.
  IDirect3DSurface9* depth = nullptr;
  HRESULT hr = m_pDevice->CreateDepthStencilSurface(1024, 1024, m_PresentParams.AutoDepthStencilFormat,
                                                    m_PresentParams.MultiSampleType,
                                                    m_PresentParams.MultiSampleQuality, FALSE, &depth, nullptr);
  if (FAILED(hr)) return hr;
  hr = m_pDevice->SetDepthStencilSurface(depth);
  // The device holds its own reference after SetDepthStencilSurface, so the local one is released
  // whether or not that call succeeded.
  depth->Release();
  return hr;
}

void D3DApplication::LogBuffers() {
  if (!m_pDevice) return;
  D3DDISPLAYMODE mode = {};
  m_pDevice->GetDisplayMode(0, &mode);
  int bits = 0;
  D3D_GetFormatName(mode.Format, &bits);
  WriteLog(m_PresentParams.Windowed ? "\nChanged windowed mode: %dx%dx%d:%dKHz" : "\nChanged fullscreen mode: %dx%dx%d:%dKHz",
           (int)m_PresentParams.BackBufferWidth, (int)m_PresentParams.BackBufferHeight, bits, (int)mode.RefreshRate);
  IDirect3DSurface9* s = nullptr;
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(m_pDevice->GetRenderTarget(0, &s))) {
    if (SUCCEEDED(s->GetDesc(&desc)))
      WriteLog("Back Buffer: %dx%d(%s)", (int)desc.Width, (int)desc.Height, D3D_GetFormatName(desc.Format, nullptr));
    s->Release();
  }
  if (m_PresentParams.EnableAutoDepthStencil && SUCCEEDED(m_pDevice->GetDepthStencilSurface(&s))) {
    if (SUCCEEDED(s->GetDesc(&desc)))
      WriteLog("Depth Buffer: %dx%d(%s)", (int)desc.Width, (int)desc.Height, D3D_GetFormatName(desc.Format, nullptr));
    s->Release();
  }
}

// Resets the device with new or current parameters, releasing and then rebuilding every
// default-pool plane and texture in the global lists.
HRESULT D3DApplication::Reset(const D3DPRESENT_PARAMETERS* params) {
  if (!m_pDevice) return E_FAIL;
  HRESULT hr = m_pDevice->TestCooperativeLevel();
  // A lost device cannot be reset yet; any other result, such as "not reset", goes on to the
  // reset.
  if (hr == D3DERR_DEVICELOST) {
    D3D_LogFailure("D3DApplication::Reset", hr);
    return hr;
  }
  // Direct3D 9 refuses Reset while default-pool resources exist, so each one goes before the call;
  // textures are backed up first so they can be restored.
  for (D3DPlane* p : g_D3DPlaneList) {
    if ((p->m_Flags & D3DPLANE_SURFACE) && p->m_Pool == D3DPOOL_DEFAULT) SafeReleaseCom(p->m_pSurface);
  }
  for (D3DTexture* t : g_D3DTextureList) {
    if (t->m_pTexture && t->m_Pool == D3DPOOL_DEFAULT) {
      t->Backup(nullptr);
      SafeReleaseCom(t->m_pTexture);
    }
  }
  // The saved back-buffer copy is dropped too, so after a reset RestoreRenderTarget has nothing to
  // restore.
  SafeReleaseCom(m_pSavedBackBuffer);
  if (params) m_PresentParams = *params;
  hr = m_pDevice->Reset(&m_PresentParams);
  // The reset brings back an automatic depth buffer, so the shared one is made again.
  if (SUCCEEDED(hr)) hr = CreateDepthBuffer();
  if (SUCCEEDED(hr)) {
    // Restoring stops at the first failure, and that HRESULT is returned; planes are handled only
    // after every texture succeeds.
    for (D3DTexture* t : g_D3DTextureList) {
      if (t->m_Pool != D3DPOOL_DEFAULT) continue;
      hr = t->Restore(nullptr);
      if (FAILED(hr)) break;
    }
  }
  if (SUCCEEDED(hr)) {
    for (D3DPlane* p : g_D3DPlaneList) {
      if (!(p->m_Flags & D3DPLANE_SURFACE) || !p->m_pSysSurface) continue;
      hr = p->RestoreSurface();
      if (FAILED(hr)) break;
    }
  }
  if (SUCCEEDED(hr)) {
    LogBuffers();
  } else {
    D3D_LogFailure("D3DApplication::Reset", hr);
  }
  return hr;
}

HRESULT D3DApplication::Present() {
  if (!m_pDevice) return E_FAIL;
  HRESULT hr = m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
  if (FAILED(hr)) D3D_LogFailure("D3DApplication::Present", hr);
  return hr;
}

// Copies the back buffer into a new system-memory surface. The previous copy is released first, so
// after a failure no copy is kept.
HRESULT D3DApplication::BackupRenderTarget() {
  if (!m_pDevice) return E_FAIL;
  SafeReleaseCom(m_pSavedBackBuffer);
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc;
  HRESULT hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  if (SUCCEEDED(hr)) hr = back->GetDesc(&desc);
  if (SUCCEEDED(hr))
    hr = m_pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  if (SUCCEEDED(hr)) hr = D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, back, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  if (SUCCEEDED(hr)) {
    m_pSavedBackBuffer = copy;
    copy = nullptr;
  }
  SafeReleaseCom(copy);
  SafeReleaseCom(back);
  if (FAILED(hr)) D3D_LogFailure("D3DApplication::BackupRenderTarget", hr);
  return hr;
}

HRESULT D3DApplication::RestoreRenderTarget() {
  // Without a saved copy this does nothing and succeeds.
  if (!m_pSavedBackBuffer) return S_OK;
  if (!m_pDevice) return E_FAIL;
  IDirect3DSurface9* back = nullptr;
  HRESULT hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  if (SUCCEEDED(hr)) hr = m_pDevice->UpdateSurface(m_pSavedBackBuffer, nullptr, back, nullptr);
  SafeReleaseCom(back);
  if (FAILED(hr)) D3D_LogFailure("D3DApplication::RestoreRenderTarget", hr);
  return hr;
}

// A null texture targets the back buffer; otherwise mip level 0 of the texture becomes render
// target 0.
HRESULT D3DApplication::D3D_SetRenderTarget(D3DTexture* texture) {
  if (!m_pDevice) return E_FAIL;
  IDirect3DSurface9* surface = nullptr;
  HRESULT hr;
  if (texture) {
    hr = texture->m_pTexture ? texture->m_pTexture->GetSurfaceLevel(0, &surface) : E_FAIL;
  } else {
    hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
  }
  if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderTarget(0, surface);
  // The device keeps its own reference to the target, so this surface reference is released in
  // every case.
  SafeReleaseCom(surface);
  if (FAILED(hr)) D3D_LogFailure("D3D_SetRenderTarget", hr);
  return hr;
}

HRESULT D3DApplication::D3D_SetTexture(DWORD stage, D3DTexture* texture) {
  HRESULT hr = m_pDevice->SetTexture(stage, texture ? texture->m_pTexture : nullptr);
  if (FAILED(hr)) D3D_LogFailure("D3D_SetTexture", hr);
  return hr;
}

// Caches view, projection and world 0 (state 256) for GetTransform and the billboard helpers;
// other states go to the device without being cached.
HRESULT D3DApplication::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  switch ((DWORD)state) {
    case D3DTS_VIEW: m_View = *matrix; break;
    case D3DTS_PROJECTION: m_Projection = *matrix; break;
    case 256: m_World = *matrix; break;
    default: break;
  }
  return m_pDevice->SetTransform(state, matrix);
}

// Reads only the cache, never the device: states other than view, projection and world 0 leave
// *matrix unchanged, and S_OK is still returned.
HRESULT D3DApplication::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  switch ((DWORD)state) {
    case D3DTS_VIEW: *matrix = m_View; break;
    case D3DTS_PROJECTION: *matrix = m_Projection; break;
    case 256: *matrix = m_World; break;
    default: break;
  }
  return S_OK;
}

// Stores the camera vectors for GetCamera and the billboard helpers, and sets a left-handed
// look-at view.
HRESULT D3DApplication::SetCamera(const D3DXVECTOR3* eye, const D3DXVECTOR3* lookAt, const D3DXVECTOR3* up) {
  m_Eye = *eye;
  m_LookAt = *lookAt;
  m_Up = *up;
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &m_Eye, &m_LookAt, &m_Up);
  return SetTransform(D3DTS_VIEW, &view);
}

void D3DApplication::GetCamera(D3DXVECTOR3* eye, D3DXVECTOR3* lookAt, D3DXVECTOR3* up) {
  if (eye) *eye = m_Eye;
  if (lookAt) *lookAt = m_LookAt;
  if (up) *up = m_Up;
}

HRESULT D3DApplication::SetProjection(float fovY, float aspect, float zNear, float zFar) {
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, fovY, aspect, zNear, zFar);
  return SetTransform(D3DTS_PROJECTION, &proj);
}

// ---- free functions --------------------------------------------------------------------------
BOOL D3D_CreateApplication() {
  // Any previous application is deleted first; on failure the global stays null.
  delete g_D3DApplication;
  g_D3DApplication = nullptr;
  D3DApplication* app = new (std::nothrow) D3DApplication();
  if (!app) return FALSE;
  app->m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (!app->m_pD3D) {
    delete app;
    return FALSE;
  }
  g_D3DApplication = app;
  return TRUE;
}

// Destroys fonts, objects, planes and textures, then the application; it returns 0 in every case.
int D3D_DestroyAll() {
  if (!g_D3DApplication) return 0;
  D3D_DestroyAllFonts();
  D3D_DestroyAllObjects();
  // Each object is released as often as it takes to leave its list.
  while (!g_D3DPlaneList.empty()) {
    D3DPlane* p = g_D3DPlaneList.front();
    while (!g_D3DPlaneList.empty() && g_D3DPlaneList.front() == p) p->Release();
  }
  while (!g_D3DTextureList.empty()) {
    D3DTexture* t = g_D3DTextureList.front();
    while (!g_D3DTextureList.empty() && g_D3DTextureList.front() == t) t->Release();
  }
  delete g_D3DApplication;
  return 0;
}

HRESULT SetRenderTarget(D3DTexture* texture) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return E_FAIL;
  return g_D3DApplication->D3D_SetRenderTarget(texture);
}

HRESULT RestoreRenderTarget() {
  if (!g_D3DApplication) return E_FAIL;
  return g_D3DApplication->RestoreRenderTarget();
}

bool HasSavedRenderTarget() { return g_D3DApplication && g_D3DApplication->m_pSavedBackBuffer; }

HRESULT D3D_SetRenderTargetSurface(IDirect3DSurface9* surface) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return E_FAIL;
  return g_D3DApplication->m_pDevice->SetRenderTarget(0, surface);
}

HRESULT D3D_GetRenderTarget(IDirect3DSurface9** surface) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return E_FAIL;
  return g_D3DApplication->m_pDevice->GetRenderTarget(0, surface);
}

// Fills the rectangle, or the whole back buffer when rect is null, by drawing two triangles of
// pre-transformed vertices with texture stage 0 cleared. Because this is a draw and not a Clear,
// the render states in effect still apply.
HRESULT D3D_ColorFill(const RECT* rect, D3DCOLOR color) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return E_FAIL;
  IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
  RECT r;
  HRESULT hr = S_OK;
  if (rect) {
    r = *rect;
  } else {
    IDirect3DSurface9* back = nullptr;
    D3DSURFACE_DESC desc;
    hr = dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (SUCCEEDED(hr)) hr = back->GetDesc(&desc);
    SafeReleaseCom(back);
    if (SUCCEEDED(hr)) r = RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height};
  }
  if (SUCCEEDED(hr)) {
    // Vertex order top-left, top-right, bottom-left, bottom-right makes a two-triangle strip; the
    // 20-byte layout matches D3DFVF_XYZRHW | D3DFVF_DIFFUSE.
    struct {
      float x, y, z, rhw;
      D3DCOLOR color;
    } v[4] = {{(float)r.left, (float)r.top, 0, 1.0f, color},
              {(float)r.right, (float)r.top, 0, 1.0f, color},
              {(float)r.left, (float)r.bottom, 0, 1.0f, color},
              {(float)r.right, (float)r.bottom, 0, 1.0f, color}};
    static_assert(sizeof(v[0]) == 20, "20-byte vertex");
    hr = dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    if (SUCCEEDED(hr)) hr = g_D3DApplication->D3D_SetTexture(0, nullptr);
    if (SUCCEEDED(hr)) hr = dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0]));
  }
  if (FAILED(hr)) D3D_LogFailure("D3D_ColorFill", hr);
  return hr;
}

// Builds a rotation that turns a quad to face the camera direction d = lookAt - eye: yaw is pi/2 -
// atan2(d.z, d.x), plus a pitch about X when withPitch is set. Example: d = (0, 0, 1) gives yaw 0,
// the identity.
D3DXMATRIX* D3D_GetBillboardMatrix(D3DXMATRIX* out, BOOL withPitch) {
  D3DXVECTOR3 d(0, 0, 0);
  // Without an application d stays zero, atan2(0, 0) is 0, and the yaw is pi/2.
  if (g_D3DApplication) d = g_D3DApplication->m_LookAt - g_D3DApplication->m_Eye;
  D3DXMATRIX m, r, t;
  D3DXMatrixIdentity(&m);
  // atan2 keeps a camera looking straight up or down (d.x = d.z = 0) free of NaN.
  if (withPitch) {
    float h = std::sqrt(d.x * d.x + d.z * d.z);
    D3DXMatrixRotationX(&r, -std::atan2(d.y, h));
    D3DXMatrixMultiply(&t, &m, &r);
    m = t;
  }
  D3DXMatrixRotationY(&r, D3DX_PI * 0.5f - std::atan2(d.z, d.x));
  D3DXMatrixMultiply(out, &m, &r);
  return out;
}

// Projects `count` points to screen space. The strides are in bytes, so points may sit inside
// larger structures.
void D3D_ProjectBillboardPoints(UINT count, D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* in, UINT inStride,
                                const D3DXMATRIX* world) {
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice) return;
  D3DXMATRIX b0, b1, m0, m1;
  D3D_GetBillboardMatrix(&b0, FALSE);
  D3D_GetBillboardMatrix(&b1, TRUE);
  D3DXMatrixMultiply(&m0, world, &b0);
  D3DXMatrixMultiply(&m1, world, &b1);
  D3DVIEWPORT9 vp;
  g_D3DApplication->m_pDevice->GetViewport(&vp);
  const D3DXMATRIX& view = g_D3DApplication->m_View;
  const D3DXMATRIX& proj = g_D3DApplication->m_Projection;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out);
  for (UINT i = 0; i < count; ++i) {
    const D3DXVECTOR3* p = reinterpret_cast<const D3DXVECTOR3*>(src + (size_t)i * inStride);
    D3DXVECTOR3* o = reinterpret_cast<D3DXVECTOR3*>(dst + (size_t)i * outStride);
    D3DXVECTOR3 scratch;
    // x and y come from the pitched billboard; z comes from the yaw-only one.
    D3DXVec3Project(&scratch, p, &vp, &proj, &view, &m0);
    D3DXVec3Project(o, p, &vp, &proj, &view, &m1);
    o->z = scratch.z;
  }
}
