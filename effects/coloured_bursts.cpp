/*
 * Implements the glow burst and the two columns behind sixteen creators that differ only in
 * colour. Each creator passes its fixed ARGB colour through Make, which returns null for a null
 * position or a failed allocation. CGlowBurst fires its rays and light flash in the constructor,
 * then spawns one glow sprite at 0.4 s and ends. CRisingColumn serves both directions through
 * m_Falling: the four-argument constructor picks the spark texture and the sounds, and Update
 * drives EmitStreak and EmitSpark, which use m_Falling to flip the start offset and the direction
 * of motion. The last flag gates every sound.
 */
#include "effects/coloured_bursts.h"

#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kColumnRunTime = 1.2f;
constexpr float kColumnSoundAt = 0.8f;
constexpr float kGlowAt = 0.4f;

// Replaces the top byte with the low 8 bits of alpha, e.g. WithAlpha(0xC86432, 0x64) gives
// 0x64C86432.
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  // The flash always gets alpha 0xFF, so a column colour such as 0x64C86432 flashes as 0xFFC86432.
  const D3DXCOLOR c = EffectColorFromArgb(color | 0xFF000000u);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

template <class Effect>
Effect* Make(const D3DXVECTOR3* position, uint32_t color, bool last) {
  if (!position) return nullptr;
  return new (std::nothrow) Effect(*position, color, last);
}

}  // namespace

// ---- CGlowBurst ----------------------------------------------------------------------------

CGlowBurst::CGlowBurst(const D3DXVECTOR3& position, uint32_t color, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Color(color), m_Alpha(color >> 24) {
  m_Textures.AddTexture("ball_03", true);
  m_Textures.AddTexture("ball_05", true);
  // The same ray burst twice, once in the effect's RGB and once in white, differing only in the
  // fifth argument.
  CreateRayBurst(1.2f, 0.02f, &m_Position, 6.0f, 0.4f, color & 0x00FFFFFFu, true);
  CreateRayBurst(1.2f, 0.02f, &m_Position, 6.0f, 0.04f, 0xFFFFFFu, true);
  Flash(0.8f, 1.2f, 0.8f, m_Position, color, 9.0f);
  if (last) {
    PlaySe("ef075", 100);
    PlaySe("ef104", 100);
  }
}

bool CGlowBurst::Update(float dt) {
  // Returns true on every frame before 0.4 s is reached; on the frame it is reached, the glow is
  // spawned and false ends the task.
  if (!IsTimeReached(kGlowAt, m_Elapsed, dt)) return true;
  CEffectSprite* glow = AdoptSprite(
      "ball_05", new (std::nothrow) CEffectSprite(MakeSpriteDesc(m_Position, D3DXVECTOR2(4.0f, 4.0f), 0.0f, m_Color,
                                                                 FullTextureRect()),
                                                  2.0f, kEffectLayerAdd));
  // If the glow cannot be made, the task still ends without it.
  if (glow) SetTrack(&glow->m_AlphaTrack, 0.3f, 0.7f, EaseLinear, FloatEnvelope);
  return false;
}

// ---- CRisingColumn and CFallingColumn ------------------------------------------------------

CRisingColumn::CRisingColumn(const D3DXVECTOR3& position, uint32_t color, bool last)
    : CRisingColumn(position, color, last, false) {}

CRisingColumn::CRisingColumn(const D3DXVECTOR3& position, uint32_t color, bool last, bool falling)
    : CEffectTask(kEffectLayerControl),
      m_Position(position),
      m_Color(color),
      m_Alpha(color >> 24),
      m_Last(last ? 1 : 0),
      m_Falling(falling) {
  m_Textures.AddTexture("effect06", true);
  m_Textures.AddTexture("effect12", true);
  // The third texture matches the one EmitSpark picks for the same direction.
  m_Textures.AddTexture(falling ? "ball_05" : "cross_00", true);
  Flash(0.8f, 1.2f, 1.0f, m_Position, color, 8.0f);
  if (last) {
    if (falling) {
      PlaySe("ef098", 100);
      PlaySe("ef248", 100);
    } else {
      PlaySe("ef109", 100);
    }
  }
}

CFallingColumn::CFallingColumn(const D3DXVECTOR3& position, uint32_t color, bool last)
    : CRisingColumn(position, color, last, true) {}

void CRisingColumn::EmitStreak() {
  // Scales the effect's alpha by a random 100 to 200 out of 255, with integer truncation; for the
  // columns' alpha 0x64 this gives 100 * 100 / 255 = 39 up to 100 * 200 / 255 = 78.
  const uint32_t alpha = m_Alpha * RandomUIntRange(100, 200) / 255;
  const float width = RandomRange(0.6f, 1.0f);
  const float height = RandomRange(0.6f, 1.0f) * 3.0f;
  D3DXVECTOR3 start = m_Position + RandomDirection() * 2.0f;
  const float offset = RandomRange(2.0f, 4.0f);
  // Rising streaks start 2 to 4 units below the point and move up; falling streaks start above it
  // and move down.
  start.y += m_Falling ? offset : -offset;
  const float lifetime = RandomRange(1.0f, 1.4f);
  const char* texture = RandomUInt(2) == 0 ? "effect06" : "effect12";
  const float speed = RandomRange(2.0f, 4.0f);
  CEffectSprite* streak = AdoptSprite(
      texture, new (std::nothrow) CEffectSprite(MakeSpriteDesc(start, D3DXVECTOR2(width, height), 0.0f,
                                                               WithAlpha(m_Color, alpha), FullTextureRect()),
                                                lifetime, kEffectLayerAdd));
  if (!streak) return;
  // Only the current colour's alpha byte is cleared; the description above still carries the
  // computed alpha.
  streak->m_Cur.color &= 0x00FFFFFFu;
  // A vertical offset of speed units, added to the start with square easing, so the streak gains
  // pace over its life.
  SetTrack(&streak->m_PositionTrack, D3DXVECTOR3(0.0f, m_Falling ? -speed : speed, 0.0f), EaseSquare, Vec3Add);
  SetTrack(&streak->m_SizeTrack, D3DXVECTOR2(width, 2.0f * height), EaseLinear, Vec2Lerp);
  SetTrack(&streak->m_AlphaTrack, 0.4f, 0.6f, EaseLinear, FloatEnvelope);
}

void CRisingColumn::EmitSpark(uint32_t color) {
  const float lifetime = RandomRange(1.0f, 1.4f);
  const float size = RandomRange(0.6f, 1.2f);
  const float rotation = RandomRange(0.0f, kTwoPi);
  D3DXVECTOR3 start = m_Position + RandomDirection() * 4.0f;
  const float offset = RandomRange(2.0f, 4.0f);
  start.y += m_Falling ? offset : -offset;
  const float speed = RandomRange(2.0f, 4.0f);
  const float turnAngle = RandomRange(kPi / 4.0f, kPi / 2.0f);
  const float turn = turnAngle * (RandomUInt(2) == 0 ? 1.0f : -1.0f);
  CTrailSprite* spark = AdoptSprite(
      m_Falling ? "ball_05" : "cross_00",
      new (std::nothrow) CTrailSprite(MakeSpriteDesc(start, D3DXVECTOR2(size, size), rotation, color, FullTextureRect()),
                                      lifetime, kEffectLayerAdd));
  if (!spark) return;
  spark->m_Cur.color &= 0x00FFFFFFu;
  // The trail leaves a copy every 0.1 s, and each copy lives a third of the spark's lifetime.
  spark->m_EmitInterval = 0.1f;
  spark->m_CopyLifetime = lifetime / 3.0f;
  SetTrack(&spark->m_PositionTrack, D3DXVECTOR3(0.0f, m_Falling ? -speed : speed, 0.0f), EaseSquare, Vec3Add);
  SetTrack(&spark->m_SizeTrack, D3DXVECTOR2(0.0f, 0.0f), EaseLinear, Vec2Lerp);
  SetTrack(&spark->m_RotationTrack, rotation + turn, EaseLinear, FloatLerp);
  SetTrack(&spark->m_AlphaTrack, 0.4f, 0.6f, EaseLinear, FloatEnvelope);
}

bool CRisingColumn::Update(float dt) {
  // Checked before emitting, so no sprite is spawned at or after 1.2 s.
  if (m_Elapsed >= kColumnRunTime) return false;
  for (uint32_t n = EmitCount(0.05f, m_Elapsed, dt); n > 0; --n) EmitStreak();
  // Each spark tick makes a pair: one spark in the effect colour and one white spark with the
  // effect's alpha.
  for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
    EmitSpark(m_Color);
    EmitSpark(WithAlpha(0xFFFFFFu, m_Alpha));
  }
  // Only a rising column that belongs to the last target plays this, once, when 0.8 s is reached;
  // a falling column plays all its sounds in the constructor.
  if (m_Last && !m_Falling && IsTimeReached(kColumnSoundAt, m_Elapsed, dt)) PlaySe("ef103", 100);
  return true;
}

// ---- creators ------------------------------------------------------------------------------

CGlowBurst* CreateGlowBurst1(const D3DXVECTOR3* p, bool last) { return Make<CGlowBurst>(p, 0xFFC83232u, last); }
CGlowBurst* CreateGlowBurst4(const D3DXVECTOR3* p, bool last) { return Make<CGlowBurst>(p, 0xFFC86432u, last); }
CGlowBurst* CreateGlowBurst7(const D3DXVECTOR3* p, bool last) { return Make<CGlowBurst>(p, 0xFF969632u, last); }
CGlowBurst* CreateGlowBurst10(const D3DXVECTOR3* p, bool last) { return Make<CGlowBurst>(p, 0xFF6464C8u, last); }
CGlowBurst* CreateGlowBurst13(const D3DXVECTOR3* p, bool last) { return Make<CGlowBurst>(p, 0xFF32C832u, last); }

CRisingColumn* CreateRisingColumn28(const D3DXVECTOR3* p, bool last) { return Make<CRisingColumn>(p, 0x64FFFFFFu, last); }
CRisingColumn* CreateRisingColumn31(const D3DXVECTOR3* p, bool last) { return Make<CRisingColumn>(p, 0x64C86432u, last); }
CRisingColumn* CreateRisingColumn34(const D3DXVECTOR3* p, bool last) { return Make<CRisingColumn>(p, 0x646464C8u, last); }
CRisingColumn* CreateRisingColumn37(const D3DXVECTOR3* p, bool last) { return Make<CRisingColumn>(p, 0x64969632u, last); }
CRisingColumn* CreateRisingColumn40(const D3DXVECTOR3* p, bool last) { return Make<CRisingColumn>(p, 0x64643296u, last); }
CRisingColumn* CreateRisingColumn43(const D3DXVECTOR3* p, bool last) { return Make<CRisingColumn>(p, 0x6432C832u, last); }

CFallingColumn* CreateFallingColumn32(const D3DXVECTOR3* p, bool last) {
  return Make<CFallingColumn>(p, 0x64C86432u, last);
}
CFallingColumn* CreateFallingColumn35(const D3DXVECTOR3* p, bool last) {
  return Make<CFallingColumn>(p, 0x646464C8u, last);
}
CFallingColumn* CreateFallingColumn38(const D3DXVECTOR3* p, bool last) {
  return Make<CFallingColumn>(p, 0x64969632u, last);
}
CFallingColumn* CreateFallingColumn41(const D3DXVECTOR3* p, bool last) {
  return Make<CFallingColumn>(p, 0x64643296u, last);
}
CFallingColumn* CreateFallingColumn44(const D3DXVECTOR3* p, bool last) {
  return Make<CFallingColumn>(p, 0x6432C832u, last);
}
