/*
 * Builds effects 54 and 59 as chains of tweened sprites. A SpawnTweenSprite function turns a stage
 * number into a sprite with its picture, keys and flags. Each sprite's Update spawns its successor
 * from the shared anchor, and the Spawn helpers clear m_Chain first. Id 54 runs from a pulsing
 * disc through wind streaks, small stones, dust and big stones, handing its kind value down
 * unchanged; id 59 is one chain of forty falling purple streaks. Stage 0 of each starts a light
 * flash at the anchor, and a stage past the last row gives null.
 */
#include "effects/stone_storm_wind.h"

#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);

// Half sizes picked by rand () & 7: small stones, dust clouds, big stones (each side apart).
constexpr float kStoneSizes[8] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.1f, 1.3f, 1.5f};
constexpr float kDustSizes[8] = {2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.0f, 3.2f, 3.4f};
constexpr float kBigStoneSizes[8] = {2.0f, 2.4f, 2.8f, 3.2f, 3.6f, 4.0f, 4.5f, 5.0f};

const char* const kTextures54[] = {"wind_03", "wind_0", "stone_07", "explo_00"};

constexpr uint32_t kFlashColour54 = 0xC864FF64u;
constexpr uint32_t kFlashColour59 = 0xC864001Eu;

// The discs and the dust age by this much per update, whatever the step.
constexpr float kOwnClockStep54 = 0.03f;

// Returns 1 to 10 and never 0; dust clouds keep angle 0, so they never turn.
float RandomAngle() { return (float)(Random(10) + 1); }

}  // namespace

// ---- id 54 ---------------------------------------------------------------------------------

CTweenSprite54* CreateTweenEffect54(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  PlaySe("ef117", 100);
  PlaySe("ef163", 100);
  return SpawnTweenSprite54(*position, *position, *position, 0, 0);
}

CTweenSprite54* SpawnTweenSprite54(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, uint8_t kind) {
  // Stages above 229 give null; big stone 228 asks for 229, the last stage with a row.
  if (stage > 229) return nullptr;
  const char* picture;
  float lifetime;
  int32_t layer;
  TweenKey from, to;
  float angle = 0.0f, tilt = 0.0f;
  uint8_t direction = 0;
  bool outSine = false;
  if (stage <= 9) {
    // A whirlwind disc pulsing at the centre.
    picture = "wind_03", lifetime = 2.0f, layer = kEffectLayerAdd;
    from = MakeTweenKey(start, 1.0f, 1.0f, 0x00FFFFFFu, kWhole);
    to = MakeTweenKey(end, 20.0f, 20.0f, 0x64FFFFFFu, kWhole);
    angle = RandomAngle();
    direction = (uint8_t)Random(2);
  } else if (stage <= 39) {
    // A wind streak on the ground.
    picture = "wind_0", lifetime = 2.0f, layer = kEffectLayerAdd;
    // Random(2) picks one of the first two quarters of the picture for the streak.
    const EffectRect rect = TweenQuarter((uint32_t)Random(2));
    from = MakeTweenKey(start, 7.0f, 7.0f, 0x00FFFFFFu, rect);
    to = MakeTweenKey(end, 7.0f, 7.0f, 0x64FFFFFFu, rect);
    angle = RandomAngle();
    direction = (uint8_t)Random(2);
    tilt = (float)Random(10) * 0.1f + 0.1f;
  } else if (stage <= 119) {
    // A small stone.
    picture = "stone_07", lifetime = 1.0f, layer = kEffectLayerOverlay;
    // A small stone uses one half size for both sides and a random quarter of the picture; big
    // stones draw width and height separately.
    const float half = kStoneSizes[Random(8)];
    const EffectRect rect = TweenQuarter((uint32_t)Random(4));
    from = MakeTweenKey(start, half, half, 0x00FFFFFFu, rect);
    to = MakeTweenKey(end, half, half, 0xFFFFFFFFu, rect);
    angle = RandomAngle();
    // Stones move with an out-sine position ease; the other rows keep the default ease.
    outSine = true;
  } else if (stage <= 169) {
    // A dust cloud.
    picture = "explo_00", lifetime = 2.0f, layer = kEffectLayerOverlay;
    const float half = kDustSizes[Random(8)];
    from = MakeTweenKey(start, half, half, 0x00646464u, kWhole);
    // Dust grows to five times its start size: a half size of 2.0 ends at 10.
    to = MakeTweenKey(end, 5.0f * half, 5.0f * half, 0x64FFFFFFu, kWhole);
  } else {
    // A big stone.
    picture = "stone_07", lifetime = 1.0f, layer = kEffectLayerOverlay;
    const float w = kBigStoneSizes[Random(8)];
    const float h = kBigStoneSizes[Random(8)];
    const EffectRect rect = TweenQuarter((uint32_t)Random(4));
    from = MakeTweenKey(start, w, h, 0x00FFFFFFu, rect);
    to = MakeTweenKey(end, w, h, 0xFFFFFFFFu, rect);
    angle = RandomAngle();
    outSine = true;
  }
  auto* s = new (std::nothrow) CTweenSprite54(lifetime, from, to, layer);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  if (outSine) s->m_PositionEase = EaseOutSine;
  s->LoadTexture(picture);
  s->m_Anchor = anchor;
  s->m_Angle = angle;
  s->m_Stage = stage;
  s->m_Kind = kind;
  s->m_TurnDirection = direction;
  s->m_Tilt = tilt;
  // Every row starts with the chain flag set. Stages 9, 39, 119, 169 and 229 have no successor
  // branch in Update, so the flag does nothing there.
  s->m_Chain = 1;
  // Big stones 170, 180 and on up to 220 each play "ef806" once.
  s->m_Sound = stage >= 170 && stage % 10 == 0 ? 1 : 0;
  // Only stage 0 starts the flash and fills the texture table.
  if (stage == 0) {
    TweenLightFlash(anchor, kFlashColour54, 12.0f);
    for (const char* name : kTextures54) s->m_Textures.AddTexture(name, true);
  }
  return s;
}

void CTweenSprite54::SpawnAtAnchor(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite54(m_Anchor, m_Anchor, m_Anchor, stage, m_Kind);
}

void CTweenSprite54::SpawnOutward(uint16_t stage) {
  m_Chain = 0;
  // Streaks start on the anchor and move out to the offset from TweenOffset(40, 20).
  SpawnTweenSprite54(m_Anchor, m_Anchor + TweenOffset(40, 20), m_Anchor, stage, m_Kind);
}

void CTweenSprite54::SpawnStone(uint16_t stage) {
  m_Chain = 0;
  // Small stones start at the anchor's height, -5 to 4 away in x and z, and fly 10 to 19 up and
  // -10 to 9 aside.
  const float x = (float)(Random(10) - 5);
  const float z = (float)(Random(10) - 5);
  const D3DXVECTOR3 start = m_Anchor + D3DXVECTOR3(x, 0.0f, z);
  const float ex = (float)(Random(20) - 10);
  const float ey = (float)(Random(10) + 10);
  const float ez = (float)(Random(20) - 10);
  SpawnTweenSprite54(start, start + D3DXVECTOR3(ex, ey, ez), m_Anchor, stage, m_Kind);
}

void CTweenSprite54::SpawnDust(uint16_t stage) {
  m_Chain = 0;
  const float x = (float)(Random(10) - 5);
  // Dust also starts -3 to 2 in height; its flight matches the small stones'.
  const float y = (float)(Random(6) - 3);
  const float z = (float)(Random(10) - 5);
  const D3DXVECTOR3 start = m_Anchor + D3DXVECTOR3(x, y, z);
  const float ex = (float)(Random(20) - 10);
  const float ey = (float)(Random(10) + 10);
  const float ez = (float)(Random(20) - 10);
  SpawnTweenSprite54(start, start + D3DXVECTOR3(ex, ey, ez), m_Anchor, stage, m_Kind);
}

void CTweenSprite54::SpawnBigStone(uint16_t stage) {
  m_Chain = 0;
  const float x = (float)(Random(10) - 5);
  const float z = (float)(Random(10) - 5);
  const D3DXVECTOR3 start = m_Anchor + D3DXVECTOR3(x, 0.0f, z);
  // Big stones rise only 3 to 8 and move -5 to 4 aside.
  const float ex = (float)(Random(10) - 5);
  const float ey = (float)(Random(6) + 3);
  const float ez = (float)(Random(10) - 5);
  SpawnTweenSprite54(start, start + D3DXVECTOR3(ex, ey, ez), m_Anchor, stage, m_Kind);
}

bool CTweenSprite54::Update(float) {
  // started is true from the first update with a non-zero clock. Streaks, small stones and big
  // stones pass on there, so one successor follows each update.
  const bool started = m_Elapsed != 0.0f;
  if (m_Chain) {
    if (m_Stage <= 8) {
      // Discs pass on once their own clock exceeds 0.3. At 0.03 a step, ten steps only reach 0.3,
      // so this takes about eleven updates (0.33).
      if (m_Elapsed > 0.3f) {
        SpawnAtAnchor((uint16_t)(m_Stage + 1));
        // Disc 3 also opens the streak branch at 10 and the dust branch at 120.
        if (m_Stage == 3) {
          SpawnOutward(10);
          SpawnDust(120);
        }
      }
    } else if (m_Stage >= 10 && m_Stage <= 38) {
      if (started) {
        SpawnOutward((uint16_t)(m_Stage + 1));
        // Streaks 13 and 25 roar and shake the camera; streak 13 also opens small stones at 40 and
        // big stones at 170.
        if (m_Stage == 13 || m_Stage == 25) {
          PlaySe("ef148", 100);
          PlaySe("ef117", 100);
          PlaySe("ef163", 100);
          ShakeCamera(3.5, 2.0f);
        }
        if (m_Stage == 13) {
          SpawnStone(40);
          SpawnBigStone(170);
        }
      }
    } else if (m_Stage >= 40 && m_Stage <= 118) {
      if (started) SpawnStone((uint16_t)(m_Stage + 1));
    } else if (m_Stage >= 120 && m_Stage <= 168) {
      // Dust passes on only after its own clock has moved more than one full 0.03 step.
      if (m_Elapsed > 0.03f) SpawnDust((uint16_t)(m_Stage + 1));
    } else if (m_Stage >= 170 && m_Stage <= 228) {
      if (started) SpawnBigStone((uint16_t)(m_Stage + 1));
    }
  }
  if (m_Angle != 0.0f) {
    m_Angle += m_TurnDirection == 1 ? m_TurnSpeed : -m_TurnSpeed;
    // Turn speed is TurnFactor() × k + 0.01. k is 0.39 for discs and streaks, 0.09 for small
    // stones and 0.04 for big stones, so big stones spin slowest.
    float k = 0.39f;
    if (m_Stage >= 40 && m_Stage <= 119) k = 0.09f;
    if (m_Stage >= 170 && m_Stage <= 229) k = 0.04f;
    m_TurnSpeed = TurnFactor() * k + 0.01f;
  }
  // The discs and the dust keep their own clock: 0.03 per update, so their pulse and their
  // emission take as many updates at any frame rate.
  if (m_Stage <= 9 || (m_Stage >= 120 && m_Stage <= 169)) {
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep54;
  }
  if (m_Sound) {
    m_Sound = 0;
    PlaySe("ef806", 100);
  }
  return IsAlive();
}

bool CTweenSprite54::Draw() { return DrawTurned(m_Angle, m_Stage >= 10 && m_Stage <= 39, m_Tilt, kEffectLayerAdd); }

// ---- id 59 ---------------------------------------------------------------------------------

namespace {

// A streak's drop: through a point within a unit of the anchor, from 2 or 3 units above it to
// as far below.
void FallingPoints(const D3DXVECTOR3& anchor, D3DXVECTOR3* start, D3DXVECTOR3* end) {
  const D3DXVECTOR3 at = anchor + TweenOffset(3, 1);
  // h is 2 or 3, so a streak falls 4 or 6 units through its middle point.
  const float h = (float)(Random(2) + 2);
  *start = at + D3DXVECTOR3(0.0f, h, 0.0f);
  *end = at - D3DXVECTOR3(0.0f, h, 0.0f);
}

}  // namespace

CTweenSprite59* CreateTweenEffect59(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  // Only the last target's call plays "ef098", and it plays it twice.
  if (last) {
    PlaySe("ef098", 100);
    PlaySe("ef098", 100);
  }
  D3DXVECTOR3 start, end;
  FallingPoints(*position, &start, &end);
  return SpawnTweenSprite59(start, end, *position, 0, last);
}

CTweenSprite59* SpawnTweenSprite59(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last) {
  if (stage > 39) return nullptr;
  // Purple darkening a little with every streak, shrinking as it falls.
  const int32_t code = stage;
  // Stage 0 gives red 200 and blue 150; stage 39 gives 161 and 111.
  const uint32_t rgb = TweenArgb(0, 200 - code, 0, 150 - code);
  const EffectRect rect = TweenQuarter((uint32_t)Random(2));
  // The start half size runs from 2.0 at stage 0 to 3.95 at stage 39, and the end half size from
  // 2.0 to 2.39, so later streaks shrink more as they fall.
  const float startHalf = 0.05f * (float)code + 2.0f;
  const float endHalf = 0.01f * (float)code + 2.0f;
  const TweenKey from = MakeTweenKey(start, startHalf, startHalf, rgb, rect);
  // The end colour is rgb with the alpha of TweenArgb(200, 0, 0, 0) ORed in; rgb's own alpha is 0.
  const TweenKey to = MakeTweenKey(end, endHalf, endHalf, TweenArgb(200, 0, 0, 0) | rgb, rect);
  auto* s = new (std::nothrow) CTweenSprite59(1.5f, from, to, kEffectLayerOverlay);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture("wind_0");
  s->m_Anchor = anchor;
  s->m_Angle = RandomAngle();
  s->m_Stage = stage;
  s->m_Chain = 1;
  s->m_Last = last ? 1 : 0;
  if (stage == 0) {
    TweenLightFlash(anchor, kFlashColour59, 12.0f);
    // Stage 0 starts the flash in every target's chain, but only the last target's chain fills the
    // texture table.
    if (last) s->m_Textures.AddTexture("wind_0", true);
  }
  return s;
}

void CTweenSprite59::SpawnFalling(uint16_t stage) {
  m_Chain = 0;
  D3DXVECTOR3 start, end;
  FallingPoints(m_Anchor, &start, &end);
  SpawnTweenSprite59(start, end, m_Anchor, stage, m_Last != 0);
}

bool CTweenSprite59::Update(float) {
  // Streaks 0 to 38 pass on at their first non-zero clock, and m_Chain stops a second spawn. Stage
  // 39 ends the chain.
  if (m_Chain && m_Stage < 39 && m_Elapsed != 0.0f) SpawnFalling((uint16_t)(m_Stage + 1));
  // Fast at first (0.4 per update), slowing to 0.01 at the end of the lifetime.
  if (m_Angle != 0.0f) {
    m_Angle -= m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * -0.39f + 0.4f;
  }
  return IsAlive();
}

bool CTweenSprite59::Draw() {
  // Draws the evaluated key at the sprite's own angle directly, rather than through DrawTurned,
  // with both flags false.
  const TweenKey k = Evaluate();
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerOverlay);
}
