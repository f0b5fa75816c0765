/*
 * Loads X-file models and drives them as effect tasks that place, turn, scale and draw one model
 * each. CreateSpaceRingEffect builds the ring and, at a centre along the given direction, a stone
 * emitter that spawns rising stones on a fixed interval, each loading its own model by name.
 * Stones and ivy both draw through RenderPlaced, which applies their position, angle and scale
 * each frame and can clip the model at a ground plane. The ring changes its opacity only through
 * FadeTo, and its update pushes each new value into the model's meshes with SetFrameAlpha. Every
 * task releases its model in its destructor.
 */
#include "effects/model_effects.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "device/object.h"
#include "effects/framework/effect_track.h"
#include "effects/framework/state_guard.h"
#include "engine/math_util.h"
#include "engine/random.h"

const char kSpaceRingModel[] = "last_space_onlyRing";
const char kSpaceStoneModel1[] = "space_stone01";
const char kSpaceStoneModel2[] = "space_stone02";
const char kIvyModelFile[] = "Binta_stop";
const char kIvyObjectName[] = "EF_Ivy";

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
// The vertex-format bits of the position, normal and point size, which come before the diffuse
// colour in a vertex.
constexpr DWORD kFvfBeforeDiffuse = 0x403E;
// The stone stream stands 240 x 1.5 units along the ring's direction.
constexpr float kStoneStreamDistance = 240.0f * 1.5f;
constexpr float kStoneStreamRadius = 240.0f;
// An ivy sprout rises this far per unit of k and of its height scale.
constexpr float kIvyRise = 14.5f;

// Releases the model and nulls the pointer, so a second call on the same pointer does nothing.
void ReleaseModel(D3DObject** model) {
  if (*model) (*model)->Release();
  *model = nullptr;
}

// Answers null on any load failure, so callers test only the pointer to know they have no model.
D3DObject* LoadModel(const char* fileName, const char* objectName) {
  D3DObject* model = nullptr;
  if (FAILED(LoadEffectModel(&model, fileName, objectName, kEffectModelOptions))) return nullptr;
  return model;
}

// Places the model, then draws it, clipped at the plane when one is given.
void RenderPlaced(D3DObject* model, const D3DXVECTOR3& position, float angle, const D3DXVECTOR3& scale,
                  const D3DXPLANE* clip) {
  model->SetPosition(&position);
  model->SetRotationY(angle);
  model->SetScale(&scale);
  model->Advance(0.0);
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!clip || !device) {
    model->Render(0);
    return;
  }
  // Clip plane 0 is saved and put back after the draw, so whatever plane was set before is still
  // there afterward; clipping is switched on only around this one Render.
  float saved[4] = {};
  device->GetClipPlane(0, saved);
  device->SetClipPlane(0, &clip->a);
  EffectStateGuard clipping;
  clipping.BeginRenderState(D3DRS_CLIPPLANEENABLE, 1);
  model->Render(0);
  clipping.End();
  device->SetClipPlane(0, saved);
}

}  // namespace

// ---- SetFrameAlpha -------------------------------------------------------------------------

HRESULT SetFrameAlpha(D3DXFRAME* frame, float alpha) {
  if (!frame) return S_OK;
  // The alpha is truncated, then clamped to a byte: 0.5 gives 127, and 1.2 gives 306, which
  // becomes 255.
  const uint32_t byte = (uint32_t)std::clamp((int32_t)(alpha * 255.0f), 0, 255);
  for (LPD3DXMESHCONTAINER c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
    ID3DXMesh* mesh = c->MeshData.pMesh;
    const DWORD fvf = mesh ? mesh->GetFVF() : 0;
    if (mesh && (fvf & D3DFVF_DIFFUSE)) {
      void* data = nullptr;
      const HRESULT hr = mesh->LockVertexBuffer(0, &data);
      if (FAILED(hr)) return hr;
      // The diffuse colour follows the position, normal and point size; its alpha is the
      // colour's top byte (the last in memory).
      const UINT offset = D3DXGetFVFVertexSize(fvf & kFvfBeforeDiffuse);
      const DWORD stride = mesh->GetNumBytesPerVertex();
      uint8_t* bytes = static_cast<uint8_t*>(data);
      // A D3DCOLOR is stored little-endian, so its alpha is the fourth byte of the colour; only
      // that byte of each vertex is written and the colour channels are left alone.
      for (DWORD i = 0, n = mesh->GetNumVertices(); i < n; ++i) bytes[(size_t)i * stride + offset + 3] = (uint8_t)byte;
      mesh->UnlockVertexBuffer();
    } else if (c->pMaterials) {
      for (DWORD m = 0; m < c->NumMaterials; ++m) c->pMaterials[m].MatD3D.Diffuse.a = alpha;
    }
  }
  // Siblings are done before children, and a failure among the siblings returns before any child
  // is touched.
  HRESULT hr = SetFrameAlpha(frame->pFrameSibling, alpha);
  if (FAILED(hr)) return hr;
  return SetFrameAlpha(frame->pFrameFirstChild, alpha);
}

// ---- CSpaceRing ----------------------------------------------------------------------------

CSpaceRing::CSpaceRing(const D3DXVECTOR3& position) : CEffectTask(kEffectLayerOverlay) {
  m_pModel = LoadModel(kSpaceRingModel, kSpaceRingModel);
  if (!m_pModel) return;
  m_pModel->SetAnimation(0, 0.0);
  m_pModel->SetPosition(&position);
}

CSpaceRing::~CSpaceRing() { ReleaseModel(&m_pModel); }

bool CSpaceRing::FadeTo(CSpaceRing* ring, float target, float time) {
  if (!ring) return false;
  ring->m_FadeTarget = target;
  ring->m_FadeTime = time;
  ring->m_FadeElapsed = 0.0f;
  return true;
}

bool CSpaceRing::Update(float dt) {
  if (!m_pModel) return false;
  // Example: start 1, target 0, time 2 and 0.5 s elapsed give 1 + (0 - 1) x 0.5 / 2 = 0.75. When
  // the fade ends, the start is set to the target, so the next fade begins from there.
  if (m_FadeTime != 0.0f) {
    m_FadeElapsed += dt;
    float value;
    if (m_FadeElapsed < m_FadeTime) {
      value = m_FadeStart + (m_FadeTarget - m_FadeStart) * m_FadeElapsed / m_FadeTime;
    } else {
      m_FadeTime = 0.0f;
      m_FadeStart = m_FadeTarget;
      value = m_FadeTarget;
    }
    // The meshes are written only when the value changes, because SetFrameAlpha locks every vertex
    // buffer of the model.
    if (value != m_Brightness) {
      m_Brightness = value;
      SetFrameAlpha(m_pModel->m_pRootFrame, value);
    }
  }
  m_pModel->Advance(dt);
  return true;
}

bool CSpaceRing::Draw() {
  if (!m_pModel) return true;
  EffectStateGuard colorOp, zEnable, lighting, srcBlend, destBlend;
  colorOp.BeginStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  zEnable.BeginRenderState(D3DRS_ZENABLE, TRUE);
  lighting.BeginRenderState(D3DRS_LIGHTING, TRUE);
  srcBlend.BeginRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  destBlend.BeginRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  m_pModel->Render(0);
  return true;
}

// ---- CSpaceStoneEmitter --------------------------------------------------------------------

CSpaceStoneEmitter::CSpaceStoneEmitter(float duration, const D3DXVECTOR3& centre, float radius)
    : CEffectTask(kEffectLayerControl), m_Duration(duration), m_Centre(centre), m_Radius(radius) {
  m_Models.AddModel(kSpaceStoneModel1, kSpaceStoneModel1);
  m_Models.AddModel(kSpaceStoneModel2, kSpaceStoneModel2);
}

CSpaceStoneEmitter::~CSpaceStoneEmitter() {
  m_Models.ReleaseModels();
  m_Textures.ReleaseTextures();
}

bool CSpaceStoneEmitter::Update(float dt) {
  // Each stone lives 0.8 to 1.2 x 15, which is 12 to 18 s.
  for (uint32_t n = EmitCount(kSpaceStoneInterval, m_Elapsed, dt); n > 0; --n) {
    const float lifetime = RandomRange(0.8f, 1.2f) * 15.0f;
    const float s = RandomRange(0.6f, 1.8f);
    const D3DXVECTOR3 scale(s, RandomRange(0.7f, 1.4f) * s, s);
    // Uniform over a disc of the radius, well below the centre.
    const D3DXVECTOR3 direction = RandomDirectionXZ();
    // The square root of a uniform value spreads the stones evenly over the disc's area; without
    // it they would bunch near the centre. With radius 240, a stone starts 360 below the centre
    // and rises 600, ending 240 above it.
    const float reach = SquareRoot(RandomUnit()) * m_Radius;
    D3DXVECTOR3 start = m_Centre + direction * reach;
    start.y -= 1.5f * m_Radius;
    const float rise = 2.5f * m_Radius;
    const float spin = RandomRange(-6.0f * kPi, 6.0f * kPi);
    const char* model = RandomUInt(2) == 0 ? kSpaceStoneModel1 : kSpaceStoneModel2;
    // The pointer is not kept here. A failed allocation only skips that stone.
    new (std::nothrow) CRisingStone(model, lifetime, &scale, &start, rise, spin);
  }
  // A duration of 0 keeps the emitter running for as long as it is updated.
  return m_Duration == 0.0f || m_Elapsed < m_Duration;
}

CSpaceStoneEmitter* CreateSpaceStoneEmitter(float duration, const D3DXVECTOR3* centre, float radius) {
  if (!centre) return nullptr;
  return new (std::nothrow) CSpaceStoneEmitter(duration, *centre, radius);
}

CSpaceRing* CreateSpaceRingEffect(const D3DXVECTOR3* position, const D3DXVECTOR3* direction) {
  if (!position || !direction) return nullptr;
  // The direction is not normalised here, so its length scales the 360-unit distance.
  const D3DXVECTOR3 centre = *position + *direction * kStoneStreamDistance;
  // The emitter's result is not checked. If it fails, the ring is still made without its stones.
  CreateSpaceStoneEmitter(0.0f, &centre, kStoneStreamRadius);
  return new (std::nothrow) CSpaceRing(*position);
}

// ---- CRisingStone --------------------------------------------------------------------------

CRisingStone::CRisingStone(const char* modelName, float lifetime, const D3DXVECTOR3* scale, const D3DXVECTOR3* start,
                           float rise, float spin)
    : CEffectTask(kEffectLayerDepth),
      m_Lifetime(lifetime),
      m_Start(start ? *start : D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      m_Position(m_Start),
      m_Scale(scale ? *scale : D3DXVECTOR3(1.0f, 1.0f, 1.0f)),
      m_Rise(rise),
      m_StartAngle(RandomUnitScaled(kTwoPi)),
      m_Angle(m_StartAngle),
      m_Spin(spin) {
  if (modelName) m_pModel = LoadModel(modelName, modelName);
}

CRisingStone::~CRisingStone() { ReleaseModel(&m_pModel); }

bool CRisingStone::Update(float) {
  // A lifetime of 0 or less gives u = 1, which ends the stone at once. The rise goes as u squared,
  // so halfway through its life a stone has climbed a quarter of the rise.
  const float u = m_Lifetime > 0.0f ? m_Elapsed / m_Lifetime : 1.0f;
  if (u >= 1.0f || !m_pModel) return false;
  m_Angle = m_StartAngle + u * m_Spin;
  m_Position = m_Start;
  m_Position.y = m_Start.y + u * u * m_Rise;
  return true;
}

bool CRisingStone::DrawModel(const D3DXPLANE* clip) {
  if (m_pModel) RenderPlaced(m_pModel, m_Position, m_Angle, m_Scale, clip);
  return true;
}

bool CRisingStone::Draw() { return DrawModel(nullptr); }

CRisingStoneClipped::CRisingStoneClipped(const char* modelName, float lifetime, const D3DXVECTOR3* scale,
                                         const D3DXVECTOR3* start, float rise, float spin, const D3DXPLANE* ground)
    : CRisingStone(modelName, lifetime, scale, start, rise, spin),
      m_Ground(ground ? *ground : D3DXPLANE(0.0f, 1.0f, 0.0f, 0.0f)) {}

bool CRisingStoneClipped::Draw() { return DrawModel(&m_Ground); }

// ---- CIvySprout ----------------------------------------------------------------------------

CIvySprout::CIvySprout(float lifetime, const D3DXVECTOR3* scale, const D3DXVECTOR3* start, float k, float spin)
    : CEffectTask(kEffectLayerDepth),
      m_Lifetime(lifetime),
      m_Start(start ? *start : D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      m_Position(m_Start),
      m_Scale(scale ? *scale : D3DXVECTOR3(1.0f, 1.0f, 1.0f)),
      m_Squash(RandomRange(0.3f, 0.7f)),
      m_Rise(kIvyRise * k * m_Scale.y),
      m_StartAngle(RandomUnitScaled(kTwoPi)),
      m_Angle(m_StartAngle),
      m_Spin(spin) {
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  // The plane passes through the start point and faces up, so the part of the model below where
  // the sprout starts is clipped away.
  D3DXPlaneFromPointNormal(&m_Ground, &m_Start, &up);
  m_pModel = LoadModel(kIvyModelFile, kIvyObjectName);
  if (!m_pModel) return;
  m_pModel->SetPosition(&m_Start);
  // The model starts with zero height scale. Draw sets the full scale on every frame.
  m_pModel->SetScale(m_Scale.x, 0.0f, m_Scale.z);
}

CIvySprout::~CIvySprout() { ReleaseModel(&m_pModel); }

bool CIvySprout::Update(float) {
  const float u = m_Lifetime > 0.0f ? m_Elapsed / m_Lifetime : 1.0f;
  if (u >= 1.0f || !m_pModel) return false;
  // Up and turning, then back down the same path.
  const float e = std::sin(kPi * u);
  m_Angle = m_StartAngle + e * m_Spin;
  m_Position = m_Start;
  m_Position.y = m_Start.y + e * m_Rise;
  // The height factor runs from 1 - squash at both ends to 1 at the peak. With a squash of 0.5 it
  // goes 0.5, then 1, then 0.5.
  m_HeightFactor = 1.0f - m_Squash + e * m_Squash;
  return true;
}

bool CIvySprout::Draw() {
  if (!m_pModel) return true;
  const D3DXVECTOR3 scale(m_Scale.x, m_Scale.y * m_HeightFactor, m_Scale.z);
  RenderPlaced(m_pModel, m_Position, m_Angle, scale, &m_Ground);
  return true;
}
