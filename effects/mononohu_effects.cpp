/*
 * Builds the armour-piece effects from one model task per piece. Each CMononohuModel loads its
 * piece. Every frame it works out a world matrix from its base position, rotation, scale and
 * optional easings. It then sinks the piece along its up axis by MononohuEmergence and the piece's
 * y extent from kBounds, and draws it clipped at its own plane. The ring, drop and sweep stagings
 * spawn pieces and sprites in phase 0 and restart m_Elapsed. After a wait they take a second step,
 * or emit blood, and then return false. Their m_Models table keeps the pieces loaded until the
 * staging's destructor releases them. The storm spawns everything in its constructor.
 */
#include "effects/mononohu_effects.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "device/d3d_application.h"
#include "device/object.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/sprite_batch.h"
#include "effects/framework/state_guard.h"
#include "effects/light_flash.h"
#include "effects/particle_spawners.h"
#include "engine/random.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = kPi / 2.0f;
// Packed ARGB colours shared by the stagings' discs, the storm's sprite and the flashes.
constexpr uint32_t kBlue = 0xFF6464C8u;
constexpr uint32_t kWarm = 0xFFFF8250u;

// The corners of every piece's model at scale 1, as the models are made.
const struct {
  // Indexed by piece number 0..6, matching kMononohuPieces; only the y components feed the sinking
  // depth in GetPlacement.
  D3DXVECTOR3 minimum, maximum;
} kBounds[kMononohuPieces] = {
    {D3DXVECTOR3(-9.9693f, -9.8152f, -0.8315f), D3DXVECTOR3(9.9387f, 9.995f, 0.8315f)},
    {D3DXVECTOR3(-4.4332f, -35.2487f, -1.0555f), D3DXVECTOR3(3.7717f, 16.4877f, 1.0515f)},
    {D3DXVECTOR3(-4.5763f, -10.0208f, -0.9817f), D3DXVECTOR3(4.6835f, 25.584f, 0.9817f)},
    {D3DXVECTOR3(-2.725f, -8.7536f, -0.9882f), D3DXVECTOR3(2.6785f, 17.94f, 0.9882f)},
    {D3DXVECTOR3(-1.9711f, -32.8514f, -0.8508f), D3DXVECTOR3(2.0016f, 17.1292f, 0.8508f)},
    {D3DXVECTOR3(-11.1322f, -8.7842f, -1.0692f), D3DXVECTOR3(1.204f, 15.6058f, 1.0396f)},
    {D3DXVECTOR3(-3.4411f, -19.027f, -1.3859f), D3DXVECTOR3(3.5976f, 43.3009f, 1.3859f)},
};

// The arguments run fade-in, hold and fade-out times, then centre, colour and radius; the packed
// ARGB colour is converted to a D3DXCOLOR first.
void Flash(float fadeIn, float hold, float fadeOut, const D3DXVECTOR3& position, uint32_t color, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(color);
  CreateLightFlash(fadeIn, hold, fadeOut, &position, &c, radius);
}

// Registers each listed piece's model under its file name, used as both names, so it stays loaded
// while the staging lives; CMononohuStaging's destructor releases the table.
void KeepPieces(EffectTable* table, std::initializer_list<int32_t> pieces) {
  for (int32_t piece : pieces) {
    char name[16];
    MononohuModelName(piece, name, sizeof name);
    table->AddModel(name, name);
  }
}

// Adds each texture with the flag set to true, for the staging's whole life.
void KeepTextures(EffectTable* table, std::initializer_list<const char*> names) {
  for (const char* name : names) table->AddTexture(name, true);
}

// D3DX takes yaw, pitch, roll, so the vector is read as y = yaw, x = pitch, z = roll, not in x, y,
// z order.
void Rotation(D3DXMATRIX* out, const D3DXVECTOR3& rotation) {
  D3DXMatrixRotationYawPitchRoll(out, rotation.y, rotation.x, rotation.z);
}

// TransformNormal ignores translation, so only the rotation turns the vector; a roll of π gives
// about (0, −1, 0).
D3DXVECTOR3 TurnedUp(const D3DXMATRIX& rotation) {
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &up, &rotation);
  return out;
}

}  // namespace

// Pieces 0..6 give "mononohu0" to "mononohu6"; snprintf truncates to size, and the callers here
// pass 16-byte buffers.
void MononohuModelName(int32_t piece, char* out, size_t size) { std::snprintf(out, size, "mononohu%d", piece); }

// An out-of-range piece gets zero corners and false, so it would sink by a zero extent; either
// output pointer may be null and is then skipped.
bool MononohuBounds(int32_t piece, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
  const bool known = piece >= 0 && piece < kMononohuPieces;
  if (minimum) *minimum = known ? kBounds[piece].minimum : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (maximum) *maximum = known ? kBounds[piece].maximum : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return known;
}

float MononohuEmergence(float u, float in, float out) {
  if (u < in) return std::sin(kHalfPi * u / in);
  if (u < out) return 1.0f;
  return std::sin(kHalfPi + kHalfPi * (u - out) / (1.0f - out));
}

// Continuous at both joins: the value is 1 at x 0.4 and at 0.8, ending at 1.3 at x 1. As a
// position ease, the piece reaches its target at 40% of its life, rests until 80%, then goes 30%
// of the way past the target.
float EaseDropOvershoot(float x) {
  if (x < 0.4f) {
    const float f = x / 0.4f;
    return f * f;
  }
  if (x <= 0.8f) return 1.0f;
  const float f = (x - 0.8f) / 0.2f;
  return 1.0f + 0.3f * f * f;
}

// p1.left carries the first frame as a float. It is cast to unsigned only inside (0, 2^32);
// anything else, negatives and NaN included, starts at frame 0, so the cast never sees an
// out-of-range value. For example, left 12 starts at frame 12.
void AtlasRowFrames(EffectRect* out, const EffectRect&, float time, float life, EffectEase ease, const EffectRect& p1,
                    const EffectRect&) {
  const float first = p1.left;
  const uint32_t frame = first > 0.0f && first < 4294967296.0f ? (uint32_t)first : 0u;
  EffectFrameAnim(life, 4, ease, 4, frame).GetRect(out, time);
}

// ---- CMononohuModel ------------------------------------------------------------------------

CMononohuModel::CMononohuModel(int32_t piece, float lifetime, const D3DXVECTOR3* basePosition,
                               const D3DXVECTOR3* rotation, float scale, bool tilt)
    : CEffectTask(kEffectLayerDepth),
      m_Lifetime(lifetime),
      m_BasePosition(basePosition ? *basePosition : D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      m_Scale(scale, scale, scale),
      m_Rotation(rotation ? *rotation : D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      m_TargetPosition(m_BasePosition),
      m_Tilt(tilt ? 1u : 0u) {
  char name[16];
  MononohuModelName(piece, name, sizeof name);
  // A failed load leaves m_pModel null; Update then reports the task finished, and Draw does
  // nothing.
  if (FAILED(LoadEffectModel(&m_pModel, name, name, kEffectModelOptions))) m_pModel = nullptr;
  Rotation(&m_RotationMatrix, m_Rotation);
  // Without tilt, the up axis stays world-vertical whatever the rotation, and with it the default
  // clip plane and the sinking direction.
  m_UpAxis = tilt ? TurnedUp(m_RotationMatrix) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  // The default plane passes through the base position with normal m_UpAxis. Callers may replace
  // it afterwards through SetClipPlane, as the ring and the drop do.
  SetClipPlane(&m_BasePosition, &m_UpAxis);
  MononohuBounds(piece, &m_BoundsMin, &m_BoundsMax);
}

CMononohuModel::~CMononohuModel() {
  if (m_pModel) m_pModel->Release();
  m_pModel = nullptr;
}

// If either pointer is null, the current plane is left unchanged.
void CMononohuModel::SetClipPlane(const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  if (point && normal) D3DXPlaneFromPointNormal(&m_ClipPlane, point, normal);
}

bool CMononohuModel::Update(float) { return m_Elapsed < m_Lifetime && m_pModel; }

// u is the fraction of life, 0 at birth and 1 at m_Lifetime. Each easing is optional; when it is
// null, its part stays at its base value.
void CMononohuModel::GetPlacement(D3DXMATRIX* world) const {
  const float u = m_Elapsed / m_Lifetime;
  D3DXVECTOR3 scale = m_Scale, position = m_BasePosition, up = m_UpAxis;
  D3DXMATRIX rotation = m_RotationMatrix;
  // Only x and z follow the ease. The y scale stays as built, and the sinking depth below
  // multiplies by that unchanged scale.y.
  if (m_ScaleEase) {
    const float e = m_ScaleEase(u);
    scale.x *= e;
    scale.z *= e;
  }
  if (m_RotationEase) {
    // The ease scales the whole change: the sweep's roll of 5π under EaseLinear at u 0.5 adds 2.5π
    // to the base rotation. With tilt, the sinking axis follows the turned rotation.
    const D3DXVECTOR3 turned = m_Rotation + m_RotationChange * m_RotationEase(u);
    Rotation(&rotation, turned);
    if (m_Tilt) up = TurnedUp(rotation);
  }
  // Linear blend from base to target by the ease's value, which may pass 1 (EaseDropOvershoot ends
  // at 1.3), carrying the piece beyond its target.
  if (m_PositionEase) position = m_BasePosition + (m_TargetPosition - m_BasePosition) * m_PositionEase(u);
  if (m_Emergence != 0.0f) {
    // At 0 the piece's top lies in its plane, at 1 (with emergence 1) its bottom.
    const float m = MononohuEmergence(u, m_EmergenceIn, m_EmergenceOut);
    // The shift along up is maxY × scale at m 0, lowering the top into the plane. For piece 1 at
    // scale 1 with emergence 0.45 at m 1: −51.7364 × 0.45 + 16.4877 ≈ −6.79, so the piece moves
    // 6.79 up along its axis.
    const float sunk = (m * (m_BoundsMin.y - m_BoundsMax.y) * m_Emergence + m_BoundsMax.y) * scale.y;
    position -= up * sunk;
  }
  D3DXMATRIX m;
  // D3DX composes in row-vector order, so the model's base matrix applies first, then scale,
  // rotation and finally translation.
  if (m_pModel)
    *world = m_pModel->m_BaseMatrix;
  else
    D3DXMatrixIdentity(world);
  D3DXMatrixScaling(&m, scale.x, scale.y, scale.z);
  D3DXMatrixMultiply(world, world, &m);
  D3DXMatrixMultiply(world, world, &rotation);
  D3DXMatrixTranslation(&m, position.x, position.y, position.z);
  D3DXMatrixMultiply(world, world, &m);
}

// The piece writes the shared model's m_World itself and clears the world-dirty bit before
// Advance. Clip plane 0 is saved, replaced and enabled through the guard for this one Render, then
// put back, so later draws find the device's plane as it was.
bool CMononohuModel::Draw() {
  if (!m_pModel) return true;
  // The models are shared between pieces: every draw places the model anew.
  GetPlacement(&m_pModel->m_World);
  m_pModel->m_Flags &= ~D3DOBJECT_FLAG_WORLD_DIRTY;
  m_pModel->Advance(0.0);
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return true;
  float saved[4] = {};
  device->GetClipPlane(0, saved);
  // Direct3D discards geometry on the plane's negative side, so only the part on the normal's side
  // shows. D3DXPLANE's a, b, c, d are passed as four consecutive floats.
  device->SetClipPlane(0, &m_ClipPlane.a);
  EffectStateGuard clipping;
  clipping.BeginRenderState(D3DRS_CLIPPLANEENABLE, 1);
  m_pModel->Render(0);
  clipping.End();
  device->SetClipPlane(0, saved);
  return true;
}

// ---- CMononohuRing -------------------------------------------------------------------------

CMononohuStaging::CMononohuStaging(const D3DXVECTOR3& position, bool last)
    : CEffectTask(kEffectLayerControl), m_Position(position), m_Last(last ? 1 : 0) {}

CMononohuStaging::~CMononohuStaging() { m_Models.ReleaseModels(); }

CMononohuRing::CMononohuRing(const D3DXVECTOR3& position, bool last) : CMononohuStaging(position, last) {
  KeepPieces(&m_Models, {4, 1});
  KeepTextures(&m_Textures, {"circle_11", "explo_00"});
}

// Phase 0 spawns everything at once and restarts m_Elapsed. Phase 1 waits 0.6 s of that restarted
// age, fires the central piece and its burst, and returns false, so the staging ends after two
// steps.
bool CMononohuRing::Update(float) {
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  if (m_Phase == 0) {
    for (int j = 0; j < 8; ++j) {
      // Angles step −45° from 90°. j 0 sits at (0, 0, 3.5) from the centre with yaw 0, and j 2 at
      // (3.5, 0, 0) with yaw π/2, so each piece's yaw grows with its place around the ring.
      const float a = kHalfPi - (float)j * kPi / 4.0f;
      const D3DXVECTOR3 q = m_Position + D3DXVECTOR3(std::cos(a), 0.0f, std::sin(a)) * 3.5f;
      const D3DXVECTOR3 rotation(-0.2f * kPi, (float)j * kPi / 4.0f, 0.0f);
      auto* piece = new (std::nothrow) CMononohuModel(4, 0.7f, &q, &rotation, 0.35f, true);
      if (!piece) continue;
      piece->m_Emergence = 0.9f;
      piece->m_EmergenceIn = 0.2f;
      piece->m_EmergenceOut = 0.7f;
      // The tilted up axis still sets each piece's sinking direction, but its cut is reset to a
      // horizontal plane through its foot, so it shows only above ground level.
      piece->SetClipPlane(&q, &up);
    }
    SpawnGrowingDisc("circle_11", 0.8f, m_Position, 17.5f, kBlue, kEffectLayerAdd);
    ShakeCameraScaled(0.5, 0.5f);
    // Sounds play only from the staging made with last set.
    if (m_Last) PlaySe("ef051", 100);
    m_Phase = 1;
    m_Elapsed = 0.0f;
    return true;
  }
  if (m_Elapsed < 0.6f) return true;
  const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
  auto* piece = new (std::nothrow) CMononohuModel(1, 0.7f, &m_Position, &rotation, 1.0f, true);
  if (piece) {
    piece->m_Emergence = 0.45f;
    piece->m_EmergenceIn = 0.3f;
    piece->m_EmergenceOut = 0.7f;
  }
  SpawnGrowingDisc("circle_11", 0.8f, m_Position, 35.0f, 0xFFC86432u, kEffectLayerAdd);
  CreateExplosionCloud(1.0f, &m_Position, 3.5f, 3.15f, 8.75f, false, 0xC8C85032u);
  Flash(0.1f, 0.4f, 0.2f, m_Position, kWarm, 20.0f);
  ShakeCameraScaled(1.0, 1.0f);
  if (m_Last) {
    PlaySe("ef021", 100);
    PlaySe("ef803", 100);
  }
  return false;
}

// ---- CMononohuDrop -------------------------------------------------------------------------

CMononohuDrop::CMononohuDrop(const D3DXVECTOR3& position, bool last) : CMononohuStaging(position, last) {
  KeepPieces(&m_Models, {2});
  KeepTextures(&m_Textures, {"circle_11", "explo_00"});
}

bool CMononohuDrop::Update(float) {
  if (m_Phase == 0) {
    // Upside down, falling from 60 units up to 5 units above the ground, resting, then sinking.
    const D3DXVECTOR3 from = m_Position + D3DXVECTOR3(0.0f, 60.0f, 0.0f);
    const D3DXVECTOR3 rotation(0.0f, 0.0f, kPi);
    auto* piece = new (std::nothrow) CMononohuModel(2, 1.5f, &from, &rotation, 1.2f, true);
    if (piece) {
      piece->m_Emergence = 0.0f;
      // Base 60 up, target 5 up, a difference of −55. The ease reaches +5 at 40% of 1.5 s (0.6 s)
      // and rests there until 1.2 s. At the end it sits at 60 − 55 × 1.3 = −11.5, below the
      // ground.
      piece->m_TargetPosition = m_Position + D3DXVECTOR3(0.0f, 5.0f, 0.0f);
      piece->m_PositionEase = EaseDropOvershoot;
      const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
      // The roll by π turns the up axis downward, so the constructor's plane would face down
      // through the start point. It is replaced by the ground plane at the centre with an upward
      // normal.
      piece->SetClipPlane(&m_Position, &up);
    }
    Flash(0.6f, 0.9f, 0.1f, m_Position, kWarm, 20.0f);
    m_Phase = 1;
    m_Elapsed = 0.0f;
    return true;
  }
  // This step comes 0.6 s after phase 0, the moment the piece lands (0.4 × 1.5 s).
  if (m_Elapsed < 0.6f) return true;
  SpawnGrowingDisc("circle_11", 0.8f, m_Position, 35.0f, kBlue, kEffectLayerAdd);
  CreateExplosionCloud(1.0f, &m_Position, 3.5f, 3.15f, 8.75f, false, 0xC83232C8u);
  ShakeCameraScaled(1.0, 1.0f);
  if (m_Last) {
    PlaySe("ef021", 100);
    PlaySe("ef060", 100);
    PlaySe("ef803", 100);
  }
  return false;
}

// ---- CMononohuSweep ------------------------------------------------------------------------

CMononohuSweep::CMononohuSweep(const D3DXVECTOR3& position, bool last) : CMononohuStaging(position, last) {
  KeepPieces(&m_Models, {0});
  KeepTextures(&m_Textures, {"blood_00"});
}

// q picks one of four blood kinds. It sets the base size, the alpha band (90–120 for 0 and 1,
// 120–160 for 2 and 3), the pivot style and a run of frames starting at 4q. With q 2 and size
// factor 1, s = 2.1 × 0.5 = 1.05, growing to about 3.68–5.25.
void CMononohuSweep::Blood() {
  static const float kBaseSizes[4] = {1.5f, 1.0f, 2.1f, 1.4f};
  const uint32_t q = RandomUInt(4);
  const float life = RandomRange(0.6f, 0.8f);
  const float rotation = RandomUnitScaled(kTwoPi);
  const uint32_t alpha = q < 2 ? RandomUIntRange(90, 120) : RandomUIntRange(120, 160);
  const float s = RandomRange(0.7f, 1.3f) * kBaseSizes[q] * 0.5f;
  const bool odd = (q & 1) != 0;
  const float c = odd ? RandomRange(0.5f, 1.5f) : RandomUnit();
  // Odd kinds hang off-centre on one axis by 1 + c, that is 1.5–2.5; even kinds are offset by the
  // same c on both axes.
  const D3DXVECTOR2 pivot = odd ? D3DXVECTOR2(0.0f, 1.0f + c) : D3DXVECTOR2(c, c);
  // White, with the chosen alpha in the top byte.
  CEffectSprite* blood = AdoptSprite(
      "blood_00", new (std::nothrow) CEffectSprite(MakeSpriteDesc(m_Position + D3DXVECTOR3(0.0f, 2.0f, 0.0f),
                                                                  D3DXVECTOR2(s, s), pivot, rotation,
                                                                  alpha << 24 | 0xFFFFFFu, FullTextureRect()),
                                                   life, kEffectLayerOverlay));
  if (!blood) return;
  blood->m_DepthTest = 1;
  const float grown = RandomRange(3.5f, 5.0f) * s;
  SetTrack(&blood->m_SizeTrack, D3DXVECTOR2(grown, grown), EaseRoot4, Vec2Lerp);
  SetTrack(&blood->m_AlphaTrack, 0.6f, 0.7f, EaseLinear, FloatEnvelope);
  // Only left carries data here; AtlasRowFrames reads it as the first frame.
  SetTrack(&blood->m_RectTrack, EffectRect((float)(4 * q), 0.0f, 0.0f, 0.0f), EaseLinear, AtlasRowFrames);
}

bool CMononohuSweep::Update(float dt) {
  switch (m_Phase) {
    case 0: {
      // Across the target from right to left, rolling two and a half turns, half out of the
      // ground at mid-life.
      const D3DXVECTOR3 from = m_Position + D3DXVECTOR3(10.0f, 0.0f, 0.0f);
      const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
      auto* piece = new (std::nothrow) CMononohuModel(0, 1.2f, &from, &rotation, 1.6f, false);
      if (piece) {
        // Piece 0 moves linearly 20 units along −x through the centre and rolls 5π about z.
        // Without tilt, the sinking axis stays vertical and the clip plane through the start stays
        // horizontal. With in and out both 0.5 and emergence 0.5, it rises to half its height at
        // 0.6 s, then sinks again at once.
        piece->m_TargetPosition = m_Position - D3DXVECTOR3(10.0f, 0.0f, 0.0f);
        piece->m_PositionEase = EaseLinear;
        piece->m_RotationChange = D3DXVECTOR3(0.0f, 0.0f, 5.0f * kPi);
        piece->m_RotationEase = EaseLinear;
        piece->m_Emergence = 0.5f;
        piece->m_EmergenceIn = 0.5f;
        piece->m_EmergenceOut = 0.5f;
      }
      Flash(0.3f, 0.6f, 0.3f, m_Position, kWarm, 20.0f);
      ShakeCameraScaled(1.4, 1.0f);
      m_Phase = 1;
      m_Elapsed = 0.0f;
      return true;
    }
    case 1:
      if (m_Elapsed >= 0.18f) m_Phase = 2;  // the age runs on
      return true;
    default:
      break;
  }
  // Blood runs from 0.18 s to 1.02 s of the age counted since phase 0. Each step makes as many
  // sprites as EmitCount gives at a 0.01 s interval, and the last staging adds a sound at a 0.2 s
  // interval.
  for (uint32_t n = EmitCount(0.01f, m_Elapsed, dt); n > 0; --n) Blood();
  if (m_Last && EmitCount(0.2f, m_Elapsed, dt) != 0) PlaySe("ef021", 100);
  return m_Elapsed < 1.02f;
}

// ---- CMononohuStorm ------------------------------------------------------------------------

CMononohuStorm::CMononohuStorm(const D3DXVECTOR3& position) : CEffectTask(kEffectLayerControl) {
  // Each of the 200 pieces picks a random model, a random turn about every axis and a scale by
  // model; piece 0, for example, gets 0.6 × 1.4..1.7 = 0.84..1.02. With tilt, each plane follows
  // its piece's rotation through the shared centre. The defaults (emergence 1, in 0.3, out 0.7)
  // raise each piece fully and sink it within its one-second life.
  for (uint32_t n = 0; n < kPieces; ++n) {
    const int32_t piece = (int32_t)RandomUInt(kMononohuPieces);
    D3DXVECTOR3 rotation;
    rotation.x = RandomUnitScaled(kTwoPi);
    rotation.y = RandomUnitScaled(kTwoPi);
    rotation.z = RandomUnitScaled(kTwoPi);
    float k;
    switch (piece) {
      case 0: k = 0.6f * RandomRange(1.4f, 1.7f); break;
      case 1:
      case 4: k = RandomRange(1.1f, 1.3f); break;
      case 2:
      case 6: k = RandomRange(1.0f, 1.3f); break;
      default: k = RandomRange(1.2f, 1.5f); break;
    }
    // The returned pointer is not kept, and nothing is set on the piece after construction.
    new (std::nothrow) CMononohuModel(piece, 1.0f, &position, &rotation, k, true);
  }
  SpawnGrowingSpriteFast("circle_11", 0.7f, position, 40.0f, kBlue, kEffectLayerAdd);
  CreateRayBurst(0.3f, 0.005f, &position, 40.0f, 0.1f, 0x006464C8u, false);
  Flash(0.1f, 0.7f, 0.3f, position, kWarm, 48.0f);
  ShakeCameraScaled(0.7, 1.5f);
  PlaySe("ef021", 100);
  PlaySe("ef051", 100);
  PlaySe("ef061", 100);
  PlaySe("ef803", 100);
}

bool CMononohuStorm::Update(float dt) {
  // Sounds "ef021" at EmitCount's 0.1 s interval and returns false on the second sound, even in
  // the middle of a step.
  for (uint32_t n = EmitCount(0.1f, m_Elapsed, dt); n > 0; --n) {
    PlaySe("ef021", 100);
    if (++m_Count >= 2) return false;
  }
  return true;
}

// ---- creators ------------------------------------------------------------------------------

CEffectTask* CreateMononohuEffect(const D3DXVECTOR3* position, int32_t level, bool last) {
  if (!position) return nullptr;
  // Any level other than 1 and 2, including 0 and negatives, gives the ring.
  switch (level) {
    case 1: return new (std::nothrow) CMononohuDrop(*position, last);
    case 2: return new (std::nothrow) CMononohuSweep(*position, last);
    default: return new (std::nothrow) CMononohuRing(*position, last);
  }
}

CMononohuStorm* CreateMononohuStorm(const D3DXVECTOR3* position) {
  if (!position) return nullptr;
  return new (std::nothrow) CMononohuStorm(*position);
}
