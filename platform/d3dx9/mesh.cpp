// D3DX meshes: buffers, the mesh object, format conversion, adjacency, normals, bounding
// spheres, ray-triangle tests and skin information.
#include "platform/d3dx9/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/mesh_internal.h"

namespace d3dxmesh {

// ---- the vertex layout of a format ----------------------------------------------------------
FvfLayout Layout(DWORD fvf) {
  // Builds the byte offset of each vertex element in the fixed order position, normal, point size,
  // diffuse, specular, then texture sets. Example: XYZ|NORMAL|TEX1 with 2-float coordinates puts
  // the normal at 12 and tex[0] at 24, with a stride of 32.
  FvfLayout l;
  UINT at = 0;
  // The position kind decides posBytes: 12 for XYZ, 16 for the four-float and one-blend-weight
  // kinds, then 4 more per extra blend weight, up to 32 for XYZB5. Any other position bits make
  // the layout invalid.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: l.posKind = 0; break;
    case D3DFVF_XYZ: l.posKind = D3DFVF_XYZ; l.posBytes = 12; break;
    case D3DFVF_XYZRHW: l.posKind = D3DFVF_XYZRHW; l.posBytes = 16; break;
    case D3DFVF_XYZW: l.posKind = D3DFVF_XYZW; l.posBytes = 16; break;
    case D3DFVF_XYZB1: l.posKind = D3DFVF_XYZB1; l.posBytes = 16; break;
    case D3DFVF_XYZB2: l.posKind = D3DFVF_XYZB2; l.posBytes = 20; break;
    case D3DFVF_XYZB3: l.posKind = D3DFVF_XYZB3; l.posBytes = 24; break;
    case D3DFVF_XYZB4: l.posKind = D3DFVF_XYZB4; l.posBytes = 28; break;
    case D3DFVF_XYZB5: l.posKind = D3DFVF_XYZB5; l.posBytes = 32; break;
    default: l.valid = false; return l;
  }
  at = l.posBytes;
  if (fvf & D3DFVF_NORMAL) { l.normal = (int)at; at += 12; }
  if (fvf & D3DFVF_PSIZE) { l.psize = (int)at; at += 4; }
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = (int)at; at += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = (int)at; at += 4; }
  l.texCount = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // More than 8 texture sets can't be described, so the layout is marked invalid rather than
  // indexing past texFloats and tex.
  if (l.texCount > 8) {
    l.valid = false;
    return l;
  }
  for (int i = 0; i < l.texCount; ++i) {
    // Each set has a 2-bit size field starting at bit 16. The values 0, 1, 2 and 3 map to 2, 3, 4
    // and 1 floats, which is the Direct3D texture-format encoding.
    static const int kFloats[4] = {2, 3, 4, 1};
    l.texFloats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
    l.tex[i] = (int)at;
    at += 4u * (UINT)l.texFloats[i];
  }
  l.stride = at;
  return l;
}

// Copies the elements both layouts share into a zero-filled destination vertex. Elements present
// only in d stay zero, and those present only in s are dropped.
void ConvertVertex(const FvfLayout& s, const uint8_t* src, const FvfLayout& d, uint8_t* dst) {
  memset(dst, 0, d.stride);
  if (s.posKind && d.posKind) {
    // When the position kinds match, all position bytes are copied. When they differ, only x, y
    // and z are copied, so XYZB2 to XYZ keeps the point but drops the blend weights.
    memcpy(dst, src, s.posKind == d.posKind ? d.posBytes : 12);
  }
  if (s.normal >= 0 && d.normal >= 0) memcpy(dst + d.normal, src + s.normal, 12);
  if (s.psize >= 0 && d.psize >= 0) memcpy(dst + d.psize, src + s.psize, 4);
  if (s.diffuse >= 0 && d.diffuse >= 0) memcpy(dst + d.diffuse, src + s.diffuse, 4);
  if (s.specular >= 0 && d.specular >= 0) memcpy(dst + d.specular, src + s.specular, 4);
  // Texture sets pair by index and copy the smaller float count, so a 3-float set copied into a
  // 2-float slot keeps u and v.
  for (int i = 0; i < s.texCount && i < d.texCount; ++i)
    memcpy(dst + d.tex[i], src + s.tex[i], 4u * (UINT)std::min(s.texFloats[i], d.texFloats[i]));
}

// ---- buffers in memory ----------------------------------------------------------------------
class MemoryVertexBuffer : public IDirect3DVertexBuffer9 {
 public:
  // Vertex buffer held in a byte vector, used when a mesh has no device or no data. It reports the
  // system-memory pool and refuses to give out a device or any other interface.
  MemoryVertexBuffer(UINT length, DWORD fvf) : mem_(length, 0), fvf_(fvf) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1 for the creator. The destructor is private, so the last Release is the
  // only way to free the object.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (device) *device = nullptr;
    return D3DERR_INVALIDCALL;
  }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
    // A size of 0 locks from offset to the end. The sum is widened to size_t so that a large
    // offset plus size can't wrap past the check. Flags are ignored and Unlock does nothing, so
    // the returned pointer stays valid for the object's life.
    if (!data || offset > mem_.size() || (size && (size_t)offset + size > mem_.size())) return D3DERR_INVALIDCALL;
    *data = mem_.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override { return D3D_OK; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    d->Format = D3DFMT_VERTEXDATA;
    d->Type = D3DRTYPE_VERTEXBUFFER;
    d->Usage = 0;
    d->Pool = D3DPOOL_SYSTEMMEM;
    d->Size = (UINT)mem_.size();
    d->FVF = fvf_;
    return D3D_OK;
  }

 private:
  ~MemoryVertexBuffer() override = default;
  std::vector<uint8_t> mem_;
  DWORD fvf_;
  ULONG refs_ = 1;
};

// Works like the vertex buffer but reports 16-bit indices, which matches the faces * 6 bytes a
// mesh asks for.
class MemoryIndexBuffer : public IDirect3DIndexBuffer9 {
 public:
  explicit MemoryIndexBuffer(UINT length) : mem_(length, 0) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (device) *device = nullptr;
    return D3DERR_INVALIDCALL;
  }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
    if (!data || offset > mem_.size() || (size && (size_t)offset + size > mem_.size())) return D3DERR_INVALIDCALL;
    *data = mem_.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override { return D3D_OK; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    d->Format = D3DFMT_INDEX16;
    d->Type = D3DRTYPE_INDEXBUFFER;
    d->Usage = 0;
    d->Pool = D3DPOOL_SYSTEMMEM;
    d->Size = (UINT)mem_.size();
    return D3D_OK;
  }

 private:
  ~MemoryIndexBuffer() override = default;
  std::vector<uint8_t> mem_;
  ULONG refs_ = 1;
};

// Reference-counted, zero-filled byte block of fixed size.
class Buffer : public ID3DXBuffer {
 public:
  explicit Buffer(DWORD size) : mem_(size, 0) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  // An empty buffer yields null rather than a pointer into an empty vector.
  void* GetBufferPointer() override { return mem_.empty() ? nullptr : mem_.data(); }
  DWORD GetBufferSize() override { return (DWORD)mem_.size(); }

 private:
  ~Buffer() override = default;
  std::vector<uint8_t> mem_;
  ULONG refs_ = 1;
};

// ---- the mesh -------------------------------------------------------------------------------
class Mesh : public ID3DXMesh {
 public:
  // Holds a reference on the device for its own life, and attributes_ starts with id 0 for every
  // face. Init must run before any other method, because vb_ and ib_ start null.
  Mesh(IDirect3DDevice9* device, DWORD options, DWORD fvf, const FvfLayout& layout, DWORD faces, DWORD vertices)
      : device_(device), options_(options), fvf_(fvf), layout_(layout), faces_(faces), vertices_(vertices),
        attributes_(faces, 0) {
    if (device_) device_->AddRef();
  }

  HRESULT Init() {
    // Three 16-bit indices per face make 6 bytes per face. Both sizes fit a UINT because creation
    // caps vertices at 65535 and keeps faces * 6 below 2^31.
    UINT vbytes = layout_.stride * vertices_;
    UINT ibytes = faces_ * 6;
    // Device buffers are made only when there is a device and both sizes are nonzero. Otherwise,
    // with no device or an empty mesh, memory buffers are used and drawable_ stays false, so
    // DrawSubset refuses to draw.
    if (device_ && vbytes > 0 && ibytes > 0) {
      // The system-memory option wins over managed, and with neither option the default pool is
      // used. The index buffer picks its pool the same way from the IB options.
      D3DPOOL pool = (options_ & D3DXMESH_VB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : (options_ & D3DXMESH_VB_MANAGED)
                                                                              ? D3DPOOL_MANAGED
                                                                              : D3DPOOL_DEFAULT;
      HRESULT hr = device_->CreateVertexBuffer(vbytes, 0, fvf_, pool, &vb_, nullptr);
      // On failure the caller releases the half-built mesh, and the destructor releases whichever
      // buffer was already made.
      if (FAILED(hr)) return hr;
      pool = (options_ & D3DXMESH_IB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : (options_ & D3DXMESH_IB_MANAGED)
                                                                         ? D3DPOOL_MANAGED
                                                                         : D3DPOOL_DEFAULT;
      hr = device_->CreateIndexBuffer(ibytes, 0, D3DFMT_INDEX16, pool, &ib_, nullptr);
      if (FAILED(hr)) return hr;
      drawable_ = true;
    } else {
      vb_ = new MemoryVertexBuffer(vbytes, fvf_);
      ib_ = new MemoryIndexBuffer(ibytes);
    }
    return D3D_OK;
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }

  // Binds the format, stream 0 and the indices, then draws the faces whose attribute equals id.
  HRESULT DrawSubset(DWORD id) override {
    if (!drawable_ || !device_) return D3DERR_INVALIDCALL;
    HRESULT hr = device_->SetFVF(fvf_);
    if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vb_, 0, layout_.stride);
    if (SUCCEEDED(hr)) hr = device_->SetIndices(ib_);
    if (FAILED(hr)) return hr;
    // With a table, each matching range draws its faces using the vertex window the range
    // declares. FaceStart * 3 turns a face number into a start index.
    if (!table_.empty()) {
      for (const D3DXATTRIBUTERANGE& r : table_) {
        if (r.AttribId != id || r.FaceCount == 0) continue;
        hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount, r.FaceStart * 3,
                                           r.FaceCount);
        if (FAILED(hr)) return hr;
      }
      return D3D_OK;
    }
    // No table: every run of faces with the id.
    DWORD f = 0;
    // Without a table, each run of consecutive faces with the id is drawn in one call spanning all
    // vertices. Example: attributes 1,1,0,1 with id 1 give one draw of 2 faces from index 0 and
    // one draw of 1 face from index 9.
    while (f < faces_) {
      if (attributes_[f] != id) {
        ++f;
        continue;
      }
      DWORD start = f;
      while (f < faces_ && attributes_[f] == id) ++f;
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, start * 3, f - start);
      if (FAILED(hr)) return hr;
    }
    return D3D_OK;
  }

  DWORD GetNumFaces() override { return faces_; }
  DWORD GetNumVertices() override { return vertices_; }
  DWORD GetFVF() override { return fvf_; }
  DWORD GetNumBytesPerVertex() override { return layout_.stride; }
  DWORD GetOptions() override { return options_; }
  // *device is written before device_ is checked, so a mesh without a device hands back null along
  // with the error.
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    if (!device_) return D3DERR_INVALIDCALL;
    device_->AddRef();
    return D3D_OK;
  }

  // Builds a mesh of the same counts in the new format, allowing empty counts. Each vertex is
  // converted with ConvertVertex, while indices, attributes and the table are copied unchanged.
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override {
    if (!clone) return D3DERR_INVALIDCALL;
    *clone = nullptr;
    ID3DXMesh* out = nullptr;
    HRESULT hr = D3DXCreateMeshFVFAllowEmpty(faces_, vertices_, options, fvf, device, &out);
    if (FAILED(hr)) return hr;
    // The cast holds because D3DXCreateMeshFVFAllowEmpty only ever returns a Mesh.
    Mesh* m = static_cast<Mesh*>(out);
    const uint8_t* src = Vertices();
    uint8_t* dst = m->Vertices();
    for (DWORD v = 0; v < vertices_; ++v)
      ConvertVertex(layout_, src + (size_t)v * layout_.stride, m->layout_, dst + (size_t)v * m->layout_.stride);
    if (faces_) memcpy(m->Indices(), Indices(), (size_t)faces_ * 6);
    m->attributes_ = attributes_;
    m->table_ = table_;
    // The data was written through read-only lock addresses, so Touch issues writable locks to
    // mark the new buffers as changed.
    m->Touch();
    *clone = out;
    return D3D_OK;
  }

  // The caller gets its own reference and must Release it.
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    vb_->AddRef();
    *buffer = vb_;
    return D3D_OK;
  }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    ib_->AddRef();
    *buffer = ib_;
    return D3D_OK;
  }
  // An offset and size of 0 lock the whole buffer.
  HRESULT LockVertexBuffer(DWORD flags, void** data) override { return vb_->Lock(0, 0, data, flags); }
  HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
  HRESULT LockIndexBuffer(DWORD flags, void** data) override { return ib_->Lock(0, 0, data, flags); }
  HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }

  // With table null only the count is written, so a caller can size the array first. Otherwise
  // table must hold that many entries.
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (!size) return D3DERR_INVALIDCALL;
    if (table && !table_.empty()) memcpy(table, table_.data(), table_.size() * sizeof(D3DXATTRIBUTERANGE));
    *size = (DWORD)table_.size();
    return D3D_OK;
  }

  // adjacency must hold three entries per face. A format without a position gives nothing to
  // compare, so it is refused.
  HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override {
    if (!adjacency) return D3DERR_INVALIDCALL;
    if (!layout_.posKind) return D3DERR_INVALIDCALL;
    MakeAdjacency(Vertices(), layout_.stride, vertices_, Indices(), faces_, epsilon, adjacency);
    return D3D_OK;
  }

  // Hands out the per-face vector itself, so writes land immediately. The table is not rebuilt
  // from them.
  HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes_.empty() ? nullptr : attributes_.data();
    return D3D_OK;
  }
  HRESULT UnlockAttributeBuffer() override { return D3D_OK; }

  // Every range is checked before anything changes, using 64-bit sums so FaceStart + FaceCount
  // can't wrap. A bad entry leaves the old table and attributes intact.
  HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override {
    if (size && !table) return D3DERR_INVALIDCALL;
    for (DWORD k = 0; k < size; ++k) {
      const D3DXATTRIBUTERANGE& r = table[k];
      if ((uint64_t)r.FaceStart + r.FaceCount > faces_ || (uint64_t)r.VertexStart + r.VertexCount > vertices_)
        return D3DERR_INVALIDCALL;
    }
    table_.assign(table, table + size);
    // Faces named by a range take its id. Faces outside every range keep their old id, and a later
    // overlapping range overwrites an earlier one.
    for (const D3DXATTRIBUTERANGE& r : table_)
      for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f) attributes_[f] = r.AttribId;
    return D3D_OK;
  }

  // Direct access for the loaders of this library (the buffers are never GPU-only).
  uint8_t* Vertices() {
    // Returns the address that a read-only lock yields. The loaders then read and write through it
    // after Unlock.
    void* p = nullptr;
    vb_->Lock(0, 0, &p, D3DLOCK_READONLY);
    vb_->Unlock();
    return static_cast<uint8_t*>(p);
  }
  uint16_t* Indices() {
    void* p = nullptr;
    ib_->Lock(0, 0, &p, D3DLOCK_READONLY);
    ib_->Unlock();
    return static_cast<uint16_t*>(p);
  }
  // Marks the device buffers changed (a read-only lock above does not).
  void Touch() {
    // Lock flags of 0 mean a writable lock, which tells a device buffer its contents changed.
    // Failed locks are skipped.
    void* p = nullptr;
    if (SUCCEEDED(vb_->Lock(0, 0, &p, 0))) vb_->Unlock();
    if (SUCCEEDED(ib_->Lock(0, 0, &p, 0))) ib_->Unlock();
  }
  std::vector<DWORD>& Attributes() { return attributes_; }
  std::vector<D3DXATTRIBUTERANGE>& Table() { return table_; }
  const FvfLayout& LayoutOf() const { return layout_; }

 private:
  // Releases the buffers and the device reference taken in the constructor. Members left null by a
  // failed Init are skipped.
  ~Mesh() override {
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    if (device_) device_->Release();
  }

  IDirect3DDevice9* device_;
  DWORD options_;
  DWORD fvf_;
  FvfLayout layout_;
  DWORD faces_;
  DWORD vertices_;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  bool drawable_ = false;
  // Holds one attribute id per face, indexed by face number.
  std::vector<DWORD> attributes_;
  // Holds the ranges set by SetAttributeTable or the loaders. When it is empty, DrawSubset scans
  // attributes_ instead.
  std::vector<D3DXATTRIBUTERANGE> table_;
  ULONG refs_ = 1;
};

// Creates a mesh that may have zero faces or vertices. 32-bit indices are refused because the
// buffers hold 16-bit indices. The counts are capped so that a 16-bit index can name every vertex
// and the index byte size fits.
HRESULT D3DXCreateMeshFVFAllowEmpty(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                    IDirect3DDevice9* device, ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if (options & D3DXMESH_32BIT) return D3DERR_INVALIDCALL;
  if (numVertices > 65535 || numFaces > 0x7FFFFFFFu / 6) return D3DERR_INVALIDCALL;
  FvfLayout l = Layout(fvf);
  // A zero stride means the format has no position and no other element, so it can't hold a
  // vertex.
  if (!l.valid || l.stride == 0) return D3DERR_INVALIDCALL;
  Mesh* m = new Mesh(device, options, fvf, l, numFaces, numVertices);
  HRESULT hr = m->Init();
  if (FAILED(hr)) {
    // Release drops the only reference, which deletes the partly built mesh.
    m->Release();
    return hr;
  }
  *mesh = m;
  return D3D_OK;
}

// These helpers cast to Mesh, so they accept only meshes made by this library.
uint8_t* MeshVertices(ID3DXMesh* mesh) { return static_cast<Mesh*>(mesh)->Vertices(); }
uint16_t* MeshIndices(ID3DXMesh* mesh) { return static_cast<Mesh*>(mesh)->Indices(); }
DWORD* MeshAttributes(ID3DXMesh* mesh) { return static_cast<Mesh*>(mesh)->Attributes().data(); }
void MeshSetTable(ID3DXMesh* mesh, const std::vector<D3DXATTRIBUTERANGE>& table) {
  static_cast<Mesh*>(mesh)->Table() = table;
}
void MeshTouch(ID3DXMesh* mesh) { static_cast<Mesh*>(mesh)->Touch(); }

// ---- adjacency ------------------------------------------------------------------------------
namespace {

// Hash key made of the raw bit patterns of x, y and z, so equal keys mean bitwise-equal positions.
struct PosKey {
  uint32_t x, y, z;
  bool operator==(const PosKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PosKeyHash {
  // Uses the FNV-1a offset basis and prime, folded over the three 32-bit words rather than over
  // bytes.
  size_t operator()(const PosKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : {k.x, k.y, k.z}) {
      h ^= v;
      h *= 1099511628211ull;
    }
    return (size_t)h;
  }
};

uint32_t FloatKey(float f) {
  // -0 compares equal to 0, so this assignment replaces -0 and both zeros map to one key.
  if (f == 0.0f) f = 0.0f;  // one key for +0 and -0
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

// Reads the first 12 bytes of vertex v, which hold the x, y and z that every position kind starts
// with.
D3DXVECTOR3 PositionOf(const uint8_t* vertices, UINT stride, DWORD v) {
  D3DXVECTOR3 p;
  memcpy(&p, vertices + (size_t)v * stride, 12);
  return p;
}

}  // namespace

// The representative (lowest index) of each vertex among those at the same position.
std::vector<DWORD> PointReps(const uint8_t* vertices, UINT stride, DWORD count, float epsilon) {
  // With epsilon zero, negative or NaN, positions match only on exact bits. emplace keeps the
  // first index seen, which is the lowest, so vertices 2 and 7 at one point both get rep 2.
  std::vector<DWORD> rep(count);
  if (!(epsilon > 0.0f)) {
    std::unordered_map<PosKey, DWORD, PosKeyHash> first;
    first.reserve(count);
    for (DWORD v = 0; v < count; ++v) {
      D3DXVECTOR3 p = PositionOf(vertices, stride, v);
      PosKey k{FloatKey(p.x), FloatKey(p.y), FloatKey(p.z)};
      auto it = first.emplace(k, v).first;
      rep[v] = it->second;
    }
    return rep;
  }
  // Otherwise vertices are sorted by x, with ties broken by index, so only neighbours within
  // epsilon along x need comparing. y and z are then tested separately, so matching uses a box of
  // half-width epsilon, not a sphere.
  std::vector<DWORD> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::vector<D3DXVECTOR3> pos(count);
  for (DWORD v = 0; v < count; ++v) pos[v] = PositionOf(vertices, stride, v);
  std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return pos[a].x < pos[b].x || (pos[a].x == pos[b].x && a < b); });
  for (DWORD v = 0; v < count; ++v) rep[v] = v;
  for (size_t i = 0; i < order.size(); ++i) {
    DWORD a = order[i];
    for (size_t j = i + 1; j < order.size() && pos[order[j]].x - pos[a].x <= epsilon; ++j) {
      DWORD b = order[j];
      if (std::fabs(pos[a].y - pos[b].y) <= epsilon && std::fabs(pos[a].z - pos[b].z) <= epsilon) {
        // Both entries drop to the smaller current representative. Entries only decrease, and none
        // ever exceeds its own index.
        DWORD lo = std::min(rep[a], rep[b]);
        rep[a] = std::min(rep[a], lo);
        rep[b] = std::min(rep[b], lo);
      }
    }
  }
  // Point every vertex at the lowest index reachable through the pairs.
  for (DWORD v = 0; v < count; ++v) {
    // Because each entry is at most its own index, the chain ends at a fixed point. Example: if 0,
    // 5 and 9 coincide, pair (5,9) sets rep[9] = 5, pair (0,5) sets rep[5] = 0, and this pass then
    // moves rep[9] to 0.
    DWORD r = rep[v];
    while (rep[r] != r) r = rep[r];
    rep[v] = r;
  }
  return rep;
}

// Fills three entries per face with the face across each edge, or 0xFFFFFFFF where there is none.
// Edge e runs from corner e to corner e+1.
void MakeAdjacency(const uint8_t* vertices, UINT stride, DWORD vertexCount, const uint16_t* indices, DWORD faces,
                   float epsilon, DWORD* adjacency) {
  std::vector<DWORD> rep = PointReps(vertices, stride, vertexCount, epsilon);
  for (DWORD k = 0; k < faces * 3; ++k) adjacency[k] = 0xFFFFFFFFu;
  std::unordered_map<uint64_t, std::vector<DWORD>> edges;  // (lo, hi) -> face * 3 + edge
  edges.reserve((size_t)faces * 3);
  for (DWORD f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      // Edges touching an out-of-range index are skipped. Edges whose two ends merge to one point
      // are degenerate and are skipped too.
      DWORD a = indices[f * 3 + e], b = indices[f * 3 + (e + 1) % 3];
      if (a >= vertexCount || b >= vertexCount) continue;
      a = rep[a];
      b = rep[b];
      if (a == b) continue;
      // The key orders the two representatives so that both windings of a shared edge meet in one
      // list. The values are face * 3 + edge.
      uint64_t key = ((uint64_t)std::min(a, b) << 32) | std::max(a, b);
      edges[key].push_back(f * 3 + (DWORD)e);
    }
  }
  for (auto& kv : edges) {
    std::vector<DWORD>& list = kv.second;
    std::sort(list.begin(), list.end());
    // Sorted entries are paired in twos, so the lowest-numbered faces on an edge link to each
    // other, and an odd leftover stays 0xFFFFFFFF. Example: face 0's edge 1 and face 4's edge 1
    // give the list 1, 13, so adjacency[1] = 4 and adjacency[13] = 0.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      DWORD x = list[i], y = list[i + 1];
      // Two entries from the same face are never linked to each other.
      if (x / 3 == y / 3) continue;  // a face folded onto itself
      adjacency[x] = y / 3;
      adjacency[y] = x / 3;
    }
  }
}

// ---- skin information -----------------------------------------------------------------------
class SkinInfo : public ID3DXSkinInfo {
 public:
  // Each bone starts unnamed, with no influences and an identity offset matrix. The vertex count
  // limits which vertex numbers influences may use.
  SkinInfo(DWORD vertices, DWORD fvf, DWORD bones) : vertices_(vertices), fvf_(fvf), bones_(bones) {
    for (Bone& b : bones_) D3DXMatrixIdentity(&b.offset);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  // Replaces the bone's influences wholesale and checks every vertex before changing anything.
  // Weights are stored as given, not normalized, and the per-vertex index is marked stale.
  HRESULT SetBoneInfluence(DWORD bone, DWORD n, const DWORD* vertices, const float* weights) override {
    if (bone >= bones_.size() || (n && (!vertices || !weights))) return D3DERR_INVALIDCALL;
    for (DWORD k = 0; k < n; ++k)
      if (vertices[k] >= vertices_) return D3DERR_INVALIDCALL;
    bones_[bone].vertices.assign(vertices, vertices + n);
    bones_[bone].weights.assign(weights, weights + n);
    dirty_ = true;
    return D3D_OK;
  }
  DWORD GetNumBoneInfluences(DWORD bone) override {
    return bone < bones_.size() ? (DWORD)bones_[bone].vertices.size() : 0;
  }
  // The two arrays must each hold GetNumBoneInfluences(bone) entries.
  HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override {
    if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
    const Bone& b = bones_[bone];
    std::copy(b.vertices.begin(), b.vertices.end(), vertices);
    std::copy(b.weights.begin(), b.weights.end(), weights);
    return D3D_OK;
  }
  HRESULT GetMaxVertexInfluences(DWORD* maxInfluences) override {
    if (!maxInfluences) return D3DERR_INVALIDCALL;
    Prepare();
    DWORD m = 0;
    // After Prepare, start_[v+1] - start_[v] is vertex v's influence count.
    for (DWORD v = 0; v < vertices_; ++v) m = std::max(m, start_[v + 1] - start_[v]);
    *maxInfluences = m;
    return D3D_OK;
  }
  DWORD GetNumBones() override { return (DWORD)bones_.size(); }
  HRESULT SetBoneName(DWORD bone, const char* name) override {
    if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
    bones_[bone].name = name;
    bones_[bone].named = true;
    return D3D_OK;
  }
  // Unnamed bones return null. The pointer lives until the name changes or the object is freed.
  const char* GetBoneName(DWORD bone) override {
    return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
  }
  HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) override {
    if (bone >= bones_.size() || !offset) return D3DERR_INVALIDCALL;
    bones_[bone].offset = *offset;
    return D3D_OK;
  }
  D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override {
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
  }
  DWORD GetFVF() override { return fvf_; }
  HRESULT SetFVF(DWORD fvf) override {
    // Changing the format doesn't touch the influences, so the grouped index stays valid.
    if (!Layout(fvf).valid) return D3DERR_INVALIDCALL;
    fvf_ = fvf;
    return D3D_OK;
  }

  // For each vertex, blends position and normal under the transforms of every bone that influences
  // it. Source and destination use the stored format's stride. transforms, and invTranspose if
  // given, need one matrix per bone index in use.
  HRESULT UpdateSkinnedMesh(const D3DXMATRIX* transforms, const D3DXMATRIX* invTranspose, const void* source,
                            void* destination) override {
    if (!transforms || !source || !destination) return D3DERR_INVALIDCALL;
    FvfLayout l = Layout(fvf_);
    if (!l.valid || !l.posKind) return D3DERR_INVALIDCALL;
    Prepare();
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // Without inverse transposes, normals use the upper 3x3 of the same transforms.
    const D3DXMATRIX* normalMats = invTranspose ? invTranspose : transforms;
    for (DWORD v = 0; v < vertices_; ++v) {
      const uint8_t* s = src + (size_t)v * l.stride;
      uint8_t* d = dst + (size_t)v * l.stride;
      D3DXVECTOR3 p, n(0, 0, 0);
      memcpy(&p, s, 12);
      if (l.normal >= 0) memcpy(&n, s + l.normal, 12);
      // A vertex that no bone touches keeps its position and normal.
      if (start_[v] == start_[v + 1]) {
        memcpy(d, &p, 12);
        if (l.normal >= 0) memcpy(d + l.normal, &n, 12);
        continue;
      }
      D3DXVECTOR3 sp(0, 0, 0), sn(0, 0, 0);
      for (DWORD k = start_[v]; k < start_[v + 1]; ++k) {
        const Influence& in = influences_[k];
        const D3DXMATRIX& m = transforms[in.bone];
        // Row-vector product p * m, with the translation in the fourth row.
        D3DXVECTOR3 q(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                      p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
        // Weighted sums aren't divided by the total weight, so weights that don't sum to 1 scale
        // the result, and the blended normal isn't renormalized. Destination bytes other than
        // position and normal are left as they were.
        sp += q * in.weight;
        if (l.normal >= 0) {
          const D3DXMATRIX& nm = normalMats[in.bone];
          // Normals skip the translation row.
          D3DXVECTOR3 r(n.x * nm._11 + n.y * nm._21 + n.z * nm._31, n.x * nm._12 + n.y * nm._22 + n.z * nm._32,
                        n.x * nm._13 + n.y * nm._23 + n.z * nm._33);
          sn += r * in.weight;
        }
      }
      memcpy(d, &sp, 12);
      if (l.normal >= 0) memcpy(d + l.normal, &sn, 12);
    }
    return D3D_OK;
  }

 private:
  // vertices and weights are parallel arrays of the same length.
  struct Bone {
    std::string name;
    bool named = false;
    D3DXMATRIX offset;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
  };
  struct Influence {
    DWORD bone;
    float weight;
  };
  ~SkinInfo() override = default;

  // Influences grouped by vertex, in bone order (built once after each change).
  void Prepare() {
    // Rebuilds only after a change to influences. A counting sort turns start_ into an offset
    // table and fills influences_ with the entries grouped by vertex.
    if (!dirty_) return;
    // Example: with 3 vertices, bone 0 on vertices 0 and 2, and bone 1 on vertex 2, the counts
    // give start_ 0,1,0,2 and the prefix sums give 0,1,1,3. Vertex 1 then has no influences, and
    // vertex 2 holds bone 0 then bone 1 in slots 1 and 2.
    start_.assign(vertices_ + 1, 0);
    for (const Bone& b : bones_)
      for (DWORD v : b.vertices) ++start_[v + 1];
    for (DWORD v = 0; v < vertices_; ++v) start_[v + 1] += start_[v];
    influences_.assign(start_[vertices_], Influence{0, 0});
    // fill holds each vertex's next free slot, starting at its offset.
    std::vector<DWORD> fill(start_.begin(), start_.end() - 1);
    for (DWORD bi = 0; bi < bones_.size(); ++bi) {
      const Bone& b = bones_[bi];
      for (size_t k = 0; k < b.vertices.size(); ++k) influences_[fill[b.vertices[k]]++] = Influence{bi, b.weights[k]};
    }
    dirty_ = false;
  }

  DWORD vertices_;
  DWORD fvf_;
  std::vector<Bone> bones_;
  // Has vertices + 1 entries after Prepare. Vertex v's influences run from influences_[start_[v]]
  // up to start_[v+1].
  std::vector<DWORD> start_;
  std::vector<Influence> influences_;
  // Starts true so that the first query builds the index even when no influences have been set.
  bool dirty_ = true;
  ULONG refs_ = 1;
};

}  // namespace d3dxmesh

using namespace d3dxmesh;

// The caller owns the single reference. A size of 0 gives a buffer whose pointer is null.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new Buffer(size);
  return D3D_OK;
}

// Refuses empty meshes, which the AllowEmpty variant accepts for clones and loaders.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if (numFaces == 0 || numVertices == 0) return D3DERR_INVALIDCALL;
  return D3DXCreateMeshFVFAllowEmpty(numFaces, numVertices, options, fvf, device, mesh);
}

// Returns 0 for any format that Layout rejects.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
  FvfLayout l = Layout(fvf);
  return l.valid ? l.stride : 0;
}

// Replaces each vertex normal with the normalized sum of unit face normals over its group. Only
// XYZ positions with a normal are accepted, and base must be a mesh from this library because of
// the casts.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* base, const DWORD* adjacency) {
  if (!base) return D3DERR_INVALIDCALL;
  FvfLayout l = Layout(base->GetFVF());
  if (!l.valid || l.posKind != D3DFVF_XYZ || l.normal < 0) return D3DERR_INVALIDCALL;
  ID3DXMesh* mesh = static_cast<ID3DXMesh*>(base);
  DWORD nv = mesh->GetNumVertices(), nf = mesh->GetNumFaces();
  uint8_t* v = MeshVertices(mesh);
  const uint16_t* idx = MeshIndices(mesh);
  // Groups of vertices summed together: each vertex alone, joined across adjacent edges.
  std::vector<DWORD> group(nv);
  std::iota(group.begin(), group.end(), 0);
  // Finds the union-find root, using path halving.
  auto find = [&](DWORD x) {
    while (group[x] != x) {
      group[x] = group[group[x]];
      x = group[x];
    }
    return x;
  };
  // Uses exact float equality, with no epsilon.
  auto same = [&](DWORD a, DWORD b) {
    D3DXVECTOR3 pa = PositionOf(v, l.stride, a), pb = PositionOf(v, l.stride, b);
    return pa == pb;
  };
  // For each edge with a neighbour, endpoints of this edge and of every edge of the neighbour face
  // are joined if they share a position but have different indices, so split vertices along shared
  // edges get smoothed together. Without adjacency, only faces using the same vertex index share
  // normals.
  if (adjacency) {
    for (DWORD f = 0; f < nf; ++f) {
      for (int e = 0; e < 3; ++e) {
        DWORD g = adjacency[f * 3 + e];
        // 0xFFFFFFFF, or any other number that isn't a face, means no neighbour.
        if (g >= nf) continue;
        DWORD a = idx[f * 3 + e], b = idx[f * 3 + (e + 1) % 3];
        for (int m = 0; m < 3; ++m) {
          DWORD c = idx[g * 3 + m], d = idx[g * 3 + (m + 1) % 3];
          if (a >= nv || b >= nv || c >= nv || d >= nv) continue;
          for (DWORD x : {a, b})
            for (DWORD y : {c, d})
              if (x != y && same(x, y)) group[find(x)] = find(y);
        }
      }
    }
  }
  std::vector<D3DXVECTOR3> sum(nv, D3DXVECTOR3(0, 0, 0));
  for (DWORD f = 0; f < nf; ++f) {
    DWORD i0 = idx[f * 3], i1 = idx[f * 3 + 1], i2 = idx[f * 3 + 2];
    if (i0 >= nv || i1 >= nv || i2 >= nv) continue;
    D3DXVECTOR3 p0 = PositionOf(v, l.stride, i0), p1 = PositionOf(v, l.stride, i1), p2 = PositionOf(v, l.stride, i2);
    // The cross of p1-p0 and p2-p0 orients the normal by the winding. Normalizing it first makes
    // each face weigh the same regardless of area.
    D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0, n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    // Sums go to the group root, so every vertex in a group later reads the same total.
    for (DWORD i : {i0, i1, i2}) sum[find(i)] += n;
  }
  for (DWORD i = 0; i < nv; ++i) {
    D3DXVECTOR3 n = sum[find(i)];
    D3DXVec3Normalize(&n, &n);
    memcpy(v + (size_t)i * l.stride + l.normal, &n, 12);
  }
  // The writes went through a read-only lock address, so the device buffers are marked changed.
  MeshTouch(mesh);
  return D3D_OK;
}

// The center is the mean of the points and the radius is the farthest distance from it, which need
// not be the smallest enclosing sphere. Example: points (0,0,0) and (2,0,0) give center (1,0,0)
// and radius 1. With count 0, the center is the origin and the radius is 0.
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* first, DWORD count, DWORD stride, D3DXVECTOR3* center,
                                  float* radius) {
  // The stride must cover at least x, y and z, which lets points sit inside larger vertices.
  if (!center || !radius || (count && (!first || stride < 12))) return D3DERR_INVALIDCALL;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(first);
  D3DXVECTOR3 c(0, 0, 0);
  for (DWORD i = 0; i < count; ++i) {
    D3DXVECTOR3 q;
    memcpy(&q, p + (size_t)i * stride, 12);
    c += q;
  }
  if (count) c /= (float)count;
  float r = 0;
  for (DWORD i = 0; i < count; ++i) {
    D3DXVECTOR3 q;
    memcpy(&q, p + (size_t)i * stride, 12);
    D3DXVECTOR3 d = q - c;
    r = std::max(r, D3DXVec3Length(&d));
  }
  *center = c;
  *radius = r;
  return D3D_OK;
}

// Möller-Trumbore test. On a hit, u and v weight p1 and p2, so the point is p0 + u(p1-p0) +
// v(p2-p0), and dist is the ray parameter in units of dir's length.
BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* pos,
                      const D3DXVECTOR3* dir, float* u, float* v, float* dist) {
  if (!p0 || !p1 || !p2 || !pos || !dir) return FALSE;
  D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0, pv;
  D3DXVec3Cross(&pv, dir, &e2);
  float det = D3DXVec3Dot(&e1, &pv);
  // det is zero only when the ray is parallel to the plane. Its sign is not checked, so triangles
  // are hit from both sides.
  if (det == 0.0f) return FALSE;
  float inv = 1.0f / det;
  D3DXVECTOR3 tv = *pos - *p0;
  float uu = D3DXVec3Dot(&tv, &pv) * inv;
  // Writing the range tests as negations also rejects NaN.
  if (!(uu >= 0.0f && uu <= 1.0f)) return FALSE;
  D3DXVECTOR3 qv;
  D3DXVec3Cross(&qv, &tv, &e1);
  float vv = D3DXVec3Dot(dir, &qv) * inv;
  if (!(vv >= 0.0f && uu + vv <= 1.0f)) return FALSE;
  float t = D3DXVec3Dot(&e2, &qv) * inv;
  // Hits behind the ray origin are rejected, but a hit at the origin itself counts.
  if (!(t >= 0.0f)) return FALSE;
  if (u) *u = uu;
  if (v) *v = vv;
  if (dist) *dist = t;
  return TRUE;
}

// Only the format is checked. Any vertex or bone count, including zero, is accepted.
HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo) {
  if (!skinInfo) return D3DERR_INVALIDCALL;
  *skinInfo = nullptr;
  if (!Layout(fvf).valid) return D3DERR_INVALIDCALL;
  *skinInfo = new SkinInfo(numVertices, fvf, numBones);
  return D3D_OK;
}
