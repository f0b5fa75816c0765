/*
 * Spawns shared particle pieces. The one-call spawners build billboard or flat sprites through
 * AdoptSprite with a texture, set their size, alpha, position and rotation tracks, and return the
 * sprite; multi-sprite spawners return the last one made, or null if none was. The emitter tasks
 * sit on the control layer and load their textures into m_Textures when built. In each Update they
 * ask EmitCount how many items fall due at their interval, make them, and return false once their
 * duration or item quota is reached. Every Create function returns null for a null position, and
 * otherwise the new task, or null if allocation fails.
 */
#include "effects/particle_spawners.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/mesh_effect.h"
#include "effects/framework/sprite_batch.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// The mesh ring's turn over its life: 9 degrees.
constexpr float kRingTurn = 0.15708f;
const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);

// The top byte is replaced by the low eight bits of alpha, dropping the colour's own alpha; alpha
// 300, for example, becomes 44 (300 & 0xFF).
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

float RandomAngle() { return RandomRange(0.0f, kTwoPi); }
// +1 or -1, one draw.
float RandomSign() { return RandomUInt(2) == 0 ? 1.0f : -1.0f; }

// Uses the MakeSpriteDesc form without a pivot and maps the whole texture.
EffectSpriteDesc Desc(const D3DXVECTOR3& position, float width, float height, float rotation, uint32_t color) {
  return MakeSpriteDesc(position, D3DXVECTOR2(width, height), rotation, color, FullTextureRect());
}

// Returns null if allocation fails; the spawners pass the result straight to AdoptSprite.
CEffectSprite* NewBillboard(const EffectSpriteDesc& desc, float lifetime, int32_t layer) {
  return new (std::nothrow) CEffectSprite(desc, lifetime, layer);
}

// A flat sprite on the plane of the normal; orient stands the sprite's own spin on it.
CFlatSprite* NewFlatSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer, const D3DXVECTOR3& normal,
                           bool orient) {
  // Returns null only if allocation fails; the axis and orient flag are set before the caller
  // adopts the sprite.
  CFlatSprite* sprite = new (std::nothrow) CFlatSprite(desc, lifetime, layer);
  if (!sprite) return nullptr;
  sprite->m_Axis = normal;
  sprite->m_Orient = orient ? 1 : 0;
  return sprite;
}

void SetAlphaEnvelope(CEffectSprite* sprite, float rise, float fall) {
  // Every envelope set through here uses a linear ease; the mesh ring sets its own with
  // EaseSquare.
  SetTrack(&sprite->m_AlphaTrack, rise, fall, EaseLinear, FloatEnvelope);
}

void SetSizeTo(CEffectSprite* sprite, float width, float height, EffectEase ease) {
  SetTrack(&sprite->m_SizeTrack, D3DXVECTOR2(width, height), ease, Vec2Lerp);
}

// The drawn alpha stays 0 until the sprite's first update sets it from its track.
void HideUntilUpdated(CEffectSprite* sprite) { sprite->m_Cur.color &= 0x00FFFFFFu; }

// Starts at size 0 and grows to endSize by the given ease, with alpha envelope (0, 0.7). Returns
// null when the sprite cannot be adopted.
CEffectSprite* GrowingSprite(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                             uint32_t color, int32_t layer, EffectEase ease) {
  CEffectSprite* sprite = AdoptSprite(texture, NewBillboard(Desc(position, 0.0f, 0.0f, 0.0f, color), lifetime, layer));
  if (!sprite) return nullptr;
  SetSizeTo(sprite, endSize, endSize, ease);
  SetAlphaEnvelope(sprite, 0.0f, 0.7f);
  return sprite;
}

// Like GrowingSprite, but flat on the world up axis without spin orientation, and depth-tested, so
// nearer geometry covers it.
CFlatSprite* GrowingDisc(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                         uint32_t color, int32_t layer, EffectEase ease) {
  CFlatSprite* sprite =
      AdoptSprite(texture, NewFlatSprite(Desc(position, 0.0f, 0.0f, 0.0f, color), lifetime, layer, kUp, false));
  if (!sprite) return nullptr;
  sprite->m_DepthTest = 1;
  SetSizeTo(sprite, endSize, endSize, ease);
  SetAlphaEnvelope(sprite, 0.0f, 0.7f);
  return sprite;
}

}  // namespace

// ---- one-call spawners ---------------------------------------------------------------------

CEffectSprite* SpawnSparkBurst(const D3DXVECTOR3& position, float spread, uint32_t rgb) {
  CEffectSprite* last = nullptr;
  // 24 sparks fly from the centre in random directions to 0.6–1.2 × spread (6–12 for spread 10).
  // Each has a random size, life and alpha of 128–255.
  for (int n = 0; n < 24; ++n) {
    const float lifetime = RandomRange(0.3f, 0.5f);
    const float size = RandomRange(0.3f, 0.7f);
    const uint32_t alpha = RandomUIntRange(128, 255);
    const D3DXVECTOR3 direction = RandomDirection();
    const D3DXVECTOR3 target = position + direction * (RandomRange(0.6f, 1.2f) * spread);
    CEffectSprite* sprite = AdoptSprite(
        "ball_03", NewBillboard(Desc(position, size, size, 0.0f, WithAlpha(rgb, alpha)), lifetime, kEffectLayerAdd));
    if (!sprite) continue;
    // Moves toward its target along the SquareRoot ease, so most of the distance is covered early
    // in its life.
    SetTrack(&sprite->m_PositionTrack, target, SquareRoot, Vec3Lerp);
    SetAlphaEnvelope(sprite, 0.2f, 0.8f);
    last = sprite;
  }
  return last;
}

// The plain and Fast forms differ only in the growth ease: SquareRoot here, EaseRoot4 in the Fast
// ones.
CEffectSprite* SpawnGrowingSprite(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                                  uint32_t color, int32_t layer) {
  return GrowingSprite(texture, lifetime, position, endSize, color, layer, SquareRoot);
}

CEffectSprite* SpawnGrowingSpriteFast(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                                      uint32_t color, int32_t layer) {
  return GrowingSprite(texture, lifetime, position, endSize, color, layer, EaseRoot4);
}

CFlatSprite* SpawnGrowingDisc(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                              uint32_t color, int32_t layer) {
  return GrowingDisc(texture, lifetime, position, endSize, color, layer, SquareRoot);
}

CFlatSprite* SpawnGrowingDiscFast(const char* texture, float lifetime, const D3DXVECTOR3& position, float endSize,
                                  uint32_t color, int32_t layer) {
  return GrowingDisc(texture, lifetime, position, endSize, color, layer, EaseRoot4);
}

// Starts at (width, height) and ends at (0, stretch), narrowing to nothing while lengthening 2–3
// times. Scale 2 gives 0.6–0.9 wide and 1.6–2.4 high, ending 3.2–7.2 high. A velocity, if given,
// is added to the position along SquareRoot.
CEffectSprite* SpawnRisingStreak(const char* texture, float lifetime, const D3DXVECTOR3& position, float scale,
                                 uint32_t color, int32_t layer, const D3DXVECTOR3* velocity) {
  const float width = RandomRange(0.3f, 0.45f) * scale;
  const float height = RandomRange(0.8f, 1.2f) * scale;
  const float stretch = RandomRange(2.0f, 3.0f) * height;
  CEffectSprite* sprite = AdoptSprite(texture, NewBillboard(Desc(position, width, height, 0.0f, color), lifetime, layer));
  if (!sprite) return nullptr;
  if (velocity) SetTrack(&sprite->m_PositionTrack, *velocity, SquareRoot, Vec3Add);
  SetSizeTo(sprite, 0.0f, stretch, SquareRoot);
  SetAlphaEnvelope(sprite, 0.2f, 0.6f);
  return sprite;
}

CEffectSprite* SpawnSmokePuff(const D3DXVECTOR3& position, float scale, uint32_t color, const D3DXVECTOR3* drift,
                              float startAge, int32_t layer, bool depthTest) {
  // Three puffs leave 120° apart from one random angle in the XZ plane, at 1.5–2.5 × scale plus
  // any drift. The ballistic track's second vector is an upward term of 0–3 × scale. Each puff
  // grows to 2.4 times its size and turns by up to ±45°.
  const float start = RandomAngle();
  CEffectSprite* last = nullptr;
  for (int i = 0; i < 3; ++i) {
    const float size = RandomRange(0.4f, 0.6f) * scale;
    const float rotation = RandomAngle();
    const float lifetime = RandomRange(0.8f, 1.2f);
    D3DXVECTOR3 velocity = DirectionFromAngleXZ(start + (float)i * kTwoPi / 3.0f) * (RandomRange(1.5f, 2.5f) * scale);
    if (drift) velocity += *drift;
    const D3DXVECTOR3 lift(0.0f, RandomRange(0.0f, 3.0f) * scale, 0.0f);
    const float turn = RandomRange(-kPi / 4.0f, kPi / 4.0f);
    CEffectSprite* sprite =
        AdoptSprite("smoke_00", NewBillboard(Desc(position, size, size, rotation, color), lifetime, layer));
    if (!sprite) continue;
    SetTrack(&sprite->m_PositionTrack, velocity, lift, EaseLinear, Vec3Ballistic);
    SetSizeTo(sprite, 2.4f * size, 2.4f * size, EaseLinear);
    SetTrack(&sprite->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
    SetAlphaEnvelope(sprite, 0.2f, 0.7f);
    HideUntilUpdated(sprite);
    // startAge is written straight into the sprite's age, after the alpha has been hidden.
    sprite->m_Elapsed = startAge;
    sprite->m_DepthTest = depthTest ? 1 : 0;
    last = sprite;
  }
  return last;
}

CEffectSprite* SpawnSmokePuffLayer(const D3DXVECTOR3& position, float scale, uint32_t color,
                                   const D3DXVECTOR3* drift, int32_t layer) {
  // The layer form starts at age 0 on the caller's layer without depth test.
  return SpawnSmokePuff(position, scale, color, drift, 0.0f, layer, false);
}

CEffectSprite* SpawnSmokePuffAged(const D3DXVECTOR3& position, float scale, uint32_t color, const D3DXVECTOR3* drift,
                                  float startAge) {
  // The aged form goes to the overlay layer with depth test and the caller's start age.
  return SpawnSmokePuff(position, scale, color, drift, startAge, kEffectLayerOverlay, true);
}

CFlatSprite* SpawnWindRing(float lifetime, const D3DXVECTOR3& position, float startSize, float endSize, uint32_t color,
                           int32_t layer) {
  // The spin is 0.5–1.0 with a random sign, added to the rotation through FloatAdd. The ring lies
  // oriented on the ground plane and grows from startSize to endSize.
  const float rotation = RandomAngle();
  const float speed = RandomRange(0.5f, 1.0f);
  const float spin = speed * RandomSign();
  CFlatSprite* sprite = AdoptSprite(
      "wind_00", NewFlatSprite(Desc(position, startSize, startSize, rotation, color), lifetime, layer, kUp, true));
  if (!sprite) return nullptr;
  SetSizeTo(sprite, endSize, endSize, SquareRoot);
  SetTrack(&sprite->m_RotationTrack, spin, EaseLinear, FloatAdd);
  SetAlphaEnvelope(sprite, 0.2f, 0.6f);
  return sprite;
}

CMeshEffectPlain* SpawnMeshRing(const char* texture, const D3DXVECTOR3& position, uint32_t columns, float topRadius,
                                float bottomRadius, float repeats, uint32_t color, float lifetime, float width,
                                float height) {
  const float rotation = RandomAngle();
  const EffectMeshDesc desc = MakeMeshDesc(position, D3DXVECTOR3(width, 0.0f, width), rotation, color,
                                           EffectRect(0.0f, 0.0f, repeats, 1.0f));
  // Made without AdoptSprite; on the next line the ring loads its own texture and builds a funnel
  // of columns × 1 cells between the two radii, its texture repeated around it. If either step
  // fails, the ring is deleted here and null is returned.
  CMeshEffectPlain* ring = new (std::nothrow) CMeshEffectPlain(desc, lifetime, kEffectLayerAdd);
  if (!ring) return nullptr;
  if (!ring->LoadTexture(texture) || !ring->m_Grid.MakeFunnel(columns, 1, topRadius, bottomRadius)) {
    delete ring;
    return nullptr;
  }
  ring->m_DepthTest = 1;
  // Transparent at the top edge, solid at the bottom; the alpha track scales both.
  ring->SetAlphaPair(0, 255);
  ring->m_Grid.SetAlphaGradient(0, 255);
  // The mesh starts with a height scale of 0 and goes to (0.7 × width, height, 0.7 × width), so it
  // rises while narrowing by 30%.
  SetTrack(&ring->m_ScaleTrack, D3DXVECTOR3(0.7f * width, height, 0.7f * width), EaseLinear, Vec3Lerp);
  // Turns by kRingTurn over its life, from a random start angle.
  SetTrack(&ring->m_RotationTrack, rotation + kRingTurn, EaseLinear, FloatLerp);
  SetTrack(&ring->m_AlphaTrack, 0.2f, 0.6f, EaseSquare, FloatEnvelope);
  return ring;
}

// ---- CRayBurst -----------------------------------------------------------------------------

CRayBurst::CRayBurst(float duration, float interval, const D3DXVECTOR3& position, float length, float width,
                     uint32_t rgb, bool shrink)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Interval(interval),
      m_Position(position),
      m_Length(length),
      m_Width(width),
      m_Rgb(rgb),
      m_Shrink(shrink ? 1 : 0) {
  // Both ray textures stay loaded while the burst runs, since each ray picks one of the two at
  // random.
  m_Textures.AddTexture("ball_03", true);
  m_Textures.AddTexture("ball_05", true);
}

bool CRayBurst::Update(float dt) {
  // Once the age reaches the duration, the task ends without emitting.
  if (m_Elapsed >= m_Duration) return false;
  const uint32_t count = EmitCount(m_Interval, m_Elapsed, dt);
  for (uint32_t n = 0; n < count; ++n) {
    const char* texture = RandomUInt(2) == 0 ? "ball_03" : "ball_05";
    const float lifetime = RandomRange(0.5f, 0.9f);
    const float rotation = RandomAngle();
    const uint32_t alpha = RandomUIntRange(200, 255);
    const float offset = RandomRange(1.1f, 1.8f);
    const float a = RandomRange(0.5f, 1.0f) * m_Width;
    const float b = RandomRange(0.5f, 1.0f) * m_Length;
    // a and b are the ray's full width and length, and thin is a random fraction of a. Without
    // shrink, a ray starts as (thin, 0) and grows to (a, b) by SquareRoot. With shrink, it starts
    // at (a, b) and collapses to (thin, 0) by EaseCube.
    const float thin = RandomUnit() * a;
    // The pivot below the quad's bottom edge stands the ray off the centre along its axis.
    EffectSpriteDesc desc = MakeSpriteDesc(m_Position, m_Shrink ? D3DXVECTOR2(a, b) : D3DXVECTOR2(thin, 0.0f),
                                           D3DXVECTOR2(0.0f, offset), rotation, WithAlpha(m_Rgb, alpha),
                                           FullTextureRect());
    CEffectSprite* ray = AdoptSprite(texture, NewBillboard(desc, lifetime, kEffectLayerAdd));
    // Counts every attempt, including rays that could not be made.
    ++m_Emitted;
    if (!ray) continue;
    if (m_Shrink) {
      SetSizeTo(ray, thin, 0.0f, EaseCube);
      SetAlphaEnvelope(ray, 0.4f, 1.0f);
    } else {
      SetSizeTo(ray, a, b, SquareRoot);
      SetAlphaEnvelope(ray, 0.0f, 0.6f);
    }
  }
  return true;
}

CRayBurst* CreateRayBurst(float duration, float interval, const D3DXVECTOR3* position, float length, float width,
                          uint32_t rgb, bool shrink) {
  if (!position) return nullptr;
  return new (std::nothrow) CRayBurst(duration, interval, *position, length, width, rgb, shrink);
}

// ---- CSmokeBloom ---------------------------------------------------------------------------

CSmokeBloom::CSmokeBloom(const D3DXVECTOR3& position, float interval, float startAge, float scale, uint32_t color)
    : CEffectTask(kEffectLayerControl, startAge), m_Position(position), m_Interval(interval), m_Scale(scale),
      m_Color(color) {
  m_Textures.AddTexture("smoke_00", true);
}

bool CSmokeBloom::Update(float dt) {
  if (m_Elapsed >= kRunTime) return false;
  const uint32_t count = EmitCount(m_Interval, m_Elapsed, dt);
  const float k = m_Scale;
  // p runs from 0 to 1 over kRunTime. New puffs start p × scale from the centre and leave at
  // (0.7√(1 − p²) + 0.3) × scale. They are braked by 0.25 × scale × p^1.5 and lifted by 0.25 ×
  // scale × p^4. At scale 2 and p 0.5 that is 1 out, speed ≈ 1.81, braking ≈ 0.18 and lift ≈ 0.03.
  const float p = std::min(m_Elapsed, kRunTime) / kRunTime;
  const float spread = p * k;
  const float outward = (std::sqrt(1.0f - p * p) * 0.7f + 0.3f) * k;
  const float braking = 0.25f * k * std::pow(p, 1.5f);
  const D3DXVECTOR3 lift(0.0f, 0.25f * k * p * p * p * p, 0.0f);
  for (uint32_t n = 0; n < count; ++n) {
    const D3DXVECTOR3 d = DirectionFromAngleXZ(RandomAngle());
    const D3DXVECTOR3 start = m_Position + d * spread;
    const D3DXVECTOR3 velocity = d * outward;
    const D3DXVECTOR3 acceleration = lift - d * braking;
    const float w1 = RandomRange(0.6f, 1.0f);
    // Width grows with scale and with the spread so far. At scale 2 and p 0.5 it is (2.4 + 0.25) ×
    // 0.6..1.0 × 0.2..0.3, about 0.32–0.80.
    const float w = w1 * (1.2f * k + 0.25f * spread) * RandomRange(0.2f, 0.3f);
    const float rotation = RandomAngle();
    // The colour's alpha varies by ±20% and is capped at 255; 240 × 1.2 = 288, for example,
    // becomes 255.
    const uint32_t alpha = std::min(255u, (uint32_t)((float)(m_Color >> 24) * RandomRange(0.8f, 1.2f)));
    const float lifetime = RandomRange(0.6f, 0.9f);
    const float turn = RandomRange(-kPi / 4.0f, kPi / 4.0f);
    CEffectSprite* puff = AdoptSprite(
        "smoke_00", NewBillboard(Desc(start, w, w, rotation, WithAlpha(m_Color, alpha)), lifetime, kEffectLayerOverlay));
    // Counts attempts, including puffs that could not be made.
    ++m_Emitted;
    if (!puff) continue;
    puff->m_DepthTest = 1;
    SetTrack(&puff->m_PositionTrack, velocity, acceleration, EaseLinear, Vec3Ballistic);
    SetSizeTo(puff, 2.4f * w, 2.4f * w, EaseLinear);
    SetTrack(&puff->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
    SetAlphaEnvelope(puff, 0.2f, 0.7f);
  }
  return true;
}

CSmokeBloom* CreateSmokeBloom(const D3DXVECTOR3* position, float scale, uint32_t color, bool preAged) {
  if (!position) return nullptr;
  // The pre-aged form emits every 0.012 s instead of every 0.016 s and passes a start age of 0.2
  // to the task.
  return new (std::nothrow)
      CSmokeBloom(*position, preAged ? 0.012f : 0.016f, preAged ? 0.2f : 0.0f, scale, color);
}

// ---- CWindRingEmitter ----------------------------------------------------------------------

CWindRingEmitter::CWindRingEmitter(const D3DXVECTOR3& position, float size, uint32_t color)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Size(size), m_Color(color) {
  m_Textures.AddTexture("wind_00", true);
}

bool CWindRingEmitter::Update(float dt) {
  const uint32_t count = EmitCount(0.1f, m_Elapsed, dt);
  // The quota of four holds across steps. A long step that makes EmitCount large still stops at
  // the fourth ring, and the task ends once four have been made.
  for (uint32_t n = 0; n < count && m_Emitted < 4; ++n, ++m_Emitted) {
    const float lifetime = RandomRange(1.4f, 1.8f);
    // Each ring grows from 0.2 × m to m, where m is 0.8–1.2 × m_Size.
    const float m = RandomRange(0.8f, 1.2f) * m_Size;
    SpawnWindRing(lifetime, m_Position, 0.2f * m, m, m_Color, kEffectLayerOverlay);
  }
  return m_Emitted < 4;
}

// ---- CWindFloor ----------------------------------------------------------------------------

CWindFloor::CWindFloor(const D3DXVECTOR3& position, float size, uint32_t color, int32_t layer)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Size(size), m_Color(color), m_SpriteLayer(layer) {
  m_Textures.AddTexture("wind_00", true);
}

bool CWindFloor::Update(float dt) {
  const uint32_t count = EmitCount(0.15f, m_Elapsed, dt);
  // Up to eight sprites at a 0.15 s interval. The count includes any that could not be made, so a
  // failed one is not retried.
  for (uint32_t n = 0; n < count && m_Emitted < 8; ++n, ++m_Emitted) {
    const float lifetime = RandomRange(1.6f, 2.0f);
    const float rotation = RandomAngle();
    const float size = RandomRange(0.8f, 1.2f) * m_Size;
    const float speed = RandomRange(0.5f, 1.0f);
    const float spin = speed * RandomSign();
    // Starts at zero size on the caller's layer and grows to 0.8–1.2 × m_Size, spinning at 0.5–1.0
    // in a random direction.
    CFlatSprite* sprite = AdoptSprite(
        "wind_00", NewFlatSprite(Desc(m_Position, 0.0f, 0.0f, rotation, m_Color), lifetime, m_SpriteLayer, kUp, true));
    if (!sprite) continue;
    SetSizeTo(sprite, size, size, SquareRoot);
    SetTrack(&sprite->m_RotationTrack, spin, EaseLinear, FloatAdd);
    SetAlphaEnvelope(sprite, 0.2f, 0.6f);
  }
  return m_Emitted < 8;
}

CWindFloor* CreateWindFloor(const D3DXVECTOR3* position, float size, uint32_t color, int32_t layer) {
  if (!position) return nullptr;
  return new (std::nothrow) CWindFloor(*position, size, color, layer);
}

// ---- CWhirlwind ----------------------------------------------------------------------------

CWhirlwind::CWhirlwind(const D3DXVECTOR3& position, uint32_t color, int32_t layer)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Color(color), m_SpriteLayer(layer) {
  m_Textures.AddTexture("wind_00", true);
}

bool CWhirlwind::Update(float dt) {
  const uint32_t count = EmitCount(0.03f, m_Elapsed, dt);
  for (uint32_t n = 0; n < count && m_Emitted < kRings; ++n) {
    // Raised before k is taken, so k runs from 1/kRings for the first ring to 1 for the last.
    ++m_Emitted;
    const float k = (float)m_Emitted / (float)kRings;
    // Later rings live longer, grow larger and sit higher. At k 1 the life is 1.2–1.6 s, the size
    // 7–12.6 and the height 12. At k 0.5 they are 0.9–1.2 s, 3.25–5.85 and about 6.89.
    const float lifetime = (k + 1.0f) * RandomRange(1.2f, 1.6f) * 0.5f;
    const float size = (k * k + 0.4f) * RandomRange(5.0f, 9.0f);
    const float height = 12.0f * std::pow(k, 0.8f);
    // Elevation tips from π/2 by up to 0.3π × k.
    const float elevation = kPi / 2.0f - RandomRange(0.0f, 0.3f * kPi * k);
    // Low rings open wide toward the camera, high ones lean further about.
    const float base = 3.0f * kPi / 2.0f - CD3DXInfo::Instance()->GetCameraAngles().x;
    // The azimuth spreads by ±(1 − k) radians around the base, so the last ring lies exactly at
    // the base.
    const float azimuth = RandomRange(base - (1.0f - k), base + (1.0f - k));
    const D3DXVECTOR3 normal = DirectionFromAngles(azimuth, elevation);
    const float rotation = RandomAngle();
    const float speed = RandomRange(1.6f, 2.4f);
    const float spin = speed * RandomSign();
    CFlatSprite* ring =
        AdoptSprite("wind_00", NewFlatSprite(Desc(m_Position + D3DXVECTOR3(0.0f, height, 0.0f), 0.0f, 0.0f, rotation,
                                                  m_Color),
                                             lifetime, m_SpriteLayer, normal, true));
    if (!ring) continue;
    SetSizeTo(ring, size, size, EaseRoot4);
    SetTrack(&ring->m_RotationTrack, spin, EaseLinear, FloatAdd);
    SetAlphaEnvelope(ring, 0.4f, 0.6f);
  }
  return m_Emitted < kRings;
}

CWhirlwind* CreateWhirlwind(const D3DXVECTOR3* position, uint32_t color, int32_t layer) {
  if (!position) return nullptr;
  return new (std::nothrow) CWhirlwind(*position, color, layer);
}

// ---- CExplosionCloud -----------------------------------------------------------------------

CExplosionCloud::CExplosionCloud(float duration, const D3DXVECTOR3& position, float scale, float startRadius,
                                 float endRadius, bool sphere, uint32_t rgb)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Position(position),
      m_Scale(scale),
      m_StartRadius(startRadius),
      m_EndRadius(endRadius),
      m_Sphere(sphere ? 1 : 0),
      m_Rgb(rgb) {
  m_Textures.AddTexture("explo_00", true);
}

bool CExplosionCloud::Update(float dt) {
  if (m_Elapsed >= m_Duration) return false;
  // Flat clouds emit at a 0.1 s interval, spheres at 0.05 s.
  const float interval = m_Sphere ? 0.05f : 0.1f;
  const uint32_t count = EmitCount(interval, m_Elapsed, dt);
  // Emission i of this step is placed i intervals after the step's start, m_Elapsed − dt.
  for (uint32_t i = 0; i < count; ++i) {
    // Each emission of a long step sits at its own moment of the widening.
    const float moment = (float)i * interval + (m_Elapsed - dt);
    // The radius widens linearly over the duration: from 3.15 to 8.75 over 1 s it is 5.95 at
    // moment 0.5.
    const float radius = m_StartRadius + moment / m_Duration * (m_EndRadius - m_StartRadius);
    for (int p = 0; p < 4; ++p) {
      // Four puffs per emission, in a random direction in space for a sphere and in the XZ plane
      // otherwise, each 0.8–1.2 × radius out.
      const D3DXVECTOR3 direction = m_Sphere ? RandomDirection() : RandomDirectionXZ();
      const D3DXVECTOR3 offset = direction * (RandomRange(0.8f, 1.2f) * radius);
      const uint32_t alpha = RandomUIntRange(100, 200);
      const float rotation = RandomAngle();
      const float lifetime = RandomRange(0.6f, 0.9f);
      // Each puff drifts up by 0–0.4 × scale over its life, added to its position, while growing
      // from 0 to 0.7–1.4 × scale.
      const D3DXVECTOR3 rise(0.0f, RandomRange(0.0f, 0.4f * m_Scale), 0.0f);
      const float size = RandomRange(0.7f, 1.4f) * m_Scale;
      CEffectSprite* puff = AdoptSprite(
          "explo_00", NewBillboard(Desc(m_Position + offset, 0.0f, 0.0f, rotation, WithAlpha(m_Rgb, alpha)), lifetime,
                                   kEffectLayerAdd));
      // Counts attempts, including puffs that could not be made.
      ++m_Emitted;
      if (!puff) continue;
      HideUntilUpdated(puff);
      puff->m_DepthTest = 1;
      SetTrack(&puff->m_PositionTrack, rise, EaseLinear, Vec3Add);
      SetSizeTo(puff, size, size, EaseRoot4);
      SetAlphaEnvelope(puff, 0.0f, 0.6f);
    }
  }
  return true;
}

CExplosionCloud* CreateExplosionCloud(float duration, const D3DXVECTOR3* position, float scale, float startRadius,
                                      float endRadius, bool sphere, uint32_t rgb) {
  if (!position) return nullptr;
  return new (std::nothrow) CExplosionCloud(duration, *position, scale, startRadius, endRadius, sphere, rgb);
}

CExplosionCloud* CreateExplosionCloudRed(float duration, const D3DXVECTOR3* position, float scale, float startRadius,
                                         float endRadius, bool sphere) {
  // This colour's top byte is 0, but WithAlpha replaces it with each puff's own alpha, so only the
  // low 24 bits matter.
  return CreateExplosionCloud(duration, position, scale, startRadius, endRadius, sphere, 0xC85032u);
}

// ---- CDiscBurst ----------------------------------------------------------------------------

CDiscBurst::CDiscBurst(float lifetimeFactor, const D3DXVECTOR3& position, float size, float aspect, uint32_t color,
                       uint32_t count, bool spin)
    : CEffectTask(kEffectLayerControl),
      m_LifetimeFactor(lifetimeFactor),
      m_Position(position),
      m_Size(size),
      m_Aspect(aspect),
      m_Color(color),
      m_Count(count),
      m_Spin(spin ? 1 : 0) {
  m_Textures.AddTexture("circle_02", true);
}

bool CDiscBurst::Update(float dt) {
  const uint32_t count = EmitCount(0.01f, m_Elapsed, dt);
  // Up to m_Count discs at a 0.01 s interval; the count includes discs that could not be made.
  for (uint32_t n = 0; n < count && m_Emitted < m_Count; ++n, ++m_Emitted) {
    const float lifetime = RandomRange(0.8f, 1.2f) * m_LifetimeFactor;
    const float rotation = RandomAngle();
    const float w = RandomRange(1.4f, 2.8f) * m_Size;
    // Height w is 1.4–2.8 × size and width is 0.8–1.2 × aspect × w; size 1 with aspect 0.5 gives
    // widths of 0.56–1.68.
    const float width = RandomRange(0.8f, 1.2f) * m_Aspect * w;
    CEffectSprite* disc = AdoptSprite(
        "circle_02", NewBillboard(Desc(m_Position, 0.0f, 0.0f, rotation, m_Color), lifetime, kEffectLayerAdd));
    if (!disc) continue;
    SetSizeTo(disc, width, w, EaseRoot4);
    SetAlphaEnvelope(disc, 0.0f, 0.6f);
    // With spin set, a rate of −0.2..0.2 is added to the rotation through FloatAdd.
    if (m_Spin) SetTrack(&disc->m_RotationTrack, RandomRange(-0.2f, 0.2f), EaseLinear, FloatAdd);
  }
  return m_Emitted < m_Count;
}

CDiscBurst* CreateDiscBurst(float lifetimeFactor, const D3DXVECTOR3* position, float size, float aspect,
                            uint32_t color, uint32_t count, bool spin) {
  if (!position) return nullptr;
  return new (std::nothrow) CDiscBurst(lifetimeFactor, *position, size, aspect, color, count, spin);
}
