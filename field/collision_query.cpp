// COLLISION_MESH: placing a body and moving it over the ground: the move step with its wall
// slide, convex-corner clamp, ledge step and reflex-corner swing, and the wall and corner
// searches behind it.
#include <cmath>

#include "field/collision_mesh.h"

namespace {

// The largest finite float: the starting best distance of every search, and in the ledge step an
// unbounded search radius.
constexpr float kFloatMax = 3.4028235e38f;

// Drops the height, so that wall and corner tests compare positions in the XZ plane only.
D3DXVECTOR3 Flat(const D3DXVECTOR3& v) { return D3DXVECTOR3(v.x, 0, v.z); }

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

float Length(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }
float LengthSq(const D3DXVECTOR3& v) { return D3DXVec3LengthSq(&v); }
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

double HorizontalDistSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  double dx = (double)a.x - b.x, dz = (double)a.z - b.z;
  return dx * dx + dz * dz;
}

// Moves a point 0.01 along the remaining motion (all of it when shorter) and shortens the
// motion by as much, so that the next pass starts just past the corner.
void StepPast(D3DXVECTOR3* point, D3DXVECTOR3* rem) {
  float l = Length(*rem);
  // q is the share of the motion that makes 0.01. For example, a length of 0.04 gives q = 0.25:
  // the point moves 0.01 and 0.03 remains. A zero-length motion gives q = 1 and stays zero.
  float q = l > 0 ? 0.01f / l : 1.0f;
  if (q > 1.0f) q = 1.0f;
  if (q < 0.0f) q = 0.0f;
  *point += *rem * q;
  *rem = *rem * (1.0f - q);
}

}  // namespace

// Starts from the nearest face and looks for a face under the point itself. With one, it moves
// from the point; otherwise it moves from the nearest face's centre. The zero motion makes
// MoveStep only drop the body onto the ground and push it out of walls. Returns -1 when the mesh
// has no face to start from.
int32_t COLLISION_MESH::PlaceQuery(D3DXVECTOR3* out, const D3DXVECTOR3& point, float radius, uint32_t* hold) {
  int32_t n = FindNearestFace(point);
  if (n == -1) return -1;
  int32_t f = FindFaceUnder(point, radius, n);
  D3DXVECTOR3 zero(0, 0, 0);
  if (IsFace(f)) return MoveQuery(out, point, zero, radius, f, hold);
  return MoveQuery(out, m_FaceCentres[(uint32_t)n], zero, radius, n, hold);
}

// Runs at most five MoveStep passes, because a slide or corner swing can leave motion for another
// pass. The caller's hold flag travels in and out through m_HoldFlag. The result is m_CurrentFace,
// which is also the face left behind by a failed step.
int32_t COLLISION_MESH::MoveQuery(D3DXVECTOR3* out, const D3DXVECTOR3& start, const D3DXVECTOR3& motion, float radius,
                                  int32_t face, uint32_t* hold) {
  m_CurrentFace = face;
  m_HoldFlag = *hold;
  D3DXVECTOR3 pos = start, rem = motion;
  for (int pass = 0; pass < 5; ++pass) {
    // MoveStep copies pos and rem into locals before writing either output, so passing the same
    // variables as inputs and outputs works.
    if (!MoveStep(&pos, &rem, pos, rem, radius)) break;
    if (LengthSq(rem) == 0.0f) break;
  }
  *out = pos;
  *hold = m_HoldFlag;
  return m_CurrentFace;
}

bool COLLISION_MESH::MoveStep(D3DXVECTOR3* outPos, D3DXVECTOR3* outRem, const D3DXVECTOR3& pos,
                              const D3DXVECTOR3& rem, float R) {
  // 1. The start (a lost body restarts at the centre of the nearest face).
  m_WallFace = -1;
  m_WallEdge = -1;
  D3DXVECTOR3 A = pos;
  if (!IsFace(m_CurrentFace)) {
    m_CurrentFace = FindNearestFace(A);
    if (m_CurrentFace == -1) return false;
    A = m_FaceCentres[(uint32_t)m_CurrentFace];
  }
  // 2, 3. The target dropped onto the ground.
  D3DXVECTOR3 M = rem;
  // Search radius: motion length plus body radius plus 1. For example, motion 3 and R 0.5 give
  // 4.5.
  float L = Length(M) + R + 1.0f;
  D3DXVECTOR3 B = A + M, X;
  // A face whose XZ triangle holds the target takes a vertical projection. Without one, the
  // nearest plane hit among reachable faces is used. Both paths may set m_HoldFlag.
  int32_t f = FindFaceUnder(B, L, m_CurrentFace);
  if (IsFace(f)) f = ProjectOntoFace(&X, B, L, f);
  else f = FindGroundUnder(&X, L, B, m_CurrentFace);
  if (!IsFace(f)) return false;
  // 4.
  m_CurrentFace = f;
  B = X;
  M = B - A;
  D3DXVECTOR3 d = Normalized(M);
  L = Length(M) + R + 1.0f;
  // FindWall can raise the hold flag from 0 to 1 on ledge ground; h0 keeps the value before it so
  // step 7 can see that change.
  uint32_t h0 = m_HoldFlag;
  // 5.
  int32_t wf = -1;
  int k = FindWall(&wf, L, m_CurrentFace, R, A, B);
  if (k == -1) {
    // 9. No wall: a reflex corner near the move?
    int32_t cf = -1;
    D3DXVECTOR3 scratch;
    // Looks for a reflex corner (cornerDot < 0) whose horizontal distance to the segment A–B is
    // under R.
    int c = FindCorner(&cf, &scratch, A, B, L, f, R * R);
    if (c == -1) {
      *outRem = D3DXVECTOR3(0, 0, 0);
      *outPos = B;
      return true;
    }
    // 10. Swing round the corner at distance R.
    uint32_t vi = m_Faces[(uint32_t)cf].v[c];
    const D3DXVECTOR3& v = m_Positions[vi];
    const POINT_INFO& pi = m_PointInfos[vi];
    D3DXVECTOR3 D = Normalized(B - v);
    // The corner's direction toward B is clamped into the corner's range between its incoming and
    // outgoing angles. r is the unclamped position in that range: r < 0 or r > 1 means the target
    // lay past one of the two edges.
    double a = EdgeNormalAngle(D);
    double r = ClampAngle(&a, a, pi.incomingAngle, pi.outgoingAngle);
    // P lies on the circle of radius R around the corner, at the clamped angle and at the corner's
    // height.
    D3DXVECTOR3 P = v + D3DXVECTOR3((float)std::cos(a), 0, (float)std::sin(a)) * R;
    // When the flag is set and P lies more than 1 below B, HoldHeight raises P to B's height and
    // returns false, so the flag becomes 1.
    m_HoldFlag = HoldHeight(&P.y, B.y, m_HoldFlag) ? 0 : 1;
    bool more = false;
    D3DXVECTOR3 next(0, 0, 0);
    // The rest of the motion continues along the edge only when the move does not run against it.
    // Its length is the horizontal distance still left from P to B.
    if (r < 0 && Dot(pi.incomingDir, d) >= 0) {
      next = pi.incomingDir * Length(Flat(B - P));
      more = true;
    } else if (r > 1 && Dot(pi.outgoingDir, d) >= 0) {
      next = pi.outgoingDir * Length(Flat(B - P));
      more = true;
    }
    if (more) StepPast(&P, &next);
    else next = D3DXVECTOR3(0, 0, 0);
    *outRem = next;
    int32_t g = FindFaceUnder(P, L, cf);
    D3DXVECTOR3 Q;
    g = ProjectOntoFace(&Q, P, L, IsFace(g) ? g : cf);
    // When P cannot be projected, the body keeps the dropped target and the passes stop.
    if (!IsFace(g)) {
      *outPos = B;
      m_CurrentFace = cf;
      return false;
    }
    *outPos = Q;
    m_CurrentFace = g;
    return true;
  }
  // 7. Ledge step: the wall was an outline edge of ledge ground.
  if (h0 == 0 && m_HoldFlag == 1) {
    B += d * R;
    int32_t g = FindFaceUnder(B, kFloatMax, wf);
    *outRem = D3DXVECTOR3(0, 0, 0);
    if (!IsFace(g)) return false;
    m_CurrentFace = g;
    *outPos = B;
    return true;
  }
  // 8. A wall: slide to the target's projection on the wall line moved inward by R.
  m_WallFace = wf;
  m_WallEdge = k;
  const D3DXVECTOR3 E0 = Corner(wf, k), E1 = Corner(wf, (k + 1) % 3);
  // The wall line is moved along the edge normal by R, so the body's centre stays R away from the
  // edge. t is not clamped, so the height is extrapolated beyond the edge's ends.
  D3DXVECTOR3 off = m_FaceInfos[(uint32_t)wf].edgeNormal[k] * R;
  D3DXVECTOR3 W0 = Flat(E0 + off), W1 = Flat(E1 + off);
  D3DXVECTOR3 C;
  float t = ClosestPointOnLine(&C, Flat(B), W0, W1);
  C.y = E0.y + (E1.y - E0.y) * t;
  m_HoldFlag = HoldHeight(&C.y, B.y, m_HoldFlag) ? 0 : 1;
  D3DXVECTOR3 S = C;
  bool more = false;
  // Convex corners at either end: stop where the two moved walls meet.
  for (int end = 0; end < 2; ++end) {
    uint32_t vi = m_Faces[(uint32_t)wf].v[(k + end) % 3];
    // NextOutlineEdge moves g to the face that owns the next outline edge at vertex vi and returns
    // that edge's index, or -1.
    int32_t g = wf;
    int k2 = NextOutlineEdge(&g, k, vi);
    if (k2 == -1) continue;
    const POINT_INFO& pi = m_PointInfos[vi];
    // Only convex corners (cornerDot above 0.001) stop the slide; reflex corners are left to
    // FindCorner.
    if (!(pi.cornerDot > 0.001f)) continue;
    const D3DXVECTOR3& v = m_Positions[vi];
    uint16_t p0 = m_Faces[(uint32_t)g].v[k2], p1 = m_Faces[(uint32_t)g].v[(k2 + 1) % 3];
    const D3DXVECTOR3& w = m_Positions[p0 == vi ? p1 : p0];
    D3DXVECTOR3 off2 = m_FaceInfos[(uint32_t)g].edgeNormal[k2] * R;
    D3DXVECTOR3 V = Flat(v + off2), W = Flat(w + off2);
    D3DXVECTOR3 P1, P2;
    float t2, s2;
    ClosestPointsOfLines(&P1, &P2, &t2, &s2, W0, W1, V, W);
    // End 0 is the edge's first corner, where t is small. The clamp applies only when C ran past
    // the point where the two moved lines meet.
    if (end == 0 ? !(t < t2) : !(t > t2)) continue;
    C = (P1 + P2) * 0.5f;
    C.y = ((E0.y + (E1.y - E0.y) * t2) + (v.y + (w.y - v.y) * s2)) / 2;
    // The slide continues after the corner only if the move has no part against one of the
    // corner's edges.
    more = Dot(pi.incomingDir, d) >= 0 || Dot(pi.outgoingDir, d) >= 0;
    break;
  }
  D3DXVECTOR3 next(0, 0, 0);
  if (more) {
    // The remainder is the part of the slide that the clamp cut off.
    next = S - C;
    StepPast(&C, &next);
  }
  *outRem = next;
  int32_t g = FindFaceUnder(C, L, m_WallFace);
  D3DXVECTOR3 Y;
  g = ProjectOntoFace(&Y, C, L, IsFace(g) ? g : m_WallFace);
  if (!IsFace(g)) {
    *outPos = B;
    m_CurrentFace = wf;
    return false;
  }
  *outPos = Y;
  m_CurrentFace = g;
  return true;
}

// Floods outward from F over faces within L + R of A horizontally. It returns the edge index (0–2)
// of the nearest wall that the move crosses outward, with its face in *outFace, or -1.
int COLLISION_MESH::FindWall(int32_t* outFace, float L, int32_t F, float R, const D3DXVECTOR3& A,
                             const D3DXVECTOR3& B) {
  ClearEdgeMarks();
  m_SearchRadius = L + R;
  m_BestDistance = kFloatMax;
  if (!IsFace(F)) return -1;
  D3DXVECTOR3 d = Normalized(B - A);
  D3DXVECTOR3 e = Normalized(Flat(d));
  // The segment starts R behind A, so a wall the body already touches at the start is still found.
  D3DXVECTOR3 A2 = A - d * R;
  // The flood runs as the nested visit it is, on an explicit stack: each frame examines its
  // face's edges in order and takes a neighbour's answer when it found an edge.
  int answer = -1;
  m_Stack.clear();
  m_Stack.push_back(Visit{F, 0, false, -1, 0});
  // A child's found edge replaces its parent's. Because m_BestDistance only falls, the edge
  // recorded last is the nearest hit's, and it matches *outFace.
  auto finish = [&](int result) {
    m_Stack.pop_back();
    if (m_Stack.empty()) answer = result;
    else if (result != -1) m_Stack.back().result = result;
  };
  while (!m_Stack.empty()) {
    Visit& top = m_Stack.back();
    uint32_t f = (uint32_t)top.face;
    if (!top.started) {
      top.started = true;
      if (HorizontalDistSq(A, m_FaceCentres[f]) > ((double)m_FaceRadii[f] + m_SearchRadius) *
                                                       ((double)m_FaceRadii[f] + m_SearchRadius)) {
        finish(-1);
        continue;
      }
      top.color = FaceColorWord((int32_t)f);
    }
    if (top.next == 3) {
      finish(top.result);
      continue;
    }
    int k = top.next++;
    if (EdgeMarked(f, k)) continue;
    MarkEdge(f, k);
    const FACE_INFO& info = m_FaceInfos[f];
    int32_t n = m_Adjacency[f].n[k];
    uint32_t color = top.color;
    // An edge with a neighbour is crossed into, except on slope ground whose normal does not face
    // the move; there the edge counts as a wall.
    if (n != -1 && !(color == m_SlopeColor && Dot(info.normal, e) <= 0)) {
      m_Stack.push_back(Visit{n, 0, false, -1, 0});
      continue;
    }
    // A wall edge: only when moving outward across it.
    if (!(Dot(info.edgeNormal[k], e) < 0)) continue;
    bool ledge = color == COLLISION_LEDGE_COLOR;
    D3DXVECTOR3 E0 = Corner((int32_t)f, k), E1 = Corner((int32_t)f, (k + 1) % 3);
    D3DXVECTOR3 M0 = E0, M1 = E1;
    // Ledge edges are tested where they lie, and other walls are moved inward by R.
    if (!ledge) {
      M0 += info.edgeNormal[k] * R;
      M1 += info.edgeNormal[k] * R;
    }
    D3DXVECTOR3 p1, p2;
    float t, s;
    ClosestPointsOfLines(&p1, &p2, &t, &s, Flat(A2), Flat(B), Flat(M0), Flat(M1));
    if (!(t >= 0 && t <= 1 && s >= 0 && s <= 1)) continue;
    D3DXVECTOR3 hit(p2.x, E0.y + (E1.y - E0.y) * s, p2.z);
    float dist = LengthSq(A - hit);
    // On a tilted face the allowed distance grows. For example, normal.y = 0.5 gives 2R.
    float limit = ledge ? R : R / info.normal.y;
    if (dist <= limit * limit && dist < m_BestDistance) {
      m_BestDistance = dist;
      *outFace = (int32_t)f;
      m_Stack.back().result = k;
    }
  }
  // A wall found when starting on ledge ground sets the hold flag, which is the sign MoveStep's
  // ledge step looks for.
  if (answer != -1 && m_HoldFlag == 0 && FaceColorWord(F) == COLLISION_LEDGE_COLOR) m_HoldFlag = 1;
  return answer;
}

// Same flood, centred on B within L. Over each face's corners, it keeps the nearest reflex corner
// within the squared radius of segment A–B horizontally, and returns its corner index 0–2 in
// *outFace's face, or -1.
int COLLISION_MESH::FindCorner(int32_t* outFace, D3DXVECTOR3* scratch, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                               float L, int32_t F, float radiusSq) {
  ClearEdgeMarks();
  m_SearchRadius = L;
  m_BestDistance = kFloatMax;
  if (!IsFace(F)) return -1;
  int answer = -1;
  m_Stack.clear();
  m_Stack.push_back(Visit{F, 0, false, -1, 0});
  auto finish = [&](int result) {
    m_Stack.pop_back();
    if (m_Stack.empty()) answer = result;
    else if (result != -1) m_Stack.back().result = result;
  };
  D3DXVECTOR3 fa = Flat(A), fb = Flat(B);
  while (!m_Stack.empty()) {
    Visit& top = m_Stack.back();
    uint32_t f = (uint32_t)top.face;
    if (!top.started) {
      top.started = true;
      if (HorizontalDistSq(B, m_FaceCentres[f]) > ((double)m_FaceRadii[f] + m_SearchRadius) *
                                                       ((double)m_FaceRadii[f] + m_SearchRadius)) {
        finish(-1);
        continue;
      }
    }
    if (top.next == 3) {
      finish(top.result);
      continue;
    }
    int k = top.next++;
    if (EdgeMarked(f, k)) continue;  // corner marks
    MarkEdge(f, k);
    uint32_t vi = m_Faces[f].v[k];
    const D3DXVECTOR3& v = m_Positions[vi];
    if (m_PointInfos[vi].cornerDot < 0.0f) {
      float t = ClosestPointOnSegment(scratch, Flat(v), fa, fb);
      if (LengthSq(*scratch - Flat(v)) < radiusSq) {
        // The height follows the move at the closest point's parameter t.
        scratch->y = A.y + (B.y - A.y) * t;
        float dist = LengthSq(*scratch - v);
        if (dist < m_BestDistance) {
          m_BestDistance = dist;
          *outFace = (int32_t)f;
          m_Stack.back().result = k;
        }
      }
    }
    int32_t n = m_Adjacency[f].n[k];
    if (n != -1) m_Stack.push_back(Visit{n, 0, false, -1, 0});
  }
  return answer;
}
