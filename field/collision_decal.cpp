// COLLISION_MESH: ground decals. A rectangle around a body (in practice its shadow) is laid
// over every collision face it touches: the faces are found by a flood from the face under the
// body over the neighbours, within the reach of the larger half size; each touched face is drawn
// as a fan of six triangles around an inner point, so that the alpha, which fades with the
// distance from the body, is interpolated from points near the body rather than from the far
// corners of a large face.
#include <algorithm>
#include <cmath>

#include "device/d3d_application.h"
#include "field/collision_mesh.h"

namespace {

// The fan around the inner vertex 6: corners 0, 2, 4 and the edge points 1, 3, 5 between them.
const uint16_t kFanIndices[18] = {6, 0, 1, 6, 1, 2, 6, 2, 3, 6, 3, 4, 6, 4, 5, 6, 5, 0};

double HorizontalDistSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  double dx = (double)a.x - b.x, dz = (double)a.z - b.z;
  return dx * dx + dz * dz;
}

// Alpha by distance: opaque within the search radius, fading to 0 at sqrt 2 times it (r is the
// squared distance over the squared radius). A zero radius leaves only the body's own point
// opaque; nothing here converts a NaN.
uint32_t DecalColor(const D3DXVECTOR3& q, const D3DXVECTOR3& p, float searchRadius) {
  D3DXVECTOR3 d = q - p;
  double dsq = (double)D3DXVec3LengthSq(&d);
  double rsq = (double)searchRadius * searchRadius;
  double r = rsq > 0 ? dsq / rsq : (dsq > 0 ? 2.0 : 0.0);
  uint32_t alpha;
  if (r < 1.0)
    alpha = 255;
  else if (r >= 2.0 || !(r == r))
    alpha = 0;
  else
    alpha = (uint32_t)((2.0 - r) * 255.0);
  return alpha << 24 | 0xFFFFFFu;
}

}  // namespace

void ProjectDecalUV(float* u, float* v, const D3DXMATRIX& transform, const D3DXVECTOR3& q, const D3DXMATRIX& scale) {
  D3DXVECTOR3 local;
  D3DXVec3TransformCoord(&local, &q, &transform);
  *u = local.x * scale._11 + 0.5f;
  *v = local.z * scale._12 + 0.5f;
}

int32_t COLLISION_MESH::PrepareDecal(const D3DXVECTOR3& p, float yaw, const D3DXVECTOR2& half, int32_t face) {
  if (!IsFace(face)) face = FindNearestFace(p);
  if (face == -1) return -1;
  ClearFaceMarks();
  m_SearchRadius = std::max(half.x, half.y);
  D3DXMATRIX move, turn;
  D3DXMatrixTranslation(&move, -p.x, -p.y, -p.z);
  D3DXMatrixRotationY(&turn, -yaw);
  D3DXMatrixMultiply(&m_DecalTransform, &move, &turn);
  D3DXMatrixIdentity(&m_DecalScale);
  m_DecalScale._11 = 1.0f / (2.0f * half.x);
  m_DecalScale._12 = 1.0f / (2.0f * half.y);
  return face;
}

int32_t COLLISION_MESH::DrawShadow(const D3DXVECTOR3& p, float yaw, const D3DXVECTOR2& halfSizes, float lift,
                                   int32_t face) {
  face = PrepareDecal(p, yaw, halfSizes, face);
  if (face == -1) return -1;
  IDirect3DDevice9* device = D3D_GetDevice();
  DWORD cull = D3DCULL_CCW;
  if (device) {
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  }
  DrawShadowFan(p, lift, face);
  if (device) device->SetRenderState(D3DRS_CULLMODE, cull);
  return face;
}

int32_t COLLISION_MESH::DrawShadowFaces(const D3DXVECTOR3& p, float yaw, const D3DXVECTOR2& halfSizes, float lift,
                                        int32_t face) {
  face = PrepareDecal(p, yaw, halfSizes, face);
  if (face == -1) return -1;
  DrawShadowFlat(p, lift, face);
  return face;
}

bool COLLISION_MESH::EnterDecalFace(int32_t f, const D3DXVECTOR3& p) {
  if (!IsFace(f) || FaceMarked((uint32_t)f)) return false;
  MarkFace((uint32_t)f);
  if (GetFaceColor(f).a == 0.0f) return false;
  double reach = (double)m_FaceRadii[(uint32_t)f] + (double)m_SearchRadius;
  return !(HorizontalDistSq(p, m_FaceCentres[(uint32_t)f]) > reach * reach);
}

bool COLLISION_MESH::DecalTouches(int32_t f, float u[3], float v[3]) const {
  for (int k = 0; k < 3; ++k) ProjectDecalUV(&u[k], &v[k], m_DecalTransform, Corner(f, k), m_DecalScale);
  for (int k = 0; k < 3; ++k) {
    int j = (k + 1) % 3;
    bool uOverlaps = std::max(u[k], u[j]) >= 0.0f && std::min(u[k], u[j]) <= 1.0f;
    bool vOverlaps = std::max(v[k], v[j]) >= 0.0f && std::min(v[k], v[j]) <= 1.0f;
    if (uOverlaps && vOverlaps) return true;
  }
  return false;
}

HRESULT COLLISION_MESH::DrawDecalFan(int32_t f, const D3DXVECTOR3& p, float lift, const float u[3], const float v[3]) {
  const uint32_t fu = (uint32_t)f;
  const COLLISION_FACE& face = m_Faces[fu];
  const D3DXVECTOR3& faceNormal = m_FaceInfos[fu].normal;
  DECAL_VERTEX vx[7];
  for (int k = 0; k < 3; ++k) {
    const D3DXVECTOR3& c = m_Positions[face.v[k]];
    const D3DXVECTOR3& n = m_Normals[face.v[k]];
    vx[2 * k].position = c + n * lift;
    vx[2 * k].u = u[k];
    vx[2 * k].v = v[k];
    // The point of edge k nearest to the body, lifted by the normal blended along the edge.
    const int j = (k + 1) % 3;
    D3DXVECTOR3 q;
    float t = ClosestPointOnSegment(&q, p, c, m_Positions[face.v[j]]);
    const D3DXVECTOR3& nj = m_Normals[face.v[j]];
    vx[2 * k + 1].position = q + (n + (nj - n) * t) * lift;
  }
  // The inner point: under the body when it stands over the face, otherwise the point nearest
  // to it on the three spokes from the face's centre to its corners.
  D3DXVECTOR3 inner;
  const D3DXVECTOR3 &c0 = Corner(f, 0), &c1 = Corner(f, 1), &c2 = Corner(f, 2);
  if (PointInTriangleXZ(p, c0, c1, c2)) {
    D3DXVECTOR3 from = p + D3DXVECTOR3(0, 1, 0), down(0, -1, 0);
    float U = 0, V = 0, dist = 0;
    D3DXVECTOR3 hit;
    if (D3DXIntersectTri(&c0, &c1, &c2, &from, &down, &U, &V, &dist)) {
      D3DXVECTOR3 at, n;
      D3DXVec3BaryCentric(&at, &c0, &c1, &c2, U, V);
      D3DXVec3BaryCentric(&n, &m_Normals[face.v[0]], &m_Normals[face.v[1]], &m_Normals[face.v[2]], U, V);
      inner = at + n * lift;
    } else if (VerticalHit(f, p, &hit)) {
      inner = hit + faceNormal * lift;
    } else {
      inner = p + faceNormal * lift;
    }
  } else {
    const D3DXVECTOR3& centre = m_FaceCentres[fu];
    double best = 0;
    for (int k = 0; k < 3; ++k) {
      D3DXVECTOR3 q;
      float t = ClosestPointOnSegment(&q, p, centre, Corner(f, k));
      D3DXVECTOR3 d = q - p;
      double dsq = (double)D3DXVec3LengthSq(&d);
      if (k == 0 || dsq <= best) {  // a later spoke wins a tie
        best = dsq;
        inner = q + (faceNormal + (m_Normals[face.v[k]] - faceNormal) * t) * lift;
      }
    }
  }
  vx[6].position = inner;
  for (int k : {1, 3, 5, 6}) ProjectDecalUV(&vx[k].u, &vx[k].v, m_DecalTransform, vx[k].position, m_DecalScale);
  for (DECAL_VERTEX& d : vx) d.color = DecalColor(d.position, p, m_SearchRadius);
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return D3DERR_INVALIDCALL;
  device->SetFVF(kDecalFVF);
  return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 7, 6, kFanIndices, D3DFMT_INDEX16, vx,
                                        sizeof(DECAL_VERTEX));
}

HRESULT COLLISION_MESH::DrawShadowFan(const D3DXVECTOR3& p, float lift, int32_t start) {
  // The flood visits faces in the order of a nested visit (the face, then its neighbours across
  // edges 0, 1, 2 each with everything reachable from it), kept on an explicit stack so that a
  // large mesh cannot exhaust the call stack.
  HRESULT last = S_OK;
  m_DecalStack.clear();
  m_DecalStack.push_back(start);
  while (!m_DecalStack.empty()) {
    int32_t f = m_DecalStack.back();
    m_DecalStack.pop_back();
    if (!EnterDecalFace(f, p)) continue;
    float u[3], v[3];
    if (DecalTouches(f, u, v)) last = DrawDecalFan(f, p, lift, u, v);
    for (int k = 2; k >= 0; --k) {
      int32_t n = m_Adjacency[(uint32_t)f].n[k];
      if (n != -1 && !FaceMarked((uint32_t)n)) m_DecalStack.push_back(n);
    }
  }
  return last;
}

HRESULT COLLISION_MESH::DrawShadowFlat(const D3DXVECTOR3& p, float lift, int32_t f) {
  if (!EnterDecalFace(f, p)) return S_OK;
  HRESULT last = S_OK;
  float u[3], v[3];
  if (DecalTouches(f, u, v)) {
    DECAL_VERTEX vx[3];
    const COLLISION_FACE& face = m_Faces[(uint32_t)f];
    for (int k = 0; k < 3; ++k) {
      vx[k].position = m_Positions[face.v[k]] + m_Normals[face.v[k]] * lift;
      vx[k].color = 0xFFFFFFFFu;
      vx[k].u = u[k];
      vx[k].v = v[k];
    }
    IDirect3DDevice9* device = D3D_GetDevice();
    if (device) {
      device->SetFVF(kDecalFVF);
      last = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vx, sizeof(DECAL_VERTEX));
    } else {
      last = D3DERR_INVALIDCALL;
    }
  }
  // Only the start face is flat: the faces around it get the faded fan.
  for (int k = 0; k < 3; ++k) {
    int32_t n = m_Adjacency[(uint32_t)f].n[k];
    if (n == -1) continue;
    HRESULT hr = DrawShadowFan(p, lift, n);
    if (hr != S_OK) last = hr;
  }
  return last;
}
