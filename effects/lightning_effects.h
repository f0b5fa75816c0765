// The lightning and storm effects, built from the lightning bolts (lightning_bolts.h) and the
// particle spawners: a bundle of bolts from the caster to each target (id 8), a thunder strike
// that keeps bursting around its target for 1.5 s (id 9), the great thunderstorm summon that
// opens with its cut-in and lets lightning crawl over the ground (id 50), a thunder burst on
// each target (id 56) and a stone-and-wind burst on each target (id 57).
//
// Each is one small controller on the control layer that makes the visible parts and ends
// within a few frames (id 9 after 1.5 s, id 50 after its 1.3 s wait); what it made goes on by
// itself. Controllers keep the pictures of their parts loaded while they live.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

// Id 8: all its work is done when it is made; it ends at its first update.
class CCasterLightning : public CEffectTask {
 public:
  CCasterLightning(const D3DXVECTOR3& caster, const D3DXVECTOR3& target, bool last);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Caster;
  D3DXVECTOR3 m_Target;
};

// Id 9: a burst, a flash and a shake at once, then one more ring at 0.15 s and a lightning
// burst somewhere around the centre every 0.15 s until 1.5 s.
class CThunderStrike : public CEffectTask {
 public:
  CThunderStrike(const D3DXVECTOR3& centre, float scale);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Centre;
  float m_Scale;  // 1.5 with the request's flag
};

// Id 50: the cut-in of kind 4, then after 1.3 s six walkers, twenty sky bolts, discs, a long
// flash, a shake and the sounds, and it ends.
class CThunderStorm : public CEffectTask {
 public:
  explicit CThunderStorm(const D3DXVECTOR3& centre);
  bool Update(float dt) override;

  EffectTable m_Textures;
  int32_t m_State = 0;
  D3DXVECTOR3 m_Centre;
};

// Id 56: twenty sky bolts with discs, a flash and a shake at its first update, an explosion
// cloud 0.3 s later.
class CThunderBurst : public CEffectTask {
 public:
  CThunderBurst(const D3DXVECTOR3& centre, bool last);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Centre;
  int32_t m_State = 0;
  uint8_t m_Sound;  // the last flag
};

// Id 57: stone debris, a whirlwind, an explosion cloud, a flash and a shake at its first
// update, then a wind ring every 0.1 s; it ends with its fourth ring.
class CStoneWindBurst : public CEffectTask {
 public:
  CStoneWindBurst(const D3DXVECTOR3& centre, bool last);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Centre;
  int32_t m_State = 0;
  uint32_t m_Rings = 0;
  uint8_t m_Sound;  // the last flag
};

// The creators; null when the controller cannot be made.
CCasterLightning* CreateCasterLightning(const D3DXVECTOR3* caster, const D3DXVECTOR3* target, bool last);
CThunderStrike* CreateThunderStrike(const D3DXVECTOR3* target, uint32_t flag);
CThunderStorm* CreateThunderStorm(const D3DXVECTOR3* centroid);
CThunderBurst* CreateThunderBurst(const D3DXVECTOR3* target, bool last);
CStoneWindBurst* CreateStoneWindBurst(const D3DXVECTOR3* target, bool last);
