// Placing and moving a body on the collision mesh: walls, corners, slope and ledge ground, lost
// bodies; and the mesh vertex functions the collision mesh and the map model use.
#include "field/collision_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "device/mesh.h"
#include "field/mesh_vertex.h"
#include "support/floor_builder.h"
#include "support/game_folder.h"

namespace {

constexpr float kR = 2.0f;  // body radius of every walk below

HRESULT Build(COLLISION_MESH* cm, const FloorBuilder& b) {
  ID3DXMesh* m = b.Mesh();
  HRESULT hr = cm->SetCollisionFromMesh(m, b.materials.empty() ? nullptr : b.materials.data(),
                                        (uint32_t)b.materials.size());
  m->Release();
  return hr;
}

struct Body {
  D3DXVECTOR3 p{0, 0, 0};
  int32_t face = -1;
  uint32_t hold = 0;
};

Body Place(COLLISION_MESH* cm, const D3DXVECTOR3& at) {
  Body b;
  b.face = cm->PlaceQuery(&b.p, at, kR, &b.hold);
  return b;
}

// n moves by step, as the frames of a walk make them.
void Walk(COLLISION_MESH* cm, Body* b, const D3DXVECTOR3& step, int n) {
  for (int i = 0; i < n; ++i) b->face = cm->MoveQuery(&b->p, b->p, step, kR, b->face, &b->hold);
}

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// A 20 × 20 room: walls on all four sides.
void Room(FloorBuilder* b) {
  DWORD floor = b->Material(1, 1, 1);
  b->Rect(floor, 0, 0, 20, 20, 0);
}

TEST(CollisionMove, WallsStopAndSlideAtTheBodyRadius) {
  FloorBuilder b;
  Room(&b);
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  struct Case {
    const char* what;
    D3DXVECTOR3 start, step;
    int steps;
    D3DXVECTOR3 end;
  } cases[] = {
      // Straight at the wall z = 20 in frames of 0.5: the centre stops 2 from it.
      {"straight", {10, 0, 10}, {0, 0, 0.5f}, 30, {10, 0, 18}},
      // One move that ends beyond the mesh: the target is held back by the edge.
      {"off the mesh", {10, 0, 17}, {0, 0, 3.5f}, 1, {10, 0, 18}},
      // At 45° into the same wall: the target (11, 18.5) projected onto the line z = 18.
      {"slide", {10, 0, 17.5f}, {1, 0, 1}, 1, {11, 0, 18}},
      // Into the inside corner (20, 20) along the wall x = 20: the wall x = 18 is met first,
      // and the slide point (18, 18.3) lies past the corner where the two moved walls meet.
      {"inside corner", {17, 0, 17.8f}, {3, 0, 0.5f}, 1, {18, 0, 18}},
      // Further moves into the corner stay there.
      {"into the corner", {17, 0, 17}, {0.5f, 0, 0.5f}, 10, {18, 0, 18}},
      // A move of exactly zero near a wall: one pass, no wall, nothing changes.
      {"zero", {10, 0, 19}, {0, 0, 0}, 1, {10, 0, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Body body = Place(&cm, c.start);
    ASSERT_NE(body.face, -1);
    ExpectNear(body.p, c.start);
    Walk(&cm, &body, c.step, c.steps);
    ExpectNear(body.p, c.end);
    EXPECT_TRUE(body.face == 0 || body.face == 1);
  }
  // Sliding along a wall in frames keeps the body on the moved wall line.
  Body body = Place(&cm, D3DXVECTOR3(4, 0, 17.5f));
  Walk(&cm, &body, D3DXVECTOR3(0.4f, 0, 0.4f), 20);
  ExpectNear(body.p, D3DXVECTOR3(12, 0, 18));
}

TEST(CollisionMove, ReflexCornerSwingsTheBodyRound) {
  // An L: the arm x 0..10, z 10..20 above the base z 0..20; the reflex corner (10, 10).
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1);
  b.Rect(floor, 0, 0, 10, 10, 0);
  b.Rect(floor, 10, 0, 20, 10, 0);
  b.Rect(floor, 0, 10, 10, 20, 0);
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  // Down the arm 1.5 from the corner's wall line: the path passes the corner within R, so the
  // body ends R from (10, 10) in the direction of the target (8.5, 9):
  // (10, 10) + 2·(−1.5, −1)/√3.25.
  Body body = Place(&cm, D3DXVECTOR3(8.5f, 0, 14));
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -5), 1);
  ExpectNear(body.p, D3DXVECTOR3(10 - 3 / std::sqrt(3.25f), 0, 10 - 2 / std::sqrt(3.25f)));
  // Walking along the base past the corner, 1 below its wall line z = 10 (within R): the body
  // is pushed round the corner and keeps R from it.
  body = Place(&cm, D3DXVECTOR3(16, 0, 9));
  for (int i = 0; i < 24; ++i) {
    Walk(&cm, &body, D3DXVECTOR3(-0.5f, 0, 0), 1);
    float dx = body.p.x - 10, dz = body.p.z - 10;
    EXPECT_GE(dx * dx + dz * dz, kR * kR * 0.999f) << i;
  }
  EXPECT_LT(body.p.x, 6.0f);  // it got past
  // A target exactly on the corner: the body ends R away, never on it.
  body = Place(&cm, D3DXVECTOR3(10, 0, 7));
  Walk(&cm, &body, D3DXVECTOR3(0, 0, 3), 1);
  D3DXVECTOR3 away = body.p - D3DXVECTOR3(10, 0, 10);
  EXPECT_NEAR(D3DXVec3Length(&away), kR, 1e-4f);
}

TEST(CollisionMove, SlopeGroundIsRefusedUphillAndFreeDownhill) {
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1), slope = b.Material(1, 0, 1);
  b.Rect(floor, 0, 0, 20, 20, 0);
  b.Ramp(slope, 0, 20, 20, 30, 0, 5);  // rising along z; its diagonal (0, 20)-(20, 30)
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  // Uphill from the floor: stopped R before the slope's border z = 20.
  Body body = Place(&cm, D3DXVECTOR3(10, 0, 10));
  Walk(&cm, &body, D3DXVECTOR3(0, 0, 0.5f), 30);
  ExpectNear(body.p, D3DXVECTOR3(10, 0, 18));
  // Downhill from the top: free, following the ramp's height, and off it onto the floor.
  body = Place(&cm, D3DXVECTOR3(10, 9, 29));
  ExpectNear(body.p, D3DXVECTOR3(10, 4.5f, 29));
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -0.5f), 2);
  ExpectNear(body.p, D3DXVECTOR3(10, 4, 28));
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -0.5f), 28);
  ExpectNear(body.p, D3DXVECTOR3(10, 0, 14));
  EXPECT_LT(body.face, 2);
  // Uphill from one slope face into the next is refused too: a body low on the lower-right
  // face is stopped by the diagonal moved by R, slides along it (x − 2z + 40 = 2√5), and never
  // crosses into the upper face, not even in the corner with the side wall x = 18.
  body = Place(&cm, D3DXVECTOR3(15, 0, 21));
  int32_t lower = body.face;
  ASSERT_GE(lower, 2);
  auto diagonal = [](const D3DXVECTOR3& p) { return (2 * p.z - p.x - 40) / std::sqrt(5.0f); };
  Walk(&cm, &body, D3DXVECTOR3(0, 0, 0.5f), 20);
  EXPECT_GT(body.p.x, 16.0f);
  EXPECT_NEAR(diagonal(body.p), -kR, 1e-4f);
  for (int i = 0; i < 20; ++i) {
    Walk(&cm, &body, D3DXVECTOR3(0, 0, 0.5f), 1);
    EXPECT_LT(diagonal(body.p), 0.0f) << i;
    EXPECT_LE(body.p.x, 18.0f) << i;
    EXPECT_EQ(body.face, lower) << i;
  }
}

TEST(CollisionMove, LedgeDropHoldsTheHeightUntilTheGroundComesNear) {
  // A ledge platform (y 3, x 0..20, z 30..40) over low ground (y 0, z 20..30), joined to it
  // round the east side by a ramp; the low ground rises again to 2.5 at z = 0.
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1), ledge = b.Material(1, 0, 0);
  b.Ramp(floor, 0, 0, 20, 20, 2.5f, 0);
  b.Ramp(floor, 20, 0, 30, 20, 2.5f, 0);
  b.Rect(floor, 0, 20, 20, 30, 0);
  b.Ramp(floor, 20, 20, 30, 30, 0, 3);
  b.Rect(floor, 20, 30, 30, 40, 3);
  b.Rect(ledge, 0, 30, 20, 40, 3);
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  Body body = Place(&cm, D3DXVECTOR3(10, 3, 35));
  ASSERT_GE(body.face, 10);
  // Over the platform's south edge: one radius beyond it, on the low ground, still at 3.
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -0.5f), 10);
  ExpectNear(body.p, D3DXVECTOR3(10, 3, 28));
  EXPECT_EQ(body.hold, 1u);
  EXPECT_TRUE(body.face == 4 || body.face == 5);
  // Held over the low ground (3 below) and up the rise until it is within 1.0 (z ≤ 4).
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -0.5f), 46);
  ExpectNear(body.p, D3DXVECTOR3(10, 3, 5));
  EXPECT_EQ(body.hold, 1u);
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -0.5f), 4);
  ExpectNear(body.p, D3DXVECTOR3(10, 2.125f, 3));
  EXPECT_EQ(body.hold, 0u);
  // Back north the ground is followed down again.
  Walk(&cm, &body, D3DXVECTOR3(0, 0, 0.5f), 44);
  ExpectNear(body.p, D3DXVECTOR3(10, 0, 25));
  // A platform edge of ordinary ground stops the body: the ledge colour is what lets it drop.
  ASSERT_TRUE(cm.SetFaceColor(10, D3DCOLORVALUE{1, 1, 1, 1}));
  body = Place(&cm, D3DXVECTOR3(10, 3, 35));
  Walk(&cm, &body, D3DXVECTOR3(0, 0, -0.5f), 10);
  ExpectNear(body.p, D3DXVECTOR3(10, 3, 32));
  EXPECT_EQ(body.hold, 0u);
}

TEST(CollisionMove, LostBodiesAndEmptyMeshes) {
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1);
  b.Rect(floor, 0, 0, 10, 10, 0);  // face centres (10/3, 20/3) and (20/3, 10/3)
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  // Face −1: the body restarts at the centre of the face nearest to it.
  Body body;
  body.p = D3DXVECTOR3(1000, 0, 0);
  Walk(&cm, &body, D3DXVECTOR3(0, 0, 0), 1);
  EXPECT_EQ(body.face, 1);
  ExpectNear(body.p, D3DXVECTOR3(20.0f / 3, 0, 10.0f / 3));
  // A face index beyond the mesh counts as lost too; the motion then starts from the centre.
  body.p = D3DXVECTOR3(0, 0, 1000);
  body.face = 77;
  Walk(&cm, &body, D3DXVECTOR3(1, 0, 0), 1);
  EXPECT_EQ(body.face, 0);
  ExpectNear(body.p, D3DXVECTOR3(10.0f / 3 + 1, 0, 20.0f / 3));
  // Placing outside every face: the centre of the nearest face.
  body = Place(&cm, D3DXVECTOR3(-50, 0, 60));
  EXPECT_EQ(body.face, 0);
  ExpectNear(body.p, D3DXVECTOR3(10.0f / 3, 0, 20.0f / 3));
  // An empty mesh: placing answers −1 and writes nothing; moving answers −1 with the start.
  COLLISION_MESH empty;
  D3DXVECTOR3 out(7, 7, 7);
  uint32_t hold = 0;
  EXPECT_EQ(empty.PlaceQuery(&out, D3DXVECTOR3(1, 2, 3), kR, &hold), -1);
  EXPECT_EQ(out, D3DXVECTOR3(7, 7, 7));
  EXPECT_EQ(empty.MoveQuery(&out, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1, 0, 0), kR, -1, &hold), -1);
  EXPECT_EQ(out, D3DXVECTOR3(1, 2, 3));
}

TEST(CollisionMove, DuplicatedTriangleBuildsAndWalksWithoutHanging) {
  // s = (a, c, e) shares its edge a-c with i = (a, b, c); j repeats i. The plain pairing makes
  // i and j each other's neighbours on two edges, so the turn round c from s crosses i, j, i,
  // j, ... without ever coming back to s.
  FloorBuilder b;
  DWORD floor = b.Material(1, 1, 1);
  uint16_t a = b.Vertex(0, 0, 0), bb = b.Vertex(0, 0, 10), c = b.Vertex(10, 0, 10), e = b.Vertex(10, 0, 0);
  b.Tri(floor, a, c, e);
  b.Tri(floor, a, bb, c);
  b.Tri(floor, a, bb, c);
  GameFolder folder;  // the log goes to its folder
  COLLISION_MESH cm;
  ASSERT_EQ(Build(&cm, b), S_OK);
  EXPECT_EQ(cm.m_Adjacency[0].n[0], 1);
  EXPECT_EQ(cm.m_Adjacency[1].n[1], 2);
  EXPECT_EQ(cm.m_Adjacency[2].n[1], 1);
  int32_t f = 0;
  EXPECT_EQ(cm.NextOutlineEdge(&f, 1, c), -1);
  EXPECT_NE(folder.Log().find("Collision: NextOutlineEdge: : warning: The turn around a vertex does not end.\r\n"),
            std::string::npos)
      << folder.Log();
  // Walking into the outline next to c, on s and on the doubled face, ends.
  Body body = Place(&cm, D3DXVECTOR3(8, 0, 5));
  ASSERT_EQ(body.face, 0);
  Walk(&cm, &body, D3DXVECTOR3(0.5f, 0, 0.5f), 20);
  EXPECT_TRUE(cm.IsFace(body.face));
  body = Place(&cm, D3DXVECTOR3(2, 0, 8));
  ASSERT_TRUE(body.face == 1 || body.face == 2);
  Walk(&cm, &body, D3DXVECTOR3(0.5f, 0, 0.5f), 20);
  EXPECT_TRUE(cm.IsFace(body.face));
}

// --- Mesh vertex functions ---

// A memory mesh of the given format with positions (and, when present, normals (0, 1, 0) and
// colours 0xFF000000 | index) and the faces given.
ID3DXMesh* MakeMesh(DWORD fvf, const std::vector<D3DXVECTOR3>& pos, const std::vector<uint16_t>& idx) {
  ID3DXMesh* m = nullptr;
  if (FAILED(D3DXCreateMeshFVF((DWORD)idx.size() / 3, (DWORD)pos.size(), D3DXMESH_SYSTEMMEM, fvf, nullptr, &m)))
    return nullptr;
  DWORD stride = m->GetNumBytesPerVertex();
  uint8_t* v = nullptr;
  m->LockVertexBuffer(0, (void**)&v);
  for (size_t i = 0; i < pos.size(); ++i) {
    uint8_t* p = v + i * stride;
    memcpy(p, &pos[i], 12);
    p += 12;
    if (fvf & D3DFVF_NORMAL) {
      D3DXVECTOR3 n(0, 1, 0);
      memcpy(p, &n, 12);
      p += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
      uint32_t c = 0xFF000000u | (uint32_t)i;
      memcpy(p, &c, 4);
    }
  }
  m->UnlockVertexBuffer();
  void* ib = nullptr;
  m->LockIndexBuffer(0, &ib);
  memcpy(ib, idx.data(), idx.size() * 2);
  m->UnlockIndexBuffer();
  return m;
}

std::vector<uint16_t> Indices(ID3DXMesh* m) {
  std::vector<uint16_t> out(m->GetNumFaces() * 3);
  void* ib = nullptr;
  m->LockIndexBuffer(D3DLOCK_READONLY, &ib);
  memcpy(out.data(), ib, out.size() * 2);
  m->UnlockIndexBuffer();
  return out;
}

TEST(MeshVertex, ComponentsInFlatArraysAndPlacing) {
  ID3DXMesh* plain = MakeMesh(D3DFVF_XYZ, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 1, 2});
  ID3DXMesh* full = MakeMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 1, 2});
  ASSERT_TRUE(plain && full);
  RAWARRAY<uint32_t> words;
  RAWARRAY<D3DXVECTOR3> vecs;
  // No colours: answer 0, nothing.
  EXPECT_EQ(MESH_GetVertexFVF(plain, D3DFVF_DIFFUSE, &words), S_OK);
  EXPECT_TRUE(words.IsEmpty());
  EXPECT_EQ(MESH_GetVertexFVF(plain, D3DFVF_XYZ, &vecs), S_OK);
  ASSERT_EQ(vecs.Count(), 3u);
  EXPECT_EQ(vecs[2], D3DXVECTOR3(7, 8, 9));
  // From a mixed format: each component packed alone.
  EXPECT_EQ(MESH_GetVertexFVF(full, D3DFVF_XYZ, &vecs), S_OK);
  ASSERT_EQ(vecs.Count(), 3u);
  EXPECT_EQ(vecs[1], D3DXVECTOR3(4, 5, 6));
  EXPECT_EQ(MESH_GetVertexFVF(full, D3DFVF_NORMAL, &vecs), S_OK);
  ASSERT_EQ(vecs.Count(), 3u);
  EXPECT_EQ(vecs[2], D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(MESH_GetVertexFVF(full, D3DFVF_DIFFUSE, &words), S_OK);
  ASSERT_EQ(words.Count(), 3u);
  EXPECT_EQ(words[2], 0xFF000002u);
  // Placing: a point transform of every position.
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 10, 0, -1);
  EXPECT_EQ(MESH_TransformVertices(full, &m), S_OK);
  EXPECT_EQ(MESH_GetVertexFVF(full, D3DFVF_XYZ, &vecs), S_OK);
  EXPECT_EQ(vecs[0], D3DXVECTOR3(11, 2, 2));
  EXPECT_EQ(MESH_GetVertexFVF(full, D3DFVF_DIFFUSE, &words), S_OK);
  EXPECT_EQ(words[0], 0xFF000000u);  // colours untouched
  plain->Release();
  full->Release();
}

TEST(MeshVertex, MergeJoinsTablesAndWeldsAtTheWeldDistance) {
  ID3DXMesh* a = MakeMesh(D3DFVF_XYZ, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1});
  // b's first corner is exactly 0.5 from a's (1, 0, 0); its third 0.5 + a little from a's (0, 0, 1).
  ID3DXMesh* bm = MakeMesh(D3DFVF_XYZ | D3DFVF_DIFFUSE, {{1.5f, 0, 0}, {3, 0, 0}, {0, 0, 1.5002f}}, {0, 2, 1});
  ASSERT_TRUE(a && bm);
  D3DXATTRIBUTERANGE ta{0, 0, 1, 0, 3}, tb{1, 0, 1, 0, 3};
  a->SetAttributeTable(&ta, 1);
  bm->SetAttributeTable(&tb, 1);
  ID3DXMesh* merged = nullptr;
  ASSERT_EQ(MESH_Merge(&merged, D3DXMESH_SYSTEMMEM, 0.5f, a, 4, bm), S_OK);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_DIFFUSE));
  EXPECT_EQ(merged->GetNumVertices(), 6u);  // the welded vertex stays in the buffer
  // b's faces raised by 3, then its vertex 3 welded into a's vertex 1.
  EXPECT_EQ(Indices(merged), (std::vector<uint16_t>{0, 2, 1, 1, 5, 4}));
  RAWARRAY<D3DXVECTOR3> pos;
  ASSERT_EQ(MESH_GetVertexFVF(merged, D3DFVF_XYZ, &pos), S_OK);
  EXPECT_EQ(pos[1], D3DXVECTOR3(1.25f, 0, 0));  // both moved to the middle
  EXPECT_EQ(pos[3], D3DXVECTOR3(1.25f, 0, 0));
  EXPECT_EQ(pos[5], D3DXVECTOR3(0, 0, 1.5002f));  // beyond the distance: apart
  DWORD count = 0;
  merged->GetAttributeTable(nullptr, &count);
  ASSERT_EQ(count, 2u);
  D3DXATTRIBUTERANGE t[2];
  merged->GetAttributeTable(t, &count);
  EXPECT_EQ(t[0].AttribId, 0u);
  EXPECT_EQ(t[0].VertexCount, 3u);
  EXPECT_EQ(t[1].AttribId, 5u);
  EXPECT_EQ(t[1].FaceStart, 1u);
  EXPECT_EQ(t[1].VertexStart, 0u);
  EXPECT_EQ(t[1].VertexCount, 6u);
  merged->Release();
  a->Release();
  bm->Release();
}

TEST(MeshVertex, SubsetVerticesCentreBoxAndCapsule) {
  // Around the centre (1, 1, 1): (−2, 0, 0), (0, 0, −2), (2, 0, 0), (0, 0, 2) and the centre.
  ID3DXMesh* m = MakeMesh(D3DFVF_XYZ, {{-1, 1, 1}, {1, 1, -1}, {3, 1, 1}, {1, 1, 3}, {1, 1, 1}},
                          {0, 1, 2, 4, 4, 4, 2, 3, 0});
  ASSERT_TRUE(m);
  D3DMesh* c = new D3DMesh;
  c->MeshData.pMesh = m;
  c->m_AttributeCount = 3;
  c->m_pAttributeTable = new D3DXATTRIBUTERANGE[3]{{1, 0, 1, 0, 5}, {2, 1, 1, 0, 5}, {1, 2, 1, 0, 5}};
  RAWARRAY<uint16_t> list;
  ASSERT_EQ(MESH_GetSubsetVertices(c, 1, &list), S_OK);
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[3], 3);
  D3DXVECTOR3 centre, low, high, A, B;
  float rA = -1, rB = -1;
  ASSERT_EQ(MESH_GetSubsetCentre(c, 1, list, &centre), S_OK);
  EXPECT_EQ(centre, D3DXVECTOR3(1, 1, 1));
  ASSERT_EQ(MESH_GetSubsetBox(c, 1, list, centre, &low, &high), S_OK);
  EXPECT_EQ(low, D3DXVECTOR3(-1, 1, -1));
  EXPECT_EQ(high, D3DXVECTOR3(3, 1, 3));
  // x and z tie on both sides: the axis is z. A reaches z − 2, B z + 2; A's side holds only
  // the vertex on it (radius 0), B's radius comes from (±2, 0, 0): (1 − 1/√2)·8.
  ASSERT_EQ(MESH_GetSubsetCapsule(c, 1, list, centre, &A, &B, &rA, &rB), S_OK);
  ExpectNear(A, D3DXVECTOR3(1, 1, -1));
  ExpectNear(B, D3DXVECTOR3(1, 1, 3));
  EXPECT_NEAR(rA, 0.0f, 1e-6f);
  EXPECT_NEAR(rB, std::sqrt(8 - 4 * std::sqrt(2.0f)), 1e-5f);
  // Nothing on one side of the centre: the box stands in.
  ASSERT_EQ(MESH_GetSubsetVertices(c, 2, &list), S_OK);
  ASSERT_EQ(list.Count(), 1u);
  ASSERT_EQ(MESH_GetSubsetCapsule(c, 2, list, D3DXVECTOR3(0, 0, 0), &A, &B, &rA, &rB), S_OK);
  EXPECT_EQ(A, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(B, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(rA, 0.0f);
  EXPECT_EQ(rB, 0.0f);
  // An empty list: centre 0, box on the given centre, no vertices for an unknown id.
  list.Free();
  ASSERT_EQ(MESH_GetSubsetCentre(c, 1, list, &centre), S_OK);
  EXPECT_EQ(centre, D3DXVECTOR3(0, 0, 0));
  ASSERT_EQ(MESH_GetSubsetBox(c, 1, list, D3DXVECTOR3(5, 6, 7), &low, &high), S_OK);
  EXPECT_EQ(low, D3DXVECTOR3(5, 6, 7));
  EXPECT_EQ(high, D3DXVECTOR3(5, 6, 7));
  ASSERT_EQ(MESH_GetSubsetCapsule(c, 1, list, D3DXVECTOR3(5, 6, 7), &A, &B, &rA, &rB), S_OK);
  EXPECT_EQ(A, D3DXVECTOR3(5, 6, 7));
  EXPECT_TRUE(std::isfinite(rA) && std::isfinite(rB));
  ASSERT_EQ(MESH_GetSubsetVertices(c, 9, &list), S_OK);
  EXPECT_TRUE(list.IsEmpty());
  c->Release();
}

}  // namespace
