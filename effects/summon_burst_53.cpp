/*
 * Runs the two stages of the id-53 effect. In the first stage, CTweenSprite53's backdrop spawns
 * circle 1 and mark 9 after a second. Each circle then spawns the next circle and its mark from a
 * new direction, and circle 8 hands over through StartTweenSprite53B. In the second stage, each
 * CTweenSprite53B passes the chain to its successor code once. A few codes open parallel branches:
 * motes, two ring groups, smoke puffs, ring-and-glint pairs and wind streaks. Every spawn helper
 * clears the caller's chain flag first.
 */
#include "effects/summon_burst_53.h"

#include <cmath>
#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "effects/summon_cut_in.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);
const EffectRect kMarkRect(0.75f, 0.0f, 1.0f, 0.25f);    // one cell of "kyper0"
const EffectRect kGlintRect(0.5f, 0.5f, 1.0f, 1.0f);     // the star of "kyqritcal"
const EffectRect kStreakRect(0.5f, 0.5f, 0.75f, 0.75f);  // one streak of "wind_0"

// The backdrop registers all ten pictures, which cover both stages.
const char* const kTextures53[] = {"giza",      "circle_02", "kyper0",  "explo_00",  "circle_11",
                                   "kyqritcal", "ball_03",   "s_ring0", "circle_21", "wind_0"};

constexpr int32_t kCutInKind = 7;

// Half sizes of the second stage, by rand () & 7 or a given size index.
constexpr float kT1[8] = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f};
constexpr float kT2[8] = {2.0f, 2.4f, 2.8f, 3.2f, 3.6f, 4.0f, 4.4f, 4.8f};
constexpr float kT3[8] = {2.5f, 2.9f, 3.3f, 3.7f, 4.1f, 4.5f, 4.9f, 5.3f};

// The circles fly in from this far along z: 80 cos (1).
const float kApproach = 80.0f * std::cos(1.0f);

}  // namespace

// ---- first stage ---------------------------------------------------------------------------

CTweenSprite53* CreateTweenEffect53(const D3DXVECTOR3* position, uint32_t flag) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  if (!flag) return nullptr;
  // The cut-in ends by itself.
  CreateCutIn(kCutInKind);
  return StartTweenSprite53(D3DXVECTOR3(0.0f, 0.0f, 0.0f), *position);
}

CTweenSprite53* StartTweenSprite53(const D3DXVECTOR3& point, const D3DXVECTOR3& anchor) {
  SeedRandomWithCalendarTime();
  return SpawnTweenSprite53(point, point, anchor, 0);
}

CTweenSprite53* SpawnTweenSprite53(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage) {
  // The mark for circle n is code n+8, and both use palette entry n-1; circle 3 and mark 11 share
  // entry 2, for example.
  if (stage > 16) return nullptr;
  const char* picture;
  float lifetime = 3.0f;
  int32_t layer = kEffectLayerAdd;
  TweenKey from, to;
  float angle = 0.0f;
  uint32_t chain = 1, sound = 0;
  if (stage == 0) {
    // The backdrop paling the screen.
    picture = "giza", lifetime = 14.5f, layer = kEffectLayerOverlay;
    from = MakeTweenKey(start, 800.0f, 600.0f, 0x00FFFFC8u, kWhole);
    to = MakeTweenKey(end, 800.0f, 600.0f, 0x80C8C896u, kWhole);
  } else if (stage <= 8) {
    // A coloured circle.
    picture = "circle_02";
    from = MakeTweenKey(start, 16.0f, 16.0f, TweenPaletteColour(stage - 1, 0), kWhole);
    to = MakeTweenKey(end, 16.0f, 16.0f, TweenPaletteColour(stage - 1, 100), kWhole);
    sound = 1;
  } else {
    // The fan of marks riding on a circle.
    picture = "kyper0";
    from = MakeTweenKey(start, 16.0f, 16.0f, TweenPaletteColour(stage - 9, 0), kMarkRect);
    to = MakeTweenKey(end, 16.0f, 16.0f, TweenPaletteColour(stage - 9, 0x40), kMarkRect);
    // The tiny nonzero angle makes the mark turn in Update; chain 0 keeps marks from spawning.
    angle = 0.001f;
    chain = 0;
  }
  auto* s = new (std::nothrow) CTweenSprite53(lifetime, from, to, layer);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(picture);
  s->m_Anchor = anchor;
  s->m_Angle = angle;
  s->m_Stage = stage;
  // -1 tells Update to seed all three trails on the mark's first turn; circles never read it.
  s->m_TrailCounter = stage >= 9 ? -1 : 0;
  s->m_Chain = chain;
  s->m_Sound = sound;
  if (stage == 0)
    for (const char* name : kTextures53) s->m_Textures.AddTexture(name, true);
  return s;
}

bool CTweenSprite53::Update(float) {
  if (m_Chain) {
    if (m_Stage == 0) {
      if (m_Elapsed > 1.0f) {
        m_Chain = 0;
        const D3DXVECTOR3 from = m_Anchor + D3DXVECTOR3(0.0f, 0.0f, -kApproach);
        SpawnTweenSprite53(from, m_Anchor, m_Anchor, 1);
        SpawnTweenSprite53(from, m_Anchor, m_Anchor, 9);
      }
    } else if (m_Stage <= 7 && m_Elapsed != 0.0f) {
      m_Chain = 0;
      // The second circle comes from the other side along z, the rest from a vertical ring of
      // radius 40 (angles in radians).
      D3DXVECTOR3 offset(0.0f, 0.0f, kApproach);
      if (m_Stage != 1) {
        // Circle 2's successor comes from directly above at (0, 40, 0), circle 3's from about
        // (33.7, 21.6, 0), with a = 1.
        const float a = (float)(m_Stage - 2);
        offset = D3DXVECTOR3(std::sin(a) * 40.0f, std::cos(a) * 40.0f, 0.0f);
      }
      const D3DXVECTOR3 from = m_Anchor + offset;
      SpawnTweenSprite53(from, m_Anchor, m_Anchor, (uint16_t)(m_Stage + 1));
      SpawnTweenSprite53(from, m_Anchor, m_Anchor, (uint16_t)(m_Stage + 9));
    }
  }
  if (m_Angle != 0.0f) {
    // Applied per update: 0.15 radians at 1.25 s and the full 0.3 from 5 s on.
    m_Angle += std::sqrt(std::fmin(m_Elapsed / 5.0f, 1.0f)) * 0.3f;
    // The fan: the first trail keeps the angle of the first turn; the other two follow the mark
    // three and six updates behind, refreshed every seventh update.
    if (m_Stage > 8) {
      if (m_TrailCounter == -1) {
        m_Trail[0] = m_Trail[1] = m_Trail[2] = m_Angle;
        m_TrailCounter = 0;
      } else if (m_TrailCounter < 6) {
        ++m_TrailCounter;
        if (m_TrailCounter % 3 == 0) m_Trail[m_TrailCounter / 3] = m_Angle;
      } else {
        m_TrailCounter = 0;
      }
    }
  }
  // The last circle starts the second stage near the world origin.
  if (m_Stage == 8 && m_Elapsed > 1.8f && m_Chain) {
    // Clearing the flag makes the hand-over happen once, 1.8 s after circle 8 appears.
    m_Chain = 0;
    StartTweenSprite53B(D3DXVECTOR3(0.0f, 0.0f, 0.0f), m_Anchor);
  }
  if (m_Sound) {
    m_Sound = 0;
    PlaySe("ef108", 100);
  }
  return IsAlive();
}

bool CTweenSprite53::Draw() {
  const TweenKey k = Evaluate();
  BeginDraw();
  if (m_Stage == 0)
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, true,
                         kEffectLayerAdd);
  if (m_Stage <= 8)
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                         kEffectLayerAdd);
  // Marks draw four times, at the live angle and at each trail angle, with the flag after the
  // angle set unlike the circles.
  DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, true, false, kEffectLayerAdd);
  for (float trail : m_Trail)
    DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, trail, true, false, kEffectLayerAdd);
  return true;
}

// ---- second stage --------------------------------------------------------------------------

CTweenSprite53B* StartTweenSprite53B(const D3DXVECTOR3& point, const D3DXVECTOR3& anchor) {
  SeedRandomWithCalendarTime();
  return SpawnTweenSprite53B(point + TweenOffset(60, 30), point, anchor, 0, 0, 0);
}

CTweenSprite53B* SpawnTweenSprite53B(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                     uint16_t stage, uint32_t sizeIndex, uint32_t colourIndex) {
  // Bands: motes 0-99, small rings 100-107, wide rings 108-115, smoke 116-165, pair rings 166-215,
  // glints 216-265, streaks 266-315.
  if (stage > 315) return nullptr;
  const char* picture;
  float lifetime;
  float startHalf, endScale = 1.0f, endHalf = -1.0f;
  uint32_t colour = 0, endAlpha;
  EffectRect rect = kWhole;
  float angle = 0.0f;
  uint8_t direction = 0, chain = 1;
  uint32_t sound = 0;
  if (stage <= 99) {
    // A gathering mote.
    picture = "ball_03", lifetime = 0.5f, endAlpha = 100;
    colour = (uint32_t)Random(8);
    startHalf = kT1[Random(8)];
    sound = stage == 0 || stage == 10 || stage == 20 ? 1 : 0;
  } else if (stage <= 107) {
    // A growing ring.
    picture = "s_ring0", lifetime = 3.0f, endAlpha = 0x30;
    colour = (uint32_t)Random(8);
    // The explicit end half wins over the scale: the ring grows from 0.1 to 20.
    startHalf = 0.1f, endHalf = 20.0f;
    angle = 0.001f;
  } else if (stage <= 115) {
    // A wider ring, turning by its code.
    picture = "circle_21", lifetime = 3.0f, endAlpha = 0x40;
    colour = (uint32_t)Random(8);
    startHalf = 10.0f, endScale = 4.0f;
    angle = 0.001f;
    // Odd codes turn positive and even ones negative; every other band keeps direction 0, so it
    // turns negative.
    direction = (uint8_t)(stage & 1);
  } else if (stage <= 165) {
    // A smoke puff.
    picture = "explo_00", lifetime = 0.8f, endAlpha = 0x40;
    colour = (uint32_t)Random(8);
    startHalf = kT2[Random(8)] + 1.0f, endScale = 3.0f;
  } else if (stage <= 215) {
    // The ring of a pair.
    picture = "circle_11", lifetime = 0.5f, endAlpha = 0x40;
    colour = colourIndex;
    // Ring and glint share size and colour; the glint is two units larger, e.g. index 3 gives a
    // ring 3.7 to 7.4 and a glint 5.7 to 11.4.
    startHalf = kT3[sizeIndex & 7], endScale = 2.0f;
    sound = 1;
  } else if (stage <= 265) {
    // The glint of a pair.
    picture = "kyqritcal", lifetime = 0.5f, endAlpha = 0x80;
    colour = colourIndex;
    startHalf = kT3[sizeIndex & 7] + 2.0f, endScale = 2.0f;
    rect = kGlintRect;
    angle = 0.001f;
    chain = 0;
  } else {
    // A wind streak.
    picture = "wind_0", lifetime = 2.0f, endAlpha = 0x20;
    colour = (uint32_t)Random(8);
    startHalf = kT1[Random(8)] - 0.5f;
    rect = kStreakRect;
    angle = (float)(Random(10) + 1);
  }
  // A wide ring goes 10 to 40; a smoke puff with kT2 index 3 goes 4.2 to 12.6.
  if (endHalf < 0.0f) endHalf = startHalf * endScale;
  const TweenKey from = MakeTweenKey(start, startHalf, startHalf, TweenPaletteColour(colour, 0), rect);
  const TweenKey to = MakeTweenKey(end, endHalf, endHalf, TweenPaletteColour(colour, endAlpha), rect);
  auto* s = new (std::nothrow) CTweenSprite53B(lifetime, from, to, kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(picture);
  s->m_Anchor = anchor;
  s->m_Angle = angle;
  s->m_Stage = stage;
  s->m_Chain = chain;
  s->m_TurnDirection = direction;
  s->m_Sound = sound;
  return s;
}

void CTweenSprite53B::SpawnGathering(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite53B(m_Anchor + TweenOffset(60, 30), m_Anchor, m_Anchor, stage, 0, 0);
}

void CTweenSprite53B::SpawnAtAnchor(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite53B(m_Anchor, m_Anchor, m_Anchor, stage, 0, 0);
}

void CTweenSprite53B::SpawnScattered(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + TweenOffset(40, 20);
  SpawnTweenSprite53B(at, at, m_Anchor, stage, 0, 0);
}

void CTweenSprite53B::SpawnPair(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + TweenOffset(30, 15);
  const uint32_t sizeIndex = (uint32_t)Random(8);
  const uint32_t colourIndex = (uint32_t)Random(8);
  // Ring n spawns ring n+1 and glint n+50, so SpawnPair(166) from ring 115 makes ring 167 and
  // glint 216.
  SpawnTweenSprite53B(at, at, m_Anchor, (uint16_t)(stage + 1), sizeIndex, colourIndex);
  SpawnTweenSprite53B(at, at, m_Anchor, (uint16_t)(stage + 50), sizeIndex, colourIndex);
}

void CTweenSprite53B::SpawnOutward(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 start = m_Anchor + TweenOffset(10, 5);
  SpawnTweenSprite53B(start, start + TweenOffset(60, 30), m_Anchor, stage, 0, 0);
}

bool CTweenSprite53B::Update(float) {
  if (m_Chain) {
    // Motes pass on one per update up to 99; mote 5 also opens the small rings, and the even motes
    // 50 to 70 play ef929 eleven times.
    if (m_Stage <= 98) {
      if (m_Elapsed != 0.0f) {
        SpawnGathering((uint16_t)(m_Stage + 1));
        if (m_Stage == 5) {
          ShakeCamera(3.0, 2.0f);
          SpawnAtAnchor(100);
        }
        if (m_Stage >= 50 && m_Stage <= 70 && m_Stage % 2 == 0) PlaySe("ef929", 100);
      }
    } else if ((m_Stage >= 100 && m_Stage <= 106) || (m_Stage >= 108 && m_Stage <= 114)) {
      // Each ring spawns the next 0.1 s after appearing, so a group of eight takes at least 0.7 s
      // to fill.
      if (m_Elapsed > 0.1f) SpawnAtAnchor((uint16_t)(m_Stage + 1));
    } else if (m_Stage >= 116 && m_Stage <= 164) {
      if (m_Elapsed > 0.05f) {
        SpawnScattered((uint16_t)(m_Stage + 1));
        // Smoke 161 also starts the streak chain at 266 while the puffs go on to 165.
        if (m_Stage == 161) SpawnOutward(266);
      }
    } else if (m_Stage >= 166 && m_Stage <= 214) {
      if (m_Elapsed > 0.05f) SpawnPair(m_Stage);
    } else if (m_Stage >= 216 && m_Stage <= 314) {
      if (m_Elapsed != 0.0f) SpawnOutward((uint16_t)(m_Stage + 1));
    }
  }
  if (m_Angle != 0.0f) {
    const float turn = std::sqrt(std::fmin(m_Elapsed / 5.0f, 1.0f)) * 0.3f;
    m_Angle += m_TurnDirection == 1 ? turn : -turn;
  }
  // The last ring of each kind waits 1.5 s of its own before it opens the next.
  if (m_Stage == 107 && m_Elapsed > 1.5f && m_Chain) {
    SpawnAtAnchor(108);
    ShakeCamera(3.5, 2.5f);
  } else if (m_Stage == 115 && m_Elapsed > 1.5f && m_Chain) {
    SpawnScattered(116);
    SpawnPair(166);
    ShakeCamera(4.0, 2.0f);
  }
  if (m_Sound) {
    m_Sound = 0;
    if (m_Stage <= 20)
      PlaySe("ef104", 100);
    else if (m_Stage >= 166 && m_Stage <= 215 && m_Stage % 3 == 0)
      PlaySe("ef078", 100);
  }
  return IsAlive();
}

bool CTweenSprite53B::Draw() {
  TweenKey k = Evaluate();
  // Only the two ring bands flicker.
  if (m_Stage >= 100 && m_Stage <= 115) TweenFlicker(&k.colour);
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerAdd);
}
