/*
 * Keeps one CSpriteBatch task per drawing layer in a file-level table; AddSprite makes a batch on
 * demand and the batch's destructor clears its entry. Every batch writes into the same static
 * vertex array and draws through the same static quad index list, which the first batch built
 * fills once. Update advances sprites, deletes the finished ones and frees their slots. Draw then
 * walks the slots in order, gathering quads until the texture, the depth flag or the room changes,
 * and Flush sends each run as one indexed draw.
 */
#include "effects/framework/sprite_batch.h"

#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_table.h"
#include "effects/framework/state_guard.h"
#include "platform/d3dx9/image.h"

namespace {

EffectVertex VertexArray[kEffectBatchVertices];
// Only the first entry is set here and the rest start at zero. Since a filled list begins with
// index 0, the 0xFFFF in entry 0 marks the list as not yet filled.
uint16_t QuadIndices[kEffectBatchQuads * 6] = {0xFFFF};
CSpriteBatch* Batches[kEffectDrawLayerCount] = {};

void FillQuadIndices() {
  for (uint32_t i = 0; i < kEffectBatchQuads; ++i) {
    const uint16_t base = (uint16_t)(4 * i);
    uint16_t* q = &QuadIndices[6 * i];
    // Two triangles per quad share the edge 4i+1 to 4i+2: for quad 2 the six entries are 8, 9, 10,
    // 10, 9, 11.
    q[0] = base, q[1] = (uint16_t)(base + 1), q[2] = (uint16_t)(base + 2);
    q[3] = (uint16_t)(base + 2), q[4] = (uint16_t)(base + 1), q[5] = (uint16_t)(base + 3);
  }
}

// An endless effect on layer 1 keeps its batch alive while sprites come and go; since layer 1
// sprites always take new slots, the emptied ones are squeezed out once they are the greater
// part, keeping the order of the rest.
constexpr size_t kCompactAbove = 1024;

}  // namespace

EffectVertex* GetEffectVertexArray() { return VertexArray; }
const uint16_t* GetEffectQuadIndices() { return QuadIndices; }

CSpriteBatch* GetEffectSpriteBatch(int32_t layer) {
  return layer >= 0 && layer < kEffectDrawLayerCount ? Batches[layer] : nullptr;
}

CSpriteBatch::CSpriteBatch(int32_t layer) : CEffectTask(layer), m_BatchLayer(layer) {
  if (QuadIndices[0] == 0xFFFF) FillQuadIndices();
}

CSpriteBatch::~CSpriteBatch() {
  for (CEffectSprite* sprite : m_Slots) delete sprite;
  m_Slots.clear();
  m_FreeIndices.clear();
  // The table entry is cleared only while it still names this batch, so an entry that names
  // another batch is left alone.
  if (GetEffectSpriteBatch(m_BatchLayer) == this) Batches[m_BatchLayer] = nullptr;
}

void CSpriteBatch::Add(CEffectSprite* sprite) {
  // A reused slot held null, so writing the sprite into it and dropping its free index keeps the
  // slot count minus the free count equal to the live sprites.
  if (m_BatchLayer != kEffectLayerOverlay && !m_FreeIndices.empty()) {
    sprite->m_ListIndex = m_FreeIndices.back();
    m_FreeIndices.pop_back();
    m_Slots[sprite->m_ListIndex] = sprite;
  } else {
    sprite->m_ListIndex = (uint32_t)m_Slots.size();
    m_Slots.push_back(sprite);
  }
}

bool CSpriteBatch::Update(float dt) {
  // Sprites added during the walk (trails, copies) are visited in it: the size is read again at
  // every step.
  for (size_t i = 0; i < m_Slots.size(); ++i) {
    CEffectSprite* sprite = m_Slots[i];
    if (!sprite) continue;
    float step = dt;
    // A sprite added since the last update, including one added during this walk, takes its first
    // update with a step of 0, so its age starts at 0.
    if (sprite->m_Flags & kEffectSpriteNew) {
      sprite->m_Flags &= ~kEffectSpriteNew;
      step = 0.0f;
    }
    sprite->m_Flags |= kEffectSpriteUpdated;
    sprite->m_Elapsed += step;
    if (!sprite->Update(step)) {
      // The slot is nulled and its index queued before the sprite is deleted, so SpriteCount drops
      // by one and a later Add can reuse the slot.
      m_Slots[i] = nullptr;
      m_FreeIndices.push_back((uint32_t)i);
      delete sprite;
    }
  }
  if (m_BatchLayer == kEffectLayerOverlay) Compact();
  return HasSprites();
}

void CSpriteBatch::Compact() {
  // Both tests must pass: 3000 slots with 1600 free shrink to the 1400 live sprites, while 1000
  // free never compact, whatever the slot count.
  if (m_FreeIndices.size() <= kCompactAbove || m_FreeIndices.size() * 2 <= m_Slots.size()) return;
  size_t kept = 0;
  for (CEffectSprite* sprite : m_Slots) {
    if (!sprite) continue;
    // Each kept sprite's m_ListIndex is rewritten to its new slot, so it keeps naming its place in
    // m_Slots.
    sprite->m_ListIndex = (uint32_t)kept;
    m_Slots[kept++] = sprite;
  }
  m_Slots.resize(kept);
  m_FreeIndices.clear();
}

void CSpriteBatch::Flush() {
  if (m_PendingVertices == 0) return;
  IDirect3DDevice9* device = D3D_GetDevice();
  g_D3DApplication->D3D_SetTexture(0, m_pCurrentTexture);
  m_pDepthGuard->Set(m_CurrentDepth);
  // Each quad is four vertices and two triangles, so the primitive count is half the vertex count:
  // 12 pending vertices draw 6 triangles. The depth guard's Set switches z-enable for this run
  // only, and the guard gives back the device's value when Draw returns.
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, m_PendingVertices, m_PendingVertices / 2, QuadIndices,
                                 D3DFMT_INDEX16, VertexArray, sizeof(EffectVertex));
  m_PendingVertices = 0;
}

bool CSpriteBatch::Draw() {
  // HasSprites ensures at least one occupied slot, which the search for the first sprite below
  // relies on.
  if (!HasSprites()) return true;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return true;
  // These guards hold the device's wrap modes and depth setting and restore them when Draw leaves.
  // m_pDepthGuard lets Flush reach the depth guard while it lives.
  EffectStateGuard addressU, addressV, depth;
  addressU.BeginSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  addressV.BeginSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  depth.BeginRenderState(D3DRS_ZENABLE, 0);
  m_pDepthGuard = &depth;
  m_PendingVertices = 0;
  device->SetFVF(kEffectVertexFvf);

  size_t first = 0;
  while (first < m_Slots.size() && !m_Slots[first]) ++first;
  // The first occupied slot seeds the run state, so the first sprite drawn does not trigger an
  // empty flush.
  m_pCurrentTexture = m_Slots[first]->m_pTexture;
  m_CurrentDepth = m_Slots[first]->m_DepthTest;
  for (size_t i = first; i < m_Slots.size(); ++i) {
    CEffectSprite* sprite = m_Slots[i];
    if (!sprite) continue;
    if (sprite->m_Flags & kEffectSpriteNew) {
      // Added after this frame's update: drawn from the next frame on.
      sprite->m_Flags &= ~kEffectSpriteNew;
      continue;
    }
    // A sprite that has not been through this batch's Update yet is skipped.
    if (!(sprite->m_Flags & kEffectSpriteUpdated)) continue;
    if (sprite->m_pTexture != m_pCurrentTexture || sprite->m_DepthTest != m_CurrentDepth ||
        m_PendingVertices + 4 > kEffectBatchVertices) {
      Flush();
      m_pCurrentTexture = sprite->m_pTexture;
      m_CurrentDepth = sprite->m_DepthTest;
    }
    m_PendingVertices += sprite->WriteVertices(&VertexArray[m_PendingVertices]);
  }
  Flush();
  m_pDepthGuard = nullptr;
  m_pCurrentTexture = nullptr;
  return true;
}

CEffectSprite* AddSprite(CEffectSprite* sprite) {
  if (!sprite || sprite->m_Layer < 0 || sprite->m_Layer >= kEffectDrawLayerCount) return nullptr;
  CSpriteBatch*& batch = Batches[sprite->m_Layer];
  if (!batch) {
    batch = new (std::nothrow) CSpriteBatch(sprite->m_Layer);
    if (!batch) return nullptr;
  }
  batch->Add(sprite);
  return sprite;
}

CEffectSprite* AddSpriteWithTexture(const char* textureName, CEffectSprite* sprite) {
  if (!AddSprite(sprite)) return nullptr;
  // The texture is loaded only after adoption, and the sprite is returned whatever
  // LoadEffectTexture does.
  LoadEffectTexture(&sprite->m_pTexture, textureName, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE);
  return sprite;
}
