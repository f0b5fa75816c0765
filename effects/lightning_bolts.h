// Lightning bolts: textured ribbons of up to 32 segments along a quadratic Bezier curve from a
// start point through a control point to an end point, every inner point displaced at random
// and displaced anew at the jitter interval so that the bolt crackles. CThunderBolt fades out
// over its lifetime and freezes in its last fifth.
//
// Around the bolt stand the builders the lightning effects put together: a bolt falling from the
// sky onto a point (SpawnSkyBolt), glowing sparks that fly off and flicker (SpawnGlowSpark,
// SpawnTrailSpark), a burst that throws bolts outward from a centre (CLightningBurst) and a
// walker that makes bolts crawl from point to point over the ground (CLightningWalker). None of
// them keeps a pointer to the bolts it made; every bolt ends on its own clock.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class CEffectSprite;
class CTrailSprite;
class D3DTexture;
struct EffectVertex;

constexpr int32_t kLightningMaxSegments = 32;
// The re-displacement period of a crackling bolt, and the texture every bolt draws with.
constexpr float kLightningJitterInterval = 0.03f;
extern const char kLightningTexture[];  // "thunder_00"

class CLightningBolt : public CEffectTask {
 public:
  // A bolt on the additive layer: white body, texture rectangle (0, 0, 0.25, 0.25), end colour
  // 0xFF3232FA, the whole ribbon drawn, ends not tapered. Nothing is built until the first
  // rebuild.
  CLightningBolt(const D3DXVECTOR3& start, const D3DXVECTOR3& control, const D3DXVECTOR3& end, float width,
                 float jitter, int32_t segments, float jitterInterval);
  // Releases the texture.
  ~CLightningBolt() override;

  // Rebuilds at every jitter tick; the plain bolt never ends by itself.
  bool Update(float dt) override;
  // The ribbon as one triangle strip in screen space; false (nothing drawn) while it is unbuilt.
  bool Draw() override;

  // Clamps the segment count to 1..32, recomputes the curve when the count changed, displaces
  // the inner points anew and slides the texture strip by a random amount. The step is unused.
  void Rebuild(float dt);

  // Fields, in order.
  int32_t m_BuiltSegments = -1;  // the count the curve was last computed for
  D3DXVECTOR3 m_Curve[kLightningMaxSegments + 1];
  D3DXVECTOR3 m_Points[kLightningMaxSegments + 1];  // the curve displaced; 0 and N stay at the ends
  uint32_t m_Color = 0xFFFFFFFFu;
  EffectRect m_Rect{0.0f, 0.0f, 0.25f, 0.25f};
  D3DTexture* m_pTexture = nullptr;
  D3DXVECTOR3 m_Start, m_Control, m_End;
  float m_Width;    // half the ribbon's width, world units
  float m_Jitter;   // the largest displacement of an inner point
  int32_t m_Segments;
  float m_JitterInterval;  // 0: the shape is never displaced again
  int32_t m_FirstDrawn = 0;
  int32_t m_LastDrawn;
  uint8_t m_Tapered = 0;  // the ribbon closes to a point at its first and last drawn points
  uint32_t m_EndColor = 0xFF3232FAu;
};

class CThunderBolt : public CLightningBolt {
 public:
  // A bolt that lives for the lifetime, crackling every 0.03 s when jitter is set. A jitter
  // amplitude of 0 is a tenth of the width times the bolt's length, a segment count of 0 one
  // segment per five widths of length. Built once at once, textured with "thunder_00".
  CThunderBolt(float lifetime, const D3DXVECTOR3& start, const D3DXVECTOR3& control, const D3DXVECTOR3& end,
               float width, bool jitter, float jitterAmplitude, int32_t segments);

  // Fades the body and end colours from 255 to 0 over the lifetime, stops crackling after 80 %
  // of it, and ends at the first update past it.
  bool Update(float dt) override;

  float m_Lifetime;
};

// The shared vertices of the last bolt drawn (66 of them: two per point), for tests.
const EffectVertex* GetLightningVertices();

// A bolt of 0.7 s falling from 40 units above the point onto it, automatic amplitude and count.
CThunderBolt* SpawnSkyBolt(const D3DXVECTOR3& point, float width, bool jitter);

// A glowing additive sprite at the position flying off to a random point `travel` away (square
// root easing), its alpha rising from 0 toward the colour's by the easing, or, with none, by a
// random flicker: |sin 3 pi t| half the time, |sin 4 pi t| or |sin 2 pi t| a quarter each.
// Null when the sprite cannot be made or added.
CEffectSprite* SpawnGlowSpark(const char* texture, float lifetime, const D3DXVECTOR3& position, float size,
                              float travel, uint32_t color, EffectEase alphaEase);
// The same as a sprite that leaves a trail of copies behind.
CTrailSprite* SpawnTrailSpark(const char* texture, float lifetime, const D3DXVECTOR3& position, float size,
                              float travel, uint32_t color, EffectEase alphaEase);

// Throws one tapered bolt outward from the centre every 0.03 s, reaching further out as its
// time passes (fourth root of its age over the duration), each with four glowing sparks; ends
// after its bolt limit.
class CLightningBurst : public CEffectTask {
 public:
  CLightningBurst(float duration, const D3DXVECTOR3& centre, float radius, float width, uint32_t limit);
  bool Update(float dt) override;

  EffectTable m_Textures;  // "thunder_00" and "ball_02", kept loaded
  float m_Duration;
  D3DXVECTOR3 m_Centre;
  float m_Radius;
  float m_Width;
  uint32_t m_Limit;
  uint32_t m_Made = 0;
};
// A burst of at most 16 bolts; null when it cannot be made.
CLightningBurst* CreateLightningBurst(float duration, const D3DXVECTOR3& centre, float radius, float width);

// A tapered bolt of 0.28 to 0.42 s arching from a over a control point about `height` above
// their middle to b. Answers the pause until the next hop its bolt asks for (0.3 to 0.5 of its
// lifetime), 0 when no bolt could be made.
float SpawnArcBolt(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float height, float width);

// Bolts crawling over the ground inside a disc around the origin: each hop is a bundle of four
// arcs to a new random point inside the disc, with sparks there, a bolt from the sky onto the
// point left and a purple flash sprite; the walker waits for the mean pause of the bundle and
// ends when a pause runs out at or after its duration.
class CLightningWalker : public CEffectTask {
 public:
  // Makes the first hop from the origin to the first point.
  CLightningWalker(float duration, const D3DXVECTOR3& origin, float radius, const D3DXVECTOR3& firstPoint);
  bool Update(float dt) override;

  // A hop from a to b: four arc bolts, the pause their mean.
  void SpawnBoltBundle(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

  float m_Duration;
  D3DXVECTOR3 m_Origin;
  float m_Radius;
  float m_Pause = 0.0f;  // time until the next hop; 0 = hop now
  float m_PauseClock = 0.0f;
  D3DXVECTOR3 m_Current;
  D3DXVECTOR3 m_Next;
};
