/*
 * Builds effect ids 75 and 74 from tweened sprites driven by row tables. Each row covers an
 * inclusive range of stage codes and fixes the picture, lifetime, colour and size picks, alpha
 * pair, rect, angle, chain flag and sound rule. SpawnTweenSprite75 and SpawnTweenSprite74 find the
 * row for a code, build the start and end keys with MakeRowKeys, and set the sprite's fields. A
 * sprite with m_Chain set spawns its successors from Update once its elapsed time passes a
 * threshold; the spawn helpers clear m_Chain first, so each sprite spawns its successors only
 * once. A stage-0 sprite starts the light flash and can load the textures.
 */
#include "effects/critical_bursts.h"

#include <cmath>
#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);
const EffectRect kGlintRect(0.5f, 0.5f, 1.0f, 1.0f);     // the star of "kyqritcal"
const EffectRect kMarkRect(0.75f, 0.0f, 1.0f, 0.25f);    // one cell of "kyper0"

// Half-size tables, picked by a random or a given index (0 to 7).
constexpr float kS075[8] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.2f, 1.4f};
constexpr float kS074[8] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.2f, 1.3f};
constexpr float kS20[8] = {2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.0f, 3.2f, 3.4f};
constexpr float kS10[8] = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f};

// Where a row's palette colour or size table entry comes from.
enum class Pick : uint8_t {
  kFixed,   // the row's own colour, or the size alone
  kRandom,  // rand () & 7 drawn at the spawn
  kIndex,   // the index the spawn was given
};
// Which sprites of a row play their sound.
enum class RowSound : uint8_t { kNone, kAll, kLast, kCodes0And20 };

// All codes from first to last, inclusive, share this row.
struct BurstStage {
  uint16_t first, last;
  const char* picture;
  float lifetime;
  Pick colourFrom;
  uint32_t rgb;  // kFixed: 0xRRGGBB
  int32_t startAlpha, endAlpha;
  Pick sizeFrom;
  const float* sizes;
  float sizeAdd;   // start half size: sizes[i] + sizeAdd, or sizeAdd alone
  float endScale;  // end half size: start x endScale
  EffectRect rect;
  float angle;            // negative: rand () % 10 + 1
  bool directionByCode;   // turn direction code & 1, else 0
  uint32_t chain;
  RowSound sound;
};

// Id 75.
const BurstStage kStages75[] = {
    // The gathering motes.
    {0, 99, "ball_03", 0.5f, Pick::kRandom, 0, 0, 100, Pick::kRandom, kS075, 0.5f, 1.0f, kWhole, 0.0f, false, 1,
     RowSound::kCodes0And20},
    // The flickering rings, 5 growing to 30.
    {100, 107, "circle_21", 3.5f, Pick::kRandom, 0, 0, 100, Pick::kFixed, nullptr, 5.0f, 6.0f, kWhole, 0.001f, true,
     1, RowSound::kNone},
    // The rising smoke puffs.
    {108, 137, "explo_00", 2.0f, Pick::kRandom, 0, 0, 0x40, Pick::kRandom, kS20, 2.5f, 3.0f, kWhole, 0.0f, false, 1,
     RowSound::kNone},
    // The rings of the ring-and-glint pairs.
    {138, 187, "circle_11", 1.0f, Pick::kIndex, 0, 0, 100, Pick::kIndex, kS20, 1.5f, 2.0f, kWhole, 0.0f, false, 1,
     RowSound::kAll},
    // The glints.
    {188, 237, "kyqritcal", 1.0f, Pick::kIndex, 0, 0, 0xC8, Pick::kIndex, kS20, 2.5f, 2.0f, kGlintRect, 0.001f, false,
     0, RowSound::kNone},
};
const char* const kTextures75[] = {"ball_03", "circle_21", "explo_00", "circle_11", "kyqritcal"};

// Id 74.
const BurstStage kStages74[] = {
    // The grey disc, 2 growing to 15.
    {0, 0, "circle_02", 2.0f, Pick::kFixed, 0x646464, 0x00, 0xC8, Pick::kFixed, nullptr, 2.0f, 7.5f, kWhole, 0.0f,
     false, 1, RowSound::kNone},
    // The spinning mark, 4 growing to 12.
    {1, 1, "kyper0", 2.0f, Pick::kFixed, 0x646464, 0x00, 0x64, Pick::kFixed, nullptr, 4.0f, 3.0f, kMarkRect, -1.0f,
     false, 1, RowSound::kNone},
    // The rings of the pairs.
    {2, 51, "circle_11", 0.5f, Pick::kIndex, 0, 0, 100, Pick::kIndex, kS074, 1.0f, 2.0f, kWhole, 0.0f, false, 1,
     RowSound::kLast},
    // The glints.
    {52, 101, "kyqritcal", 0.5f, Pick::kIndex, 0, 0, 0xC8, Pick::kIndex, kS074, 2.0f, 2.0f, kGlintRect, 0.001f,
     false, 0, RowSound::kNone},
    // The rising smoke puffs.
    {102, 151, "explo_00", 2.0f, Pick::kRandom, 0, 0, 0x18, Pick::kRandom, kS10, 1.0f, 3.0f, kWhole, 0.0f, false, 1,
     RowSound::kNone},
};
const char* const kTextures74[] = {"circle_02", "kyper0", "circle_11", "kyqritcal"};

// Scans the rows in order and returns the first row that covers the stage; any code outside every
// row yields null, and the spawn functions then return null.
template <size_t N>
const BurstStage* FindStage(const BurstStage (&rows)[N], uint16_t stage) {
  for (const BurstStage& row : rows)
    if (stage >= row.first && stage <= row.last) return &row;
  return nullptr;
}

// The two keys of a row (colour, then size, then the angle drawn by the caller).
struct RowKeys {
  TweenKey start, end;
};
RowKeys MakeRowKeys(const BurstStage& row, const D3DXVECTOR3& start, const D3DXVECTOR3& end, uint32_t sizeIndex,
                    uint32_t colourIndex) {
  // Both keys get the same rgb, so over the lifetime only the alpha, size and position change.
  uint32_t rgb = row.rgb;
  if (row.colourFrom != Pick::kFixed) {
    const uint32_t index = row.colourFrom == Pick::kRandom ? (uint32_t)Random(8) : colourIndex;
    rgb = TweenPaletteColour(index, 0);
  }
  // Size example: an id-74 ring with size index 3 gets 1.0 + 0.8 = 1.8 as its start half size and
  // 1.8 x 2.0 = 3.6 as its end half size; the index is masked to 0..7.
  float half = row.sizeAdd;
  if (row.sizeFrom != Pick::kFixed) {
    const uint32_t index = row.sizeFrom == Pick::kRandom ? (uint32_t)Random(8) : sizeIndex;
    half += row.sizes[index & 7];
  }
  const float endHalf = half * row.endScale;
  return RowKeys{MakeTweenKey(start, half, half, TweenArgb(row.startAlpha, 0, 0, 0) | rgb, row.rect),
                 MakeTweenKey(end, endHalf, endHalf, TweenArgb(row.endAlpha, 0, 0, 0) | rgb, row.rect)};
}

bool RowSounds(const BurstStage& row, uint16_t stage, bool last) {
  switch (row.sound) {
    case RowSound::kNone: return false;
    case RowSound::kAll: return true;
    case RowSound::kLast: return last;
    case RowSound::kCodes0And20: return stage == 0 || stage == 20;
  }
  return false;
}

// rand () % n - n / 2 on each axis.
D3DXVECTOR3 Spread(int32_t n) {
  // With n = 40, each axis takes a whole number from -20 to 19; the alpha channel is left
  // untouched.
  const float x = (float)(Random(n) - n / 2), y = (float)(Random(n) - n / 2), z = (float)(Random(n) - n / 2);
  return D3DXVECTOR3(x, y, z);
}

constexpr uint32_t kFlashColour = 0x64FFC864u;

// A random grey-to-white level, 0.1 to 0.9, for each colour channel of a flickering sprite.
void Flicker(D3DXCOLOR* c) {
  c->r = (float)(Random(9) + 1) * 0.1f;
  c->g = (float)(Random(9) + 1) * 0.1f;
  c->b = (float)(Random(9) + 1) * 0.1f;
}

}  // namespace

// ---- id 75 ---------------------------------------------------------------------------------

CTweenSprite75* CreateTweenEffect75(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  // Reseeds the shared generator each time the effect is created.
  SeedRandomWithCalendarTime();
  const D3DXVECTOR3 start = *position + Spread(40);
  // The first mote starts from a random offset and moves into the point; the point is also the
  // anchor for every later sprite.
  return SpawnTweenSprite75(start, *position, *position, 0, 0, 0);
}

CTweenSprite75* SpawnTweenSprite75(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, uint32_t sizeIndex, uint32_t colourIndex) {
  const BurstStage* row = FindStage(kStages75, stage);
  if (!row) return nullptr;
  const RowKeys keys = MakeRowKeys(*row, start, end, sizeIndex, colourIndex);
  auto* s = new (std::nothrow) CTweenSprite75(row->lifetime, keys.start, keys.end, kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(row->picture);
  s->m_Anchor = anchor;
  s->m_Angle = row->angle;
  s->m_Stage = stage;
  // Only the ring row uses this: odd codes turn forward and even codes turn backward in Update.
  s->m_TurnDirection = row->directionByCode ? (uint8_t)(stage & 1) : 0;
  s->m_Chain = row->chain;
  // Passing true makes kCodes0And20 apply whatever the target, so the motes at codes 0 and 20
  // sound, and every ring whose code is a multiple of 3 sounds.
  s->m_Sound = RowSounds(*row, stage, true) ? 1 : 0;
  if (stage == 0) {
    for (const char* name : kTextures75) s->m_Textures.AddTexture(name, true);
    // Code 0 loads all five textures and starts the flash; codes 1 to 99 do neither.
    TweenLightFlash(anchor, kFlashColour, 12.0f);
  }
  return s;
}

void CTweenSprite75::SpawnGathering(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite75(m_Anchor + Spread(60), m_Anchor, m_Anchor, stage, 0, 0);
}

void CTweenSprite75::SpawnAtAnchor(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite75(m_Anchor, m_Anchor, m_Anchor, stage, 0, 0);
}

void CTweenSprite75::SpawnRising(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 start = m_Anchor + Spread(40);
  const float rise = (float)(Random(5) + 6);
  SpawnTweenSprite75(start, start + D3DXVECTOR3(0.0f, rise, 0.0f), m_Anchor, stage, 0, 0);
}

void CTweenSprite75::SpawnPair(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + Spread(30);
  const uint32_t sizeIndex = (uint32_t)Random(8);
  const uint32_t colourIndex = (uint32_t)Random(8);
  // Both sprites of the pair share a position, size index and colour index, so a ring and its
  // glint match. Starting from 138, this spawns ring 139 and glint 188; ring 139 then calls
  // SpawnPair(140), which gives 141 and 190, so the codes step by two.
  SpawnTweenSprite75(at, at, m_Anchor, (uint16_t)(stage + 1), sizeIndex, colourIndex);
  SpawnTweenSprite75(at, at, m_Anchor, (uint16_t)(stage + 50), sizeIndex, colourIndex);
}

bool CTweenSprite75::Update(float) {
  if (m_Chain) {
    // Motes 0 to 98 each spawn the next mote on their first update with nonzero elapsed time; mote
    // 99 chains no further.
    if (m_Stage <= 98) {
      if (m_Elapsed != 0.0f) {
        SpawnGathering((uint16_t)(m_Stage + 1));
        // Mote 70 also shakes the camera and starts the ring chain 100 to 107, which runs
        // alongside the remaining motes.
        if (m_Stage == 70) {
          ShakeCamera(4.0, 3.0f);
          SpawnAtAnchor(100);
        }
      }
    } else if (m_Stage >= 100 && m_Stage <= 106) {
      if (m_Elapsed > 0.1f) {
        if (m_Stage == 102 || m_Stage == 105) PlaySe("ef929b", 100);
        SpawnAtAnchor((uint16_t)(m_Stage + 1));
      }
    } else if (m_Stage >= 108 && m_Stage <= 136) {
      if (m_Elapsed > 0.05f) SpawnRising((uint16_t)(m_Stage + 1));
    } else if (m_Stage >= 138 && m_Stage <= 186) {
      if (m_Elapsed > 0.05f) SpawnPair((uint16_t)(m_Stage + 1));
    }
  }
  // The last ring waits 1.5 s of its own, then bursts once.
  if (m_Stage == 107 && m_Elapsed > 1.5f && m_Chain) {
    SpawnRising(108);
    SpawnPair(138);
    ShakeCamera(4.0, 4.0f);
  }
  if (m_Angle != 0.0f) {
    // The turn per update grows as the square root of elapsed time over 5 s and stops growing at
    // 0.3; at 1.25 s, sqrt(0.25) x 0.3 = 0.15.
    const float turn = std::sqrt(std::fmin(m_Elapsed / 5.0f, 1.0f)) * 0.3f;
    m_Angle += m_TurnDirection == 1 ? turn : -turn;
  }
  if (m_Sound) {
    m_Sound = 0;
    if (m_Stage < 100)
      PlaySe("ef104", 100);
    else if (m_Stage % 3 == 0)
      PlaySe("ef803", 100);
  }
  return IsAlive();
}

bool CTweenSprite75::Draw() {
  TweenKey k = Evaluate();
  // Each ring 100 to 107 gets fresh random channel levels on every draw; its alpha keeps the
  // tweened value.
  if (m_Stage >= 100 && m_Stage <= 107) Flicker(&k.colour);
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerAdd);
}

// ---- id 74 ---------------------------------------------------------------------------------

CTweenSprite74* CreateTweenEffect74(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  if (last) {
    PlaySe("ef108", 100);
    PlaySe("ef108", 100);
  }
  // Code 0 is the grey disc; its first update spawns the mark at code 1.
  return SpawnTweenSprite74(*position, *position, *position, 0, last, 0, 0);
}

CTweenSprite74* SpawnTweenSprite74(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last, uint32_t sizeIndex, uint32_t colourIndex) {
  const BurstStage* row = FindStage(kStages74, stage);
  if (!row) return nullptr;
  const RowKeys keys = MakeRowKeys(*row, start, end, sizeIndex, colourIndex);
  auto* s = new (std::nothrow) CTweenSprite74(row->lifetime, keys.start, keys.end, kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(row->picture);
  s->m_Anchor = anchor;
  // A negative row angle, used only by the mark, gives a random start angle from 1 to 10.
  s->m_Angle = row->angle < 0.0f ? (float)(Random(10) + 1) : row->angle;
  s->m_Stage = stage;
  s->m_TurnSpeed = 0.01f;
  s->m_Chain = row->chain;
  s->m_Last = last ? 1 : 0;
  s->m_Sound = RowSounds(*row, stage, last) ? 1 : 0;
  if (stage == 0) {
    // The flash is started for every target, but the textures are loaded only by the last target's
    // chain.
    TweenLightFlash(anchor, kFlashColour, 6.0f);
    if (last)
      for (const char* name : kTextures74) s->m_Textures.AddTexture(name, true);
  }
  return s;
}

void CTweenSprite74::SpawnPair(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + Spread(8);  // (rand () & 7) - 4 on each axis
  const uint32_t sizeIndex = (uint32_t)Random(8);
  const uint32_t colourIndex = (uint32_t)Random(8);
  // Here the stage is not advanced first: SpawnPair(2) gives ring 3 and glint 52, ring 3 gives 4
  // and 53, and so on until ring 50 gives 51 and 100.
  SpawnTweenSprite74(at, at, m_Anchor, (uint16_t)(stage + 1), m_Last != 0, sizeIndex, colourIndex);
  SpawnTweenSprite74(at, at, m_Anchor, (uint16_t)(stage + 50), m_Last != 0, sizeIndex, colourIndex);
}

void CTweenSprite74::SpawnRising(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 start = m_Anchor + Spread(12);
  const float rise = (float)(Random(10) + 8);
  SpawnTweenSprite74(start, start + D3DXVECTOR3(0.0f, rise, 0.0f), m_Anchor, stage, m_Last != 0, 0, 0);
}

bool CTweenSprite74::Update(float) {
  if (m_Chain) {
    if (m_Stage == 0) {
      m_Chain = 0;
      SpawnTweenSprite74(m_Anchor, m_Anchor, m_Anchor, 1, m_Last != 0, 0, 0);
    } else if (m_Stage >= 2 && m_Stage <= 50) {
      if (m_Elapsed > 0.03f) SpawnPair(m_Stage);
    } else if (m_Stage >= 102 && m_Stage <= 150) {
      if (m_Elapsed > 0.03f) SpawnRising((uint16_t)(m_Stage + 1));
    }
  }
  // The mark waits 1.0 s, then starts both the pair chain and the smoke chain at once; SpawnPair
  // clears m_Chain, so this runs only once.
  if (m_Stage == 1 && m_Elapsed > 1.0f && m_Chain) {
    SpawnPair(2);
    SpawnRising(102);
    ShakeCamera(3.0, 3.0f);
  }
  if (m_Angle != 0.0f) {
    // The first update adds the initial 0.01; after that, each update adds a turn speed that was
    // set from TurnFactor on the update before.
    m_Angle += m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * 0.29f + 0.01f;
  }
  if (m_Sound) {
    m_Sound = 0;
    // Rings sound only if the row rule allowed it, that is, only in the last target's chain and
    // only for codes that are multiples of 3.
    if (m_Stage % 3 == 0) PlaySe("ef803", 100);
  }
  return IsAlive();
}

bool CTweenSprite74::Draw() {
  TweenKey k = Evaluate();
  // Every code below 108 flickers: the disc, the mark, the rings, the glints and the first six
  // smoke puffs, codes 102 to 107.
  if (m_Stage < 108) Flicker(&k.colour);
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, m_Stage == 1, false,
                       kEffectLayerAdd);
}
