// Three effects that serve sixteen effect ids and differ only in colour: the glow burst (rays
// collapsing into a glowing ball), the rising column (streaks and trailing crosses rising ever
// faster) and the falling column (streaks and trailing balls falling). Each id has a creator
// with its fixed colour; the last flag (true only for the last target of a request) lets the
// effect play its sounds, so that a request sounds once.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CGlowBurst : public CEffectTask {
 public:
  CGlowBurst(const D3DXVECTOR3& position, uint32_t color, bool last);
  // The glow at 0.4 s, then the task ends (its rays, flash and glow live on).
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Color;
  uint32_t m_Alpha;
  EffectTable m_Textures;
};

class CRisingColumn : public CEffectTask {
 public:
  CRisingColumn(const D3DXVECTOR3& position, uint32_t color, bool last);
  // Streaks every 0.05 s and two sparks every 0.1 s until 1.2 s.
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Color;
  uint32_t m_Alpha;
  uint32_t m_Last;
  EffectTable m_Textures;

 protected:
  // The falling column's form: starts above, falls, trails balls, sounds at once.
  CRisingColumn(const D3DXVECTOR3& position, uint32_t color, bool last, bool falling);

 private:
  void EmitStreak();
  void EmitSpark(uint32_t color);
  bool m_Falling;
};

class CFallingColumn : public CRisingColumn {
 public:
  CFallingColumn(const D3DXVECTOR3& position, uint32_t color, bool last);
};

CGlowBurst* CreateGlowBurst1(const D3DXVECTOR3* position, bool last);
CGlowBurst* CreateGlowBurst4(const D3DXVECTOR3* position, bool last);
CGlowBurst* CreateGlowBurst7(const D3DXVECTOR3* position, bool last);
CGlowBurst* CreateGlowBurst10(const D3DXVECTOR3* position, bool last);
CGlowBurst* CreateGlowBurst13(const D3DXVECTOR3* position, bool last);
CRisingColumn* CreateRisingColumn28(const D3DXVECTOR3* position, bool last);
CRisingColumn* CreateRisingColumn31(const D3DXVECTOR3* position, bool last);
CRisingColumn* CreateRisingColumn34(const D3DXVECTOR3* position, bool last);
CRisingColumn* CreateRisingColumn37(const D3DXVECTOR3* position, bool last);
CRisingColumn* CreateRisingColumn40(const D3DXVECTOR3* position, bool last);
CRisingColumn* CreateRisingColumn43(const D3DXVECTOR3* position, bool last);
CFallingColumn* CreateFallingColumn32(const D3DXVECTOR3* position, bool last);
CFallingColumn* CreateFallingColumn35(const D3DXVECTOR3* position, bool last);
CFallingColumn* CreateFallingColumn38(const D3DXVECTOR3* position, bool last);
CFallingColumn* CreateFallingColumn41(const D3DXVECTOR3* position, bool last);
CFallingColumn* CreateFallingColumn44(const D3DXVECTOR3* position, bool last);
