// The eleven hit effects a landing battle action shows at each struck unit: sparks, rays,
// rings, smoke or pillars with a light flash and often a sound. The battle's hit spawner calls
// the creators by kind; the effect-id dispatcher reaches them as effect ids 60 to 67 and 69 to
// 71, once per target with the last flag set only for the last one (kind 11 once, at the
// centre of the targets). Each creator answers the effect task it made last, or null.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

// Two rings tilted toward the camera at 0.01 s and 0.15 s, each with a spark burst.
class CTiltedRings : public CEffectTask {
 public:
  CTiltedRings(const D3DXVECTOR3& position, float size, uint32_t color);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Size;
  uint32_t m_Color;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};

// A growing ring at once and another at 0.2 s.
class CDoubleRing : public CEffectTask {
 public:
  CDoubleRing(const D3DXVECTOR3& position, float size, uint32_t color);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Size;
  uint32_t m_Color;
  EffectTable m_Textures;
};

// Six rising mesh rings, one every 0.2 s, with a spray of rising streaks until the sixth.
class CPillarRings : public CEffectTask {
 public:
  static constexpr uint32_t kPillars = 6;
  CPillarRings(const D3DXVECTOR3& position, float scale);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Scale;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};

// Grey smoke puffs for 1 s, alternating two greys.
class CGreyPuffs : public CEffectTask {
 public:
  explicit CGreyPuffs(const D3DXVECTOR3& position);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint8_t m_Toggle = 0;
  EffectTable m_Textures;
};

CEffectTask* CreateHitEffect1(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect2(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect3(const D3DXVECTOR3* position);
// scale: the pillars' width (and a fifth of their height); the light reaches 1.6 x scale.
CEffectTask* CreateHitEffect4(const D3DXVECTOR3* position, float scale, bool last);
CEffectTask* CreateHitEffect5(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect6(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect7(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect8(const D3DXVECTOR3* position, bool last);
CEffectTask* CreateHitEffect9(const D3DXVECTOR3* position);
// 48 blinking trail sparks; plays "ef103" every time and answers null (it keeps no task).
CEffectTask* CreateHitEffect10(const D3DXVECTOR3* position);
CEffectTask* CreateHitEffect11(const D3DXVECTOR3* position);

// The scale the dispatcher hands kind 4 (effect id 65): the request's level, 4 for level 0.
float HitEffect4Scale(int32_t level);
