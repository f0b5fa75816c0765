// Single effects for magic and techniques, each an emitter task on the control layer with its
// own pictures, put together from the particle spawners, the light flash, the screen ripple and
// flash, the smoke puffs and the summon cut-in:
//   id 2  CBlastMark       blast mark, wind rings, a ripple in the air and rising fire smoke
//   id 14 CWindBurst       smoke blown outward and twelve tilted wind rings
//   id 15 CTornado         swirling wind and a spiral of 240 orbiting rings
//   id 19 CCrossBurst      a double spiral of crosses, a burst of crosses and cross flares;
//   id 20                  the same with CPillarGlow (three rising funnel meshes);
//   id 21                  the same with CSparkFountain (rising streaks and crosses)
//   ids 25, 26 CMagicCircle  two magic circles and a glow, shrinking or growing while they turn
//   id 27 CSparkleRain     two point-mirrored helices of flickering crosses
//   id 33 CBallSwarm       two spirals of balls coming down
//   ids 36, 39 CExplosion  a cloud of explosion sprites with a brightening or darkening flash
//   id 42 CBallBurst42     balls on opposite sides of one helix
//   id 45 CBubbleStorm     wind floors, whirlwinds, smoke and bubbles
//   id 48 CStormCloud      the summon of the storm: cut-in, rain over the screen, wind, leaves
//   id 58                  a rising column with a raised cross burst
//   id 68 CSmokeThrow      smoke thrown from the caster at the target
// Per-target effects take the last flag (true only for the last target of a request): only
// that instance plays the sounds, so that a request sounds once.
#pragma once
#include <cstdint>

#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CEffectSprite;
class CRisingColumn;

// ---- sprites of their own ---------------------------------------------------------------

// A flat wind ring that circles its centre on a horizontal orbit at pi rad/s, its normal
// leaning from vertical toward the viewer (the tornado's spiral).
class COrbitingRing : public CFlatSprite {
 public:
  COrbitingRing(const EffectSpriteDesc& desc, float lifetime, int32_t layer, float orbitRadius, float startAngle);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Centre;
  float m_OrbitRadius;
  float m_StartAngle;
};

// A camera-facing sprite circling its centre horizontally at the radius and angular speed (the
// storm's leaves).
class CCirclingSprite : public CEffectSprite {
 public:
  CCirclingSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer, float radius, float speed,
                  float startAngle);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Centre;
  float m_Radius;
  float m_Speed;  // rad/s
  float m_StartAngle;
};

// ---- the effects ------------------------------------------------------------------------

class CBlastMark : public CEffectTask {
 public:
  CBlastMark(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Rings = 0;
  EffectTable m_Textures;
};

class CWindBurst : public CEffectTask {
 public:
  CWindBurst(const D3DXVECTOR3& position, float size, uint32_t color, bool last);
  bool Update(float dt) override;

  static constexpr uint32_t kRings = 12;
  D3DXVECTOR3 m_Position;
  float m_Size;
  uint32_t m_Color;
  uint32_t m_Rings = 0;
  EffectTable m_Textures;
};

class CTornado : public CEffectTask {
 public:
  CTornado(const D3DXVECTOR3& position, float scale);
  bool Update(float dt) override;

  static constexpr uint32_t kRings = 240;
  D3DXVECTOR3 m_Position;
  D3DXVECTOR3 m_Top;
  float m_Radius;
  float m_Height;
  uint32_t m_Rings = 0;
  EffectTable m_Textures;
};

class CCrossBurst : public CEffectTask {
 public:
  CCrossBurst(const D3DXVECTOR3& position, uint32_t color, bool last);
  // Phase 0: the spiral for 1.6 s, then the burst; phase 1: flares for 0.8 s.
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Rgb;
  uint32_t m_Alpha;
  uint32_t m_Last;
  uint32_t m_Phase = 0;
  EffectTable m_Textures;

 private:
  // A cross of the spiral or the burst; sign turns its spin.
  CEffectSprite* EmitCross(const D3DXVECTOR3& at, float sign);
};

// Three funnel meshes rising to heights 9, 6 and 3 while they turn and fade; made in the first
// update.
class CPillarGlow : public CEffectTask {
 public:
  CPillarGlow(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  EffectTable m_Textures;
};

class CSparkFountain : public CEffectTask {
 public:
  CSparkFountain(const D3DXVECTOR3& position, uint32_t color, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Color;
  EffectTable m_Textures;
};

// Mode 0 shrinks (id 25), mode 1 grows (id 26); everything is made in the first update.
class CMagicCircle : public CEffectTask {
 public:
  CMagicCircle(const D3DXVECTOR3& position, uint32_t mode, uint32_t color1, uint32_t color2, uint32_t color3,
               bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Mode;
  uint32_t m_Colors[3];
  EffectTable m_Textures;
};

class CSparkleRain : public CEffectTask {
 public:
  CSparkleRain(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  EffectTable m_Textures;
};

class CBallBurst42 : public CEffectTask {
 public:
  CBallBurst42(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  EffectTable m_Textures;
};

class CBallSwarm : public CEffectTask {
 public:
  CBallSwarm(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

  static constexpr uint32_t kSounds = 6;
  D3DXVECTOR3 m_Position;
  uint32_t m_Last;
  uint32_t m_Sounds = 0;
  EffectTable m_Textures;
};

class CExplosion : public CEffectTask {
 public:
  CExplosion(const D3DXVECTOR3& position, uint32_t color, int32_t layer);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Color;
  int32_t m_SpriteLayer;
  EffectTable m_Textures;
};

class CBubbleStorm : public CEffectTask {
 public:
  CBubbleStorm(const D3DXVECTOR3& position, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Last;
  EffectTable m_Textures;
};

class CStormCloud : public CEffectTask {
 public:
  CStormCloud(const D3DXVECTOR3& position, bool last);
  // Phase 0 waits 1.3 s; phase 1 starts the rain, the light and the sounds; phase 2 blows the
  // wind and the leaves for 2.5 s.
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Size;
  uint32_t m_Last;
  uint32_t m_Phase = 0;
  EffectTable m_Textures;
};

class CSmokeThrow : public CEffectTask {
 public:
  CSmokeThrow(const D3DXVECTOR3& source, const D3DXVECTOR3& target, float duration, float scale, bool last);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Source;
  D3DXVECTOR3 m_Target;  // already lowered
  float m_Duration;
  float m_Scale;
  EffectTable m_Textures;
};

// ---- spawners -----------------------------------------------------------------------------

// A column smoke puff on layer 1 whose colour goes from the start colour to the end colour as
// it rises (darkening fire smoke).
CEffectSprite* SpawnFireSmokePuff(const D3DXVECTOR3& position, float scale, uint32_t color, uint32_t endColor,
                                  const D3DXVECTOR3* drift);
// Two billboards that swell and shrink back: a cross "cross_01" and a fainter ring "circle_01".
CEffectSprite* SpawnCrossFlare(float lifetime, const D3DXVECTOR3& position, float size, float angle, uint32_t color);
// A scrolling screen-filling layer of "rain", turning from the start to the end angle (radians).
CEffectSprite* SpawnRainLayer(float lifetime, float scroll, float tiling, float startAngle, float endAngle,
                              uint32_t color);
// A leaf "leaf00" circling the centre at the radius and angular speed.
CEffectSprite* SpawnStormLeaf(float lifetime, const D3DXVECTOR3& centre, float radius, float speed);

// ---- creators -----------------------------------------------------------------------------

CBlastMark* CreateBlastEffect(const D3DXVECTOR3* position, bool last);
CWindBurst* CreateWindBurst(const D3DXVECTOR3* position, bool last);
// Scale 1.5 with the request's flag, else 1.
CTornado* CreateTornado(const D3DXVECTOR3* position, uint32_t flag);
CCrossBurst* CreateCrossBurst19(const D3DXVECTOR3* position, bool last);
// Id 19's effect, then the pillar glow (answered).
CEffectTask* CreateCrossBurst20(const D3DXVECTOR3* position, bool last);
// Id 20's effect, then the spark fountain (answered).
CEffectTask* CreateCrossBurst21(const D3DXVECTOR3* position, bool last);
CMagicCircle* CreateMagicCircle25(const D3DXVECTOR3* position, bool last);
CMagicCircle* CreateMagicCircle26(const D3DXVECTOR3* position, bool last);
CSparkleRain* CreateSparkleRain(const D3DXVECTOR3* position, bool last);
CBallSwarm* CreateBallSwarm(const D3DXVECTOR3* position, bool last);
// With a brightening screen flash, on the additive layer.
CExplosion* CreateExplosion36(const D3DXVECTOR3* position);
// With a darkening screen flash, on the darkening layer.
CExplosion* CreateExplosion39(const D3DXVECTOR3* position);
CBallBurst42* CreateBallBurst42(const D3DXVECTOR3* position, bool last);
CBubbleStorm* CreateBubbleStorm(const D3DXVECTOR3* position, bool last);
// Starts the summon cut-in of the storm (kind 2) first.
CStormCloud* CreateStormCloud(const D3DXVECTOR3* position, bool last);
// The rising column of id 28 and, raised by 2, a silent cross burst (answered).
CEffectTask* CreateCrossColumn58(const D3DXVECTOR3* position, bool last);
// From the source toward the target lowered by 2.
CSmokeThrow* CreateSmokeThrow(const D3DXVECTOR3* source, const D3DXVECTOR3* target, bool last);
