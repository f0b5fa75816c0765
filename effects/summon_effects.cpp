/*
 * Plays the 3D parts of four summons (ids 46, 47, 49 and 52) at a position, each as a
 * control-layer task whose constructor also starts the matching screen cut-in. Each Update is a
 * small phase machine on the task's age. A phase waits for its time, fires flashes, camera shakes
 * and sounds, usually resets the age and moves on, and the final phase answers false once its time
 * is up. The visible pieces are spawned as separate sprites, meshes, models and bursts, so a
 * summon keeps little state: its position, a phase, counters and, for id 52, a ground plane.
 * Textures and models named in a constructor sit in tables that the destructor releases.
 */
#include "effects/summon_effects.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/mesh_effect.h"
#include "effects/framework/sprite_batch.h"
#include "effects/ice_stone_effects.h"
#include "effects/light_flash.h"
#include "effects/model_effects.h"
#include "effects/particle_spawners.h"
#include "effects/summon_cut_in.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// The blue of the wave and ice summons' flashes and bursts, the same value as cut-in kind 3's
// tint.
constexpr uint32_t kBlue = 0xFF6464C8u;

// The cut-in kinds of the summons.
constexpr int32_t kIvyCutIn = 0;
constexpr int32_t kWaveCutIn = 1;
constexpr int32_t kIceCutIn = 3;
constexpr int32_t kStoneCutIn = 6;

// Converts the packed ARGB colour for CreateLightFlash, which takes position and colour by
// pointer.
void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(color);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

// Constructors register their textures here, and each destructor releases the whole table.
void KeepTextures(EffectTable* table, std::initializer_list<const char*> names) {
  for (const char* name : names) table->AddTexture(name, true);
}

float EaseSquareRoot(float x) { return SquareRoot(x); }

// A camera-facing sprite of the summons, centred, whole picture; null when it cannot be made.
CEffectSprite* Billboard(const char* texture, const D3DXVECTOR3& position, float size, float rotation, uint32_t color,
                         float lifetime, int32_t layer) {
  return AdoptSprite(texture, new (std::nothrow) CEffectSprite(MakeSpriteDesc(position, D3DXVECTOR2(size, size),
                                                                              rotation, color, FullTextureRect()),
                                                               lifetime, layer));
}

// A billboard of the wave summon growing from nothing to the size, turning to the rotation,
// fading in over 40 % of its life and out over the last 6 %.
void WaveRing(const char* texture, uint32_t color, int32_t layer, float size, EffectEase sizeEase, float rotation,
              const D3DXVECTOR3& position) {
  // Starts at size 0 and rotation 0 with a life of 3 s. The tracks carry it to the final size and,
  // only for a nonzero rotation, to the final turn.
  CEffectSprite* ring = Billboard(texture, position, 0.0f, 0.0f, color, 3.0f, layer);
  if (!ring) return;
  SetTrack(&ring->m_SizeTrack, D3DXVECTOR2(size, size), sizeEase, Vec2Lerp);
  if (rotation != 0.0f) SetTrack(&ring->m_RotationTrack, rotation, EaseLinear, FloatLerp);
  SetTrack(&ring->m_AlphaTrack, 0.4f, 0.94f, EaseLinear, FloatEnvelope);
}

// |sin 3 pi x| when the first draw says so, else |sin 4 pi x| or |sin 2 pi x|.
EffectEase RandomFlicker() {
  // Odds: one half EaseFlicker3, one quarter EaseFlicker4, one quarter EaseFlicker2.
  if (RandomUInt(2) != 0) return EaseFlicker3;
  return RandomUInt(2) != 0 ? EaseFlicker4 : EaseFlicker2;
}

}  // namespace

// ---- id 46 ---------------------------------------------------------------------------------

CIvySummon::CIvySummon(const D3DXVECTOR3& position) : CEffectTask(kEffectLayerControl), m_Position(position) {
  // Holds the ivy model and the textures the sprouts and their bursts use, and starts cut-in kind
  // 0 at creation.
  m_Models.AddModel(kIvyModelFile, kIvyObjectName);
  KeepTextures(&m_Textures, {"smoke_00", "stone_06", "stone_07"});
  CreateCutIn(kIvyCutIn);
}

CIvySummon::~CIvySummon() {
  m_Models.ReleaseModels();
  m_Textures.ReleaseTextures();
}

void CIvySummon::Sprout() {
  // Heights run 1.8 to 2.4, widths 1.2 to 1.56 times the height, and the spin pi/2 to 3pi/2 in
  // either direction.
  const float life = RandomRange(1.0f, 1.2f);
  const float h = RandomRange(0.75f, 1.0f) * 2.4f;
  const float w = RandomRange(1.0f, 1.3f) * 1.2f * h;
  const float k = RandomRange(0.8f, 1.0f);
  float spin = RandomRange(kPi / 2.0f, 3.0f * kPi / 2.0f);
  if (RandomUInt(2) == 0) spin = -spin;
  // Uniform over a disc of radius 24.
  const D3DXVECTOR3 direction = RandomDirectionXZ();
  D3DXVECTOR3 q = m_Position + direction * (SquareRoot(RandomUnit()) * 24.0f);
  const D3DXVECTOR3 scale(w, h, w);
  new (std::nothrow) CIvySprout(life, &scale, &q, k, spin);
  static const char* const kSounds[3] = {"ef060", "ef061", "ef073"};
  PlaySe(kSounds[RandomUInt(3)], 100);
  // A brown of random brightness.
  const uint32_t c = RandomUIntRange(128, 255), a = RandomUIntRange(75, 100);
  // Channels keep the ratio 200:150:100 of c. With c = 204 the colour is 0xA07850, under an alpha
  // of 75 to 100.
  const uint32_t color = a << 24 | (c * 200 / 255) << 16 | (c * 150 / 255) << 8 | (c * 100 / 255);
  // Smoke and debris start 2.4 above the sprout's base.
  q.y += 2.4f;
  CreateSmokeBloom(&q, 4.0f * h, color, true);
  // Debris speed grows with the sprout: h = 2.4 and k = 1 give 20.9 to 41.8.
  const float speed6 = RandomRange(0.6f, 1.2f) * 14.5f * h * k;
  CreateDebrisBurst("stone_06", &q, 4.8f, speed6, 0.72f, 0xC8FFFFFFu, kEffectLayerDepth, 3);
  const float speed7 = RandomRange(0.6f, 1.2f) * 14.5f * h * k;
  CreateDebrisBurst("stone_07", &q, 4.8f, speed7, 0.72f, 0xC8FFFFFFu, kEffectLayerDepth, 3);
}

bool CIvySummon::Update(float dt) {
  // Phase 0 lasts 1.3 s and fires a green flash at the 0.4 s mark. Phase 1 counts from 0 again and
  // sprouts every 0.06 s until 2.0 s, about 33 sprouts, then answers false to end the task.
  if (m_Phase == 0) {
    if (IsTimeReached(0.4f, m_Elapsed, dt)) Flash(0.9f, 2.2f, 1.0f, m_Position, 0xFF145014u, 72.0f);
    if (m_Elapsed >= 1.3f) {
      ShakeCameraScaled(3.0, 1.5f);
      PlaySe("ef077b", 100);
      m_Phase = 1;
      m_Elapsed = 0.0f;
    }
    return true;
  }
  for (uint32_t n = EmitCount(0.06f, m_Elapsed, dt); n > 0; --n) Sprout();
  return m_Elapsed < 2.0f;
}

// ---- id 47 ---------------------------------------------------------------------------------

CWaveSummon::CWaveSummon(const D3DXVECTOR3& position) : CEffectTask(kEffectLayerControl), m_Position(position) {
  KeepTextures(&m_Textures, {"wave00", "circle_01", "circle_02", "circle_05", "circle_11", "ring00", "shine_00"});
  CreateCutIn(kWaveCutIn);
  // A short shake at creation, a second before the spheres.
  ShakeCameraScaled(3.0, 0.1f);
}

CWaveSummon::~CWaveSummon() { m_Textures.ReleaseTextures(); }

// Four spheres of life 3 s are turned 0, 0.3pi, 0.6pi and 0.9pi about the view direction and grow
// to scale 18. Each texture rectangle is offset by 0.1 in u and v with its own sign pair from
// kSigns. A sphere whose grid cannot be built is deleted and skipped. Seven billboard rings, a
// blue flash and a sound follow.
void CWaveSummon::Spheres() {
  static const uint32_t kColors[4] = {0x64C84646u, 0x6446C846u, 0x644646C8u, 0x64646464u};
  static const float kSigns[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
  const D3DXVECTOR3& view = CD3DXInfo::Instance()->GetViewDirection();
  for (int i = 0; i < 4; ++i) {
    const EffectMeshDesc desc = MakeMeshDesc(m_Position, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.3f * kPi * (float)i,
                                             kColors[i], FullTextureRect());
    auto* sphere = new (std::nothrow) CMeshEffect(desc, 3.0f, kEffectLayerAdd);
    if (!sphere) continue;
    if (!sphere->m_Grid.MakeSphereBand(16, 16, 0, 16)) {
      delete sphere;
      continue;
    }
    sphere->LoadTexture("wave00");
    // The pole along the view, each sphere turned about it by its own angle.
    sphere->m_Axis = view;
    sphere->m_Orient = 1;
    SetTrack(&sphere->m_ScaleTrack, D3DXVECTOR3(18.0f, 18.0f, 18.0f), EaseSquareRoot, Vec3Lerp);
    const float u = 0.1f * kSigns[i][0], v = 0.1f * kSigns[i][1];
    SetTrack(&sphere->m_RectTrack, EffectRect(u, v, u, v), EaseLinear, ColorAdd);
    SetTrack(&sphere->m_AlphaTrack, 0.4f, 0.94f, EaseLinear, FloatEnvelope);
    sphere->SetAlphaPair(255, 255);
    const int32_t alpha = (int32_t)(255.0f * sphere->m_InitAlpha);
    sphere->m_Grid.SetAlphaGradient(alpha, alpha);
  }
  WaveRing("circle_02", 0x50FFFFFFu, kEffectLayerDarken, 25.2f, EaseSquareRoot, 0.0f, m_Position);
  WaveRing("circle_05", 0x32FFFFFFu, kEffectLayerAdd, 25.2f, EaseSquareRoot, -kPi / 8.0f, m_Position);
  WaveRing("circle_05", 0x32FFFFFFu, kEffectLayerAdd, 25.2f, EaseSquareRoot, kPi / 8.0f, m_Position);
  WaveRing("circle_01", 0x3CFFFFFFu, kEffectLayerAdd, 18.9f, EaseSquareRoot, 0.0f, m_Position);
  WaveRing("circle_01", 0x28FFFFFFu, kEffectLayerAdd, 33.0f, EaseLinear, 0.0f, m_Position);
  WaveRing("circle_01", 0x14FFFFFFu, kEffectLayerAdd, 45.0f, EaseLinear, 0.0f, m_Position);
  WaveRing("ring00", 0x64FFFFFFu, kEffectLayerAdd, 48.0f, EaseLinear, kPi / 4.0f, m_Position);
  Flash(1.8f, 1.2f, 1.0f, m_Position, kBlue, 90.0f);
  PlaySe("ef805", 100);
}

void CWaveSummon::Gather(float dt) {
  // Gather runs each frame while the age goes from 0.9 to 1.8 s, so u rises from 0 to 1 and the
  // radius from 33 to 39.
  const float u = std::min((m_Elapsed - 0.9f) / 0.9f, 1.0f);
  const float radius = (1.1f + 0.2f * u) * 30.0f;
  // Every 0.05 s a spark starts 0.6 to 1.2 radii out in a random 3D direction and is pulled into
  // the centre over its 0.6 to 0.8 s life.
  for (uint32_t n = EmitCount(0.05f, m_Elapsed, dt); n > 0; --n) {
    const D3DXVECTOR3 direction = RandomDirection();
    const D3DXVECTOR3 from = m_Position + direction * (RandomRange(0.6f, 1.2f) * radius);
    const float size = RandomRange(0.4f, 1.4f);
    const uint32_t color = RandomUIntRange(100, 200) << 24 | 0xC86432u;
    const float life = RandomRange(0.6f, 0.8f);
    CEffectSprite* spark = Billboard("ball_05", from, size, 0.0f, color, life, kEffectLayerAdd);
    if (!spark) continue;
    SetTrack(&spark->m_PositionTrack, m_Position, EaseSquare, Vec3Lerp);
    SetTrack(&spark->m_AlphaTrack, 0.2f, 0.8f, EaseLinear, FloatEnvelope);
  }
  // Every 0.13 s a flat ring of the current radius, laid about a random axis, shrinks to nothing
  // in 0.7 s.
  const uint32_t rings = EmitCount(0.13f, m_Elapsed, dt);
  for (uint32_t n = rings; n > 0; --n) {
    const D3DXVECTOR3 axis = RandomDirection();
    const uint32_t color = RandomUIntRange(120, 180) << 24 | 0x6464C8u;
    CFlatSprite* ring = AdoptSprite(
        "circle_11", new (std::nothrow) CFlatSprite(MakeSpriteDesc(m_Position, D3DXVECTOR2(radius, radius), 0.0f,
                                                                   color, FullTextureRect()),
                                                    0.7f, kEffectLayerAdd));
    if (!ring) continue;
    ring->m_Orient = 1;
    ring->m_Axis = axis;
    SetTrack(&ring->m_SizeTrack, D3DXVECTOR2(0.0f, 0.0f), EaseSquare, Vec2Lerp);
    SetTrack(&ring->m_AlphaTrack, 0.3f, 1.0f, EaseLinear, FloatEnvelope);
  }
  // One chime per frame, however many rings that frame made.
  if (rings != 0) PlaySe("ef808", 100);
}

void CWaveSummon::Burst() {
  // The closing blast, all in one frame: disc and ray bursts, two shines turning opposite ways by
  // pi/8, 128 sparks, a growing circle_11 sprite, a blue flash, a shake and four sounds.
  CreateDiscBurst(1.2f, &m_Position, 21.0f, 0.003f, 0x646464C8u, 5, true);
  CreateDiscBurst(1.2f, &m_Position, 21.0f, 0.01f, 0x646464C8u, 5, true);
  CreateDiscBurst(1.2f, &m_Position, 21.0f, 0.02f, 0x646464C8u, 3, true);
  for (float turn : {-kPi / 8.0f, kPi / 8.0f}) {
    CEffectSprite* shine = Billboard("shine_00", m_Position, 0.0f, 0.0f, 0x646464C8u, 1.44f, kEffectLayerAdd);
    if (!shine) continue;
    SetTrack(&shine->m_SizeTrack, D3DXVECTOR2(14.7f, 14.7f), EaseSquareRoot, Vec2Lerp);
    SetTrack(&shine->m_RotationTrack, turn, EaseLinear, FloatLerp);
    SetTrack(&shine->m_AlphaTrack, 0.0f, 0.7f, EaseLinear, FloatEnvelope);
  }
  CreateRayBurst(0.2f, 0.01f, &m_Position, 24.0f, 0.4f, 0x006464C8u, false);
  CreateRayBurst(0.2f, 0.01f, &m_Position, 40.0f, 0.3f, 0x006464C8u, false);
  // 128 twinkling sparks in a ball of radius 18, thrown outward and falling.
  for (int i = 0; i < 128; ++i) {
    const D3DXVECTOR3 direction = RandomDirection();
    const D3DXVECTOR3 d = direction * (SquareRoot(RandomUnit()) * 18.0f);
    const float size = RandomRange(0.4f, 1.4f);
    const float life = RandomRange(0.8f, 1.2f);
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &d);
    // Each spark flies outward at 15 to 30 plus 5 upward, and the ballistic track's -20 in y bends
    // it down.
    const D3DXVECTOR3 v = out * (RandomRange(0.5f, 1.0f) * 30.0f) + D3DXVECTOR3(0.0f, 5.0f, 0.0f);
    const float alpha = RandomRange(0.2f, 0.5f);
    const EffectEase flicker = RandomFlicker();
    CTrailSprite* spark = AdoptSprite(
        "cross_00", new (std::nothrow) CTrailSprite(MakeSpriteDesc(m_Position + d, D3DXVECTOR2(size, size), 0.0f,
                                                                   0x00FFFFFFu, FullTextureRect()),
                                                    life, kEffectLayerAdd));
    if (!spark) continue;
    SetTrack(&spark->m_PositionTrack, v, D3DXVECTOR3(0.0f, -20.0f, 0.0f), EaseSquareRoot, Vec3Ballistic);
    SetTrack(&spark->m_AlphaTrack, alpha, flicker, FloatLerp);
  }
  SpawnGrowingSpriteFast("circle_11", 2.0f, m_Position, 60.0f, kBlue, kEffectLayerAdd);
  Flash(0.3f, 0.3f, 0.6f, m_Position, kBlue, 90.0f);
  ShakeCameraScaled(1.2, 0.7f);
  PlaySe("ef082", 100);
  PlaySe("ef070", 100);
  PlaySe("ef107", 100);
  PlaySe("ef108", 100);
}

bool CWaveSummon::Update(float dt) {
  // From creation: the spheres come at 1.0 s. Phase 1 then counts from 0, fires rays and a shake
  // at 0.9 s, and gathers until 1.8 s without resetting. The burst at 2.8 s of that age, 3.8 s
  // after creation, ends the task.
  switch (m_Phase) {
    case 0:
      if (m_Elapsed >= 1.0f) {
        Spheres();
        m_Phase = 1;
        m_Elapsed = 0.0f;
      }
      return true;
    case 1:
      if (m_Elapsed >= 0.9f) {
        CreateRayBurst(1.3f, 0.003f, &m_Position, 40.0f, 0.1f, 0x006464C8u, false);
        ShakeCameraScaled(3.0, 0.2f);
        m_Phase = 2;  // the age runs on
      }
      return true;
    case 2:
      Gather(dt);
      if (m_Elapsed >= 1.8f) m_Phase = 3;
      return true;
    default:
      if (m_Elapsed < 2.8f) return true;
      Burst();
      return false;
  }
}

// ---- id 49 ---------------------------------------------------------------------------------

CIceRingSummon::CIceRingSummon(const D3DXVECTOR3& position)
    : CEffectTask(kEffectLayerControl), m_Position(position) {
  KeepTextures(&m_Textures, {"ice_00", "ball_02"});
  // Starts cut-in kind 3 at creation.
  CreateCutIn(kIceCutIn);
}

CIceRingSummon::~CIceRingSummon() { m_Textures.ReleaseTextures(); }

void CIceRingSummon::Ring() {
  // The n-th call lays the n-th ring: n crystals evenly spaced from a random angle on a circle of
  // radius 3(n - 1), so the first is one crystal at the centre. Crystals grow to height 30 - n and
  // lean outward along d(n - 1) plus 10 up. Ring 3 sits at radius 6 with crystals 120 degrees
  // apart, leaning about 11 degrees; ring 11 leans 45 degrees.
  const uint32_t n = ++m_Rings;
  const float beta = RandomUnitScaled(kTwoPi);
  const float h = 30.0f - (float)n;
  for (uint32_t j = 0; j < n; ++j) {
    // Only the single centre crystal has a fixed life of 1.2 s.
    const float life = n == 1 ? 1.2f : RandomRange(1.2f, 1.4f);
    const float angle = beta + (float)j * kTwoPi / (float)n;
    const D3DXVECTOR3 d(std::cos(angle), 0.0f, std::sin(angle));
    const D3DXVECTOR3 q = m_Position + d * ((float)(n - 1) * 3.0f);
    const float rotation = RandomUnitScaled(kTwoPi);
    auto* crystal = new (std::nothrow)
        CMeshEffect(MakeMeshDesc(q, D3DXVECTOR3(3.0f, 0.0f, 3.0f), rotation, 0x006464C8u,
                                 EffectRect(0.0f, 0.0f, 2.0f, 3.0f)),
                    life, kEffectLayerAdd);
    if (!crystal) continue;
    if (!crystal->m_Grid.MakeSphereBand(3, 2, 0, 2)) {
      delete crystal;
      continue;
    }
    crystal->LoadTexture("ice_00");
    crystal->SetAlphaPair(255, -100);
    SetTrack(&crystal->m_AlphaTrack, 1.0f, EaseConstantOne, FloatLerp);
    const float left = RandomUnitScaled(0.1f);
    const float top = RandomRange(0.1f, 0.3f);
    SetTrack(&crystal->m_RectTrack, EffectRect(left, top, 2.0f, 3.0f), EaseLinear, ColorLerp);
    // The outer rings lean further out.
    D3DXVECTOR3 axis = d * (float)(n - 1) + D3DXVECTOR3(0.0f, 10.0f, 0.0f);
    D3DXVec3Normalize(&axis, &axis);
    crystal->m_Axis = axis;
    crystal->m_Orient = 1;
    SetTrack(&crystal->m_ScaleTrack, D3DXVECTOR3(3.0f, h, 3.0f), EaseRiseEarly, Vec3Lerp);
    crystal->m_pEndCallback = ShatterIceCrystal;
    crystal->m_pEndUser = IceCrystalSparkWord(0);
    // A sparkle somewhere along the crystal, drifting off.
    const D3DXVECTOR3 at = q + axis * (h * RandomUnit());
    const float size = RandomRange(1.0f, 6.0f);
    const uint32_t color = RandomUIntRange(160, 240) << 24 | 0x643296u;
    const float sparkleLife = RandomRange(1.2f, 1.8f);
    const D3DXVECTOR3 drift = RandomVector(1.0f, 3.0f);
    CEffectSprite* sparkle = Billboard("ball_02", at, size, 0.0f, color, sparkleLife, kEffectLayerAdd);
    if (!sparkle) continue;
    SetTrack(&sparkle->m_PositionTrack, drift, EaseLinear, Vec3Add);
    SetTrack(&sparkle->m_AlphaTrack, 0.2f, 0.7f, EaseLinear, FloatEnvelope);
  }
}

bool CIceRingSummon::Update(float dt) {
  // Phase 0 waits 1.3 s, then flashes, shakes and sounds. Phase 1 lays rings and at 1.2 s flashes
  // blue and moves on. Phase 2 pauses 0.7 s. The last phase sprinkles sparkles for 0.5 s and ends
  // the task.
  switch (m_Phase) {
    case 0:
      if (m_Elapsed >= 1.3f) {
        Flash(0.2f, 1.2f, 0.8f, m_Position, 0xFF3232C8u, 36.0f);
        ShakeCameraScaled(0.6, 1.0f);
        PlaySe("ef376", 100);
        PlaySe("ef806", 100);
        m_Phase = 1;
        m_Elapsed = 0.0f;
      }
      return true;
    case 1:
      // The m_Rings guard stops laying rings once kRings exist, even with ticks left. At one tick
      // per 0.07 s, the 1.2 s phase gives about 17 ticks.
      for (uint32_t n = EmitCount(0.07f, m_Elapsed, dt); n > 0 && m_Rings < kRings; --n) Ring();
      if (IsTimeReached(1.2f, m_Elapsed, dt)) {
        Flash(0.2f, 0.7f, 1.0f, m_Position, kBlue, 60.0f);
        ShakeCameraScaled(1.7, 1.5f);
        PlaySe("ef093", 100);
        PlaySe("ef095", 100);
        PlaySe("ef376", 100);
        PlaySe("ef382", 100);
        m_Phase = 2;
        m_Elapsed = 0.0f;
      }
      return true;
    case 2:
      if (m_Elapsed >= 0.7f) {
        m_Phase = 3;
        m_Elapsed = 0.0f;
      }
      return true;
    default:
      break;
  }
  // About 25 sparkles at one per 0.02 s, spread over a disc of radius 30 and shifted in y by
  // RandomUnitScaled(15), each living 1.04 to 1.56 s.
  for (uint32_t n = EmitCount(0.02f, m_Elapsed, dt); n > 0; --n) {
    const D3DXVECTOR3 direction = RandomDirectionXZ();
    D3DXVECTOR3 at = m_Position + direction * (SquareRoot(RandomUnit()) * 30.0f);
    at.y += RandomUnitScaled(15.0f);
    const float size = RandomRange(0.9f, 1.8f);
    const uint32_t color = RandomUIntRange(160, 240) << 24 | 0x6464C8u;
    const float life = RandomRange(0.8f, 1.2f) * 1.3f;
    const D3DXVECTOR3 velocity = RandomVector(1.0f, 3.0f);
    const D3DXVECTOR3 acceleration = RandomVector(4.0f, 8.0f);
    CEffectSprite* sparkle = Billboard("ball_02", at, size, 0.0f, color, life, kEffectLayerAdd);
    if (!sparkle) continue;
    SetTrack(&sparkle->m_PositionTrack, velocity, acceleration, EaseLinear, Vec3Ballistic);
    SetTrack(&sparkle->m_AlphaTrack, 0.2f, 0.7f, EaseLinear, FloatEnvelope);
  }
  return m_Elapsed < 0.5f;
}

// ---- id 52 ---------------------------------------------------------------------------------

CStoneRiseSummon::CStoneRiseSummon(const D3DXVECTOR3& position)
    : CEffectTask(kEffectLayerControl), m_Position(position) {
  m_Models.AddModel(kSpaceStoneModel1, kSpaceStoneModel1);
  m_Models.AddModel(kSpaceStoneModel2, kSpaceStoneModel2);
  KeepTextures(&m_Textures, {"stone_06", "stone_07", "explo_00", "ball_02", "ball_05", "circle_02", "circle_10"});
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  // The plane through the position with an upward normal is handed to every rising stone.
  D3DXPlaneFromPointNormal(&m_Ground, &position, &up);
  CreateCutIn(kStoneCutIn);
}

CStoneRiseSummon::~CStoneRiseSummon() {
  m_Models.ReleaseModels();
  m_Textures.ReleaseTextures();
}

bool CStoneRiseSummon::Update(float dt) {
  // Phase 0 flashes and plays three sounds at 0.4 s, then moves to phase 1 at 1.3 s with the age
  // reset. Phase 1 raises stones for its first 1.6 s, about 32 at one per 0.05 s. From 0.6 s it
  // adds stone-ball bursts every 0.1 s, about 19, and ends at 2.5 s.
  if (m_Phase == 0) {
    if (IsTimeReached(0.4f, m_Elapsed, dt)) {
      Flash(1.5f, 2.0f, 1.0f, m_Position, 0xFFC86432u, 75.0f);
      PlaySe("ef077b", 100);
      PlaySe("ef147", 100);
      PlaySe("ef148", 100);
    }
    if (m_Elapsed >= 1.3f) {
      m_Phase = 1;
      m_Elapsed = 0.0f;
    }
    return true;
  }
  if (m_Elapsed < 1.6f) {
    for (uint32_t n = EmitCount(0.05f, m_Elapsed, dt); n > 0; --n) {
      const char* model = RandomUInt(2) == 0 ? kSpaceStoneModel1 : kSpaceStoneModel2;
      const float life = 2.0f * RandomRange(0.8f, 1.2f);
      const float s = RandomRange(1.2f, 1.8f);
      const float sy = RandomRange(0.7f, 1.4f) * s;
      // A stone starts its depth of 15 * sy below the point and is given a rise of 45 * sy plus
      // that depth. With sy = 1.5 it starts 22.5 down and the rise is 90.
      const float depth = 15.0f * sy;
      const D3DXVECTOR3 direction = RandomDirectionXZ();
      D3DXVECTOR3 q = m_Position + direction * (SquareRoot(RandomUnit()) * 30.0f);
      q.y -= depth;
      const D3DXVECTOR3 scale(s, sy, s);
      const float spin = RandomRange(-1.2f * kPi, 1.2f * kPi);
      new (std::nothrow) CRisingStoneClipped(model, life, &scale, &q, 45.0f * sy + depth, spin, &m_Ground);
      // Every stone shakes the camera and plays one of two sounds.
      ShakeCameraScaled(2.5, 1.5f);
      PlaySe(RandomUInt(2) == 0 ? "ef073" : "ef060", 100);
    }
  }
  if (m_Elapsed >= 0.6f) {
    for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
      const float life = RandomRange(0.5f, 0.9f);
      const D3DXVECTOR3 at = m_Position + RandomVectorXZ(30.0f);
      const float a = RandomRange(0.2f, 0.4f) * 30.0f;
      const float b = RandomRange(0.4f, 0.8f) * 30.0f;
      // The parity of m_Bursts alternates the last argument between consecutive bursts.
      SpawnStoneBallBurst(life, at, a, b, (m_Bursts & 1) != 0);
      ++m_Bursts;
      PlaySe(RandomUInt(2) == 0 ? "ef061" : "ef803", 100);
    }
  }
  return m_Elapsed < 2.5f;
}

// ---- creators ------------------------------------------------------------------------------

CIvySummon* CreateIvySummon(const D3DXVECTOR3* position) {
  // A null position makes nothing. Otherwise the summon is allocated without throwing, so a failed
  // allocation also answers null.
  if (!position) return nullptr;
  return new (std::nothrow) CIvySummon(*position);
}

CWaveSummon* CreateWaveSummon(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  return new (std::nothrow) CWaveSummon(*position);
}

CIceRingSummon* CreateIceRingSummon(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  return new (std::nothrow) CIceRingSummon(*position);
}

CStoneRiseSummon* CreateStoneRiseSummon(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  return new (std::nothrow) CStoneRiseSummon(*position);
}
