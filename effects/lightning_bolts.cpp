/*
 * Builds, animates and draws lightning ribbons, and provides the spawners that scatter bolts and
 * sparks. A CLightningBolt caches a quadratic Bezier curve and jitters its inner points on each
 * tick of its jitter interval. At draw time it projects every point to screen space and widens the
 * points into a triangle strip, written into file-level buffers that every bolt shares and
 * overwrites. CThunderBolt adds a lifetime, a fade and a frozen final shape. The burst and walker
 * tasks create bolts and sprites without keeping them, so each piece runs on its own. Draw
 * produces nothing until Rebuild has run for the current segment count.
 */
#include "effects/lightning_bolts.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/sprite_batch.h"
#include "engine/math_util.h"
#include "engine/random.h"
#include "platform/d3dx9/image.h"

const char kLightningTexture[] = "thunder_00";

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// A sky bolt starts this far above its point.
constexpr float kSkyHeight = 40.0f;
constexpr float kBoltLife = 0.7f;
constexpr uint32_t kBurstLimit = 16;
constexpr uint32_t kSparkColor = 0xFF6464C8u;
// A thunder bolt keeps its last shape over the last fifth of its life.
constexpr float kFreezeAt = 0.8f;

// The shared drawing storage of every bolt: the projected points and two vertices per point.
struct ProjectedPoint {
  // Holds x and y in pixels and z as clip depth over w. rhw is 1/w, kept both for the vertices and
  // for narrowing the ribbon with distance.
  float x, y, z, rhw;
};
// Overwritten by each Draw. The buffers are sized for the 33 points of a 32-segment bolt, the most
// that Rebuild allows, so every bolt's indices fit.
ProjectedPoint g_Projected[kLightningMaxSegments + 1];
EffectVertex g_Vertices[2 * (kLightningMaxSegments + 1)];

D3DXVECTOR3 Middle(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return (a + b) * 0.5f; }

// truncate(v) as a segment count; values beyond an int (a zero width) count as the most.
int32_t TruncatedCount(float v) {
  // The comparisons are negated so that NaN (zero length over zero width) fails both tests and
  // yields 0, which Rebuild raises to 1. Example: length 100 and width 1 give 100 / 1 / 5 = 20
  // segments.
  if (!(v > -2147483648.0f)) return 0;
  if (!(v < 2147483647.0f)) return 2147483647;
  return (int32_t)v;
}

// A random flicker: |sin 3 pi t| when the first draw says so, else |sin 4 pi t| or |sin 2 pi t|.
EffectEase RandomFlicker() {
  if (RandomUInt(2) != 0) return EaseFlicker3;
  return RandomUInt(2) != 0 ? EaseFlicker4 : EaseFlicker2;
}

template <class Sprite>
Sprite* SpawnSpark(const char* texture, float lifetime, const D3DXVECTOR3& position, float size, float travel,
                   uint32_t color, EffectEase alphaEase) {
  // The sprite starts with the colour's RGB and an alpha of 0; the alpha track then raises it
  // toward the colour's own alpha.
  Sprite* spark = AdoptSprite(texture, new (std::nothrow) Sprite(MakeSpriteDesc(position, D3DXVECTOR2(size, size), 0.0f,
                                                                                color & 0x00FFFFFFu, FullTextureRect()),
                                                                 lifetime, kEffectLayerAdd));
  if (!spark) return nullptr;
  const D3DXVECTOR3 to = position + RandomDirection() * travel;
  SetTrack(&spark->m_PositionTrack, to, SquareRoot, Vec3Lerp);
  const EffectEase ease = alphaEase ? alphaEase : RandomFlicker();
  // The target alpha is the top byte over 255; a top byte of 0xFF gives 1.0.
  SetTrack(&spark->m_AlphaTrack, (float)(color >> 24) / 255.0f, ease, FloatLerp);
  return spark;
}

// A tapered thunder bolt; null when it cannot be made.
CThunderBolt* TaperedBolt(float lifetime, const D3DXVECTOR3& start, const D3DXVECTOR3& control,
                          const D3DXVECTOR3& end, float width, float amplitude, int32_t segments) {
  // The constructor has already rebuilt the bolt with the flag at 0. Setting it afterwards is
  // enough, because tapering only affects Draw.
  auto* bolt = new (std::nothrow) CThunderBolt(lifetime, start, control, end, width, true, amplitude, segments);
  if (bolt) bolt->m_Tapered = 1;
  return bolt;
}

}  // namespace

// ---- CLightningBolt ------------------------------------------------------------------------

CLightningBolt::CLightningBolt(const D3DXVECTOR3& start, const D3DXVECTOR3& control, const D3DXVECTOR3& end,
                               float width, float jitter, int32_t segments, float jitterInterval)
    : CEffectTask(kEffectLayerAdd),
      m_Start(start),
      m_Control(control),
      m_End(end),
      m_Width(width),
      m_Jitter(jitter),
      m_Segments(segments),
      m_JitterInterval(jitterInterval),
      m_LastDrawn(segments) {
  // Both arrays are zeroed, so entries above the segment count hold defined values.
  for (int i = 0; i <= kLightningMaxSegments; ++i) m_Curve[i] = m_Points[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

CLightningBolt::~CLightningBolt() {
  if (m_pTexture) m_pTexture->Release();
  m_pTexture = nullptr;
}

void CLightningBolt::Rebuild(float) {
  // The count is written back so that Draw's comparison with m_BuiltSegments sees the same value.
  // For example, 40 becomes 32, and 0 or a negative count becomes 1.
  const int32_t n = std::clamp(m_Segments, 1, kLightningMaxSegments);
  m_Segments = n;
  // The curve depends only on the three fixed points and the count, so it is recomputed only when
  // the count changes. The first call always computes it, because m_BuiltSegments starts at -1.
  if (m_BuiltSegments != n) {
    m_BuiltSegments = n;
    const D3DXVECTOR3 a = m_Control - m_Start, b = m_End - m_Control;
    for (int32_t i = 0; i <= n; ++i) {
      const float t = (float)i / (float)n;
      // This is the Bezier form S + 2t(C - S) + t^2(E - 2C + S). Example: S = (0,0,0), C =
      // (0,10,0), E = (20,0,0) and n = 2 put point 1 at (0,10,0) + (20,-20,0) * 0.25 = (5,5,0).
      // With C at the middle of S and E, the t^2 term vanishes and the points are evenly spaced on
      // a straight line.
      m_Curve[i] = m_Start + a * (2.0f * t) + (b - a) * (t * t);
    }
  }
  // Only inner points are displaced, and both ends are pinned afterwards, so the bolt always
  // touches its start and end.
  for (int32_t i = 1; i < n; ++i) m_Points[i] = m_Curve[i] + RandomVector(m_Jitter);
  m_Points[0] = m_Start;
  m_Points[n] = m_End;
  // The same offset shifts top and bottom. This keeps the strip height that Draw uses as its
  // per-point v step while moving the v origin, so each rebuild samples a different stretch of the
  // texture.
  const float r = RandomUnit();
  m_Rect.top += r;
  m_Rect.bottom += r;
}

bool CLightningBolt::Update(float dt) {
  // Rebuilds once however many ticks fell within this step; the count only decides whether to
  // rebuild.
  if (EmitCount(m_JitterInterval, m_Elapsed, dt) != 0) Rebuild(dt);
  return true;
}

bool CLightningBolt::Draw() {
  const int32_t n = m_Segments;
  // Returns false while the cached shape does not match the count, that is, before the first
  // Rebuild or after m_Segments changed without one.
  if (m_BuiltSegments != n || n < 1) return false;
  // Clamps the draw range: first lies within 0..m_LastDrawn and last within first..n. Example:
  // m_FirstDrawn 0, m_LastDrawn 40 and n 32 give 0..32. An empty range draws nothing but still
  // returns true.
  const int32_t first = std::max(0, std::min(m_FirstDrawn, m_LastDrawn));
  const int32_t last = std::max(first, std::min(n, m_LastDrawn));
  if (first >= last) return true;

  const CD3DXInfo* info = CD3DXInfo::Instance();
  // Every point is projected, not only the drawn range, because the ribbon direction at each drawn
  // point uses its neighbours on both sides.
  for (int32_t i = 0; i <= n; ++i) {
    D3DXVECTOR4 c;
    D3DXVec3Transform(&c, &m_Points[i], &info->GetViewProjection());
    ProjectedPoint& p = g_Projected[i];
    p.rhw = 1.0f / c.w;
    // NDC x from -1 to 1 maps to 0..2 times the half width, and y is flipped so that +1 is the
    // top. Example: NDC (0, 0.5) with half sizes 400 and 300 gives pixel (400, 150).
    p.x = (c.x * p.rhw + 1.0f) * info->GetHalfWidth();
    p.y = (1.0f - c.y * p.rhw) * info->GetHalfHeight();
    p.z = c.z * p.rhw;
  }
  // This is the half width at w = 1; multiplying it by each point's rhw below makes farther points
  // narrower.
  const float h = info->GetPixelScale() * m_Width;
  float v = m_Rect.top;
  const float step = m_Rect.bottom - m_Rect.top;
  for (int32_t i = first; i <= last; ++i) {
    const ProjectedPoint& p = g_Projected[i];
    // Fog is computed from w, the view distance recovered as 1/rhw.
    const uint32_t specular = info->IsFogValid() ? FogAlpha(0, 1.0f / p.rhw) : 0;
    EffectVertex& a = g_Vertices[2 * i];
    EffectVertex& b = g_Vertices[2 * i + 1];
    a.z = b.z = p.z;
    a.rhw = b.rhw = p.rhw;
    a.specular = b.specular = specular;
    // v starts at the rectangle's top and advances by one rectangle height per point, so each
    // segment spans one texture height.
    a.v = b.v = v;
    if (!m_Tapered || (i != first && i != last)) {
      // The direction runs from the previous point to the next and becomes one-sided at the ends.
      // The two vertices sit on either side of the point along its perpendicular (-d.y, d.x).
      const ProjectedPoint& next = g_Projected[std::min(i + 1, n)];
      const ProjectedPoint& prev = g_Projected[std::max(i - 1, 0)];
      D3DXVECTOR3 d(next.x - prev.x, next.y - prev.y, next.z - prev.z);
      D3DXVec3Normalize(&d, &d);
      d *= h * p.rhw;
      a.x = p.x - d.y, a.y = p.y + d.x;
      b.x = p.x + d.y, b.y = p.y - d.x;
      a.diffuse = b.diffuse = m_Color;
      a.u = m_Rect.left;
      b.u = m_Rect.right;
    } else {
      // At a tapered end both vertices collapse onto the point, so the strip closes to a tip in
      // the end colour, sampling the middle of the texture's width.
      a.x = b.x = p.x;
      a.y = b.y = p.y;
      a.diffuse = b.diffuse = m_EndColor;
      a.u = b.u = (m_Rect.left + m_Rect.right) / 2.0f;
    }
    v += step;
  }
  IDirect3DDevice9* device = D3D_GetDevice();
  // The vertices are already filled at this point, even when there is no device to draw them.
  if (!device) return true;
  g_D3DApplication->D3D_SetTexture(0, m_pTexture);
  device->SetFVF(kEffectVertexFvf);
  // A strip of last - first + 1 vertex pairs gives (last - first) * 2 triangles, starting at the
  // first drawn point's pair. Example: points 0..4 use 10 vertices and 8 triangles.
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, (UINT)((last - first) * 2), &g_Vertices[2 * first],
                          sizeof(EffectVertex));
  return true;
}

// Returns the shared buffer, which holds whichever bolt drew last, and only its drawn range.
const EffectVertex* GetLightningVertices() { return g_Vertices; }

// ---- CThunderBolt --------------------------------------------------------------------------

CThunderBolt::CThunderBolt(float lifetime, const D3DXVECTOR3& start, const D3DXVECTOR3& control,
                           const D3DXVECTOR3& end, float width, bool jitter, float jitterAmplitude, int32_t segments)
    : CLightningBolt(start, control, end, width, 0.0f, 0, jitter ? kLightningJitterInterval : 0.0f),
      m_Lifetime(lifetime) {
  const D3DXVECTOR3 first = control - start, second = end - control;
  // The length is that of the control polygon, which is never shorter than the curve. Example: two
  // legs of 12.8 and width 0.5 give 25.6 * 0.5 / 10 = 1.28 of jitter.
  const float length = D3DXVec3Length(&first) + D3DXVec3Length(&second);
  m_Jitter = jitterAmplitude != 0.0f ? jitterAmplitude : length * width / 10.0f;
  // With the same numbers, 25.6 / 0.5 / 5 gives 10 segments.
  m_Segments = segments != 0 ? segments : TruncatedCount(length / width / 5.0f);
  // This reset is required: the base constructor received a count of 0 and set m_LastDrawn to 0,
  // which would leave an empty draw range.
  m_LastDrawn = m_Segments;
  // Runs only after the jitter and the count are final, so the first shape uses them.
  Rebuild(0.0f);
  LoadEffectTexture(&m_pTexture, kLightningTexture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE);
}

bool CThunderBolt::Update(float dt) {
  CLightningBolt::Update(dt);
  // The bolt ends once its elapsed time exceeds its lifetime, before the colours are written.
  if (m_Elapsed > m_Lifetime) return false;
  const float t = m_Elapsed / m_Lifetime;
  // Alpha falls linearly with truncation: t = 0 gives 255 and t = 0.5 gives 127.
  const uint32_t a = (uint32_t)((1.0f - t) * 255.0f) & 0xFFu;
  m_Color = (m_Color & 0x00FFFFFFu) | (a << 24);
  m_EndColor = (m_EndColor & 0x00FFFFFFu) | (a << 24);
  // With the 0.7 s lifetime that the spawners use, the shape freezes after 0.56 s.
  if (t > kFreezeAt) m_JitterInterval = 0.0f;
  return true;
}

// ---- spawners ------------------------------------------------------------------------------

CThunderBolt* SpawnSkyBolt(const D3DXVECTOR3& point, float width, bool jitter) {
  const D3DXVECTOR3 start = point + D3DXVECTOR3(0.0f, kSkyHeight, 0.0f);
  // With the control at the middle, the curve is a straight vertical line and all of its shape
  // comes from the jitter. Example: width 1 over 40 units gives 4 units of jitter and 8 segments.
  return new (std::nothrow) CThunderBolt(kBoltLife, start, Middle(start, point), point, width, jitter, 0.0f, 0);
}

CEffectSprite* SpawnGlowSpark(const char* texture, float lifetime, const D3DXVECTOR3& position, float size,
                              float travel, uint32_t color, EffectEase alphaEase) {
  return SpawnSpark<CEffectSprite>(texture, lifetime, position, size, travel, color, alphaEase);
}

CTrailSprite* SpawnTrailSpark(const char* texture, float lifetime, const D3DXVECTOR3& position, float size,
                              float travel, uint32_t color, EffectEase alphaEase) {
  return SpawnSpark<CTrailSprite>(texture, lifetime, position, size, travel, color, alphaEase);
}

// ---- CLightningBurst -----------------------------------------------------------------------

CLightningBurst::CLightningBurst(float duration, const D3DXVECTOR3& centre, float radius, float width,
                                 uint32_t limit)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Centre(centre),
      m_Radius(radius),
      m_Width(width),
      m_Limit(limit) {
  m_Textures.AddTexture(kLightningTexture, true);
  m_Textures.AddTexture("ball_02", true);
}

bool CLightningBurst::Update(float dt) {
  // k is the number of 0.03 s ticks that fell within this step; each tick throws one bolt.
  const uint32_t k = EmitCount(kLightningJitterInterval, m_Elapsed, dt);
  if (k == 0) return true;
  // Most of the radius is reached early: at a quarter of the duration, f is about 0.71.
  const float f = EaseRoot4(m_Elapsed / m_Duration);
  for (uint32_t i = 0; i < k; ++i) {
    const D3DXVECTOR3 end = m_Centre + RandomDirection() * (f * m_Radius);
    const float width = RandomRange(0.6f, 1.0f) * m_Width;
    const float amplitude = RandomRange(1.8f, 2.2f) * m_Width;
    const int32_t segments = RandomIntRange(5, 9);
    // Throws a straight bolt from the centre to the end. The result is not kept, and a bolt that
    // failed to allocate still counts toward the limit.
    TaperedBolt(kBoltLife, m_Centre, Middle(m_Centre, end), end, width, amplitude, segments);
    for (int s = 0; s < 4; ++s) {
      const float lifetime = RandomRange(0.5f, 0.8f);
      const float size = RandomRange(1.2f, 2.4f) * m_Width;
      const float travel = RandomRange(1.0f, m_Radius * 0.94f);
      SpawnGlowSpark("ball_02", lifetime, m_Centre, size, travel, kSparkColor, nullptr);
    }
    // The limit is checked per bolt, so a step with several ticks stops as soon as the limit is
    // reached, even midway through the ticks.
    if (++m_Made >= m_Limit) return false;
  }
  return true;
}

CLightningBurst* CreateLightningBurst(float duration, const D3DXVECTOR3& centre, float radius, float width) {
  return new (std::nothrow) CLightningBurst(duration, centre, radius, width, kBurstLimit);
}

// ---- CLightningWalker ----------------------------------------------------------------------

float SpawnArcBolt(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float height, float width) {
  // The control rises height above the middle and is then pushed by a random vector sized by
  // RandomUnitScaled(height / 2), so the arcs in a bundle differ.
  const D3DXVECTOR3 control =
      Middle(a, b) + D3DXVECTOR3(0.0f, height, 0.0f) + RandomVector(RandomUnitScaled(height / 2.0f));
  const float lifetime = RandomRange(0.4f, 0.6f) * kBoltLife;
  // A bolt that cannot be made adds no pause, which lowers the bundle's mean.
  if (!TaperedBolt(lifetime, a, control, b, width, 0.0f, 0)) return 0.0f;
  // Example: a lifetime of 0.35 s gives a pause of 0.105 to 0.175 s.
  return RandomRange(0.3f, 0.5f) * lifetime;
}

CLightningWalker::CLightningWalker(float duration, const D3DXVECTOR3& origin, float radius,
                                   const D3DXVECTOR3& firstPoint)
    : CEffectTask(kEffectLayerControl),
      m_Duration(duration),
      m_Origin(origin),
      m_Radius(radius),
      m_Current(origin),
      m_Next(firstPoint) {
  // Hops at once from the origin to the first point, which also sets the first pause.
  SpawnBoltBundle(origin, firstPoint);
}

void CLightningWalker::SpawnBoltBundle(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  // One height factor is shared by all four arcs of a hop. Example: radius 30 gives heights of 12
  // to 21 and widths of 0.6 to 1.5.
  const float k = RandomRange(0.4f, 0.7f);
  const float s = m_Radius * 0.1f;
  float pause = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float width = RandomRange(0.2f, 0.5f) * s;
    pause += SpawnArcBolt(a, b, k * m_Radius, width);
  }
  m_PauseClock = 0.0f;
  m_Current = a;
  m_Next = b;
  // The mean is taken over four even when some arcs failed; if all four failed, the pause is 0 and
  // the next update hops again.
  m_Pause = pause / 4.0f;
}

bool CLightningWalker::Update(float dt) {
  m_PauseClock += dt;
  // The duration is checked only when a pause runs out. Otherwise the reset falls through to a new
  // hop within the same update.
  if (m_Pause != 0.0f && m_Pause <= m_PauseClock) {
    if (m_Elapsed >= m_Duration) return false;
    m_Pause = 0.0f;
    m_PauseClock = 0.0f;
  }
  // Hops only when no pause is pending, that is, right after a pause ran out or when the bundle
  // asked for none.
  if (m_Pause != 0.0f) return true;

  const D3DXVECTOR3 q = m_Next;
  const float r = m_Radius;
  // No hop of at most the radius can land inside the disc from further out than twice the
  // radius: such a walker has nowhere to go and ends rather than searching for ever.
  const D3DXVECTOR3 out = q - m_Origin;
  if (D3DXVec3LengthSq(&out) > 4.0f * r * r) return false;
  D3DXVECTOR3 p, fromOrigin;
  // Repeats hops of 0.3r to r in a random ground direction until the target lies within r of the
  // origin. Example: with r = 30 and q 21 out, only hops bending back toward the origin are
  // accepted.
  do {
    const D3DXVECTOR3 direction = RandomDirectionXZ();
    p = q + direction * RandomRange(r * 0.3f, r);
    fromOrigin = p - m_Origin;
  } while (D3DXVec3LengthSq(&fromOrigin) > r * r);

  // Also stores p as m_Next, so the next hop starts from it, and sets the new pause.
  SpawnBoltBundle(q, p);
  for (int i = 0; i < 4; ++i) {
    const float lifetime = RandomRange(0.4f, 0.6f);
    const float size = RandomRange(1.0f, 2.0f) * r * 0.05f;
    const float travel = RandomRange(1.0f, r * 0.4f);
    SpawnGlowSpark("ball_02", lifetime, p, size, travel, kSparkColor, nullptr);
  }
  // A bolt from the sky onto the point the walker leaves.
  const D3DXVECTOR3 start = q + D3DXVECTOR3(0.0f, kSkyHeight, 0.0f);
  const float width = RandomRange(0.2f, 0.5f) * r * 0.1f;
  // The bolt is not kept and ends on its own clock.
  new (std::nothrow) CThunderBolt(kBoltLife, start, Middle(start, q), q, width, true, 0.0f, 0);
  // A purple flash there, swelling and drifting upward.
  const float lifetime = RandomRange(0.8f, 1.2f);
  const float rotation = RandomUnitScaled(kTwoPi);
  const uint32_t alpha = RandomUIntRange(100, 200);
  const float s = RandomRange(0.8f, 1.2f) * r * 0.12f;
  const float rise = RandomUnitScaled(s * 0.4f);
  const float m = RandomRange(0.7f, 1.4f) * s;
  // Starts at size 0 with a random rotation and an alpha of 100 to 200 in its top byte. The tracks
  // then grow it to m and move it by rise on y.
  CEffectSprite* flash = AdoptSprite(
      "explo_00", new (std::nothrow) CEffectSprite(MakeSpriteDesc(q, D3DXVECTOR2(0.0f, 0.0f), rotation,
                                                                  (alpha << 24) | 0x643296u, FullTextureRect()),
                                                   lifetime, kEffectLayerAdd));
  if (flash) {
    SetTrack(&flash->m_PositionTrack, D3DXVECTOR3(0.0f, rise, 0.0f), EaseLinear, Vec3Add);
    SetTrack(&flash->m_SizeTrack, D3DXVECTOR2(m, m), EaseRoot4, Vec2Lerp);
    SetTrack(&flash->m_AlphaTrack, 0.0f, 0.6f, EaseLinear, FloatEnvelope);
    // Depth testing lets scene geometry hide the flash.
    flash->m_DepthTest = 1;
  }
  return true;
}
