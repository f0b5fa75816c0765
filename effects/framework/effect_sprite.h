// Effect sprites: self-animating textured quads. An effect fills a descriptor, builds a sprite,
// gives it tracks for its position, size, rotation, colour, alpha and texture rectangle, and
// hands it to the sprite batch of its layer (AddSprite / AddSpriteWithTexture,
// sprite_batch.h), which owns it from then on, updates it and draws it with the others of its
// layer in few draw calls. A sprite ends when its elapsed time reaches its lifetime.
//
// Variants: CEffectSprite faces the camera at its projected position; CScreenSprite stands in
// screen pixels; CFlatSprite lies in its own XZ plane in the world; CTriangleSprite is one
// world-space triangle; CTrailSprite leaves still copies of itself behind as it moves.
#pragma once
#include <cstdint>

#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class D3DTexture;
struct EffectVertex;

// The 13-word sprite descriptor.
struct EffectSpriteDesc {
  D3DXVECTOR3 position{0, 0, 0};  // world units (screen pixels and depth for CScreenSprite)
  D3DXVECTOR2 size{0, 0};         // half width and half height
  D3DXVECTOR2 pivot{0, 0};        // the point of the quad at the position: -1 left/top .. 1 right/bottom
  float rotation = 0.0f;          // radians in the screen plane
  uint32_t color = 0;             // ARGB
  EffectRect rect;                // texture rectangle
};

// A descriptor with the pivot at the centre, and one with every field given.
EffectSpriteDesc MakeSpriteDesc(const D3DXVECTOR3& position, const D3DXVECTOR2& size, float rotation, uint32_t color,
                                const EffectRect& rect);
EffectSpriteDesc MakeSpriteDesc(const D3DXVECTOR3& position, const D3DXVECTOR2& size, const D3DXVECTOR2& pivot,
                                float rotation, uint32_t color, const EffectRect& rect);

// The whole texture.
inline EffectRect FullTextureRect() { return EffectRect(0.0f, 0.0f, 1.0f, 1.0f); }

// Sprite flags.
constexpr uint32_t kEffectSpriteNew = 1u;
constexpr uint32_t kEffectSpriteUpdated = 2u;

class CEffectSprite {
 public:
  CEffectSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer);
  // Releases the texture.
  virtual ~CEffectSprite();
  CEffectSprite& operator=(const CEffectSprite&) = delete;

  // Evaluates the tracks at the elapsed time; false once the lifetime is over.
  virtual bool Update(float dt);
  // Draws the sprite on its own (the batches never call it).
  virtual bool Draw();
  // Writes the sprite's screen-space vertices (0 or 4) from the frame's snapshot.
  virtual uint32_t WriteVertices(EffectVertex* out);

  // Fields, in order.
  uint32_t m_ListIndex = 0;
  int32_t m_Layer = 0;
  EffectSpriteDesc m_Init;  // the tracks' start values
  float m_Lifetime = 0.0f;
  float m_InitAlpha = 0.0f;  // the descriptor colour's alpha / 255
  uint32_t m_Flags = kEffectSpriteNew;
  float m_Elapsed = 0.0f;
  D3DTexture* m_pTexture = nullptr;
  uint8_t m_DepthTest = 0;  // 1: drawn with the depth test
  EffectSpriteDesc m_Cur;   // the current values
  EffectTrack<D3DXVECTOR3> m_PositionTrack;
  EffectTrack<D3DXVECTOR2> m_SizeTrack;
  EffectTrack<float> m_RotationTrack;
  EffectTrack<D3DXCOLOR> m_ColorTrack;
  EffectTrack<float> m_AlphaTrack;
  EffectTrack<EffectRect> m_RectTrack;

 protected:
  // A copy of every field, with one more reference on the texture (CopySprite).
  CEffectSprite(const CEffectSprite& other);
  friend CEffectSprite* CopySprite(const CEffectSprite* source, bool restart);
};

// A quad in screen pixels: position x, y in pixels, z the depth value; rhw 1, no fog.
class CScreenSprite : public CEffectSprite {
 public:
  using CEffectSprite::CEffectSprite;
  uint32_t WriteVertices(EffectVertex* out) override;
};

// A quad lying in its own XZ plane at the position, world-sized, turned by the rotation about
// its normal and, with the orient flag, stood on the axis.
class CFlatSprite : public CEffectSprite {
 public:
  CFlatSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer);
  uint32_t WriteVertices(EffectVertex* out) override;
  // The placement of the sprite's plane: translation to the position, with the rotation about
  // the axis and the turn of +Y onto the axis as the flags and rotation ask.
  void GetWorld(D3DXMATRIX* out) const;

  uint8_t m_Orient = 0;
  D3DXVECTOR3 m_Axis{0.0f, 1.0f, 0.0f};

 protected:
  CFlatSprite(const CFlatSprite& other) = default;
  friend CFlatSprite* CopyFlatSprite(const CFlatSprite* source, bool restart);
};

// One world-space triangle: three corners in the sprite's own space, placed like a flat sprite;
// each corner has its colour (its alpha scaled by the sprite's) and its texture offset from the
// rectangle's top-left corner.
class CTriangleSprite : public CFlatSprite {
 public:
  CTriangleSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer);
  uint32_t WriteVertices(EffectVertex* out) override;
  bool Draw() override;

  D3DXVECTOR3 m_Corners[3]{};
  D3DXVECTOR2 m_TexOffsets[3]{};
  uint32_t m_CornerColors[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

// A camera-facing sprite that leaves still copies of itself behind: at every emission interval
// of its elapsed time it emits one plain CEffectSprite (its fields and tracks, the position
// track emptied) at its current position, living for the copy lifetime. Copies never emit.
class CTrailSprite : public CEffectSprite {
 public:
  CTrailSprite(const EffectSpriteDesc& desc, float lifetime, int32_t layer);
  bool Update(float dt) override;
  void Emit();

  float m_EmitInterval = 0.1f;
  float m_CopyLifetime = 0.0f;  // the sprite's own lifetime at construction
};

// A copy of the sprite as a plain CEffectSprite (a trail sprite's copy does not trail), added
// to its batch; with restart its elapsed time starts at 0. Null when it cannot be made or
// added.
CEffectSprite* CopySprite(const CEffectSprite* source, bool restart);
// The same for a flat sprite, which stays flat.
CFlatSprite* CopyFlatSprite(const CFlatSprite* source, bool restart);
