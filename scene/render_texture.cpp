/*
 * Keeps one render-target texture sized to the virtual screen's real size, routes drawing into it
 * between Begin and End, and copies it to the screen with Draw. Texture recreates the texture
 * whenever the real size changes and captures the display rectangle at that moment; Draw uses that
 * rectangle as its source. Draw refuses while rendering into the texture is active, so End must
 * come first.
 */
#include "scene/render_texture.h"

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/log.h"
#include "scene/virtual_screen.h"

RENDERTEXTURE::~RENDERTEXTURE() {
  End();
  if (m_pTexture) m_pTexture->Release();
}

D3DTexture* RENDERTEXTURE::Texture() {
  const SIZE& size = GetVirtualScreen().GetRealSize();
  // The size asked for, not the surface's: a device that rounds textures up to powers of two
  // would otherwise have the texture remade at every call.
  if (m_pTexture && (static_cast<LONG>(m_pTexture->GetImageWidth()) != size.cx ||
                     static_cast<LONG>(m_pTexture->GetImageHeight()) != size.cy)) {
    m_pTexture->Release();
    m_pTexture = nullptr;
    // Cleared together with the texture, so a failed recreation keeps no rectangle from the old
    // size.
    m_DisplayRect = RECT{0, 0, 0, 0};
  }
  if (!m_pTexture) {
    D3DTexture* texture = nullptr;
    const HRESULT hr = D3D_CreateTexture(&texture, static_cast<UINT>(size.cx), static_cast<UINT>(size.cy),
                                         D3DUSAGE_RENDERTARGET, static_cast<D3DFORMAT>(0), D3DPOOL_DEFAULT);
    if (FAILED(hr) || !texture) {
      // The factory may hand out the object it failed to make.
      if (texture) texture->Release();
      WriteLog("%s%s A rendering target is ungenerable. (size:%d,%d)", "zrSystem::", "RENDERTEXTURE::Texture:",
               static_cast<int>(size.cx), static_cast<int>(size.cy));
      return nullptr;
    }
    texture->SetName("RENDER");
    m_pTexture = texture;
    m_DisplayRect = GetVirtualScreen().GetDisplayRect();
  }
  return m_pTexture;
}

bool RENDERTEXTURE::Begin() {
  // Begin is idempotent; End resets the render target with nullptr and also runs from the
  // destructor before the texture is released.
  if (m_Active) return true;
  D3DTexture* texture = Texture();
  if (!texture || FAILED(SetRenderTarget(texture))) return false;
  m_Active = true;
  return true;
}

void RENDERTEXTURE::End() {
  if (!m_Active) return;
  m_Active = false;
  SetRenderTarget(nullptr);
}

bool RENDERTEXTURE::GetSize(int* width, int* height) {
  // True only while active, with the texture's size; otherwise the current render target's size,
  // or the real screen size when that cannot be read, with false.
  if (m_pTexture && m_Active) {
    *width = static_cast<int>(m_pTexture->GetWidth());
    *height = static_cast<int>(m_pTexture->GetHeight());
    return true;
  }
  IDirect3DSurface9* surface = nullptr;
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(D3D_GetRenderTarget(&surface)) && surface) {
    const bool described = SUCCEEDED(surface->GetDesc(&desc));
    surface->Release();
    if (described) {
      *width = static_cast<int>(desc.Width);
      *height = static_cast<int>(desc.Height);
      return false;
    }
  }
  const SIZE& size = GetVirtualScreen().GetRealSize();
  *width = static_cast<int>(size.cx);
  *height = static_cast<int>(size.cy);
  return false;
}

bool RENDERTEXTURE::Draw() {
  // A missing texture or an active Begin gives false without drawing.
  if (!m_pTexture || m_Active) return false;
  return SUCCEEDED(m_pTexture->DrawRect(GetScreenRect(), &m_DisplayRect, 0xFFFFFFFFu));
}
