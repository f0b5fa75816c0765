/*
 * Draws the frame's billboards in batches on a Direct3D 9 device. PrepareDraw collects each
 * visible billboard's draw entries into the shared batch and grows the screen, world and index
 * buffers to the counted needs. It has each entry's share write its vertices and index ranges,
 * records the screen rectangle of pre-transformed parts, and sorts the entries by depth.
 * DrawPrepared turns the sorted entries into part draws for one pass, gives each a state id,
 * groups them with BB_BatchDraws, rewrites the index buffer batch by batch and issues one indexed
 * draw per batch. BBDrawState remembers what the device holds so that repeated setters skip device
 * calls, and on End gives back what it found; BBScopeGuard pairs each phase's Begin and End.
 */
#include "sprite/bbdraw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/dxerr.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "sprite/billboard_texture_cache.h"

namespace {

// AddRef comes before Release, so setting a slot to the object it already holds never drops that
// object's last reference in between.
template <typename T>
void Swap(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Source and destination blend factors of one blend level; SetBlendLevel indexes kBlendLevels with
// BBPartDraw::blendLevel, so the valid levels are 0 to kBBBlendLevels - 1.
struct BlendRow {
  DWORD src, dest;
};
const BlendRow kBlendLevels[kBBBlendLevels] = {
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  // 0 alpha blend (opaque pass)
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  // 1 alpha blend
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE},          // 2 added to the picture
    {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},      // 3 darkens by the source colour
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  // 4 alpha blend (opaque pass)
    {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},     // 5 source times the inverted picture
};

// States read back and restored around the drawing but not set.
const D3DRENDERSTATETYPE kSavedStates[4] = {D3DRS_FOGCOLOR, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHAREF};
// States set for the drawing and restored afterwards.
const struct {
  D3DRENDERSTATETYPE state;
  DWORD value;
} kFixedStates[9] = {
    {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_ZENABLE, TRUE},    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_DITHERENABLE, FALSE},    {D3DRS_SPECULARENABLE, FALSE}, {D3DRS_LIGHTING, FALSE},
    {D3DRS_DEPTHBIAS, 0},           {D3DRS_SLOPESCALEDEPTHBIAS, 0}, {D3DRS_CULLMODE, D3DCULL_NONE},
};
// Stage 0 multiplies the texture by the vertex diffuse in both colour and alpha; stage 1 is
// disabled, so only stage 0 takes part.
const struct {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE type;
  DWORD value;
} kFixedStageStates[8] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

// The pixels pre-transformed vertices can cover: their rectangle and a pixel around it.
BBPartBounds ScreenBounds(const BBScreenVertex* v, uint32_t count) {
  // With no vertices the bounds stay unknown, and Overlap treats unknown bounds as touching every
  // other draw.
  BBPartBounds b;
  if (count == 0) return b;
  float l = v[0].x, t = v[0].y, r = v[0].x, bt = v[0].y;
  for (uint32_t i = 1; i < count; ++i) {
    l = std::min(l, v[i].x);
    r = std::max(r, v[i].x);
    t = std::min(t, v[i].y);
    bt = std::max(bt, v[i].y);
  }
  // A NaN or infinite coordinate also leaves the bounds unknown, so such a part keeps its order
  // against every other draw.
  if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(bt)) return b;
  b.known = true;
  // Example: vertices with x from 10 to 20 give left 9 and right 21, so parts that only meet at an
  // edge pixel still count as overlapping.
  b.left = l - 1;
  b.top = t - 1;
  b.right = r + 1;
  b.bottom = bt + 1;
  return b;
}

// Unknown bounds on either side count as overlap, so parts of world vertices, whose bounds are
// never known, never move past another draw. The comparisons use <=, so rectangles that share only
// an edge overlap.
bool Overlap(const BBPartBounds& a, const BBPartBounds& b) {
  if (!a.known || !b.known) return true;
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Once either side is unknown the union stays unknown, so a batch holding one world-vertex draw
// blocks every later draw from moving past it.
void Unite(BBPartBounds* a, const BBPartBounds& b) {
  if (!a->known || !b.known) {
    a->known = false;
    return;
  }
  a->left = std::min(a->left, b.left);
  a->top = std::min(a->top, b.top);
  a->right = std::max(a->right, b.right);
  a->bottom = std::max(a->bottom, b.bottom);
}

// How far back a draw looks for a batch of its state: enough for the parts of a row of sprites
// between two of the same state, and a bound on the work per draw.
constexpr size_t kBatchLookBack = 64;
// The vertex span 16-bit indices address.
constexpr uint32_t kIndexSpan = 65536;
// How many of the latest states a part draw is compared with for an equal one.
constexpr uint32_t kStateLookBack = 16;

}  // namespace

// Each draw walks back over at most kBatchLookBack of the latest batches. It joins the first one
// of its state whose vertex span together with its own fits in kIndexSpan, and stops at the first
// batch whose bounds overlap its own. A draw that joins nothing opens a new batch at the end. Work
// per draw is therefore bounded by 64 batch checks.
void BB_BatchDraws(const BBBatchInput* draws, uint32_t count, std::vector<BBBatch>* batches,
                   std::vector<uint32_t>* next) {
  batches->clear();
  // UINT32_MAX marks the last draw of a batch; every draw starts out as the end of its chain.
  next->assign(count, UINT32_MAX);
  for (uint32_t i = 0; i < count; ++i) {
    const BBBatchInput& d = draws[i];
    BBBatch* join = nullptr;
    // Back through the batches: the latest of the draw's state it may join, unless a batch it
    // shares a pixel with stands in between (the draw may not move ahead of that one).
    for (size_t k = batches->size(), looked = 0; k-- > 0 && looked < kBatchLookBack; ++looked) {
      BBBatch& b = (*batches)[k];
      // Example: a batch spanning vertices [0, 100) and a draw spanning [65000, 65500) give 65500
      // - 0 <= 65536, so they join. A draw spanning [65500, 65700) gives 65700 and does not join,
      // and the walk goes on to the overlap test.
      if (b.state == d.state && std::max(b.vertexHi, d.vertexHi) - std::min(b.vertexLo, d.vertexLo) <= kIndexSpan) {
        join = &b;
        break;
      }
      if (Overlap(b.bounds, d.bounds)) break;
    }
    if (!join) {
      // Count starts at 0 here and is raised to 1 below, the same step a joining draw takes.
      batches->push_back(BBBatch{d.state, i, i, 0, d.vertexLo, d.vertexHi, d.bounds});
      join = &batches->back();
    } else {
      (*next)[join->last] = i;
      join->last = i;
      join->vertexLo = std::min(join->vertexLo, d.vertexLo);
      join->vertexHi = std::max(join->vertexHi, d.vertexHi);
      Unite(&join->bounds, d.bounds);
    }
    ++join->count;
  }
}

// ---------------------------------------------------------------------------------------
// Buffers

BBVertexBuffer::~BBVertexBuffer() {
  // Release refuses while the lock count is positive, so the count is cleared first to make sure
  // the device buffer is let go.
  m_LockCount = 0;
  Release();
}

// Locks nest: only the first call locks the device buffer, and later calls return the same pointer
// and raise the count. resetCount zeroes the used count even when the buffer is already locked.
// Discard is asked for only on a buffer created dynamic, since D3DLOCK_DISCARD is only valid on
// dynamic usage.
void* BBVertexBuffer::Lock(bool resetCount, bool discard) {
  if (resetCount) m_Used = 0;
  if (m_LockCount > 0) {
    ++m_LockCount;
    return m_LockPointer;
  }
  if (!m_Resource) return nullptr;
  void* p = nullptr;
  // Offset 0 and size 0 lock the whole buffer.
  if (FAILED(m_Resource->Lock(0, 0, &p, discard && m_Dynamic ? D3DLOCK_DISCARD : 0)) || !p) return nullptr;
  m_LockPointer = p;
  ++m_LockCount;
  return p;
}

// A negative usedCount keeps the current count. Returns false while outer locks remain, and true
// once the device buffer is unlocked or when nothing was locked.
bool BBVertexBuffer::Unlock(int32_t usedCount) {
  if (usedCount >= 0) m_Used = usedCount;
  if (!m_Resource || m_LockCount <= 0) return true;
  if (--m_LockCount > 0) return false;
  m_Resource->Unlock();
  m_LockPointer = nullptr;
  return true;
}

// Refuses while locked and keeps the resource; after it succeeds the buffer has capacity 0 until
// Grow runs again.
bool BBVertexBuffer::Release() {
  if (m_LockCount > 0) return false;
  if (m_Resource) m_Resource->Release();
  m_Resource = nullptr;
  m_Capacity = 0;
  m_Dynamic = 0;
  return true;
}

// Capacity is counted in elements and the contents are not kept. Example: 1064 screen vertices of
// 32 bytes need 34048 bytes. A dynamic write-only buffer in system memory is tried first, then a
// managed one, which is marked not dynamic and so never gets discard locks. The old resource is
// released only after a new one exists, so a failure leaves the old buffer in place.
bool BBDynamicVertexBuffer::Grow(int32_t capacity) {
  if (m_LockCount > 0) return false;
  // Any other capacity, smaller ones included, creates a new buffer.
  if (capacity == m_Capacity) return true;
  if (capacity < 1) return Release();
  IDirect3DDevice9* d = D3D_GetDevice();
  if (!d) return false;
  IDirect3DVertexBuffer9* vb = nullptr;
  UINT bytes = (UINT)capacity * (UINT)m_ElementSize;
  uint8_t dynamic = 1;
  if (FAILED(d->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, m_FVF, D3DPOOL_SYSTEMMEM, &vb, nullptr))) {
    vb = nullptr;
    dynamic = 0;
    if (FAILED(d->CreateVertexBuffer(bytes, 0, m_FVF, D3DPOOL_MANAGED, &vb, nullptr))) return false;
  }
  if (m_Resource) m_Resource->Release();
  m_Resource = vb;
  m_Capacity = capacity;
  m_Dynamic = dynamic;
  return true;
}

BBIndexBuffer::~BBIndexBuffer() {
  m_LockCount = 0;
  Release();
}

// Works like BBVertexBuffer::Lock: nested calls share the first lock's pointer, and discard
// applies only to a dynamic buffer.
void* BBIndexBuffer::Lock(bool resetCount, bool discard) {
  if (resetCount) m_Used = 0;
  if (m_LockCount > 0) {
    ++m_LockCount;
    return m_LockPointer;
  }
  if (!m_Resource) return nullptr;
  void* p = nullptr;
  if (FAILED(m_Resource->Lock(0, 0, &p, discard && m_Dynamic ? D3DLOCK_DISCARD : 0)) || !p) return nullptr;
  m_LockPointer = p;
  ++m_LockCount;
  return p;
}

// Returns false while outer locks remain; a negative usedCount keeps the count.
bool BBIndexBuffer::Unlock(int32_t usedCount) {
  if (usedCount >= 0) m_Used = usedCount;
  if (!m_Resource || m_LockCount <= 0) return true;
  if (--m_LockCount > 0) return false;
  m_Resource->Unlock();
  m_LockPointer = nullptr;
  return true;
}

bool BBIndexBuffer::Release() {
  if (m_LockCount > 0) return false;
  if (m_Resource) m_Resource->Release();
  m_Resource = nullptr;
  m_Capacity = 0;
  m_Dynamic = 0;
  return true;
}

// Indices are 16-bit, so m_ElementSize is 2 and a capacity of 300 indices takes 600 bytes. As with
// vertices, the managed fallback is marked not dynamic and the old buffer goes only after the new
// one is made.
bool BBDynamicIndexBuffer::Grow(int32_t capacity) {
  if (m_LockCount > 0) return false;
  if (capacity == m_Capacity) return true;
  if (capacity < 1) return Release();
  IDirect3DDevice9* d = D3D_GetDevice();
  if (!d) return false;
  IDirect3DIndexBuffer9* ib = nullptr;
  UINT bytes = (UINT)capacity * (UINT)m_ElementSize;
  uint8_t dynamic = 1;
  if (FAILED(d->CreateIndexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib,
                                  nullptr))) {
    ib = nullptr;
    dynamic = 0;
    if (FAILED(d->CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr))) return false;
  }
  if (m_Resource) m_Resource->Release();
  m_Resource = ib;
  m_Capacity = capacity;
  m_Dynamic = dynamic;
  return true;
}

// ---------------------------------------------------------------------------------------
// Batch

BBDrawBatch::BBDrawBatch(BBControl_Body* o) : owner(o) {}

// Ends a batch that is still open before starting again. The stats, which PrepareDraw reads once
// the entries are collected, start at zero each frame. translucent stays 0 unless SetTranslucent
// is called during collection, which picks the far-to-near sort.
bool BBDrawBatch::Begin() {
  if (open) End();
  open = 1;
  translucent = 0;
  std::memset(stats, 0, sizeof stats);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  if (g_D3DApplication) g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  renderParam.Capture();
  // Used when the render target or its description cannot be read.
  clientSize[0] = 800;
  clientSize[1] = 600;
  IDirect3DSurface9* target = nullptr;
  if (SUCCEEDED(D3D_GetRenderTarget(&target)) && target) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(target->GetDesc(&desc))) {
      clientSize[0] = (int32_t)desc.Width;
      clientSize[1] = (int32_t)desc.Height;
    }
    // The reference taken on the target is given back once its size is read.
    target->Release();
  }
  fog.Read();
  return true;
}

void BBDrawBatch::End() {
  open = 0;
  // The fog state counts as unread until the next Begin reads it again.
  fog.valid = 0;
}

// Each Release refuses while its buffer is locked.
void BBDrawBatch::ReleaseBuffers() {
  screenVertices.Release();
  worldVertices.Release();
  indices.Release();
}

// ---------------------------------------------------------------------------------------
// Write context

bool BBWriteContext::Begin() {
  // Clearing m_Invalid here is what lets PrepareDraw succeed: it invalidates the context first, so
  // a frame that returns before the write guard begins leaves it invalid. Clearing m_PlanesBuilt
  // makes GetPlanes rebuild its offsets from this frame's camera.
  if (m_Open) End();
  m_Open = 1;
  m_Invalid = 0;
  m_PlanesBuilt = 0;
  ComputeViewRotation(&m_ViewRotation, &m_InverseViewRotation);
  return true;
}

bool BBWriteContext::End() {
  if (!m_Open) return false;
  m_Open = 0;
  return true;
}

// The offsets are built once per Begin, turned about Y by the camera's yaw. Example: eye (0, 0,
// -10) and target (0, 0, 0) give d = (0, 0, -10), atan2(-10, 0) = -pi/2 and yaw 0. The offsets
// then stay unturned: the vertical plane is z = p.z, facing the camera, and the horizontal plane
// is y = p.y.
D3DXPLANE* BBWriteContext::GetPlanes(D3DXPLANE* out, Billboard* billboard, const D3DXVECTOR3& point, bool twoPlanes,
                                     bool swap) {
  if (!m_PlanesBuilt) {
    D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1);
    if (g_D3DApplication) g_D3DApplication->GetCamera(&eye, &at, nullptr);
    D3DXVECTOR3 d = eye - at;
    float yaw = -std::atan2(d.z, d.x) - D3DX_PI / 2;
    D3DXMATRIX r;
    D3DXMatrixRotationY(&r, yaw);
    const D3DXVECTOR3 vertical[2] = {D3DXVECTOR3(100, -100, 0), D3DXVECTOR3(100, 100, 0)};
    const D3DXVECTOR3 horizontal[2] = {D3DXVECTOR3(0, 0, -100), D3DXVECTOR3(100, 0, 100)};
    for (int i = 0; i < 2; ++i) {
      D3DXVec3TransformCoord(&m_Vertical[i], &vertical[i], &r);
      D3DXVec3TransformCoord(&m_Horizontal[i], &horizontal[i], &r);
    }
    m_PlanesBuilt = 1;
  }
  D3DXVECTOR3 p;
  // The point is moved by the billboard's matrix before the planes are laid through it.
  D3DXVec3TransformCoord(&p, &point, &billboard->GetMatrix());
  const D3DXVECTOR3* first = swap ? m_Horizontal : m_Vertical;
  const D3DXVECTOR3* second = swap ? m_Vertical : m_Horizontal;
  D3DXVECTOR3 a = p + first[0], b = p + first[1];
  D3DXPlaneFromPoints(&out[0], &p, &a, &b);
  // With twoPlanes, out must have room for two planes.
  if (twoPlanes) {
    a = p + second[0];
    b = p + second[1];
    D3DXPlaneFromPoints(&out[1], &p, &a, &b);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Draw state

BBDeviceState& BBDeviceState::operator=(const BBDeviceState& o) {
  // The self-assignment test keeps Swap from running on the members' own objects. The three COM
  // members go through the setters, so each copy holds its own references.
  if (this == &o) return *this;
  offset = o.offset;
  stride = o.stride;
  fvf = o.fvf;
  renderParam = o.renderParam;
  SetTexture(o.texture);
  SetIndexBuffer(o.indexBuffer);
  SetVertexBuffer(o.vertexBuffer);
  return *this;
}

// Each setter takes a reference on the new object and releases the old one; passing nullptr only
// releases.
void BBDeviceState::SetTexture(IDirect3DBaseTexture9* t) { Swap(texture, t); }
void BBDeviceState::SetIndexBuffer(IDirect3DIndexBuffer9* ib) { Swap(indexBuffer, ib); }
void BBDeviceState::SetVertexBuffer(IDirect3DVertexBuffer9* vb) { Swap(vertexBuffer, vb); }

void BBDeviceState::ReleaseAll() {
  SetTexture(nullptr);
  SetIndexBuffer(nullptr);
  SetVertexBuffer(nullptr);
}

// Level 6 lies outside the table, so the first SetBlendLevel of a pass always reaches the device.
// The device's texture, stream 0, indices and FVF are read into m_Device; the setters take this
// object's own reference, and the one each Get call returned is then released. m_Restore copies
// them together with the render parameters the batch captured in its Begin, so End restores the
// transforms as they were when the batch began.
bool BBDrawState::Begin() {
  if (m_Open) End();
  m_Open = 1;
  m_CurrentLevel = 6;
  IDirect3DDevice9* d = D3D_GetDevice();
  m_Device.ReleaseAll();
  m_Device.renderParam.Capture();
  if (d) {
    IDirect3DBaseTexture9* t = nullptr;
    if (SUCCEEDED(d->GetTexture(0, &t))) {
      m_Device.SetTexture(t);
      if (t) t->Release();
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    UINT offset = 0, stride = 0;
    if (SUCCEEDED(d->GetStreamSource(0, &vb, &offset, &stride))) {
      m_Device.SetVertexBuffer(vb);
      m_Device.offset = offset;
      m_Device.stride = stride;
      if (vb) vb->Release();
    }
    IDirect3DIndexBuffer9* ib = nullptr;
    if (SUCCEEDED(d->GetIndices(&ib))) {
      m_Device.SetIndexBuffer(ib);
      if (ib) ib->Release();
    }
    DWORD fvf = 0;
    if (SUCCEEDED(d->GetFVF(&fvf))) m_Device.fvf = fvf;
  }
  // Report when the references held on the device's objects change between passes.
  const int32_t refs[3] = {GetComRefCount(m_Device.texture) == -2 ? -1 : GetComRefCount(m_Device.texture),
                           GetComRefCount(m_Device.vertexBuffer) == -2 ? -1 : GetComRefCount(m_Device.vertexBuffer),
                           GetComRefCount(m_Device.indexBuffer) == -2 ? -1 : GetComRefCount(m_Device.indexBuffer)};
  // A count that keeps changing (the battle's passes alternate between a texture of the
  // scene and none, every frame) would fill the log without end: after a few lines of a kind
  // one more says that its further changes are not logged.
  static const char* const kLines[3] = {"texture: refer change %d", "vertex:  refer change %d",
                                        "index:   refer change %d"};
  static const char* const kLastLines[3] = {"texture: refer changes go on; further changes are not logged",
                                            "vertex:  refer changes go on; further changes are not logged",
                                            "index:   refer changes go on; further changes are not logged"};
  // Example with kBBRefChangeLines = 8: the first 8 changes of a kind are logged with their
  // counts, the 9th writes the closing line, and later ones write nothing. m_RefLines stops at 9,
  // while m_LoggedRefs still follows every change.
  for (int i = 0; i < 3; ++i)
    if (refs[i] != m_LoggedRefs[i]) {
      if (m_RefLines[i] < kBBRefChangeLines) {
        WriteLog(kLines[i], refs[i]);
      } else if (m_RefLines[i] == kBBRefChangeLines) {
        WriteLog("%s", kLastLines[i]);
      }
      if (m_RefLines[i] <= kBBRefChangeLines) ++m_RefLines[i];
      m_LoggedRefs[i] = refs[i];
    }
  // Assignment goes through BBDeviceState::operator=, so m_Restore holds references of its own.
  m_Restore = m_Device;
  m_Restore.renderParam = m_Batch->renderParam;
  return true;
}

// Does nothing unless open. The transforms come back through this object's setters, which compare
// against m_Device and skip unchanged values. The stream, indices, texture and FVF are set on the
// device directly, and then both state copies drop their references.
void BBDrawState::End() {
  if (!m_Open) return;
  SetBlendLevel(0);
  BBRenderParam& r = m_Restore.renderParam;
  SetView(*r.GetView());
  SetWorld(*r.GetWorld());
  SetProjection(*r.GetProjection());
  SetViewport(*r.GetViewport());
  if (IDirect3DDevice9* d = D3D_GetDevice()) {
    d->SetFVF(m_Restore.fvf);
    d->SetStreamSource(0, m_Restore.vertexBuffer, m_Restore.offset, m_Restore.stride);
    d->SetIndices(m_Restore.indexBuffer);
    d->SetTexture(0, m_Restore.texture);
  }
  m_Restore.ReleaseAll();
  m_Device.ReleaseAll();
  m_Open = 0;
}

bool BBDrawState::SetLevelMask(uint32_t mask) {
  if (!m_Open) return false;
  m_LevelMask = mask;
  return true;
}

// The device is told only when the render parameters' setter answers true.
bool BBDrawState::SetViewport(const D3DVIEWPORT9& viewport) {
  if (!m_Open) return false;
  if (m_Device.renderParam.SetViewport(viewport))
    if (IDirect3DDevice9* d = D3D_GetDevice()) d->SetViewport(&viewport);
  return true;
}

bool BBDrawState::SetProjection(const D3DXMATRIX& m) {
  if (!m_Open) return false;
  if (m_Device.renderParam.SetProjection(m) && g_D3DApplication) g_D3DApplication->SetTransform(D3DTS_PROJECTION, &m);
  return true;
}

bool BBDrawState::SetView(const D3DXMATRIX& m) {
  if (!m_Open) return false;
  if (m_Device.renderParam.SetView(m) && g_D3DApplication) g_D3DApplication->SetTransform(D3DTS_VIEW, &m);
  return true;
}

bool BBDrawState::SetWorld(const D3DXMATRIX& m) {
  if (!m_Open) return false;
  const D3DXMATRIX* w = m_Device.renderParam.GetWorld();
  // Skipped only when the world bit is clear, the stored matrix's _11 is not NaN and the bytes
  // match; a stored world with a NaN _11 is always sent again.
  if (!(m_Dirty & DIRTY_WORLD) && !std::isnan(w->_11) && std::memcmp(w, &m, sizeof m) == 0) return true;
  m_Dirty &= (uint8_t)~DIRTY_WORLD;
  m_Device.renderParam.SetWorld(m);
  if (g_D3DApplication) g_D3DApplication->SetTransform(D3DTS_WORLD, &m);
  return true;
}

bool BBDrawState::SetWorldIdentity() {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return SetWorld(identity);
}

bool BBDrawState::SetTexture(IDirect3DBaseTexture9* texture) {
  if (!m_Open) return false;
  // m_Dirty starts with every bit set, so the first call of each setter after construction reaches
  // the device whatever it already holds.
  if ((m_Dirty & DIRTY_TEXTURE) || m_Device.texture != texture) {
    m_Dirty &= (uint8_t)~DIRTY_TEXTURE;
    m_Device.SetTexture(texture);
    if (IDirect3DDevice9* d = D3D_GetDevice()) d->SetTexture(0, texture);
  }
  return true;
}

bool BBDrawState::SetIndices(IDirect3DIndexBuffer9* ib) {
  if (!m_Open) return false;
  if ((m_Dirty & DIRTY_INDICES) || m_Device.indexBuffer != ib) {
    m_Dirty &= (uint8_t)~DIRTY_INDICES;
    m_Device.SetIndexBuffer(ib);
    if (IDirect3DDevice9* d = D3D_GetDevice()) d->SetIndices(ib);
  }
  return true;
}

bool BBDrawState::SetStream(IDirect3DVertexBuffer9* vb, uint32_t offset, uint32_t stride, uint32_t fvf) {
  if (!m_Open) return false;
  // Any difference in buffer, offset, stride or FVF resends both the FVF and the stream source,
  // FVF first.
  if ((m_Dirty & DIRTY_STREAM) || m_Device.vertexBuffer != vb || m_Device.offset != offset || m_Device.stride != stride ||
      m_Device.fvf != fvf) {
    m_Dirty &= (uint8_t)~DIRTY_STREAM;
    IDirect3DDevice9* d = D3D_GetDevice();
    m_Device.fvf = fvf;
    if (d) d->SetFVF(fvf);
    m_Device.SetVertexBuffer(vb);
    m_Device.offset = offset;
    m_Device.stride = stride;
    if (d) d->SetStreamSource(0, vb, offset, stride);
  }
  return true;
}

bool BBDrawState::SetBlendLevel(int32_t level) {
  // An out-of-range level is refused with false and leaves the device unchanged.
  if (!m_Open || level < 0 || level >= kBBBlendLevels) return false;
  if ((m_Dirty & DIRTY_BLEND) || level != m_CurrentLevel) {
    m_Dirty &= (uint8_t)~DIRTY_BLEND;
    m_CurrentLevel = level;
    if (IDirect3DDevice9* d = D3D_GetDevice()) {
      // Blending is enabled again on every change, not only the two factors.
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_SRCBLEND, kBlendLevels[level].src);
      d->SetRenderState(D3DRS_DESTBLEND, kBlendLevels[level].dest);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The manager's drawing

bool BBControl_Body::DrawAll(uint32_t levelMask, int32_t renderNo) {
  // Entries are collected for renderNo alone, so drawing passes 0 and filters nothing further.
  if (!PrepareDraw(renderNo)) return false;
  return DrawPrepared(levelMask, 0);
}

bool BBControl_Body::PrepareDraw(int32_t renderNo) {
  BillboardTextureCache::Instance()->Tick();
  // Stays invalid unless the write guard below begins. An early return (no billboards, no entries)
  // therefore makes DrawPrepared draw nothing and answer false.
  m_Write.Invalidate();
  BBScopeGuard<BBDrawBatch> batchGuard(m_Batch);
  if (m_Billboards.empty()) return true;
  m_Batch.entries.clear();
  if (m_Batch.entries.capacity() < 8 * m_Billboards.size()) m_Batch.entries.reserve(8 * m_Billboards.size() + 64);
  // The walk runs over a copy, because visibility filtering and entry collection may change the
  // registered billboards; m_ChangeCount shows when that happened.
  m_DrawWalk.assign(m_Billboards.begin(), m_Billboards.end());
  const uint32_t changes = m_ChangeCount;
  for (Billboard* b : m_DrawWalk) {
    // After a change only the billboards still registered are touched.
    if (m_ChangeCount != changes && !IsBillboardRegistered(b)) continue;
    if (!b || !b->GetCore()) continue;
    if (renderNo != 0 && b->GetRenderNo() != renderNo) continue;
    const bool visible = b->FilterVisible(b->IsFlag0());
    // Checked again because FilterVisible itself may have unregistered the billboard.
    if (m_ChangeCount != changes && !IsBillboardRegistered(b)) continue;
    if (visible && b->GetCore()) b->GetCore()->AppendDraw(&m_Batch);
  }
  if (m_Batch.entries.empty()) return true;
  m_Batch.sortList.clear();
  m_Batch.ranges.clear();
  if (m_Batch.sortList.capacity() < m_Batch.entries.size()) m_Batch.sortList.reserve(m_Batch.entries.size() + 64);
  if (m_Batch.ranges.capacity() < m_Batch.stats[BB_STAT_PARTS]) m_Batch.ranges.reserve(m_Batch.stats[BB_STAT_PARTS] + 64);
  // Each buffer grows to the counted need plus 64 spare elements; a failed growth returns false
  // with the context still invalid.
  if (m_Batch.screenVertices.GetCapacity() < (int32_t)m_Batch.stats[BB_STAT_SCREEN] &&
      !m_Batch.screenVertices.Grow((int32_t)m_Batch.stats[BB_STAT_SCREEN] + 64))
    return false;
  if (m_Batch.worldVertices.GetCapacity() < (int32_t)m_Batch.stats[BB_STAT_WORLD] &&
      !m_Batch.worldVertices.Grow((int32_t)m_Batch.stats[BB_STAT_WORLD] + 64))
    return false;
  if (m_Batch.indices.GetCapacity() < (int32_t)m_Batch.stats[BB_STAT_INDICES] &&
      !m_Batch.indices.Grow((int32_t)m_Batch.stats[BB_STAT_INDICES] + 64))
    return false;

  BBScopeGuard<BBWriteContext> writeGuard(m_Write);
  m_Batch.rangeBounds.clear();
  // The screen pointer is kept to read back the vertices just written. Locks reset the used counts
  // so that writers start at element 0.
  const BBScreenVertex* screen = static_cast<const BBScreenVertex*>(m_Batch.screenVertices.Lock(true, true));
  m_Batch.worldVertices.Lock(true, true);
  m_Batch.indices.Lock(true, true);
  for (BBDrawEntry& e : m_Batch.entries) {
    // An entry whose write fails is left out of the sort and of every pass.
    if (!e.share->WriteEntry(&e, &m_Write)) continue;
    m_Batch.sortList.push_back(&e);
    // Where the parts of pre-transformed vertices fall (read back from the buffer as just
    // written), for the batching of the passes.
    m_Batch.rangeBounds.resize(m_Batch.ranges.size());
    if (e.vertexBuffer != &m_Batch.screenVertices || !screen) continue;
    for (uint32_t r = e.firstRange; r < e.firstRange + e.rangeCount && r < m_Batch.ranges.size(); ++r)
      m_Batch.rangeBounds[r] = ScreenBounds(screen + m_Batch.ranges[r].baseVertex, m_Batch.ranges[r].vertexCount);
  }
  m_Batch.rangeBounds.resize(m_Batch.ranges.size());
  // Unlock(-1) keeps the used counts the writers left.
  m_Batch.screenVertices.Unlock(-1);
  m_Batch.worldVertices.Unlock(-1);
  m_Batch.indices.Unlock(-1);

  std::vector<BBDrawEntry*>& list = m_Batch.sortList;
  if (list.size() >= 2) {
    // Keys map each depth into 0 to 2^32 - 1 between the smallest and largest depth. Example: lo
    // 0.2, hi 0.6 and depth 0.4 give r = 0.5 and a key of about 2147483647.
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (BBDrawEntry* e : list) {
      lo = std::min(lo, e->depth);
      hi = std::max(hi, e->depth);
    }
    // When all depths are equal, nothing is sorted and the entries keep their collection order.
    if (hi > lo) {
      const double span = (double)hi - (double)lo;
      for (BBDrawEntry* e : list) {
        double d = e->depth > 0 ? (e->depth < 1 ? (double)e->depth : 1.0) : 0.0;
        // Clamped so that the conversion is defined whatever the depths (NaN sorts as 0).
        double r = (d - (double)lo) / span;
        r = r > 0 ? (r < 1 ? r : 1.0) : 0.0;
        e->sortKey = (uint32_t)(r * 4294967295.0);
      }
      // Translucent frames draw larger keys first; the stable sort keeps equal keys in collection
      // order.
      if (m_Batch.translucent)
        std::stable_sort(list.begin(), list.end(), [](const BBDrawEntry* a, const BBDrawEntry* b) { return a->sortKey > b->sortKey; });
      else
        std::stable_sort(list.begin(), list.end(), [](const BBDrawEntry* a, const BBDrawEntry* b) { return a->sortKey < b->sortKey; });
    }
  }
  // False when any entry's write invalidated the context.
  return !m_Write.IsInvalid();
}

bool BBControl_Body::DrawPrepared(uint32_t levelMask, int32_t renderNo) {
  // A zero mask draws nothing; the answer still reports whether preparation succeeded.
  if (m_Write.IsInvalid() || levelMask == 0) return !m_Write.IsInvalid();
  // The guard's Begin reads what the device holds, and its End at return gives it back.
  BBScopeGuard<BBDrawState> stateGuard(m_DrawState);
  m_DrawState.SetLevelMask(levelMask);
  IDirect3DDevice9* d = D3D_GetDevice();
  if (!d) return true;
  D3DMATERIAL9 material{};
  material.Ambient = {1, 1, 1, 1};
  d->SetMaterial(&material);
  if (m_Batch.sortList.empty()) return true;
  DWORD saved[4], fixed[9], stages[8];
  // Saved states are restored at the end in the reverse order they were changed.
  for (int i = 0; i < 4; ++i) d->GetRenderState(kSavedStates[i], &saved[i]);
  for (int i = 0; i < 9; ++i) {
    d->GetRenderState(kFixedStates[i].state, &fixed[i]);
    d->SetRenderState(kFixedStates[i].state, kFixedStates[i].value);
  }
  for (int i = 0; i < 8; ++i) {
    d->GetTextureStageState(kFixedStageStates[i].stage, kFixedStageStates[i].type, &stages[i]);
    d->SetTextureStageState(kFixedStageStates[i].stage, kFixedStageStates[i].type, kFixedStageStates[i].value);
  }
  DWORD alphaRef = 0;
  d->GetRenderState(D3DRS_ALPHAREF, &alphaRef);

  // The pass's part draws in drawing order, each with an id of its states.
  std::vector<BBPartDraw>& draws = m_Batch.partDraws;
  draws.clear();
  for (BBDrawEntry* e : m_Batch.sortList) {
    if (renderNo != 0 && e->billboard->GetRenderNo() != renderNo) continue;
    // Each entry appends its part draws for the levels in the mask, with the alpha reference the
    // device held.
    e->share->CollectDraws(e, m_DrawState.GetLevelMask(), alphaRef, &draws);
  }
  std::vector<BBBatchInput>& inputs = m_Batch.batchInputs;
  std::vector<uint32_t>& stateOf = m_Batch.stateOf;
  inputs.clear();
  stateOf.clear();
  for (uint32_t i = 0; i < draws.size(); ++i) {
    const BBPartDraw& p = draws[i];
    // The latest states are looked at, a few (parts with world matrices of their own can each
    // be a state of their own); a state not found among them gets a new id, which at worst
    // keeps two draws of equal states apart.
    uint32_t state = UINT32_MAX;
    for (uint32_t k = (uint32_t)stateOf.size(), looked = 0; k-- > 0 && looked < kStateLookBack; ++looked) {
      const BBPartDraw& q = draws[stateOf[k]];
      if (q.vertexBuffer == p.vertexBuffer && q.texture == p.texture && q.blendLevel == p.blendLevel &&
          q.alphaRef == p.alphaRef && q.world == p.world &&
          (!p.world || std::memcmp(&q.worldMatrix, &p.worldMatrix, sizeof p.worldMatrix) == 0)) {
        state = k;
        break;
      }
    }
    if (state == UINT32_MAX) {
      state = (uint32_t)stateOf.size();
      stateOf.push_back(i);
    }
    const BBIndexRange& r = m_Batch.ranges[p.range];
    // The input's vertex span is [baseVertex, baseVertex + vertexCount) of the part's range.
    inputs.push_back(BBBatchInput{state, r.baseVertex, r.baseVertex + r.vertexCount, m_Batch.rangeBounds[p.range]});
  }
  BB_BatchDraws(inputs.data(), (uint32_t)inputs.size(), &m_Batch.batches, &m_Batch.batchNext);

  // The batches' indices, relative to each batch's first vertex, replace the parts' own.
  uint16_t* out = static_cast<uint16_t*>(m_Batch.indices.Lock(true, true));
  int32_t written = 0;
  bool fits = out != nullptr;
  for (const BBBatch& b : m_Batch.batches) {
    for (uint32_t i = b.first; fits && i != UINT32_MAX; i = m_Batch.batchNext[i]) {
      const BBIndexRange& r = m_Batch.ranges[draws[i].range];
      const int32_t n = (int32_t)r.triangleCount * 3;
      // A range without a pattern, or one that would pass the buffer's capacity, stops the
      // writing; with fits false no batch of the pass is drawn.
      if (!r.pattern || written + n > m_Batch.indices.GetCapacity()) {
        fits = false;
        break;
      }
      const uint32_t offset = r.baseVertex - b.vertexLo;
      for (int32_t k = 0; k < n; ++k) out[written + k] = (uint16_t)(r.pattern[k] + offset);
      written += n;
    }
  }
  m_Batch.indices.Unlock(written);

  int32_t start = 0;
  DWORD currentRef = alphaRef;
  for (const BBBatch& b : m_Batch.batches) {
    if (!fits) break;
    // All draws of a batch share one state id, so the first draw's states stand for the whole
    // batch.
    const BBPartDraw& p = draws[b.first];
    if (p.world)
      m_DrawState.SetWorld(p.worldMatrix);
    else
      m_DrawState.SetWorldIdentity();
    m_DrawState.SetStream(p.vertexBuffer->GetResource(), 0, (uint32_t)p.vertexBuffer->GetElementSize(),
                          p.vertexBuffer->GetFVF());
    m_DrawState.SetIndices(m_Batch.indices.GetResource());
    if (p.alphaRef != currentRef) {
      d->SetRenderState(D3DRS_ALPHAREF, p.alphaRef);
      currentRef = p.alphaRef;
    }
    m_DrawState.SetBlendLevel(p.blendLevel);
    m_DrawState.SetTexture(p.texture);
    uint32_t triangles = 0;
    for (uint32_t i = b.first; i != UINT32_MAX; i = m_Batch.batchNext[i]) triangles += m_Batch.ranges[draws[i].range].triangleCount;
    // The batch's indices follow those of the batches before it, so start advances by 3 per
    // triangle drawn.
    HRESULT hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, (INT)b.vertexLo, 0, b.vertexHi - b.vertexLo, (UINT)start,
                                         triangles);
    if (FAILED(hr)) WriteLog("%s", DXGetErrorString9A(hr));
    start += (int32_t)triangles * 3;
  }
  // The alpha reference read before the pass comes back only when a batch changed it.
  if (currentRef != alphaRef) d->SetRenderState(D3DRS_ALPHAREF, alphaRef);
  for (int i = 7; i >= 0; --i) d->SetTextureStageState(kFixedStageStates[i].stage, kFixedStageStates[i].type, stages[i]);
  for (int i = 8; i >= 0; --i) d->SetRenderState(kFixedStates[i].state, fixed[i]);
  for (int i = 3; i >= 0; --i) d->SetRenderState(kSavedStates[i], saved[i]);
  return true;
}
