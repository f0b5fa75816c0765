/*
 * Builds effects 72 and 73 as chains of tweened sprites. A SpawnTweenSprite function turns a stage
 * number into its row: picture, lifetime, layer, and start and end keys. A sprite's Update later
 * calls a Spawn helper to create the next stage from the shared anchor, and the helper clears
 * m_Chain so each sprite passes the chain on once; side branches start from fixed stages. Some
 * stages overwrite m_Elapsed with a private clock that moves a fixed step per update, so their
 * timing counts updates rather than seconds. A stage outside every row gives null, which ends that
 * branch.
 */
#include "effects/smoke_swirl_glints.h"

#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);
const EffectRect kGlintRect(0.0f, 0.25f, 0.25f, 0.5f);  // one small star of "heal_1"

const char* const kTextures73[] = {"wind_00", "wind_0", "smoke_00", "heal_1"};
const char* const kTextures72[] = {"smoke_00", "wind_0", "heal_1"};

// The discs, the later smoke clouds and the glints of id 73 age by this much per update; the
// smoke of id 72 by the second.
constexpr float kOwnClockStep73 = 0.035f;
constexpr float kOwnClockStep72 = 0.025f;

// Returns 1 to 10 and never 0, so every sprite given this angle passes the m_Angle != 0 turning
// checks.
float RandomAngle() { return (float)(Random(10) + 1); }
// Tilts of 0.1 to 1.0, in steps of 0.1.
float RandomTilt() { return (float)Random(10) * 0.1f + 0.1f; }

// The grey every spawn draws before anything else: a light one (120 to 149) or a dark one (50 to
// 79), and which of them (0 light, 1 dark) the sprite takes; a streak shows the top quarter of
// the same number.
struct SpawnGrey {
  int32_t grey;
  uint32_t index;
};
// Both greys are drawn on every call, and the spawns call this before their stage check, so even a
// rejected stage uses the same three draws.
SpawnGrey DrawGrey() {
  const int32_t light = Random(30) + 120;
  const int32_t dark = Random(30) + 50;
  const uint32_t index = (uint32_t)Random(2);
  return SpawnGrey{index ? dark : light, index};
}

// What a row fills in beyond the keys.
struct Extra {
  const char* picture;
  float lifetime;
  int32_t layer;
  // Extra is always reassigned whole, so a row that sets only the first three fields gets angle,
  // direction and tilt of 0 and never keeps values from an earlier row.
  float angle = 0.0f;
  uint8_t direction = 0;
  float tilt = 0.0f;
};

}  // namespace

// ---- id 73 ---------------------------------------------------------------------------------

CTweenSprite73* CreateTweenEffect73(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  // The generator is reseeded once here rather than per spawn; every later draw in the chain
  // follows from this seed.
  SeedRandomWithCalendarTime();
  PlaySe("ef077", 100);
  // Start, end and anchor are all the position, so the first cloud (stage 50) neither moves nor is
  // offset.
  return SpawnTweenSprite73(*position, *position, *position, 50);
}

CTweenSprite73* SpawnTweenSprite73(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage) {
  const SpawnGrey g = DrawGrey();
  if (stage > 139) return nullptr;
  Extra x{};
  TweenKey from, to;
  uint32_t chain = 1, glint = 0, sound = 0;
  if (stage <= 9) {
    // A grey whirlwind disc shrinking into the centre.
    x = Extra{"wind_00", 2.0f, kEffectLayerOverlay};
    from = MakeTweenKey(start, 20.0f, 20.0f, TweenArgb(0, g.grey, g.grey, g.grey), kWhole);
    to = MakeTweenKey(end, 1.0f, 1.0f, TweenArgb(200, g.grey, g.grey, g.grey), kWhole);
    x.angle = RandomAngle();
    x.direction = (uint8_t)Random(2);
    x.tilt = RandomTilt();
  } else if (stage <= 49) {
    // A streak rushing into the centre.
    x = Extra{"wind_0", 0.5f, kEffectLayerOverlay};
    // Streaks are 30 lighter than the disc greys: 150 to 179 for the light one, 80 to 109 for the
    // dark one.
    const int32_t grey = g.grey + 30;
    const EffectRect rect = TweenQuarter(g.index);
    from = MakeTweenKey(start, 7.0f, 7.0f, TweenArgb(0, grey, grey, grey), rect);
    to = MakeTweenKey(end, 7.0f, 7.0f, TweenArgb(200, grey, grey, grey), rect);
    x.angle = RandomAngle();
    x.direction = (uint8_t)Random(2);
    x.tilt = RandomTilt();
    glint = 1;
  } else if (stage <= 99) {
    // A drifting smoke cloud.
    x = Extra{"smoke_00", 3.5f, kEffectLayerOverlay};
    from = MakeTweenKey(start, 10.0f, 10.0f, 0x00323232u, kWhole);
    to = MakeTweenKey(end, 14.0f, 14.0f, 0x40000000u, kWhole);
    x.angle = RandomAngle();
  } else {
    // A red glint.
    x = Extra{"heal_1", 0.5f, kEffectLayerAdd};
    from = MakeTweenKey(start, 2.0f, 2.0f, 0x00320000u, kGlintRect);
    to = MakeTweenKey(end, 10.0f, 10.0f, 0x96960000u, kGlintRect);
    x.angle = RandomAngle();
    // Glints end their branch, and they are the only sprites of id 73 that sound.
    chain = 0;
    sound = 1;
  }
  auto* s = new (std::nothrow) CTweenSprite73(x.lifetime, from, to, x.layer);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(x.picture);
  s->m_Anchor = anchor;
  s->m_Angle = x.angle;
  s->m_Stage = stage;
  s->m_TurnDirection = x.direction;
  s->m_Tilt = x.tilt;
  s->m_Chain = chain;
  s->m_Glint = glint;
  s->m_Sound = sound;
  // Only stage 99, the last cloud, fills the texture table.
  if (stage == 99)
    for (const char* name : kTextures73) s->m_Textures.AddTexture(name, true);
  return s;
}

void CTweenSprite73::SpawnAtAnchor(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite73(m_Anchor, m_Anchor, m_Anchor, stage);
}

void CTweenSprite73::SpawnInward(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite73(m_Anchor + TweenOffset(40, 20), m_Anchor, m_Anchor, stage);
}

void CTweenSprite73::SpawnDrift(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 start = m_Anchor + TweenOffset(30, 15);
  SpawnTweenSprite73(start, start + TweenOffset(30, 15), m_Anchor, stage);
}

void CTweenSprite73::SpawnGlint(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + TweenOffset(10, 5);
  SpawnTweenSprite73(at, at, m_Anchor, stage);
}

bool CTweenSprite73::Update(float) {
  if (m_Chain) {
    // Discs 0 to 8 pass the chain on once their clock passes 0.1, which at 0.035 a step is 0.105,
    // three steps in. Disc 9 has no successor.
    if (m_Stage <= 8) {
      if (m_Elapsed > 0.1f) {
        SpawnAtAnchor((uint16_t)(m_Stage + 1));
        if (m_Stage == 1) SpawnInward(10);
      }
    } else if (m_Stage >= 10 && m_Stage <= 48) {
      // Streaks 10 to 48 and clouds 50 to 98 pass on at their first update with a non-zero clock,
      // so one new sprite follows each update.
      if (m_Elapsed != 0.0f) {
        SpawnInward((uint16_t)(m_Stage + 1));
        if (m_Stage == 10 || m_Stage == 30) {
          PlaySe("ef117", 100);
          PlaySe("ef163", 100);
          ShakeCamera(2.5, 1.5f);
        }
      }
    } else if (m_Stage >= 50 && m_Stage <= 98) {
      if (m_Elapsed != 0.0f) {
        SpawnDrift((uint16_t)(m_Stage + 1));
        // The last cloud also opens the disc branch at stage 0.
        if (m_Stage == 98) SpawnAtAnchor(0);
      }
    }
  }
  // The discs, the smoke after the first cloud and the glints keep their own clock.
  if (m_Stage <= 9 || m_Stage >= 51) {
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep73;
  }
  // A streak leaves its glint on its last update; streaks 40 to 49 ask for codes without a row.
  if (m_Glint && m_Elapsed >= 0.5f) {
    m_Glint = 0;
    // Streak 10 gives glint 110 and streak 39 gives glint 139, each standing near the anchor.
    SpawnGlint((uint16_t)(m_Stage + 100));
  }
  if (m_Sound) {
    m_Sound = 0;
    // m_Sound is cleared first, so a glint sounds at most once. Multiples of 5 play "ef023"; 139
    // is not one and plays "ef807"; the other glints stay silent.
    if (m_Stage % 5 == 0)
      PlaySe("ef023", 100);
    else if (m_Stage == 139)
      PlaySe("ef807", 100);
  }
  // Only discs and streaks turn. Each step uses the speed from before, starting at 0.01, then
  // recomputes it as TurnFactor() × 0.39 + 0.01, for example 0.205 at a factor of 0.5.
  if (m_Stage < 50 && m_Angle != 0.0f) {
    m_Angle += m_TurnDirection == 1 ? m_TurnSpeed : -m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * 0.39f + 0.01f;
  }
  return IsAlive();
}

bool CTweenSprite73::Draw() { return DrawTurned(m_Angle, m_Stage >= 10 && m_Stage <= 49, m_Tilt, kEffectLayerOverlay); }

// ---- id 72 ---------------------------------------------------------------------------------

CTweenSprite72* CreateTweenEffect72(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  // Only a call with last plays "ef077"; the other targets start silently.
  if (last) PlaySe("ef077", 100);
  return SpawnTweenSprite72(*position, *position, *position, 0, last);
}

CTweenSprite72* SpawnTweenSprite72(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last) {
  const SpawnGrey g = DrawGrey();
  // Stages above 44 give null: streaks 20 to 23 ask for glints 45 to 48, which have no row.
  if (stage > 44) return nullptr;
  Extra x{};
  TweenKey from, to;
  uint32_t chain = 0, streak = 0, sound = 0;
  if (stage <= 4) {
    // A swelling smoke cloud.
    x = Extra{"smoke_00", 3.5f, kEffectLayerOverlay};
    from = MakeTweenKey(start, 5.0f, 5.0f, 0x00323232u, kWhole);
    to = MakeTweenKey(end, 9.0f, 9.0f, 0x40000000u, kWhole);
    x.angle = RandomAngle();
    chain = 1;
  } else if (stage <= 24) {
    // A streak spinning outward.
    x = Extra{"wind_0", 1.0f, kEffectLayerOverlay};
    const int32_t grey = g.grey + 30;
    const EffectRect rect = TweenQuarter(g.index);
    from = MakeTweenKey(start, 4.0f, 4.0f, TweenArgb(0, grey, grey, grey), rect);
    to = MakeTweenKey(end, 4.0f, 4.0f, TweenArgb(200, grey, grey, grey), rect);
    x.angle = RandomAngle();
    x.direction = (uint8_t)Random(2);
    x.tilt = RandomTilt();
    chain = 1;
    streak = 1;
    // Streaks and glints sound only in the last target's chain.
    sound = last ? 1 : 0;
  } else {
    // A red glint beside the target.
    x = Extra{"heal_1", 1.0f, kEffectLayerAdd};
    from = MakeTweenKey(start, 0.5f, 0.5f, 0x00320000u, kGlintRect);
    to = MakeTweenKey(end, 5.0f, 5.0f, 0x96960000u, kGlintRect);
    x.angle = RandomAngle();
    sound = last ? 1 : 0;
  }
  auto* s = new (std::nothrow) CTweenSprite72(x.lifetime, from, to, x.layer);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(x.picture);
  s->m_Anchor = anchor;
  s->m_Angle = x.angle;
  s->m_Stage = stage;
  s->m_TurnDirection = x.direction;
  s->m_Tilt = x.tilt;
  s->m_Chain = chain;
  s->m_Streak = streak;
  s->m_Last = last ? 1 : 0;
  s->m_Sound = sound;
  // Only the first cloud of the last target's chain fills the texture table.
  if (stage == 0 && last)
    for (const char* name : kTextures72) s->m_Textures.AddTexture(name, true);
  return s;
}

void CTweenSprite72::SpawnDrift(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 start = m_Anchor + TweenOffset(6, 3);
  SpawnTweenSprite72(start, start + TweenOffset(6, 3), m_Anchor, stage, m_Last != 0);
}

void CTweenSprite72::SpawnOutward(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite72(m_Anchor, m_Anchor + TweenOffset(14, 7), m_Anchor, stage, m_Last != 0);
}

void CTweenSprite72::SpawnGlint(uint16_t stage) {
  m_Chain = 0;
  // Each axis draws -2 to 1, so the glint stands on a 4 × 4 × 4 grid of whole offsets around the
  // anchor.
  const float x = (float)((Random(4)) - 2);
  const float y = (float)((Random(4)) - 2);
  const float z = (float)((Random(4)) - 2);
  const D3DXVECTOR3 at = m_Anchor + D3DXVECTOR3(x, y, z);
  SpawnTweenSprite72(at, at, m_Anchor, stage, m_Last != 0);
}

bool CTweenSprite72::Update(float) {
  // Clouds 0 to 3 pass on at their first non-zero clock. Cloud 4 does not pass on here; it waits
  // for the check below.
  if (m_Chain && m_Elapsed != 0.0f) {
    if (m_Stage <= 3) {
      SpawnDrift((uint16_t)(m_Stage + 1));
    } else if (m_Stage >= 5 && m_Stage <= 23) {
      SpawnOutward((uint16_t)(m_Stage + 1));
      // Streak 5 gives glint 30 and streak 19 gives glint 44; streak 24 keeps its chain flag but
      // has no successor.
      SpawnGlint((uint16_t)(m_Stage + 25));
    }
  }
  // The last cloud holds the streaks back for a second of its own clock.
  if (m_Stage == 4 && m_Elapsed > 1.0f && m_Chain) {
    ShakeCamera(2.0, 1.0f);
    m_Chain = 0;
    SpawnOutward(5);
    SpawnGlint(25);
  }
  if (m_Sound) {
    m_Sound = 0;
    // Stage 5 plays "ef121"; the multiples of 7 (7, 14, 21, 28, 35, 42) play "ef023".
    if (m_Stage == 5)
      PlaySe("ef121", 100);
    else if (m_Stage % 7 == 0)
      PlaySe("ef023", 100);
  }
  if (m_Stage >= 5 && m_Stage <= 24 && m_Angle != 0.0f) {
    m_Angle += m_TurnDirection == 1 ? m_TurnSpeed : -m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * 0.39f + 0.01f;
  }
  // Unlike id 73, the overwrite comes last, after this update's chain and shake checks.
  if (m_Stage <= 4) {
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep72;
  }
  return IsAlive();
}

bool CTweenSprite72::Draw() { return DrawTurned(m_Angle, m_Stage >= 5 && m_Stage <= 24, m_Tilt, kEffectLayerOverlay); }
