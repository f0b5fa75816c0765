// Ground decals on the headless device, read back: a top-down orthographic view of 50 pixels per
// world unit looks at floors of one-unit cells; the decal is drawn in white with its alpha
// blended over black, so the red channel of a pixel is the alpha the decal gave it there.
// Alphas at the floor's vertices are worked out from the fade rule by hand: opaque within the
// larger half size d0, trunc((2 - d^2/d0^2) * 255) beyond, 0 from sqrt 2 * d0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "device/d3d_application.h"
#include "field/collision.h"
#include "field/collision_mesh.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/device_holder.h"
#include "support/floor_builder.h"
#include "support/game_folder.h"

namespace {

constexpr float kPi = 3.14159265f;

struct AlphaCase {
  float x, z;
  int alpha;
  const char* why;
};

class DecalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D9_ResetOverrides();
    ASSERT_TRUE(StartDeviceHolder());
    dev_ = g_D3DApplication->m_pDevice;
    // Looking straight down: world x to the right, world z up the screen.
    D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 0, 1);
    g_D3DApplication->SetCamera(&eye, &at, &up);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 16.0f, 12.0f, 1, 100);
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &ortho);
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &id);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev_->SetTexture(0, nullptr);
  }
  void TearDown() override {
    Collision_Clear();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
  }
  // A floor of one-unit cells over [x0, x1] x [z0, z1] at height 0; cells whose x lies in
  // [hole0, hole1) get a material of alpha 0.
  void Floor(int x0, int z0, int x1, int z1, int hole0 = 1000, int hole1 = 1000) {
    FloorBuilder b;
    DWORD ground = b.Material(1, 1, 1);
    DWORD hidden = b.Material(1, 1, 1, 0);
    for (int x = x0; x < x1; ++x)
      for (int z = z0; z < z1; ++z)
        b.Rect(x >= hole0 && x < hole1 ? hidden : ground, (float)x, (float)z, (float)x + 1, (float)z + 1, 0);
    ID3DXMesh* m = b.Mesh();
    ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
    m->Release();
  }
  // Draws one decal into a black picture and reads it back.
  template <typename DrawFn>
  void Render(DrawFn draw) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    draw();
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.resize((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
  }
  // The alpha drawn at world (x, z): the red channel of the pixel that holds that point.
  int AlphaAt(float x, float z) const {
    int px = (int)std::floor(400.0f + 50.0f * x), py = (int)std::floor(300.0f - 50.0f * z);
    return (int)((pixels_[(size_t)py * width_ + (size_t)px] >> 16) & 0xFF);
  }
  void ExpectAlphas(const std::vector<AlphaCase>& cases) const {
    for (const AlphaCase& c : cases)
      EXPECT_NEAR(AlphaAt(c.x, c.z), c.alpha, 8) << c.why << " at (" << c.x << ", " << c.z << ")";
  }
  IDirect3DDevice9* dev_ = nullptr;
  std::vector<uint32_t> pixels_;
  UINT width_ = 0;
};


TEST_F(DecalTest, AlphaFadesWithTheLargerHalfSizeAndTheRectangleCutsAlongTheOther) {
  GameFolder folder;
  Floor(-8, -6, 8, 6);
  D3DXVECTOR3 p(0, 0, 0);
  COLLISION_QUERY q(p);
  D3DXVECTOR2 half(3, 1);
  DWORD cull = 0;
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Render([&] { EXPECT_TRUE(Collision_DrawShadow(&q, 0.0f, &half, 0.0f)); });
  dev_->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, (DWORD)D3DCULL_NONE) << "the cull mode is restored";
  EXPECT_NE(q.face, -1) << "the face found for a query without one is kept";
  // Samples a hundredth of a unit inside the drawn cells next to each vertex.
  ExpectAlphas({{0.01f, 0.01f, 255, "under the body"},
                {1.99f, 0.01f, 255, "2 units along x: within 3"},
                {3.99f, 0.01f, 56, "4 units: (2 - 16/9) * 255 = 56.7"},
                {3.99f, 0.99f, 28, "sqrt 17 units: (2 - 17/9) * 255 = 28.3"},
                {4.5f, 0.5f, 0, "the cell beyond x = 4 has no edge on the decal"},
                {0.01f, 1.99f, 255, "2 units along z is still opaque: the fade follows the larger half size"},
                {0.5f, 2.5f, 0, "the cells beyond z = 2 lie outside the rectangle (half size 1)"},
                {-3.99f, -0.01f, 56, "the other side alike"}});
}

TEST_F(DecalTest, YawTurnsTheRectangle) {
  GameFolder folder;
  Floor(-8, -6, 8, 6);
  COLLISION_QUERY q(D3DXVECTOR3(0, 0, 0));
  D3DXVECTOR2 half(3, 1);
  Render([&] { Collision_DrawShadow(&q, kPi / 2, &half, 0.0f); });
  // A quarter turn: the long side lies along z now; x beyond 2 is cut off.
  EXPECT_NEAR(AlphaAt(0.01f, 3.99f), 56, 8);
  EXPECT_EQ(AlphaAt(2.5f, 0.5f), 0);
  EXPECT_NEAR(AlphaAt(1.99f, 0.01f), 255, 8);
}

TEST_F(DecalTest, TransparentGroundIsSkippedAndCutsTheDecalOffBehindIt) {
  GameFolder folder;
  // Cells with x in [1, 2) carry alpha 0 over the whole depth of the floor.
  Floor(-8, -6, 8, 6, 1, 2);
  COLLISION_QUERY q(D3DXVECTOR3(0, 0, 0));
  D3DXVECTOR2 half(3, 1);
  Render([&] { Collision_DrawShadow(&q, 0.0f, &half, 0.0f); });
  EXPECT_NEAR(AlphaAt(-1.5f, 0.5f), 255, 8);
  EXPECT_EQ(AlphaAt(1.5f, 0.5f), 0) << "the transparent cells are not drawn";
  EXPECT_EQ(AlphaAt(2.5f, 0.5f), 0) << "and the flood does not pass through them";
}

TEST_F(DecalTest, FlatVariantDrawsTheStartFaceOpaqueAndFadesTheRest) {
  GameFolder folder;
  Floor(-4, -4, 4, 4);
  // The body near the upper left of cell [0,1]x[0,1]; its far corner (1, 1) lies beyond the
  // fade (sqrt(0.8^2 + 0.2^2) = 0.82 > sqrt 2 * 0.5).
  COLLISION_QUERY q(D3DXVECTOR3(0.2f, 0, 0.8f));
  D3DXVECTOR2 half(0.5f, 0.5f);
  Render([&] { EXPECT_TRUE(Collision_DrawShadowFaces(&q, 0.0f, &half, 0.0f)); });
  EXPECT_GE(AlphaAt(0.9f, 0.97f), 247) << "the start face is opaque everywhere";
  EXPECT_LT(AlphaAt(0.99f, 0.93f), 128) << "its neighbour fades";
  COLLISION_QUERY q2(D3DXVECTOR3(0.2f, 0, 0.8f));
  Render([&] { Collision_DrawShadow(&q2, 0.0f, &half, 0.0f); });
  EXPECT_LT(AlphaAt(0.9f, 0.97f), 128) << "the faded variant fades the start face too";
  EXPECT_EQ(q.face, q2.face);
}

TEST_F(DecalTest, EmptyMeshDrawsNothingAndLeavesTheQuery) {
  GameFolder folder;
  COLLISION_QUERY q(D3DXVECTOR3(0, 0, 0));
  D3DXVECTOR2 half(1, 1);
  Render([&] {
    EXPECT_FALSE(Collision_DrawShadow(&q, 0.0f, &half, 0.1f));
    EXPECT_FALSE(Collision_DrawShadowFaces(&q, 0.0f, &half, 0.1f));
  });
  EXPECT_EQ(q.face, -1);
  EXPECT_EQ(AlphaAt(0.01f, 0.01f), 0);
  EXPECT_EQ(g_CollisionMesh.DrawShadow(D3DXVECTOR3(0, 0, 0), 0, half, 0, 5), -1);
}

TEST(DecalUV, TheRectangleIsTheUnitSquareTurnedByYaw) {
  COLLISION_MESH cm;
  D3DXMATRIX move, turn, t, s;
  // Body at (10, 0, 5), yaw a quarter turn, half sizes 2 across and 4 along.
  D3DXMatrixTranslation(&move, -10, 0, -5);
  D3DXMatrixRotationY(&turn, -kPi / 2);
  D3DXMatrixMultiply(&t, &move, &turn);
  D3DXMatrixIdentity(&s);
  s._11 = 1.0f / 4;
  s._12 = 1.0f / 8;
  struct {
    D3DXVECTOR3 q;
    float u, v;
  } cases[] = {
      {D3DXVECTOR3(10, 0, 5), 0.5f, 0.5f},
      // Facing +X (yaw pi/2): 4 units ahead is the far edge along (v 1 or 0), 2 across is u's.
      {D3DXVECTOR3(14, 0, 5), 0.5f, 1.0f},
      {D3DXVECTOR3(10, 0, 3), 1.0f, 0.5f},
      {D3DXVECTOR3(10, 7, 7), 0.0f, 0.5f},
  };
  for (auto& c : cases) {
    float u = -1, v = -1;
    ProjectDecalUV(&u, &v, t, c.q, s);
    EXPECT_NEAR(u, c.u, 1e-5) << c.q.x << "," << c.q.z;
    EXPECT_NEAR(v, c.v, 1e-5) << c.q.x << "," << c.q.z;
  }
}

}  // namespace
