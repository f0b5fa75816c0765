/*
 * Builds textured grid meshes as effect tasks. A base keeps its starting description, animates
 * position, scale, rotation, texture rectangle, colour and alpha from it, and draws its grid with
 * a world matrix, a texture-rectangle transform, and optional culling and clip plane. Two task
 * kinds differ in how a lifetime ends and in draw states. Creators build a view-facing dome, a
 * sphere and a burst of debris sprites, deleting any task whose grid or sprite setup fails. Colour
 * reaches the grid only when the packed ARGB value changes.
 */
#include "effects/framework/mesh_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_rotation.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_table.h"
#include "effects/framework/sprite_batch.h"
#include "effects/framework/state_guard.h"
#include "engine/random.h"
#include "platform/d3dx9/image.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
const char* const kDefaultDomeTexture = "effect06";

// Truncated toward zero and kept to 0..255 (a NaN counts as 0).
uint32_t AlphaByte(float v) {
  // Worked: 0.5 gives 127, 1.2 gives 255, and negatives and NaN give 0.
  const float x = v * 255.0f;
  if (!(x > 0.0f)) return 0;
  return x >= 255.0f ? 255u : (uint32_t)x;
}

}  // namespace

EffectMeshDesc MakeMeshDesc(const D3DXVECTOR3& position, const D3DXVECTOR3& scale, float rotation, uint32_t color,
                            const EffectRect& rect) {
  EffectMeshDesc d;
  d.position = position;
  d.scale = scale;
  d.rotation = rotation;
  d.color = color;
  d.rect = rect;
  return d;
}

// ---- CMeshEffectBase -----------------------------------------------------------------------

CMeshEffectBase::CMeshEffectBase(const EffectMeshDesc& desc, float lifetime, int32_t layer)
    : CEffectTask(layer),
      m_Init(desc),
      m_Lifetime(lifetime),
      m_InitAlpha((float)(desc.color >> 24) / 255.0f),
      m_Grid(desc.color, 0),
      m_Position(desc.position),
      m_Scale(desc.scale),
      m_Rotation(desc.rotation),
      m_Color(desc.color),
      m_Rect(desc.rect),
      m_AlphaTop((int32_t)(desc.color >> 24)),
      m_AlphaBottom((int32_t)(desc.color >> 24)) {}

// Drops the texture reference that LoadTexture obtained; it is null if no texture ever loaded.
CMeshEffectBase::~CMeshEffectBase() {
  if (m_pTexture) m_pTexture->Release();
}

bool CMeshEffectBase::LoadTexture(const char* name) {
  // Only a success code together with a non-null texture counts as loaded; the creators here do
  // not check the answer.
  return SUCCEEDED(LoadEffectTexture(&m_pTexture, name, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE)) &&
         m_pTexture;
}

// Per-edge alpha scales for the grid. When they are equal, Animate applies a single alpha instead
// of a gradient.
void CMeshEffectBase::SetAlphaPair(int32_t top, int32_t bottom) {
  m_AlphaTop = top;
  m_AlphaBottom = bottom;
}

void CMeshEffectBase::Animate() {
  // Every track starts from the initial description rather than the current value, so each value
  // is a function of the elapsed time alone. An unset track keeps whatever was last written.
  m_PositionTrack.Evaluate(&m_Position, m_Init.position, m_Elapsed, m_Lifetime);
  m_ScaleTrack.Evaluate(&m_Scale, m_Init.scale, m_Elapsed, m_Lifetime);
  m_RotationTrack.Evaluate(&m_Rotation, m_Init.rotation, m_Elapsed, m_Lifetime);
  m_RectTrack.Evaluate(&m_Rect, m_Init.rect, m_Elapsed, m_Lifetime);
  if (m_ColorTrack.IsSet()) {
    D3DXCOLOR color = EffectColorFromArgb(m_Init.color);
    m_ColorTrack.Evaluate(&color, EffectColorFromArgb(m_Init.color), m_Elapsed, m_Lifetime);
    const uint32_t argb = EffectColorToArgb(color);
    // The grid is recoloured only when the packed colour actually changes.
    if (argb != m_Color) {
      m_Color = argb;
      m_Grid.SetColor(argb);
    }
  }
  if (m_AlphaTrack.IsSet()) {
    float value = m_InitAlpha;
    m_AlphaTrack.Evaluate(&value, m_InitAlpha, m_Elapsed, m_Lifetime);
    const uint32_t alpha = AlphaByte(value);
    // The new byte is compared with the current alpha byte, so a colour track that already
    // produced the same alpha skips the grid update. Example: a pair of 255 and 0 at value 0.5
    // gives a gradient from 127 to 0, while an equal pair of 255 gives a single alpha of 127.
    if (alpha != m_Color >> 24) {
      if (m_AlphaTop != m_AlphaBottom)
        m_Grid.SetAlphaGradient((int32_t)((float)m_AlphaTop * value), (int32_t)((float)m_AlphaBottom * value));
      else
        m_Grid.SetAlpha((uint32_t)std::max(0, (int32_t)((float)m_AlphaTop * value)));
      m_Color = (m_Color & 0x00FFFFFFu) | (alpha << 24);
    }
  }
}

void CMeshEffectBase::GetWorld(D3DXMATRIX* out) const {
  // Scale, turn, then move to the position.
  D3DXQUATERNION q;
  // Without orientation, this is a plain rotation of m_Rotation about m_Axis.
  if (!m_Orient) {
    D3DXQuaternionRotationAxis(&q, &m_Axis, m_Rotation);
  } else {
    D3DXQUATERNION spin, stand;
    D3DXQuaternionIdentity(&spin);
    const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
    if (m_Rotation != 0.0f) D3DXQuaternionRotationAxis(&spin, &y, m_Rotation);
    D3DXVECTOR3 axis;
    D3DXVec3Normalize(&axis, &m_Axis);
    QuaternionBetween(&stand, y, axis);
    // The spin about local y is applied first, then the turn that carries y onto the normalised
    // axis. The mesh's y axis thus points along m_Axis, and m_Rotation turns it about that axis.
    D3DXQuaternionMultiply(&q, &spin, &stand);
  }
  D3DXMatrixTransformation(out, nullptr, nullptr, &m_Scale, nullptr, &q, &m_Position);
}

void CMeshEffectBase::GetTextureMatrix(D3DXMATRIX* out) const {
  // Example: rect (0.25, 0.5, 0.5, 0.75) scales u and v by 0.25 and shifts them by 0.25 and 0.5,
  // so u 1 maps to 0.5.
  D3DXMatrixScaling(out, m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top, 0.0f);
  out->_31 = m_Rect.left;
  out->_32 = m_Rect.top;
}

bool CMeshEffectBase::DrawGrid(bool cull, bool clip, const D3DXPLANE& plane) {
  IDirect3DDevice9* device = D3D_GetDevice();
  // With no device or no mesh, nothing is drawn, yet the answer is still true.
  if (!device || !m_Grid.m_pMesh) return true;

  D3DXMATRIX world;
  GetWorld(&world);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);

  // The texture rectangle through the texture transform: (u, v) -> (left + u w, top + v h),
  // the translation in the third row where two-component coordinates take it.
  EffectStateGuard transformFlags;
  transformFlags.BeginStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  D3DXMATRIX savedTexture, texture;
  device->GetTransform(D3DTS_TEXTURE0, &savedTexture);
  GetTextureMatrix(&texture);
  device->SetTransform(D3DTS_TEXTURE0, &texture);

  g_D3DApplication->D3D_SetTexture(0, m_pTexture);
  EffectStateGuard cullMode, depth, clipping;
  // Culling is requested only when the caller asks for it; otherwise the cull mode already in
  // place applies.
  if (cull) cullMode.BeginRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  depth.BeginRenderState(D3DRS_ZENABLE, m_DepthTest);
  float savedPlane[4] = {};
  if (clip) {
    // Plane 0 is saved before it is replaced. After the draw, clipping is switched off through End
    // before the plane gets its saved value back.
    device->GetClipPlane(0, savedPlane);
    device->SetClipPlane(0, &plane.a);
    clipping.BeginRenderState(D3DRS_CLIPPLANEENABLE, 1);
  }
  m_Grid.Draw();
  if (clip) {
    clipping.End();
    device->SetClipPlane(0, savedPlane);
  }
  // The scene may scroll its own textures: its texture matrix is put back.
  device->SetTransform(D3DTS_TEXTURE0, &savedTexture);
  return true;
}

// ---- CMeshEffect ---------------------------------------------------------------------------

CMeshEffect::CMeshEffect(const EffectMeshDesc& desc, float lifetime, int32_t layer)
    : CMeshEffectBase(desc, lifetime, layer) {}

bool CMeshEffect::Update(float) {
  // The step is ignored because the update walk advances m_Elapsed. Once the lifetime is reached,
  // the end callback, if any, decides whether the task stays. Animate no longer runs on those
  // steps, so the last animated state remains.
  if (m_Lifetime <= m_Elapsed) return m_pEndCallback ? m_pEndCallback(this) : false;
  Animate();
  return true;
}

bool CMeshEffect::Draw() { return DrawGrid(true, m_Clip != 0, m_ClipPlane); }

// ---- CMeshEffectPlain ----------------------------------------------------------------------

CMeshEffectPlain::CMeshEffectPlain(const EffectMeshDesc& desc, float lifetime, int32_t layer)
    : CMeshEffectBase(desc, lifetime, layer) {
  // Only the current rotation is zeroed. m_Init keeps the description's rotation, so a rotation
  // track would still start from it.
  m_Rotation = 0.0f;
}

bool CMeshEffectPlain::Update(float) {
  // There is no end callback here: the task ends as soon as its lifetime is reached.
  if (m_Lifetime <= m_Elapsed) return false;
  Animate();
  return true;
}

// No culling and no clip plane; with clip false, the plane argument is unused.
bool CMeshEffectPlain::Draw() { return DrawGrid(false, false, D3DXPLANE(0, 0, 0, 0)); }

// ---- creators ------------------------------------------------------------------------------

CMeshEffect* CreateFacingDome(const char* textureName, float lifetime, const D3DXVECTOR3* position, float scale,
                              uint32_t color, const EffectRect* rect) {
  // A null position yields no task.
  if (!position) return nullptr;
  const EffectMeshDesc desc =
      MakeMeshDesc(*position, D3DXVECTOR3(scale, scale, scale), 0.0f, color, rect ? *rect : FullTextureRect());
  auto* dome = new (std::nothrow) CMeshEffect(desc, lifetime, kEffectLayerAdd);
  if (!dome) return nullptr;
  // The constructor registered the task, so deleting it here also unregisters it before null is
  // returned.
  if (!dome->m_Grid.MakeSphereBand(16, 16, 0, 16)) {
    delete dome;
    return nullptr;
  }
  dome->LoadTexture(textureName ? textureName : kDefaultDomeTexture);
  dome->SetAlphaPair(255, 255);
  // Scrolls the rectangle by 0.1 in u and 0.2 in v per second, keeping its size; after 3 s the
  // offset is (0.3, 0.6).
  SetTrack(&dome->m_RectTrack, EffectRect(0.1f, 0.2f, 0.1f, 0.2f), EaseLinear, ColorAdd);
  // With orientation on, the dome's y axis points opposite the view direction at the moment of
  // creation.
  dome->m_Axis = -CD3DXInfo::Instance()->GetViewDirection();
  dome->m_Orient = 1;
  // No colour or alpha track is set, so Animate never replaces this gradient.
  dome->m_Grid.SetAlphaGradient(0, 1020);
  return dome;
}

CMeshEffect* CreateFacingDome3s(const char* textureName, const D3DXVECTOR3* position, float scale, uint32_t color,
                                const EffectRect* rect) {
  return CreateFacingDome(textureName, 3.0f, position, scale, color, rect);
}

CMeshEffect* CreateSphereEffect(float lifetime, const D3DXVECTOR3* position, float scaleXZ, float scaleY,
                                uint32_t color, const char* textureName, int32_t layer) {
  if (!position) return nullptr;
  const EffectMeshDesc desc = MakeMeshDesc(*position, D3DXVECTOR3(scaleXZ, scaleY, scaleXZ), 0.0f, color,
                                           EffectRect(0.0f, 0.0f, 2.0f, 3.0f));
  auto* sphere = new (std::nothrow) CMeshEffect(desc, lifetime, layer);
  if (!sphere) return nullptr;
  if (!sphere->m_Grid.MakeSphereBand(7, 5, 0, 5)) {
    delete sphere;
    return nullptr;
  }
  sphere->LoadTexture(textureName);
  // No tracks are set, so apart from its lifetime the sphere stays as created.
  sphere->SetAlphaPair(255, 255);
  return sphere;
}

bool CreateDebrisBurst(const char* textureName, const D3DXVECTOR3* position, float radius, float speed, float size,
                       uint32_t color, int32_t layer, uint32_t count) {
  if (!position) return false;
  static const EffectRect kQuarters[4] = {EffectRect(0.0f, 0.0f, 0.5f, 0.5f), EffectRect(0.5f, 0.0f, 1.0f, 0.5f),
                                          EffectRect(0.0f, 0.5f, 0.5f, 1.0f), EffectRect(0.5f, 0.5f, 1.0f, 1.0f)};
  bool ok = true;
  // With a count of 0, the loop is skipped and the answer is true.
  for (uint32_t n = 0; n < count; ++n) {
    const D3DXVECTOR3 offset = RandomVectorXZ(0.2f * radius, radius);
    const float half = RandomRangeHalfOpen(0.3f * size, 1.5f * size);
    const float rotation = RandomRangeHalfOpen(0.0f, kTwoPi);
    // Example: a colour alpha of 200 times 1.3 is 260, which is clamped to 255.
    const float alpha = std::fmin(255.0f, std::trunc(RandomRangeHalfOpen(0.7f, 1.3f) * (float)(color >> 24)));
    const float lifetime = RandomRangeHalfOpen(0.8f, 1.2f);
    // Each piece shows one of the texture's four quarter cells, picked at random.
    const EffectRect& rect = kQuarters[RandomUInt(4)];
    const uint32_t argb = (color & 0x00FFFFFFu) | ((uint32_t)alpha << 24);
    auto* sprite = new (std::nothrow)
        CEffectSprite(MakeSpriteDesc(*position + offset, D3DXVECTOR2(half, half), rotation, argb, rect), lifetime, layer);
    if (!sprite) {
      ok = false;
      continue;
    }
    const float k = RandomRange(1.0f, 2.0f);
    // Motion is outward horizontally along the offset scaled by k, and upward at 1 to 2 times
    // speed, with gravity of -2 speed. Example: speed 1 and an upward factor of 1.5 give y = 1.5 t
    // - t^2, peaking at 0.75 s at 0.5625 above the start.
    const D3DXVECTOR3 velocity(offset.x * k, RandomRange(1.0f, 2.0f) * speed, offset.z * k);
    SetTrack(&sprite->m_PositionTrack, velocity, D3DXVECTOR3(0.0f, -2.0f * speed, 0.0f), EaseLinear, Vec3Ballistic);
    // The start alpha holds until 70% of the lifetime, then fades linearly to 0 at its end.
    SetTrack(&sprite->m_AlphaTrack, 0.0f, 0.7f, EaseLinear, FloatEnvelope);
    if (!AddSpriteWithTexture(textureName, sprite)) {
      // A sprite that could not be added is deleted here, which unregisters it.
      delete sprite;
      ok = false;
    } else {
      ok = true;
    }
  }
  return ok;
}
