// Mesh vertex functions of the collision mesh and the map model.
#include "field/mesh_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "field/collision.h"
#include "platform/d3d9/dxerr.h"

namespace {

// Starting bound for the running minima and maxima below: any finite coordinate replaces it at the
// first comparison.
constexpr float kFloatMax = 3.4028235e38f;

// The mesh's device, or null for a mesh kept in memory.
IDirect3DDevice9* DeviceOf(ID3DXMesh* mesh) {
  // GetDevice hands out a counted reference, so each caller releases a non-null result; a failed
  // call leaves null, which callers pass on to CloneMeshFVF.
  IDirect3DDevice9* device = nullptr;
  if (FAILED(mesh->GetDevice(&device))) device = nullptr;
  return device;
}

// Copies one vertex component into out: when the mesh's format holds more than f, a clone with f
// alone is read instead, so its buffer is the packed array of elements. Example: a mesh of
// D3DFVF_XYZ | D3DFVF_NORMAL asked for D3DFVF_NORMAL becomes a 12-byte-per-vertex clone copied
// straight into out.
template <class T>
HRESULT GetComponent(ID3DXMesh* mesh, DWORD f, RAWARRAY<T>* out) {
  // Freed first, so every early return and every failure leaves out empty.
  out->Free();
  if (!mesh) return D3DERR_INVALIDCALL;
  // Component absent: S_OK with an empty out.
  if (!(mesh->GetFVF() & f)) return 0;
  IDirect3DDevice9* device = DeviceOf(mesh);
  ID3DXMesh* source = mesh;
  ID3DXMesh* clone = nullptr;
  HRESULT hr = S_OK;
  if (mesh->GetFVF() != f) {
    hr = mesh->CloneMeshFVF(mesh->GetOptions(), f, device, &clone);
    source = clone;
  }
  void* data = nullptr;
  if (SUCCEEDED(hr)) hr = source->LockVertexBuffer(D3DLOCK_READONLY, &data);
  if (SUCCEEDED(hr)) {
    DWORD n = source->GetNumVertices();
    // With a single-component format the elements lie packed, one per vertex.
    if (n && source->GetNumBytesPerVertex() == sizeof(T) && out->Resize(n)) memcpy(out->Data(), data, (size_t)n * sizeof(T));
    source->UnlockVertexBuffer();
  } else {
    Collision_Log("Collision: %s: %s", "MESH_GetVertexFVF: ", DXGetErrorString9A(hr));
  }
  if (clone) clone->Release();
  if (device) device->Release();
  return hr;
}

// The position of vertex v of a locked vertex block.
D3DXVECTOR3 PositionAt(const uint8_t* vertices, DWORD stride, uint16_t v) {
  D3DXVECTOR3 p;
  // The position is the first 12 bytes of each vertex in these formats; memcpy reads it whatever
  // the stride's alignment.
  memcpy(&p, vertices + (size_t)v * stride, 12);
  return p;
}

}  // namespace

HRESULT MESH_GetVertexFVF(ID3DXMesh* mesh, DWORD f, RAWARRAY<D3DXVECTOR3>* out) { return GetComponent(mesh, f, out); }
HRESULT MESH_GetVertexFVF(ID3DXMesh* mesh, DWORD f, RAWARRAY<uint32_t>* out) { return GetComponent(mesh, f, out); }

// Rewrites positions in place under a writable lock; normals and other components are left as they
// are, and a failed lock returns before anything changes.
HRESULT MESH_TransformVertices(ID3DXMesh* mesh, const D3DXMATRIX* m) {
  uint8_t* v = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(0, (void**)&v);
  if (FAILED(hr)) return hr;
  DWORD stride = mesh->GetNumBytesPerVertex(), n = mesh->GetNumVertices();
  for (DWORD i = 0; i < n; ++i) {
    D3DXVECTOR3 p;
    memcpy(&p, v + (size_t)i * stride, 12);
    D3DXVec3TransformCoord(&p, &p, m);
    memcpy(v + (size_t)i * stride, &p, 12);
  }
  return mesh->UnlockVertexBuffer();
}

HRESULT MESH_CloneFVF(ID3DXMesh** out, ID3DXMesh* mesh, DWORD fvf) {
  IDirect3DDevice9* device = DeviceOf(mesh);
  ID3DXMesh* copy = nullptr;
  HRESULT hr = mesh->CloneMeshFVF(mesh->GetOptions(), fvf, device, &copy);
  // out is written only on success, so the caller's pointer keeps its old value after a failure.
  if (SUCCEEDED(hr)) *out = copy;
  if (device) device->Release();
  return hr;
}

// Both inputs are cloned to the union of their formats so their vertices share one stride; m then
// gets a's vertices and faces followed by b's. Example: a with 4 vertices and 2 faces, b with 3
// and 1: m has 7 vertices and 3 faces, and b's index 0 becomes 4. Indices are read and written as
// 16-bit, so the meshes must use 16-bit index buffers.
HRESULT MESH_Merge(ID3DXMesh** out, DWORD options, float weld, ID3DXMesh* A, DWORD k, ID3DXMesh* B) {
  DWORD f = A->GetFVF() | B->GetFVF();
  ID3DXMesh *a = nullptr, *b = nullptr, *m = nullptr;
  uint8_t *vm = nullptr, *va = nullptr, *vb = nullptr;
  uint16_t *im = nullptr, *ia = nullptr, *ib = nullptr;
  HRESULT hr = MESH_CloneFVF(&a, A, f);
  if (SUCCEEDED(hr)) hr = MESH_CloneFVF(&b, B, f);
  DWORD fa = 0, nva = 0, fb = 0, nvb = 0;
  if (SUCCEEDED(hr)) {
    fa = a->GetNumFaces();
    nva = a->GetNumVertices();
    fb = b->GetNumFaces();
    nvb = b->GetNumVertices();
    hr = D3DXCreateMeshFVF(fa + fb, nva + nvb, options, f, D3D_GetDevice(), &m);
  }
  if (SUCCEEDED(hr)) {
    DWORD na = 0, nb = 0;
    hr = a->GetAttributeTable(nullptr, &na);
    if (SUCCEEDED(hr)) hr = b->GetAttributeTable(nullptr, &nb);
    // a's ranges stay as they are; each of b's has its attribute raised by k, its faces moved past
    // a's and its vertex range widened to the whole merged buffer. Example: k = 3, fa = 2: b's
    // range for attribute 0 at face 0 becomes attribute 3 at face 2.
    if (SUCCEEDED(hr) && (na || nb)) {
      std::vector<D3DXATTRIBUTERANGE> table(na + nb);
      if (na) hr = a->GetAttributeTable(table.data(), &na);
      if (SUCCEEDED(hr) && nb) hr = b->GetAttributeTable(table.data() + na, &nb);
      for (DWORD r = na; r < na + nb; ++r) {
        table[r].AttribId += k;
        table[r].FaceStart += fa;
        table[r].VertexStart = 0;
        table[r].VertexCount = nva + nvb;
      }
      if (SUCCEEDED(hr)) hr = m->SetAttributeTable(table.data(), na + nb);
    }
  }
  // Six locks in turn; the block below unlocks only those whose pointer was set, in reverse order.
  if (SUCCEEDED(hr)) hr = m->LockVertexBuffer(0, (void**)&vm);
  if (SUCCEEDED(hr)) hr = a->LockVertexBuffer(D3DLOCK_READONLY, (void**)&va);
  if (SUCCEEDED(hr)) hr = b->LockVertexBuffer(D3DLOCK_READONLY, (void**)&vb);
  if (SUCCEEDED(hr)) hr = m->LockIndexBuffer(0, (void**)&im);
  if (SUCCEEDED(hr)) hr = a->LockIndexBuffer(D3DLOCK_READONLY, (void**)&ia);
  if (SUCCEEDED(hr)) hr = b->LockIndexBuffer(D3DLOCK_READONLY, (void**)&ib);
  if (SUCCEEDED(hr)) {
    DWORD stride = m->GetNumBytesPerVertex();
    memcpy(vm, va, (size_t)nva * stride);
    memcpy(vm + (size_t)nva * stride, vb, (size_t)nvb * stride);
    // Three 2-byte indices per face.
    memcpy(im, ia, (size_t)fa * 6);
    for (DWORD i = 0; i < fb * 3; ++i) im[fa * 3 + i] = (uint16_t)(ib[i] + nva);
    // Weld: every pair within the distance meets half way; the later vertex's indices become
    // the earlier one's (the later vertex stays in the buffer, unused).
    DWORD nv = nva + nvb, ni = (fa + fb) * 3;
    // Squared distances compared in double; a weld of 0 joins only coinciding positions.
    double r2 = (double)weld * weld;
    for (DWORD i = 0; i + 1 < nv; ++i) {
      for (DWORD j = i + 1; j < nv; ++j) {
        D3DXVECTOR3 pi = PositionAt(vm, stride, (uint16_t)i), pj = PositionAt(vm, stride, (uint16_t)j);
        D3DXVECTOR3 d = pj - pi;
        if ((double)D3DXVec3LengthSq(&d) > r2) continue;
        // Both move to the midpoint, and later pairs see i's moved position. Example: x = 0 and x
        // = 0.5 with weld 1 both become 0.25, and every index of j turns into i.
        D3DXVECTOR3 mid = (pi + pj) / 2;
        memcpy(vm + (size_t)i * stride, &mid, 12);
        memcpy(vm + (size_t)j * stride, &mid, 12);
        for (DWORD x = 0; x < ni; ++x)
          if (im[x] == j) im[x] = (uint16_t)i;
      }
    }
  }
  if (ib) b->UnlockIndexBuffer();
  if (ia) a->UnlockIndexBuffer();
  if (im) m->UnlockIndexBuffer();
  if (vb) b->UnlockVertexBuffer();
  if (va) a->UnlockVertexBuffer();
  if (vm) m->UnlockVertexBuffer();
  if (a) a->Release();
  if (b) b->Release();
  // m reaches out only on success; after any failure it is released and out is left untouched.
  if (FAILED(hr)) {
    if (m) m->Release();
    return hr;
  }
  *out = m;
  return hr;
}

// Reads the index buffer range by range; the set drops vertices shared by several faces. Without
// an attribute table out stays empty and the unlock's result is returned. Example: FaceStart 2 and
// FaceCount 3 read indices 6 to 14.
HRESULT MESH_CollectSubsetVertices(D3DMesh* c, DWORD id, std::set<uint16_t>* out) {
  out->clear();
  ID3DXMesh* mesh = c->MeshData.pMesh;
  if (!mesh) return E_FAIL;
  uint16_t* idx = nullptr;
  HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&idx);
  if (FAILED(hr)) return hr;
  uint64_t faces = mesh->GetNumFaces();
  for (DWORD r = 0; c->m_pAttributeTable && r < c->m_AttributeCount; ++r) {
    const D3DXATTRIBUTERANGE& a = c->m_pAttributeTable[r];
    if (a.AttribId != id) continue;
    // A range reaching past the faces is read as far as the faces go.
    uint64_t end = std::min<uint64_t>((uint64_t)a.FaceStart + a.FaceCount, faces);
    // 64-bit counters keep FaceStart × 3 from wrapping.
    for (uint64_t i = (uint64_t)a.FaceStart * 3; i < end * 3; ++i) out->insert(idx[i]);
  }
  return mesh->UnlockIndexBuffer();
}

HRESULT MESH_GetSubsetVertices(D3DMesh* c, DWORD id, RAWARRAY<uint16_t>* list) {
  list->Free();
  std::set<uint16_t> set;
  HRESULT hr = MESH_CollectSubsetVertices(c, id, &set);
  // A failure, or an id with no faces, leaves list empty and returns the collection's result.
  if (FAILED(hr) || set.empty()) return hr;
  if (!list->Resize((uint32_t)set.size())) return E_OUTOFMEMORY;
  uint32_t i = 0;
  for (uint16_t v : set) (*list)[i++] = v;
  return hr;
}

namespace {

// Runs fn(d) for every listed vertex, d = its position − centre, with the vertices locked.
template <class Fn>
HRESULT ForListed(D3DMesh* c, const RAWARRAY<uint16_t>& list, const D3DXVECTOR3& centre, Fn fn) {
  ID3DXMesh* mesh = c->MeshData.pMesh;
  if (!mesh) return E_FAIL;
  uint8_t* v = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v);
  if (FAILED(hr)) return hr;
  DWORD stride = mesh->GetNumBytesPerVertex(), n = mesh->GetNumVertices();
  // Listed indices at or past the vertex count are skipped.
  for (uint32_t i = 0; i < list.Count(); ++i)
    if (list[i] < n) fn(PositionAt(v, stride, list[i]) - centre);
  return mesh->UnlockVertexBuffer();
}

// Component i of v: 0 is x, 1 is y, any other value z.
float Axis(const D3DXVECTOR3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

// The id is not used. A zero centre hands fn raw positions, so the result is their mean; skipped
// indices do not count. Example: (0, 0, 0) and (2, 4, 0) give (1, 2, 0).
HRESULT MESH_GetSubsetCentre(D3DMesh* c, DWORD, const RAWARRAY<uint16_t>& list, D3DXVECTOR3* centre) {
  D3DXVECTOR3 sum(0, 0, 0);
  uint32_t count = 0;
  HRESULT hr = ForListed(c, list, D3DXVECTOR3(0, 0, 0), [&](const D3DXVECTOR3& p) {
    sum += p;
    ++count;
  });
  *centre = count ? sum / (float)count : sum;
  return hr;
}

HRESULT MESH_GetSubsetBox(D3DMesh* c, DWORD, const RAWARRAY<uint16_t>& list, const D3DXVECTOR3& centre,
                          D3DXVECTOR3* low, D3DXVECTOR3* high) {
  // Extents are gathered relative to centre and added back to it at the end.
  float lo[3] = {kFloatMax, kFloatMax, kFloatMax}, hi[3] = {-kFloatMax, -kFloatMax, -kFloatMax};
  bool any = false;
  HRESULT hr = ForListed(c, list, centre, [&](const D3DXVECTOR3& d) {
    any = true;
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], Axis(d, i));
      hi[i] = std::max(hi[i], Axis(d, i));
    }
  });
  D3DXVECTOR3 l = centre, h = centre;
  if (any) {
    l += D3DXVECTOR3(lo[0], lo[1], lo[2]);
    h += D3DXVECTOR3(hi[0], hi[1], hi[2]);
  }
  *low = l;
  *high = h;
  return hr;
}

// Along each axis the offsets from centre split by sign into two halves with their means; the axis
// with the longest negative mean gives end A, the one with the longest positive mean end B. Each
// chosen mean is scaled until its component on its axis reaches that side's extreme; each radius
// is then the largest, over that side's vertices, of (1 − |cos|) × squared distance to the end,
// cos taken against the end's direction, square-rooted at the end.
HRESULT MESH_GetSubsetCapsule(D3DMesh* c, DWORD id, const RAWARRAY<uint16_t>& list, const D3DXVECTOR3& centre,
                              D3DXVECTOR3* A, D3DXVECTOR3* B, float* rA, float* rB) {
  D3DXVECTOR3 negSum[3], posSum[3];
  int negCount[3] = {0, 0, 0}, posCount[3] = {0, 0, 0};
  float lo[3] = {kFloatMax, kFloatMax, kFloatMax}, hi[3] = {-kFloatMax, -kFloatMax, -kFloatMax};
  for (int i = 0; i < 3; ++i) negSum[i] = posSum[i] = D3DXVECTOR3(0, 0, 0);
  HRESULT hr = ForListed(c, list, centre, [&](const D3DXVECTOR3& d) {
    for (int i = 0; i < 3; ++i) {
      // A zero component counts on the positive side.
      if (Axis(d, i) < 0) {
        negSum[i] += d;
        ++negCount[i];
      } else {
        posSum[i] += d;
        ++posCount[i];
      }
      lo[i] = std::min(lo[i], Axis(d, i));
      hi[i] = std::max(hi[i], Axis(d, i));
    }
  });
  // A failed first pass returns before any output is written.
  if (FAILED(hr)) return hr;
  D3DXVECTOR3 negMean[3], posMean[3];
  for (int i = 0; i < 3; ++i) {
    negMean[i] = negCount[i] ? negSum[i] / (float)negCount[i] : negSum[i];
    posMean[i] = posCount[i] ? posSum[i] / (float)posCount[i] : posSum[i];
  }
  // The longest mean on each side; on equal lengths the later axis (z before y before x).
  int i0 = 0, i1 = 0;
  for (int i = 1; i < 3; ++i) {
    if (D3DXVec3Length(&negMean[i]) >= D3DXVec3Length(&negMean[i0])) i0 = i;
    if (D3DXVec3Length(&posMean[i]) >= D3DXVec3Length(&posMean[i1])) i1 = i;
  }
  float a0 = Axis(negMean[i0], i0), b1 = Axis(posMean[i1], i1);
  if (a0 == 0.0f || b1 == 0.0f) {
    // No vertex on one side of the centre along the axis: the scale below would divide by zero.
    // The box stands in: its two corners, radii 0.
    D3DXVECTOR3 low, high;
    hr = MESH_GetSubsetBox(c, id, list, centre, &low, &high);
    *A = low;
    *B = high;
    *rA = *rB = 0;
    return hr;
  }
  // Example: negMean = (−2, 1, 0) on x with lo = −4 scales by 2 to a = (−4, 2, 0).
  D3DXVECTOR3 a = negMean[i0] * std::fabs(lo[i0] / a0);
  D3DXVECTOR3 b = posMean[i1] * std::fabs(hi[i1] / b1);
  D3DXVECTOR3 an, bn;
  D3DXVec3Normalize(&an, &a);
  D3DXVec3Normalize(&bn, &b);
  float ra = 0, rb = 0;
  hr = ForListed(c, list, centre, [&](const D3DXVECTOR3& d) {
    if (Axis(d, i0) < 0) {
      D3DXVECTOR3 e = d - a, en;
      float q = D3DXVec3LengthSq(&e);
      D3DXVec3Normalize(&en, &e);
      float g = D3DXVec3Dot(&en, &an);
      ra = std::max(ra, (1 - std::fabs(g)) * q);
    }
    if (Axis(d, i1) >= 0) {
      D3DXVECTOR3 e = d - b, en;
      float q = D3DXVec3LengthSq(&e);
      D3DXVec3Normalize(&en, &e);
      float g = D3DXVec3Dot(&en, &bn);
      rb = std::max(rb, (1 - std::fabs(g)) * q);
    }
  });
  *A = a + centre;
  *B = b + centre;
  *rA = std::sqrt(ra);
  *rB = std::sqrt(rb);
  return hr;
}
