// COLLISION_MESH: the walkable ground of a map, built from an X-file mesh into faces with
// neighbours, planes, horizontal edge normals and outline corners; the colour of a face's
// material tags its kind of ground. Bodies (COLLISION_QUERY) are placed on it and moved over it
// with a round body radius, sliding along the outline, around corners, refused uphill on
// slope ground and stepping off ledge ground.
//
// The searches are flood fills over the neighbours, run with an explicit stack (no recursion,
// however large the mesh or the search radius), with squared distances in double. Their
// working values live in the instance: they are not re-entrant.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/rawarray.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

class D3DTexture;

struct FACE_INFO {
  D3DXVECTOR3 normal;
  D3DXVECTOR3 edgeNormal[3];  // horizontal, pointing into the face (out of a slope face at its
                              // border with other ground)
};

struct POINT_INFO {
  float cornerDot;            // > 0 convex corner of the walkable area, < 0 reflex corner
  float incomingAngle;        // angle of the edge normal of the incoming outline edge
  float outgoingAngle;        // angle of the edge normal of the outgoing outline edge
  D3DXVECTOR3 incomingDir;    // unit horizontal direction back to the previous outline vertex
  D3DXVECTOR3 outgoingDir;    // unit horizontal direction to the next outline vertex
};

struct COLLISION_FACE {
  uint16_t v[3];
};

struct COLLISION_ADJACENCY {
  int32_t n[3];  // the neighbour across edge k (corner k to corner k + 1), -1 for none
};

// One body on the ground.
struct COLLISION_QUERY {
  COLLISION_QUERY() : position(0, 0, 0), face(-1), hold(0) {}
  explicit COLLISION_QUERY(const D3DXVECTOR3& p) : position(p), face(-1), hold(0) {}
  D3DXVECTOR3 position;
  int32_t face;   // -1: none
  uint32_t hold;  // 1 while the body keeps its height after stepping off ledge ground
};

// Ground colours (32-bit ARGB words of a material's diffuse colour).
#define COLLISION_SLOPE_COLOR 0xFFFF00FFu
#define COLLISION_LEDGE_COLOR 0xFFFF0000u
#define COLLISION_EXIT_COLOR 0xFF000000u
#define COLLISION_SPLASH_COLOR 0xFF0000FFu

// The ARGB word of a colour: alpha 0xFF, each of red, green and blue times 255, truncated toward
// zero (saturating at the int range; NaN counts as 0) and masked to 8 bits.
uint32_t Collision_ColorWord(const D3DCOLORVALUE& c);

class COLLISION_MESH {
 public:
  COLLISION_MESH();
  ~COLLISION_MESH() = default;
  COLLISION_MESH(const COLLISION_MESH&) = delete;
  COLLISION_MESH& operator=(const COLLISION_MESH&) = delete;

  // Counts 0, face fields -1, hold flag and search radius 0, every array freed; the slope
  // colour stays.
  void Clear();

  // Building.
  HRESULT SetCollisionFromMesh(ID3DXMesh* mesh, const D3DXMATERIAL* materials, uint32_t count);
  void CreateAdjacency();
  void CreateFaceInfo();
  void CreatePointInfo();
  // Turns around vertex v from face *face (arriving over edge from) to the next outline edge
  // containing v; the edge index (and *face its face), or -1 when v is an inner vertex or the
  // turn does not end within a bound of the face count (logged).
  int NextOutlineEdge(int32_t* face, int from, uint32_t v);

  // Face queries.
  D3DCOLORVALUE GetFaceColor(int32_t face) const;
  bool SetFaceColor(int32_t face, const D3DCOLORVALUE& color);
  D3DXVECTOR3 GetFaceNormal(int32_t face) const;
  void SetSlopeColor(uint32_t argb) { m_SlopeColor = argb; }

  // Draws the top view of the ground into a new square R5G6B5 render-target texture (512, 256
  // or 128 pixels, the smallest that holds the ground at one unit per pixel): faces in the
  // fill colour, outline edges as lines in the line colour, fading out where two edges of exit
  // ground meet. A world point (x, z) lies at pixel (x * scale + offset.x, offset.y - z * scale).
  // E_FAIL for an empty mesh, the creation's failure when no size can be made (texture, offset
  // and scale then untouched, apart from the texture pointer being cleared).
  HRESULT DrawOutline(D3DTexture** texture, D3DXVECTOR2* offset, float* scale, D3DCOLOR fill, D3DCOLOR line);

  // Placing and moving a body.
  int32_t PlaceQuery(D3DXVECTOR3* out, const D3DXVECTOR3& point, float radius, uint32_t* hold);
  int32_t MoveQuery(D3DXVECTOR3* out, const D3DXVECTOR3& start, const D3DXVECTOR3& motion, float radius,
                    int32_t face, uint32_t* hold);
  bool MoveStep(D3DXVECTOR3* outPos, D3DXVECTOR3* outRem, const D3DXVECTOR3& pos, const D3DXVECTOR3& rem,
                float radius);
  int FindWall(int32_t* outFace, float reach, int32_t start, float radius, const D3DXVECTOR3& from,
               const D3DXVECTOR3& to);
  int FindCorner(int32_t* outFace, D3DXVECTOR3* scratch, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                 float reach, int32_t start, float radiusSq);

  // Ground searches.
  void ClearFaceMarks();
  void ClearEdgeMarks();
  int32_t FindNearestFace(const D3DXVECTOR3& p) const;
  int32_t FindFaceUnder(const D3DXVECTOR3& p, float radius, int32_t start);
  int32_t FindGroundUnder(D3DXVECTOR3* out, float radius, const D3DXVECTOR3& p, int32_t start);
  int32_t ProjectOntoFace(D3DXVECTOR3* out, const D3DXVECTOR3& p, float radius, int32_t face);
  // The hold rule: with the flag set, ground more than 1.0 below the previous height is not
  // followed (the height stays, false); otherwise true.
  bool HoldHeight(float* newHeight, float previousHeight, uint32_t flag) const;

  // Ground decals: a texture (set by the caller with the render states other than culling)
  // laid over the faces under a rectangle of half sizes (x across, y along) centred on p and
  // turned by yaw, lifted along the vertex normals. Answer the start face (the nearest face
  // when face is no valid index), -1 on an empty mesh.
  // DrawShadow fades the alpha with the distance from p (opaque up to the larger half size,
  // transparent from sqrt 2 times it); DrawShadowFaces draws the start face flat and opaque.
  int32_t DrawShadow(const D3DXVECTOR3& p, float yaw, const D3DXVECTOR2& halfSizes, float lift, int32_t face);
  int32_t DrawShadowFaces(const D3DXVECTOR3& p, float yaw, const D3DXVECTOR2& halfSizes, float lift, int32_t face);
  // The per-face steps: each visits the faces it can reach from F (each face once), draws the
  // touched ones and answers the HRESULT of the last draw (0 when none).
  HRESULT DrawShadowFan(const D3DXVECTOR3& p, float lift, int32_t face);
  HRESULT DrawShadowFlat(const D3DXVECTOR3& p, float lift, int32_t face);

  // Helpers of the searches.
  bool IsFace(int32_t f) const { return f >= 0 && (uint32_t)f < m_FaceCount; }
  const D3DXVECTOR3& Corner(int32_t f, int k) const { return m_Positions[m_Faces[(uint32_t)f].v[k]]; }
  uint32_t FaceColorWord(int32_t f) const { return Collision_ColorWord(GetFaceColor(f)); }
  // The point of face f's plane straight above or below p; false for a vertical plane.
  bool VerticalHit(int32_t f, const D3DXVECTOR3& p, D3DXVECTOR3* hit) const;

  // Fields, in order.
  uint32_t m_VertexCount;
  uint32_t m_FaceCount;
  uint32_t m_MaterialCount;
  RAWARRAY<D3DXATTRIBUTERANGE> m_AttributeRanges;
  RAWARRAY<D3DXMATERIAL> m_Materials;
  RAWARRAY<COLLISION_FACE> m_Faces;
  RAWARRAY<COLLISION_ADJACENCY> m_Adjacency;
  RAWARRAY<uint8_t> m_FaceMarks;
  RAWARRAY<uint32_t> m_EdgeMarks;
  RAWARRAY<D3DXVECTOR3> m_FaceCentres;
  RAWARRAY<float> m_FaceRadii;
  RAWARRAY<FACE_INFO> m_FaceInfos;
  RAWARRAY<POINT_INFO> m_PointInfos;
  RAWARRAY<D3DXPLANE> m_FacePlanes;
  RAWARRAY<D3DXVECTOR3> m_Positions;
  RAWARRAY<D3DXVECTOR3> m_Normals;
  RAWARRAY<uint32_t> m_Colors;
  int32_t m_CurrentFace;
  int32_t m_WallFace;
  int32_t m_WallEdge;
  uint32_t m_SlopeColor;
  uint32_t m_HoldFlag;
  float m_SearchRadius;
  float m_BestDistance;
  D3DXMATRIX m_DecalTransform;
  D3DXMATRIX m_DecalScale;

 private:
  bool FaceMarked(uint32_t f) const { return (m_FaceMarks[f >> 3] >> (f & 7)) & 1; }
  void MarkFace(uint32_t f) {
    if (!m_FaceMarks[f >> 3]) m_MarkedFaceBytes.push_back(f >> 3);
    m_FaceMarks[f >> 3] |= (uint8_t)(1u << (f & 7));
  }
  bool EdgeMarked(uint32_t f, int k) const { return (m_EdgeMarks[f >> 3] >> ((f & 7) + 8 * k)) & 1; }
  void MarkEdge(uint32_t f, int k) {
    if (!m_EdgeMarks[f >> 3]) m_MarkedEdgeWords.push_back(f >> 3);
    m_EdgeMarks[f >> 3] |= 1u << ((f & 7) + 8 * k);
  }
  // Resets the marks and reserves the lists of marked entries for the mesh's size.
  void ResetMarks();
  bool OutOfReach(uint32_t f, const D3DXVECTOR3& p) const;
  // The decal set-up shared by DrawShadow and DrawShadowFaces: start face, marks, search
  // radius, decal transform and scale.
  int32_t PrepareDecal(const D3DXVECTOR3& p, float yaw, const D3DXVECTOR2& halfSizes, int32_t face);
  // Steps 1 to 3 of a decal face: marks F; false when it was marked, has a material alpha of 0
  // or lies out of reach (then the flood does not pass through it).
  bool EnterDecalFace(int32_t f, const D3DXVECTOR3& p);
  // Whether an edge of F touches the decal square; the (u, v) of its corners.
  bool DecalTouches(int32_t f, float u[3], float v[3]) const;
  HRESULT DrawDecalFan(int32_t f, const D3DXVECTOR3& p, float lift, const float u[3], const float v[3]);
  // The flood of FindFaceUnder / FindGroundUnder (inside test or not).
  int32_t FloodUnder(const D3DXVECTOR3& p, float radius, int32_t start, bool inside, D3DXVECTOR3* hit);

  // The explicit stack of the searches (kept between calls: no allocation per query).
  struct Visit {
    int32_t face;
    int8_t next;     // the next edge or corner to examine
    bool started;
    int32_t result;
    uint32_t color;  // the face's colour word (wall search)
  };
  std::vector<Visit> m_Stack;
  std::vector<int32_t> m_DecalStack;
  // The mark entries set since the last clear (reserved for every entry: no allocation per
  // query), so that clearing costs what the search touched, not the whole mesh.
  std::vector<uint32_t> m_MarkedFaceBytes;
  std::vector<uint32_t> m_MarkedEdgeWords;
};

// Geometric helpers of the searches. Angles are doubles in radians.
bool PointInTriangleXZ(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
float ClosestPointOnLine(D3DXVECTOR3* out, const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float ClosestPointOnSegment(D3DXVECTOR3* out, const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
int ClosestPointsOfLines(D3DXVECTOR3* p1, D3DXVECTOR3* p2, float* t, float* s, const D3DXVECTOR3& p0,
                         const D3DXVECTOR3& p1End, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1End);
// atan2(z, x) wrapped into [0, 2π).
double EdgeNormalAngle(const D3DXVECTOR3& v);
// Into [0, 2π) by a remainder (any finite angle); a non-finite angle gives 0.
double WrapAngle(double a);
// Limits a to the arc from low to high (increasing, possibly through 0); answers where a lies
// relative to the arc (below 0 beyond low, above 1 beyond high). Non-finite input: *out = 0,
// answer 0.5 (inside).
double ClampAngle(double* out, double a, double low, double high);
// The angle between a and b, in [0, π].
double AngleDistance(double a, double b);

// The decal texture coordinates of point q: q by the decal transform (row vector times matrix),
// u = local x times the u scale + 0.5, v = local z times the v scale + 0.5. The scale is in the
// first two floats of its matrix.
void ProjectDecalUV(float* u, float* v, const D3DXMATRIX& transform, const D3DXVECTOR3& q, const D3DXMATRIX& scale);

// A decal vertex: position, ARGB colour, texture coordinates (vertex format 0x142).
struct DECAL_VERTEX {
  D3DXVECTOR3 position;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(DECAL_VERTEX) == 24);
constexpr uint32_t kDecalFVF = 0x142;  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
