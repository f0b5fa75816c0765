/*
 * Two sprite-chain effects built on CTweenSprite. Id 79 is a darkening backdrop, a turning wave,
 * crosses bursting outward and stones drawn inward. Id 78 is a glowing orb, rising chant marks and
 * swelling bubbles. Each creator reseeds the generator and spawns one head sprite. Every sprite
 * starts with m_Chain = 1; on the update where its condition holds, it spawns its successor with
 * the next stage number and clears the flag, so each sprite spawns only once. The stage number
 * alone chooses picture, lifetime, layer and keys, and the head sprite keeps the effect's texture
 * list.
 */
#include "effects/wave_bubble_effects.h"

#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);
const EffectRect kChantRect(0.0f, 0.5f, 0.5f, 1.0f);   // a mark of "recite_1"
const EffectRect kBubbleRect(0.0f, 0.0f, 0.5f, 0.5f);  // the other bubble is kChantRect's cell

// Half sizes: crosses by rand () & 7, stones (1 plus) by rand () & 15, bubbles by rand () & 7.
constexpr float kCrossSizes[8] = {6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f};
constexpr float kStoneSizes[16] = {0.5f, 0.7f, 0.9f, 1.2f, 1.5f, 1.7f, 1.9f, 2.2f,
                                   3.0f, 3.2f, 3.4f, 3.6f, 4.0f, 4.2f, 4.4f, 4.6f};
constexpr float kBubbleSizes[8] = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f};

// The backdrop's list keeps these pictures for as long as it lives; stone_07 is only loaded per
// sprite.
const char* const kTextures79[] = {"giza", "wave00", "cross_00"};
const char* const kTextures78[] = {"ball_03", "recite_1", "bubble_00"};

constexpr uint32_t kFlashColour78 = 0xC8640032u;

// The backdrop, the wave and the orb age by this much per update, whatever the step.
constexpr float kOwnClockStep = 0.025f;

// Gives 1 to 10 radians, never 0, so every sprite made with it turns in Update.
float RandomAngle() { return (float)(Random(10) + 1); }

}  // namespace

// ---- id 79 ---------------------------------------------------------------------------------

CTweenSprite79* CreateTweenEffect79(const D3DXVECTOR3* position, uint32_t level) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  PlaySe("ef940", 100);
  PlaySe("ef940b", 100);
  // The backdrop, stage 120, is the head. Direction 1 makes turning sprites add their speed.
  return SpawnTweenSprite79(*position, *position, *position, 120, 1, level);
}

CTweenSprite79* SpawnTweenSprite79(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, uint32_t direction, uint32_t level) {
  // Stage 0 is the wave, 1 to 119 are crosses, 120 is the backdrop and 121 to 190 are stones;
  // higher stages make nothing.
  if (stage > 190) return nullptr;
  const char* picture;
  float lifetime;
  int32_t layer;
  TweenKey from, to;
  float angle = 0.0f;
  if (stage == 120) {
    // The backdrop darkening the screen.
    picture = "giza", lifetime = 5.5f, layer = kEffectLayerDarken;
    from = MakeTweenKey(start, 800.0f, 600.0f, 0x00000000u, kWhole);
    to = MakeTweenKey(end, 800.0f, 600.0f, 0xFF646464u, kWhole);
  } else if (stage == 0) {
    // The wave, shrinking onto the screen as it turns.
    picture = "wave00", lifetime = 5.0f, layer = kEffectLayerAdd;
    // The level picks the wave's colours, both starting at alpha 0. Drawn with pixelSize, the wave
    // shrinks from 1000 x 800 to 800 x 600 pixels.
    from = MakeTweenKey(start, 1000.0f, 800.0f, level == 0 ? 0x003232FFu : 0x009696FFu, kWhole);
    to = MakeTweenKey(end, 800.0f, 600.0f, level == 0 ? 0x64FF3232u : 0xFFFF9696u, kWhole);
    angle = RandomAngle();
  } else if (stage <= 119) {
    // A cross bursting out of the centre.
    picture = "cross_00", lifetime = 1.0f, layer = kEffectLayerDarken;
    const float half = kCrossSizes[Random(8)];
    // Example: size index 0 gives a cross growing from half size 1 to 6.
    from = MakeTweenKey(start, half - 5.0f, half - 5.0f, 0x00FFFFFFu, kWhole);
    to = MakeTweenKey(end, half, half, 0xFFFFFFFFu, kWhole);
    angle = RandomAngle();
  } else {
    // A stone drawn into the centre.
    picture = "stone_07", lifetime = 1.0f, layer = kEffectLayerOverlay;
    // Stones add 1 to the table entry, so their half size runs 1.5 to 5.6.
    const float half = 1.0f + kStoneSizes[Random(16)];
    const EffectRect rect = TweenQuarter((uint32_t)Random(4));
    from = MakeTweenKey(start, half, half, 0x00FFFFFFu, rect);
    to = MakeTweenKey(end, half, half, 0xFFFFFFFFu, rect);
    angle = RandomAngle();
  }
  auto* s = new (std::nothrow) CTweenSprite79(lifetime, from, to, layer);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(picture);
  s->m_Anchor = anchor;
  s->m_Angle = angle;
  s->m_Stage = stage;
  s->m_Chain = 1;
  s->m_TurnDirection = direction;
  s->m_Level = level;
  if (stage == 120)
    for (const char* name : kTextures79) s->m_Textures.AddTexture(name, true);
  return s;
}

void CTweenSprite79::SpawnOutward(uint16_t stage) {
  m_Chain = 0;
  // Each cross ends within -10 to 9 of the centre on every axis.
  D3DXVECTOR3 end = m_Anchor + TweenOffset(20, 10);
  if (stage >= 116 && stage <= 118) end = m_Anchor;
  SpawnTweenSprite79(m_Anchor, end, m_Anchor, stage, m_TurnDirection, m_Level);
}

void CTweenSprite79::SpawnInward(uint16_t stage) {
  m_Chain = 0;
  // Stones start -30 to 29 from the centre on each axis and end on it.
  SpawnTweenSprite79(m_Anchor + TweenOffset(60, 30), m_Anchor, m_Anchor, stage, m_TurnDirection, m_Level);
}

bool CTweenSprite79::Update(float) {
  if (m_Chain) {
    if (m_Stage == 120) {
      // The wave comes on the backdrop's first update.
      m_Chain = 0;
      SpawnTweenSprite79(m_Anchor, m_Anchor, m_Anchor, 0, m_TurnDirection, m_Level);
    } else if (m_Stage == 0) {
      // The wave's age comes from its own clock, so this fires after about 40 steps of 0.025
      // whatever the frame time. The wave's single spawn starts both chains.
      if (m_Elapsed > 1.0f) {
        SpawnOutward(1);
        SpawnInward(121);
        ShakeCamera(3.0, 3.0f);
        PlaySe("ef147", 100);
      }
    } else if (m_Stage <= 118) {
      // A stage waits until its age has moved off 0, so the chain advances at most one stage per
      // update.
      if (m_Elapsed != 0.0f) {
        if (m_Stage == 20) {
          ShakeCamera(4.0, 4.0f);
          PlaySe("ef148", 100);
          PlaySe("ef940", 100);
          PlaySe("ef940b", 100);
        }
        // Stages 5, 10 and so on up to 115 play ef098. Stage 20 also shakes the camera and replays
        // the opening sounds.
        if (m_Stage % 5 == 0) PlaySe("ef098", 100);
        // Stage 118 spawns 119, the last cross; it matches no branch and ends the outward chain.
        SpawnOutward((uint16_t)(m_Stage + 1));
      }
    } else if (m_Stage >= 121 && m_Stage <= 189) {
      // Stage 189 spawns the last stone, 190, which spawns nothing.
      if (m_Elapsed != 0.0f) SpawnInward((uint16_t)(m_Stage + 1));
    }
  }
  if (m_Angle != 0.0f) {
    // The speed applied is the one from the previous update. The new speed rises from 0.01 at
    // birth to 0.2 at the end of the lifetime.
    m_Angle += m_TurnDirection != 0 ? m_TurnSpeed : -m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * 0.19f + 0.01f;
  }
  if (m_Stage == 0 || m_Stage == 120) {
    // Elapsed takes the clock before it advances, so these two sprites age 0.025 per update
    // instead of dt.
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep;
  }
  return IsAlive();
}

bool CTweenSprite79::Draw() {
  TweenKey k = Evaluate();
  const bool small = m_Stage != 0 && m_Stage != 120;
  // Flicker replaces r, g and b but keeps the eased alpha, and takes three numbers from the
  // generator on every draw.
  if (small && m_Level == 0) TweenFlicker(&k.colour);
  // With a level the backdrop and the crosses stay hidden.
  if (m_Level != 0 && (m_Stage == 120 || (m_Stage >= 1 && m_Stage <= 119))) return true;
  BeginDraw();
  // The wave and the backdrop use pixelSize. The backdrop's darkening layer premultiplies its
  // colour.
  if (m_Stage == 0)
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, true,
                         kEffectLayerAdd);
  if (m_Stage == 120)
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, true,
                         kEffectLayerDarken);
  // Crosses are premultiplied on the darkening layer; stones fall through to the overlay draw.
  if (m_Stage <= 119)
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                         kEffectLayerDarken);
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerOverlay);
}

// ---- id 78 ---------------------------------------------------------------------------------

CTweenSprite78* CreateTweenEffect78(const D3DXVECTOR3* position, bool last, uint32_t level) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  if (last) PlaySe("ef435", 100);
  return SpawnTweenSprite78(*position, *position, *position, 0, last, level);
}

CTweenSprite78* SpawnTweenSprite78(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last, uint32_t level) {
  // Stage 0 is the orb, 1 to 100 are chant marks and 101 to 200 are bubbles.
  if (stage > 200) return nullptr;
  // Level 0 blends over the scene, any other level adds light.
  const int32_t layer = level != 0 ? kEffectLayerAdd : kEffectLayerOverlay;
  const char* picture;
  float lifetime;
  TweenKey from, to;
  if (stage == 0) {
    // The glowing orb.
    picture = "ball_03", lifetime = 5.0f;
    from = MakeTweenKey(start, 10.0f, 10.0f, 0x00963264u, kWhole);
    to = MakeTweenKey(end, 10.0f, 10.0f, 0xC8963264u, kWhole);
  } else {
    // A rising chant mark or a swelling bubble, pink with a random shade.
    lifetime = 1.0f;
    // k is 0 to 49, so no channel drops below 0; k = 49 gives (206, 101, 151). The start alpha is
    // 0, and the end alpha is ORed into the top byte.
    const int32_t k = Random(50);
    const uint32_t rgb = TweenArgb(0, 255 - k, 150 - k, 200 - k);
    if (stage <= 100) {
      picture = "recite_1";
      const float w = (float)(Random(8) + 1);
      const float h = (float)(Random(8) + 1);
      const uint32_t alpha = level != 0 ? 150 : 255;
      from = MakeTweenKey(start, w, h, rgb, kChantRect);
      // Marks double in size as they rise, ending at alpha 255, or 150 with a level.
      to = MakeTweenKey(end, 2.0f * w, 2.0f * h, TweenArgb((int32_t)alpha, 0, 0, 0) | rgb, kChantRect);
    } else {
      picture = "bubble_00";
      const float b = kBubbleSizes[Random(8)];
      // A nonzero draw picks the bottom-left cell; zero picks the top-left.
      const EffectRect rect = Random(2) ? kChantRect : kBubbleRect;
      const uint32_t alpha = level != 0 ? 64 : 128;
      from = MakeTweenKey(start, b, b, rgb, rect);
      to = MakeTweenKey(end, 3.0f * b, 3.0f * b, TweenArgb((int32_t)alpha, 0, 0, 0) | rgb, rect);
    }
  }
  auto* s = new (std::nothrow) CTweenSprite78(lifetime, from, to, layer);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(picture);
  s->m_Anchor = anchor;
  s->m_Stage = stage;
  s->m_Chain = 1;
  s->m_Last = last ? 1 : 0;
  s->m_Level = level;
  if (stage == 0) {
    // Every orb flashes, but only a head made with last keeps the texture list.
    TweenLightFlash(anchor, kFlashColour78, 12.0f);
    if (last)
      for (const char* name : kTextures78) s->m_Textures.AddTexture(name, true);
  }
  return s;
}

void CTweenSprite78::SpawnRising(uint16_t stage) {
  m_Chain = 0;
  // A mark starts -3 to 2 from the centre on each axis and rises 4 to 7 units straight up.
  const D3DXVECTOR3 start = m_Anchor + TweenOffset(6, 3);
  const float rise = (float)(Random(4) + 4);
  SpawnTweenSprite78(start, start + D3DXVECTOR3(0.0f, rise, 0.0f), m_Anchor, stage, m_Last != 0, m_Level);
}

void CTweenSprite78::SpawnAround(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + TweenOffset(8, 4);
  // A bubble stays where it appears, -4 to 3 from the centre, and only grows.
  SpawnTweenSprite78(at, at, m_Anchor, stage, m_Last != 0, m_Level);
}

bool CTweenSprite78::Update(float) {
  if (m_Chain) {
    if (m_Stage == 0) {
      if (m_Elapsed > 1.0f) {
        SpawnRising(1);
        SpawnAround(101);
        ShakeCamera(3.0, 2.0f);
      }
    } else if (m_Stage <= 99) {
      if (m_Elapsed != 0.0f) {
        if (m_Last && m_Stage == 1) {
          PlaySe("ef157", 100);
          PlaySe("ef940", 100);
        }
        SpawnRising((uint16_t)(m_Stage + 1));
      }
    } else if (m_Stage >= 101 && m_Stage <= 199) {
      if (m_Elapsed != 0.0f) {
        // Stage 149 shakes the camera whatever last is. With last set, bubbles at multiples of 10
        // play ef806.
        if (m_Stage == 149)
          ShakeCamera(2.0, 1.5f);
        else if (m_Last && m_Stage % 10 == 0)
          PlaySe("ef806", 100);
        SpawnAround((uint16_t)(m_Stage + 1));
      }
    }
  }
  // No sprite of this effect is made turning; the rule stays for any that would be.
  if (m_Angle != 0.0f) {
    m_Angle += m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * 0.29f + 0.01f;
  }
  if (m_Stage == 0) {
    m_Elapsed = m_OwnClock;
    m_OwnClock += kOwnClockStep;
  }
  return IsAlive();
}

bool CTweenSprite78::Draw() {
  const TweenKey k = Evaluate();
  BeginDraw();
  // The blend layer is always the overlay, so the colour is never premultiplied here, even when
  // the task sits on the additive layer.
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerOverlay);
}
