/*
 * Builds the chant and star-cross effects as chains of tweened sprites. Each spawn function finds
 * the stage's row in a table, draws random sizes, colours and angles, and creates the sprite with
 * a zero-alpha start key and an end key, handing on the chain and sound flags. Each sprite's
 * Update, once its elapsed time is nonzero, clears its chain flag and spawns its successors around
 * its anchor; a null spawn ends that chain. The Start functions reseed the shared generator before
 * stage 0, and every later pick draws from it in call order.
 */
#include "effects/cross_star_chains.h"

#include <new>

#include "effects/framework/effect_sound.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

// Stage 0's age step per update, whatever dt is.
constexpr float kOwnClockStep = 0.025f;
constexpr float kStartTurnSpeed = 0.01f;
constexpr float kStartTimeScale = 0.01f;
const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);

// Eight sizes each, picked by rand () % 8.
constexpr float kReciteWidths[8] = {0.2f, 0.7f, 1.2f, 1.7f, 2.2f, 2.7f, 3.2f, 3.7f};
constexpr float kReciteHeights[8] = {0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f};
constexpr float kCrossSizes[8] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
// Start half-sizes of the large crosses; SpawnStarCrossSprite ends them at three times this, e.g.
// 3.1 growing to 9.3.
constexpr float kLargeCrossSizes[8] = {2.5f, 2.7f, 2.9f, 3.1f, 3.3f, 3.4f, 3.6f, 3.8f};

struct Rgb {
  int32_t r, g, b;
};
uint32_t Argb(int32_t alpha, const Rgb& c) { return TweenArgb(alpha, c.r, c.g, c.b); }

// Shifts of whole units: rand () % n + offset.
float Shift(int32_t n, int32_t offset) { return (float)(Random(n) + offset); }

// ---- the chant's stages --------------------------------------------------------------------

enum class ChantSize : uint8_t {
  kRing,    // 4 growing to 8
  kRecite,  // (w, h) to (w, 2h) from the recite tables
  kCross,   // (z, z) throughout from the cross sizes
};
enum class ChantColour : uint8_t {
  kRing,     // c = 0: (255, 100, 0); c = 1: (0, 100, 255)
  kFalling,  // darker by the stage code L: (255 - L, 100 - L, 0) or (0, 100 - L, 255 - L)
  kShower,   // one of two rows by rand () % 2, darker by L / 2
};
struct ChantStage {
  uint32_t kind;
  uint16_t first, last;
  const char* picture;
  float lifetime;
  ChantSize size;
  ChantColour colour;
  int32_t endAlpha;  // the start alpha is 0
  EffectRect rect;
  bool randomAngle;  // rand () % 10 + 1, else 0
  bool flash;        // a light flash of radius 8 at the anchor, alpha endAlpha
  bool keep;         // with the sound flag: keeps the effect's pictures loaded
};
// Per kind, stage 0 is the flashing ring and stages 1 to 100 the chain; no row covers a stage
// above 100, so spawning one gives null.
const ChantStage kChantStages[] = {
    {0, 0, 0, "circle_02", 3.0f, ChantSize::kRing, ChantColour::kRing, 0x64, kWhole, false, true, false},
    {0, 1, 100, "recite_1", 1.0f, ChantSize::kRecite, ChantColour::kFalling, 0x64, EffectRect(0.0f, 0.5f, 0.5f, 1.0f),
     false, false, false},
    {1, 0, 0, "circle_02", 3.0f, ChantSize::kRing, ChantColour::kRing, 0x96, kWhole, false, true, true},
    {1, 1, 100, "cross_00", 1.0f, ChantSize::kCross, ChantColour::kShower, 0x96, kWhole, true, false, false},
};
const char* const kChantTextures[] = {"circle_02", "cross_00", "recite_1"};
// The sprite at this stage keeps its chain flag but spawns nothing, so each chain holds at most
// 101 sprites.
constexpr uint16_t kChantLastStage = 100;
constexpr float kChantTurn = 0.09f;
constexpr float kShowerCatchUp = 0.99f;

const ChantStage* FindChantStage(uint32_t kind, uint16_t stage) {
  for (const ChantStage& row : kChantStages)
    if (row.kind == (kind ? 1u : 0u) && stage >= row.first && stage <= row.last) return &row;
  return nullptr;
}

// kFalling example: stage 30 with c = 0 gives (225, 70, 0); kShower at stage 100 halves to k = 50
// and gives (205, 50, 0) or (205, 205, 150), so it alone draws from the generator.
Rgb ChantColourOf(ChantColour rule, uint8_t c, int32_t stage) {
  switch (rule) {
    case ChantColour::kRing: return c == 0 ? Rgb{255, 100, 0} : Rgb{0, 100, 255};
    case ChantColour::kFalling: return c == 0 ? Rgb{255 - stage, 100 - stage, 0} : Rgb{0, 100 - stage, 255 - stage};
    case ChantColour::kShower: {
      const int32_t k = stage / 2;
      if (Random(2) == 0) return c == 0 ? Rgb{255 - k, 100 - k, 0} : Rgb{0, 100 - k, 255 - k};
      return c == 0 ? Rgb{255 - k, 255 - k, 200 - k} : Rgb{200 - k, 255 - k, 255 - k};
    }
  }
  return Rgb{0, 0, 0};
}

// ---- the star cross's stages ---------------------------------------------------------------

enum class StarSize : uint8_t {
  kRing,        // 4 growing to 8
  kCross,       // (z, z) throughout
  kLargeCross,  // (s, s) growing to (3s, 3s)
};
enum class StarRect : uint8_t {
  kWhole,
  kCell,  // one cell q = rand () % 4 of the sheet's second row: (q / 4, 0.25, (q + 1) / 4, 0.5)
};
struct StarStage {
  uint16_t first, last;
  const char* picture;
  float lifetime;
  StarSize size;
  const Rgb* colours;  // four colours picked by rand () % 4; null: the fixed pale blue
  int32_t endAlpha;
  StarRect rect;
  float angle;  // negative: rand () % 10 + 1
};
constexpr Rgb kPaleBlue{0xC8, 0xC8, 0xFF};
constexpr Rgb kRisingColours[4] = {{200, 200, 255}, {200, 150, 255}, {150, 200, 255}, {150, 255, 200}};
constexpr Rgb kLargeColours[4] = {{255, 150, 150}, {150, 255, 150}, {150, 255, 255}, {150, 150, 255}};
// Stage 0 ring, 1 to 100 rising crosses, 101 to 130 kyper0 fragments, 131 to 160 large crosses;
// the kyper0 angle 0.001, being nonzero, lets those fragments turn in Update.
const StarStage kStarStages[] = {
    {0, 0, "circle_02", 3.0f, StarSize::kRing, nullptr, 0x64, StarRect::kWhole, 0.0f},
    {1, 100, "cross_00", 1.5f, StarSize::kCross, kRisingColours, 0x64, StarRect::kWhole, -1.0f},
    {101, 130, "kyper0", 2.5f, StarSize::kCross, nullptr, 0x64, StarRect::kCell, 0.001f},
    {131, 160, "cross_00", 2.0f, StarSize::kLargeCross, kLargeColours, 0x30, StarRect::kWhole, -1.0f},
};
const char* const kStarTextures[] = {"circle_02", "cross_00", "kyper0"};
constexpr uint16_t kStarCrossesLast = 100;
constexpr uint16_t kStarFragmentsFirst = 101;
constexpr uint16_t kStarFragmentsLast = 130;
constexpr uint16_t kStarLargeFirst = 131;
constexpr uint16_t kStarLargeLast = 160;
constexpr uint16_t kStarBranchStage = 10;  // the rising cross that starts the other chains

const StarStage* FindStarStage(uint16_t stage) {
  for (const StarStage& row : kStarStages)
    if (stage >= row.first && stage <= row.last) return &row;
  return nullptr;
}

}  // namespace

// ---- the chant -----------------------------------------------------------------------------

CTweenSprite18* CreateChantEffect(const D3DXVECTOR3* position, uint8_t colourIndex, uint32_t kind, bool last) {
  if (!position) return nullptr;
  // Only a last kind-0 call sounds here; last also becomes the chain's sound flag.
  if (last && kind == 0) PlaySe("ef805", 100);
  return StartChantEffect(*position, colourIndex, kind, last);
}

CTweenSprite18* StartChantEffect(const D3DXVECTOR3& position, uint8_t colourIndex, uint32_t kind, bool sound) {
  SeedRandomWithCalendarTime();
  // Stage 0 starts, ends and is anchored at the position, so the ring stays put and every
  // successor is placed around it.
  return SpawnChantSprite(position, position, position, 0, colourIndex, kind, sound);
}

CTweenSprite18* SpawnChantSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                 uint16_t stage, uint8_t colourIndex, uint32_t kind, bool sound) {
  const ChantStage* row = FindChantStage(kind, stage);
  if (!row) return nullptr;
  float startW = 4.0f, startH = 4.0f, endW = 8.0f, endH = 8.0f;
  // Width is drawn before height, an order the generator's sequence depends on: picks 2 and 5 give
  // 1.2 by 1.6, growing to 1.2 by 3.2.
  if (row->size == ChantSize::kRecite) {
    const float w = kReciteWidths[Random(8)];
    const float h = kReciteHeights[Random(8)];
    startW = endW = w;
    startH = h;
    endH = 2.0f * h;
  } else if (row->size == ChantSize::kCross) {
    const float z = kCrossSizes[Random(8)];
    startW = startH = endW = endH = z;
  }
  // Picked after the sizes; only kShower draws from the generator here.
  const Rgb rgb = ChantColourOf(row->colour, colourIndex, stage);
  auto* s = new (std::nothrow) CTweenSprite18(row->lifetime, MakeTweenKey(start, startW, startH, Argb(0x00, rgb), row->rect),
                                              MakeTweenKey(end, endW, endH, Argb(row->endAlpha, rgb), row->rect),
                                              kEffectLayerAdd);
  // On allocation failure the caller gets null; Update ignores the result, so that chain stops.
  if (!s) return nullptr;
  s->m_Anchor = anchor;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(row->picture);
  // A nonzero angle is what lets Update turn the sprite, so rings and falling pictures never turn
  // while the caster's crosses start at 1 to 10.
  s->m_Angle = row->randomAngle ? (float)(Random(10) + 1) : 0.0f;
  s->m_Stage = stage;
  s->m_TurnSpeed = kStartTurnSpeed;
  s->m_TimeScale = kStartTimeScale;
  s->m_OwnClock = 0.0f;
  s->m_Kind = kind ? 1 : 0;
  s->m_ColourIndex = colourIndex;
  s->m_Chain = 1;
  s->m_Sound = sound ? 1 : 0;
  s->m_SoundPending = sound ? 1 : 0;
  // Only the stage-0 rings flash, in their end alpha and colour.
  if (row->flash) TweenLightFlash(anchor, Argb(row->endAlpha, rgb), 8.0f);
  // Only the caster's ring with sound keeps the three chant pictures.
  if (row->keep && sound)
    for (const char* name : kChantTextures) s->m_Textures.AddTexture(name, true);
  return s;
}

bool CTweenSprite18::Update(float) {
  // Stage 100 never spawns; stage 0 first passes on its second update, once its own clock has set
  // elapsed to 0.025.
  if (m_Chain && m_Stage != kChantLastStage && m_Elapsed != 0.0f) {
    // Cleared first so each sprite spawns one successor only.
    m_Chain = 0;
    D3DXVECTOR3 start, end;
    if (m_Kind == 0) {
      // The picture falls 5 units; its depth offset moves from c to a.
      const float a = Shift(3, -1), b = Shift(6, 1), c = Shift(3, -1);
      start = m_Anchor + D3DXVECTOR3(a, b, c);
      end = m_Anchor + D3DXVECTOR3(a, b - 5.0f, a);
    } else {
      // a in -1..2, b in 2..7, c in -2..1; the end also slides by dx and dz, each in -3..2.
      const float a = Shift(4, -1), b = Shift(6, 2), c = Shift(4, -2);
      const float dx = Shift(6, -3), dz = Shift(6, -3);
      start = m_Anchor + D3DXVECTOR3(a, b, c);
      end = m_Anchor + D3DXVECTOR3(a + dx, b - 5.0f, c + dz);
    }
    SpawnChantSprite(start, end, m_Anchor, (uint16_t)(m_Stage + 1), m_ColourIndex, m_Kind, m_Sound != 0);
  }
  // The angle steps by the previous speed before the new one is set; e.g. a factor of 0.5 gives
  // speed 0.055 and, at the caster, time scale 0.505.
  if (m_Angle != 0.0f) {
    m_Angle += m_TurnSpeed;
    const float f = TurnFactor();
    m_TurnSpeed = f * kChantTurn + 0.01f;
    if (m_Kind == 1) m_TimeScale = f * kShowerCatchUp + 0.01f;
  }
  // Stages 40 and 50 are two sprites, each with its own pending flag, so "ef108" plays twice per
  // sounding caster chain.
  if (m_SoundPending && m_Kind == 1 && (m_Stage == 40 || m_Stage == 50)) {
    m_SoundPending = 0;
    PlaySe("ef108", 100);
  }
  // Elapsed is set before the clock steps, so successive updates read 0, 0.025, 0.05 and so on.
  if (m_Stage == 0) {
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep;
  }
  return IsAlive();
}

bool CTweenSprite18::Draw() {
  // Caster crosses evaluate at their time scale and blink; rings and kind-0 pictures run at 1.
  const bool shower = m_Kind == 1 && m_Stage != 0;
  const TweenKey k = Evaluate(shower ? m_TimeScale : 1.0f);
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, shower, false,
                       kEffectLayerAdd);
}

// ---- the star cross ------------------------------------------------------------------------

CTweenSprite29* CreateStarCross(const D3DXVECTOR3* position, uint8_t variant, bool last) {
  // The last flag goes straight on as the sound flag; nothing plays here.
  if (!position) return nullptr;
  return StartStarCross(*position, variant, last);
}

CTweenSprite29* StartStarCross(const D3DXVECTOR3& position, uint8_t variant, bool sound) {
  SeedRandomWithCalendarTime();
  return SpawnStarCrossSprite(position, position, position, 0, variant, sound);
}

CTweenSprite29* SpawnStarCrossSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                     uint16_t stage, uint8_t variant, bool sound) {
  if (stage >= kStarLargeFirst && variant == 0) return nullptr;
  const StarStage* row = FindStarStage(stage);
  if (!row) return nullptr;
  float startHalf = 4.0f, endHalf = 8.0f;
  if (row->size == StarSize::kCross) {
    startHalf = endHalf = kCrossSizes[Random(8)];
  } else if (row->size == StarSize::kLargeCross) {
    startHalf = kLargeCrossSizes[Random(8)];
    endHalf = 3.0f * startHalf;
  }
  EffectRect rect = kWhole;
  // E.g. q = 2 gives the cell (0.5, 0.25, 0.75, 0.5).
  if (row->rect == StarRect::kCell) {
    const float q = (float)Random(4);
    rect = EffectRect(q / 4.0f, 0.25f, (q + 1.0f) / 4.0f, 0.5f);
  }
  // A colour table draws one more number; rows without one use kPaleBlue.
  const Rgb rgb = row->colours ? row->colours[Random(4)] : kPaleBlue;
  auto* s = new (std::nothrow) CTweenSprite29(row->lifetime, MakeTweenKey(start, startHalf, startHalf, Argb(0x00, rgb), rect),
                                              MakeTweenKey(end, endHalf, endHalf, Argb(row->endAlpha, rgb), rect),
                                              kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_Anchor = anchor;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(row->picture);
  s->m_Angle = row->angle < 0.0f ? (float)(Random(10) + 1) : row->angle;
  s->m_Stage = stage;
  s->m_TurnSpeed = kStartTurnSpeed;
  s->m_TimeScale = kStartTimeScale;
  s->m_OwnClock = 0.0f;
  // Drawn for every sprite, though only stages 1 to 130 read it.
  s->m_TurnDirection = (uint8_t)Random(2);
  s->m_Variant = variant;
  s->m_Chain = 1;
  s->m_Sound = sound ? 1 : 0;
  s->m_SoundPending = sound ? 1 : 0;
  // Stage 0 flashes in a fixed colour and, with sound, keeps the three star pictures loaded.
  if (stage == 0) {
    TweenLightFlash(anchor, 0xC8C8C8FFu, 8.0f);
    if (sound)
      for (const char* name : kStarTextures) s->m_Textures.AddTexture(name, true);
  }
  return s;
}

namespace {

// The next rising cross: from around the anchor, 5 units up.
void SpawnRisingCross(const CTweenSprite29& from, uint16_t stage) {
  const float a = Shift(4, -1), b = Shift(6, -2), c = Shift(4, -2);
  const D3DXVECTOR3 start = from.m_Anchor + D3DXVECTOR3(a, b, c);
  SpawnStarCrossSprite(start, start + D3DXVECTOR3(0.0f, 5.0f, 0.0f), from.m_Anchor, stage, from.m_Variant,
                       from.m_Sound != 0);
}

// A fragment drifting up and sideways.
void SpawnFragment(const CTweenSprite29& from, uint16_t stage) {
  const float a = Shift(4, -2), b = Shift(6, -3), c = Shift(4, -2);
  const float dx = Shift(4, -1), dy = Shift(2, 3), dz = Shift(4, -2);
  const D3DXVECTOR3 start = from.m_Anchor + D3DXVECTOR3(a, b, c);
  SpawnStarCrossSprite(start, start + D3DXVECTOR3(dx, dy, dz), from.m_Anchor, stage, from.m_Variant,
                       from.m_Sound != 0);
}

// A large cross; its depth offset moves from c to a.
void SpawnLargeCross(const CTweenSprite29& from, uint16_t stage) {
  const float a = Shift(6, -2), b = Shift(6, 0), c = Shift(6, -3);
  SpawnStarCrossSprite(from.m_Anchor + D3DXVECTOR3(a, b, c), from.m_Anchor + D3DXVECTOR3(a, b, a), from.m_Anchor,
                       stage, from.m_Variant, from.m_Sound != 0);
}

}  // namespace

bool CTweenSprite29::Update(float) {
  if (m_Chain && m_Elapsed != 0.0f) {
    const uint16_t next = (uint16_t)(m_Stage + 1);
    // Stages 0 to 99 spawn the next rising cross; 100 keeps its flag and spawns nothing.
    if (m_Stage <= kStarCrossesLast) {
      if (m_Stage != kStarCrossesLast) {
        m_Chain = 0;
        SpawnRisingCross(*this, next);
        // Stage 10 also starts the fragment chain at 101 and, for variant 1, the large chain at
        // 131, so up to three successors come from it.
        if (m_Stage == kStarBranchStage) {
          SpawnFragment(*this, kStarFragmentsFirst);
          if (m_Variant == 1) SpawnLargeCross(*this, kStarLargeFirst);
        }
      }
    } else if (m_Stage <= kStarFragmentsLast) {
      if (m_Stage != kStarFragmentsLast) {
        m_Chain = 0;
        SpawnFragment(*this, next);
      }
    } else if (m_Stage <= kStarLargeLast && m_Variant == 1 && m_Stage != kStarLargeLast) {
      m_Chain = 0;
      SpawnLargeCross(*this, next);
    }
  }
  if (m_Angle != 0.0f) {
    const float f = TurnFactor();
    // Rising crosses turn by their own speed and then also take the drift below; e.g. factor 0.5
    // gives speed 0.105, time scale 1.005 and drift 0.0105.
    if (m_Stage <= kStarCrossesLast) {
      m_Angle += m_TurnSpeed;
      m_TurnSpeed = f * 0.19f + 0.01f;
      m_TimeScale = f * 1.99f + 0.01f;
    }
    // The slow drift in the sprite's own direction: the fragments, and on top of their own
    // turn the rising crosses too.
    if (m_Stage <= kStarFragmentsLast) {
      const float turn = f * 0.019f + 0.001f;
      m_Angle += m_TurnDirection == 0 ? -turn : turn;
    } else if (m_Stage <= kStarLargeLast) {
      m_Angle += m_TurnSpeed;
      m_TurnSpeed = f * 0.39f + 0.01f;
    }
  }
  if (m_SoundPending) {
    // Tested first, so the first fragment plays "ef107" twice in either variant.
    if (m_Stage == kStarFragmentsFirst) {
      m_SoundPending = 0;
      PlaySe("ef107", 100);
      PlaySe("ef107", 100);
    } else if (m_Variant == 0 && (m_Stage == 10 || m_Stage == 20)) {
      m_SoundPending = 0;
      PlaySe("ef108", 100);
    } else if (m_Variant == 1 && m_Stage < 50 && m_Stage % 10 == 0) {
      m_SoundPending = 0;
      PlaySe("ef108", 100);
      PlaySe("ef103", 100);
      PlaySe("ef103", 100);
    }
  }
  if (m_Stage == 0) {
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep;
  }
  return IsAlive();
}

bool CTweenSprite29::Draw() {
  // Rising crosses ease by their time scale; large crosses blink too but run at 1.
  const bool rising = m_Stage >= 1 && m_Stage <= kStarCrossesLast;
  const TweenKey k = Evaluate(rising ? m_TimeScale : 1.0f);
  const bool blink = rising || m_Stage >= kStarLargeFirst;
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, blink, false,
                       kEffectLayerAdd);
}
