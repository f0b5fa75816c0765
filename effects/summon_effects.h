// Four summons, the largest single effects of a battle: each stands once at the centre of the
// targets, opens with the summon cut-in of its kind, runs for about four seconds in phases,
// lights the scene with long light flashes, shakes the battle camera and plays its own sounds.
// - CIvySummon (id 46, cut-in 0): ivy sprouting from the ground in a disc of radius 24, each
//   sprout with a smoke bloom and stone debris;
// - CWaveSummon (id 47, cut-in 1): four wave spheres and concentric rings, a gathering of sparks
//   and shrinking rings, then a bright burst with 128 twinkling sparks;
// - CIceRingSummon (id 49, cut-in 3): ten rings of ice crystals growing outward and shattering,
//   then rising sparkles;
// - CStoneRiseSummon (id 52, cut-in 6): stones rising out of the ground in a disc of radius 30,
//   with stone and ball bursts.
// Every summon is a controller on the control layer; the sprites, models and meshes it makes
// live on after it. Its pictures and models stay loaded while it runs.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CIvySummon : public CEffectTask {
 public:
  explicit CIvySummon(const D3DXVECTOR3& position);
  ~CIvySummon() override;
  // 1.3 s of waiting with a light from 0.4 s, then a sprout every 0.06 s for 2 s.
  bool Update(float dt) override;

  EffectTable m_Models;
  EffectTable m_Textures;
  uint32_t m_Phase = 0;
  D3DXVECTOR3 m_Position;

 private:
  void Sprout();
};

class CWaveSummon : public CEffectTask {
 public:
  explicit CWaveSummon(const D3DXVECTOR3& position);
  ~CWaveSummon() override;
  // The spheres and rings at 1.0 s, rays 0.9 s later, the gathering until 1.8 s of that phase,
  // the burst at 2.8 s.
  bool Update(float dt) override;

  EffectTable m_Textures;
  uint32_t m_Phase = 0;
  D3DXVECTOR3 m_Position;

 private:
  void Spheres();
  void Gather(float dt);
  void Burst();
};

class CIceRingSummon : public CEffectTask {
 public:
  static constexpr uint32_t kRings = 10;
  explicit CIceRingSummon(const D3DXVECTOR3& position);
  ~CIceRingSummon() override;
  // A flash at 1.3 s, a ring every 0.07 s (ring n holds n crystals), the shatter at 1.2 s of
  // that phase, then 0.7 s later rising sparkles for 0.5 s.
  bool Update(float dt) override;

  EffectTable m_Textures;
  uint32_t m_Phase = 0;
  D3DXVECTOR3 m_Position;
  uint32_t m_Rings = 0;

 private:
  void Ring();
};

class CStoneRiseSummon : public CEffectTask {
 public:
  explicit CStoneRiseSummon(const D3DXVECTOR3& position);
  ~CStoneRiseSummon() override;
  // A flash at 0.4 s; from 1.3 s a stone every 0.05 s for 1.6 s and from 0.6 s of that phase a
  // burst every 0.1 s, until 2.5 s.
  bool Update(float dt) override;

  EffectTable m_Models;
  EffectTable m_Textures;
  uint32_t m_Phase = 0;
  D3DXVECTOR3 m_Position;
  uint32_t m_Bursts = 0;
  D3DXPLANE m_Ground;  // through the position, facing up
};

// The creators, at the centre of the targets; null when the summon cannot be made.
CIvySummon* CreateIvySummon(const D3DXVECTOR3* position);
CWaveSummon* CreateWaveSummon(const D3DXVECTOR3* position);
CIceRingSummon* CreateIceRingSummon(const D3DXVECTOR3* position);
CStoneRiseSummon* CreateStoneRiseSummon(const D3DXVECTOR3* position);
