#include "effects/charge_burst.h"

#include <new>

#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_rotation.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/mesh_effect.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"
#include "engine/math_util.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kGatherTime = 0.7f;
constexpr float kWaitTime = 0.7f;
constexpr float kWindTime = 0.9f;
constexpr uint32_t kOrange = 0xC86432u;

constexpr uint32_t kWallColor = 0x78C85032u;
// The shells' alpha pair (top row, bottom row) before the colour's alpha scales it.
constexpr int32_t kShellAlphaTop = 510;
constexpr int32_t kShellAlphaBottom = -306;

float EaseSquareRoot(float x) { return SquareRoot(x); }

// An alpha of the pair scaled by the colour's alpha / 255, truncated toward zero.
int32_t ScaledByAlpha(int32_t value, uint32_t color) { return value * (int32_t)(color >> 24) / 255; }

void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(color);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

// The six shells of the burst: two dark ones that shade the scene, four bright additive ones,
// their stripes scrolling at their own speeds (the dark ones the other way).
const struct {
  uint32_t color;
  int32_t layer;
  float scroll;
} kShells[6] = {
    {0x64000000u, kEffectLayerOverlay, -0.4f}, {0x50000000u, kEffectLayerOverlay, -0.8f},
    {0x50643296u, kEffectLayerAdd, 1.0f},      {0xA0C86432u, kEffectLayerAdd, 1.2f},
    {0xC8C85032u, kEffectLayerAdd, 1.4f},      {0x64C83232u, kEffectLayerAdd, 1.6f},
};

}  // namespace

float EaseCharge(float x) { return EffectPow(x, 1.2f); }

CMeshEffect* SpawnShellSphere(float lifetime, const D3DXVECTOR3& position, float size, uint32_t color, int32_t layer) {
  const EffectMeshDesc desc =
      MakeMeshDesc(position, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, color, EffectRect(0.0f, 0.0f, 1.0f, 3.0f));
  auto* sphere = new (std::nothrow) CMeshEffect(desc, lifetime, layer);
  if (!sphere) return nullptr;
  if (!sphere->m_Grid.MakeSphereBand(16, 16, 0, 16)) {
    delete sphere;
    return nullptr;
  }
  sphere->LoadTexture("effect06");
  // Opaque over the upper rows, clear from a little below the middle down. The pair is kept
  // as it is, since the alpha track's value already carries the colour's alpha and scales the
  // pair by it; the grid starts from the pair scaled once by that alpha, so the shell does not
  // jump when its fade begins.
  sphere->SetAlphaPair(kShellAlphaTop, kShellAlphaBottom);
  sphere->m_Grid.SetAlphaGradient(ScaledByAlpha(kShellAlphaTop, color), ScaledByAlpha(kShellAlphaBottom, color));
  SetTrack(&sphere->m_ScaleTrack, D3DXVECTOR3(size, size, size), EaseSquareRoot, Vec3Lerp);
  SetTrack(&sphere->m_RectTrack, EffectRect(0.1f, 1.0f, 0.1f, 1.0f), EaseLinear, ColorAdd);
  SetTrack(&sphere->m_AlphaTrack, 0.0f, 0.6f, EaseLinear, FloatEnvelope);
  return sphere;
}

CChargeBurst::CChargeBurst(const D3DXVECTOR3& position, float scale)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Scale(scale) {
  for (const char* name : {"ball_02", "explo_00", "circle_11", "effect06", "effect09"})
    m_Textures.AddTexture(name, true);
  Flash(0.7f, 0.7f, 1.8f, position, 0xFFC86432u, 8.0f);
  PlaySe("ef075", 100);
}

void CChargeBurst::Burst() {
  const float s = m_Scale;
  SpawnGrowingSprite("circle_11", 1.26f, m_Position, 20.0f * s, 0xFFC86432u, kEffectLayerAdd);
  for (const auto& shell : kShells) {
    CMeshEffect* sphere = SpawnShellSphere(1.8f, m_Position, 12.0f * s, shell.color, shell.layer);
    if (sphere)
      SetTrack(&sphere->m_RectTrack, EffectRect(0.1f, shell.scroll, 0.1f, shell.scroll), EaseLinear, ColorAdd);
  }
  for (int i = 0; i < 3; ++i) {
    // Three walls of falling height, the inner ones opening a little wider at the top.
    const float rotation = RandomUnitScaled(kTwoPi);
    const float height = (float)(5 - i) / 5.0f * 12.0f * s;
    const EffectMeshDesc desc = MakeMeshDesc(m_Position, D3DXVECTOR3(0.0f, height, 0.0f), rotation, kWallColor,
                                             EffectRect(0.0f, 0.0f, 4.0f, 1.0f));
    auto* wall = new (std::nothrow) CMeshEffectPlain(desc, 1.8f, kEffectLayerAdd);
    if (!wall) continue;
    if (!wall->LoadTexture("effect09") || !wall->m_Grid.MakeFunnel(12, 1, (float)i / 15.0f + 1.3f, 1.0f)) {
      delete wall;
      continue;
    }
    // Clear at the top, strongest at the bottom; kept unscaled like the shells' pair.
    wall->SetAlphaPair(0, 255);
    wall->m_Grid.SetAlphaGradient(0, ScaledByAlpha(255, kWallColor));
    SetTrack(&wall->m_ScaleTrack, D3DXVECTOR3(12.0f * s, height / 2.0f, 12.0f * s), EaseSquareRoot, Vec3Lerp);
    SetTrack(&wall->m_RotationTrack, rotation + kPi / 20.0f, EaseLinear, FloatLerp);
    SetTrack(&wall->m_AlphaTrack, 0.2f, 0.6f, EaseLinear, FloatEnvelope);
  }
  Flash(0.72f, 0.72f, 0.72f, m_Position, 0xFFC86432u, 30.0f * s);
  ShakeCameraScaled(2.3, 0.7f * s);
  PlaySe("ef929b", 100);
  PlaySe("ef078", 100);
  PlaySe("ef079", 100);
}

bool CChargeBurst::Update(float dt) {
  const float s = m_Scale;
  switch (m_Phase) {
    case kGathering: {
      // Sparks from a disc around the point that faces the camera, drawn into the point.
      D3DXMATRIX facing;
      RotationBetween(&facing, D3DXVECTOR3(0.0f, 1.0f, 0.0f), CD3DXInfo::Instance()->GetViewDirection());
      for (uint32_t n = EmitCount(0.015f, m_Elapsed, dt); n > 0; --n) {
        const float r = RandomRange(0.6f, 1.5f) * 8.0f * s;
        const D3DXVECTOR3 flat = RandomDirectionXZ() * r;
        D3DXVECTOR3 d;
        D3DXVec3TransformNormal(&d, &flat, &facing);
        const float size = RandomRange(0.3f, 1.5f) * s;
        const float rotation = RandomUnitScaled(kTwoPi);
        const uint32_t color = (RandomUIntRange(128, 255) << 24) | kOrange;
        const float lifetime = RandomRange(0.5f, 0.9f);
        CEffectSprite* spark = AdoptSprite(
            "ball_02", new (std::nothrow) CEffectSprite(MakeSpriteDesc(m_Position + d, D3DXVECTOR2(size, size), rotation,
                                                                       color, FullTextureRect()),
                                                        lifetime, kEffectLayerAdd));
        if (!spark) continue;
        SetTrack(&spark->m_PositionTrack, m_Position, EaseCharge, Vec3Lerp);
        SetTrack(&spark->m_AlphaTrack, 0.3f, 0.9f, EaseLinear, FloatEnvelope);
      }
      if (m_Elapsed >= kGatherTime) {
        m_Phase = kWaiting;
        m_Elapsed = 0.0f;
      }
      return true;
    }
    case kWaiting:
      if (m_Elapsed >= kWaitTime) {
        Burst();
        m_Phase = kWind;
        m_Elapsed = 0.0f;
      }
      return true;
    default:
      break;
  }
  for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
    const float lifetime = RandomRange(1.4f, 1.8f);
    const float k = RandomRange(0.9f, 1.2f) * 18.0f * s;
    SpawnWindRing(lifetime, m_Position, 0.2f * k, k, 0x64C86432u, kEffectLayerAdd);
  }
  return m_Elapsed < kWindTime;
}

CChargeBurst* CreateChargeBurst(const D3DXVECTOR3* position, uint32_t flag) {
  if (!position) return nullptr;
  return new (std::nothrow) CChargeBurst(*position, flag ? 1.5f : 1.0f);
}
