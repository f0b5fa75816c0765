/*
 * Builds and draws the quads of tweened sprites, plus small random and colour helpers the sprite
 * chains share. A screen-facing quad projects only its centre and widens it in screen space. A
 * ground quad transforms each corner through its own world matrix. Both produce pre-transformed
 * vertices whose colours come from the same diffuse and fog helpers, and both are drawn on the
 * device as a two-triangle strip. CTweenSprite interpolates its two keys at its age in Evaluate,
 * and BeginDraw sets the texture and vertex format before its draw.
 */
#include "effects/tweened_sprites.h"

#include <algorithm>
#include <cmath>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_rotation.h"
#include "effects/framework/sprite_batch.h"
#include "effects/light_flash.h"
#include "engine/log.h"
#include "platform/d3dx9/image.h"

namespace {

constexpr float kHalfPi = 1.57079632679489662f;

float Lerp(float a, float b, float f) { return a + (b - a) * f; }

// The low byte of v x 255 truncated toward zero (0 for values beyond an integer).
uint32_t TruncatedByte(float v) {
  // Worked numbers: 0.5 gives 127.5, truncated to 127; 1.2 gives 306, whose low byte is 50; -0.01
  // gives -2.55, truncated to -2, whose low byte is 254.
  const float x = v * 255.0f;
  // NaN fails both comparisons, so it also yields 0.
  if (!(x > -9.0e18f && x < 9.0e18f)) return 0;
  return (uint32_t)((int64_t)x & 0xFF);
}

// The diffuse colour of a vertex: blinked out on odd draws, premultiplied on the darkening
// layer, then packed with clamping.
uint32_t QuadDiffuse(D3DXCOLOR colour, bool blink, int32_t blendLayer) {
  // The generator is drawn from only when blink is set, so a blinking sprite uses one number per
  // draw and shifts the sequence the chains see.
  if (blink && (Random(2) & 1) != 0) colour.a = 0.0f;
  // The premultiplied value is unpacked again so that the one packing below serves every layer.
  if (blendLayer == kEffectLayerDarken) colour = D3DXCOLOR((DWORD)PremultiplyColour(colour));
  return (DWORD)colour;
}

// The specular colour: 0, with the fog factor at the depth as its alpha while the snapshot has
// fog.
uint32_t QuadSpecular(float w) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  return info->IsFogValid() ? FogAlpha(0, w) : 0;
}

// A clip-space point on the screen: x, y in pixels, z the depth, rhw.
void ToScreen(const D3DXVECTOR4& c, EffectVertex* v) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  // Perspective divide: with a half width of 400, clip x = 2 at w = 4 lands at (0.5 + 1) x 400 =
  // 600 pixels; y is flipped so clip +1 is the top row.
  const float rhw = 1.0f / c.w;
  v->x = (c.x * rhw + 1.0f) * info->GetHalfWidth();
  v->y = (1.0f - c.y * rhw) * info->GetHalfHeight();
  v->z = c.z * rhw;
  v->rhw = rhw;
}

void QuadUV(const EffectRect& r, EffectVertex* out) {
  out[0].u = r.left, out[0].v = r.top;
  out[1].u = r.right, out[1].v = r.top;
  out[2].u = r.left, out[2].v = r.bottom;
  out[3].u = r.right, out[3].v = r.bottom;
}

bool DrawStrip(const EffectVertex* v) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return false;
  device->SetFVF(kEffectVertexFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(EffectVertex));
  return true;
}

}  // namespace

TweenKey MakeTweenKey(const D3DXVECTOR3& position, float halfWidth, float halfHeight, uint32_t colour,
                      const EffectRect& rect) {
  TweenKey key;
  key.position = position;
  key.halfWidth = halfWidth;
  key.halfHeight = halfHeight;
  key.colour = EffectColorFromArgb(colour);
  key.rect = rect;
  return key;
}

float EaseOutSine(float t) { return std::sin(kHalfPi * t); }

uint32_t TweenPaletteColour(uint32_t index, uint32_t alpha) {
  // The index wraps at 8, so index 9 picks entry 1, (100, 100, 255); TweenArgb cuts the alpha to
  // its low byte, so 300 becomes 44.
  const TweenRgb& c = TweenPalette[index & 7];
  return TweenArgb((int32_t)alpha, c.r, c.g, c.b);
}

uint32_t PremultiplyColour(const D3DXCOLOR& c) {
  // Example: (r, g, b, a) = (1, 0.5, 0, 0.5) packs to A 127, R 127, G 63, B 0.
  return (TruncatedByte(c.a) << 24) | (TruncatedByte(c.r * c.a) << 16) | (TruncatedByte(c.g * c.a) << 8) |
         TruncatedByte(c.b * c.a);
}

bool WriteTweenQuad(EffectVertex out[4], const D3DXVECTOR3& position, float halfWidth, float halfHeight,
                    const D3DXCOLOR& colour, const EffectRect& rect, float angle, bool blink, bool pixelSize,
                    int32_t blendLayer) {
  const CD3DXInfo* info = CD3DXInfo::Instance();
  D3DXVECTOR4 c;
  // Only the centre is projected; the corners are offset in screen space, which keeps the quad
  // facing the screen.
  D3DXVec3Transform(&c, &position, &info->GetViewProjection());
  EffectVertex centre{};
  ToScreen(c, &centre);
  float hx = halfWidth, hy = halfHeight;
  if (!pixelSize) {
    // World half extents shrink with distance through rhw; with pixelSize they stay raw pixels.
    hx *= info->GetPixelScale() * centre.rhw;
    hy *= info->GetPixelScale() * centre.rhw;
  }
  const float cx[4] = {-hx, hx, -hx, hx};
  const float cy[4] = {-hy, -hy, hy, hy};
  const uint32_t diffuse = QuadDiffuse(colour, blink, blendLayer);
  // One fog value, taken at the centre's depth, is shared by all four corners.
  const uint32_t specular = QuadSpecular(c.w);
  const float cosine = std::cos(angle), sine = std::sin(angle);
  for (int i = 0; i < 4; ++i) {
    out[i] = centre;
    // The turned formula also gives the upright corners at an angle of pi, where cosine is -1 and
    // sine is near 0.
    if (angle == 0.0f) {
      out[i].x += cx[i];
      out[i].y += cy[i];
    } else {
      out[i].x -= cx[i] * cosine - cy[i] * sine;
      out[i].y -= cx[i] * sine + cy[i] * cosine;
    }
    out[i].diffuse = diffuse;
    out[i].specular = specular;
  }
  QuadUV(rect, out);
  return true;
}

bool DrawTweenQuad(const D3DXVECTOR3& position, float halfWidth, float halfHeight, const D3DXCOLOR& colour,
                   const EffectRect& rect, float angle, bool blink, bool pixelSize, int32_t blendLayer) {
  EffectVertex v[4];
  WriteTweenQuad(v, position, halfWidth, halfHeight, colour, rect, angle, blink, pixelSize, blendLayer);
  DrawStrip(v);
  return true;
}

bool WriteTweenGroundQuad(EffectVertex out[4], const D3DXVECTOR3& position, float halfWidth, float halfHeight,
                          const D3DXCOLOR& colour, const EffectRect& rect, float angle, bool blink,
                          const D3DXVECTOR3& tilt, int32_t blendLayer) {
  D3DXMATRIX spin, lean, turn, world, m;
  // D3DX multiplies row vectors, so spin x lean turns about the up axis first and then leans; the
  // translation goes straight into the last row.
  D3DXMatrixRotationY(&spin, angle);
  D3DXMatrixIdentity(&lean);
  if (D3DXVec3Length(&tilt) > 0.0f) {
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &tilt);
    RotationBetween(&lean, D3DXVECTOR3(0.0f, 1.0f, 0.0f), direction);
  }
  D3DXMatrixMultiply(&turn, &spin, &lean);
  world = turn;
  world._41 = position.x;
  world._42 = position.y;
  world._43 = position.z;
  D3DXMatrixMultiply(&m, &world, &CD3DXInfo::Instance()->GetViewProjection());
  const D3DXVECTOR3 corners[4] = {D3DXVECTOR3(-halfWidth, 0.0f, -halfHeight), D3DXVECTOR3(halfWidth, 0.0f, -halfHeight),
                                  D3DXVECTOR3(-halfWidth, 0.0f, halfHeight), D3DXVECTOR3(halfWidth, 0.0f, halfHeight)};
  D3DXVECTOR4 clip[4];
  for (int i = 0; i < 4; ++i) {
    D3DXVec3Transform(&clip[i], &corners[i], &m);
    // A corner nearer than the near plane ends the call before out is touched.
    if (clip[i].z < 0.0f) return false;
  }
  const uint32_t diffuse = QuadDiffuse(colour, blink, blendLayer);
  for (int i = 0; i < 4; ++i) {
    ToScreen(clip[i], &out[i]);
    out[i].diffuse = diffuse;
    // Each corner's fog factor comes from that corner's own depth.
    out[i].specular = QuadSpecular(clip[i].w);
  }
  QuadUV(rect, out);
  return true;
}

bool DrawTweenGroundQuad(const D3DXVECTOR3& position, float halfWidth, float halfHeight, const D3DXCOLOR& colour,
                         const EffectRect& rect, float angle, bool blink, bool, const D3DXVECTOR3& tilt,
                         int32_t blendLayer) {
  EffectVertex v[4];
  if (!WriteTweenGroundQuad(v, position, halfWidth, halfHeight, colour, rect, angle, blink, tilt, blendLayer))
    return false;
  DrawStrip(v);
  return true;
}

// ---- CTweenSprite --------------------------------------------------------------------------

CTweenSprite::CTweenSprite(float lifetime, const TweenKey& start, const TweenKey& end, int32_t layer)
    : CEffectTask(layer, 0.0f, true), m_Lifetime(lifetime), m_Start(start), m_End(end) {}

CTweenSprite::~CTweenSprite() {
  m_Textures.ReleaseTextures();
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
}

bool CTweenSprite::LoadTexture(const char* name) {
  // Success needs both a succeeding HRESULT and a non-null texture.
  return SUCCEEDED(LoadEffectTextureReduced(&m_pTexture, name, true, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_FILTER_NONE)) &&
         m_pTexture != nullptr;
}

TweenKey CTweenSprite::Evaluate(float positionScale) const {
  const float t = m_Elapsed / m_Lifetime;
  // Only the position easing sees positionScale. With 2, it is fed 0.5 at a quarter of the
  // lifetime while the other three are fed 0.25.
  const float p = m_PositionEase(t * positionScale), s = m_SizeEase(t), c = m_ColourEase(t), r = m_RectEase(t);
  TweenKey k;
  k.position = D3DXVECTOR3(Lerp(m_Start.position.x, m_End.position.x, p), Lerp(m_Start.position.y, m_End.position.y, p),
                           Lerp(m_Start.position.z, m_End.position.z, p));
  k.halfWidth = Lerp(m_Start.halfWidth, m_End.halfWidth, s);
  k.halfHeight = Lerp(m_Start.halfHeight, m_End.halfHeight, s);
  k.colour = D3DXCOLOR(Lerp(m_Start.colour.r, m_End.colour.r, c), Lerp(m_Start.colour.g, m_End.colour.g, c),
                       Lerp(m_Start.colour.b, m_End.colour.b, c), Lerp(m_Start.colour.a, m_End.colour.a, c));
  k.rect = EffectRect(Lerp(m_Start.rect.left, m_End.rect.left, r), Lerp(m_Start.rect.top, m_End.rect.top, r),
                      Lerp(m_Start.rect.right, m_End.rect.right, r), Lerp(m_Start.rect.bottom, m_End.rect.bottom, r));
  return k;
}

void CTweenSprite::BeginDraw() const {
  if (g_D3DApplication) g_D3DApplication->D3D_SetTexture(0, m_pTexture);
  if (IDirect3DDevice9* device = D3D_GetDevice()) device->SetFVF(kEffectVertexFvf);
}

bool CTweenSprite::DrawTurned(float angle, bool ground, float tilt, int32_t blendLayer) const {
  const TweenKey k = Evaluate();
  BeginDraw();
  // The tilt becomes a lean toward +x. This branch reports true whether or not the ground quad was
  // drawn.
  if (ground) {
    DrawTweenGroundQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, angle, false, false,
                        D3DXVECTOR3(tilt, 0.0f, 0.0f), blendLayer);
    return true;
  }
  return DrawTweenQuad(k.position, k.halfWidth, k.halfHeight, k.colour, k.rect, angle, false, false, blendLayer);
}

// Example: at a quarter of the lifetime the factor is sqrt(0.25) = 0.5; from the end of the
// lifetime on it stays 1.
float CTweenSprite::TurnFactor() const { return std::sqrt(std::min(m_Elapsed / m_Lifetime, 1.0f)); }

void TweenLightFlash(const D3DXVECTOR3& at, uint32_t colour, float radius) {
  const D3DXCOLOR c = EffectColorFromArgb(colour);
  CreateLightFlash(0.7f, 0.7f, 1.8f, &at, &c, radius);
}

EffectRect TweenQuarter(uint32_t index) {
  // Bit 0 picks the right half and bit 1 the bottom half, so index 2 gives (0, 0.5, 0.5, 1).
  const float left = (index & 1) ? 0.5f : 0.0f;
  const float top = (index & 2) ? 0.5f : 0.0f;
  return EffectRect(left, top, left + 0.5f, top + 0.5f);
}

D3DXVECTOR3 TweenOffset(int32_t n, int32_t m) {
  // Separate statements fix the draw order x, y, z. Under the rand () % n rule, n = 20 and m = 10
  // put each axis in -10 to 9.
  const float x = (float)(Random(n) - m);
  const float y = (float)(Random(n) - m);
  const float z = (float)(Random(n) - m);
  return D3DXVECTOR3(x, y, z);
}

void TweenFlicker(D3DXCOLOR* colour) {
  // Each channel gets 0.1 to 0.9, never 0 or 1, and alpha is left unchanged.
  colour->r = (float)(Random(9) + 1) * 0.1f;
  colour->g = (float)(Random(9) + 1) * 0.1f;
  colour->b = (float)(Random(9) + 1) * 0.1f;
}
