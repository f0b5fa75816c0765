/*
 * Builds the wind column and the ice burst as chains of tweened sprites. Each Create function
 * plays the last target's sounds and calls a Start function, which reseeds the generator and
 * spawns stage 0. Each sprite's Update then spawns its successor once, clearing m_Chain first, so
 * a chain grows by one sprite per update until its last stage. The Spawn functions build a start
 * key and an end key from the stage's tint, size and alpha. m_Sound marks the sounding target's
 * chain: it alone keeps the textures, and its crystal alone plays "ef112".
 */
#include "effects/wind_ice_chains.h"

#include <algorithm>
#include <new>

#include "effects/framework/effect_sound.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

constexpr float kWindLifetime = 1.5f;
// Each frame the turn speed becomes TurnFactor() times this factor plus 0.01; the ice burst uses
// kIceTurn the same way.
constexpr float kWindTurn = 0.19f;
constexpr float kIceTurn = 0.49f;
constexpr float kIceWait = 0.2f;  // first quarter to crystal, crystal to its sound
constexpr float kStartTurnSpeed = 0.01f;
// Stage 49 spawns no successor, which caps the column at fifty wisps.
constexpr uint16_t kLastWindStage = kWindColumnStages - 1;

// The tints: ids 16/22 by stage L, ids 17/23 fixed.
struct Rgb {
  int32_t r, g, b;
};
// The stage darkens the tint, for example warm stage 0 gives (255, 60, 0) and stage 49 gives (206,
// 11, 0); green stays positive because stages end at 49.
Rgb WindColour(uint8_t c, int32_t stage) {
  return c == 0 ? Rgb{255 - stage, 60 - stage, 0} : Rgb{0, 60 - stage, 255 - stage};
}
Rgb IceColour(uint8_t c) { return c == 0 ? Rgb{255, 100, 0} : Rgb{0, 100, 255}; }
uint32_t Argb(int32_t alpha, const Rgb& c) { return TweenArgb(alpha, c.r, c.g, c.b); }

// One unit of jitter on each axis: -1, 0 or 1.
D3DXVECTOR3 Jitter() {
  const float x = (float)(Random(3) - 1), y = (float)(Random(3) - 1), z = (float)(Random(3) - 1);
  return D3DXVECTOR3(x, y, z);
}

// The ice burst's stages: 0 the ring, 1 and 2 the quarters, 3 (and above) the crystal.
struct IceStage {
  const char* picture;
  float lifetime;
  float halfSize;       // start and end alike
  bool startGreen;      // false: the start key's green is 0
  EffectRect rect;      // start and end alike
  int32_t startAlpha, endAlpha;
  float angle;          // radians
  uint32_t chain;
  bool flash;           // a light flash at the anchor
};
// Only rows with a non-zero angle turn: the ring and the crystal stay still, and the quarters
// start at 180 and 360. Only the crystal row has chain 0, so the crystal spawns nothing.
const IceStage kIceStages[] = {
    {"circle_04", 2.5f, 3.0f, true, EffectRect(0.0f, 0.0f, 1.0f, 1.0f), 0x00, 0x64, 0.0f, 1, false},
    {"wind_0", 0.5f, 4.0f, true, EffectRect(0.5f, 0.0f, 1.0f, 0.5f), 0x00, 0x64, 180.0f, 1, false},
    {"wind_0", 0.5f, 4.0f, true, EffectRect(0.5f, 0.0f, 1.0f, 0.5f), 0x00, 0x64, 360.0f, 1, false},
    {"ice_04", 2.0f, 3.0f, false, EffectRect(0.0f, 0.5f, 0.5f, 1.0f), 0x00, 0xC8, 0.0f, 0, true},
};
constexpr uint16_t kIceCrystal = 3;
// The sounding chain's ring keeps these textures for the whole burst.
const char* const kIceTextures[] = {"circle_04", "wind_0", "ice_04"};

}  // namespace

// ---- the wind column -----------------------------------------------------------------------

CTweenSprite16* CreateWindColumn(const D3DXVECTOR3* position, uint8_t colourIndex, bool last) {
  // A null position returns before any sound plays.
  if (!position) return nullptr;
  if (last) {
    PlaySe("ef075", 100);
    PlaySe("ef075", 100);
  }
  // Only the last target's chain carries the sound flag.
  return StartWindColumn(*position, colourIndex, last);
}

CTweenSprite16* StartWindColumn(const D3DXVECTOR3& position, uint8_t colourIndex, bool sound) {
  SeedRandomWithCalendarTime();
  const D3DXVECTOR3 d = Jitter();
  const float rise = (float)(Random(2) + 2);
  // The anchor is the target's own position, so every later wisp jitters around it and not around
  // the wisp before.
  return SpawnWindColumnSprite(position + d, position + d + D3DXVECTOR3(0.0f, rise, 0.0f), position, 0, colourIndex,
                               sound);
}

CTweenSprite16* SpawnWindColumnSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                      uint16_t stage, uint8_t colourIndex, bool sound) {
  // This guard is what ends the chain, because Update always passes the previous stage plus one.
  if (stage >= kWindColumnStages) return nullptr;
  const Rgb rgb = WindColour(colourIndex, stage);
  const float l = (float)stage;
  const EffectRect whole(0.0f, 0.0f, 1.0f, 1.0f);
  // Size grows with the stage, for example stage 49 goes from half size 2.49 to 4.45, while stage
  // 0 stays at 2.0.
  const float startHalf = 2.0f + 0.01f * l, endHalf = 2.0f + 0.05f * l;
  auto* s = new (std::nothrow) CTweenSprite16(kWindLifetime, MakeTweenKey(start, startHalf, startHalf, Argb(0x00, rgb), whole),
                                              MakeTweenKey(end, endHalf, endHalf, Argb(0x40, rgb), whole),
                                              kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_Anchor = anchor;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture("wind_03");
  // The start angle is 1 to 10 and never 0, so every wisp turns.
  s->m_Angle = (float)(Random(10) + 1);
  s->m_Stage = stage;
  s->m_ColourIndex = colourIndex;
  s->m_TurnSpeed = kStartTurnSpeed;
  s->m_Chain = 1;
  s->m_Sound = sound ? 1 : 0;
  // Only stage 0 flashes, and only the sounding chain's first wisp keeps the texture.
  if (stage == 0) {
    TweenLightFlash(anchor, Argb(0xC8, rgb), 12.0f);
    if (sound) s->m_Textures.AddTexture("wind_03", true);
  }
  return s;
}

bool CTweenSprite16::Update(float) {
  // Because m_Elapsed is still 0 on the first update, the successor comes one update after
  // creation, and clearing m_Chain makes it come only once.
  if (m_Chain && m_Stage != kLastWindStage && m_Elapsed != 0.0f) {
    m_Chain = 0;
    const D3DXVECTOR3 d = Jitter();
    const float rise = (float)(Random(2) + 2);
    SpawnWindColumnSprite(m_Anchor + d, m_Anchor + d + D3DXVECTOR3(0.0f, rise, 0.0f), m_Anchor,
                          (uint16_t)(m_Stage + 1), m_ColourIndex, m_Sound != 0);
  }
  if (m_Angle != 0.0f) {
    m_Angle += m_TurnSpeed;
    // The speed is recomputed after it is used, so the first step turns by 0.01.
    m_TurnSpeed = TurnFactor() * kWindTurn + 0.01f;
  }
  return IsAlive();
}

bool CTweenSprite16::Draw() {
  const TweenKey k = Evaluate();
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerAdd);
}

// ---- the ice burst -------------------------------------------------------------------------

CTweenSprite17* CreateIceBurst(const D3DXVECTOR3* position, uint8_t colourIndex, bool last) {
  if (!position) return nullptr;
  if (last) PlaySe("ef801", 100);
  return StartIceBurst(*position, colourIndex, last);
}

CTweenSprite17* StartIceBurst(const D3DXVECTOR3& position, uint8_t colourIndex, bool sound) {
  SeedRandomWithCalendarTime();
  return SpawnIceBurstSprite(position, position, position, 0, colourIndex, sound);
}

CTweenSprite17* SpawnIceBurstSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                    uint16_t stage, uint8_t colourIndex, bool sound) {
  // Any stage code of 3 or above reads the crystal row.
  const IceStage& row = kIceStages[std::min<uint16_t>(stage, kIceCrystal)];
  const Rgb rgb = IceColour(colourIndex);
  // A row with startGreen false starts with no green and tweens toward the full tint.
  const Rgb startRgb{rgb.r, row.startGreen ? rgb.g : 0, rgb.b};
  auto* s = new (std::nothrow) CTweenSprite17(
      row.lifetime, MakeTweenKey(start, row.halfSize, row.halfSize, Argb(row.startAlpha, startRgb), row.rect),
      MakeTweenKey(end, row.halfSize, row.halfSize, Argb(row.endAlpha, rgb), row.rect), kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_Anchor = anchor;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(row.picture);
  s->m_Angle = row.angle;
  s->m_Stage = stage;
  s->m_TurnSpeed = kStartTurnSpeed;
  s->m_ColourIndex = colourIndex;
  s->m_Chain = row.chain;
  s->m_Sound = sound ? 1 : 0;
  // The ring of the sounding chain holds the textures of all stages.
  if (stage == 0 && sound)
    for (const char* name : kIceTextures) s->m_Textures.AddTexture(name, true);
  if (row.flash) TweenLightFlash(anchor, Argb(0xC8, rgb), 12.0f);
  return s;
}

bool CTweenSprite17::Update(float) {
  // The ring spawns both quarters together, one update after it was created.
  if (m_Stage == 0 && m_Chain && m_Elapsed != 0.0f) {
    m_Chain = 0;
    SpawnIceBurstSprite(m_Anchor, m_Anchor, m_Anchor, 1, m_ColourIndex, m_Sound != 0);
    SpawnIceBurstSprite(m_Anchor, m_Anchor, m_Anchor, 2, m_ColourIndex, m_Sound != 0);
  }
  if (m_Angle != 0.0f) {
    // Subtracting the turn speed is what makes every ice piece turn backwards.
    m_Angle -= m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * kIceTurn + 0.01f;
  }
  // Only the first quarter spawns the crystal, once its m_Elapsed passes 0.2 s.
  if (m_Stage == 1 && m_Elapsed > kIceWait && m_Chain) {
    m_Chain = 0;
    SpawnIceBurstSprite(m_Anchor, m_Anchor, m_Anchor, kIceCrystal, m_ColourIndex, m_Sound != 0);
  }
  // Clearing m_Sound makes "ef112" play once, and only on the sounding chain.
  if (m_Stage == kIceCrystal && m_Sound && m_Elapsed > kIceWait) {
    m_Sound = 0;
    PlaySe("ef112", 100);
  }
  return IsAlive();
}

bool CTweenSprite17::Draw() {
  TweenKey k = Evaluate();
  // For the crystal, the random tint replaces r, g and b, so only alpha follows the tween keys.
  if (m_Stage > 2) {
    // One channel stays full, the other two flicker between 0.3 and 0.9.
    if (m_ColourIndex == 0) {
      k.colour.r = 1.0f;
      k.colour.g = (float)(Random(7) + 3) * 0.1f;
      k.colour.b = (float)(Random(7) + 3) * 0.1f;
    } else {
      k.colour.b = 1.0f;
      k.colour.r = (float)(Random(7) + 3) * 0.1f;
      k.colour.g = (float)(Random(7) + 3) * 0.1f;
    }
  }
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerAdd);
}
