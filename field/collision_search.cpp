// COLLISION_MESH: ground searches (nearest face, face and ground under a point, projection
// onto a face, the hold rule) and the small geometric functions of the collision code.
#include <cmath>
#include <cstring>

#include "field/collision_mesh.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;
// 2π and π as single-precision values widened to double.
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kPi = 3.1415927410125732;

double HorizontalDistSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  double dx = (double)a.x - b.x, dz = (double)a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

// ---- geometric functions -------------------------------------------------------------------
bool PointInTriangleXZ(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
  // A triangle whose XZ projection is degenerate divides by zero: the infinities or NaNs make
  // every comparison fail, so such a face (a wall) never holds a point.
  float u = ((c.z - a.z) * (p.x - a.x) - (p.z - a.z) * (c.x - a.x)) /
            ((c.z - a.z) * (b.x - a.x) - (b.z - a.z) * (c.x - a.x));
  float v = ((b.z - a.z) * (p.x - a.x) - (p.z - a.z) * (b.x - a.x)) /
            ((b.z - a.z) * (c.x - a.x) - (c.z - a.z) * (b.x - a.x));
  return u + v <= 1.0f && v >= 0.0f && u >= 0.0f;
}

float ClosestPointOnLine(D3DXVECTOR3* out, const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 ab = b - a, ap = p - a;
  float t = D3DXVec3Dot(&ap, &ab) / D3DXVec3LengthSq(&ab);
  *out = a + ab * t;
  return t;
}

float ClosestPointOnSegment(D3DXVECTOR3* out, const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 ab = b - a, ap = p - a;
  float t = D3DXVec3Dot(&ap, &ab) / D3DXVec3LengthSq(&ab);
  if (t > 1.0f) t = 1.0f;
  if (t < 0.0f) t = 0.0f;
  *out = a + ab * t;
  return t;
}

int ClosestPointsOfLines(D3DXVECTOR3* p1, D3DXVECTOR3* p2, float* t, float* s, const D3DXVECTOR3& p0,
                         const D3DXVECTOR3& p1End, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1End) {
  D3DXVECTOR3 u = p1End - p0, v = q1End - q0, w = p0 - q0;
  float a = D3DXVec3Dot(&u, &u), b = D3DXVec3Dot(&u, &v), c = D3DXVec3Dot(&v, &v);
  float d = D3DXVec3Dot(&u, &w), e = D3DXVec3Dot(&v, &w);
  float D = a * c - b * b;
  int answer;
  if (std::fabs(D) <= 1.1754944e-38f) {
    // Parallel lines: these two formulas are the collision code's own (not the textbook
    // closest points); the moves and corners are tuned to them, so they stay as they are.
    *t = d / a;
    *s = e / c;
    answer = 0;
  } else {
    *t = (b * e - c * d) / D;
    *s = (a * e - b * d) / D;
    answer = 1;
  }
  *p1 = p0 + u * *t;
  *p2 = q0 + v * *s;
  return answer;
}

double WrapAngle(double a) {
  // A remainder, not whole turns added one by one: huge angles finish at once.
  if (!std::isfinite(a)) return 0.0;
  double r = std::fmod(a, kTwoPi);
  if (r < 0) r = std::fmod(r + kTwoPi, kTwoPi);
  return r;
}

double EdgeNormalAngle(const D3DXVECTOR3& v) { return WrapAngle(std::atan2((double)v.z, (double)v.x)); }

double AngleDistance(double a, double b) {
  a = WrapAngle(a);
  b = WrapAngle(b);
  if (b < a) b += kTwoPi;
  double d = b - a;
  return d <= kPi ? d : kTwoPi - d;
}

double ClampAngle(double* out, double a, double low, double high) {
  if (!std::isfinite(a) || !std::isfinite(low) || !std::isfinite(high)) {
    *out = 0.0;
    return 0.5;
  }
  a = WrapAngle(a);
  low = WrapAngle(low);
  high = WrapAngle(high);
  if (high < low) {
    if (a < high) a += kTwoPi;
    high += kTwoPi;
  }
  if (a < low || a > high) {
    double dl = AngleDistance(a, low), dh = AngleDistance(a, high);
    if (dl < dh) {
      if (std::fabs(low - a) > std::fabs(high - a)) a -= kTwoPi;
    } else {
      if (std::fabs(high - a) > std::fabs(low - a)) a += kTwoPi;
    }
  }
  double c = a;
  if (c > high) c = high;
  if (c < low) c = low;
  *out = c;
  return (a - low) / (high - low);
}

// ---- searches -------------------------------------------------------------------------------
bool COLLISION_MESH::VerticalHit(int32_t f, const D3DXVECTOR3& p, D3DXVECTOR3* hit) const {
  D3DXVECTOR3 up = p + D3DXVECTOR3(0, 1, 0);
  return D3DXPlaneIntersectLine(hit, &m_FacePlanes[(uint32_t)f], &p, &up) != nullptr;
}

bool COLLISION_MESH::OutOfReach(uint32_t f, const D3DXVECTOR3& p) const {
  double reach = (double)m_FaceRadii[f] + (double)m_SearchRadius;
  return HorizontalDistSq(p, m_FaceCentres[f]) > reach * reach;
}

bool COLLISION_MESH::HoldHeight(float* newHeight, float previousHeight, uint32_t flag) const {
  if (!flag) return true;
  if (previousHeight - *newHeight > 1.0f) {
    *newHeight = previousHeight;
    return false;
  }
  return true;
}

int32_t COLLISION_MESH::FindNearestFace(const D3DXVECTOR3& p) const {
  float best = kFloatMax;
  int32_t result = -1;
  if (m_FaceInfos.Count() != m_FaceCount) return -1;
  for (uint32_t f = 0; f < m_FaceCount; ++f) {
    D3DXVECTOR3 hit;
    if (PointInTriangleXZ(p, Corner((int32_t)f, 0), Corner((int32_t)f, 1), Corner((int32_t)f, 2)) &&
        VerticalHit((int32_t)f, p, &hit)) {
      D3DXVECTOR3 d = p - hit;
      float dist = D3DXVec3LengthSq(&d);
      if (dist < best) {
        best = dist;
        result = (int32_t)f;
        continue;
      }
    }
    D3DXVECTOR3 d = p - m_FaceCentres[f];
    float dist = D3DXVec3LengthSq(&d);
    if (dist < best) {
      best = dist;
      result = (int32_t)f;
    }
  }
  return result;
}

int32_t COLLISION_MESH::FloodUnder(const D3DXVECTOR3& p, float radius, int32_t start, bool inside, D3DXVECTOR3* hit) {
  ClearFaceMarks();
  m_SearchRadius = radius;
  m_BestDistance = kFloatMax;
  if (!IsFace(start) || m_FaceInfos.Count() != m_FaceCount) return -1;
  int32_t best = -1;
  // Depth first, neighbours in edge order, each face once: the neighbours are pushed in
  // reverse so that edge 0's side is searched first.
  m_Stack.clear();
  m_Stack.push_back(Visit{start, 0, false, -1, 0});
  while (!m_Stack.empty()) {
    uint32_t f = (uint32_t)m_Stack.back().face;
    m_Stack.pop_back();
    if (FaceMarked(f)) continue;
    MarkFace(f);
    if (OutOfReach(f, p)) continue;
    D3DXVECTOR3 h;
    if ((!inside || PointInTriangleXZ(p, Corner((int32_t)f, 0), Corner((int32_t)f, 1), Corner((int32_t)f, 2))) &&
        VerticalHit((int32_t)f, p, &h)) {
      D3DXVECTOR3 d = p - h;
      float dist = D3DXVec3LengthSq(&d);
      if (dist < m_BestDistance) {
        m_BestDistance = dist;
        best = (int32_t)f;
        if (hit) *hit = h;
      }
    }
    for (int k = 2; k >= 0; --k) {
      int32_t n = m_Adjacency[f].n[k];
      if (n != -1 && !FaceMarked((uint32_t)n)) m_Stack.push_back(Visit{n, 0, false, -1, 0});
    }
  }
  return best;
}

int32_t COLLISION_MESH::FindFaceUnder(const D3DXVECTOR3& p, float radius, int32_t start) {
  return FloodUnder(p, radius, start, true, nullptr);
}

int32_t COLLISION_MESH::FindGroundUnder(D3DXVECTOR3* out, float radius, const D3DXVECTOR3& p, int32_t start) {
  D3DXVECTOR3 hit;
  int32_t f = FloodUnder(p, radius, start, false, &hit);
  if (f == -1) return -1;
  *out = hit;
  m_HoldFlag = HoldHeight(&out->y, p.y, m_HoldFlag) ? 0 : 1;
  return f;
}

int32_t COLLISION_MESH::ProjectOntoFace(D3DXVECTOR3* out, const D3DXVECTOR3& p, float radius, int32_t face) {
  if (!IsFace(face) || m_FacePlanes.Count() != m_FaceCount) return -1;
  D3DXVECTOR3 hit;
  if (!VerticalHit(face, p, &hit) || FindFaceUnder(hit, radius, face) != face) return -1;
  *out = hit;
  m_HoldFlag = HoldHeight(&out->y, p.y, m_HoldFlag) ? 0 : 1;
  return face;
}
