// Four long-running or ambient effects that are not battle techniques: the smoke column
// (CSmoke) the field's effect command and some battle maps start, pre-run so that it is in full
// flow when first seen; the grey fallback puff (CFallbackPuff) the effect-id dispatcher shows
// for an id it does not know; and the field's two script effects, the cross sparkle
// (CCrossSparkle) and the heal circle (CHealCircle). A duration of 0 makes the smoke, the
// sparkle and the heal circle endless: they run until ResetEffectTasks clears every effect,
// as at the end of a field.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CEffectSprite;
class CFlatSprite;
class CLightFlash;

class CSmoke : public CEffectTask {
 public:
  CSmoke(float duration, const D3DXVECTOR3& position, float scale, uint32_t color);
  // Puffs every 0.015 s; keeps its light flash at full strength, flickering after 1 s.
  bool Update(float dt) override;

  float m_Duration;
  D3DXVECTOR3 m_Position;
  float m_Scale;
  uint32_t m_Color;
  uint32_t m_Alpha;
  CLightFlash* m_pFlash = nullptr;  // not owned: the task list ends it
  EffectTable m_Textures;
};

class CFallbackPuff : public CEffectTask {
 public:
  explicit CFallbackPuff(const D3DXVECTOR3& position);
  // Grey puffs every 0.02 s for 1.5 s; no light, no sound.
  bool Update(float dt) override;

  D3DXVECTOR3 m_Position;
};

class CCrossSparkle : public CEffectTask {
 public:
  CCrossSparkle(float duration, const D3DXVECTOR3& position, float radius, float height, uint32_t color);
  // Blinking crosses rising from a disc of the radius and drifting aside.
  bool Update(float dt) override;

  float m_Duration;
  D3DXVECTOR3 m_Position;
  float m_Radius, m_Height;
  uint32_t m_Rgb;
  uint32_t m_Alpha;
  EffectTable m_Textures;
};

class CHealCircle : public CEffectTask {
 public:
  // Lays the magic circle on the ground at once.
  CHealCircle(float duration, const D3DXVECTOR3& position, float radius, float height, uint32_t color);
  // Rising rings every 0.4 s, sparkles every 0.1 s, the circle held at full strength.
  bool Update(float dt) override;

  float m_Duration;
  D3DXVECTOR3 m_Position;
  float m_Radius, m_Height;
  uint32_t m_Rgb;
  uint32_t m_Alpha;  // the colour's alpha / 2.5
  CFlatSprite* m_pCircle = nullptr;  // not owned: its batch ends it
  EffectTable m_Textures;
};

// The smoke; with prerun, every effect task is first advanced in steps of 0.015 s for up to the
// duration (1 s for an endless smoke) so that the smoke is already in flow. Null when it cannot
// be made.
CSmoke* CreateSmokeEffect(float duration, const D3DXVECTOR3* position, float scale, uint32_t color, int32_t prerun);
CFallbackPuff* CreateFallbackPuff(const D3DXVECTOR3* position);
CCrossSparkle* CreateCrossSparkle(float duration, const D3DXVECTOR3* position, float radius, float height,
                                  uint32_t color);
CHealCircle* CreateHealEffect(float duration, const D3DXVECTOR3* position, float radius, float height, uint32_t color);

// One rising, spreading column puff "smoke_00" on layer 2, braking as it rises, with an
// optional drift.
CEffectSprite* SpawnSmokeColumnPuff(const D3DXVECTOR3& position, float scale, uint32_t color, const D3DXVECTOR3* drift);
// The same puff on another layer.
CEffectSprite* SpawnSmokeColumnPuffOnLayer(const D3DXVECTOR3& position, float scale, uint32_t color,
                                           const D3DXVECTOR3* drift, int32_t layer);

// The step of the smoke's pre-run, and the number of steps it runs for a time.
constexpr float kSmokePrerunStep = 0.015f;
uint32_t SmokePrerunSteps(float duration);
