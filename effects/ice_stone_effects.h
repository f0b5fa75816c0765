// The ice and stone spells, crystals and rocks made of generated meshes:
// - CIceCrystal (id 11): one crystal drops onto each target and shatters with sparks;
// - CIceField (id 12): a dome of 25 crystals bursts out of the ground around the first target
//   and shatters after two seconds;
// - CStoneDrop (id 5): a rock drops onto each target, sinks into the ground and bursts;
// - CStoneSpikes (id 6): a rock spike with six waves of light pillars and debris running outward
//   from the first target.
// Beside them the pieces the summons borrow: the crystal's shatter at the end of its life
// (ShatterIceCrystal), the early-rise easing and the stone-and-ball burst.
//
// The controllers sit on the control layer and never draw; the crystals and rocks are mesh
// tasks of their own, cut off at the ground where they rise out of it.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CMeshEffect;

// Easings: sqrt(x / 0.15) below 0.15, else 1 (full size in the first 15 % of the life); 1.
float EaseRiseEarly(float x);
float EaseConstantOne(float x);

// The end callback of every ice crystal mesh task: breaks the crystal into flying triangles
// and, when its callback word (the spark distance n, in m_pEndUser) is not 0, throws eight
// flickering trail sparks up to 1.3 n away. Answers false: the crystal ends.
bool ShatterIceCrystal(CMeshEffect* crystal);
// The callback word of a crystal.
inline void* IceCrystalSparkWord(uint32_t n) { return reinterpret_cast<void*>((uintptr_t)n); }

// A rock rising out of the ground at the position and sinking back (clipped at the ground),
// with a disc, debris and a red explosion cloud. Answers true.
bool SpawnRockSpike(float lifetime, const D3DXVECTOR3& position, float width, float height);
// A pillar of light of width 2a shooting up to the height b, a disc, and either stone debris
// with a red explosion cloud or eight orange balls thrown up with a second disc. Answers true.
bool SpawnStoneBallBurst(float lifetime, const D3DXVECTOR3& position, float a, float b, bool stones);

// The 25 directions of the ice field's crystals: straight up, then rings of 3, 6, 9 and 6 at
// elevations 3pi/8, pi/4, pi/8 and 0. Built by the first ice field.
const D3DXVECTOR3* GetIceFieldDirections();

class CIceCrystal : public CEffectTask {
 public:
  CIceCrystal(const D3DXVECTOR3& target, bool last);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Target;
  D3DXVECTOR3 m_DropPosition;  // 30 units above the target
  uint8_t m_Last;
};

class CIceField : public CEffectTask {
 public:
  static constexpr uint32_t kCrystals = 25;
  CIceField(const D3DXVECTOR3& position, float scale);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Position;
  float m_Scale;
  uint32_t m_Spawned = 0;
};

class CStoneDrop : public CEffectTask {
 public:
  CStoneDrop(const D3DXVECTOR3& target, bool last);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Target;
  D3DXVECTOR3 m_DropPosition;
  uint8_t m_Last;
};

class CStoneSpikes : public CEffectTask {
 public:
  static constexpr uint32_t kWaves = 6;
  CStoneSpikes(const D3DXVECTOR3& position, float scale, uint32_t multiTarget);
  bool Update(float dt) override;

  EffectTable m_Textures;
  D3DXVECTOR3 m_Position;
  float m_Scale;
  uint32_t m_Waves = 0;
  uint32_t m_MultiTarget;  // 0: after the first wave only the spots on two diagonals
};

// The creators; the once-placed ones are 1.5 times as large with the request's flag. Null when
// the controller cannot be made.
CIceCrystal* CreateIceCrystal(const D3DXVECTOR3* position, bool last);
CIceField* CreateIceField(const D3DXVECTOR3* position, uint32_t flag);
CStoneDrop* CreateStoneDrop(const D3DXVECTOR3* position, bool last);
CStoneSpikes* CreateStoneSpikes(const D3DXVECTOR3* position, uint32_t flag);
