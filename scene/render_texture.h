// RENDERTEXTURE: a render-target texture of the back buffer's size into which a scene can be
// drawn and which can then be drawn onto the logical screen. The texture is made on first use
// and remade when the real screen size changed (the size it was asked for is compared: the
// device may round the surface up to powers of two).
#pragma once
#include "scene/finish_base.h"
#include "platform/win32/types.h"

class D3DTexture;

class RENDERTEXTURE : public FINISH_BASE {
 public:
  RENDERTEXTURE() = default;
  ~RENDERTEXTURE() override;
  RENDERTEXTURE(const RENDERTEXTURE&) = delete;
  RENDERTEXTURE& operator=(const RENDERTEXTURE&) = delete;

  void Finish() override { End(); }
  // The texture (made or remade as needed), or null when it cannot be made.
  D3DTexture* Texture();
  // Makes the texture the render target (once); false when that fails.
  bool Begin();
  // Back to the back buffer when the texture is the target.
  void End();
  // The texture's size while it is the target (true); otherwise the current render target's
  // size, or the real screen size (false).
  bool GetSize(int* width, int* height);
  // The texture's display rectangle drawn over the logical screen in white; only when it exists
  // and is not the target.
  bool Draw();
  bool IsActive() const { return m_Active; }
  const RECT& GetDisplayRect() const { return m_DisplayRect; }

 private:
  D3DTexture* m_pTexture = nullptr;
  RECT m_DisplayRect{0, 0, 0, 0};
  bool m_Active = false;
};
