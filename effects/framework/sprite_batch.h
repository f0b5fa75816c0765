// Sprite batches: one effect task per drawing layer (0 to 5) that owns the effect sprites of
// that layer, updates them, deletes the ones whose lifetime is over, and draws them as
// pre-transformed screen-space quads written into one shared vertex array. Sprites are drawn in
// runs that share their texture and depth flag; a run is one indexed draw of at most 1024
// vertices (256 quads). A batch ends (and is deleted) when its last sprite is gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/framework/effect_task.h"

class CEffectSprite;
class D3DTexture;

// The vertex of batched sprites: XYZRHW | DIFFUSE | SPECULAR | TEX1, 32 bytes. The specular
// colour is 0; its alpha carries the vertex fog factor.
struct EffectVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(EffectVertex) == 32, "effect vertices are 32 bytes");

constexpr uint32_t kEffectVertexFvf = 0x1C4;
constexpr uint32_t kEffectBatchVertices = 1024;
constexpr uint32_t kEffectBatchQuads = kEffectBatchVertices / 4;

// The shared storage of every batch.
EffectVertex* GetEffectVertexArray();
// 256 quads of six 16-bit indices: quad i is 4i, 4i+1, 4i+2, 4i+2, 4i+1, 4i+3. Its first entry
// holds 0xFFFF until the first batch is built.
const uint16_t* GetEffectQuadIndices();

class CSpriteBatch : public CEffectTask {
 public:
  explicit CSpriteBatch(int32_t layer);
  // Deletes every sprite left.
  ~CSpriteBatch() override;

  // Updates every sprite, sprites added during the walk included; deletes the ones that end.
  // False once the batch holds no sprite.
  bool Update(float dt) override;
  // Draws the updated sprites in runs of one texture and depth flag; new sprites only lose
  // their new bit.
  bool Draw() override;

  // Adopts the sprite: layer 1 sprites always take a new slot at the end (drawn in creation
  // order), the others the slot freed last.
  void Add(CEffectSprite* sprite);
  bool HasSprites() const { return !m_Slots.empty() && m_Slots.size() != m_FreeIndices.size(); }
  size_t SpriteCount() const { return m_Slots.size() - m_FreeIndices.size(); }
  // The sprite in a slot (null for a free slot or past the end).
  CEffectSprite* SpriteAt(size_t slot) const { return slot < m_Slots.size() ? m_Slots[slot] : nullptr; }
  size_t SlotCount() const { return m_Slots.size(); }

 private:
  void Flush();
  void Compact();

  std::vector<CEffectSprite*> m_Slots;
  std::vector<uint32_t> m_FreeIndices;
  int32_t m_BatchLayer;
  uint8_t m_CurrentDepth = 0;
  D3DTexture* m_pCurrentTexture = nullptr;
  uint32_t m_PendingVertices = 0;
  class EffectStateGuard* m_pDepthGuard = nullptr;
};

// The batch of a layer (0 to 5), null when the layer has none.
CSpriteBatch* GetEffectSpriteBatch(int32_t layer);

// Hands the sprite to the batch of its layer (made when there is none). Null for a null sprite,
// a layer outside 0 to 5, or a batch that cannot be made; the sprite is then not adopted.
CEffectSprite* AddSprite(CEffectSprite* sprite);
// AddSprite, then the texture of that name ("bmp\effect\<name>.png") into the sprite.
CEffectSprite* AddSpriteWithTexture(const char* textureName, CEffectSprite* sprite);
// AddSpriteWithTexture for a sprite just made (or not) with new (std::nothrow): null stays
// null, and a sprite that cannot be adopted is deleted. Answers the sprite with its own type.
template <class Sprite>
Sprite* AdoptSprite(const char* textureName, Sprite* sprite) {
  if (!sprite) return nullptr;
  if (!AddSpriteWithTexture(textureName, sprite)) {
    delete sprite;
    return nullptr;
  }
  return sprite;
}
