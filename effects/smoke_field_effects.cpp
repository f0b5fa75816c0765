/*
 * Ambient effect tasks that spawn sprites on their own timers. CSmoke emits column puffs from a
 * fixed point and keeps a light flash alive. CFallbackPuff sprays grey puffs for a fixed time.
 * CCrossSparkle and CHealCircle scatter blinking crosses, and the heal circle also lays a ground
 * circle and sends up rings. Each Update asks EmitCount how many spawns its interval makes due,
 * builds that many sprites with motion, size, rotation and alpha tracks, and returns false once
 * the task should be removed. The Create functions return null for a null position or a failed
 * allocation, and CreateSmokeEffect can advance every effect task before it returns.
 */
#include "effects/smoke_field_effects.h"

#include <algorithm>
#include <new>

#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

constexpr float kSmokeInterval = 0.015f;
constexpr float kFlickerInterval = 0.1f;
// The flash's controller is held inside its hold; the light flickers once the smoke is older.
constexpr float kFlashHoldAge = 1.0f;
constexpr float kPrerunEndless = 1.0f;
constexpr float kFallbackRunTime = 1.5f;
constexpr float kHealRingInterval = 0.4f;
constexpr float kHealSparkleInterval = 0.1f;
constexpr float kHealCircleHold = 2.0f;

// Replaces the top byte of the colour with the low byte of alpha: WithAlpha(0xAA123456, 0x1FF)
// gives 0xFF123456.
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }
float RandomAngle() { return RandomRange(0.0f, kTwoPi); }
// A fair coin that turns each cross either way.
float RandomSign() { return RandomUInt(2) == 0 ? 1.0f : -1.0f; }

// A blinking cross: a billboard "cross_00" on layer 2 with the depth test, drawn at alpha 0
// until its first update, blinking up to the alpha.
CEffectSprite* SparkleCross(const D3DXVECTOR3& start, float size, float rotation, uint32_t rgb, float lifetime) {
  return AdoptSprite("cross_00", new (std::nothrow) CEffectSprite(MakeSpriteDesc(start, D3DXVECTOR2(size, size),
                                                                                 rotation, rgb & 0x00FFFFFFu,
                                                                                 FullTextureRect()),
                                                                  lifetime, kEffectLayerAdd));
}

}  // namespace

// Counts steps of kSmokePrerunStep that stay strictly below the duration, with 0 counting as 1 s.
// A duration of 0.1 gives 6 steps (0.015 up to 0.09), an endless smoke about 66, and a negative
// duration none; the float sum can shift the count by one near the limit.
uint32_t SmokePrerunSteps(float duration) {
  const float until = duration != 0.0f ? duration : kPrerunEndless;
  uint32_t steps = 0;
  for (float t = kSmokePrerunStep; t < until; t += kSmokePrerunStep) ++steps;
  return steps;
}

CEffectSprite* SpawnSmokeColumnPuff(const D3DXVECTOR3& position, float scale, uint32_t color,
                                    const D3DXVECTOR3* drift) {
  return SpawnSmokeColumnPuffOnLayer(position, scale, color, drift, kEffectLayerAdd);
}

CEffectSprite* SpawnSmokeColumnPuffOnLayer(const D3DXVECTOR3& position, float scale, uint32_t color,
                                           const D3DXVECTOR3* drift, int32_t layer) {
  // k scales size, outward speed, rise and upward push together: with scale 2 the puff starts 0.8
  // to 1.2 across.
  const float k = scale;
  const float size = RandomRange(0.4f, 0.6f) * k;
  const float rotation = RandomAngle();
  const float lifetime = RandomRange(0.8f, 1.2f);
  const D3DXVECTOR3 outward = DirectionFromAngleXZ(RandomAngle());
  // Horizontal spread is 0 to 5 times k in a random XZ direction, and the rise of k is added on
  // top.
  const D3DXVECTOR3 out = outward * (RandomRange(0.0f, 5.0f) * k);
  D3DXVECTOR3 velocity = out;
  velocity.y += k;
  // The puff spreads, brakes against its outward speed and rises.
  D3DXVECTOR3 acceleration = out * RandomRange(-1.3f, -1.6f);
  acceleration.y += RandomRange(5.0f, 8.0f) * k;
  // A drift is added to the starting speed, and 70 % of it is taken back as acceleration, so after
  // 1 s only 0.3 of the drift is left in the speed.
  if (drift) {
    velocity += *drift;
    acceleration -= *drift * 0.7f;
  }
  CEffectSprite* puff = AdoptSprite(
      "smoke_00", new (std::nothrow) CEffectSprite(MakeSpriteDesc(position, D3DXVECTOR2(size, size), rotation, color,
                                                                  FullTextureRect()),
                                                   lifetime, layer));
  // Null when the allocation fails; each caller checks before touching the sprite.
  if (!puff) return nullptr;
  SetTrack(&puff->m_PositionTrack, velocity, acceleration, EaseLinear, Vec3Ballistic);
  // Only the end size is given, and the puff grows linearly to 2.4 times its start size.
  SetTrack(&puff->m_SizeTrack, D3DXVECTOR2(2.4f * size, 2.4f * size), EaseLinear, Vec2Lerp);
  SetTrack(&puff->m_AlphaTrack, 0.2f, 0.6f, EaseLinear, FloatEnvelope);
  // The top byte is cleared only after the sprite has been built from the full colour.
  puff->m_Cur.color &= 0x00FFFFFFu;
  return puff;
}

// ---- CSmoke --------------------------------------------------------------------------------

CSmoke::CSmoke(float duration, const D3DXVECTOR3& position, float scale, uint32_t color)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Position(position),
      m_Scale(scale),
      m_Color(color),
      m_Alpha(color >> 24) {
  m_Textures.AddTexture("smoke_00", true);
  const D3DXCOLOR light = EffectColorFromArgb(color | 0xFF000000u);
  m_pFlash = CreateLightFlash(1.0f, 8.0f, 1.0f, &m_Position, &light, 10.0f * scale);
}

bool CSmoke::Update(float dt) {
  for (uint32_t n = EmitCount(kSmokeInterval, m_Elapsed, dt); n > 0; --n) {
    // Alpha is 77 % to 123 % of the colour's alpha, capped at 255. With alpha 200, a draw of 123
    // gives 246; with alpha 255 it gives 313, which is cut to 255.
    const uint32_t alpha = std::min(255u, RandomUIntRange(77, 123) * m_Alpha / 100);
    CEffectSprite* puff = SpawnSmokeColumnPuff(m_Position, m_Scale, WithAlpha(m_Color, alpha), nullptr);
    // The helper takes no depth option, so the depth test is switched on afterwards.
    if (puff) puff->m_DepthTest = 1;
  }
  if (m_pFlash) {
    // The controller would release the light at the end of its hold: it is kept short of it
    // for as long as the smoke lives.
    m_pFlash->m_Elapsed = std::min(m_pFlash->m_Elapsed, kFlashHoldAge);
    // Flicker starts only after 1 s and only while the flash still holds a light; until then the
    // light keeps the radius it was created with.
    if (m_Elapsed > kFlashHoldAge && m_pFlash->m_pLight) {
      // Each flicker that falls due sets a radius of (u + 7) × scale / 8 × 10 with u =
      // RandomUnit(); with scale 1 and u = 0.5 that is 9.375.
      for (uint32_t n = EmitCount(kFlickerInterval, m_Elapsed, dt); n > 0; --n)
        m_pFlash->m_pLight->SetRadius((RandomUnit() + 7.0f) * m_Scale / 8.0f * 10.0f, 1.0f);
    }
  }
  // Duration 0 never ends. Otherwise the update that returns false has already spawned the puffs
  // due on it.
  return m_Duration == 0.0f || m_Elapsed < m_Duration;
}

CSmoke* CreateSmokeEffect(float duration, const D3DXVECTOR3* position, float scale, uint32_t color, int32_t prerun) {
  // For a null position nothing is built and nothing runs ahead.
  if (!position) return nullptr;
  CSmoke* smoke = new (std::nothrow) CSmoke(duration, *position, scale, color);
  if (!smoke) return nullptr;
  if (prerun) {
    // Every live effect runs ahead with the smoke. The step the frame stored for its own walk
    // is kept for it.
    const float frameStep = GetEffectFrameTime();
    const uint32_t steps = SmokePrerunSteps(duration);
    // Each step sets the global frame time to 0.015 before UpdateEffectTasks, so the new smoke and
    // every other live task advance together in a tight loop.
    for (uint32_t n = 0; n < steps; ++n) {
      SetEffectFrameTime(kSmokePrerunStep);
      UpdateEffectTasks();
    }
    SetEffectFrameTime(frameStep);
    smoke->m_Elapsed -= kSmokePrerunStep;
  }
  return smoke;
}

// ---- CFallbackPuff -------------------------------------------------------------------------

CFallbackPuff::CFallbackPuff(const D3DXVECTOR3& position) : CEffectTask(kEffectLayerControl), m_Position(position) {}

bool CFallbackPuff::Update(float dt) {
  // The end check comes before spawning, so nothing is spawned on the update at or after 1.5 s
  // that removes the task.
  if (m_Elapsed >= kFallbackRunTime) return false;
  for (uint32_t n = EmitCount(0.02f, m_Elapsed, dt); n > 0; --n) {
    const D3DXVECTOR3 direction = RandomDirection();
    // Each puff starts 1 to 4 units from the centre, in a random 3D direction.
    const D3DXVECTOR3 offset = direction * RandomRange(1.0f, 4.0f);
    const float size = RandomRange(1.5f, 3.0f);
    const uint32_t alpha = RandomUIntRange(70, 140);
    // The drift points back towards the centre at half the horizontal offset and rises 3 to 5: an
    // offset of (4, 0, 0) gives a drift of (-2, y, 0).
    const D3DXVECTOR3 drift(-offset.x / 2.0f, RandomRange(3.0f, 5.0f), -offset.z / 2.0f);
    // Alpha of 70 to 140 on a fixed light grey, on the overlay layer instead of the smoke column's
    // add layer.
    SpawnSmokePuffLayer(m_Position + offset, size, WithAlpha(0xC8C8C8u, alpha), &drift, kEffectLayerOverlay);
  }
  return true;
}

CFallbackPuff* CreateFallbackPuff(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  return new (std::nothrow) CFallbackPuff(*position);
}

// ---- CCrossSparkle -------------------------------------------------------------------------

CCrossSparkle::CCrossSparkle(float duration, const D3DXVECTOR3& position, float radius, float height, uint32_t color)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Position(position),
      m_Radius(radius),
      m_Height(height),
      m_Rgb(color & 0x00FFFFFFu),
      m_Alpha(color >> 24) {
  m_Textures.AddTexture("cross_00", true);
}

bool CCrossSparkle::Update(float dt) {
  const bool endless = m_Duration == 0.0f;
  // Unlike CSmoke, the end check comes before spawning, so a timed sparkle spawns nothing once
  // m_Elapsed reaches the duration.
  if (!endless && m_Elapsed >= m_Duration) return false;
  // An endless sparkle spawns every 0.03 s; a timed one spawns three times as often.
  for (uint32_t n = EmitCount(endless ? 0.03f : 0.01f, m_Elapsed, dt); n > 0; --n) {
    const D3DXVECTOR3 outward = DirectionFromAngleXZ(RandomAngle());
    const D3DXVECTOR3 start = m_Position + outward * RandomRange(0.0f, m_Radius);
    const float lifetime = RandomRange(0.5f, 0.8f) * 2.2f;
    const float size = RandomRange(0.4f, 1.0f) * m_Radius;
    const float rotation = RandomAngle();
    // Velocity × lifetime is 0.375 to 0.625 of the height. With height 4, lifetime 1.5 and a
    // factor of 1, that is 4 / 3 per second, or 2 units over the life.
    const D3DXVECTOR3 velocity(0.0f, RandomRange(0.75f, 1.25f) * m_Height / (2.0f * lifetime), 0.0f);
    const D3DXVECTOR3 sideways = DirectionFromAngleXZ(RandomAngle());
    // The sideways push is 4 % to 8 % of the height, in a direction drawn separately from the
    // start direction.
    const D3DXVECTOR3 aside = sideways * RandomRange(0.04f * m_Height, 0.08f * m_Height);
    // The cross turns half a turn to a whole turn, either way, from its random start rotation.
    const float turnAngle = RandomRange(kPi, kTwoPi);
    const float turn = turnAngle * RandomSign();
    // The integer product is divided before the float conversion. Colour alpha 255 with a draw of
    // 128 gives 128 / 255, about 0.5; alpha 100 with a draw of 255 gives about 0.39.
    const float alpha = (float)(RandomUIntRange(128, 255) * m_Alpha / 255) / 255.0f;
    CEffectSprite* cross = SparkleCross(start, size, rotation, m_Rgb, lifetime);
    // A failed allocation skips only this cross; the rest of the due count is still tried.
    if (!cross) continue;
    cross->m_DepthTest = 1;
    // Squared time: the cross rises and drifts aside ever faster.
    SetTrack(&cross->m_PositionTrack, velocity, aside, EaseSquare, Vec3Ballistic);
    SetTrack(&cross->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
    SetTrack(&cross->m_AlphaTrack, alpha, EaseFlicker10, FloatLerp);
  }
  return true;
}

CCrossSparkle* CreateCrossSparkle(float duration, const D3DXVECTOR3* position, float radius, float height,
                                  uint32_t color) {
  if (!position) return nullptr;
  return new (std::nothrow) CCrossSparkle(duration, *position, radius, height, color);
}

// ---- CHealCircle ---------------------------------------------------------------------------

CHealCircle::CHealCircle(float duration, const D3DXVECTOR3& position, float radius, float height, uint32_t color)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Position(position),
      m_Radius(radius),
      m_Height(height),
      m_Rgb(color & 0x00FFFFFFu),
      m_Alpha((uint32_t)((float)(color >> 24) / 2.5f)) {
  m_Textures.AddTexture("cross_00", true);
  m_Textures.AddTexture("effect09", true);
  // The ground circle is 0.9 of the radius and uses the full colour, alpha included. Rings and
  // sparkles use m_Alpha instead: a colour alpha of 255 gives them 102.
  const float size = 0.9f * radius;
  auto* circle = new (std::nothrow)
      CFlatSprite(MakeSpriteDesc(position, D3DXVECTOR2(size, size), 0.0f, color, FullTextureRect()), 20.0f,
                  kEffectLayerAdd);
  // If the allocation fails, circle stays null and the flag is skipped.
  if (circle) circle->m_DepthTest = 1;
  m_pCircle = AdoptSprite("magic_00", circle);
  // The track is set only when the circle exists; without it, the rings and sparkles still run.
  if (m_pCircle) SetTrack(&m_pCircle->m_AlphaTrack, 0.1f, 0.9f, EaseLinear, FloatEnvelope);
}

bool CHealCircle::Update(float dt) {
  const bool endless = m_Duration == 0.0f;
  // A mesh ring every 0.4 s, using the radius and twice the height, coloured with m_Rgb and
  // m_Alpha.
  for (uint32_t n = EmitCount(kHealRingInterval, m_Elapsed, dt); n > 0; --n)
    SpawnMeshRing("effect09", m_Position, 12, 1.4f, 1.0f, 4.0f, WithAlpha(m_Rgb, m_Alpha), 2.0f, m_Radius,
                  2.0f * m_Height);
  for (uint32_t n = EmitCount(kHealSparkleInterval, m_Elapsed, dt); n > 0; --n) {
    // Lifetime is 1.2 to 1.8 s, and sparkles start in the outer half of the disc, 0.5 to 1 radius
    // out.
    const float lifetime = 2.0f * RandomRange(0.6f, 0.9f);
    const float size = RandomRange(0.25f, 0.6f);
    const float rotation = RandomAngle();
    const D3DXVECTOR3 outward = DirectionFromAngleXZ(RandomAngle());
    D3DXVECTOR3 start = m_Position + outward * RandomRange(0.5f * m_Radius, m_Radius);
    start.y += RandomRange(0.6f, 0.2f * m_Height);
    // Unlike the cross sparkle's velocity, this is a single offset of 0.2 to 0.3 of the height,
    // handed to Vec3Add along the squared ease.
    const D3DXVECTOR3 rise(0.0f, RandomRange(0.2f, 0.3f) * m_Height, 0.0f);
    const float turnAngle = RandomRange(kPi, kTwoPi);
    const float turn = turnAngle * RandomSign();
    // With m_Alpha 102 and a draw of 192, the integer result is 192 × 102 / 255 = 76, about 0.3 as
    // a fraction.
    const float alpha = (float)(RandomUIntRange(192, 255) * m_Alpha / 255) / 255.0f;
    CEffectSprite* cross = SparkleCross(start, size, rotation, m_Rgb, lifetime);
    if (!cross) continue;
    cross->m_DepthTest = 1;
    SetTrack(&cross->m_PositionTrack, rise, EaseSquare, Vec3Add);
    SetTrack(&cross->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
    SetTrack(&cross->m_AlphaTrack, alpha, EaseFlicker10, FloatLerp);
  }
  // The circle reaches full strength at 2 s and is held there.
  if (m_pCircle) m_pCircle->m_Elapsed = std::min(m_pCircle->m_Elapsed, kHealCircleHold);
  // The end check follows spawning, so the last update still spawns what is due; duration 0 never
  // ends.
  return endless || m_Elapsed < m_Duration;
}

CHealCircle* CreateHealEffect(float duration, const D3DXVECTOR3* position, float radius, float height,
                              uint32_t color) {
  if (!position) return nullptr;
  return new (std::nothrow) CHealCircle(duration, *position, radius, height, color);
}
