// Tweened sprites: effect tasks that each show one textured quad moving from a start key to an
// end key over a fixed lifetime. Position, half size, colour and texture rectangle each follow
// an easing of their own, evaluated at t = elapsed / lifetime. Many effects are chains of them:
// a spawn routine builds one sprite per stage from the effect's stage table, and every sprite
// spawns its successors from its own update, so there is no controlling task.
//
// CTweenSprite is the head every tweened-sprite class shares (CTweenSprite16, 17, 18, 29, 55,
// 74, 75 and the later ones); each class adds its stage code and its own update and draw rules.
// The sprites draw themselves at once, one quad per call, with pre-transformed vertices; they do
// not go through the sprite batches.
//
// Randomness: the chains draw from the C runtime's generator (Random, engine/log.h), which
// every chain's start reseeds with the calendar time in seconds (SeedRandomWithCalendarTime,
// engine/random.h); the blink and flicker of their draws take their numbers from it too.
#pragma once
#include <cstdint>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class D3DTexture;
struct EffectVertex;

// The 13 floats of a key: the quad's centre, its half extent, its colour (0 to 1) and its
// texture rectangle (uLeft, vTop, uRight, vBottom).
struct TweenKey {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  float halfWidth = 0.0f;
  float halfHeight = 0.0f;
  D3DXCOLOR colour{0.0f, 0.0f, 0.0f, 0.0f};
  EffectRect rect;
};
static_assert(sizeof(TweenKey) == 13 * sizeof(float), "a tween key is 13 floats");

// A key from a packed 0xAARRGGBB colour (each byte / 255).
TweenKey MakeTweenKey(const D3DXVECTOR3& position, float halfWidth, float halfHeight, uint32_t colour,
                      const EffectRect& rect);

// sin(pi t / 2), the third easing of the tweened sprites (EaseLinear and EaseSinPi are the
// other two, effect_track.h).
float EaseOutSine(float t);

// 0xAARRGGBB from four bytes, each taken modulo 256 (stage formulas may run a byte below 0).
constexpr uint32_t TweenArgb(int32_t a, int32_t r, int32_t g, int32_t b) {
  return ((uint32_t)(a & 0xFF) << 24) | ((uint32_t)(r & 0xFF) << 16) | ((uint32_t)(g & 0xFF) << 8) |
         (uint32_t)(b & 0xFF);
}

// The eight colours the sprite-chain effects pick from (R, G, B), and a palette colour packed
// with an alpha byte; the index is taken modulo 8.
struct TweenRgb {
  uint8_t r, g, b;
};
inline constexpr TweenRgb TweenPalette[8] = {{255, 100, 100}, {100, 100, 255}, {255, 255, 100}, {100, 255, 100},
                                             {255, 200, 200}, {100, 255, 255}, {255, 100, 255}, {200, 200, 255}};
uint32_t TweenPaletteColour(uint32_t index, uint32_t alpha);

// The colour premultiplied by its alpha, for the darkening layer: A = a 255, R = r a 255,
// G = g a 255, B = b a 255, each truncated toward zero and cut to its low byte.
uint32_t PremultiplyColour(const D3DXCOLOR& colour);

// The four vertices of a quad that faces the screen, in strip order (left top, right top, left
// bottom, right bottom), from the frame's snapshot (CD3DXInfo). Half extents are world units
// scaled by perspective, or pixels with pixelSize. An angle of exactly 0 leaves the quad
// upright; any other angle turns each corner offset by it and subtracts it from the centre, so
// the picture shows turned by the angle plus a half turn. With blink the alpha is 0 whenever the
// C runtime's generator draws an odd number; on the darkening layer (blendLayer 3) the colour
// is premultiplied. Points behind the viewer are not tested for. Always true.
bool WriteTweenQuad(EffectVertex out[4], const D3DXVECTOR3& position, float halfWidth, float halfHeight,
                    const D3DXCOLOR& colour, const EffectRect& rect, float angle, bool blink, bool pixelSize,
                    int32_t blendLayer);
// WriteTweenQuad drawn as one strip of two triangles; true.
bool DrawTweenQuad(const D3DXVECTOR3& position, float halfWidth, float halfHeight, const D3DXCOLOR& colour,
                   const EffectRect& rect, float angle, bool blink, bool pixelSize, int32_t blendLayer);
// A quad lying in the plane y = 0 of its own frame: corners (-w, 0, -h), (w, 0, -h), (-w, 0, h),
// (w, 0, h) turned about the up axis by the angle, then tilted so that up becomes the tilt
// direction (none for a zero direction), at the position. False, writing nothing usable, when a
// corner lies nearer than the near plane (clip-space z below 0). Colour rules as
// WriteTweenQuad, the fog factor per corner.
bool WriteTweenGroundQuad(EffectVertex out[4], const D3DXVECTOR3& position, float halfWidth, float halfHeight,
                          const D3DXCOLOR& colour, const EffectRect& rect, float angle, bool blink,
                          const D3DXVECTOR3& tilt, int32_t blendLayer);
// WriteTweenGroundQuad drawn; false when nothing was drawn. The flag is not used.
bool DrawTweenGroundQuad(const D3DXVECTOR3& position, float halfWidth, float halfHeight, const D3DXCOLOR& colour,
                         const EffectRect& rect, float angle, bool blink, bool unused, const D3DXVECTOR3& tilt,
                         int32_t blendLayer);

class CTweenSprite : public CEffectTask {
 public:
  // Registers the task on the layer; both keys copied, no texture, all four easings linear.
  CTweenSprite(float lifetime, const TweenKey& start, const TweenKey& end, int32_t layer);
  // Releases the texture list, then the texture.
  ~CTweenSprite() override;

  // Loads the effect picture "bmp\effect\<name>.png" under the FieldReduce divisor; false
  // (drawing untextured) when it cannot be loaded.
  bool LoadTexture(const char* name);

  // The keys at the sprite's age, t = elapsed / lifetime unclamped; the position channel is
  // eased at t x positionScale.
  TweenKey Evaluate(float positionScale = 1.0f) const;
  // Sets the texture on stage 0 (none when empty) and the pre-transformed vertex format.
  void BeginDraw() const;
  // The sprite at its age, turned by the angle: lying on the ground plane leaning toward x by
  // the tilt when `ground`, else facing the screen; true.
  bool DrawTurned(float angle, bool ground, float tilt, int32_t blendLayer) const;
  // sqrt(min(elapsed / lifetime, 1)): how far a sprite's turn has sped up.
  float TurnFactor() const;
  // The common lifetime rule of every class's update.
  bool IsAlive() const { return m_Elapsed < m_Lifetime; }

  float m_Lifetime;
  TweenKey m_Start;
  TweenKey m_End;
  D3DTexture* m_pTexture = nullptr;
  D3DXVECTOR3 m_Anchor{0.0f, 0.0f, 0.0f};  // the effect's fixed centre, handed from spawn to spawn
  EffectTable m_Textures;                  // pictures kept loaded for the whole effect
  EffectEase m_PositionEase = EaseLinear;
  EffectEase m_SizeEase = EaseLinear;
  EffectEase m_ColourEase = EaseLinear;
  EffectEase m_RectEase = EaseLinear;
};

// The quarters of a texture by index & 3: top-left, top-right, bottom-left, bottom-right; the
// chains pick one with rand () & 3, a top one with rand () & 1.
EffectRect TweenQuarter(uint32_t index);
// An offset of rand () % n - m on each axis, drawn for x, then y, then z.
D3DXVECTOR3 TweenOffset(int32_t n, int32_t m);
// A random grey-to-white level, (rand () % 9 + 1) x 0.1, for each of r, g and b in this order:
// the flicker of the chains' sprites.
void TweenFlicker(D3DXCOLOR* colour);

// The light flash most chains start with: fade-in 0.7 s, hold 0.7 s, fade-out 1.8 s at the
// point, with the packed colour and the radius.
void TweenLightFlash(const D3DXVECTOR3& at, uint32_t colour, float radius);
