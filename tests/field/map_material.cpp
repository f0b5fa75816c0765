// The map material routines' parts: scroll matrices, V8U8 bump maps and water slope maps worked
// out by hand, bump colours, reflection coordinates and the mirrored camera of a horizontal
// water plane, and the sibling path of second textures.
#include "field/map_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "device/mesh.h"
#include "device/object.h"
#include "device/texture.h"
#include "field/field_map_mesh.h"
#include "field/xfile_extend.h"
#include "map_fixture.h"

namespace {

TEST(MakeScrollMatrix, OffsetsAreTheFractionsOfSpeedTimesAmount) {
  struct Case {
    float speedU, speedV, period;
    double time;
    float u, v;
  } cases[] = {
      {0.5f, 0.0f, 0.0f, 3.0, 0.5f, 0.0f},         // 1.5 -> 0.5
      {1.0f, 0.0f, 2.0f, 0.0, 0.0f, 0.0f},         // cos 0 = 1 -> 0
      {1.0f, 0.0f, 2.0f, 1.0, 0.0f, 0.0f},         // cos pi = -1 -> 0
      {1.0f, 0.0f, 2.0f, 1.0 / 3.0, 0.5f, 0.0f},   // cos pi/3 = 0.5
      {-1.3f, 2.25f, 0.0f, 1.0, -0.3f, 0.25f},     // toward zero: -1.3 -> -0.3
  };
  for (const Case& c : cases) {
    const double amount = c.period == 0.0f ? c.time : std::cos(6.2831854820251465 * std::fmod(c.time, c.period) / c.period);
    D3DXMATRIX m;
    MakeScrollMatrix(&m, 0, D3DXVECTOR2(c.speedU, c.speedV), amount);
    EXPECT_NEAR(m._31, c.u, 1e-6) << c.time;
    EXPECT_NEAR(m._32, c.v, 1e-6) << c.time;
    EXPECT_EQ(m._11, 1.0f);
    EXPECT_EQ(m._22, 1.0f);
  }
  // The second layer: scaled by (0.6, 0.5), turned by 3.6 degrees.
  D3DXMATRIX m;
  MakeScrollMatrix(&m, 1, D3DXVECTOR2(0.25f, 0.0f), 1.0);
  const float c = 0.99802673f, s = 0.06279052f;
  EXPECT_NEAR(m._11, 0.6f * c, 1e-6);
  EXPECT_NEAR(m._12, 0.6f * s, 1e-6);
  EXPECT_NEAR(m._21, -0.5f * s, 1e-6);
  EXPECT_NEAR(m._22, 0.5f * c, 1e-6);
  EXPECT_EQ(m._33, 0.0f);
  EXPECT_EQ(m._31, 0.25f);
}

TEST(MakeSiblingPath, KeepsTheFolderAndTakesTheFileName) {
  EXPECT_EQ(MakeSiblingPath("/g\\mesh\\map\\water.png", "waves.png"), "/g\\mesh\\map\\waves.png");
  EXPECT_EQ(MakeSiblingPath("/g\\mesh\\map\\water.png", "sub\\waves.png"), "/g\\mesh\\map\\waves.png");
  EXPECT_EQ(MakeSiblingPath("C:water.png", "waves.png"), "C:waves.png");
  EXPECT_EQ(MakeSiblingPath("water.png", "waves.png"), "waves.png");
}

class MapMaterialTest : public MapFixture {};

TEST_F(MapMaterialTest, TheScrollTransformGoesToTheStagesTextureTransform) {
  CMaterialScroll scroll;
  scroll.mode = 1;
  scroll.speedU = 0.5f;
  scroll.speedV = -0.75f;
  MapMaterial_SetScrollTransform(1, 3.0, scroll);  // (1.5, -2.25) -> (0.5, -0.25)
  D3DMATRIX m;
  ASSERT_EQ(dev_->GetTransform(D3DTS_TEXTURE1, &m), D3D_OK);
  EXPECT_EQ(m._31, 0.5f);
  EXPECT_EQ(m._32, -0.25f);
  EXPECT_NEAR(m._11, 0.6f * 0.99802673f, 1e-6);
  DWORD flags = 0;
  dev_->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
  EXPECT_EQ(flags, (DWORD)D3DTTFF_COUNT2);
}

// A 3x2 picture with known blue bytes: the bump map takes them as u and v; the water map their
// differences across each texel, wrapping at the edges.
TEST_F(MapMaterialTest, BumpAndWaterMapsAreMadeFromTheBlueBytes) {
  const uint8_t blue[8] = {10, 200, 30, 77, 40, 5, 255, 90};  // rows (10 200 30 77), (40 5 255 90)
  std::vector<uint32_t> px;
  for (uint8_t b : blue) px.push_back(0xFF123400u | b);
  WritePicture("heights.png", 4, 2, px);
  WritePicture("ripples.png", 4, 2, px);
  const std::string dir = folder_->Game("mesh\\map\\");
  D3DTexture* bump = nullptr;
  ASSERT_EQ(MapMaterial_CreateBumpTexture((dir + "heights.png").c_str(), &bump), S_OK);
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(bump->m_Format, D3DFMT_V8U8);
  char name[64];
  EXPECT_STREQ(bump->GetName(name), "heights.png");
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bump->m_pTexture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), S_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* t = (const uint8_t*)lr.pBits + y * lr.Pitch + x * 2;
      EXPECT_EQ(t[0], blue[y * 4 + x]);
      EXPECT_EQ(t[1], blue[y * 4 + x]);
    }
  bump->m_pTexture->UnlockRect(0);
  // Asked again, the same map comes back by name with one more reference.
  D3DTexture* again = nullptr;
  ASSERT_EQ(MapMaterial_CreateBumpTexture((dir + "heights.png").c_str(), &again), S_OK);
  EXPECT_EQ(again, bump);
  again->Release();

  D3DTexture* water = nullptr;
  ASSERT_EQ(MapMaterial_CreateWaterBumpTexture((dir + "ripples.png").c_str(), &water), S_OK);
  ASSERT_EQ(water->m_pTexture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), S_OK);
  // u = B(x-1, y) - B(x+1, y), v = B(x, y-1) - B(x, y+1), as bytes; neighbours wrap (with two
  // rows both vertical neighbours are the other row).
  const uint8_t expectU[8] = {(uint8_t)(77 - 200), (uint8_t)(10 - 30), (uint8_t)(200 - 77), (uint8_t)(30 - 10),
                              (uint8_t)(90 - 5),   (uint8_t)(40 - 255), (uint8_t)(5 - 90),  (uint8_t)(255 - 40)};
  for (int i = 0; i < 8; ++i) {
    const uint8_t* t = (const uint8_t*)lr.pBits + (i / 4) * lr.Pitch + (i % 4) * 2;
    EXPECT_EQ(t[0], expectU[i]) << i;
    EXPECT_EQ(t[1], 0) << i;
  }
  water->m_pTexture->UnlockRect(0);
  water->Release();
  bump->Release();
  D3DTexture* none = nullptr;
  EXPECT_LT(MapMaterial_CreateBumpTexture((dir + "missing.png").c_str(), &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(MapMaterialTest, BumpMapsNeedTheDeviceCapability) {
  WritePicture("heights.png", 0xFF000010);
  g_D3DApplication->m_Caps.TextureOpCaps &= ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
  D3DTexture* bump = nullptr;
  EXPECT_EQ(MapMaterial_CreateBumpTexture(folder_->Game("mesh\\map\\heights.png").c_str(), &bump), E_FAIL);
  EXPECT_EQ(bump, nullptr);
}

// One lit, coloured square on the converted layout; its vertex words read back.
class VertexOpsTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    for (const char* n : {"a.png", "b.png"}) WritePicture(n, 0xFF808080);
    WriteModel("square", "frame R\nmesh M R\nmaterial A 1 1 1 1 texture a.png\nmaterial B 1 1 1 1 texture b.png\n"
                         "rect A -10 -10 10 10 0 uv 0.1\nrect B 20 20 30 30 0 uv 0.1\n");
    WriteMapFile("square.txt", "@texture a.png @bump b.png 128 @reflect\n");
    ASSERT_TRUE(map_.Load(MapPath("square").c_str()));
    c_ = static_cast<D3DMesh*>(map_.GetModel()->GetFile(0)->m_pRootFrame->pMeshContainer);
    r_ = static_cast<CXFileMaterial*>(c_->m_pUserData);
  }
  void TearDown() override {
    map_.Release();
    MapFixture::TearDown();
  }
  // The eleven floats of a vertex as they stand in the mesh.
  const float* Vertex(uint16_t v) {
    ID3DXMesh* mesh = c_->MeshData.pMesh;
    const float* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&data), S_OK);
    std::memcpy(copy_, data + v * 11, sizeof copy_);
    mesh->UnlockVertexBuffer();
    return copy_;
  }
  uint32_t Colour(uint16_t v) {
    uint32_t w;
    std::memcpy(&w, Vertex(v) + 6, 4);
    return w;
  }
  CFieldMapMesh map_;
  D3DMesh* c_ = nullptr;
  CXFileMaterial* r_ = nullptr;
  float copy_[11] = {};
};

TEST_F(VertexOpsTest, BumpColoursScaleTheSavedAlphaAndComeBack) {
  CMaterialUserData* x = r_[0].userData;
  ASSERT_NE(x->savedColors, nullptr);
  const uint16_t v0 = r_[0].vertices[0], other = r_[1].vertices[0];
  x->savedColors[v0] = 0x80FF0000;  // a saved half alpha: 128 x 128 / 255 = 64
  ASSERT_EQ(MapMaterial_SetBumpColours(c_, r_[0].vertices, true, x), S_OK);
  EXPECT_EQ(Colour(v0), 0x40FFFFFFu);
  EXPECT_EQ(Colour(r_[0].vertices[1]), 0x80FFFFFFu);  // saved opaque white
  EXPECT_EQ(Colour(other), 0xFFFFFFFFu);              // not listed: untouched
  ASSERT_EQ(MapMaterial_SetBumpColours(c_, r_[0].vertices, false, x), S_OK);
  EXPECT_EQ(Colour(v0), 0x80FF0000u);
  EXPECT_EQ(MapMaterial_SetBumpColours(c_, r_[0].vertices, true, r_[1].userData), E_FAIL);  // nothing saved
  ASSERT_EQ(MapMaterial_SetVertexAlpha(c_, r_[0].vertices, 0.4f), S_OK);
  EXPECT_EQ(Colour(v0), 0x66FF0000u);  // trunc(0.4 x 255) = 102
}

// Camera 100 above the origin looking straight down: the square's corner (10, 0, 10) lies right
// of and above the centre of the 800 x 600 view.
TEST_F(VertexOpsTest, ReflectionCoordinatesAreScreenPositionsOverTheWidth) {
  const D3DXVECTOR3 eye(0, 100, 0), at(0, 0, 0), up(0, 0, 1);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  g_D3DApplication->SetProjection(1.5707964f, 4.0f / 3.0f, 1.0f, 1000.0f);
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  D3DVIEWPORT9 vp = {0, 0, 800, 600, 0, 1};
  dev_->SetViewport(&vp);
  ASSERT_EQ(MapMaterial_SetReflectionUV(c_, r_[0].vertices), S_OK);
  // fov 90: the half height 300 px spans 100 units down, the half width 400 px spans 133.3.
  // Corner (10, 0, 10) projects to x = 400 + 10 x 3 = 430, y = 300 - 10 x 3 = 270.
  for (uint32_t k = 0; k < r_[0].vertices.Count(); ++k) {
    const float* v = Vertex(r_[0].vertices[k]);
    const float px = 400.0f + v[0] * 3.0f, py = 300.0f - v[2] * 3.0f;
    EXPECT_NEAR(v[9], px / 800.0f, 1e-4);
    EXPECT_NEAR(v[10], 0.75f - py / 800.0f, 1e-4);
  }
}

// The reflection pass looks from the eye mirrored about the water plane y = 0, up (0, 1, 0).
// (The plane's normal comes from the first face's corner positions taken as vectors, which is
// vertical for a level face at height 0.)
TEST_F(VertexOpsTest, TheMirroredCameraOfAHorizontalPlane) {
  map_.Release();
  WriteModel("pool", "frame R\nmesh M R\nmaterial W 1 1 1 1 texture a.png\n"
                     "vertex -5 0 5 normal 0 1 0 uv 0 0\nvertex 5 0 5 normal 0 1 0 uv 1 0\n"
                     "vertex 5 0 -5 normal 0 1 0 uv 1 1\nvertex -5 0 -5 normal 0 1 0 uv 0 1\nface W 0 1 2 3\n");
  WriteMapFile("pool.txt", "@texture a.png @water @reflect\n");
  ASSERT_TRUE(map_.Load(MapPath("pool").c_str()));
  EXPECT_EQ(map_.GetReflectionPoint(), D3DXVECTOR3(0, 0, 0));
  static D3DXVECTOR3 eye, at, up;
  map_.SetDrawCallback(
      [](int32_t phase, int32_t pass, void*) -> int32_t {
        if (phase == 6 && pass == 1) {
          eye = g_D3DApplication->m_Eye;
          at = g_D3DApplication->m_LookAt;
          up = g_D3DApplication->m_Up;
        }
        return 1;
      },
      nullptr);
  const D3DXVECTOR3 e(3, 12, -20), a(1, 4, 6), u(0, 1, 0);
  g_D3DApplication->SetCamera(&e, &a, &u);
  map_.Draw(nullptr, GetSceneEnvironment());
  EXPECT_NEAR(eye.x, 3.0f, 1e-4);
  EXPECT_NEAR(eye.y, -12.0f, 1e-4);
  EXPECT_NEAR(eye.z, -20.0f, 1e-4);
  EXPECT_NEAR(at.y, -4.0f, 1e-4);
  EXPECT_NEAR(up.x, 0.0f, 1e-6);
  EXPECT_NEAR(up.y, 1.0f, 1e-6);
  EXPECT_NEAR(up.z, 0.0f, 1e-6);
  // After the draw the camera is the caller's again, and clip plane 0 is off.
  EXPECT_EQ(g_D3DApplication->m_Eye, e);
  DWORD clip = 1;
  dev_->GetRenderState(D3DRS_CLIPPLANEENABLE, &clip);
  EXPECT_EQ(clip, 0u);
  float plane[4];
  dev_->GetClipPlane(0, plane);
  EXPECT_NEAR(plane[1], 1.0f, 1e-6);
  EXPECT_NEAR(plane[3], 0.0f, 1e-6);
}

}  // namespace
