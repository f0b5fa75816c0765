// The light flash: a coloured point light lit at an effect's position that grows to full
// strength, holds and dies away, lighting the models and maps the scene draws with
// fixed-function lighting. CreateLightFlash makes two tasks on the control layer: the
// CLightFlash controller times the hold and then releases its CPointLight, which fades out
// and ends, freeing its device light slot. Neither draws anything.
#pragma once
#include <cstdint>

#include "effects/framework/effect_task.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

// One device light slot held by a point light.
class EffectLight {
 public:
  // A point light of the largest range, falloff 1, constant attenuation 1, no slot.
  EffectLight();
  // Range radius x pi^2 and attenuation (0, 2 pi / radius^2, q x 2 pi / radius^2); a
  // directional light keeps its own.
  void SetRangeAndAttenuation(float radius, float quadratic);
  // Puts the description on the device, taking the first free slot (never set, or switched
  // off) below the device's maximum of active lights when it has none. False without a slot;
  // the next apply searches again. A slot the scene has set a light of its own into since the
  // last apply (a scene that switched its light off while the slot was taken, and on again) is
  // the scene's again: the light searches anew.
  bool Apply();
  // Switches the slot off, unless the scene's own light stands in it now, and forgets it.
  void Release();

  D3DLIGHT9 m_Desc;
  int32_t m_Slot = -1;

 private:
  // The slot still holds the description this light put there last.
  bool HoldsSlot(IDirect3DDevice9* device) const;
  D3DLIGHT9 m_Applied;
};

class CPointLight : public CEffectTask {
 public:
  CPointLight(float fadeIn, const D3DXVECTOR3* position, const D3DXCOLOR* color, float radius);
  // Frees the device light.
  ~CPointLight() override;

  // Fades in, holds, or fades out by its age and lights the device light at that level.
  bool Update(float dt) override;

  void SetPosition(const D3DXVECTOR3* position);
  // Diffuse, specular and ambient all take the colour.
  void SetColor(const D3DXCOLOR* color);
  void SetRadius(float radius, float quadratic);
  // Fades in over the time, continuing from the level already reached.
  void SetFadeIn(float seconds);
  // Fades out over the time, starting from the current level.
  void SetFadeOut(float seconds);
  // Fades out and ends at the end of the fade-out; with a fade-out of 0 (or less) the light
  // goes out at once and the task ends at its next update.
  void Release(float seconds);

  EffectLight m_Light;
  float m_Radius = 0.0f;
  float m_Quadratic = 1.0f;
  float m_Level = 0.0f;
  float m_FadeIn = 0.0f;
  float m_FadeOut = 0.0f;
  uint8_t m_Releasing = 0;
};

class CLightFlash : public CEffectTask {
 public:
  CLightFlash(float holdEnd, float fadeOut);
  // Releases the point light once its age reaches the end of the hold, and ends.
  bool Update(float dt) override;

  CPointLight* m_pLight = nullptr;  // not owned: it ends by itself after the release
  float m_HoldEnd;
  float m_FadeOut;
};

// The flash: fade-in, hold and fade-out in seconds, the light's position, colour and radius in
// world units. Answers the controller (callers usually drop it), null when a task cannot be
// made (nothing is left behind then).
CLightFlash* CreateLightFlash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3* position,
                              const D3DXCOLOR* color, float radius);
