/*
 * Takes and restores the per-frame snapshot of camera, transforms, viewport, fog and material, and
 * manages the screen-copy texture and the surface copies that fill it. Capture reads the device's
 * fog states and the application's camera and matrices, derives angles, direction, right vector
 * and pixel scale, then sets an identity world and a white material; Restore writes the saved
 * values back, so the two are used as a pair. GetTarget makes the copy texture at back-buffer size
 * on first call and fills it through CopyScreen and CopySurface, which tries StretchRect and falls
 * back to the locked-memory copy in DXBitBlt. ReleaseTarget and FreeTarget drop references and
 * clear the pointer once the texture is gone.
 */
#include "effects/framework/d3dx_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/log.h"

namespace {

// The size the screen copy records as its surface size, whatever the back buffer's: effects
// lay their screen quads out on the logical 800x600 screen.
constexpr UINT kTargetLogicalWidth = 800;
constexpr UINT kTargetLogicalHeight = 600;
// The name given to the screen copy through SetName when GetTarget creates it.
constexpr const char* kTargetName = "EffectRnderTarget";

// True only when the device answered; the callers chain these so a failed read stops the fog
// snapshot.
bool ReadState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state, DWORD* value) {
  return SUCCEEDED(device->GetRenderState(state, value));
}

// Fog density, start and end are float render states returned as DWORD bit patterns; memcpy
// reinterprets the bits without breaking aliasing rules.
float BitsToFloat(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Level 0 of a texture, or render target 0 for none; the caller releases it.
IDirect3DSurface9* SurfaceOf(D3DTexture* texture) {
  // A null texture means the current render target; a texture without a device texture, or whose
  // level 0 cannot be had, gives null, which makes CopySurface answer false.
  IDirect3DSurface9* surface = nullptr;
  if (!texture) {
    if (FAILED(D3D_GetRenderTarget(&surface))) return nullptr;
    return surface;
  }
  if (!texture->m_pTexture || FAILED(texture->m_pTexture->GetSurfaceLevel(0, &surface))) return nullptr;
  return surface;
}

// Bytes per pixel for the 32- and 16-bit formats DXBitBlt can copy; 0 for any other format, which
// DXBitBlt logs as error 3.
UINT FormatBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
  }
}

}  // namespace

// The matrices have no member initialisers, so they start as identity and the getters give defined
// values before the first Capture.
CD3DXInfo::CD3DXInfo() {
  D3DXMatrixIdentity(&m_Projection);
  D3DXMatrixIdentity(&m_View);
  D3DXMatrixIdentity(&m_World);
  D3DXMatrixIdentity(&m_ViewProjection);
}

// The screen copy is a device texture: the program frees it (ResetEffectTasks) before the
// device goes, so the instance does not touch it at exit.
CD3DXInfo::~CD3DXInfo() = default;

// A function-local static, built on the first call and shared by every caller.
CD3DXInfo* CD3DXInfo::Instance() {
  static CD3DXInfo info;
  return &info;
}

bool CD3DXInfo::Capture() {
  IDirect3DDevice9* device = D3D_GetDevice();
  // Without a device or application the earlier snapshot stays untouched and the call still
  // answers true.
  if (!device || !g_D3DApplication) return true;

  // Fog, as the scene left it.
  m_FogValid = 0;
  // Cleared first so a frame without fog, or with a failed read, never reports the previous
  // frame's fog.
  m_FogMode = 0;
  DWORD enabled = 0, range = 0, bits = 0;
  if (ReadState(device, D3DRS_FOGENABLE, &enabled) && enabled && ReadState(device, D3DRS_RANGEFOGENABLE, &range)) {
    // When range fog is on the mode is read from the vertex-mode state, otherwise from the
    // table-mode state; that state is kept in m_FogModeState.
    m_FogModeState = range == 1 ? D3DRS_FOGVERTEXMODE : D3DRS_FOGTABLEMODE;
    if (ReadState(device, (D3DRENDERSTATETYPE)m_FogModeState, &m_FogMode)) {
      bool ok = true;
      if (m_FogMode == D3DFOG_EXP || m_FogMode == D3DFOG_EXP2) {
        ok = ReadState(device, D3DRS_FOGDENSITY, &bits);
        if (ok) m_FogStart = BitsToFloat(bits);
      } else if (m_FogMode == D3DFOG_LINEAR) {
        ok = ReadState(device, D3DRS_FOGSTART, &bits);
        if (ok) m_FogStart = BitsToFloat(bits);
        // The end is read only if the start was; any other mode reads neither value and validity
        // rests on the colour alone.
        ok = ok && ReadState(device, D3DRS_FOGEND, &bits);
        if (ok) m_FogEnd = BitsToFloat(bits);
      }
      if (ok && ReadState(device, D3DRS_FOGCOLOR, &m_FogColor)) m_FogValid = 1;
    }
  }

  // The camera.
  m_Eye = g_D3DApplication->m_Eye;
  m_At = g_D3DApplication->m_LookAt;
  m_Up = g_D3DApplication->m_Up;
  D3DXVECTOR3 dir = m_At - m_Eye;
  m_Distance = D3DXVec3Length(&dir);
  // An eye standing on its target has no direction: the angles stay 0 rather than NaN.
  const float pitch = m_Distance > 0.0f ? std::asin(-dir.y / m_Distance) : 0.0f;
  m_Angles = D3DXVECTOR3(std::atan2(dir.x, dir.z), pitch, 0.0f);
  D3DXVec3Normalize(&m_Direction, &dir);
  // With up (0, 1, 0) and direction (0, 0, 1) this gives (1, 0, 0).
  D3DXVec3Cross(&m_Right, &m_Up, &m_Direction);

  // The matrices.
  m_Projection = g_D3DApplication->m_Projection;
  m_View = g_D3DApplication->m_View;
  m_World = g_D3DApplication->m_World;
  D3DXMatrixMultiply(&m_ViewProjection, &m_View, &m_Projection);

  // The viewport and the size of a world unit on screen: the view-space point (1, 1, 1/P34)
  // projected to screen pixels.
  device->GetViewport(&m_Viewport);
  m_HalfWidth = (float)m_Viewport.Width * 0.5f;
  m_HalfHeight = (float)m_Viewport.Height * 0.5f;
  const D3DXMATRIX& p = m_Projection;
  // A projection without perspective (P34 = 0) has no depth term rather than a NaN scale.
  const float depthTerm = p._34 != 0.0f ? p._31 / p._34 : 0.0f;
  const float w = p._14 + p._24 + 1.0f + p._44;
  // The row vector (1, 1, 1/P34, 1) times P gives x = P11 + P21 + P31/P34 + P41 and w = P14 + P24
  // + 1 + P44. Example: P11 = 1.5, other terms 0, P34 = 1 and an 800-wide viewport give w = 1 and
  // 1.5 x 400 = 600 pixels.
  m_PixelScale = w != 0.0f ? (p._11 + p._21 + depthTerm + p._41) / w * m_HalfWidth : 0.0f;

  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // The scene's world matrix was saved in m_World first, so Restore can put it back.
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);

  // Saved before the white material replaces it; Restore sets it again.
  device->GetMaterial(&m_SavedMaterial);
  D3DMATERIAL9 white;
  std::memset(&white, 0, sizeof white);
  white.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  white.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  device->SetMaterial(&white);
  return true;
}

bool CD3DXInfo::Restore() {
  IDirect3DDevice9* device = D3D_GetDevice();
  // Same guard as Capture: nothing is written back without a device and application.
  if (!device || !g_D3DApplication) return true;
  g_D3DApplication->m_Eye = m_Eye;
  g_D3DApplication->m_LookAt = m_At;
  g_D3DApplication->m_Up = m_Up;
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &m_Projection);
  g_D3DApplication->SetTransform(D3DTS_VIEW, &m_View);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &m_World);
  device->SetViewport(&m_Viewport);
  device->SetMaterial(&m_SavedMaterial);
  return true;
}

D3DTexture* CD3DXInfo::GetTarget() {
  // A target that already exists is handed out again with one more reference, without a fresh
  // screen copy.
  if (m_pTarget) {
    m_pTarget->AddRef();
    return m_pTarget;
  }
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return nullptr;
  IDirect3DSurface9* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return nullptr;
  D3DSURFACE_DESC desc;
  const HRESULT hr = back->GetDesc(&desc);
  back->Release();
  if (FAILED(hr)) return nullptr;
  D3DTexture* texture = nullptr;
  if (FAILED(D3D_CreateTexture(&texture, desc.Width, desc.Height, D3DUSAGE_RENDERTARGET, desc.Format,
                               D3DPOOL_DEFAULT))) {
    WriteLog("CD3DXInfo::GetTarget: CreateTexture: error");
    if (texture) texture->Release();
    return nullptr;
  }
  // The texture matches the back buffer in size and format, but records 800x600 as its surface
  // size.
  texture->SetName(kTargetName);
  texture->m_SurfaceWidth = kTargetLogicalWidth;
  texture->m_SurfaceHeight = kTargetLogicalHeight;
  m_pTarget = texture;
  // Filled at once so the first caller samples this frame's screen rather than an empty texture.
  CopyScreen();
  return m_pTarget;
}

void CD3DXInfo::ReleaseTarget(D3DTexture* texture) {
  if (!texture) return;
  // Checked before Release, since the texture may be gone afterwards.
  const bool mine = texture == m_pTarget;
  const ULONG left = texture->Release();
  if (mine && left == 0) m_pTarget = nullptr;
}

void CD3DXInfo::FreeTarget() {
  if (!m_pTarget) return;
  // Releases until the count reaches 0, dropping every outstanding reference, callers' included.
  while (m_pTarget->Release() > 0) {
  }
  m_pTarget = nullptr;
}

void CD3DXInfo::CopyScreen() {
  if (m_pTarget) CopySurface(nullptr, nullptr, m_pTarget, nullptr, D3DTEXF_NONE);
}

bool CopySurface(D3DTexture* source, const RECT* sourceRect, D3DTexture* dest, const RECT* destRect,
                 D3DTEXTUREFILTERTYPE filter) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return false;
  IDirect3DSurface9* previous = nullptr;
  // The current render target is kept so it can be set back after the copy.
  if (FAILED(D3D_GetRenderTarget(&previous)) || !previous) return false;
  IDirect3DSurface9* from = SurfaceOf(source);
  IDirect3DSurface9* to = SurfaceOf(dest);
  bool ok = from && to;
  if (ok) {
    // The destination is made the render target before StretchRect.
    D3D_SetRenderTargetSurface(to);
    if (FAILED(device->StretchRect(from, sourceRect, to, destRect, filter))) {
      POINT at{0, 0};
      if (destRect) at = POINT{destRect->left, destRect->top};
      // The fallback copies to the destination rectangle's top-left corner, without stretching or
      // filtering.
      DXBitBlt(to, destRect ? &at : nullptr, from, sourceRect);
    }
    D3D_SetRenderTargetSurface(previous);
  }
  // Every surface obtained is released on both the success and the failure paths.
  if (from) from->Release();
  if (to) to->Release();
  previous->Release();
  return ok;
}

bool DXBitBlt(IDirect3DSurface9* dest, const POINT* destPoint, IDirect3DSurface9* source, const RECT* sourceRect) {
  if (!dest || !source) return false;
  D3DSURFACE_DESC from, to;
  if (FAILED(source->GetDesc(&from))) return false;
  RECT rect{0, 0, (LONG)from.Width, (LONG)from.Height};
  LONG x = 0, y = 0;
  if (sourceRect) {
    // Only the part of the asked rectangle that lies on the source is copied; it keeps its
    // place relative to the asked rectangle's corner.
    RECT cut{std::max(rect.left, sourceRect->left), std::max(rect.top, sourceRect->top),
             std::min(rect.right, sourceRect->right), std::min(rect.bottom, sourceRect->bottom)};
    // A rectangle that misses the source entirely copies nothing but still answers true.
    if (cut.right <= cut.left || cut.bottom <= cut.top) return true;
    // Example: source 256x256, rectangle (-10, 5, 100, 50) is cut to (0, 5, 100, 50) and x grows
    // by 10.
    x += cut.left - sourceRect->left;
    y += cut.top - sourceRect->top;
    rect = cut;
  }
  if (FAILED(dest->GetDesc(&to))) return false;
  if (destPoint) {
    x += destPoint->x;
    y += destPoint->y;
  }
  if (x < 0) {
    // Pixels that would land left of the destination are skipped by moving the source start right
    // by the same amount.
    rect.left -= x;
    x = 0;
  }
  if (y < 0) {
    rect.top -= y;
    y = 0;
  }
  if (x >= (LONG)to.Width || y >= (LONG)to.Height) return true;
  // Continuing the example with point (20, 30) on a 64x64 destination: x = 30, y = 30, width 100
  // is cut to 34 and height 45 to 34.
  if (x + (rect.right - rect.left) > (LONG)to.Width) rect.right = rect.left + ((LONG)to.Width - x);
  if (y + (rect.bottom - rect.top) > (LONG)to.Height) rect.bottom = rect.top + ((LONG)to.Height - y);
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width < 1 || height < 1) return true;

  const RECT destRect{x, y, x + width, y + height};
  D3DLOCKED_RECT out, in;
  if (FAILED(dest->LockRect(&out, &destRect, 0))) {
    WriteLog("DXBitBlt: error 1");
    return true;
  }
  if (FAILED(source->LockRect(&in, &rect, D3DLOCK_READONLY))) {
    WriteLog("DXBitBlt: error 2");
    dest->UnlockRect();
    return true;
  }
  const UINT bytes = FormatBytes(from.Format);
  if (bytes == 0 || bytes != FormatBytes(to.Format)) {
    WriteLog("DXBitBlt: error 3");
  } else {
    // Each row copies width x bytes and steps by each surface's own pitch, since pitches can
    // exceed the row width.
    for (LONG row = 0; row < height; ++row)
      std::memcpy((uint8_t*)out.pBits + (size_t)row * out.Pitch, (const uint8_t*)in.pBits + (size_t)row * in.Pitch,
                  (size_t)width * bytes);
  }
  source->UnlockRect();
  dest->UnlockRect();
  return true;
}
