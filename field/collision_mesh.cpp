// COLLISION_MESH: building from a mesh (faces, neighbours, face infos, outline corners) and
// the face colour lookups.
#include "field/collision_mesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "field/collision.h"
#include "field/mesh_vertex.h"
#include "platform/d3d9/dxerr.h"

namespace {

// Drops the height so that CreatePointInfo's outline directions are horizontal before they are
// normalized.
D3DXVECTOR3 Flat(const D3DXVECTOR3& v) { return D3DXVECTOR3(v.x, 0, v.z); }

// The unit vector of v, returned by value, so that it can be used inside an expression.
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

int ColorByte(float c) {
  // Truncated toward zero, saturating at the int range (NaN counts as 0).
  double v = (double)c * 255.0;
  // Only a NaN fails v == v. Casting a NaN or an out-of-range double to int is undefined, hence
  // these checks before the cast.
  if (!(v == v)) return 0;
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)v;
}

}  // namespace

// Any alpha in c is ignored. Example: (1, 0, 1) gives 255, 0 and 255, so the word is 0xFFFF00FF,
// the slope colour. The mask wraps values outside 0..1: 1.5 gives 382, masked to 126; -0.1 gives
// -25, masked to 231.
uint32_t Collision_ColorWord(const D3DCOLORVALUE& c) {
  return 0xFF000000u | ((uint32_t)(ColorByte(c.r) & 0xFF) << 16) | ((uint32_t)(ColorByte(c.g) & 0xFF) << 8) |
         (uint32_t)(ColorByte(c.b) & 0xFF);
}

// The slope colour starts as COLLISION_SLOPE_COLOR, and every array starts empty until
// SetCollisionFromMesh fills them.
COLLISION_MESH::COLLISION_MESH()
    : m_VertexCount(0),
      m_FaceCount(0),
      m_MaterialCount(0),
      m_CurrentFace(-1),
      m_WallFace(-1),
      m_WallEdge(-1),
      m_SlopeColor(COLLISION_SLOPE_COLOR),
      m_HoldFlag(0),
      m_SearchRadius(0),
      m_BestDistance(0) {
  // The decal matrices hold identity until the first PrepareDecal sets them.
  D3DXMatrixIdentity(&m_DecalTransform);
  D3DXMatrixIdentity(&m_DecalScale);
}

void COLLISION_MESH::Clear() {
  m_VertexCount = m_FaceCount = m_MaterialCount = 0;
  m_CurrentFace = m_WallFace = m_WallEdge = -1;
  m_HoldFlag = 0;
  m_SearchRadius = 0;
  m_AttributeRanges.Free();
  m_Materials.Free();
  m_Faces.Free();
  m_Adjacency.Free();
  m_FaceMarks.Free();
  m_EdgeMarks.Free();
  // Runs after the mark arrays are freed, so its memsets are skipped. It still empties the lists
  // of marked entries, so a later ClearFaceMarks or ClearEdgeMarks cannot index the freed arrays.
  ResetMarks();
  m_FaceCentres.Free();
  m_FaceRadii.Free();
  m_FaceInfos.Free();
  m_PointInfos.Free();
  m_FacePlanes.Free();
  m_Positions.Free();
  m_Normals.Free();
  m_Colors.Free();
}

// ---- building --------------------------------------------------------------------------------
HRESULT COLLISION_MESH::SetCollisionFromMesh(ID3DXMesh* mesh, const D3DXMATERIAL* materials, uint32_t count) {
  static const char kPrefix[] = "SetCollisionFromMesh: ";
  // Starts from a cleared mesh. The steps below run in this order because each one reads what the
  // earlier ones built.
  Clear();
  if (!mesh) {
    Collision_Log("Collision: %s: %s", kPrefix, "invalid mesh-data.");
    return E_FAIL;
  }
  m_VertexCount = mesh->GetNumVertices();
  m_FaceCount = mesh->GetNumFaces();
  m_MaterialCount = count;
  DWORD ranges = 0;
  // The first call only asks for the number of ranges. A mesh without an attribute table leaves
  // m_AttributeRanges empty, and GetFaceColor then uses material 0 for every face.
  HRESULT hr = mesh->GetAttributeTable(nullptr, &ranges);
  if (SUCCEEDED(hr) && ranges) {
    if (!m_AttributeRanges.Resize(ranges)) hr = E_OUTOFMEMORY;
    else hr = mesh->GetAttributeTable(m_AttributeRanges.Data(), &ranges);
  }
  if (FAILED(hr)) {
    Collision_Log("Collision: %s: %s", kPrefix, DXGetErrorString9A(hr));
    return hr;
  }
  if (m_VertexCount == 0 || m_FaceCount == 0) {
    Collision_Log("Collision: %s: %s", kPrefix, "invalid mesh-data.");
    return E_FAIL;
  }
  // The records are copied byte for byte, so any pointers inside them still point into the
  // caller's data.
  if (materials && count) {
    if (!m_Materials.Resize(count)) return E_OUTOFMEMORY;
    memcpy(m_Materials.Data(), materials, (size_t)count * sizeof(D3DXMATERIAL));
  }
  void* idx = nullptr;
  hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &idx);
  if (FAILED(hr)) {
    Collision_Log("Collision: %s: %s", kPrefix, DXGetErrorString9A(hr));
    return hr;
  }
  bool copied = m_Faces.Resize(m_FaceCount);
  // Each face is read as three 16-bit indices, so the mesh's index buffer must use 16-bit indices.
  if (copied) memcpy(m_Faces.Data(), idx, (size_t)m_FaceCount * sizeof(COLLISION_FACE));
  // The buffer is unlocked before the out-of-memory return, so a failed copy does not leave it
  // locked.
  mesh->UnlockIndexBuffer();
  if (!copied) return E_OUTOFMEMORY;
  // Every index must name a vertex: the build reads the positions through them.
  for (uint32_t f = 0; f < m_FaceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      if (m_Faces[f].v[k] >= m_VertexCount) {
        Collision_Log("Collision: %s: %s", kPrefix, "invalid mesh-data.");
        // Clears everything, so a mesh with a bad index keeps none of the partial build.
        Clear();
        return E_FAIL;
      }
    }
  }
  // Adjacency must exist before the normals: D3DXComputeNormals reads it as three DWORDs per face.
  // The -1 of a missing neighbour has the same bits as 0xFFFFFFFF.
  CreateAdjacency();
  // Face marks use one bit per face (byte f >> 3) and edge marks use one 32-bit word per 8 faces
  // (bit (f & 7) + 8k). Rounding up to 8 covers the last partial group. Example: 10 faces give 16,
  // and faces 8 and 9 use byte 1 and word 1.
  uint32_t rounded = (m_FaceCount + 7) & ~7u;
  if (!m_FaceMarks.Resize(rounded) || !m_EdgeMarks.Resize(rounded * 4)) return E_OUTOFMEMORY;
  ResetMarks();
  hr = MESH_GetVertexFVF(mesh, D3DFVF_XYZ, &m_Positions);
  if (FAILED(hr)) return hr;
  ID3DXMesh* clone = nullptr;
  // The normals are computed on a clone that has a normal field added. The clone is released on
  // success and on failure alike.
  hr = MESH_CloneFVF(&clone, mesh, mesh->GetFVF() | D3DFVF_NORMAL);
  if (FAILED(hr)) return hr;
  hr = D3DXComputeNormals(clone, reinterpret_cast<const DWORD*>(m_Adjacency.Data()));
  if (SUCCEEDED(hr)) hr = MESH_GetVertexFVF(clone, D3DFVF_NORMAL, &m_Normals);
  clone->Release();
  if (FAILED(hr)) return hr;
  hr = MESH_GetVertexFVF(mesh, D3DFVF_DIFFUSE, &m_Colors);
  if (FAILED(hr)) return hr;
  // Face infos need the positions; point infos then need the adjacency, the face infos and the
  // material colours.
  CreateFaceInfo();
  CreatePointInfo();
  return S_OK;
}

void COLLISION_MESH::CreateAdjacency() {
  if (m_Faces.IsEmpty()) {
    Collision_Log("Collision: %s: %s", "CreateAdjacency: ", "error.");
    return;
  }
  uint32_t F = m_Faces.Count();
  if (!m_Adjacency.Resize(F)) return;
  for (uint32_t f = 0; f < F; ++f) m_Adjacency[f].n[0] = m_Adjacency[f].n[1] = m_Adjacency[f].n[2] = -1;
  // The pairing is the plain scan "for each face i, for each later face j, for each open edge k of
  // i, for each edge m of j: pair when corner k and k + 1 of i both lie on edge m of j". Only a
  // face sharing a corner pair (or, for a degenerate edge (a, a), the corner a) can match, so
  // the later faces are taken from an index of edges and corners, in index order: the result is
  // the plain scan's, at the cost of the faces that touch.
  auto key = [](uint32_t a, uint32_t b) { return ((uint64_t)std::min(a, b) << 32) | std::max(a, b); };
  // Each key is the unordered corner pair, so (3, 5) and (5, 3) share a list. Faces are appended
  // in rising order, and the back check drops repeats, which keeps each list sorted for
  // upper_bound.
  std::unordered_map<uint64_t, std::vector<uint32_t>> byEdge;
  std::unordered_map<uint32_t, std::vector<uint32_t>> byCorner;
  byEdge.reserve((size_t)F * 3);
  for (uint32_t f = 0; f < F; ++f) {
    const uint16_t* v = m_Faces[f].v;
    for (int k = 0; k < 3; ++k) {
      std::vector<uint32_t>& list = byEdge[key(v[k], v[(k + 1) % 3])];
      if (list.empty() || list.back() != f) list.push_back(f);
    }
  }
  // Corners, for the degenerate edges (a, a) a face may have.
  bool anyDegenerate = false;
  for (uint32_t f = 0; f < F && !anyDegenerate; ++f) {
    const uint16_t* v = m_Faces[f].v;
    anyDegenerate = v[0] == v[1] || v[1] == v[2] || v[2] == v[0];
  }
  // The corner index is only looked up for a degenerate edge (a, a), so it is built only when some
  // face has one.
  if (anyDegenerate) {
    for (uint32_t f = 0; f < F; ++f)
      for (int k = 0; k < 3; ++k) {
        std::vector<uint32_t>& list = byCorner[m_Faces[f].v[k]];
        if (list.empty() || list.back() != f) list.push_back(f);
      }
  }
  std::vector<uint32_t> candidates;
  // The last face has no later faces to scan. Its slots are filled when earlier faces pair with
  // it.
  for (uint32_t i = 0; i + 1 < F; ++i) {
    int32_t* slot = m_Adjacency[i].n;
    if (slot[0] != -1 && slot[1] != -1 && slot[2] != -1) continue;
    const uint16_t* a = m_Faces[i].v;
    candidates.clear();
    for (int k = 0; k < 3; ++k) {
      if (slot[k] != -1) continue;
      uint32_t p = a[k], q = a[(k + 1) % 3];
      const std::vector<uint32_t>* list = nullptr;
      if (p == q) {
        auto it = byCorner.find(p);
        if (it != byCorner.end()) list = &it->second;
      } else {
        auto it = byEdge.find(key(p, q));
        if (it != byEdge.end()) list = &it->second;
      }
      if (!list) continue;
      // upper_bound keeps only faces after i, as in the plain scan.
      for (auto it = std::upper_bound(list->begin(), list->end(), i); it != list->end(); ++it) candidates.push_back(*it);
    }
    // A face can arrive through two edges. Sorting and removing repeats restores the scan's index
    // order, so the earliest matching face takes each slot.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (uint32_t j : candidates) {
      const uint16_t* b = m_Faces[j].v;
      for (int k = 0; k < 3; ++k) {
        if (slot[k] != -1) continue;
        uint16_t c0 = a[k], c1 = a[(k + 1) % 3];
        for (int m = 0; m < 3; ++m) {
          uint16_t d0 = b[m], d1 = b[(m + 1) % 3];
          // Matches either orientation: edge (3, 5) of i pairs with (5, 3) or (3, 5) of j. For a
          // degenerate edge (a, a), any edge of j containing a matches. Both sides are written, so
          // the link is mutual.
          if ((c0 == d0 || c0 == d1) && (c1 == d0 || c1 == d1)) {
            slot[k] = (int32_t)j;
            m_Adjacency[j].n[m] = (int32_t)i;
          }
        }
      }
      if (slot[0] != -1 && slot[1] != -1 && slot[2] != -1) break;
    }
  }
}

void COLLISION_MESH::CreateFaceInfo() {
  if (m_Faces.IsEmpty() || m_Positions.IsEmpty()) {
    Collision_Log("Collision: %s: %s", "CreateFaceInfo: ", "error.");
    return;
  }
  uint32_t F = m_Faces.Count();
  if (!m_FaceCentres.Resize(F) || !m_FaceRadii.Resize(F) || !m_FaceInfos.Resize(F) || !m_FacePlanes.Resize(F))
    return;
  for (uint32_t f = 0; f < F; ++f) {
    D3DXVECTOR3 c[3];
    for (int k = 0; k < 3; ++k) c[k] = Corner((int32_t)f, k);
    // The centroid, with the radius as its distance to the farthest corner, so every corner lies
    // within radius of the centre. EnterDecalFace relies on this for its reach test.
    D3DXVECTOR3 centre = (c[0] + c[1] + c[2]) * (1.0f / 3.0f);
    float radius = 0;
    for (int k = 0; k < 3; ++k) {
      D3DXVECTOR3 d = c[k] - centre;
      float l = D3DXVec3Length(&d);
      if (l > radius) radius = l;
    }
    FACE_INFO& info = m_FaceInfos[f];
    D3DXVECTOR3 e[3];
    for (int k = 0; k < 3; ++k) e[k] = Normalized(c[k] - c[(k + 1) % 3]);
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e[0], &e[1]);
    info.normal = Normalized(n);
    // The horizontal perpendicular of edge k's direction. Example: a direction of (1, 0, 0) gives
    // (0, 0, 1).
    for (int k = 0; k < 3; ++k) info.edgeNormal[k] = Normalized(D3DXVECTOR3(-e[k].z, 0, e[k].x));
    m_FaceCentres[f] = centre;
    m_FaceRadii[f] = radius;
    // The plane passes through the centroid with the face normal.
    D3DXPlaneFromPointNormal(&m_FacePlanes[f], &centre, &info.normal);
  }
}

int COLLISION_MESH::NextOutlineEdge(int32_t* face, int from, uint32_t v) {
  int32_t f = *face;
  int c = from;
  // The first face left behind. Coming back to it means the walk went all the way round v without
  // finding an open edge, so v is an inner vertex.
  int32_t start = -1;
  // Each turn crosses to another face; a walk round a vertex never needs more turns than there
  // are faces (a duplicated triangle can otherwise turn for ever).
  uint64_t turns = 0, limit = (uint64_t)m_FaceCount * 2 + 8;
  for (;;) {
    if (!IsFace(f)) return -1;
    bool crossed = false;
    for (int k = 0; k < 3; ++k) {
      // Skips the edge the walk arrived over, so it does not cross straight back.
      if (k == c) continue;
      if (f == start) return -1;
      uint16_t p = m_Faces[(uint32_t)f].v[k], q = m_Faces[(uint32_t)f].v[(k + 1) % 3];
      if (p != v && q != v) continue;
      int32_t g = m_Adjacency[(uint32_t)f].n[k];
      if (g == -1) {
        *face = f;
        return k;
      }
      int back = -1;
      for (int m = 0; m < 3 && back < 0; ++m)
        if (m_Adjacency[(uint32_t)g].n[m] == f) back = m;
      // A neighbour that does not link back cannot be crossed, so the walk tries the face's other
      // edges.
      if (back < 0) continue;
      if (start == -1) start = f;
      if (++turns > limit) {
        Collision_Log("Collision: %s: %s", "NextOutlineEdge: ", "warning: The turn around a vertex does not end.");
        return -1;
      }
      f = g;
      c = back;
      crossed = true;
      break;
    }
    // No other edge of f contains v.
    if (!crossed) return -1;
  }
}

void COLLISION_MESH::CreatePointInfo() {
  static const char kPrefix[] = "CreatePointInfo: ";
  uint32_t F = m_Faces.Count();
  if (m_Positions.IsEmpty() || m_Faces.IsEmpty() || m_Adjacency.Count() != F || m_FaceInfos.Count() != F) {
    Collision_Log("Collision: %s: %s", kPrefix, "error.");
    return;
  }
  if (!m_PointInfos.Resize(m_VertexCount)) return;
  // Vertices that are not on the outline keep all-zero info.
  memset(m_PointInfos.Data(), 0, (size_t)m_VertexCount * sizeof(POINT_INFO));
  // Each open edge is marked once walked, so each outline loop is traced only once.
  ClearEdgeMarks();
  for (uint32_t i = 0; i < F; ++i) {
    for (int k = 0; k < 3; ++k) {
      int32_t n = m_Adjacency[i].n[k];
      if (n != -1) {
        // Out of a slope face into other ground the edge normal points outward.
        if (FaceColorWord((int32_t)i) == m_SlopeColor && FaceColorWord(n) != m_SlopeColor)
          m_FaceInfos[i].edgeNormal[k] = -m_FaceInfos[i].edgeNormal[k];
        continue;
      }
      if (EdgeMarked(i, k)) continue;
      MarkEdge(i, k);
      uint32_t a = m_Faces[i].v[k], b = m_Faces[i].v[(k + 1) % 3];
      POINT_INFO& pa = m_PointInfos[a];
      pa.outgoingAngle = (float)EdgeNormalAngle(m_FaceInfos[i].edgeNormal[k]);
      pa.outgoingDir = Normalized(Flat(m_Positions[b] - m_Positions[a]));
      int32_t face = (int32_t)i;
      int edge = k;
      uint32_t previous = a, next = b;
      int found = 0;
      // Each turn goes round vertex next to the following open edge, marks it and fills next's
      // incoming and outgoing data. The walk stops at an edge already marked, normally the one it
      // started from.
      for (;;) {
        int32_t g = face;
        found = NextOutlineEdge(&g, edge, next);
        if (found == -1 || EdgeMarked((uint32_t)g, found)) break;
        MarkEdge((uint32_t)g, found);
        uint32_t p = m_Faces[(uint32_t)g].v[found], q = m_Faces[(uint32_t)g].v[(found + 1) % 3];
        uint32_t before = previous;
        previous = next;
        // The far end of the found edge is whichever corner is not the vertex the walk turned
        // around.
        next = p == previous ? q : p;
        POINT_INFO& pv = m_PointInfos[previous];
        const POINT_INFO& pb = m_PointInfos[before];
        pv.incomingAngle = pb.outgoingAngle;
        pv.outgoingAngle = (float)EdgeNormalAngle(m_FaceInfos[(uint32_t)g].edgeNormal[found]);
        pv.incomingDir = Normalized(Flat(-pb.outgoingDir));
        pv.outgoingDir = Normalized(Flat(m_Positions[next] - m_Positions[previous]));
        // The incoming direction dotted with the outgoing edge's normal; its sign is the corner
        // kind that POINT_INFO describes.
        pv.cornerDot = D3DXVec3Dot(&pv.incomingDir, &m_FaceInfos[(uint32_t)g].edgeNormal[found]);
        face = g;
        edge = found;
      }
      // A closed loop ends back at a.
      if (next != a) Collision_Log("Collision: %s: %s", kPrefix, "warning: The outline is not going around.");
      if (found == -1) Collision_Log("Collision: %s: %s", kPrefix, "warning: The outline has run out.");
      // Closes the loop: the start vertex's incoming data comes from the last vertex walked.
      const POINT_INFO& last = m_PointInfos[previous];
      pa.incomingAngle = last.outgoingAngle;
      pa.incomingDir = Normalized(Flat(-last.outgoingDir));
      pa.cornerDot = D3DXVec3Dot(&pa.incomingDir, &m_FaceInfos[i].edgeNormal[k]);
    }
  }
}

// ---- face colours ------------------------------------------------------------------------
D3DCOLORVALUE COLLISION_MESH::GetFaceColor(int32_t face) const {
  const D3DCOLORVALUE none = {0, 0, 0, 0};
  // Out-of-range faces have no colour (all zero), so their alpha is 0 and EnterDecalFace refuses
  // them.
  if (face < 0 || (uint32_t)face >= m_FaceCount) return none;
  if (m_AttributeRanges.IsEmpty()) return m_Materials.IsEmpty() ? none : m_Materials[0].MatD3D.Diffuse;
  for (uint32_t r = 0; r < m_AttributeRanges.Count(); ++r) {
    const D3DXATTRIBUTERANGE& a = m_AttributeRanges[r];
    if (a.AttribId == 0xFFFFFFFFu) continue;
    // The first range that contains the face wins. The sum is widened so that FaceStart +
    // FaceCount cannot overflow.
    if ((uint32_t)face >= a.FaceStart && (uint64_t)face < (uint64_t)a.FaceStart + a.FaceCount) {
      // An id without a material record has no colour.
      return a.AttribId < m_Materials.Count() ? m_Materials[a.AttribId].MatD3D.Diffuse : none;
    }
  }
  return none;
}

bool COLLISION_MESH::SetFaceColor(int32_t face, const D3DCOLORVALUE& color) {
  if (face < 0 || (uint32_t)face >= m_FaceCount) return false;
  if (m_AttributeRanges.IsEmpty()) {
    if (m_Materials.IsEmpty()) return false;
    // The colour is stored in the material, so it changes every face that shares that material,
    // and here every face of the mesh.
    m_Materials[0].MatD3D.Diffuse = color;
    return true;
  }
  for (uint32_t r = 0; r < m_AttributeRanges.Count(); ++r) {
    const D3DXATTRIBUTERANGE& a = m_AttributeRanges[r];
    if (a.AttribId == 0xFFFFFFFFu) continue;
    if ((uint32_t)face >= a.FaceStart && (uint64_t)face < (uint64_t)a.FaceStart + a.FaceCount) {
      if (a.AttribId >= m_Materials.Count()) return false;
      m_Materials[a.AttribId].MatD3D.Diffuse = color;
      return true;
    }
  }
  return false;
}

D3DXVECTOR3 COLLISION_MESH::GetFaceNormal(int32_t face) const {
  // An unknown face answers straight up (0, 1, 0).
  if (face < 0 || (uint32_t)face >= m_FaceInfos.Count()) return D3DXVECTOR3(0, 1, 0);
  return m_FaceInfos[(uint32_t)face].normal;
}

// ---- marks ------------------------------------------------------------------------------
void COLLISION_MESH::ResetMarks() {
  // Zeroes every mark. The lists are reserved at the arrays' sizes, and MarkFace and MarkEdge push
  // an index only while its entry is zero, so between clears the lists never outgrow that reserve.
  if (!m_FaceMarks.IsEmpty()) memset(m_FaceMarks.Data(), 0, m_FaceMarks.Count());
  if (!m_EdgeMarks.IsEmpty()) memset(m_EdgeMarks.Data(), 0, (size_t)m_EdgeMarks.Count() * sizeof(uint32_t));
  m_MarkedFaceBytes.clear();
  m_MarkedEdgeWords.clear();
  m_MarkedFaceBytes.reserve(m_FaceMarks.Count());
  m_MarkedEdgeWords.reserve(m_EdgeMarks.Count());
}

void COLLISION_MESH::ClearFaceMarks() {
  // Zeroes only the bytes recorded since the last clear, so the cost follows what the search
  // touched.
  for (uint32_t i : m_MarkedFaceBytes) m_FaceMarks[i] = 0;
  m_MarkedFaceBytes.clear();
}

void COLLISION_MESH::ClearEdgeMarks() {
  for (uint32_t i : m_MarkedEdgeWords) m_EdgeMarks[i] = 0;
  m_MarkedEdgeWords.clear();
}
