/*
 * Builds a set of one-shot spell effects from sprites, meshes, light flashes, camera shakes and
 * sounds. Each effect is a control-layer task. Its constructor registers textures and fires the
 * instant parts. Its Update, called with the frame time, spawns sprites at fixed intervals via
 * EmitCount against m_Elapsed and returns true until its own time limit or count is reached; some
 * return false on their first call. Spawned sprites go to AdoptSprite and are animated by tracks
 * set with SetTrack, and no task keeps a pointer to them. Some tasks step through phases by
 * resetting m_Elapsed, and the Create functions at the end check the position pointer, choose
 * constants and may chain several tasks.
 */
#include "effects/magic_effects.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/coloured_bursts.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/mesh_effect.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"
#include "effects/screen_ripple_flash.h"
#include "effects/smoke_field_effects.h"
#include "effects/summon_cut_in.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegree = kPi / 180.0f;
const D3DXVECTOR3 kUp(0.0f, 1.0f, 0.0f);

// Replaces the top byte with the low 8 bits of alpha, so WithAlpha(0xC85032, 130) gives 0x82C85032
// and an alpha of 300 wraps to 44.
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

// The top byte of color is forced to 0xFF, so a caller's alpha never dims the light; only the RGB
// part and the radius shape it.
void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(color | 0xFF000000u);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

float RandomAngle() { return RandomRange(0.0f, kTwoPi); }
// +1 or -1, one draw.
float RandomSign() { return RandomUInt(2) == 0 ? 1.0f : -1.0f; }

// Used as an easing curve that starts fast: 0.25 maps to 0.5, while 0 and 1 map to themselves.
float EaseSquareRoot(float x) { return SquareRoot(x); }

// Every sprite made through this helper samples the whole texture.
EffectSpriteDesc Desc(const D3DXVECTOR3& position, float width, float height, float rotation, uint32_t color) {
  return MakeSpriteDesc(position, D3DXVECTOR2(width, height), rotation, color, FullTextureRect());
}

// The nothrow allocation can give null, and that pointer goes to AdoptSprite unchanged; callers
// test the returned pointer before setting tracks.
CEffectSprite* Billboard(const char* texture, const EffectSpriteDesc& desc, float lifetime, int32_t layer) {
  return AdoptSprite(texture, new (std::nothrow) CEffectSprite(desc, lifetime, layer));
}

CTrailSprite* Trail(const char* texture, const EffectSpriteDesc& desc, float lifetime, int32_t layer) {
  return AdoptSprite(texture, new (std::nothrow) CTrailSprite(desc, lifetime, layer));
}

// A flat sprite in the plane of the normal; orient stands its own spin on the normal.
CFlatSprite* Flat(const char* texture, const EffectSpriteDesc& desc, float lifetime, int32_t layer,
                  const D3DXVECTOR3& normal, bool orient) {
  // The axis and orient flag are set before adoption, so the sprite is complete when AdoptSprite
  // receives it.
  CFlatSprite* sprite = new (std::nothrow) CFlatSprite(desc, lifetime, layer);
  if (sprite) {
    sprite->m_Axis = normal;
    sprite->m_Orient = orient ? 1 : 0;
  }
  return AdoptSprite(texture, sprite);
}

// The size track moves from the description's starting size to this size over the lifetime.
void SizeTo(CEffectSprite* sprite, float width, float height, EffectEase ease) {
  SetTrack(&sprite->m_SizeTrack, D3DXVECTOR2(width, height), ease, Vec2Lerp);
}
// Rise and fall are the two envelope points passed to FloatEnvelope, as fractions of the lifetime.
void AlphaEnvelope(CEffectSprite* sprite, float rise, float fall) {
  SetTrack(&sprite->m_AlphaTrack, rise, fall, EaseLinear, FloatEnvelope);
}
// The drawn alpha stays 0 until the first update sets it from the track.
void HideUntilUpdated(CEffectSprite* sprite) { sprite->m_Cur.color &= 0x00FFFFFFu; }

// The normal of a ring turned toward the camera: about Y by the camera's yaw, about the
// camera's side axis by its pitch and the tilt, and rolled.
D3DXVECTOR3 CameraFacingNormal(float tilt, float roll) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  const D3DXVECTOR3& angles = info->GetCameraAngles();
  D3DXVECTOR3 side = info->GetRight();
  // A near-zero right vector would make a degenerate rotation axis, so world X is used in its
  // place.
  if (D3DXVec3Length(&side) < 0.000001f) side = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  D3DXQUATERNION yaw, pitch, q;
  D3DXQuaternionRotationAxis(&yaw, &kUp, angles.x);
  D3DXQuaternionRotationAxis(&pitch, &side, angles.y + tilt);
  // Yaw and pitch are combined into one rotation, then applied after the roll, which turns world
  // up about Z before the camera turn.
  D3DXQuaternionMultiply(&q, &yaw, &pitch);
  D3DXMATRIX rollMatrix, turn;
  D3DXMatrixRotationZ(&rollMatrix, roll);
  D3DXMatrixRotationQuaternion(&turn, &q);
  D3DXVECTOR3 normal;
  D3DXVec3TransformNormal(&normal, &kUp, &rollMatrix);
  D3DXVec3TransformNormal(&normal, &normal, &turn);
  return normal;
}

// The texture-rectangle track of the bubbles: the four frames of a 2 x 2 sheet played once over
// the lifetime with the track's easing, the last frame held.
void SheetFramesHeld(EffectRect* out, const EffectRect&, float time, float life, EffectEase ease, const EffectRect&,
                     const EffectRect&) {
  EffectFrameAnim anim(life, 2, ease);
  anim.mode = EffectFrameAnim::kHold;
  anim.GetRect(out, time);
}

// A helix point of the sparkle rain and the ball burst at progress x: radius 3.5 sin(pi x),
// six turns, height 7x - 3.5.
D3DXVECTOR3 HelixRing(float x, float extraAngle) {
  // At x = 0.5 the radius is 3.5 and the angle is 6 pi, giving (3.5, 0, 0) at height 0; at x = 0
  // and x = 1 the radius is 0, so each helix starts and ends on the axis.
  const float r = 3.5f * std::sin(kPi * x);
  const float angle = 12.0f * kPi * x + extraAngle;
  return D3DXVECTOR3(std::cos(angle) * r, 0.0f, std::sin(angle) * r);
}
float HelixHeight(float x) { return 7.0f * x - 3.5f; }

// A null position returns null before any constructor runs, so none of the effect's flashes,
// shakes or sounds happen.
template <class Effect, class... Args>
Effect* Make(const D3DXVECTOR3* position, Args... args) {
  if (!position) return nullptr;
  return new (std::nothrow) Effect(*position, args...);
}

// How far the orbiting rings' normals lean toward the viewer, and how much they grow.
constexpr float kOrbitLean = 0.5f;
constexpr float kOrbitGrowth = 1.5f;
// How far the storm's wind sprites lean toward the camera (their normals' y is 36 to 60).
constexpr float kStormLean = 6.0f;

}  // namespace

// ---- sprites of their own ------------------------------------------------------------------

COrbitingRing::COrbitingRing(const EffectSpriteDesc& desc, float lifetime, int32_t layer, float orbitRadius,
                             float startAngle)
    : CFlatSprite(desc, lifetime, layer), m_Centre(desc.position), m_OrbitRadius(orbitRadius), m_StartAngle(startAngle) {
  // The ring spins about its own normal, starting from world up until the first update leans it.
  m_Orient = 1;
  m_Axis = kUp;
}

bool COrbitingRing::Update(float dt) {
  if (!CFlatSprite::Update(dt)) return false;
  // The orbit advances pi radians per second of elapsed time, half a turn a second, from the start
  // angle.
  const float angle = m_StartAngle + kPi * m_Elapsed;
  m_Cur.position = m_Centre + DirectionFromAngleXZ(angle) * m_OrbitRadius;
  // The normal is world up minus half the view direction; for a view of (0, 0, 1) that is (0, 1,
  // -0.5), about (0, 0.894, -0.447) after normalising.
  D3DXVECTOR3 lean = kUp - CD3DXInfo::Instance()->GetViewDirection() * kOrbitLean;
  D3DXVec3Normalize(&m_Axis, &lean);
  return true;
}

CCirclingSprite::CCirclingSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer, float radius,
                                 float speed, float startAngle)
    : CEffectSprite(desc, lifetime, layer),
      m_Centre(desc.position),
      m_Radius(radius),
      m_Speed(speed),
      m_StartAngle(startAngle) {
  // Both the current and the initial position are put on the circle, so the sprite is drawn there
  // even before its first update.
  m_Cur.position = m_Init.position = m_Centre + DirectionFromAngleXZ(startAngle) * radius;
}

bool CCirclingSprite::Update(float dt) {
  if (!CEffectSprite::Update(dt)) return false;
  // The base update's tracks run first; this line then overwrites the position, so any position
  // track on this sprite has no visible effect.
  m_Cur.position = m_Centre + DirectionFromAngleXZ(m_StartAngle + m_Speed * m_Elapsed) * m_Radius;
  return true;
}

// ---- spawners ------------------------------------------------------------------------------

CEffectSprite* SpawnFireSmokePuff(const D3DXVECTOR3& position, float scale, uint32_t color, uint32_t endColor,
                                  const D3DXVECTOR3* drift) {
  // Only the colour and alpha are changed here; motion and size come from the column puff itself.
  CEffectSprite* puff = SpawnSmokeColumnPuffOnLayer(position, scale, color, drift, kEffectLayerOverlay);
  if (!puff) return nullptr;
  // The puff's colour moves from color to endColor over its life.
  SetTrack(&puff->m_ColorTrack, EffectColorFromArgb(endColor), EaseLinear, ColorLerp);
  AlphaEnvelope(puff, 0.6f, 0.6f);
  return puff;
}

CEffectSprite* SpawnCrossFlare(float lifetime, const D3DXVECTOR3& position, float size, float angle, uint32_t color) {
  CEffectSprite* cross = Billboard("cross_01", Desc(position, 0.0f, 0.0f, angle, color), lifetime, kEffectLayerAdd);
  if (cross) {
    SizeTo(cross, size, size, EaseSinPi);
    AlphaEnvelope(cross, 0.4f, 0.6f);
  }
  // The ring gets a third of the cross's alpha: for 0xC8FFFFFF, 200 / 3 = 66 gives 0x42FFFFFF.
  const uint32_t faint = WithAlpha(color, (color >> 24) / 3);
  CEffectSprite* ring =
      Billboard("circle_01", Desc(position, 0.3f * size, 0.3f * size, 0.0f, faint), lifetime, kEffectLayerAdd);
  // When the ring fails the cross is returned, which may be null; when both succeed only the ring
  // is returned.
  if (!ring) return cross;
  SizeTo(ring, 0.4f * size, 0.4f * size, EaseSinPi);
  AlphaEnvelope(ring, 0.4f, 0.6f);
  return ring;
}

CEffectSprite* SpawnRainLayer(float lifetime, float scroll, float tiling, float startAngle, float endAngle,
                              uint32_t color) {
  // The sprite is centred on the screen in screen coordinates, at the half-width and half-height.
  const CD3DXInfo* info = CD3DXInfo::Instance();
  const float hw = info->GetHalfWidth(), hh = info->GetHalfHeight();
  // Large enough to cover the screen at any angle.
  const float half = 1.41421356f * std::max(hw, hh);
  // The texture rectangle runs 0 to tiling in both directions, so the rain texture repeats tiling
  // times across the quad.
  auto* rain = new (std::nothrow) CScreenSprite(
      MakeSpriteDesc(D3DXVECTOR3(hw, hh, 0.0f), D3DXVECTOR2(half, half), startAngle, color,
                     EffectRect(0.0f, 0.0f, tiling, tiling)),
      lifetime, kEffectLayerAdd);
  // The extra tracks are set only after AdoptSprite has accepted the sprite.
  if (!AdoptSprite("rain", rain)) return nullptr;
  SetTrack(&rain->m_RotationTrack, endAngle, EaseLinear, FloatLerp);
  AlphaEnvelope(rain, 0.3f, 0.7f);
  // ColorAdd adds scroll to the second and fourth rectangle values over the lifetime, which slides
  // the tiled texture along one axis while the quad turns from startAngle to endAngle.
  SetTrack(&rain->m_RectTrack, EffectRect(0.0f, scroll, 0.0f, scroll), EaseLinear, ColorAdd);
  return rain;
}

CEffectSprite* SpawnStormLeaf(float lifetime, const D3DXVECTOR3& centre, float radius, float speed) {
  const float s = RandomRange(0.5f, 1.0f);
  // Height is the width plus up to 1, so a leaf is never shorter than it is wide.
  const float height = s + RandomRange(0.0f, 1.0f);
  const float rotation = RandomAngle();
  const uint32_t alpha = RandomUIntRange(100, 200);
  const uint32_t rgb = RandomUInt(2) == 0 ? 0xC89664u : 0xFFFFFFu;
  const float startAngle = RandomAngle();
  const float spin = RandomRange(kPi, kTwoPi);
  // The leaf orbits centre through CCirclingSprite and also spins about its own centre by a
  // further pi to 2 pi.
  auto* leaf = new (std::nothrow) CCirclingSprite(Desc(centre, s, height, rotation, WithAlpha(rgb, alpha)), lifetime,
                                                   kEffectLayerOverlay, radius, speed, startAngle);
  if (!AdoptSprite("leaf00", leaf)) return nullptr;
  SetTrack(&leaf->m_RotationTrack, spin, EaseLinear, FloatAdd);
  AlphaEnvelope(leaf, 0.2f, 0.9f);
  return leaf;
}

// ---- CBlastMark (id 2) ---------------------------------------------------------------------

CBlastMark::CBlastMark(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position) {
  // The textures are registered first, so the sprites created below and in Update use names
  // already in the task's list.
  for (const char* name : {"smoke_00", "circle_02", "circle_11", "wind_00"}) m_Textures.AddTexture(name, true);
  // The scorch mark darkens the ground.
  CFlatSprite* mark = Flat("circle_02", Desc(position, 0.0f, 0.0f, 0.0f, 0xA0FFFFFFu), 2.0f, kEffectLayerDarken, kUp,
                           false);
  if (mark) {
    SizeTo(mark, 10.0f, 10.0f, EaseSquareRoot);
    AlphaEnvelope(mark, 0.0f, 0.7f);
  }
  // This flash fades in over 0.5 s, holds 1.1 s, fades out over 0.5 s and reaches 12 units.
  Flash(0.5f, 1.1f, 0.5f, position, 0xFFC85032u, 12.0f);
  ShakeCameraScaled(2.0, 0.5f);
  // Only the instance flagged last plays the sounds, so several blasts created together do not
  // stack the same sound.
  if (last) {
    PlaySe("ef063", 100);
    PlaySe("ef064", 100);
  }
}

bool CBlastMark::Update(float dt) {
  // One ring per 0.1 s, capped at four by m_Rings, which counts across frames.
  for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0 && m_Rings < 4; --n, ++m_Rings) {
    const float lifetime = RandomRange(1.4f, 1.8f);
    // m is 8 to 12 and is passed as 0.2 m and m, so the ring's two sizes keep a one-to-five ratio.
    const float m = RandomRange(0.8f, 1.2f) * 10.0f;
    SpawnWindRing(lifetime, m_Position, 0.2f * m, m, 0x64C85032u, kEffectLayerAdd);
  }
  // The ripple, 6.5 units above the blast, is tied to the 0.7 s mark through IsTimeReached.
  if (IsTimeReached(0.7f, m_Elapsed, dt)) {
    const D3DXVECTOR3 above = m_Position + D3DXVECTOR3(0.0f, 6.5f, 0.0f);
    CreateRipple(1.7f, &above, 7.0f, 200, true);
  }
  // The smoke column runs for the first 1.2 s, one puff per 0.015 s, one unit below the centre.
  if (m_Elapsed < 1.2f) {
    for (uint32_t n = EmitCount(0.015f, m_Elapsed, dt); n > 0; --n)
      SpawnSmokeColumnPuff(m_Position - D3DXVECTOR3(0.0f, 1.0f, 0.0f), 2.0f,
                           WithAlpha(0xC85032u, RandomUIntRange(100, 160)), nullptr);
  }
  // From 0.5 s on, fire puffs 4 units up move from the colour to the same alpha with zero RGB.
  if (m_Elapsed > 0.5f) {
    for (uint32_t n = EmitCount(0.03f, m_Elapsed, dt); n > 0; --n) {
      const uint32_t alpha = RandomUIntRange(100, 160);
      SpawnFireSmokePuff(m_Position + D3DXVECTOR3(0.0f, 4.0f, 0.0f), 2.5f, WithAlpha(0xC85032u, alpha),
                         WithAlpha(0u, alpha), nullptr);
    }
  }
  // The task runs 1.7 s, matching the ripple's start at 0.7 s plus its 1.7 argument only in part;
  // the puffs already spawned outlive the task.
  return m_Elapsed < 1.7f;
}

// ---- CWindBurst (id 14) --------------------------------------------------------------------

CWindBurst::CWindBurst(const D3DXVECTOR3& position, float size, uint32_t color, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Size(size), m_Color(color) {
  m_Textures.AddTexture("wind_00", true);
  m_Textures.AddTexture("smoke_00", true);
  // Twenty puffs start up to 2 units out along random directions and drift further along the same
  // direction at 2.5 to 5 units a second.
  for (int i = 0; i < 20; ++i) {
    const D3DXVECTOR3 d = RandomDirection();
    const D3DXVECTOR3 start = position + d * RandomRange(0.0f, 2.0f);
    const D3DXVECTOR3 drift = d * RandomRange(2.5f, 5.0f);
    const float scale = 2.0f * RandomRange(0.8f, 1.6f);
    SpawnSmokePuffLayer(start, scale, WithAlpha(0xFFFFFFu, RandomUIntRange(60, 90)), &drift, kEffectLayerOverlay);
  }
  CreateRayBurst(0.1f, 0.015f, &m_Position, 7.0f, 0.2f, 0x286408u, false);
  Flash(0.3f, 0.5f, 0.5f, position, 0xFF78FA64u, 12.0f);
  ShakeCameraScaled(1.2, 0.5f);
  if (last) {
    PlaySe("ef810", 100);
    PlaySe("ef061", 100);
  }
}

bool CWindBurst::Update(float dt) {
  // Rings come one per 0.02 s until kRings have been made; m_Rings carries the count between
  // frames.
  for (uint32_t n = EmitCount(0.02f, m_Elapsed, dt); n > 0 && m_Rings < kRings; --n, ++m_Rings) {
    // Tilt and roll are kept within plus or minus 45 degrees, so the rings stay roughly facing the
    // camera.
    const float tilt = RandomRange(-kPi / 4.0f, kPi / 4.0f);
    const float roll = RandomRange(-kPi / 4.0f, kPi / 4.0f);
    const D3DXVECTOR3 normal = CameraFacingNormal(tilt, roll);
    const float lifetime = RandomRange(0.75f, 1.0f);
    const float rotation = RandomAngle();
    const float size = RandomRange(0.7f, 1.3f) * m_Size;
    const float spinSpeed = RandomRange(kPi, kTwoPi);
    const float spin = spinSpeed * RandomSign();
    CFlatSprite* ring = Flat("wind_00", Desc(m_Position, 0.0f, 0.0f, rotation, m_Color), lifetime, kEffectLayerAdd,
                             normal, true);
    if (!ring) continue;
    // Each ring grows from zero to 0.7 to 1.3 times m_Size; the creator sets m_Size to 10, so 7 to
    // 13 units.
    SizeTo(ring, size, size, EaseRoot4);
    SetTrack(&ring->m_RotationTrack, spin, EaseLinear, FloatAdd);
    AlphaEnvelope(ring, 0.0f, 0.7f);
  }
  // The task ends on the frame the last ring is made, not when the rings fade.
  return m_Rings < kRings;
}

// ---- CTornado (id 15) ----------------------------------------------------------------------

CTornado::CTornado(const D3DXVECTOR3& position, float scale)
    : CEffectTask(kEffectLayerControl),
      m_Position(position),
      m_Top(position + D3DXVECTOR3(0.0f, 12.0f * scale, 0.0f)),
      m_Radius(6.0f * scale),
      m_Height(24.0f * scale) {
  m_Textures.AddTexture("wind_00", true);
  Flash(1.0f, 1.0f, 1.5f, position, 0xFF78FA64u, 24.0f * scale);
  ShakeCameraScaled(3.2, 0.7f * scale);
  PlaySe("ef077b", 100);
  PlaySe("ef121b", 100);
}

bool CTornado::Update(float dt) {
  // Through the constructor the radius is 6 times scale: 6 units, or 9 when the creator passes
  // 1.5.
  const float r = m_Radius;
  for (uint32_t n = EmitCount(0.02f, m_Elapsed, dt); n > 0; --n) {
    // Swirls start at a random height from the base up to one radius.
    const float raise = RandomRange(0.0f, r);
    D3DXVECTOR3 normal = RandomDirectionXZ();
    // Adding 6 to 10 to y makes the normal nearly vertical, so the swirls lie almost flat with a
    // small random tilt.
    normal.y += RandomRange(6.0f, 10.0f);
    D3DXVec3Normalize(&normal, &normal);
    const float rotation = RandomAngle();
    const float size = RandomRange(1.5f, 3.0f) * r;
    const uint32_t alpha = RandomUIntRange(100, 140);
    const float lifetime = RandomRange(1.0f, 1.5f);
    // The turn is scaled by the lifetime, so every swirl spins at pi to 2 pi radians per second
    // whatever its lifetime.
    const float turn = RandomRange(kPi, kTwoPi) * lifetime;
    CFlatSprite* swirl = Flat("wind_00",
                              MakeSpriteDesc(m_Position + D3DXVECTOR3(0.0f, raise, 0.0f), D3DXVECTOR2(size, size),
                                             D3DXVECTOR2(0.25f, -0.25f), rotation, WithAlpha(0xFFFFFFu, alpha),
                                             FullTextureRect()),
                              lifetime, kEffectLayerOverlay, normal, true);
    if (!swirl) continue;
    // The swirl stays invisible until its first update, then shrinks to nothing on a squared curve
    // while it spins.
    HideUntilUpdated(swirl);
    SizeTo(swirl, 0.0f, 0.0f, EaseSquare);
    SetTrack(&swirl->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
    AlphaEnvelope(swirl, 0.3f, 0.7f);
  }
  // The stacked rings start 0.6 s in, one per 0.004 s, and the count in m_Rings limits them to
  // kRings in total.
  if (m_Elapsed >= 0.6f) {
    for (uint32_t n = EmitCount(0.004f, m_Elapsed, dt); n > 0 && m_Rings < kRings; --n, ++m_Rings) {
      // k is the ring's fraction up the column, from 0 for the first ring toward 1 for the last,
      // so rings stack from the base up to m_Height.
      const float k = (float)m_Rings / (float)kRings;
      const D3DXVECTOR3 centre = m_Position + D3DXVECTOR3(0.0f, k * m_Height, 0.0f);
      // Size goes from half the radius at the base toward the full radius at the top, with 10
      // percent random spread.
      const float size = (k + 1.0f) / 2.0f * RandomRange(0.9f, 1.1f) * r;
      // k to the power 0.125 rises steeply near 0, so only the lowest rings orbit close to the
      // axis; higher rings orbit at nearly a fifth of the radius.
      const float orbit = EffectPow(k, 0.125f) * r / 5.0f;
      const uint32_t alpha = RandomUIntRange(140, 180);
      const float lifetime = RandomRange(2.0f, 2.4f);
      const float rotation = RandomAngle();
      // The picture mirrored at random in u and in v.
      const bool mirrorU = RandomUInt(2) != 0, mirrorV = RandomUInt(2) != 0;
      const EffectRect rect(mirrorU ? 1.0f : 0.0f, mirrorV ? 1.0f : 0.0f, mirrorU ? 0.0f : 1.0f, mirrorV ? 0.0f : 1.0f);
      // The start angle 4 pi k gives two full turns from bottom to top, so the stack forms a
      // twisted column.
      auto* ring = new (std::nothrow)
          COrbitingRing(MakeSpriteDesc(centre, D3DXVECTOR2(size, size), rotation, WithAlpha(0xFFFFFFu, alpha), rect),
                        lifetime, kEffectLayerOverlay, orbit, 4.0f * kPi * k);
      if (!AdoptSprite("wind_00", ring)) continue;
      // kOrbitGrowth makes each ring end at one and a half times its starting size.
      SizeTo(ring, kOrbitGrowth * size, kOrbitGrowth * size, EaseSquare);
      SetTrack(&ring->m_RotationTrack, rotation + 3.0f * kPi * lifetime, EaseLinear, FloatLerp);
      AlphaEnvelope(ring, 0.2f, 0.8f);
    }
  }
  // Like the wind burst, the tornado task ends once the last ring is created.
  return m_Rings < kRings;
}

// ---- CCrossBurst (id 19) -------------------------------------------------------------------

CCrossBurst::CCrossBurst(const D3DXVECTOR3& position, uint32_t color, bool last)
    : CEffectTask(kEffectLayerControl),
      m_Position(position),
      m_Rgb(color & 0x00FFFFFFu),
      m_Alpha(color >> 24),
      m_Last(last ? 1 : 0) {
  // The packed colour was split in the initialiser: m_Rgb has zero alpha and m_Alpha holds the top
  // byte, which EmitCross uses as a scale.
  for (const char* name : {"cross_00", "cross_01", "circle_01"}) m_Textures.AddTexture(name, true);
  Flash(1.6f, 1.0f, 1.6f, position, color, 9.0f);
  if (last) PlaySe("ef071", 100);
}

CEffectSprite* CCrossBurst::EmitCross(const D3DXVECTOR3& at, float sign) {
  // The lifetime is 0.5 to 0.8 times 2.2, so 1.1 to 1.76 s.
  const float lifetime = RandomRange(0.5f, 0.8f) * 2.2f;
  const float size = RandomRange(0.4f, 1.0f);
  const float rotation = RandomAngle();
  const float fall = RandomRange(-0.5f, -1.0f);
  const float turn = sign * RandomRange(kPi, kTwoPi);
  // Two divisions by 255 turn the random byte and m_Alpha into a fraction of 1: for m_Alpha 200
  // and a draw of 255 the target alpha is about 0.78.
  const float alpha = (float)RandomUIntRange(128, 255) * (float)m_Alpha / 255.0f / 255.0f;
  // The sprite starts from m_Rgb with alpha 0, and the alpha track then raises it toward alpha
  // with flicker.
  CEffectSprite* cross = Billboard("cross_00", Desc(at, size, size, rotation, m_Rgb), lifetime, kEffectLayerAdd);
  if (!cross) return nullptr;
  cross->m_DepthTest = 1;
  // The cross sinks by a random amount on a squared curve; the top burst replaces this track with
  // a ballistic one.
  SetTrack(&cross->m_PositionTrack, D3DXVECTOR3(0.0f, fall, 0.0f), EaseSquare, Vec3Add);
  SetTrack(&cross->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
  SetTrack(&cross->m_AlphaTrack, alpha, EaseFlicker10, FloatLerp);
  return cross;
}

bool CCrossBurst::Update(float dt) {
  if (m_Phase == 0) {
    // A double spiral rising over 1.6 s, narrowing toward its top.
    const uint32_t count = EmitCount(0.02f, m_Elapsed, dt);
    for (uint32_t i = 0; i < count; ++i) {
      // Each emission is placed back at its own slot, so a long frame still lays the crosses
      // evenly along the spiral; tau is clamped to 1.6 so late slots sit at the top.
      const float tau = std::min(0.02f * (float)i + (m_Elapsed - dt), 1.6f);
      const float f = tau / 1.6f;
      const D3DXVECTOR3 point = m_Position + D3DXVECTOR3(0.0f, 5.0f * f, 0.0f);
      // The radius is 3 (1 - f) to the power 0.25: 3 at the base, about 1.69 at f = 0.9 and 0 at
      // the top, over two turns.
      const D3DXVECTOR3 offset = DirectionFromAngleXZ(4.0f * kPi * f) * (3.0f * EffectPow(1.0f - f, 0.25f));
      EmitCross(point - offset, -1.0f);
      EmitCross(point + offset, 1.0f);
    }
    // The top burst happens on the first frame at or after 1.6 s, once only, because the phase
    // changes below.
    if (m_Elapsed < 1.6f) return true;
    // The burst at the top.
    const D3DXVECTOR3 top = m_Position + D3DXVECTOR3(0.0f, 5.0f, 0.0f);
    // Thirty-two crosses spin in alternating directions, thrown up at 5 to 8 units a second and
    // outward up to 3, under a pull of 10 downward.
    for (int i = 0; i < 32; ++i) {
      CEffectSprite* cross = EmitCross(top, (i & 1) ? 1.0f : -1.0f);
      D3DXVECTOR3 velocity = RandomDirectionXZ();
      velocity *= RandomRange(0.0f, 3.0f);
      velocity.y = RandomRange(5.0f, 8.0f);
      if (cross)
        SetTrack(&cross->m_PositionTrack, velocity, D3DXVECTOR3(0.0f, -10.0f, 0.0f), EaseLinear, Vec3Ballistic);
    }
    // Resetting the elapsed time makes the 0.2 s flare intervals and the 0.8 s end of phase 1
    // count from the burst.
    m_Elapsed = 0.0f;
    m_Phase = 1;
    if (m_Last) PlaySe("ef108", 100);
    return true;
  }
  for (uint32_t n = EmitCount(0.2f, m_Elapsed, dt); n > 0; --n) {
    const float lifetime = RandomRange(1.0f, 1.5f);
    const D3DXVECTOR3 direction = RandomDirection();
    // Flare centres lie 2.1 to 4.5 units from a point 2.5 above the base, in any direction.
    const float distance = RandomRange(0.7f, 1.5f) * 3.0f;
    const D3DXVECTOR3 at = m_Position + D3DXVECTOR3(0.0f, 2.5f, 0.0f) + direction * distance;
    // Each slot adds a smaller and a larger flare at the same spot, both turned 45 degrees.
    SpawnCrossFlare(lifetime, at, RandomRange(0.8f, 1.2f) * 2.0f, kPi / 4.0f, 0xC8FFFFFFu);
    SpawnCrossFlare(lifetime, at, RandomRange(0.8f, 1.2f) * 4.0f, kPi / 4.0f, 0xC8FFFFFFu);
  }
  return m_Elapsed < 0.8f;
}

// ---- CPillarGlow (id 20) -------------------------------------------------------------------

CPillarGlow::CPillarGlow(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position) {
  m_Textures.AddTexture("effect09", true);
  if (last) PlaySe("ef107", 100);
}

bool CPillarGlow::Update(float) {
  // Three funnels are made at once, with end heights 9, 6 and 3 from k = 3, 2 and 1, each with its
  // own random start angle.
  for (int k = 3; k >= 1; --k) {
    const float rotation = RandomAngle();
    const EffectMeshDesc desc = MakeMeshDesc(m_Position, D3DXVECTOR3(3.0f, 0.0f, 3.0f), rotation, 0x506464C8u,
                                             EffectRect(0.0f, 0.0f, 4.0f, 1.0f));
    auto* funnel = new (std::nothrow) CMeshEffectPlain(desc, 2.0f, kEffectLayerAdd);
    if (!funnel) continue;
    // A funnel whose texture or grid cannot be built is deleted here, since it has not been
    // adopted.
    if (!funnel->LoadTexture("effect09") || !funnel->m_Grid.MakeFunnel(16, 1, 1.4f, 1.0f)) {
      delete funnel;
      continue;
    }
    // Transparent at the top, solid at the bottom; the alpha track scales both rows.
    funnel->SetAlphaPair(0, 255);
    funnel->m_Grid.SetAlphaGradient(0, 255);
    funnel->m_DepthTest = 1;
    // The scale track moves from the description's (3, 0, 3) to a height of 3 k, so each funnel
    // grows upward from a flat ring.
    SetTrack(&funnel->m_ScaleTrack, D3DXVECTOR3(3.0f, 3.0f * (float)k, 3.0f), EaseLinear, Vec3Lerp);
    SetTrack(&funnel->m_RotationTrack, rotation + kPi / 20.0f, EaseLinear, FloatLerp);
    SetTrack(&funnel->m_AlphaTrack, 0.2f, 0.6f, EaseSquare, FloatEnvelope);
  }
  // Returning false on the first update makes the task a single spawn; the funnels live on for
  // their 2 s lifetime.
  return false;
}

// ---- CSparkFountain (id 21) ----------------------------------------------------------------

CSparkFountain::CSparkFountain(const D3DXVECTOR3& position, uint32_t color, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Color(color) {
  for (const char* name : {"cross_00", "ball_03", "ball_05"}) m_Textures.AddTexture(name, true);
  if (last) PlaySe("ef106", 100);
}

bool CSparkFountain::Update(float dt) {
  for (uint32_t n = EmitCount(0.2f, m_Elapsed, dt); n > 0; --n) {
    for (const char* texture : {"ball_05", "ball_03"}) {
      const float lifetime = RandomRange(0.6f, 1.0f);
      const float scale = RandomRange(0.75f, 1.5f);
      D3DXVECTOR3 offset = RandomDirectionXZ() * 3.0f;
      offset.y += RandomRange(0.75f, 2.25f);
      const D3DXVECTOR3 velocity(0.0f, RandomRange(0.6f, 1.2f) * 4.5f, 0.0f);
      CEffectSprite* streak =
          SpawnRisingStreak(texture, lifetime, m_Position + offset, scale, m_Color, kEffectLayerAdd, &velocity);
      if (streak) streak->m_DepthTest = 1;
    }
    const float lifetime = RandomRange(1.0f, 1.4f);
    D3DXVECTOR3 offset = RandomDirection() * 6.0f;
    offset.y *= 0.5f;
    const float size = RandomRange(0.6f, 1.2f);
    const float rotation = RandomAngle();
    const float rise = RandomRange(3.0f, 6.0f);
    const float turnAngle = RandomRange(kPi / 4.0f, kPi / 2.0f);
    const float turn = turnAngle * RandomSign();
    CTrailSprite* cross =
        Trail("cross_00", Desc(m_Position + offset, size, size, rotation, 0x80FFFFFFu), lifetime, kEffectLayerAdd);
    if (!cross) continue;
    cross->m_CopyLifetime = lifetime / 3.0f;
    cross->m_DepthTest = 1;
    SetTrack(&cross->m_PositionTrack, D3DXVECTOR3(0.0f, rise, 0.0f), EaseSquare, Vec3Add);
    SizeTo(cross, 0.0f, 0.0f, EaseLinear);
    SetTrack(&cross->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
    AlphaEnvelope(cross, 0.4f, 0.6f);
  }
  return m_Elapsed < 2.0f;
}

// ---- CMagicCircle (ids 25, 26) -------------------------------------------------------------

CMagicCircle::CMagicCircle(const D3DXVECTOR3& position, uint32_t mode, uint32_t color1, uint32_t color2,
                           uint32_t color3, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Mode(mode), m_Colors{color1, color2, color3} {
  m_Textures.AddTexture("magic_01", true);
  m_Textures.AddTexture("magic_02", true);
  // Mode 0 fades in faster, 0.3 s against 0.6 s; both flashes reach 12.6 units.
  if (mode == 0)
    Flash(0.3f, 1.3f, 0.7f, position, color1, 12.6f);
  else
    Flash(0.6f, 1.0f, 0.7f, position, color1, 12.6f);
  if (last) {
    PlaySe(mode == 0 ? "ef096b" : "ef099b", 100);
    PlaySe(mode == 0 ? "ef046" : "ef045", 100);
  }
}

bool CMagicCircle::Update(float) {
  // Mode 0 shrinks from 7 to 2.1 with a turn that starts fast; mode 1 grows with one that ends
  // fast.
  const bool shrink = m_Mode == 0;
  // Shrink mode: trails go from 7 to 2.1 x 0.8 = 1.68 and the glow to 2.1. Grow mode: trails go
  // from 2.1 to 7 x 1.1 = 7.7 and the glow to 7.
  const float a = shrink ? 7.0f : 2.1f, b = shrink ? 2.1f : 7.0f, c = shrink ? 0.8f : 1.1f;
  const EffectEase turn = shrink ? EaseRoot8 : EaseCube;
  // The three sprites share the start size and the three turns of 6 pi; they differ in colour,
  // layer, end size and emit interval.
  CTrailSprite* outer = Trail("magic_01", Desc(m_Position, a, a, 0.0f, m_Colors[2]), 1.12f, kEffectLayerAdd);
  if (outer) {
    outer->m_EmitInterval = 0.1f;
    SizeTo(outer, b * c, b * c, EaseLinear);
    SetTrack(&outer->m_RotationTrack, 6.0f * kPi, turn, FloatLerp);
    AlphaEnvelope(outer, 0.2f, 0.7f);
  }
  CTrailSprite* shade = Trail("magic_02", Desc(m_Position, a, a, 0.0f, m_Colors[1]), 1.12f, kEffectLayerDarken);
  if (shade) {
    shade->m_EmitInterval = 0.23f;
    SizeTo(shade, b * c, b * c, EaseLinear);
    SetTrack(&shade->m_RotationTrack, 6.0f * kPi, turn, FloatLerp);
    AlphaEnvelope(shade, 0.2f, 0.7f);
  }
  CEffectSprite* glow = Billboard("magic_01", Desc(m_Position, a, a, 0.0f, m_Colors[0]), 1.4f, kEffectLayerAdd);
  if (glow) {
    SizeTo(glow, b, b, EaseLinear);
    SetTrack(&glow->m_RotationTrack, 6.0f * kPi, turn, FloatLerp);
    AlphaEnvelope(glow, 0.3f, 0.6f);
  }
  // Like the pillar glow, the circle spawns everything on its first update and ends the task.
  return false;
}

// ---- CSparkleRain (id 27) ------------------------------------------------------------------

CSparkleRain::CSparkleRain(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position) {
  m_Textures.AddTexture("cross_00", true);
  Flash(1.0f, 0.7f, 1.0f, position, 0xFFFFFFFFu, 10.5f);
  if (last) PlaySe("ef112", 100);
}

bool CSparkleRain::Update(float dt) {
  static const uint32_t kPalette[6] = {0xC83232u, 0xC86432u, 0x969632u, 0x32C832u, 0x3232C8u, 0x643296u};
  const uint32_t count = EmitCount(0.06f, m_Elapsed, dt);
  for (uint32_t i = 0; i < count; ++i) {
    // Each emission slot is placed back in time and scaled to the 1.2 s helix, so tau runs 0 to 1
    // over the effect.
    const float tau = std::min(((m_Elapsed - dt) + 0.06f * (float)i) / 1.2f, 1.0f);
    // Slots past the end of the helix are dropped rather than stacked on its last point.
    if (tau >= 1.0f) break;
    const float next = std::min(((m_Elapsed - dt) + 0.06f * (float)(i + 1)) / 1.2f, 1.0f);
    // Because tau stays below 1 here, k is 0 to 4; kPalette[5] is reached only as the end colour
    // (k + 1) % 6 of k = 4.
    const uint32_t k = std::min((uint32_t)(5.0f * tau), 5u);
    const float size = RandomRange(0.6f, 1.2f);
    float rotation = RandomAngle();
    const float lifetime = RandomRange(0.6f, 0.9f);
    // Two helices point-mirrored about the position.
    for (float sigma : {-1.0f, 1.0f}) {
      // Multiplying the whole offset by sigma mirrors the height too, so one helix climbs from
      // -3.5 to 3.5 while the other falls from 3.5 to -3.5.
      const D3DXVECTOR3 start =
          m_Position + (HelixRing(tau, 0.0f) + D3DXVECTOR3(0.0f, HelixHeight(tau), 0.0f)) * sigma;
      // Each cross travels to the next slot's helix point, pushed a further 0.7 to 1.4 units along
      // its helix's own vertical direction.
      const D3DXVECTOR3 end = m_Position + (HelixRing(next, 0.0f) + D3DXVECTOR3(0.0f, HelixHeight(next), 0.0f)) * sigma +
                              D3DXVECTOR3(0.0f, sigma * RandomRange(0.7f, 1.4f), 0.0f);
      const float turn = RandomRange(kPi / 4.0f, kPi / 2.0f);
      const float endAngle = rotation + turn * RandomSign();
      const float alpha = RandomRange(0.2f, 0.4f);
      CTrailSprite* cross =
          Trail("cross_00", Desc(start, size, size, rotation, kPalette[k]), lifetime, kEffectLayerAdd);
      // The second helix's cross starts at the first cross's end angle, so the pair shares a
      // continuing spin.
      rotation = endAngle;
      if (!cross) continue;
      SetTrack(&cross->m_PositionTrack, end, EaseLinear, Vec3Lerp);
      SetTrack(&cross->m_RotationTrack, endAngle, EaseLinear, FloatLerp);
      // The colour moves to the next palette entry: at tau = 0.5, k = 2 and the cross goes from
      // kPalette[2] to kPalette[3].
      SetTrack(&cross->m_ColorTrack, EffectColorFromArgb(kPalette[(k + 1) % 6]), EaseLinear, ColorLerp);
      SetTrack(&cross->m_AlphaTrack, alpha, EaseFlicker10, FloatLerp);
    }
  }
  return m_Elapsed < 1.2f;
}

// ---- CBallBurst42 (id 42) ------------------------------------------------------------------

CBallBurst42::CBallBurst42(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position) {
  m_Textures.AddTexture("ball_02", true);
  Flash(1.0f, 0.7f, 1.0f, position, 0xFF3232C8u, 10.5f);
  if (last) {
    PlaySe("ef349", 100);
    PlaySe("ef357", 100);
  }
}

bool CBallBurst42::Update(float dt) {
  static const uint32_t kColors[2] = {0xC86432u, 0x643296u};
  const uint32_t count = EmitCount(0.06f, m_Elapsed, dt);
  for (uint32_t i = 0; i < count; ++i) {
    // The same back-dated, clamped timing as the sparkle rain, over 1.2 s with a slot every 0.06
    // s.
    const float tau = std::min(((m_Elapsed - dt) + 0.06f * (float)i) / 1.2f, 1.0f);
    if (tau >= 1.0f) break;
    const float next = std::min(((m_Elapsed - dt) + 0.06f * (float)(i + 1)) / 1.2f, 1.0f);
    const float size = RandomRange(0.7f, 1.4f);
    float rotation = RandomAngle();
    const float lifetime = RandomRange(0.6f, 0.9f);
    // Two balls on opposite sides of one helix, coming down from +3.5 to -3.5.
    for (int j = 0; j < 2; ++j) {
      // Sides 0 and pi put the two balls opposite each other on the same ring.
      const float side = (float)j * kPi;
      // The helix height is subtracted, so both balls start near +3.5 and work down to -3.5.
      const D3DXVECTOR3 start = m_Position + HelixRing(tau, side) - D3DXVECTOR3(0.0f, HelixHeight(tau), 0.0f);
      const D3DXVECTOR3 end = m_Position + HelixRing(next, side) - D3DXVECTOR3(0.0f, HelixHeight(next), 0.0f) -
                              D3DXVECTOR3(0.0f, RandomRange(0.7f, 1.4f), 0.0f);
      const float turn = RandomRange(kPi / 4.0f, kPi / 2.0f);
      const float endAngle = rotation + turn * RandomSign();
      const float alpha = RandomRange(0.2f, 0.4f);
      CTrailSprite* ball = Trail("ball_02", Desc(start, size, size, rotation, kColors[j]), lifetime, kEffectLayerAdd);
      // As in the sparkle rain, the second ball continues from the first ball's end angle.
      rotation = endAngle;
      if (!ball) continue;
      SetTrack(&ball->m_PositionTrack, end, EaseLinear, Vec3Lerp);
      SetTrack(&ball->m_RotationTrack, endAngle, EaseLinear, FloatLerp);
      SetTrack(&ball->m_AlphaTrack, alpha, EaseFlicker10, FloatLerp);
    }
  }
  return m_Elapsed < 1.2f;
}

// ---- CBallSwarm (id 33) --------------------------------------------------------------------

CBallSwarm::CBallSwarm(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Last(last ? 1 : 0) {
  m_Textures.AddTexture("ball_05", true);
  Flash(1.0f, 0.5f, 0.7f, position, 0xFFC86432u, 9.1f);
}

bool CBallSwarm::Update(float dt) {
  const uint32_t count = EmitCount(0.05f, m_Elapsed, dt);
  for (uint32_t i = 0; i < count; ++i) {
    // tau is not clamped, so a frame that passes 1.2 s can still place balls slightly beyond the
    // spiral's end.
    const float tau = ((m_Elapsed - dt) + 0.05f * (float)i) / 1.2f;
    // Three turns over 1.2 s, while the start height drops from 7.8 to 0.
    const float theta = 6.0f * kPi * tau;
    const float height = 7.8f * (1.0f - tau);
    // b leads a by 60 degrees, so each ball moves forward a sixth of a turn as it travels.
    const D3DXVECTOR3 a = DirectionFromAngleXZ(theta) * 2.6f;
    const D3DXVECTOR3 b = DirectionFromAngleXZ(theta + kPi / 3.0f) * 2.6f;
    const D3DXVECTOR3 low(0.0f, 3.9f, 0.0f), high(0.0f, height, 0.0f);
    // The two balls start on opposite sides at the current spiral height and both end at a fixed
    // height of 3.9.
    const struct {
      D3DXVECTOR3 from, to;
      uint32_t color;
    } balls[2] = {{m_Position - a + high, m_Position - b + low, 0xA0969632u},
                  {m_Position + a + high, m_Position + b + low, 0xA0C86432u}};
    for (const auto& ball : balls) {
      CTrailSprite* sprite = Trail("ball_05", Desc(ball.from, 1.5f, 1.5f, 0.0f, ball.color), 0.7f, kEffectLayerAdd);
      if (!sprite) continue;
      sprite->m_CopyLifetime = 0.7f / 3.0f;
      // The position track moves each ball from its start to its end point on a squared curve
      // while it shrinks to nothing.
      SetTrack(&sprite->m_PositionTrack, ball.to, EaseSquare, Vec3Lerp);
      SizeTo(sprite, 0.0f, 0.0f, EaseLinear);
      AlphaEnvelope(sprite, 0.4f, 0.6f);
    }
  }
  // Up to kSounds sounds, one per 0.2 s, only for the instance flagged last.
  if (m_Last) {
    for (uint32_t n = EmitCount(0.2f, m_Elapsed, dt); n > 0 && m_Sounds < kSounds; --n, ++m_Sounds)
      PlaySe("ef179", 100);
  }
  return m_Elapsed < 1.2f;
}

// ---- CExplosion (ids 36, 39) ---------------------------------------------------------------

CExplosion::CExplosion(const D3DXVECTOR3& position, uint32_t color, int32_t layer)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Color(color), m_SpriteLayer(layer) {
  m_Textures.AddTexture("explo_00", true);
}

bool CExplosion::Update(float dt) {
  const D3DXVECTOR3 side = CD3DXInfo::Instance()->GetRight();
  for (uint32_t n = EmitCount(0.01f, m_Elapsed, dt); n > 0; --n) {
    // Puffs appear on a sphere of radius 25 around the centre.
    const D3DXVECTOR3 at = m_Position + RandomDirection() * 25.0f;
    const float width = RandomRange(0.7f, 1.3f) * 3.0f;
    const float height = RandomRange(0.7f, 1.3f) * 9.0f;
    const float rotation = RandomUInt(2) == 0 ? kPi / 2.0f : -kPi / 2.0f;
    // Integer maths scales the colour's alpha by 150 to 250 over 255: for 0x20, a draw of 200
    // gives 32 x 200 / 255 = 25.
    const uint32_t alpha = (m_Color >> 24) * RandomUIntRange(150, 250) / 255u;
    const float lifetime = RandomRange(1.0f, 1.4f);
    // Drift runs along the camera's right vector, up to 9 units either way, so puffs slide
    // sideways on screen.
    const D3DXVECTOR3 drift = side * RandomRange(-9.0f, 9.0f);
    CEffectSprite* puff =
        Billboard("explo_00", Desc(at, width, height, rotation, WithAlpha(m_Color, alpha)), lifetime, m_SpriteLayer);
    if (!puff) continue;
    SetTrack(&puff->m_PositionTrack, drift, EaseSquare, Vec3Add);
    // Only the height changes, doubling, while the width stays fixed.
    SizeTo(puff, width, 2.0f * height, EaseLinear);
    AlphaEnvelope(puff, 0.4f, 0.6f);
  }
  return m_Elapsed < 1.6f;
}

// ---- CBubbleStorm (id 45) ------------------------------------------------------------------

CBubbleStorm::CBubbleStorm(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Last(last ? 1 : 0) {
  m_Textures.AddTexture("bubble_00", true);
  m_Textures.AddTexture("smoke_00", true);
  CreateWindFloor(&m_Position, 11.0f, 0x8032C832u, kEffectLayerOverlay);
  CreateWindFloor(&m_Position, 11.0f, 0x80145014u, kEffectLayerOverlay);
  CreateWhirlwind(&m_Position, 0x8032C832u, kEffectLayerOverlay);
  CreateWhirlwind(&m_Position, 0x80145014u, kEffectLayerOverlay);
  // Each pass adds one light-tinted and one dark-tinted puff with separate random alpha and drift;
  // the dark one starts one unit out along a random direction.
  for (int i = 0; i < 10; ++i) {
    const uint32_t lightAlpha = RandomUIntRange(40, 80);
    D3DXVECTOR3 lightDrift = RandomDirectionXZ();
    lightDrift *= RandomRange(2.0f, 4.0f);
    SpawnSmokePuffLayer(position, 2.5f, WithAlpha(0x32C832u, lightAlpha), &lightDrift, kEffectLayerOverlay);
    const D3DXVECTOR3 d = RandomDirectionXZ();
    const uint32_t darkAlpha = RandomUIntRange(40, 80);
    D3DXVECTOR3 darkDrift = RandomDirectionXZ();
    darkDrift *= RandomRange(2.0f, 4.0f);
    SpawnSmokePuffLayer(position + d, 2.5f, WithAlpha(0x145014u, darkAlpha), &darkDrift, kEffectLayerOverlay);
  }
  Flash(0.7f, 0.8f, 0.7f, position, 0xFF32C832u, 14.0f);
  ShakeCameraScaled(1.7, 0.7f);
  if (last) {
    PlaySe("ef807", 100);
    PlaySe("ef072", 100);
    PlaySe("ef060", 100);
  }
}

bool CBubbleStorm::Update(float dt) {
  for (uint32_t n = EmitCount(0.03f, m_Elapsed, dt); n > 0; --n) {
    for (int kind = 0; kind < 2; ++kind) {
      // The unused vectors stay zero, so each kind sets only the values its own branch needs.
      D3DXVECTOR3 start, velocity(0.0f, 0.0f, 0.0f), lift(0.0f, 0.0f, 0.0f), rise(0.0f, 0.0f, 0.0f);
      if (kind == 0) {
        // Flies out and up.
        const D3DXVECTOR3 d = RandomDirectionXZ();
        start = m_Position + d;
        velocity = d * RandomRange(5.0f, 10.0f);
        lift = D3DXVECTOR3(0.0f, RandomRange(1.0f, 3.0f), 0.0f);
      } else {
        // Rises from around the position.
        const D3DXVECTOR3 direction = RandomDirectionXZ();
        start = m_Position + direction * RandomRange(1.0f, 3.0f);
        start.y += RandomRange(-2.0f, 2.0f);
        rise = D3DXVECTOR3(0.0f, RandomRange(5.0f, 10.0f), 0.0f);
      }
      const float lifetime = RandomRange(0.8f, 1.4f);
      const float size = RandomRange(0.2f, 0.8f);
      const float rotation = RandomAngle();
      const uint32_t alpha = RandomUIntRange(120, 160);
      CEffectSprite* bubble = Billboard("bubble_00", Desc(start, size, size, rotation, WithAlpha(0x64FA14u, alpha)),
                                        lifetime, kEffectLayerOverlay);
      if (!bubble) continue;
      // Kind 0 flies on a ballistic path from its outward velocity with an upward lift; kind 1
      // moves straight up to start + rise; both start fast through the square-root ease.
      if (kind == 0)
        SetTrack(&bubble->m_PositionTrack, velocity, lift, EaseSquareRoot, Vec3Ballistic);
      else
        SetTrack(&bubble->m_PositionTrack, start + rise, EaseSquareRoot, Vec3Lerp);
      AlphaEnvelope(bubble, 0.2f, 1.0f);
      // The target rectangle is ignored by SheetFramesHeld; only the time, lifetime and cubic ease
      // choose the frame.
      SetTrack(&bubble->m_RectTrack, EffectRect(), EaseCube, SheetFramesHeld);
    }
  }
  // Bubbles come for 1 s; the last instance plays one more sound on the frame that ends the task.
  if (m_Elapsed < 1.0f) return true;
  if (m_Last) PlaySe("ef807", 100);
  return false;
}

// ---- CStormCloud (id 48) -------------------------------------------------------------------

CStormCloud::CStormCloud(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Size(13.0f), m_Last(last ? 1 : 0) {
  for (const char* name : {"wind_00", "rain", "leaf00"}) m_Textures.AddTexture(name, true);
}

bool CStormCloud::Update(float dt) {
  // Phase 0 waits 1.3 s, phase 1 is a single frame that fires the storm, and every later update
  // uses the emission code after the switch.
  switch (m_Phase) {
    case 0:
      // Elapsed time is reset on each phase change, so the later 2.0 s and 2.5 s limits count from
      // the storm's start.
      if (m_Elapsed >= 1.3f) {
        m_Phase = 1;
        m_Elapsed = 0.0f;
      }
      return true;
    case 1: {
      // Four layers of rain over the whole screen, each slanted and scrolling its own way.
      static const struct {
        float scroll, tiling, from, to;
        uint32_t color;
      } kRain[4] = {{-3.0f, 2.0f, 10.0f, -10.0f, 0x19FFFFFFu},
                    {-2.5f, 4.0f, 8.0f, -12.0f, 0x23FFFFFFu},
                    {-2.0f, 4.5f, 12.0f, -8.0f, 0x23FFFFFFu},
                    {-1.5f, 5.5f, 10.0f, -10.0f, 0x19FFFFFFu}};
      // Angles are given in degrees and converted to radians: the second layer turns from 8 to -12
      // degrees over its 4 s.
      for (const auto& layer : kRain)
        SpawnRainLayer(4.0f, layer.scroll, layer.tiling, layer.from * kDegree, layer.to * kDegree, layer.color);
      // The flash radius follows the storm size: 13 x 3.6 = 46.8 units.
      Flash(1.0f, 1.0f, 1.5f, m_Position, 0xFF78FA64u, m_Size * 3.6f);
      ShakeCameraScaled(3.5, 1.5f);
      if (m_Last) {
        PlaySe("ef077b", 100);
        PlaySe("ef120b", 100);
        PlaySe("ef117", 100);
        PlaySe("ef940b", 100);
      }
      m_Phase = 2;
      m_Elapsed = 0.0f;
      return true;
    }
    default:
      break;
  }
  // Each slot shares one lifetime, centre, radius and speed between a wind sprite and a leaf, so
  // the leaf circles inside the wind it rides on.
  for (uint32_t n = EmitCount(0.03f, m_Elapsed, dt); n > 0; --n) {
    const float lifetime = RandomRange(1.0f, 1.5f);
    const D3DXVECTOR3 centre = m_Position + D3DXVECTOR3(0.0f, RandomRange(0.0f, m_Size / 2.0f), 0.0f);
    const float radius = RandomRange(1.5f, 3.0f) * m_Size;
    const float speed = RandomRange(kPi, kTwoPi);
    // Wind sprites stop after 2 s while leaves go on until the task ends at 2.5 s.
    if (m_Elapsed <= 2.0f) {
      // Wind lying nearly flat, leaning a little toward the camera.
      D3DXVECTOR3 normal = RandomDirectionXZ();
      // Adding 36 to 60 to y, against a horizontal part of length 1 and the lean of 6, keeps the
      // normal close to vertical.
      normal.y += 6.0f * RandomRange(6.0f, 10.0f);
      normal -= CD3DXInfo::Instance()->GetViewDirection() * kStormLean;
      D3DXVec3Normalize(&normal, &normal);
      const uint32_t alpha = RandomUIntRange(100, 140);
      const float rotation = RandomAngle();
      CFlatSprite* wind = Flat("wind_00",
                               MakeSpriteDesc(centre, D3DXVECTOR2(radius, radius), D3DXVECTOR2(0.25f, -0.25f), rotation,
                                              WithAlpha(0xFFFFFFu, alpha), FullTextureRect()),
                               lifetime, kEffectLayerAdd, normal, true);
      if (wind) {
        SetTrack(&wind->m_RotationTrack, rotation + speed * lifetime, EaseLinear, FloatLerp);
        AlphaEnvelope(wind, 0.3f, 0.7f);
      }
    }
    // The leaf's orbit speed is the negative of the speed the wind sprite turns by.
    SpawnStormLeaf(lifetime, centre, radius, -speed);
  }
  return m_Elapsed < 2.5f;
}

// ---- CSmokeThrow (id 68) -------------------------------------------------------------------

CSmokeThrow::CSmokeThrow(const D3DXVECTOR3& source, const D3DXVECTOR3& target, float duration, float scale, bool last)
    : CEffectTask(kEffectLayerControl),
      m_Source(source),
      m_Target(target),
      m_Duration(std::max(duration, 0.5f)),
      m_Scale(scale) {
  m_Textures.AddTexture("smoke_00", true);
  // The duration was raised to at least 0.5 s in the initialiser, so the flash hold below,
  // duration - 0.25, is never negative.
  ShakeCameraScaled(3.5, 0.5f);
  if (last) {
    PlaySe("ef064", 100);
    PlaySe("ef077", 100);
  }
}

bool CSmokeThrow::Update(float dt) {
  // The drift is recomputed each frame from the fixed endpoints; for a target 10 units along x it
  // is (20, -3, 0).
  const D3DXVECTOR3 toTarget = m_Target - m_Source;
  // Thrown at twice the distance a second, aimed low as the smoke rises by itself.
  const D3DXVECTOR3 drift = toTarget * 2.0f - D3DXVECTOR3(0.0f, 0.3f * D3DXVec3Length(&toTarget), 0.0f);
  // One puff every 0.01 s for the whole duration, all starting at the source.
  for (uint32_t n = EmitCount(0.01f, m_Elapsed, dt); n > 0; --n)
    SpawnSmokeColumnPuff(m_Source, m_Scale, 0x80C85032u, &drift);
  // At 0.4 s a flash lights the target and holds until near the end: with the creator's 2 s that
  // is a 1.75 s hold and a radius of 3 x 5 = 15.
  if (IsTimeReached(0.4f, m_Elapsed, dt)) Flash(0.35f, m_Duration - 0.25f, 0.5f, m_Target, 0xFFC85032u, m_Scale * 5.0f);
  return m_Elapsed < m_Duration;
}

// ---- creators ------------------------------------------------------------------------------

CBlastMark* CreateBlastEffect(const D3DXVECTOR3* position, bool last) { return Make<CBlastMark>(position, last); }

// The burst's ring size is 10 and its ring colour is passed packed with its alpha.
CWindBurst* CreateWindBurst(const D3DXVECTOR3* position, bool last) {
  return Make<CWindBurst>(position, 10.0f, 0x5078FA64u, last);
}

// Any nonzero flag gives the larger tornado, scale 1.5 instead of 1.
CTornado* CreateTornado(const D3DXVECTOR3* position, uint32_t flag) {
  return Make<CTornado>(position, flag ? 1.5f : 1.0f);
}

CCrossBurst* CreateCrossBurst19(const D3DXVECTOR3* position, bool last) {
  return Make<CCrossBurst>(position, 0xC86464C8u, last);
}

// Both tasks are created, but only the glow is returned, or the burst when the glow could not be
// allocated.
CEffectTask* CreateCrossBurst20(const D3DXVECTOR3* position, bool last) {
  CEffectTask* burst = CreateCrossBurst19(position, last);
  CEffectTask* glow = Make<CPillarGlow>(position, last);
  return glow ? glow : burst;
}

// Through CreateCrossBurst20 this creates three tasks, returning the fountain when it exists.
CEffectTask* CreateCrossBurst21(const D3DXVECTOR3* position, bool last) {
  CEffectTask* before = CreateCrossBurst20(position, last);
  CEffectTask* fountain = Make<CSparkFountain>(position, 0x806464C8u, last);
  return fountain ? fountain : before;
}

// Modes 0 and 1 choose shrinking or growing circles; the three colours go to the glow, the
// darkening trail and the outer trail in that order.
CMagicCircle* CreateMagicCircle25(const D3DXVECTOR3* position, bool last) {
  return Make<CMagicCircle>(position, 0u, 0xC8C86432u, 0x78FFFFFFu, 0x28C80A0Au, last);
}

CMagicCircle* CreateMagicCircle26(const D3DXVECTOR3* position, bool last) {
  return Make<CMagicCircle>(position, 1u, 0xDC6464C8u, 0x50FFFFFFu, 0x280A0AC8u, last);
}

CSparkleRain* CreateSparkleRain(const D3DXVECTOR3* position, bool last) { return Make<CSparkleRain>(position, last); }

CBallSwarm* CreateBallSwarm(const D3DXVECTOR3* position, bool last) { return Make<CBallSwarm>(position, last); }

namespace {

// The screen flash, shake and sound start whether or not the explosion task is allocated.
CExplosion* MakeExplosion(const D3DXVECTOR3* position, uint32_t color, int32_t layer, uint32_t flashMode,
                          const char* sound) {
  if (!position) return nullptr;
  CreateScreenFlash(3.2f, 0.3f, 0.7f, 0xFF808080u, flashMode);
  CExplosion* explosion = new (std::nothrow) CExplosion(*position, color, layer);
  ShakeCameraScaled(2.1, 0.1f);
  PlaySe(sound, 100);
  return explosion;
}

}  // namespace

CExplosion* CreateExplosion36(const D3DXVECTOR3* position) {
  return MakeExplosion(position, 0x20FFFFFFu, kEffectLayerAdd, kScreenFlashBrighten, "ef163");
}

CExplosion* CreateExplosion39(const D3DXVECTOR3* position) {
  return MakeExplosion(position, 0x40FFFFFFu, kEffectLayerDarken, kScreenFlashDarken, "ef435");
}

CBallBurst42* CreateBallBurst42(const D3DXVECTOR3* position, bool last) { return Make<CBallBurst42>(position, last); }

CBubbleStorm* CreateBubbleStorm(const D3DXVECTOR3* position, bool last) { return Make<CBubbleStorm>(position, last); }

// The cut-in starts before the task is made, and only when the position is present.
CStormCloud* CreateStormCloud(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  CreateCutIn(2);
  return new (std::nothrow) CStormCloud(*position, last);
}

// The column task comes first; the cross burst sits 2 units higher and is created with last false,
// so it plays none of its own sounds.
CEffectTask* CreateCrossColumn58(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  CEffectTask* column = CreateRisingColumn28(position, last);
  const D3DXVECTOR3 raised = *position + D3DXVECTOR3(0.0f, 2.0f, 0.0f);
  CEffectTask* burst = new (std::nothrow) CCrossBurst(raised, 0xC86464C8u, false);
  return burst ? burst : column;
}

CSmokeThrow* CreateSmokeThrow(const D3DXVECTOR3* source, const D3DXVECTOR3* target, bool last) {
  if (!source || !target) return nullptr;
  // The target is lowered by 2 units; the throw lasts 2 s at puff scale 3.
  const D3DXVECTOR3 lowered = *target - D3DXVECTOR3(0.0f, 2.0f, 0.0f);
  return new (std::nothrow) CSmokeThrow(*source, lowered, 2.0f, 3.0f, last);
}
