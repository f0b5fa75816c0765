// D3DX meshes: vertex sizes, format conversion, attribute tables, adjacency, normals,
// bounding spheres, ray-triangle tests, skinning, and drawing subsets on the headless device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/mesh.h"
#include "support/d3d9_params.h"

namespace {

struct V {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
  float x, y, z, nx, ny, nz, u, v;
};

// A mesh in memory (no device) from positions and triangles.
ID3DXMesh* MakeMesh(DWORD fvf, const void* vertices, DWORD count, const std::vector<uint16_t>& indices) {
  ID3DXMesh* m = nullptr;
  EXPECT_EQ(D3DXCreateMeshFVF((DWORD)indices.size() / 3, count, D3DXMESH_SYSTEMMEM, fvf, nullptr, &m), D3D_OK);
  void* p = nullptr;
  m->LockVertexBuffer(0, &p);
  memcpy(p, vertices, (size_t)count * D3DXGetFVFVertexSize(fvf));
  m->UnlockVertexBuffer();
  m->LockIndexBuffer(0, &p);
  memcpy(p, indices.data(), indices.size() * 2);
  m->UnlockIndexBuffer();
  return m;
}

TEST(D3DXMesh, VertexSizes) {
  struct Case {
    DWORD fvf;
    UINT size;
  } cases[] = {
      {D3DFVF_XYZ, 12},
      {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2, 44},  // 0x252
      {D3DFVF_NORMAL, 12},
      {D3DFVF_DIFFUSE, 4},
      {D3DFVF_XYZB2, 20},
      {D3DFVF_XYZW | D3DFVF_SPECULAR | D3DFVF_PSIZE, 24},
      {D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 12},
      {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(1), 24},
  };
  for (const Case& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

TEST(D3DXMesh, MemoryMeshWorksWithoutDeviceButDoesNotDraw) {
  ID3DXMesh* m = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &m), D3D_OK);
  EXPECT_EQ(m->GetNumFaces(), 2u);
  EXPECT_EQ(m->GetNumVertices(), 4u);
  EXPECT_EQ(m->GetNumBytesPerVertex(), 12u);
  DWORD* attr = nullptr;
  ASSERT_EQ(m->LockAttributeBuffer(0, &attr), D3D_OK);
  EXPECT_EQ(attr[0], 0u);
  EXPECT_EQ(attr[1], 0u);
  m->UnlockAttributeBuffer();
  DWORD n = 99;
  EXPECT_EQ(m->GetAttributeTable(nullptr, &n), D3D_OK);
  EXPECT_EQ(n, 0u);
  IDirect3DDevice9* dev = nullptr;
  EXPECT_EQ(m->GetDevice(&dev), D3DERR_INVALIDCALL);
  EXPECT_EQ(m->DrawSubset(0), D3DERR_INVALIDCALL);
  m->Release();
  EXPECT_EQ(D3DXCreateMeshFVF(1, 65536, 0, D3DFVF_XYZ, nullptr, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_32BIT, D3DFVF_XYZ, nullptr, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(0, 3, 0, D3DFVF_XYZ, nullptr, &m), D3DERR_INVALIDCALL);
}

TEST(D3DXMesh, CloneConvertsComponentsAndZeroFillsNewOnes) {
  V src[3] = {{1, 2, 3, 0.1f, 0.2f, 0.3f, 0.5f, 0.25f},
              {4, 5, 6, 0.4f, 0.5f, 0.6f, 0.75f, 1.0f},
              {7, 8, 9, 0.7f, 0.8f, 0.9f, 1.5f, 2.0f}};
  ID3DXMesh* m = MakeMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, src, 3, {0, 1, 2});
  D3DXATTRIBUTERANGE range = {7, 0, 1, 0, 3};
  ASSERT_EQ(m->SetAttributeTable(&range, 1), D3D_OK);

  // A normal alone: packed normals.
  ID3DXMesh* normals = nullptr;
  ASSERT_EQ(m->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_NORMAL, nullptr, &normals), D3D_OK);
  EXPECT_EQ(normals->GetNumBytesPerVertex(), 12u);
  float* f = nullptr;
  normals->LockVertexBuffer(D3DLOCK_READONLY, (void**)&f);
  EXPECT_EQ(std::vector<float>(f, f + 9), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}));
  normals->UnlockVertexBuffer();
  // The attribute table and buffer come along.
  D3DXATTRIBUTERANGE t[2];
  DWORD n = 0;
  normals->GetAttributeTable(t, &n);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(t[0].AttribId, 7u);
  normals->Release();

  // A diffuse colour alone, which the source does not have: zeros.
  ID3DXMesh* diffuse = nullptr;
  ASSERT_EQ(m->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_DIFFUSE, nullptr, &diffuse), D3D_OK);
  DWORD* c = nullptr;
  diffuse->LockVertexBuffer(D3DLOCK_READONLY, (void**)&c);
  EXPECT_EQ(c[0], 0u);
  EXPECT_EQ(c[2], 0u);
  diffuse->UnlockVertexBuffer();
  diffuse->Release();

  // The field's layout: position, normal, diffuse, two coordinate sets.
  ID3DXMesh* wide = nullptr;
  ASSERT_EQ(m->CloneMeshFVF(D3DXMESH_SYSTEMMEM, 0x252, nullptr, &wide), D3D_OK);
  ASSERT_EQ(wide->GetNumBytesPerVertex(), 44u);
  uint8_t* b = nullptr;
  wide->LockVertexBuffer(D3DLOCK_READONLY, (void**)&b);
  float g[11];
  memcpy(g, b + 44, 44);  // vertex 1
  EXPECT_EQ(g[0], 4.0f);
  EXPECT_EQ(g[5], 0.6f);
  DWORD colour;
  memcpy(&colour, &g[6], 4);
  EXPECT_EQ(colour, 0u);
  EXPECT_EQ(g[7], 0.75f);
  EXPECT_EQ(g[8], 1.0f);
  EXPECT_EQ(g[9], 0.0f);
  EXPECT_EQ(g[10], 0.0f);
  wide->UnlockVertexBuffer();
  uint16_t* idx = nullptr;
  wide->LockIndexBuffer(D3DLOCK_READONLY, (void**)&idx);
  EXPECT_EQ(idx[2], 2);
  wide->UnlockIndexBuffer();
  wide->Release();
  m->Release();
}

TEST(D3DXMesh, AttributeTableIsCheckedAndWrittenToTheBuffer) {
  float p[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
  ID3DXMesh* m = MakeMesh(D3DFVF_XYZ, p, 4, {0, 3, 2, 0, 2, 1});
  D3DXATTRIBUTERANGE bad = {0, 1, 2, 0, 4};
  EXPECT_EQ(m->SetAttributeTable(&bad, 1), D3DERR_INVALIDCALL);
  D3DXATTRIBUTERANGE good[2] = {{5, 0, 1, 0, 4}, {9, 1, 1, 0, 4}};
  ASSERT_EQ(m->SetAttributeTable(good, 2), D3D_OK);
  DWORD* a = nullptr;
  m->LockAttributeBuffer(D3DLOCK_READONLY, &a);
  EXPECT_EQ(a[0], 5u);
  EXPECT_EQ(a[1], 9u);
  m->UnlockAttributeBuffer();
  DWORD n = 0;
  m->GetAttributeTable(nullptr, &n);
  EXPECT_EQ(n, 2u);
  m->Release();
}

TEST(D3DXMesh, AdjacencyByPositionWithinEpsilon) {
  // Two triangles of a square whose diagonal corners are split (same position, other index),
  // a third triangle whose corner is 0.01 off, and a fourth on the diagonal again.
  float p[] = {0, 0, 0,  1, 0, 0,  1, 0, 1,  0, 0, 1,  // 0..3
               1, 0, 1,  0, 0, 0,                       // 4, 5: copies of 2 and 0
               2, 0, 0,  1.01f, 0, 1};                  // 6, 7
  std::vector<uint16_t> idx = {0, 3, 2,  5, 4, 1,  1, 7, 6,  0, 2, 3};
  ID3DXMesh* m = MakeMesh(D3DFVF_XYZ, p, 8, idx);
  std::vector<DWORD> adj(12);
  ASSERT_EQ(m->GenerateAdjacency(0.0f, adj.data()), D3D_OK);
  const DWORD X = 0xFFFFFFFFu;
  // The diagonal 0-2 belongs to faces 0, 1 (as 5-4) and 3: the first two are paired.
  EXPECT_EQ(adj[0 * 3 + 2], 1u);
  EXPECT_EQ(adj[1 * 3 + 0], 0u);
  EXPECT_EQ(adj[3 * 3 + 0], X);
  EXPECT_EQ(adj[0 * 3 + 1], 3u);  // 3-2 against 2-3
  EXPECT_EQ(adj[3 * 3 + 1], 0u);
  EXPECT_EQ(adj[2 * 3 + 0], X);  // 1-7: 7 is 0.01 away from 2
  ASSERT_EQ(m->GenerateAdjacency(0.02f, adj.data()), D3D_OK);
  EXPECT_EQ(adj[2 * 3 + 0], 1u);  // face 1's edge 4-1 matches 1-7 now
  m->Release();
}

TEST(D3DXMesh, NormalsAverageFacesAndSmoothSplitVerticesThroughAdjacency) {
  // A roof: two faces meeting at the ridge x = 0..1, z = 0.5, y = 1; the left face slopes
  // down to z = 0, the right to z = 1. Ridge vertices are split (4, 5 copy 2, 3).
  struct P {
    float x, y, z, nx, ny, nz;
  } v[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0},
           {0, 1, 0.5f, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0}};
  std::vector<uint16_t> idx = {0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5};
  ID3DXMesh* m = MakeMesh(D3DFVF_XYZ | D3DFVF_NORMAL, v, 8, idx);
  // Left face normal: (v2-v0) x (v3-v0) = (0,1,0.5) x (1,1,0.5) = (0, 0.5, -1) / |..|.
  const float l = 1.0f / std::sqrt(1.25f);
  ASSERT_EQ(D3DXComputeNormals(m, nullptr), D3D_OK);
  P* out = nullptr;
  m->LockVertexBuffer(D3DLOCK_READONLY, (void**)&out);
  EXPECT_NEAR(out[0].ny, 0.5f * l, 1e-6f);
  EXPECT_NEAR(out[0].nz, -1.0f * l, 1e-6f);
  EXPECT_NEAR(out[2].nz, -1.0f * l, 1e-6f);  // not smoothed without adjacency
  m->UnlockVertexBuffer();
  std::vector<DWORD> adj(12);
  m->GenerateAdjacency(0.0f, adj.data());
  ASSERT_EQ(D3DXComputeNormals(m, adj.data()), D3D_OK);
  m->LockVertexBuffer(D3DLOCK_READONLY, (void**)&out);
  // Ridge vertices are summed with their copies across the ridge: 2 and 4 meet one left and
  // two right faces, 3 and 5 two left faces and one right face (right normal (0, 0.5, 1)).
  const float r = 1.0f / std::sqrt(3.25f);
  for (int k : {2, 4}) {
    EXPECT_NEAR(out[k].ny, 1.5f * r, 1e-6f) << k;
    EXPECT_NEAR(out[k].nz, 1.0f * r, 1e-6f) << k;
  }
  for (int k : {3, 5}) {
    EXPECT_NEAR(out[k].ny, 1.5f * r, 1e-6f) << k;
    EXPECT_NEAR(out[k].nz, -1.0f * r, 1e-6f) << k;
  }
  EXPECT_NEAR(out[6].nz, 1.0f * l, 1e-6f);
  m->UnlockVertexBuffer();
  m->Release();
}

TEST(D3DXMesh, BoundingSphereIsCentroidAndFarthestPoint) {
  struct W {
    D3DXVECTOR3 p;
    float pad;
  } w[3] = {{{0, 0, 0}, 9}, {{2, 0, 0}, 9}, {{0, 4, 0}, 9}};
  D3DXVECTOR3 c;
  float r = 0;
  ASSERT_EQ(D3DXComputeBoundingSphere(&w[0].p, 3, sizeof(W), &c, &r), D3D_OK);
  EXPECT_FLOAT_EQ(c.x, 2.0f / 3);
  EXPECT_FLOAT_EQ(c.y, 4.0f / 3);
  EXPECT_FLOAT_EQ(r, std::sqrt(68.0f) / 3);  // to (0, 4, 0)
}

TEST(D3DXMesh, IntersectTri) {
  D3DXVECTOR3 a(0, 0, 0), b(2, 0, 0), c(0, 0, 2);
  struct Case {
    D3DXVECTOR3 pos, dir;
    bool hit;
    float u, v, dist;
  } cases[] = {
      {{0.5f, 3, 0.5f}, {0, -1, 0}, true, 0.25f, 0.25f, 3},
      {{0.5f, -2, 1}, {0, 2, 0}, true, 0.25f, 0.5f, 1},  // from below (two-sided), dist in units of dir
      {{1.5f, 1, 1.5f}, {0, -1, 0}, false, 0, 0, 0},     // outside the triangle
      {{0.5f, -1, 0.5f}, {0, -1, 0}, false, 0, 0, 0},    // behind the ray
      {{0.5f, 0, 0.5f}, {1, 0, 0}, false, 0, 0, 0},      // parallel
  };
  for (const Case& k : cases) {
    float u = -1, v = -1, d = -1;
    BOOL hit = D3DXIntersectTri(&a, &b, &c, &k.pos, &k.dir, &u, &v, &d);
    EXPECT_EQ(hit != FALSE, k.hit);
    if (k.hit) {
      EXPECT_FLOAT_EQ(u, k.u);
      EXPECT_FLOAT_EQ(v, k.v);
      EXPECT_FLOAT_EQ(d, k.dist);
    }
  }
}

TEST(D3DXMesh, SkinningWeighsBoneMatricesAndLeavesOtherComponents) {
  struct SV {  // XYZ | NORMAL | DIFFUSE
    float x, y, z, nx, ny, nz;
    DWORD c;
  };
  ID3DXSkinInfo* skin = nullptr;
  DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
  ASSERT_EQ(D3DXCreateSkinInfoFVF(3, fvf, 2, &skin), D3D_OK);
  DWORD v0[] = {0, 1};
  float w0[] = {1.0f, 0.25f};
  DWORD v1[] = {1};
  float w1[] = {0.75f};
  ASSERT_EQ(skin->SetBoneInfluence(0, 2, v0, w0), D3D_OK);
  ASSERT_EQ(skin->SetBoneInfluence(1, 1, v1, w1), D3D_OK);
  DWORD bad[] = {3};
  EXPECT_EQ(skin->SetBoneInfluence(1, 1, bad, w1), D3DERR_INVALIDCALL);
  DWORD most = 0;
  skin->GetMaxVertexInfluences(&most);
  EXPECT_EQ(most, 2u);
  // Bone 0 moves by (10, 0, 0); bone 1 scales by 2.
  D3DXMATRIX m[2];
  D3DXMatrixTranslation(&m[0], 10, 0, 0);
  D3DXMatrixScaling(&m[1], 2, 2, 2);
  SV src[3] = {{1, 1, 1, 0, 1, 0, 0x11111111}, {2, 0, 0, 1, 0, 0, 0x22222222}, {5, 5, 5, 0, 0, 1, 0x33333333}};
  SV dst[3] = {{0, 0, 0, 0, 0, 0, 0xAAAAAAAA}, {0, 0, 0, 0, 0, 0, 0xBBBBBBBB}, {0, 0, 0, 0, 0, 0, 0xCCCCCCCC}};
  ASSERT_EQ(skin->UpdateSkinnedMesh(m, nullptr, src, dst), D3D_OK);
  EXPECT_EQ(dst[0].x, 11.0f);
  EXPECT_EQ(dst[0].ny, 1.0f);
  // 0.25 × (2+10, 0, 0) + 0.75 × (4, 0, 0) = (6, 0, 0); normal 0.25 × (1,0,0) + 0.75 × (2,0,0).
  EXPECT_EQ(dst[1].x, 6.0f);
  EXPECT_EQ(dst[1].nx, 1.75f);
  EXPECT_EQ(dst[2].x, 5.0f);  // no influence: copied
  EXPECT_EQ(dst[2].nz, 1.0f);
  EXPECT_EQ(dst[0].c, 0xAAAAAAAAu);  // colours are not written
  EXPECT_EQ(dst[2].c, 0xCCCCCCCCu);
  skin->Release();
}

class D3DXMeshDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
  }
  void TearDown() override {
    if (dev_) {
      // Bound buffers hold the device: unbind what DrawSubset left bound.
      dev_->SetStreamSource(0, nullptr, 0, 0);
      dev_->SetIndices(nullptr);
      dev_->Release();
    }
    if (d3d_) d3d_->Release();
  }
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

TEST_F(D3DXMeshDraw, DrawSubsetDrawsEveryRangeOfTheId) {
  // Three quads side by side in clip space, as six triangles: ranges id 1 (left), id 2
  // (middle), id 1 (right). Drawing subset 1 fills the left and right thirds only.
  struct CV {
    float x, y, z;
    DWORD c;
  };
  std::vector<CV> v;
  std::vector<uint16_t> idx;
  for (int q = 0; q < 3; ++q) {
    float x0 = -1 + q * (2.0f / 3), x1 = x0 + 2.0f / 3;
    uint16_t b = (uint16_t)v.size();
    v.push_back({x0, 1, 0.5f, 0xFFFF0000});
    v.push_back({x1, 1, 0.5f, 0xFFFF0000});
    v.push_back({x1, -1, 0.5f, 0xFFFF0000});
    v.push_back({x0, -1, 0.5f, 0xFFFF0000});
    for (uint16_t k : {0, 1, 2, 0, 2, 3}) idx.push_back((uint16_t)(b + k));
  }
  ID3DXMesh* m = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(6, 12, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_DIFFUSE, dev_, &m), D3D_OK);
  void* p;
  m->LockVertexBuffer(0, &p);
  memcpy(p, v.data(), v.size() * sizeof(CV));
  m->UnlockVertexBuffer();
  m->LockIndexBuffer(0, &p);
  memcpy(p, idx.data(), idx.size() * 2);
  m->UnlockIndexBuffer();
  D3DXATTRIBUTERANGE t[3] = {{1, 0, 2, 0, 4}, {2, 2, 2, 4, 4}, {1, 4, 2, 8, 4}};
  ASSERT_EQ(m->SetAttributeTable(t, 3), D3D_OK);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  dev_->SetTransform(D3DTS_WORLD, &id);
  dev_->SetTransform(D3DTS_VIEW, &id);
  dev_->SetTransform(D3DTS_PROJECTION, &id);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  ASSERT_EQ(m->DrawSubset(1), D3D_OK);
  dev_->EndScene();
  std::vector<uint32_t> px(32 * 32);
  UINT w = 32, h = 32;
  ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, px.data(), &w, &h));
  EXPECT_EQ(px[16 * 32 + 3], 0xFFFF0000u);
  EXPECT_EQ(px[16 * 32 + 16], 0xFF000000u);
  EXPECT_EQ(px[16 * 32 + 28], 0xFFFF0000u);
  m->Release();
}

}  // namespace
