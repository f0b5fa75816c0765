// CD3DXInfo: the snapshot of the camera, the matrices, the viewport and the fog that the effect
// render pass takes once per frame; effects project their sprites and vertices with it during
// that frame's update and draw. It also keeps the screen copy ("EffectRnderTarget") that the
// screen-distortion effects sample, refreshed by every pass while it exists.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

class D3DTexture;

class CD3DXInfo {
 public:
  CD3DXInfo();
  ~CD3DXInfo();
  CD3DXInfo(const CD3DXInfo&) = delete;
  CD3DXInfo& operator=(const CD3DXInfo&) = delete;

  // The program's one instance.
  static CD3DXInfo* Instance();

  // Takes the snapshot, sets the world transform to identity and a white material (the
  // device's material is saved for Restore). Answers true.
  bool Capture();
  // Writes the camera back into the device holder, sets projection, view and world, the
  // viewport and the saved material. Answers true.
  bool Restore();

  // The screen copy, made on first use (its one reference then stands for the instance and the
  // caller); every later call adds one reference for the caller, who gives it back with
  // ReleaseTarget. Null when the back buffer cannot be read or the texture cannot be made.
  D3DTexture* GetTarget();
  // Releases the caller's reference; forgets the target when that was the last one.
  void ReleaseTarget(D3DTexture* texture);
  // Releases the target completely and forgets it.
  void FreeTarget();
  // Copies the back buffer into the target when one exists.
  void CopyScreen();
  D3DTexture* PeekTarget() const { return m_pTarget; }

  bool IsFogValid() const { return m_FogValid != 0; }
  DWORD GetFogMode() const { return m_FogMode; }
  float GetFogStart() const { return m_FogStart; }  // the density in modes 1 and 2
  float GetFogEnd() const { return m_FogEnd; }
  DWORD GetFogColor() const { return m_FogColor; }
  const D3DXMATRIX& GetViewProjection() const { return m_ViewProjection; }
  float GetHalfWidth() const { return m_HalfWidth; }
  float GetHalfHeight() const { return m_HalfHeight; }
  float GetPixelScale() const { return m_PixelScale; }
  const D3DXVECTOR3& GetCameraAngles() const { return m_Angles; }
  const D3DVIEWPORT9& GetViewport() const { return m_Viewport; }
  const D3DXVECTOR3& GetEye() const { return m_Eye; }
  const D3DXVECTOR3& GetAt() const { return m_At; }
  const D3DXVECTOR3& GetViewDirection() const { return m_Direction; }
  const D3DXVECTOR3& GetRight() const { return m_Right; }
  float GetDistance() const { return m_Distance; }

  // Fields, in the snapshot's order.
  uint8_t m_FogValid = 0;
  DWORD m_FogModeState = 0;  // the render state that holds the fog mode
  DWORD m_FogMode = 0;       // 0 none, 1 exp, 2 exp2, 3 linear
  float m_FogStart = 0.0f;   // density (modes 1, 2) or start (mode 3)
  float m_FogEnd = 0.0f;
  DWORD m_FogColor = 0;
  D3DXVECTOR3 m_Eye{0, 0, 0}, m_At{0, 0, 0}, m_Up{0, 0, 0};
  D3DXVECTOR3 m_Angles{0, 0, 0};     // yaw, pitch, roll of the view
  D3DXVECTOR3 m_Direction{0, 0, 0};  // normalised at - eye
  D3DXVECTOR3 m_Right{0, 0, 0};      // up x direction
  float m_Distance = 0.0f;
  D3DXMATRIX m_Projection, m_View, m_World, m_ViewProjection;
  float m_PixelScale = 0.0f;  // screen pixels one world unit spans at view depth 1
  D3DVIEWPORT9 m_Viewport{};
  float m_HalfWidth = 0.0f, m_HalfHeight = 0.0f;
  D3DMATERIAL9 m_SavedMaterial{};
  D3DTexture* m_pTarget = nullptr;
};

// Copies between the level-0 surfaces of two textures (null: the device's render target 0),
// rectangles null for whole surfaces: the destination becomes the render target, StretchRect
// copies, DXBitBlt copies when that fails, and the previous render target is set back. False
// when the render target or a surface level cannot be had.
bool CopySurface(D3DTexture* source, const RECT* sourceRect, D3DTexture* dest, const RECT* destRect,
                 D3DTEXTUREFILTERTYPE filter);
// The plain copy between two surfaces with clipping to both: the rectangle (whole source when
// null) goes to the point (origin when null) of the destination. Both surfaces must be
// lockable; a failure is logged ("DXBitBlt: error 1" destination, "error 2" source, "error 3"
// the copy) and the pass goes on. False only when a surface description cannot be read.
bool DXBitBlt(IDirect3DSurface9* dest, const POINT* destPoint, IDirect3DSurface9* source, const RECT* sourceRect);
