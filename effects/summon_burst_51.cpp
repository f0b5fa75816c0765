/*
 * Builds and runs the id-51 burst. SpawnTweenSprite51 turns a stage code into a picture, lifetime,
 * keys and flags. The backdrop spawns the first flame column after a second. From then on, each
 * range's sprites spawn their successors in Update, paced by EmitCount and numbered by that
 * range's shared counter. The backdrop resets the counters before any column emits. Exact counter
 * values in one range open the next ranges, so rings, bursts, stones, marks and whirls follow one
 * timed cascade.
 */
#include "effects/summon_burst_51.h"

#include <cmath>
#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "effects/summon_cut_in.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);
const EffectRect kChantRect(0.0f, 0.5f, 0.5f, 1.0f);  // a mark of "recite_1"

// Half sizes by rand () & 7: flame columns, fire bursts, stones, chant marks (width, height).
constexpr float kColumnSizes[8] = {1.0f, 1.3f, 1.6f, 1.9f, 2.2f, 2.5f, 2.8f, 3.1f};
constexpr float kFireSizes[8] = {2.0f, 2.4f, 2.8f, 3.2f, 3.6f, 4.0f, 4.4f, 4.8f};
constexpr float kStoneSizes[8] = {0.2f, 0.23f, 0.26f, 0.29f, 0.32f, 0.35f, 0.38f, 0.41f};
constexpr float kChantWidths[8] = {5.0f, 7.0f, 9.0f, 11.0f, 13.0f, 15.0f, 17.0f, 20.0f};
constexpr float kChantHeights[8] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 10.0f};

// Every picture the chain uses; only the backdrop registers them, in its own texture set.
const char* const kTextures51[] = {"giza", "explo_00", "fire_0", "stone_07", "recite_1", "wind_03"};

constexpr int32_t kCutInKind = 5;

// One emission range: the codes of the sprites that emit it, its counter's start and stop
// values, and the seconds between emissions.
struct EmissionRange {
  // The counter runs from start while it differs from stop, so range 0 emits codes 1 to 49 and
  // then stops.
  uint16_t first, last;
  uint32_t start, stop;
  float interval;
};
const EmissionRange kRanges[TweenSprite51Counters::kRanges] = {
    {1, 50, 1, 50, 0.025f},         // outer ring of flame columns
    {51, 100, 51, 100, 0.025f},     // middle ring
    {101, 150, 101, 150, 0.025f},   // inner ring
    {151, 250, 151, 250, 1.0f / 30.0f},  // scattered fire bursts
    {251, 350, 251, 350, 1.0f / 28.0f},  // thrown stones
    {351, 380, 351, 380, 0.05f},    // rising chant marks
    {381, 390, 381, 390, 0.1f},     // ground whirls
};

// The backdrop's code 0 and any code above 390 fall in no range and answer -1.
int RangeOf(uint16_t stage) {
  for (int i = 0; i < TweenSprite51Counters::kRanges; ++i)
    if (stage >= kRanges[i].first && stage <= kRanges[i].last) return i;
  return -1;
}

}  // namespace

// A function-local static, zero-initialised once and kept for the whole program, so every
// CTweenSprite51 shares these seven counters.
TweenSprite51Counters& GetTweenSprite51Counters() {
  static TweenSprite51Counters counters{};
  return counters;
}

// A null position answers null before reseeding; a zero flag answers null after reseeding and
// starts no cut-in.
CTweenSprite51* CreateTweenEffect51(const D3DXVECTOR3* position, uint32_t flag) {
  if (!position) return nullptr;
  SeedRandomWithCalendarTime();
  if (!flag) return nullptr;
  // The cut-in ends by itself.
  CreateCutIn(kCutInKind);
  // The backdrop's own point is the world origin; the target position is only the anchor that
  // later spawns offset from.
  return StartTweenSprite51(D3DXVECTOR3(0.0f, 0.0f, 0.0f), *position);
}

CTweenSprite51* StartTweenSprite51(const D3DXVECTOR3& point, const D3DXVECTOR3& anchor) {
  SeedRandomWithCalendarTime();
  return SpawnTweenSprite51(point, point, anchor, 0);
}

CTweenSprite51* SpawnTweenSprite51(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage) {
  if (stage > 390) return nullptr;
  const char* picture;
  float lifetime = 2.0f;
  int32_t layer = kEffectLayerAdd;
  TweenKey from, to;
  float angle = 0.0f;
  uint32_t sound = 0;
  bool throwBack = false;
  if (stage == 0) {
    // The backdrop reddening the screen.
    picture = "giza", lifetime = 8.5f, layer = kEffectLayerOverlay;
    from = MakeTweenKey(start, 800.0f, 600.0f, 0x00FF6464u, kWhole);
    to = MakeTweenKey(end, 800.0f, 600.0f, 0x80FF3232u, kWhole);
  } else if (stage <= 150) {
    // A flame column rising on a ring.
    picture = "explo_00";
    const float s = kColumnSizes[Random(8)];
    // Columns start two units wider than tall and stretch up by ten: index 3 gives 3.9 by 1.9,
    // growing to 3.9 by 11.9.
    from = MakeTweenKey(start, s + 2.0f, s, 0x00FF6400u, kWhole);
    to = MakeTweenKey(end, s + 2.0f, s + 10.0f, 0x40FF6400u, kWhole);
    sound = 1;
  } else if (stage <= 250) {
    // A fire burst.
    picture = "fire_0";
    const float t = kFireSizes[Random(8)];
    // Start and end keys share one random quarter of the picture, so the burst shows the same
    // quarter while growing fivefold, e.g. 2.8 to 14.
    const EffectRect rect = TweenQuarter((uint32_t)Random(4));
    from = MakeTweenKey(start, t, t, 0x00FF6400u, rect);
    to = MakeTweenKey(end, 5.0f * t, 5.0f * t, 0x20FF0000u, rect);
  } else if (stage <= 350) {
    // A glowing stone thrown up that falls back where it started.
    picture = "stone_07", lifetime = 2.5f;
    const float u = kStoneSizes[Random(8)];
    const EffectRect rect = TweenQuarter((uint32_t)Random(4));
    from = MakeTweenKey(start, u, u, 0x00FF0A00u, rect);
    to = MakeTweenKey(end, u, u, 0xC8FF1E00u, rect);
    // A nonzero angle of 1 to 10 radians makes the stone turn in Update.
    angle = (float)(Random(10) + 1);
    sound = 1;
    throwBack = true;
  } else if (stage <= 380) {
    // A rising chant mark.
    picture = "recite_1";
    const int32_t k = Random(50);
    const float w = kChantWidths[Random(8)];
    const float h = kChantHeights[Random(8)];
    // k from 0 to 49 darkens red and green together: k = 20 gives red 235 and green 80; the end
    // key ORs alpha 100 onto the same colour.
    const uint32_t rgb = TweenArgb(0, 255 - k, 100 - k, 0);
    from = MakeTweenKey(start, w, h, rgb, kChantRect);
    to = MakeTweenKey(end, 2.0f * w, 2.0f * h, TweenArgb(100, 0, 0, 0) | rgb, kChantRect);
  } else {
    // A whirl flat on the ground, each turned a radian further.
    picture = "wind_03", lifetime = 2.5f;
    const int32_t k = Random(50);
    const uint32_t rgb = TweenArgb(0, 160 - k, 80 - k, 0);
    from = MakeTweenKey(start, 5.0f, 5.0f, rgb, kWhole);
    to = MakeTweenKey(end, 25.0f, 25.0f, TweenArgb(0x40, 0, 0, 0) | rgb, kWhole);
    // Whirl 381 gets angle 0 and 389 gets 8 radians; Update never turns whirls, so each keeps this
    // rotation.
    angle = (float)(stage - 381);
  }
  auto* s = new (std::nothrow) CTweenSprite51(lifetime, from, to, layer);
  // The caller has already cleared its chain flag, so a failed allocation ends that branch of the
  // cascade.
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  if (throwBack) s->m_PositionEase = EaseSinPi;
  s->LoadTexture(picture);
  s->m_Anchor = anchor;
  s->m_Angle = angle;
  s->m_Stage = stage;
  // The flag stays set until the sprite spawns something, which makes the newest sprite of a range
  // the emitter.
  s->m_Chain = 1;
  s->m_Sound = sound;
  if (stage == 0)
    for (const char* name : kTextures51) s->m_Textures.AddTexture(name, true);
  return s;
}

void CTweenSprite51::SpawnOnCircle(uint16_t stage, float radius, float angle) {
  m_Chain = 0;
  // Angle 0 puts the point on the +z side: radius 24 gives the anchor plus (0, 0, 24).
  const D3DXVECTOR3 start = m_Anchor + D3DXVECTOR3(std::sin(angle) * radius, 0.0f, std::cos(angle) * radius);
  SpawnTweenSprite51(start, start + D3DXVECTOR3(0.0f, 10.0f, 0.0f), m_Anchor, stage);
}

void CTweenSprite51::SpawnScattered(uint16_t stage) {
  m_Chain = 0;
  const D3DXVECTOR3 at = m_Anchor + TweenOffset(40, 20);
  SpawnTweenSprite51(at, at, m_Anchor, stage);
}

void CTweenSprite51::SpawnThrown(uint16_t stage) {
  m_Chain = 0;
  // Offsets span x -15 to 14 and y, z -10 to 9 around the anchor; the flight adds 10 to 19 up with
  // a sideways drift of -10 to 9.
  const float x = (float)(Random(30) - 15);
  const float y = (float)(Random(20) - 10);
  const float z = (float)(Random(20) - 10);
  const D3DXVECTOR3 start = m_Anchor + D3DXVECTOR3(x, y, z);
  const float ex = (float)(Random(20) - 10);
  const float ey = (float)(Random(10) + 10);
  const float ez = (float)(Random(20) - 10);
  SpawnTweenSprite51(start, start + D3DXVECTOR3(ex, ey, ez), m_Anchor, stage);
}

void CTweenSprite51::SpawnRising(uint16_t stage) {
  m_Chain = 0;
  const float x = (float)(Random(10) - 5);
  const float y = (float)(Random(6) - 4);
  const float z = (float)(Random(10) - 5);
  const D3DXVECTOR3 start = m_Anchor + D3DXVECTOR3(x, y, z);
  const float rise = (float)(Random(10) + 10);
  SpawnTweenSprite51(start, start + D3DXVECTOR3(0.0f, rise, 0.0f), m_Anchor, stage);
}

void CTweenSprite51::SpawnAtAnchor(uint16_t stage) {
  m_Chain = 0;
  SpawnTweenSprite51(m_Anchor, m_Anchor, m_Anchor, stage);
}

bool CTweenSprite51::Update(float dt) {
  if (m_Chain) {
    if (m_Stage == 0) {
      if (m_Elapsed > 1.0f) {
        m_Chain = 0;
        ShakeCamera(5.0, 2.0f);
        SpawnOnCircle(1, 24.0f, 0.0f);
        TweenSprite51Counters& counters = GetTweenSprite51Counters();
        // Resetting after column 1 is spawned still comes first, because that column emits only
        // from its own later Update.
        for (int i = 0; i < TweenSprite51Counters::kRanges; ++i) counters.next[i] = kRanges[i].start;
      }
    } else if (const int range = RangeOf(m_Stage); range >= 0) {
      // The range's newest sprite emits; every spawn hands the emission on to the sprite it
      // made, which goes on from the shared counter.
      uint32_t& c = GetTweenSprite51Counters().next[range];
      // A long frame can call for several emissions; all of them come from this sprite, even
      // though its first spawn already cleared its flag.
      const uint32_t n = EmitCount(kRanges[range].interval, m_Elapsed, dt);
      for (uint32_t i = 0; i < n && c != kRanges[range].stop; ++i) {
        const uint16_t code = (uint16_t)c;
        switch (range) {
          case 0:
            // The counter doubles as the angle in radians, so consecutive columns jump about 57
            // degrees around the ring.
            SpawnOnCircle(code, 24.0f, (float)(c - 1));
            if (c == 20) {
              SpawnOnCircle(51, 16.0f, 0.0f);
              SpawnScattered(151);
            }
            if (c == 30) SpawnThrown(251);
            break;
          case 1:
            SpawnOnCircle(code, 16.0f, (float)(c - 1));
            if (c == 70) SpawnOnCircle(101, 8.0f, 0.0f);
            break;
          case 2:
            // Subtracting 101 starts the inner ring at angle 0; the middle ring uses c-1, so its
            // column 51 sits at 50 radians.
            SpawnOnCircle(code, 8.0f, (float)(c - 101));
            if (c == 149) {
              PlaySe("ef064", 100);
              ShakeCamera(2.0, 3.0f);
              SpawnRising(351);
              SpawnAtAnchor(381);
            }
            break;
          case 3: SpawnScattered(code); break;
          case 4: SpawnThrown(code); break;
          case 5: SpawnRising(code); break;
          default: SpawnAtAnchor(code); break;
        }
        ++c;
      }
    }
  }
  // Only stones are below 381 with a nonzero angle. The per-update step is not scaled by dt: at
  // 1.25 s it adds 0.1 radians, and at the stone's end of 2.5 s about 0.14.
  if (m_Angle != 0.0f && m_Stage < 381) m_Angle += std::sqrt(std::fmin(m_Elapsed / 5.0f, 1.0f)) * 0.2f;
  if (m_Sound) {
    m_Sound = 0;
    // Only columns play: multiples of 15 play ef063 and other multiples of 7 play ef073, so 105
    // plays ef063, 14 plays ef073 and 16 stays silent.
    if (m_Stage < 151) {
      if (m_Stage % 15 == 0)
        PlaySe("ef063", 100);
      else if (m_Stage % 7 == 0)
        PlaySe("ef073", 100);
    }
  }
  return IsAlive();
}

bool CTweenSprite51::Draw() {
  const TweenKey k = Evaluate();
  BeginDraw();
  if (m_Stage == 0)
    return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, true,
                         kEffectLayerAdd);
  // Whirls lie flat and report true whatever the ground draw does.
  if (m_Stage >= 381) {
    DrawTweenGroundQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                        D3DXVECTOR3(0.0f, 0.0f, 0.0f), kEffectLayerAdd);
    return true;
  }
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerAdd);
}
