/*
 * Builds and animates effect sprites and turns each one into screen-space vertices for the frame.
 * Update re-evaluates every track from the start values at the sprite's elapsed time.
 * WriteVertices then projects through the CD3DXInfo snapshot's view x projection and viewport
 * halves, premultiplying colour on the darkening layer and adding vertex fog on the depth and
 * overlay layers. Camera-facing and screen sprites grow a pivot-offset quad around one point,
 * while flat and triangle sprites project each corner through their own world matrix. Draw sends
 * the vertices straight to the device, and the copy helpers clone a sprite into its batch,
 * optionally restarting its clock.
 */
#include "effects/framework/effect_sprite.h"

#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/sprite_batch.h"

namespace {

// On the darkening layer colours are premultiplied: the blend (zero, inverse source colour)
// darkens by colour x alpha.
uint32_t LayerDiffuse(uint32_t color, int32_t layer) {
  // Each channel is scaled by alpha/255, rounding down: 0x80FF4020 gives r 255*128/255=128, g
  // 64*128/255=32 and b 32*128/255=16, so 0x80802010.
  if (layer != kEffectLayerDarken) return color;
  const uint32_t a = color >> 24;
  const uint32_t r = ((color >> 16) & 0xFF) * a / 255, g = ((color >> 8) & 0xFF) * a / 255, b = (color & 0xFF) * a / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The vertex fog factor of the layers that keep the scene's fog.
uint32_t LayerSpecular(int32_t layer, float distance) {
  // Fog is written only when the snapshot reports fog valid; every other layer, and frames without
  // fog, get factor 0.
  if ((layer == kEffectLayerDepth || layer == kEffectLayerOverlay) && CD3DXInfo::Instance()->IsFogValid())
    return FogAlpha(0, distance);
  return 0;
}

// Corner offsets of a quad of half size (sx, sy) about its pivot, turned by the rotation:
// (left, top), (right, top), (left, bottom), (right, bottom).
void QuadCorners(float sx, float sy, const D3DXVECTOR2& pivot, float rotation, float cx[4], float cy[4]) {
  // Pivot -1 puts the position on the left or top edge: with sx 10, pivot.x -1 gives left 0 and
  // right 20, while pivot 0 gives -10 and 10.
  const float left = -(1.0f + pivot.x) * sx, right = (1.0f - pivot.x) * sx;
  const float top = -(1.0f + pivot.y) * sy, bottom = (1.0f - pivot.y) * sy;
  cx[0] = left, cy[0] = top;
  cx[1] = right, cy[1] = top;
  cx[2] = left, cy[2] = bottom;
  cx[3] = right, cy[3] = bottom;
  // A zero rotation skips the trigonometry; otherwise each offset turns by the angle, which with y
  // pointing down on screen is clockwise for a positive angle.
  if (rotation != 0.0f) {
    const float c = std::cos(rotation), s = std::sin(rotation);
    for (int i = 0; i < 4; ++i) {
      const float x = cx[i], y = cy[i];
      cx[i] = x * c - y * s;
      cy[i] = y * c + x * s;
    }
  }
}

// The UVs follow the corner order of QuadCorners, so the rectangle maps onto the quad before its
// rotation.
void QuadUV(const EffectRect& r, EffectVertex* out) {
  out[0].u = r.left, out[0].v = r.top;
  out[1].u = r.right, out[1].v = r.top;
  out[2].u = r.left, out[2].v = r.bottom;
  out[3].u = r.right, out[3].v = r.bottom;
}

// Four vertices about a screen point.
void WriteScreenQuad(EffectVertex* out, float x, float y, float z, float rhw, float sx, float sy,
                     const EffectSpriteDesc& d, uint32_t diffuse, uint32_t specular) {
  float cx[4], cy[4];
  QuadCorners(sx, sy, d.pivot, d.rotation, cx, cy);
  // Every corner shares the centre's depth and rhw, so the quad stays flat, facing the screen.
  for (int i = 0; i < 4; ++i) {
    out[i].x = x + cx[i];
    out[i].y = y + cy[i];
    out[i].z = z;
    out[i].rhw = rhw;
    out[i].diffuse = diffuse;
    out[i].specular = specular;
  }
  QuadUV(d.rect, out);
}

// A projected world point; false behind the camera (clip z < 0).
bool ProjectCorner(const D3DXVECTOR3& p, const D3DXMATRIX& m, int32_t layer, EffectVertex* out) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  D3DXVECTOR4 c;
  D3DXVec3Transform(&c, &p, &m);
  // Clip z below 0 is rejected rather than clipped, so the caller drops the whole primitive;
  // diffuse and UV are left for the caller to fill.
  if (c.z < 0.0f) return false;
  const float rhw = 1.0f / c.w;
  // Maps normalised x -1..1 to 0..2*halfWidth and flips y: normalised (0, 0) lands at (halfWidth,
  // halfHeight).
  out->x = (c.x * rhw + 1.0f) * info->GetHalfWidth();
  out->y = (1.0f - c.y * rhw) * info->GetHalfHeight();
  out->z = c.z * rhw;
  out->rhw = rhw;
  // Fog takes clip w as the distance.
  out->specular = LayerSpecular(layer, c.w);
  return true;
}

// The rotation that turns +Y onto the axis.
void RotationFromY(D3DXMATRIX* out, const D3DXVECTOR3& axis) {
  D3DXVECTOR3 a;
  D3DXVec3Normalize(&a, &axis);
  const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
  const float cosine = D3DXVec3Dot(&y, &a);
  D3DXVECTOR3 turn;
  D3DXVec3Cross(&turn, &y, &a);
  // A cross product this short means the axis is parallel to Y and gives no usable turning axis.
  if (D3DXVec3Length(&turn) < 1e-6f) {
    // Along +Y nothing turns; along -Y a half turn about X.
    if (cosine >= 0.0f)
      D3DXMatrixIdentity(out);
    else
      D3DXMatrixRotationX(out, 3.14159265f);
    return;
  }
  // The cosine is clamped into -1..1 so that rounding slightly past either end cannot make acos
  // return NaN.
  D3DXMatrixRotationAxis(out, &turn, std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))));
}

}  // namespace

// Pivot (0, 0) is the quad's centre.
EffectSpriteDesc MakeSpriteDesc(const D3DXVECTOR3& position, const D3DXVECTOR2& size, float rotation, uint32_t color,
                                const EffectRect& rect) {
  return MakeSpriteDesc(position, size, D3DXVECTOR2(0.0f, 0.0f), rotation, color, rect);
}

EffectSpriteDesc MakeSpriteDesc(const D3DXVECTOR3& position, const D3DXVECTOR2& size, const D3DXVECTOR2& pivot,
                                float rotation, uint32_t color, const EffectRect& rect) {
  EffectSpriteDesc d;
  d.position = position;
  d.size = size;
  d.pivot = pivot;
  d.rotation = rotation;
  d.color = color;
  d.rect = rect;
  return d;
}

// ---- CEffectSprite -------------------------------------------------------------------------

CEffectSprite::CEffectSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer)
    : m_Layer(layer),
      m_Init(desc),
      m_Lifetime(lifetime),
      m_InitAlpha((float)(desc.color >> 24) / 255.0f),
      m_Cur(desc) {}

CEffectSprite::CEffectSprite(const CEffectSprite& other)
    : m_ListIndex(other.m_ListIndex),
      m_Layer(other.m_Layer),
      m_Init(other.m_Init),
      m_Lifetime(other.m_Lifetime),
      m_InitAlpha(other.m_InitAlpha),
      m_Flags(other.m_Flags),
      m_Elapsed(other.m_Elapsed),
      m_pTexture(other.m_pTexture),
      m_DepthTest(other.m_DepthTest),
      m_Cur(other.m_Cur),
      m_PositionTrack(other.m_PositionTrack),
      m_SizeTrack(other.m_SizeTrack),
      m_RotationTrack(other.m_RotationTrack),
      m_ColorTrack(other.m_ColorTrack),
      m_AlphaTrack(other.m_AlphaTrack),
      m_RectTrack(other.m_RectTrack) {
  // Copies share the texture pointer, so this extra reference keeps each destructor's Release
  // balanced.
  if (m_pTexture) m_pTexture->AddRef();
}

CEffectSprite::~CEffectSprite() {
  if (m_pTexture) m_pTexture->Release();
}

// The time step is not used: every track reads m_Elapsed, which this method does not advance. A
// lifetime of 0 or less ends the sprite on its first call.
bool CEffectSprite::Update(float) {
  if (m_Lifetime <= m_Elapsed) return false;
  m_PositionTrack.Evaluate(&m_Cur.position, m_Init.position, m_Elapsed, m_Lifetime);
  m_SizeTrack.Evaluate(&m_Cur.size, m_Init.size, m_Elapsed, m_Lifetime);
  m_RotationTrack.Evaluate(&m_Cur.rotation, m_Init.rotation, m_Elapsed, m_Lifetime);
  // Without a colour track, m_Cur.color keeps its last value, which starts as the descriptor
  // colour.
  if (m_ColorTrack.IsSet()) {
    D3DXCOLOR color = EffectColorFromArgb(m_Init.color);
    m_ColorTrack.Evaluate(&color, EffectColorFromArgb(m_Init.color), m_Elapsed, m_Lifetime);
    m_Cur.color = EffectColorToArgb(color);
  }
  // The alpha track runs after the colour track and replaces only the top byte, so with both set
  // the alpha track decides the alpha.
  if (m_AlphaTrack.IsSet()) {
    float alpha = m_InitAlpha;
    m_AlphaTrack.Evaluate(&alpha, m_InitAlpha, m_Elapsed, m_Lifetime);
    m_Cur.color = (m_Cur.color & 0x00FFFFFFu) | (EffectChannelByte(alpha) << 24);
  }
  m_RectTrack.Evaluate(&m_Cur.rect, m_Init.rect, m_Elapsed, m_Lifetime);
  return true;
}

// Only the centre is projected; the quad is then built in screen pixels around it.
uint32_t CEffectSprite::WriteVertices(EffectVertex* out) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  D3DXVECTOR4 c;
  D3DXVec3Transform(&c, &m_Cur.position, &info->GetViewProjection());
  // A centre behind the camera drops the whole sprite (0 vertices).
  if (c.z < 0.0f) return 0;
  const float rhw = 1.0f / c.w;
  const float x = (c.x * rhw + 1.0f) * info->GetHalfWidth();
  const float y = (1.0f - c.y * rhw) * info->GetHalfHeight();
  // Half size in world units times pixel scale times 1/w, so the sprite shrinks with distance: rhw
  // 0.1, pixel scale 400 and half size 2 give 80 pixels.
  const float scale = info->GetPixelScale() * rhw;
  WriteScreenQuad(out, x, y, c.z * rhw, rhw, m_Cur.size.x * scale, m_Cur.size.y * scale, m_Cur,
                  LayerDiffuse(m_Cur.color, m_Layer), LayerSpecular(m_Layer, c.w));
  return 4;
}

bool CEffectSprite::Draw() {
  EffectVertex v[4];
  // Nothing to draw and no device both count as success; Draw always returns true.
  if (WriteVertices(v) == 0) return true;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return true;
  device->SetFVF(kEffectVertexFvf);
  g_D3DApplication->D3D_SetTexture(0, m_pTexture);
  // The corner order top-left, top-right, bottom-left, bottom-right forms the two triangles of the
  // strip.
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(EffectVertex));
  return true;
}

// ---- CScreenSprite -------------------------------------------------------------------------

uint32_t CScreenSprite::WriteVertices(EffectVertex* out) {
  // The position is taken directly as pixels, with rhw 1 and no fog, so neither the camera nor
  // distance affects it.
  WriteScreenQuad(out, m_Cur.position.x, m_Cur.position.y, m_Cur.position.z, 1.0f, m_Cur.size.x, m_Cur.size.y, m_Cur,
                  LayerDiffuse(m_Cur.color, m_Layer), 0);
  return 4;
}

// ---- CFlatSprite ---------------------------------------------------------------------------

CFlatSprite::CFlatSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer)
    : CEffectSprite(desc, lifetime, layer) {}

// D3DX multiplies row vectors, so the left matrix of each product applies first: the turn happens
// about the origin before the translation moves it to the position.
void CFlatSprite::GetWorld(D3DXMATRIX* out) const {
  D3DXMATRIX translation;
  D3DXMatrixTranslation(&translation, m_Cur.position.x, m_Cur.position.y, m_Cur.position.z);
  D3DXMATRIX turn;
  // With rotation 0 and no orient flag, the axis is ignored and only the translation is used.
  if (m_Cur.rotation == 0.0f) {
    if (!m_Orient) {
      *out = translation;
      return;
    }
    // Orient without rotation only stands the plane's normal (+Y) on the axis.
    RotationFromY(&turn, m_Axis);
  } else if (!m_Orient) {
    // Without orient, the rotation turns the plane about the axis itself.
    D3DXMatrixRotationAxis(&turn, &m_Axis, m_Cur.rotation);
  } else {
    D3DXMATRIX spin, stand;
    // Orient with rotation first spins the sprite within its plane about Y, then stands the spun
    // plane on the axis.
    D3DXMatrixRotationY(&spin, m_Cur.rotation);
    RotationFromY(&stand, m_Axis);
    D3DXMatrixMultiply(&turn, &spin, &stand);
  }
  D3DXMatrixMultiply(out, &turn, &translation);
}

uint32_t CFlatSprite::WriteVertices(EffectVertex* out) {
  D3DXMATRIX world, m;
  GetWorld(&world);
  D3DXMatrixMultiply(&m, &world, &CD3DXInfo::Instance()->GetViewProjection());
  // Same pivot maths as QuadCorners, but the size is in world units and the quad's y extent runs
  // along local Z, since the sprite lies in Y=0.
  const float left = -(1.0f + m_Cur.pivot.x) * m_Cur.size.x, right = (1.0f - m_Cur.pivot.x) * m_Cur.size.x;
  const float top = -(1.0f + m_Cur.pivot.y) * m_Cur.size.y, bottom = (1.0f - m_Cur.pivot.y) * m_Cur.size.y;
  const D3DXVECTOR3 corners[4] = {D3DXVECTOR3(left, 0.0f, top), D3DXVECTOR3(right, 0.0f, top),
                                  D3DXVECTOR3(left, 0.0f, bottom), D3DXVECTOR3(right, 0.0f, bottom)};
  // One corner behind the camera drops the whole quad.
  for (int i = 0; i < 4; ++i)
    if (!ProjectCorner(corners[i], m, m_Layer, &out[i])) return 0;
  // ProjectCorner leaves diffuse and UV unset, so they are filled here for every corner.
  const uint32_t diffuse = LayerDiffuse(m_Cur.color, m_Layer);
  for (int i = 0; i < 4; ++i) out[i].diffuse = diffuse;
  QuadUV(m_Cur.rect, out);
  return 4;
}

// ---- CTriangleSprite -----------------------------------------------------------------------

CTriangleSprite::CTriangleSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer)
    : CFlatSprite(desc, lifetime, layer) {}

uint32_t CTriangleSprite::WriteVertices(EffectVertex* out) {
  D3DXMATRIX world, m;
  GetWorld(&world);
  D3DXMatrixMultiply(&m, &world, &CD3DXInfo::Instance()->GetViewProjection());
  // Corner alpha is scaled by the sprite's alpha: corner 0x80FFFFFF under sprite alpha 0x80 gets
  // 128*128/255=64, so 0x40FFFFFF, before the layer's premultiply.
  const uint32_t alpha = m_Cur.color >> 24;
  for (int i = 0; i < 3; ++i) {
    if (!ProjectCorner(m_Corners[i], m, m_Layer, &out[i])) return 0;
    const uint32_t c = m_CornerColors[i];
    out[i].diffuse = LayerDiffuse((c & 0x00FFFFFFu) | (((c >> 24) * alpha / 255) << 24), m_Layer);
    // Texture coordinates are the corner's offset from the rectangle's top-left; the rectangle's
    // size is not used.
    out[i].u = m_TexOffsets[i].x + m_Cur.rect.left;
    out[i].v = m_TexOffsets[i].y + m_Cur.rect.top;
  }
  // The fourth vertex repeats the third: the quad's second triangle is degenerate.
  out[3] = out[2];
  return 4;
}

bool CTriangleSprite::Draw() {
  EffectVertex v[4];
  if (WriteVertices(v) == 0) return true;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return true;
  device->SetFVF(kEffectVertexFvf);
  g_D3DApplication->D3D_SetTexture(0, m_pTexture);
  // A one-triangle list reads only the first three vertices, so the repeated fourth is not drawn
  // here.
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(EffectVertex));
  return true;
}

// ---- CTrailSprite --------------------------------------------------------------------------

CTrailSprite::CTrailSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer)
    : CEffectSprite(desc, lifetime, layer), m_CopyLifetime(lifetime) {}

bool CTrailSprite::Update(float dt) {
  if (!CEffectSprite::Update(dt)) return false;
  // Emits at most one copy per update, even when EmitCount returns more than one, and only while
  // the trail itself is alive.
  if (EmitCount(m_EmitInterval, m_Elapsed, dt) != 0) Emit();
  return true;
}

void CTrailSprite::Emit() {
  // The copy is a plain sprite: a copy that trailed too would leave copies without end.
  CEffectSprite* copy = CopySprite(this, true);
  // A copy that cannot be made is skipped, and the trail goes on.
  if (!copy) return;
  // The copy gets the copy lifetime and is pinned at the trail's current point, as both start and
  // current value; its other tracks replay from 0 because it was restarted.
  copy->m_Lifetime = m_CopyLifetime;
  copy->m_Init.position = m_Cur.position;
  copy->m_Cur.position = m_Cur.position;
  copy->m_PositionTrack.Clear();
}

// ---- copies --------------------------------------------------------------------------------

CEffectSprite* CopySprite(const CEffectSprite* source, bool restart) {
  // A null source or failed allocation gives null. The copy constructor slices to a plain
  // CEffectSprite, so the copy runs the base Update and WriteVertices.
  if (!source) return nullptr;
  CEffectSprite* copy = new (std::nothrow) CEffectSprite(*source);
  if (!copy) return nullptr;
  // When the batch does not take the copy, it is deleted here, since nothing else owns it.
  if (!AddSprite(copy)) {
    delete copy;
    return nullptr;
  }
  // The restart happens after the copy is added; without it the copy keeps the source's elapsed
  // time and flags.
  if (restart) copy->m_Elapsed = 0.0f;
  return copy;
}

CFlatSprite* CopyFlatSprite(const CFlatSprite* source, bool restart) {
  if (!source) return nullptr;
  // Copied as a CFlatSprite, so the orient flag and axis come along.
  CFlatSprite* copy = new (std::nothrow) CFlatSprite(*source);
  if (!copy) return nullptr;
  if (!AddSprite(copy)) {
    delete copy;
    return nullptr;
  }
  if (restart) copy->m_Elapsed = 0.0f;
  return copy;
}
