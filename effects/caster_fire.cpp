/*
 * Builds a fire spell as a tree of CTweenSprite55 tweens, each made by SpawnTweenSprite55 from the
 * kStages row that covers its stage code. The chant circle (0) emits orbs 1 to 40 that fly from
 * source to target. The first orb, once older than 0.8, spawns the blast (41) at the target. Over
 * 29 ticks the blast spawns onward rings 63 to 91 and sparks 43 to 60. Every child inherits the
 * parent's source, target, emitter kind and last flag. Update drives the chain through m_Chain and
 * m_EmitCount, and the last flag alone enables sounds, light flashes, texture preloading and
 * drawing of the chant circle.
 */
#include "effects/caster_fire.h"

#include <new>

#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_track.h"
#include "engine/log.h"
#include "engine/random.h"

namespace {

// Full texture rectangle, used by the orb, spark and ring rows.
const EffectRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);
constexpr float kEmitInterval = 0.025f;
constexpr float kBlastAfter = 0.8f;  // the first orb's age when it starts the blast
constexpr int16_t kOrbs = 40;
constexpr int16_t kBlastTicks = 29;
constexpr int16_t kSparkTicks = 19;  // sparks while the blast's count stays below this
constexpr uint16_t kChant = 0;
constexpr uint16_t kFirstOrb = 1;
constexpr uint16_t kBlast = 41;
constexpr uint16_t kSparks = 42;
constexpr uint16_t kOnward = 62;
constexpr uint16_t kLastDrawn = 91;

// Half-sizes for sparks; one entry is picked per spark at spawn time.
constexpr float kSparkSizes[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};

enum class FireSize : uint8_t {
  kFixed,   // startHalf growing to endHalf
  kByCode,  // 5 - 0.1 code throughout (negative for the onward rings: drawn mirrored)
  kRandom,  // one of the spark sizes by rand () & 7, throughout
};
enum class FireChain : uint8_t { kNone, kAll, kFirstOnly };

struct FireStage {
  uint16_t first, last;
  const char* picture;
  float lifetime;
  uint32_t rgb;                  // 0xRRGGBB
  int32_t startAlpha, endAlpha;  // with kBase >= 0 both alphas and the colour darken by k
  int32_t kBase;                 // k = 2 code - kBase; negative: no darkening
  FireSize size;
  float startHalf, endHalf;
  EffectRect rect;
  float angle;
  FireChain chain;
};
// Rows must not overlap: FindStage returns the first row whose range holds the code.
const FireStage kStages[] = {
    // The chant circle at the caster.
    {0, 0, "recite_0", 2.0f, 0x64C8FF, 0x00, 0xC8, -1, FireSize::kFixed, 1.0f, 30.0f,
     EffectRect(0.5f, 0.5f, 1.0f, 1.0f), 0.01f, FireChain::kAll},
    // The orbs, k = 0 to 78.
    {1, 40, "circle_02", 1.0f, 0x64C8FF, 0x00, 100, 2, FireSize::kByCode, 0.0f, 0.0f, kWhole, 0.0f,
     FireChain::kFirstOnly},
    // The blast at the target.
    {41, 41, "fire_0", 2.0f, 0xFFC864, 0x00, 0x96, -1, FireSize::kFixed, 3.5f, 10.0f, EffectRect(0.0f, 0.5f, 0.5f, 1.0f),
     0.01f, FireChain::kAll},
    // The sparks.
    {42, 61, "ball_03", 1.0f, 0xFFC864, 0x00, 0x96, -1, FireSize::kRandom, 0.0f, 0.0f, kWhole, 0.01f, FireChain::kNone},
    // The onward rings, k = 0 to 58.
    {62, 91, "circle_02", 1.0f, 0xFFC864, 0x00, 100, 124, FireSize::kByCode, 0.0f, 0.0f, kWhole, 0.0f,
     FireChain::kNone},
};
const char* const kTextures[] = {"recite_0", "circle_02", "fire_0", "ball_03"};

// A code outside every row gives null, and SpawnTweenSprite55 then creates nothing.
const FireStage* FindStage(uint16_t stage) {
  for (const FireStage& row : kStages)
    if (stage >= row.first && stage <= row.last) return &row;
  return nullptr;
}

}  // namespace

CTweenSprite55* CreateTweenEffect55(const D3DXVECTOR3* source, const D3DXVECTOR3* target, bool last) {
  // Null positions make no effect and play nothing.
  if (!source || !target) return nullptr;
  SeedRandomWithCalendarTime();
  if (last) PlaySe("ef106", 100);
  // The chant circle starts and ends at the source, so it stays at the caster.
  return SpawnTweenSprite55(*source, *source, *source, *target, kChant, 0, last);
}

CTweenSprite55* SpawnTweenSprite55(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& source,
                                   const D3DXVECTOR3& target, uint16_t stage, uint8_t emitterKind, bool last) {
  const FireStage* row = FindStage(stage);
  if (!row) return nullptr;
  // Example: orb 40 has k = 2 * 40 - 2 = 78, so colour 0x64C8FF becomes r 22, g 122, b 177 and end
  // alpha 100 - 78 = 22. Ring 63 has k = 126 - 124 = 2.
  int32_t r = (int32_t)((row->rgb >> 16) & 0xFF), g = (int32_t)((row->rgb >> 8) & 0xFF), b = (int32_t)(row->rgb & 0xFF);
  int32_t endAlpha = row->endAlpha;
  if (row->kBase >= 0) {
    const int32_t k = 2 * (int32_t)stage - row->kBase;
    r -= k, g -= k, b -= k, endAlpha -= k;
  }
  float startHalf = row->startHalf, endHalf = row->endHalf;
  if (row->size == FireSize::kByCode) {
    // Example: orb 1 gets 4.9 and orb 40 gets 1.0; ring 63 gets -1.3 and ring 91 gets -4.1.
    startHalf = endHalf = 5.0f - 0.1f * (float)stage;
  } else if (row->size == FireSize::kRandom) {
    startHalf = endHalf = kSparkSizes[Random(8)];
  }
  auto* s = new (std::nothrow)
      CTweenSprite55(row->lifetime, MakeTweenKey(start, startHalf, startHalf, TweenArgb(row->startAlpha, r, g, b), row->rect),
                     MakeTweenKey(end, endHalf, endHalf, TweenArgb(endAlpha, r, g, b), row->rect), kEffectLayerAdd);
  if (!s) return nullptr;
  s->m_ColourEase = EaseSinPi;
  s->LoadTexture(row->picture);
  s->m_Source = source;
  s->m_Target = target;
  s->m_Angle = row->angle;
  s->m_Stage = stage;
  s->m_EmitterKind = emitterKind;
  s->m_TurnSpeed = 0.01f;
  // Only the first orb of the orb row chains: stage 1 gets 1, stages 2 to 40 get 0. Chant and
  // blast always chain; sparks and rings never do.
  s->m_Chain = row->chain == FireChain::kAll || (row->chain == FireChain::kFirstOnly && stage == row->first) ? 1 : 0;
  s->m_Last = last ? 1 : 0;
  s->m_Sound = last ? 1 : 0;
  s->m_EmitCount = 0;
  // Only the last instance's chant flashes the caster and preloads all four pictures into its
  // texture set.
  if (last && stage == kChant) {
    TweenLightFlash(source, 0xC864C8FFu, 12.0f);
    for (const char* name : kTextures) s->m_Textures.AddTexture(name, true);
  }
  if (last && stage == kBlast) TweenLightFlash(target, 0x64FFC864u, 12.0f);
  return s;
}

void CTweenSprite55::SpawnFlight(uint16_t stage) {
  SpawnTweenSprite55(m_Source, m_Target, m_Source, m_Target, stage, m_EmitterKind, m_Last != 0);
}

void CTweenSprite55::SpawnAtTarget(uint16_t stage) {
  // The chain flag is cleared first, so the first orb spawns the blast once.
  m_Chain = 0;
  SpawnTweenSprite55(m_Target, m_Target, m_Source, m_Target, stage, m_EmitterKind, m_Last != 0);
}

void CTweenSprite55::SpawnSpark(uint16_t stage) {
  // Each spark ends at a random offset around the target on every axis.
  const float x = (float)(Random(16) - 8), y = (float)(Random(16) - 8), z = (float)(Random(16) - 8);
  SpawnTweenSprite55(m_Target, m_Target + D3DXVECTOR3(x, y, z), m_Source, m_Target, stage, m_EmitterKind,
                     m_Last != 0);
}

void CTweenSprite55::SpawnOnward(uint16_t stage) {
  // The ring travels on past the target by the same vector that leads from source to target.
  SpawnTweenSprite55(m_Target, m_Target + (m_Target - m_Source), m_Source, m_Target, stage, m_EmitterKind,
                     m_Last != 0);
}

bool CTweenSprite55::Update(float dt) {
  if (m_Chain) {
    if (m_Stage == kChant) {
      // The shake repeats on every update until the first orb is emitted; the chant sound plays
      // once because m_Sound is cleared.
      if (m_EmitCount == 0) {
        ShakeCamera(0.5, 0.5f);
        if (m_Sound) {
          m_Sound = 0;
          PlaySe("ef933", 100);
        }
      }
      for (uint32_t ticks = EmitCount(kEmitInterval, m_Elapsed, dt); ticks != 0; --ticks) {
        // The count check comes before the increment, so exactly 40 orbs with codes 1 to 40 are
        // emitted before chaining stops.
        if (m_EmitCount == kOrbs) {
          m_Chain = 0;
          break;
        }
        ++m_EmitCount;
        SpawnFlight((uint16_t)m_EmitCount);
      }
    } else if (m_Stage == kFirstOrb) {
      if (m_Elapsed > kBlastAfter) {
        if (m_Sound) {
          m_Sound = 0;
          PlaySe("ef061", 100);
        }
        SpawnAtTarget(kBlast);
      }
    } else if (m_Stage == kBlast) {
      if (m_EmitCount == 0) {
        ShakeCamera(2.0, 2.0f);
        if (m_Sound) {
          m_Sound = 0;
          PlaySe("ef806", 100);
          PlaySe("ef806", 100);
        }
      }
      for (uint32_t ticks = EmitCount(kEmitInterval, m_Elapsed, dt); ticks != 0; --ticks) {
        // Ticks 1 to 29 spawn rings 63 to 91. Sparks spawn only on ticks 1 to 18, with codes 43 to
        // 60.
        if (m_EmitCount == kBlastTicks) {
          m_Chain = 0;
          break;
        }
        ++m_EmitCount;
        SpawnOnward((uint16_t)(m_EmitCount + kOnward));
        if (m_EmitCount < kSparkTicks) SpawnSpark((uint16_t)(m_EmitCount + kSparks));
      }
    }
  }
  // Only sprites whose row sets a non-zero angle turn: the chant circle, the blast and the sparks.
  if (m_Angle != 0.0f) {
    m_Angle += m_TurnSpeed;
    m_TurnSpeed = TurnFactor() * 0.19f + 0.01f;
  }
  return IsAlive();
}

bool CTweenSprite55::Draw() {
  // Codes past the last ring are never drawn, and the chant circle is drawn only for the last
  // instance.
  if (m_Stage > kLastDrawn || (m_Stage == kChant && !m_Last)) return true;
  const TweenKey k = Evaluate();
  BeginDraw();
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, m_Angle, false, false,
                       kEffectLayerAdd);
}
