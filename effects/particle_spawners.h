// The small reusable pieces most effects are put together from: one-call spawners that make one
// to a few effect sprites with fixed tracks, the rising mesh ring, and small emitter tasks on the
// control layer that make sprites over a short time and then end. The hit effects, the coloured
// bursts, the smoke and the field effects, and many later effects call them with their own
// pictures, colours and sizes.
//
// Spawned sprites belong to their layer's batch and run out by themselves; the spawners keep
// nothing. Each emitter counts what it has emitted and ends when its count or time is reached;
// what it emitted lives on. A sprite that cannot be made or added is skipped.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CEffectSprite;
class CFlatSprite;
class CMeshEffectPlain;

// ---- one-call spawners ---------------------------------------------------------------------
// Colours are ARGB; where a spawner says "RGB" it replaces the alpha.

// 24 additive sparks "ball_03" flying out from the position by up to 1.2 x spread. Answers the
// last spark.
CEffectSprite* SpawnSparkBurst(const D3DXVECTOR3& position, float spread, uint32_t rgb);
// A camera-facing sprite growing from nothing to the end size (square root, or fourth root for
// the fast form) and fading out over the last 30 %.
CEffectSprite* SpawnGrowingSprite(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                                  uint32_t color, int32_t layer);
CEffectSprite* SpawnGrowingSpriteFast(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                                      uint32_t color, int32_t layer);
// The same lying flat on the ground, drawn with the depth test.
CFlatSprite* SpawnGrowingDisc(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                              uint32_t color, int32_t layer);
CFlatSprite* SpawnGrowingDiscFast(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                                  uint32_t color, int32_t layer);
// A narrow streak stretching upward to 2-3 times its height, moving at the velocity when one
// is given.
CEffectSprite* SpawnRisingStreak(const char* texture, float lifetime, const D3DXVECTOR3& position, float scale,
                                 uint32_t color, int32_t layer, const D3DXVECTOR3* velocity);
// Three "smoke_00" puffs spreading from the position in a ring, rising and growing, with an
// optional drift; the puffs start at the given age. Answers the last puff.
CEffectSprite* SpawnSmokePuff(const D3DXVECTOR3& position, float scale, uint32_t color, const D3DXVECTOR3* drift,
                              float startAge, int32_t layer, bool depthTest);
CEffectSprite* SpawnSmokePuffLayer(const D3DXVECTOR3& position, float scale, uint32_t color,
                                   const D3DXVECTOR3* drift, int32_t layer);
CEffectSprite* SpawnSmokePuffAged(const D3DXVECTOR3& position, float scale, uint32_t color, const D3DXVECTOR3* drift,
                                  float startAge);
// A flat "wind_00" ring on the ground growing from the start to the end size and spinning.
CFlatSprite* SpawnWindRing(float lifetime, const D3DXVECTOR3& position, float startSize, float endSize, uint32_t color,
                           int32_t layer);
// An open ring (a funnel of one row, topRadius at height 1 and bottomRadius at height 0, its
// picture repeated round it) on layer 2 with the depth test, standing up from width to 0.7 x
// width across and the height tall over its life, turning by 9 degrees, transparent at its top
// edge and fading in and out. Deleted at once (null) when its picture or geometry cannot be had.
CMeshEffectPlain* SpawnMeshRing(const char* texture, const D3DXVECTOR3& position, uint32_t columns, float topRadius,
                                float bottomRadius, float repeats, uint32_t color, float lifetime, float width,
                                float height);

// ---- emitter tasks ---------------------------------------------------------------------------

// Rays "ball_03"/"ball_05" from the position at the interval until the duration: shooting out,
// or with shrink collapsing toward the centre.
class CRayBurst : public CEffectTask {
 public:
  CRayBurst(float duration, float interval, const D3DXVECTOR3& position, float length, float width, uint32_t rgb,
            bool shrink);
  bool Update(float dt) override;

  float m_Duration, m_Interval;
  D3DXVECTOR3 m_Position;
  float m_Length, m_Width;
  uint32_t m_Rgb;
  uint8_t m_Shrink;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};
CRayBurst* CreateRayBurst(float duration, float interval, const D3DXVECTOR3* position, float length, float width,
                          uint32_t rgb, bool shrink);

// Smoke in a widening, rising ring for 0.6 s; pre-aged it starts 0.2 s in, at a faster rate.
class CSmokeBloom : public CEffectTask {
 public:
  static constexpr float kRunTime = 0.6f;
  CSmokeBloom(const D3DXVECTOR3& position, float interval, float startAge, float scale, uint32_t color);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Interval;
  float m_Scale;
  uint32_t m_Color;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};
CSmokeBloom* CreateSmokeBloom(const D3DXVECTOR3* position, float scale, uint32_t color, bool preAged);

// Four wind rings on layer 1, one every 0.1 s.
class CWindRingEmitter : public CEffectTask {
 public:
  CWindRingEmitter(const D3DXVECTOR3& position, float size, uint32_t color);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Size;
  uint32_t m_Color;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};

// Eight flat wind sprites on the ground, one every 0.15 s.
class CWindFloor : public CEffectTask {
 public:
  CWindFloor(const D3DXVECTOR3& position, float size, uint32_t color, int32_t layer);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  float m_Size;
  uint32_t m_Color;
  int32_t m_SpriteLayer;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};
CWindFloor* CreateWindFloor(const D3DXVECTOR3* position, float size, uint32_t color, int32_t layer);

// 32 tilted wind rings rising in a column, one every 0.03 s, turned toward the camera.
class CWhirlwind : public CEffectTask {
 public:
  static constexpr uint32_t kRings = 32;
  CWhirlwind(const D3DXVECTOR3& position, uint32_t color, int32_t layer);
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
  uint32_t m_Color;
  int32_t m_SpriteLayer;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};
CWhirlwind* CreateWhirlwind(const D3DXVECTOR3* position, uint32_t color, int32_t layer);

// Explosion puffs "explo_00" on a ring (or, with the sphere flag, a shell) widening from the
// start to the end radius over the duration.
class CExplosionCloud : public CEffectTask {
 public:
  CExplosionCloud(float duration, const D3DXVECTOR3& position, float scale, float startRadius, float endRadius,
                  bool sphere, uint32_t rgb);
  bool Update(float dt) override;

  float m_Duration;
  D3DXVECTOR3 m_Position;
  float m_Scale, m_StartRadius, m_EndRadius;
  uint8_t m_Sphere;
  uint32_t m_Rgb;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};
CExplosionCloud* CreateExplosionCloud(float duration, const D3DXVECTOR3* position, float scale, float startRadius,
                                      float endRadius, bool sphere, uint32_t rgb);
CExplosionCloud* CreateExplosionCloudRed(float duration, const D3DXVECTOR3* position, float scale, float startRadius,
                                         float endRadius, bool sphere);

// count growing "circle_02" discs, one every 0.01 s, optionally spinning.
class CDiscBurst : public CEffectTask {
 public:
  CDiscBurst(float lifetimeFactor, const D3DXVECTOR3& position, float size, float aspect, uint32_t color,
             uint32_t count, bool spin);
  bool Update(float dt) override;

  float m_LifetimeFactor;
  D3DXVECTOR3 m_Position;
  float m_Size, m_Aspect;
  uint32_t m_Color;
  uint32_t m_Count;
  uint8_t m_Spin;
  uint32_t m_Emitted = 0;
  EffectTable m_Textures;
};
CDiscBurst* CreateDiscBurst(float lifetimeFactor, const D3DXVECTOR3* position, float size, float aspect,
                            uint32_t color, uint32_t count, bool spin);
