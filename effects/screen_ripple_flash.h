// Two effects that work on the whole picture rather than on sprites, both drawn in the unlit
// layer 4, the first layer the render pass draws, after it has copied the screen:
// - CRipple redraws a disc of the screen copy ("EffectRnderTarget") over the scene with the
//   disc's vertices lifted and lowered in travelling waves, so that the picture behind it
//   ripples like water. Every vertex samples the copy where it stood before being displaced,
//   so an undisturbed disc gives back the picture unchanged;
// - CScreenFlash covers the screen with one colour whose alpha rises, holds and falls, blended
//   normally, brightening (added) or darkening (multiplied).
#pragma once
#include <cstdint>

#include "effects/framework/effect_grid.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class D3DTexture;

// The disc's rings and spokes.
constexpr uint32_t kRippleRings = 14;
constexpr uint32_t kRippleSpokes = 14;

class CRipple : public CEffectTask {
 public:
  // Builds the disc mesh (white with the alpha); HasMesh tells whether it could be made.
  CRipple(float duration, const D3DXVECTOR3& position, float radius, uint32_t alpha, bool facing);
  // Gives the screen copy back.
  ~CRipple() override;

  // Alive while the age is below the duration.
  bool Update(float dt) override;
  // The disc of the screen copy, waved; nothing (false) while there is no screen copy.
  bool Draw() override;

  bool HasMesh() const { return m_Disc.GetMesh() != nullptr; }
  // The disc's placement in the world for this frame's camera.
  void GetWorld(D3DXMATRIX* out) const;
  // Writes the waves of the age into the disc's vertices (after their texture coordinates).
  void Displace();

  float m_Duration;
  D3DXVECTOR3 m_Position;
  float m_Radius;
  float m_Waves;  // 6 pi: three full waves across the radius
  float m_Speed;  // phase gained over the whole life
  uint8_t m_Facing;  // 0: lies flat; 1: turned toward the camera
  CEffectGrid m_Disc;
  D3DTexture* m_pTarget = nullptr;  // the screen copy, from the first draw on
};

// The blend modes of the screen flash.
constexpr uint32_t kScreenFlashBrighten = 2;
constexpr uint32_t kScreenFlashDarken = 3;

class CScreenFlash : public CEffectTask {
 public:
  CScreenFlash(float duration, float riseEnd, float fallStart, uint32_t color, uint32_t mode);

  // Alive while the age is below the duration.
  bool Update(float dt) override;
  // Fills the screen with the colour at the envelope's alpha, in the flash's blend.
  bool Draw() override;

  // The colour the fill draws with at the age: the alpha of the envelope in the top byte and,
  // in the darkening mode, every colour channel scaled by that alpha.
  uint32_t FillColor() const;

  float m_Duration;
  uint32_t m_Color;
  uint32_t m_Alpha;  // the colour's alpha
  uint32_t m_Mode;   // 2 brighten, 3 darken, anything else normal
  EffectTrack<float> m_Envelope;
};

// The ripple (alpha 0 to 255 of the disc's colour); null when it or its 14 x 14 disc cannot be
// made.
CRipple* CreateRipple(float duration, const D3DXVECTOR3* position, float radius, uint32_t alpha, bool facing);
// The flash, its alpha rising linearly until riseEnd and falling from fallStart (fractions of
// the duration); null when it cannot be made.
CScreenFlash* CreateScreenFlash(float duration, float riseEnd, float fallStart, uint32_t color, uint32_t mode);
