// The collision mesh: building (neighbours, face infos, outline corners), ground colours, the
// ground searches and the geometric helpers, and loading from a file.
#include "field/collision_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "field/collision.h"
#include "support/floor_builder.h"
#include "support/game_folder.h"

namespace {

constexpr float kPi = 3.14159265f;

HRESULT Build(COLLISION_MESH* cm, const FloorBuilder& b) {
  ID3DXMesh* m = b.Mesh();
  HRESULT hr = cm->SetCollisionFromMesh(m, b.materials.empty() ? nullptr : b.materials.data(),
                                        (uint32_t)b.materials.size());
  m->Release();
  return hr;
}

TEST(CollisionBuild, SquareIsOneOutlineLoopOfFourConvexCorners) {
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1);
  b.Rect(floor, 0, 0, 10, 10, 0);  // v0 (0,0) v1 (0,10) v2 (10,10) v3 (10,0)
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  ASSERT_EQ(cm.m_FaceCount, 2u);
  // The two triangles meet across the diagonal v2-v0 / v0-v2 only.
  EXPECT_EQ(cm.m_Adjacency[0].n[2], 1);
  EXPECT_EQ(cm.m_Adjacency[1].n[0], 0);
  EXPECT_EQ(cm.m_Adjacency[0].n[0], -1);
  // Face 0: centre (10/3, 0, 20/3), normal up, edge normals pointing in.
  EXPECT_FLOAT_EQ(cm.m_FaceCentres[0].x, 10.0f / 3);
  EXPECT_FLOAT_EQ(cm.m_FaceCentres[0].z, 20.0f / 3);
  EXPECT_EQ(cm.GetFaceNormal(0), D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(cm.m_FaceInfos[0].edgeNormal[0], D3DXVECTOR3(1, 0, 0));   // the edge x = 0
  EXPECT_EQ(cm.m_FaceInfos[0].edgeNormal[1], D3DXVECTOR3(0, 0, -1));  // the edge z = 10
  // Clockwise round the square (seen from above): v0 -> v1 -> v2 -> v3.
  struct Expect {
    int v;
    float in, out;
    D3DXVECTOR3 inDir, outDir;
  } expect[] = {
      {0, kPi / 2, 0, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1)},
      {1, 0, 3 * kPi / 2, D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(1, 0, 0)},
      {2, 3 * kPi / 2, kPi, D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(0, 0, -1)},
      {3, kPi, kPi / 2, D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(-1, 0, 0)},
  };
  for (const Expect& e : expect) {
    const POINT_INFO& p = cm.m_PointInfos[e.v];
    EXPECT_FLOAT_EQ(p.cornerDot, 1.0f) << e.v;
    EXPECT_NEAR(p.incomingAngle, e.in, 1e-6f) << e.v;
    EXPECT_NEAR(p.outgoingAngle, e.out, 1e-6f) << e.v;
    EXPECT_EQ(p.incomingDir, e.inDir) << e.v;
    EXPECT_EQ(p.outgoingDir, e.outDir) << e.v;
  }
}

TEST(CollisionBuild, LShapeHasExactlyOneReflexCorner) {
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1);
  b.Rect(floor, 0, 0, 10, 10, 0);
  b.Rect(floor, 10, 0, 20, 10, 0);
  b.Rect(floor, 0, 10, 10, 20, 0);
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  int reflex = -1, negatives = 0;
  for (uint32_t v = 0; v < cm.m_VertexCount; ++v) {
    if (cm.m_PointInfos[v].cornerDot < 0) {
      ++negatives;
      reflex = (int)v;
    }
  }
  ASSERT_EQ(negatives, 1);
  EXPECT_EQ(cm.m_Positions[(uint32_t)reflex], D3DXVECTOR3(10, 0, 10));
  // Coming down x = 10 (edge normal -x, angle π), leaving along z = 10 (normal -z, 3π/2).
  EXPECT_NEAR(cm.m_PointInfos[(uint32_t)reflex].incomingAngle, kPi, 1e-6f);
  EXPECT_NEAR(cm.m_PointInfos[(uint32_t)reflex].outgoingAngle, 3 * kPi / 2, 1e-6f);
  EXPECT_FLOAT_EQ(cm.m_PointInfos[(uint32_t)reflex].cornerDot, -1.0f);
}

// The plain pairing scan, as a reference for the indexed one.
std::vector<std::array<int32_t, 3>> PlainAdjacency(const std::vector<std::array<uint16_t, 3>>& f) {
  std::vector<std::array<int32_t, 3>> adj(f.size(), {-1, -1, -1});
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (adj[i][0] != -1 && adj[i][1] != -1 && adj[i][2] != -1) continue;
    for (size_t j = i + 1; j < f.size(); ++j) {
      for (int k = 0; k < 3; ++k) {
        if (adj[i][k] != -1) continue;
        for (int m = 0; m < 3; ++m) {
          uint16_t c0 = f[i][k], c1 = f[i][(k + 1) % 3], d0 = f[j][m], d1 = f[j][(m + 1) % 3];
          if ((c0 == d0 || c0 == d1) && (c1 == d0 || c1 == d1)) {
            adj[i][k] = (int32_t)j;
            adj[j][m] = (int32_t)i;
          }
        }
      }
      if (adj[i][0] != -1 && adj[i][1] != -1 && adj[i][2] != -1) break;
    }
  }
  return adj;
}

TEST(CollisionBuild, NeighboursPairInIndexOrderAsThePlainScanDoes) {
  // Three faces on one edge: the first two are paired, the third keeps an outline edge.
  {
    FloorBuilder b;
    DWORD m = b.Material(1, 1, 1);
    uint16_t p = b.Vertex(0, 0, 0), q = b.Vertex(10, 0, 0);
    b.Tri(m, p, b.Vertex(5, 0, 5), q);
    b.Tri(m, q, b.Vertex(5, 0, -5), p);
    b.Tri(m, q, b.Vertex(5, 5, 0), p);
    COLLISION_MESH cm;
    testing::internal::CaptureStderr();
    ASSERT_EQ(Build(&cm, b), S_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cm.m_Adjacency[0].n[2], 1);
    EXPECT_EQ(cm.m_Adjacency[1].n[2], 0);
    EXPECT_EQ(cm.m_Adjacency[2].n[2], -1);
  }
  // Random small meshes with shared, duplicated and degenerate triangles.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    FloorBuilder b;
    DWORD m = b.Material(1, 1, 1);
    int nv = 4 + (int)(rng() % 5), nf = 2 + (int)(rng() % 10);
    for (int v = 0; v < nv; ++v) b.Vertex((float)(rng() % 7), 0, (float)v);
    for (int f = 0; f < nf; ++f)
      b.Tri(m, (uint16_t)(rng() % nv), (uint16_t)(rng() % nv), (uint16_t)(rng() % nv));
    COLLISION_MESH cm;
    testing::internal::CaptureStderr();
    Build(&cm, b);
    testing::internal::GetCapturedStderr();
    std::vector<std::array<int32_t, 3>> want = PlainAdjacency(b.faces);
    ASSERT_EQ(cm.m_Adjacency.Count(), want.size());
    for (size_t f = 0; f < want.size(); ++f)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(cm.m_Adjacency[(uint32_t)f].n[k], want[f][k]) << round << " " << f;
  }
}

TEST(CollisionBuild, SlopeBorderPointsOutOfTheSlopeOnly) {
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1), slope = b.Material(1, 0, 1);
  b.Rect(floor, 0, 0, 10, 10, 0);           // faces 0, 1
  b.Ramp(slope, 0, 10, 10, 20, 0, 5);       // faces 2, 3: rising along z
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  // The border z = 10: floor face 0's edge 1 (v1-v2) and slope face 3's edge 2 (v3-v0 of that
  // face). The floor side keeps (0, 0, -1); the slope side now points out of the slope, -z.
  EXPECT_EQ(cm.m_Adjacency[0].n[1], 3);
  EXPECT_EQ(cm.m_FaceInfos[0].edgeNormal[1], D3DXVECTOR3(0, 0, -1));
  int back = -1;
  for (int k = 0; k < 3; ++k)
    if (cm.m_Adjacency[3].n[k] == 0) back = k;
  ASSERT_GE(back, 0);
  EXPECT_EQ(cm.m_FaceInfos[3].edgeNormal[back], D3DXVECTOR3(0, 0, -1));
  // Between the two slope faces nothing is turned: each diagonal normal points into its face.
  int diag = -1;
  for (int k = 0; k < 3; ++k)
    if (cm.m_Adjacency[2].n[k] == 3) diag = k;
  ASSERT_GE(diag, 0);
  D3DXVECTOR3 toCentre = cm.m_FaceCentres[2] - cm.Corner(2, diag);
  EXPECT_GT(D3DXVec3Dot(&cm.m_FaceInfos[2].edgeNormal[diag], &toCentre), 0);
}

TEST(CollisionBuild, FaceColoursAndTheirWords) {
  FloorBuilder b;
  DWORD red = b.Material(1, 0, 0), mix = b.Material(1.0f, 0.5f, 0.25f, 0.0f);
  b.Rect(red, 0, 0, 10, 10, 0);
  b.Rect(mix, 10, 0, 20, 10, 0);
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  EXPECT_EQ(cm.FaceColorWord(0), COLLISION_LEDGE_COLOR);
  EXPECT_EQ(cm.FaceColorWord(3), 0xFFFF7F3Fu);  // 127.5 and 63.75 truncated; alpha never counts
  EXPECT_EQ(cm.GetFaceColor(4).r, 0.0f);        // beyond the faces
  EXPECT_EQ(cm.FaceColorWord(4), 0xFF000000u);
  // A range naming a material that does not exist has no colour; without a table material 0.
  cm.m_AttributeRanges[1].AttribId = 9;
  EXPECT_EQ(cm.GetFaceColor(3).a, 0.0f);
  EXPECT_FALSE(cm.SetFaceColor(3, D3DCOLORVALUE{0, 0, 1, 1}));
  cm.m_AttributeRanges.Free();
  EXPECT_EQ(cm.FaceColorWord(3), COLLISION_LEDGE_COLOR);
  ASSERT_TRUE(cm.SetFaceColor(3, D3DCOLORVALUE{0, 0, 1, 1}));
  EXPECT_EQ(cm.FaceColorWord(0), COLLISION_SPLASH_COLOR);
  // Words of colours outside 0..1 are masked; huge and NaN values saturate.
  struct Case {
    float r;
    uint32_t word;
  } cases[] = {{2.0f, 0xFFFE0000u}, {-0.5f, 0xFF810000u}, {1e30f, 0xFFFF0000u}, {NAN, 0xFF000000u}};
  for (const Case& c : cases) EXPECT_EQ(Collision_ColorWord(D3DCOLORVALUE{c.r, 0, 0, 1}), c.word) << c.r;
}

TEST(CollisionSearch, FacesUnderPointsAndTheNearestFace) {
  FloorBuilder b;
  DWORD m = b.Material(1, 1, 1);
  b.Rect(m, 0, 0, 10, 10, 0);
  b.Rect(m, 0, 0, 10, 10, 4);  // an upper floor right above, not joined
  // A wall standing on the lower floor's edge x = 10.
  b.Tri(m, b.Vertex(10, 0, 0), b.Vertex(10, 0, 10), b.Vertex(10, 3, 5));
  COLLISION_MESH cm;
  testing::internal::CaptureStderr();
  ASSERT_EQ(Build(&cm, b), S_OK);
  testing::internal::GetCapturedStderr();
  // A point just above the lower floor: that face, even though the wall's centre is nearer.
  EXPECT_EQ(cm.FindNearestFace(D3DXVECTOR3(9, 1, 5)), 1);
  EXPECT_EQ(cm.FindNearestFace(D3DXVECTOR3(5, 3.5f, 2)), 3);  // nearer the upper floor
  // Off the mesh: the face with the nearest centre.
  EXPECT_EQ(cm.FindNearestFace(D3DXVECTOR3(100, 0, 8)), 4);
  // The flood from the lower floor cannot reach the upper one.
  EXPECT_EQ(cm.FindFaceUnder(D3DXVECTOR3(5, 3.5f, 2), 1.0f, 1), 1);
  EXPECT_EQ(cm.FindFaceUnder(D3DXVECTOR3(5, 3.5f, 2), 1.0f, 3), 3);
  // A point on the shared diagonal lies in both faces; the first visited wins a tie.
  EXPECT_EQ(cm.FindFaceUnder(D3DXVECTOR3(5, 1, 5), 1.0f, 0), 0);
  EXPECT_EQ(cm.FindFaceUnder(D3DXVECTOR3(5, 1, 5), 1.0f, 1), 1);
  // Far from its start the flood stops: nothing under a point 50 away.
  EXPECT_EQ(cm.FindFaceUnder(D3DXVECTOR3(60, 0, 5), 1.0f, 0), -1);
  // A search radius of the largest float floods everything and still ends.
  EXPECT_EQ(cm.FindFaceUnder(D3DXVECTOR3(5, 1, 2), 3.4028235e38f, 0), 1);
  D3DXVECTOR3 out;
  EXPECT_EQ(cm.FindGroundUnder(&out, 1.0f, D3DXVECTOR3(60, 2, 5), 0), -1);
  // Without the inside test: the first face whose plane lies nearest, here the start's own.
  EXPECT_EQ(cm.FindGroundUnder(&out, 100.0f, D3DXVECTOR3(60, 2, 5), 0), 0);
  EXPECT_EQ(out, D3DXVECTOR3(60, 0, 5));
}

TEST(CollisionSearch, HoldRule) {
  COLLISION_MESH cm;
  float y = 2.5f;
  EXPECT_TRUE(cm.HoldHeight(&y, 3.0f, 1));  // 0.5 lower: followed
  EXPECT_EQ(y, 2.5f);
  y = 0.0f;
  EXPECT_FALSE(cm.HoldHeight(&y, 3.0f, 1));  // 3.0 lower: the height stays
  EXPECT_EQ(y, 3.0f);
  y = 0.0f;
  EXPECT_TRUE(cm.HoldHeight(&y, 3.0f, 0));
  EXPECT_EQ(y, 0.0f);
}

TEST(CollisionGeometry, AnglesWrapAndClamp) {
  double out = 0;
  EXPECT_DOUBLE_EQ(ClampAngle(&out, 0.5, 1.0, 2.0), -0.5);
  EXPECT_DOUBLE_EQ(out, 1.0);
  // An arc through 0: 0.2 lies inside, as 0.2 + 2π.
  const double twoPi = 6.2831854820251465;
  double r = ClampAngle(&out, 0.2, 5.5, 1.0);
  EXPECT_DOUBLE_EQ(out, 0.2 + twoPi);
  EXPECT_NEAR(r, (0.2 + twoPi - 5.5) / (1.0 + twoPi - 5.5), 1e-12);
  EXPECT_NEAR(r, 0.55, 0.01);
  // Beyond the high end, nearer to it.
  EXPECT_GT(ClampAngle(&out, 2.5, 1.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(out, 2.0);
  // Wrapping by a remainder: huge, negative and non-finite angles.
  EXPECT_NEAR(WrapAngle(-0.5), twoPi - 0.5, 1e-12);
  EXPECT_NEAR(WrapAngle(3 * twoPi + 1.0), 1.0, 1e-9);
  EXPECT_GE(WrapAngle(-1e300), 0.0);
  EXPECT_LT(WrapAngle(1e300), twoPi);
  EXPECT_EQ(WrapAngle(NAN), 0.0);
  EXPECT_EQ(WrapAngle(-INFINITY), 0.0);
  EXPECT_DOUBLE_EQ(ClampAngle(&out, NAN, 1.0, 2.0), 0.5);
  EXPECT_NEAR(AngleDistance(0.1, twoPi - 0.1), 0.2, 1e-9);
  EXPECT_NEAR(EdgeNormalAngle(D3DXVECTOR3(0, 0, -1)), 3 * 3.1415927410125732 / 2, 1e-6);
}

TEST(CollisionGeometry, PointsLinesAndTriangles) {
  D3DXVECTOR3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4), out;
  EXPECT_TRUE(PointInTriangleXZ(D3DXVECTOR3(1, 9, 1), a, b, c));
  EXPECT_TRUE(PointInTriangleXZ(D3DXVECTOR3(2, 0, 2), a, b, c));  // on the edge counts
  EXPECT_FALSE(PointInTriangleXZ(D3DXVECTOR3(3, 0, 3), a, b, c));
  // An upright triangle holds no point.
  EXPECT_FALSE(PointInTriangleXZ(D3DXVECTOR3(2, 1, 0), a, b, D3DXVECTOR3(2, 4, 0)));
  EXPECT_FLOAT_EQ(ClosestPointOnLine(&out, D3DXVECTOR3(6, 0, 3), a, b), 1.5f);
  EXPECT_EQ(out, D3DXVECTOR3(6, 0, 0));
  EXPECT_FLOAT_EQ(ClosestPointOnSegment(&out, D3DXVECTOR3(6, 0, 3), a, b), 1.0f);
  EXPECT_EQ(out, b);
  D3DXVECTOR3 p1, p2;
  float t, s;
  EXPECT_EQ(ClosestPointsOfLines(&p1, &p2, &t, &s, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 0, 0), D3DXVECTOR3(1, 0, -1),
                                 D3DXVECTOR3(1, 0, 3)),
            1);
  EXPECT_FLOAT_EQ(t, 0.25f);
  EXPECT_FLOAT_EQ(s, 0.25f);
  // Parallel lines take the code's own parameters: t = d / a, s = e / c.
  EXPECT_EQ(ClosestPointsOfLines(&p1, &p2, &t, &s, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(1, 0, 1),
                                 D3DXVECTOR3(3, 0, 1)),
            0);
  EXPECT_FLOAT_EQ(t, -0.5f);  // u·w / u·u = (2·-1) / 4
  EXPECT_FLOAT_EQ(s, -0.5f);
}

TEST(CollisionLoad, FacelessFileLogsAndQueriesFail) {
  GameFolder folder;
  folder.Write("mesh/map/emptyway.x", "xof 0303txt 0032\nMesh E { 0;; 0;; }\n");
  ASSERT_EQ(Collision_Load(folder.Game("mesh\\map\\emptyway.x").c_str()), E_FAIL);
  std::string log = folder.Log();
  EXPECT_NE(log.find("Collision: SetCollisionFromMesh: : invalid mesh-data.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Collision: Collision_Load: : E_FAIL\r\n"), std::string::npos) << log;
  EXPECT_EQ(g_CollisionMesh.m_FaceCount, 0u);
  COLLISION_QUERY q(D3DXVECTOR3(1, 2, 3));
  D3DXVECTOR3 p(1, 2, 3), motion(1, 0, 0);
  EXPECT_FALSE(Collision_Place(&q, &p, 2.0f));
  EXPECT_FALSE(Collision_Move(&q, &motion, 2.0f));
  EXPECT_EQ(q.position, D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(q.face, -1);
  EXPECT_EQ(Collision_Load(folder.Game("mesh\\map\\noneway.x").c_str()), E_FAIL);
  EXPECT_NE(folder.Log().find("Collision: Collision_Load: : loading error. "), std::string::npos);
}

TEST(CollisionLoad, FileWithGroundKindsLoadsAndPlacesABody) {
  GameFolder folder;
  folder.Write("mesh/map/roomway.x", R"(xof 0303txt 0032
Frame Way {
 Mesh Ground {
  6; 0;0;0;, 0;0;10;, 10;0;10;, 10;0;0;, 20;0;10;, 20;0;0;;
  4; 3;0,1,2;, 3;0,2,3;, 3;3,2,4;, 3;3,4,5;;
  MeshMaterialList { 2; 4; 0,0,1,1;;
   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
   Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }
  }
 }
}
)");
  ASSERT_EQ(Collision_Load(folder.Game("mesh\\map\\roomway.x").c_str()), S_OK);
  D3DCOLORVALUE c;
  EXPECT_EQ(Collision_ColorWord(*Collision_GetFaceColor(&c, 3)), COLLISION_SPLASH_COLOR);
  COLLISION_QUERY q;
  D3DXVECTOR3 p(15, 7, 5);
  ASSERT_TRUE(Collision_Place(&q, &p, 2.0f));
  EXPECT_EQ(q.position, D3DXVECTOR3(15, 0, 5));  // dropped onto the ground
  EXPECT_TRUE(q.face == 2 || q.face == 3);
  D3DXVECTOR3 n;
  EXPECT_EQ(*Collision_GetFaceNormal(&n, 99), D3DXVECTOR3(0, 1, 0));
  Collision_Clear();
  EXPECT_EQ(g_CollisionMesh.m_FaceCount, 0u);
}

}  // namespace
