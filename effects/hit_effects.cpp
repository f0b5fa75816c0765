/*
 * Builds the hit effects from sprites, light flashes, ray bursts, smoke blooms and three
 * control-layer tasks that emit more effects as they age. Each control task spawns its pieces from
 * Update at marks or intervals of its elapsed time, and returns false once its count or run time
 * is spent. Each CreateHitEffect creator starts one combination at a position and returns the last
 * task made. That result is null when nothing was made or when the creator makes only sprites and
 * sounds. On the creators that take a last flag, the flag gates their sounds.
 */
#include "effects/hit_effects.h"

#include <new>

#include "effects/coloured_bursts.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegree = kPi / 180.0f;

// The ring marks of CTiltedRings and the second ring of CDoubleRing.
constexpr float kFirstRingAt = 0.01f;
constexpr float kSecondRingAt = 0.15f;
constexpr float kDoubleRingAt = 0.2f;
constexpr float kGreyPuffsRunTime = 1.0f;
constexpr uint32_t kSparkRgb = 0xC86432u;

// The low 24 bits keep the colour and alpha goes on top: WithAlpha(0xA0A0A0, 100) gives
// 0x64A0A0A0.
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

// Converts the ARGB colour to a D3DXCOLOR and passes the addresses of the local values on to
// CreateLightFlash.
CLightFlash* Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(color);
  return CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

// A task made last answers for the creator; one that could not be made leaves the one before.
CEffectTask* Later(CEffectTask* made, CEffectTask* before) { return made ? made : before; }

}  // namespace

// ---- CTiltedRings --------------------------------------------------------------------------

CTiltedRings::CTiltedRings(const D3DXVECTOR3& position, float size, uint32_t color)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Size(size), m_Color(color) {
  m_Textures.AddTexture("circle_11", true);
}

bool CTiltedRings::Update(float dt) {
  const float marks[2] = {kFirstRingAt, kSecondRingAt};
  for (int n = 0; n < 2; ++n) {
    // Each of the two marks emits one ring and one spark burst at the step where IsTimeReached
    // reports it.
    if (!IsTimeReached(marks[n], m_Elapsed, dt)) continue;
    // The ring turned toward the camera, tilted back a little and rolled.
    const CD3DXInfo* info = CD3DXInfo::Instance();
    const D3DXVECTOR3 angles = info->GetCameraAngles();
    // The first ring tilts back 25 degrees and the second 15, each jittered by up to 5. Only the
    // first also gets a random roll of plus or minus 45 degrees; both add up to 15 more.
    const float tilt = (n == 0 ? -25.0f : -15.0f) * kDegree + RandomRange(-1.0f, 1.0f) * 5.0f * kDegree;
    float roll = 0.0f;
    if (n == 0) roll = (RandomUInt(2) == 0 ? 45.0f : -45.0f) * kDegree;
    roll += RandomRange(-1.0f, 1.0f) * 15.0f * kDegree;
    const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
    D3DXQUATERNION yaw, side, q;
    // Yaw about world Y by the camera's first angle, then a turn about the camera's right axis by
    // its second angle plus the tilt, joined into one quaternion.
    D3DXQuaternionRotationAxis(&yaw, &y, angles.x);
    D3DXVECTOR3 sideAxis = info->GetRight();
    // A near-zero right axis (length under 0.000001) would give no turn, so world X stands in for
    // it.
    if (D3DXVec3Length(&sideAxis) < 0.000001f) sideAxis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    D3DXQuaternionRotationAxis(&side, &sideAxis, angles.y + tilt);
    D3DXQuaternionMultiply(&q, &yaw, &side);
    D3DXMATRIX rollMatrix, turn;
    D3DXMatrixRotationZ(&rollMatrix, roll);
    D3DXMatrixRotationQuaternion(&turn, &q);
    D3DXVECTOR3 normal;
    // The ring's normal is +Y rolled about Z and then turned by the quaternion. With m_Orient 1
    // the sprite stands its +Y on this axis.
    D3DXVec3TransformNormal(&normal, &y, &rollMatrix);
    D3DXVec3TransformNormal(&normal, &normal, &turn);

    // The second ring is 1.2 times larger, and both are jittered by 10 percent: size 25 gives 22.5
    // to 27.5 for the first and 27 to 33 for the second.
    const float size = (n == 0 ? m_Size : 1.2f * m_Size) * RandomRange(0.9f, 1.1f);
    auto* ring = new (std::nothrow) CFlatSprite(
        MakeSpriteDesc(m_Position, D3DXVECTOR2(0.0f, 0.0f), 0.0f, m_Color, FullTextureRect()), 0.7f, kEffectLayerAdd);
    // The fields are set only on a sprite that exists. AdoptSprite returns null for a null sprite
    // and deletes one it cannot adopt, so the tracks are set only on an adopted ring.
    if (ring) {
      ring->m_Axis = normal;
      ring->m_Orient = 1;
    }
    if (AdoptSprite("circle_11", ring)) {
      SetTrack(&ring->m_SizeTrack, D3DXVECTOR2(size, size), EaseRoot4, Vec2Lerp);
      SetTrack(&ring->m_AlphaTrack, 0.0f, 0.7f, EaseLinear, FloatEnvelope);
    }
    // The spark burst and the count happen even when the ring could not be made, so the task still
    // ends after both marks.
    SpawnSparkBurst(m_Position, 15.0f, kSparkRgb);
    ++m_Emitted;
  }
  return m_Emitted < 2;
}

// ---- CDoubleRing ---------------------------------------------------------------------------

CDoubleRing::CDoubleRing(const D3DXVECTOR3& position, float size, uint32_t color)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Size(size), m_Color(color) {
  m_Textures.AddTexture("circle_10", true);
  SpawnGrowingSprite("circle_10", 0.7f, m_Position, m_Size, m_Color, kEffectLayerAdd);
}

bool CDoubleRing::Update(float) {
  // The first ring is spawned by the constructor. The second comes on the first update at age 0.2
  // or later, and the task then ends.
  if (m_Elapsed < kDoubleRingAt) return true;
  SpawnGrowingSprite("circle_10", 0.7f, m_Position, m_Size, m_Color, kEffectLayerAdd);
  return false;
}

// ---- CPillarRings --------------------------------------------------------------------------

CPillarRings::CPillarRings(const D3DXVECTOR3& position, float scale)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Scale(scale) {
  m_Textures.AddTexture("effect09", true);
}

bool CPillarRings::Update(float dt) {
  const float s = m_Scale;
  // Mesh rings come every 0.2 of age until kPillars are out, which also ends the task.
  for (uint32_t n = EmitCount(0.2f, m_Elapsed, dt); n > 0 && m_Emitted < kPillars; --n) {
    SpawnMeshRing("effect09", m_Position, 16, 0.9f, 1.0f, 3.0f, 0x646464C8u, 0.7f, s, 5.0f * s);
    ++m_Emitted;
  }
  // Two streaks per 0.1 of age, one per texture, for as long as the rings keep the task alive.
  for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
    static const char* const kTextures[2] = {"ball_05", "ball_03"};
    for (const char* texture : kTextures) {
      const float lifetime = RandomRange(0.6f, 1.0f);
      const float scale = RandomRange(0.25f, 0.5f) * s;
      // Each start lies on a circle of radius s about the position in the XZ plane, raised by
      // 0.25s to 0.75s. The upward speed is 0.9s to 1.8s.
      D3DXVECTOR3 start = m_Position + DirectionFromAngleXZ(RandomRange(0.0f, kTwoPi)) * s;
      start.y += RandomRange(0.25f, 0.75f) * s;
      const D3DXVECTOR3 velocity(0.0f, RandomRange(0.6f, 1.2f) * 1.5f * s, 0.0f);
      SpawnRisingStreak(texture, lifetime, start, scale, 0x80643296u, kEffectLayerAdd, &velocity);
    }
  }
  return m_Emitted < kPillars;
}

// ---- CGreyPuffs ----------------------------------------------------------------------------

CGreyPuffs::CGreyPuffs(const D3DXVECTOR3& position) : CEffectTask(kEffectLayerControl), m_Position(position) {
  m_Textures.AddTexture("smoke_00", true);
}

bool CGreyPuffs::Update(float dt) {
  // The task ends at age 1, puffing every 0.02 of age until then.
  if (m_Elapsed >= kGreyPuffsRunTime) return false;
  for (uint32_t n = EmitCount(0.02f, m_Elapsed, dt); n > 0; --n) {
    const D3DXVECTOR3 direction = RandomDirection();
    const D3DXVECTOR3 offset = direction * RandomRange(1.0f, 4.0f);
    const float size = RandomRange(1.5f, 3.0f);
    const uint32_t alpha = RandomUIntRange(70, 140);
    // The drift pulls a puff back toward the centre by half its horizontal offset while it rises
    // at 3 to 5.
    const D3DXVECTOR3 drift(-offset.x / 2.0f, RandomRange(3.0f, 5.0f), -offset.z / 2.0f);
    // Successive puffs alternate between the two greys, each given an alpha of 70 to 140.
    const uint32_t grey = m_Toggle == 0 ? 0xA0A0A0u : 0xC8C8C8u;
    m_Toggle ^= 1;
    SpawnSmokePuffLayer(m_Position + offset, size, WithAlpha(grey, alpha), &drift, kEffectLayerOverlay);
  }
  return true;
}

// ---- creators ------------------------------------------------------------------------------

CEffectTask* CreateHitEffect1(const D3DXVECTOR3* position) {
  // A null position makes nothing and returns null, here and in every creator below.
  if (!position) return nullptr;
  SpawnSparkBurst(*position, 8.0f, kSparkRgb);
  // The spark burst returns no task, so the flash is what the creator answers.
  return Flash(0.1f, 0.3f, 0.3f, *position, 0xFFC86432u, 9.6f);
}

CEffectTask* CreateHitEffect2(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  CEffectTask* last = CreateRayBurst(0.3f, 0.01f, position, 12.0f, 0.1f, 0xC83232u, false);
  last = Later(CreateRayBurst(0.3f, 0.01f, position, 18.0f, 0.1f, 0xC86432u, false), last);
  last = Later(CreateRayBurst(0.3f, 0.005f, position, 35.0f, 0.1f, 0x6464C8u, false), last);
  last = Later(Flash(0.1f, 0.3f, 0.4f, *position, 0xFFC86432u, 24.0f), last);
  // Later returns the rings task, or the flash or the last ray burst made when allocation failed.
  return Later(new (std::nothrow) CTiltedRings(*position, 25.0f, 0xC86464C8u), last);
}

CEffectTask* CreateHitEffect3(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  CEffectTask* last = Flash(0.1f, 0.3f, 0.4f, *position, 0xFFC86432u, 24.0f);
  return Later(new (std::nothrow) CTiltedRings(*position, 25.0f, 0xC86464C8u), last);
}

CEffectTask* CreateHitEffect4(const D3DXVECTOR3* position, float scale, bool last) {
  if (!position) return nullptr;
  CEffectTask* made = new (std::nothrow) CPillarRings(*position, scale);
  made = Later(Flash(0.5f, 0.9f, 0.5f, *position, 0xFFFFFFFFu, 1.6f * scale), made);
  // The sound plays only when last is set; the tasks are made either way.
  if (last) PlaySe("ef805", 100);
  return made;
}

CEffectTask* CreateHitEffect5(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  CEffectTask* made = new (std::nothrow) CGreyPuffs(*position);
  if (last) PlaySe("ef072", 100);
  return made;
}

CEffectTask* CreateHitEffect6(const D3DXVECTOR3* position, bool last) { return CreateRisingColumn28(position, last); }

CEffectTask* CreateHitEffect7(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  CEffectTask* made = Flash(0.3f, 0.1f, 0.4f, *position, 0xFF6464C8u, 36.0f);
  made = Later(CreateRayBurst(0.3f, 0.005f, position, 30.0f, 1.0f, 0x3232C8u, false), made);
  made = Later(CreateRayBurst(0.3f, 0.005f, position, 30.0f, 0.1f, 0xFFFFFFu, false), made);
  made = Later(new (std::nothrow) CDoubleRing(*position, 30.0f, 0xC86464C8u), made);
  if (last) {
    PlaySe("ef802", 100);
    PlaySe("ef082", 100);
  }
  return made;
}

CEffectTask* CreateHitEffect8(const D3DXVECTOR3* position, bool last) {
  if (!position) return nullptr;
  CEffectTask* made = Flash(0.3f, 0.1f, 0.4f, *position, 0xFFC86432u, 36.0f);
  made = Later(CreateRayBurst(0.3f, 0.005f, position, 30.0f, 1.0f, 0xC85032u, false), made);
  made = Later(CreateRayBurst(0.3f, 0.005f, position, 30.0f, 0.1f, 0x6464C8u, false), made);
  made = Later(new (std::nothrow) CDoubleRing(*position, 30.0f, 0xC8C86432u), made);
  if (last) PlaySe("ef802", 100);
  return made;
}

// The middle smoke colour of kinds 9 and 11 is the mean of the outer two.
CEffectTask* CreateHitEffect9(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  CEffectTask* made = CreateSmokeBloom(position, 4.0f, 0x32503C28u, true);
  made = Later(CreateSmokeBloom(position, 4.0f, 0x328C6946u, true), made);
  made = Later(CreateSmokeBloom(position, 4.0f, 0x32C89664u, true), made);
  return Later(new (std::nothrow) CWindRingEmitter(*position, 18.0f, 0x64C89664u), made);
}

CEffectTask* CreateHitEffect10(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  // Three colours of 16 trail sparks each, 48 sprites in all. Each one starts up to half its speed
  // out along its direction.
  static const uint32_t kColors[3] = {0xC83232u, 0xC86496u, 0xFFFFFFu};
  for (uint32_t rgb : kColors) {
    for (int n = 0; n < 16; ++n) {
      const float lifetime = RandomRange(0.7f, 1.1f);
      const float size = RandomRange(0.6f, 1.2f);
      const float speed = RandomRange(0.7f, 1.3f) * 8.0f;
      const D3DXVECTOR3 direction = RandomDirection();
      const D3DXVECTOR3 start = *position + direction * (RandomRange(0.0f, 0.5f) * speed);
      // Alpha 80 to 180 out of 255, about 0.31 to 0.71, flickered by the alpha track.
      const float alpha = (float)RandomUIntRange(80, 180) / 255.0f;
      CTrailSprite* spark = AdoptSprite(
          "cross_00", new (std::nothrow) CTrailSprite(
                          MakeSpriteDesc(start, D3DXVECTOR2(size, size), 0.0f, rgb & 0x00FFFFFFu, FullTextureRect()),
                          lifetime, kEffectLayerAdd));
      if (!spark) continue;
      spark->m_EmitInterval = 0.1f;
      spark->m_CopyLifetime = lifetime / 3.0f;
      // The first vector is the direction times the speed, lifted by 10 on Y. The second is -16 on
      // Y. Vec3Ballistic combines them with SquareRoot.
      SetTrack(&spark->m_PositionTrack, direction * speed + D3DXVECTOR3(0.0f, 10.0f, 0.0f),
               D3DXVECTOR3(0.0f, -16.0f, 0.0f), SquareRoot, Vec3Ballistic);
      SetTrack(&spark->m_AlphaTrack, alpha, EaseFlicker10, FloatLerp);
    }
  }
  PlaySe("ef103", 100);
  // The sparks belong to the sprite batches, so no task is returned.
  return nullptr;
}

CEffectTask* CreateHitEffect11(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  CEffectTask* made = CreateSmokeBloom(position, 10.0f, 0x3C3C3C14u, false);
  made = Later(CreateSmokeBloom(position, 10.0f, 0x3C696923u, false), made);
  made = Later(CreateSmokeBloom(position, 10.0f, 0x3C969632u, false), made);
  ShakeCameraScaled(1.5, 0.5f);
  PlaySe("ef060", 100);
  PlaySe("ef064", 100);
  PlaySe("ef073", 100);
  return made;
}

// Level 0 stands for scale 4, and any other level is used as it is: level 3 gives 3.0.
float HitEffect4Scale(int32_t level) { return level != 0 ? (float)level : 4.0f; }
