// Batched billboard drawing: all billboards of a frame are collected into draw entries, written
// into three shared dynamic buffers (screen vertices, world vertices, 16-bit indices), sorted
// by depth and drawn per pass with a fixed set of render states and a cache that skips device
// calls which would change nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/math.h"
#include "sprite/bbrender_param.h"

class BBControl_Body;
class Billboard;
class BillboardCore;
class BillboardShare;
class BillboardTextureSet;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DBaseTexture9;

// Vertex formats of the buffers.
constexpr uint32_t kBBWorldFVF = 0x1C2;   // x, y, z, diffuse, specular, u, v
constexpr uint32_t kBBScreenFVF = 0x1C4;  // x, y, z, rhw, diffuse, specular, u, v
// "refer change" lines of one kind (texture, vertex or index buffer) that the draw state writes
// before it says that further changes of that kind are not logged.
constexpr int32_t kBBRefChangeLines = 8;

struct BBWorldVertex {
  float x, y, z;
  uint32_t diffuse;
  uint32_t specular;  // fog factor in the alpha byte
  float u, v;
};
struct BBScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(BBWorldVertex) == 28 && sizeof(BBScreenVertex) == 32, "vertex layouts");

// Draw kinds of an entry.
enum : int32_t {
  BB_DRAW_DISABLED = 0,
  BB_DRAW_LOCAL_QUADS = 1,
  BB_DRAW_PROJECTED_QUADS = 2,
  BB_DRAW_PLANE_QUADS = 3,
  BB_DRAW_BENT_QUADS = 4,
  BB_DRAW_SCREEN_QUADS = 5,
};

// Blend levels drawn by a pass (bit L = level L).
enum : uint32_t {
  BB_LEVELS_OPAQUE = 0x11,
  BB_LEVELS_TRANSLUCENT = 0x2E,
  BB_LEVELS_ALL = 0x3F,
};

class BBVertexBuffer;

// One part's indices: relative to the part's first vertex (the base vertex of its draw), so
// that no frame is limited by what 16-bit indices can address.
struct BBIndexRange {
  uint32_t firstIndex;
  uint32_t triangleCount;
  uint32_t baseVertex;
  uint32_t vertexCount;
  const uint16_t* pattern;  // the part's triangleCount * 3 indices
};

// Where a part's pixels can fall on the target: a rectangle in pixels (a pixel of margin taken
// in), known for parts of pre-transformed vertices only.
struct BBPartBounds {
  bool known = false;
  float left = 0, top = 0, right = 0, bottom = 0;
};

// One part's draw as a pass issues it: the states it is drawn with and its index range.
struct BBPartDraw {
  BBVertexBuffer* vertexBuffer = nullptr;
  IDirect3DBaseTexture9* texture = nullptr;
  int32_t blendLevel = 0;  // the state row of kBlendLevels
  uint32_t alphaRef = 0;
  bool world = false;  // drawn with worldMatrix, else with the identity
  D3DXMATRIX worldMatrix;
  uint32_t range = 0;  // into the batch's ranges
};

// Batching of draws: consecutive draws of one state are drawn as one, and a draw moves ahead
// of draws it shares no pixel with to join an earlier one of its state. Every two draws that
// may touch a common pixel keep their order, so the picture is the one drawing them one by one
// gives, with far fewer state changes (each of which the software renderer pays dearly for).
struct BBBatchInput {
  uint32_t state;               // draws of equal state may be drawn as one
  uint32_t vertexLo, vertexHi;  // the vertices the draw uses, [lo, hi)
  BBPartBounds bounds;
};
struct BBBatch {
  uint32_t state;
  uint32_t first, last;  // draws, linked through the `next` list in drawing order
  uint32_t count;
  uint32_t vertexLo, vertexHi;
  BBPartBounds bounds;  // the union of the draws'
};
// Groups `count` draws into batches (drawn in the order of `batches`; a batch draws its members
// in their own order, found by following `next` from `first`). A batch's vertex span stays
// within what 16-bit indices address.
void BB_BatchDraws(const BBBatchInput* draws, uint32_t count, std::vector<BBBatch>* batches,
                   std::vector<uint32_t>* next);

struct BBDrawEntry {
  Billboard* billboard = nullptr;
  BillboardCore* core = nullptr;
  BillboardShare* share = nullptr;
  BillboardTextureSet* set = nullptr;
  int32_t kind = BB_DRAW_DISABLED;
  uint8_t world = 0;  // vertices in the world buffer, drawn with the per-part transform
  int32_t page = -1;
  uint8_t plain = 1;  // 0 for a glow copy
  float depth = 0;
  uint32_t sortKey = 0;
  D3DXMATRIX matrix;
  uint32_t firstRange = 0;
  uint32_t rangeCount = 0;
  BBVertexBuffer* vertexBuffer = nullptr;
};

// Buffer wrappers: a device buffer grown on demand (DYNAMIC | WRITEONLY in system memory,
// else managed), locked whole, with a count of the elements written this frame.
class BBVertexBuffer {
 public:
  BBVertexBuffer(int32_t elementSize, uint32_t fvf) : m_ElementSize(elementSize), m_FVF(fvf) {}
  virtual ~BBVertexBuffer();
  virtual bool Grow(int32_t capacity) = 0;
  virtual void* Lock(bool resetCount, bool discard);
  bool Unlock(int32_t usedCount);
  bool Release();
  int32_t GetUsedCount() const { return m_Used; }
  void SetUsedCount(int32_t n) { m_Used = n; }
  int32_t GetCapacity() const { return m_Capacity; }
  int32_t GetElementSize() const { return m_ElementSize; }
  uint32_t GetFVF() const { return m_FVF; }
  IDirect3DVertexBuffer9* GetResource() const { return m_Resource; }
  bool IsDynamic() const { return m_Dynamic != 0; }
  bool IsLocked() const { return m_LockCount > 0; }

 protected:
  IDirect3DVertexBuffer9* m_Resource = nullptr;
  int32_t m_Capacity = 0;
  int32_t m_ElementSize;
  void* m_LockPointer = nullptr;
  int32_t m_LockCount = 0;
  uint8_t m_Dynamic = 0;
  int32_t m_Used = 0;
  uint32_t m_FVF;
};

class BBDynamicVertexBuffer : public BBVertexBuffer {
 public:
  using BBVertexBuffer::BBVertexBuffer;
  bool Grow(int32_t capacity) override;
};

class BBIndexBuffer {
 public:
  BBIndexBuffer() = default;
  virtual ~BBIndexBuffer();
  virtual bool Grow(int32_t capacity) = 0;
  virtual void* Lock(bool resetCount, bool discard);
  bool Unlock(int32_t usedCount);
  bool Release();
  int32_t GetUsedCount() const { return m_Used; }
  void SetUsedCount(int32_t n) { m_Used = n; }
  int32_t GetCapacity() const { return m_Capacity; }
  IDirect3DIndexBuffer9* GetResource() const { return m_Resource; }
  bool IsDynamic() const { return m_Dynamic != 0; }

 protected:
  IDirect3DIndexBuffer9* m_Resource = nullptr;
  int32_t m_Capacity = 0;
  int32_t m_ElementSize = 2;
  void* m_LockPointer = nullptr;
  int32_t m_LockCount = 0;
  uint8_t m_Dynamic = 0;
  int32_t m_Used = 0;
};

class BBDynamicIndexBuffer : public BBIndexBuffer {
 public:
  bool Grow(int32_t capacity) override;
};

// Statistics of the collected entries: what their writing will need.
enum : int { BB_STAT_PARTS = 0, BB_STAT_SCREEN = 1, BB_STAT_WORLD = 2, BB_STAT_INDICES = 3 };

struct BBDrawBatch {
  explicit BBDrawBatch(BBControl_Body* owner);
  bool Begin();
  void End();
  void ReleaseBuffers();
  void SetTranslucent() { translucent = 1; }
  const BBFogState& GetFog() const { return fog; }
  const int32_t* GetClientSize() const { return clientSize; }
  BBRenderParam* GetRenderParam() { return &renderParam; }

  BBControl_Body* owner;
  std::vector<BBDrawEntry> entries;
  std::vector<BBDrawEntry*> sortList;
  std::vector<BBIndexRange> ranges;
  std::vector<BBPartBounds> rangeBounds;  // per range
  // A pass's draws and their batches (kept between frames for their capacity). The index
  // buffer holds the batches' indices once a pass draws.
  std::vector<BBPartDraw> partDraws;
  std::vector<BBBatchInput> batchInputs;
  std::vector<BBBatch> batches;
  std::vector<uint32_t> batchNext;
  std::vector<uint32_t> stateOf;  // the part draw whose states each batch state id names
  BBDynamicVertexBuffer screenVertices{32, kBBScreenFVF};
  BBDynamicVertexBuffer worldVertices{28, kBBWorldFVF};
  BBDynamicIndexBuffer indices;
  uint32_t stats[4] = {0, 0, 0, 0};
  uint8_t open = 0;
  uint8_t translucent = 1;
  int32_t clientSize[2] = {800, 600};
  BBFogState fog;
  BBRenderParam renderParam;
};

class BBWriteContext {
 public:
  BBWriteContext(BBControl_Body* owner, BBDrawBatch* batch) : m_Owner(owner), m_Batch(batch) {}
  bool Begin();
  bool End();
  void Invalidate() { m_Invalid = 1; }
  bool IsInvalid() const { return m_Invalid != 0; }
  // The plane (or two, the second into out[1]) through the point turned by the billboard's own
  // matrix, spanned by the vertical offsets (or the horizontal ones with swap).
  D3DXPLANE* GetPlanes(D3DXPLANE* out, Billboard* billboard, const D3DXVECTOR3& point, bool twoPlanes, bool swap);
  const D3DXMATRIX& GetViewRotation() const { return m_ViewRotation; }
  const D3DXMATRIX& GetInverseViewRotation() const { return m_InverseViewRotation; }
  BBDrawBatch* GetBatch() const { return m_Batch; }

 private:
  BBControl_Body* m_Owner;
  BBDrawBatch* m_Batch;
  uint8_t m_Open = 0;
  uint8_t m_Invalid = 1;
  D3DXMATRIX m_ViewRotation;
  D3DXMATRIX m_InverseViewRotation;
  uint8_t m_PlanesBuilt = 0;
  D3DXVECTOR3 m_Vertical[2];
  D3DXVECTOR3 m_Horizontal[2];
};

// What the device holds (or should get back) of the billboard drawing's states.
struct BBDeviceState {
  BBDeviceState() = default;
  ~BBDeviceState() { ReleaseAll(); }
  BBDeviceState(const BBDeviceState&) = delete;
  BBDeviceState& operator=(const BBDeviceState& other);
  void SetTexture(IDirect3DBaseTexture9* t);
  void SetIndexBuffer(IDirect3DIndexBuffer9* ib);
  void SetVertexBuffer(IDirect3DVertexBuffer9* vb);
  void ReleaseAll();

  uint32_t offset = 0xFFFFFFFFu;
  uint32_t stride = 0xFFFFFFFFu;
  uint32_t fvf = 0xFFFFFFFFu;
  BBRenderParam renderParam;
  IDirect3DBaseTexture9* texture = nullptr;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
};

class BBDrawState {
 public:
  BBDrawState(BBControl_Body* owner, BBDrawBatch* batch) : m_Owner(owner), m_Batch(batch) {}
  bool Begin();
  void End();
  bool SetLevelMask(uint32_t mask);
  uint32_t GetLevelMask() const { return m_LevelMask; }
  bool SetViewport(const D3DVIEWPORT9& viewport);
  bool SetProjection(const D3DXMATRIX& m);
  bool SetView(const D3DXMATRIX& m);
  bool SetWorld(const D3DXMATRIX& m);
  bool SetWorldIdentity();
  bool SetTexture(IDirect3DBaseTexture9* texture);
  bool SetIndices(IDirect3DIndexBuffer9* ib);
  bool SetStream(IDirect3DVertexBuffer9* vb, uint32_t offset, uint32_t stride, uint32_t fvf);
  bool SetBlendLevel(int32_t level);
  bool IsOpen() const { return m_Open != 0; }
  int32_t GetCurrentLevel() const { return m_CurrentLevel; }
  // Each kind may write its "refer change" lines again (the manager released everything).
  void RestartRefLines() { m_RefLines[0] = m_RefLines[1] = m_RefLines[2] = 0; }

 private:
  enum : uint8_t { DIRTY_WORLD = 1, DIRTY_TEXTURE = 2, DIRTY_INDICES = 4, DIRTY_STREAM = 8, DIRTY_BLEND = 16 };
  BBControl_Body* m_Owner;
  BBDrawBatch* m_Batch;
  uint8_t m_Open = 0;
  uint32_t m_LevelMask = 0;
  BBDeviceState m_Restore;
  BBDeviceState m_Device;
  int32_t m_CurrentLevel = 6;
  uint8_t m_Dirty = 0x1F;
  int32_t m_LoggedRefs[3] = {-1, -1, -1};
  int32_t m_RefLines[3] = {0, 0, 0};  // "refer change" lines written of each kind
};

// Begin on construction and, when that answered true, End on destruction.
template <typename T>
class BBScopeGuard {
 public:
  explicit BBScopeGuard(T& t) : m_T(t), m_Began(t.Begin()) {}
  ~BBScopeGuard() {
    if (m_Began) m_T.End();
  }
  bool Began() const { return m_Began; }

 private:
  T& m_T;
  bool m_Began;
};
