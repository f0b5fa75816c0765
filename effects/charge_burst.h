// The charge burst (effect id 3): orange sparks gather from a disc that faces the camera into
// one point for 1.4 s, then it bursts: six nested spheres of scrolling light grow out of the
// point (two dark ones that shade the scene behind them, four bright additive ones), three
// spinning funnel walls rise around it, a glow and a long light flash fill the scene, and wind
// rings spin out on the ground for another 0.9 s. One controller, CChargeBurst, made once at
// the first target, 1.5 times as large with the request's flag.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CMeshEffect;

class CChargeBurst : public CEffectTask {
 public:
  enum Phase : uint32_t { kGathering = 0, kWaiting = 1, kWind = 2 };

  // The first light flash and the sound.
  CChargeBurst(const D3DXVECTOR3& position, float scale);
  // Gathering for 0.7 s, waiting 0.7 s for the last sparks, the burst, then 0.9 s of wind.
  bool Update(float dt) override;

  EffectTable m_Textures;
  uint32_t m_Phase = kGathering;
  D3DXVECTOR3 m_Position;
  float m_Scale;

 private:
  void Burst();
};

// The charge burst, scale 1.5 with the flag, else 1; null when it cannot be made.
CChargeBurst* CreateChargeBurst(const D3DXVECTOR3* position, uint32_t flag);
// A sphere of scrolling light "effect06" growing to the size, opaque over its upper rows and
// fading out below the middle; null when its grid cannot be made.
CMeshEffect* SpawnShellSphere(float lifetime, const D3DXVECTOR3& position, float size, uint32_t color, int32_t layer);
// The gathering sparks' easing: x^1.2.
float EaseCharge(float x);
