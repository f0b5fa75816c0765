// The field map mesh: loading a map with its description files (classification of every
// material, the summary, the trans layers and the reflection plane), the reflection resources,
// the owner-callback sequence of the pass table and the viewport of a draw target.
#include "field/field_map_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "device/mesh.h"
#include "device/object.h"
#include "device/texture.h"
#include "field/xfile_extend.h"
#include "map_fixture.h"

namespace {

// One square per material, apart from each other. The pool's corners come first (vertices 0 to
// 3); its first two make the position vectors of its first face turn upward (the reflection
// normal is built from them).
const char kMap[] =
    "frame Root\n"
    "mesh Map Root\n"
    "material Plain 1 1 1 1 texture plain.png\n"
    "material Glass 1 1 1 1 texture glass.png\n"
    "material Water 1 1 1 0.5 texture water.png\n"
    "material Screen 1 1 1 0 texture screen.png\n"
    "material Fence 1 1 1 0 texture fence.png\n"
    "material Back 1 1 1 1 texture back.png\n"
    "material Hole 1 1 1 0\n"
    "material Detail 1 1 1 1 texture detail.png\n"
    "material Lit 1 1 1 1 texture lit.png\n"
    "material Spare 1 1 1 0 texture spare.png\n"
    "vertex 5 0 4 normal 0 1 0 uv 0 0\n"
    "vertex 10 0 4 normal 0 1 0 uv 1 0\n"
    "vertex 10 0 0 normal 0 1 0 uv 1 1\n"
    "vertex 5 0 0 normal 0 1 0 uv 0 1\n"
    "face Water 0 1 2 3\n"
    "rect Plain -40 -40 40 -20 0 uv 0.1\n"
    "rect Glass -10 0 -5 5 1 uv 0.1\n"
    "wall Screen 0 -2 5 -2 0 2 uv 0.5\n"
    "wall Fence -5 -8 0 -8 0 2 uv 0.5\n"
    "rect Back -40 30 40 40 5 uv 0.1\n"
    "wall Hole 20 0 20 5 0 3\n"
    "rect Detail 12 0 16 4 0 uv 0.25\n"
    "rect Lit -20 0 -16 4 0 uv 0.25\n"
    "rect Spare -30 0 -26 4 0 uv 0.25\n";

const char kMaterials[] =
    "@texture glass.png @blend alpha @layer 2\n"
    "@texture WATER.PNG @water @reflect @bump waves.png 100\n"
    "@texture screen.png @trans 4 102 0 @layer 1\n"
    "@texture fence.png @trans @blend anti @layer 3\n"
    "@texture back.png @poket\n"
    "@texture detail.png @multi overlay.png 2 3\n"
    "@texture lit.png @normal_light\n";

class FieldMapMeshTest : public MapFixture {
 protected:
  void WriteMap(bool withMaterials = true) {
    for (const char* name : {"plain.png", "glass.png", "water.png", "screen.png", "fence.png", "back.png",
                             "detail.png", "lit.png", "spare.png", "overlay.png", "waves.png", "sky.png"})
      WritePicture(name, 0xFF808080);
    WriteModel("town", kMap);
    if (withMaterials) WriteMapFile("town.txt", kMaterials);
  }
  D3DMesh* Container(CFieldMapMesh& map) {
    return static_cast<D3DMesh*>(map.GetModel()->GetFile(0)->m_pRootFrame->pMeshContainer);
  }
  CXFileMaterial* Records(CFieldMapMesh& map) { return static_cast<CXFileMaterial*>(Container(map)->m_pUserData); }
};

TEST_F(FieldMapMeshTest, LoadingClassifiesEveryMaterial) {
  WriteMap();
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("town").c_str()));
  D3DMesh* c = Container(map);
  CXFileMaterial* r = Records(map);
  struct Expect {
    const char* name;
    uint32_t blend, layer;
    XFileMaterialCallback draw;
    uint32_t flags;
  } expect[] = {
      {"Plain", 0, 0, MapMaterial_Draw, 0},
      {"Glass", 1, 2, MapMaterial_Draw, 0},
      {"Water", 0, 0, MapMaterial_DrawWater, 0x70},
      {"Screen", 0, 25, MapMaterial_DrawTrans, 0x4},
      {"Fence", 4, 27, MapMaterial_DrawTrans, 0x4},
      {"Back", 0, 17, MapMaterial_DrawPoket, 0x1},
      {"Hole", 0, 16, MapMaterial_DrawClip, 0x2},
      {"Detail", 0, 0, MapMaterial_Draw, 0x80},
      {"Lit", 0, 0, MapMaterial_Draw, 0x200},
      {"Spare", 0, 17, MapMaterial_DrawPoket, 0x1},  // alpha 0 without "@trans": background
  };
  ASSERT_EQ(c->NumMaterials, 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(r[i].blend, expect[i].blend) << expect[i].name;
    EXPECT_EQ(r[i].layer, expect[i].layer) << expect[i].name;
    EXPECT_EQ(r[i].draw, expect[i].draw) << expect[i].name;
    ASSERT_NE(r[i].userData, nullptr);
    EXPECT_EQ(r[i].userData->flags, expect[i].flags) << expect[i].name;
    EXPECT_EQ((uint32_t)r[i].userData->blend, expect[i].blend) << expect[i].name;
    EXPECT_EQ(c->pMaterials[i].MatD3D.Diffuse.a, i == 2 ? 0.5f : 1.0f) << expect[i].name;  // special and trans raised
  }
  EXPECT_EQ(map.GetSummary(), 0x10F7u);
  EXPECT_EQ(map.GetTransCopyLayer(), 1u);
  EXPECT_EQ(map.GetTransAntiLayer(), 3u);
  EXPECT_EQ(map.GetModel()->GetMaxLayer(0), 0u);
  EXPECT_EQ(map.GetModel()->GetMaxLayer(1), 2u);
  EXPECT_EQ(map.GetModel()->GetMaxLayer(4), 32u);  // trans layers lie above 15
  // The pool's centre and upward normal make the plane y = 0.
  EXPECT_EQ(map.GetReflectionPoint(), D3DXVECTOR3(7.5f, 0, 2));
  EXPECT_NEAR(map.GetReflectionNormal().y, 1.0f, 1e-6);
  EXPECT_NEAR(map.GetReflectionPlane().b, 1.0f, 1e-6);
  EXPECT_NEAR(map.GetReflectionPlane().d, 0.0f, 1e-6);
  // Converted layout, bump colours saved, the second texture loaded with scaled coordinates.
  ID3DXMesh* mesh = c->MeshData.pMesh;
  EXPECT_EQ(mesh->GetFVF(), 0x252u);
  EXPECT_EQ(r[2].userData->savedColorCount, mesh->GetNumVertices());
  EXPECT_EQ(r[2].userData->savedColors[r[2].vertices[0]], 0xFFFFFFFFu);
  ASSERT_NE(c->m_ppTextures2[7], nullptr);
  EXPECT_STREQ(D3D_FileNamePart(c->m_ppTextures2[7]->m_pFilePath), "overlay.png");
  float* v = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
  for (uint32_t k = 0; k < r[7].vertices.Count(); ++k) {
    const float* p = v + r[7].vertices[k] * 11;
    EXPECT_EQ(p[9], p[7] * 2.0f);
    EXPECT_EQ(p[10], p[8] * 3.0f);
  }
  // "@normal_light": the normal faces the light, -(1, 1, 1) normalised.
  const float* lit = v + r[8].vertices[0] * 11;
  EXPECT_NEAR(lit[3], -0.57735026f, 1e-6);
  EXPECT_NEAR(lit[4], -0.57735026f, 1e-6);
  mesh->UnlockVertexBuffer();
  // The screen's capsule: along x through the middle of the wall, radius half its height.
  const CMaterialTrans& t = r[3].userData->trans;
  EXPECT_NEAR(t.pointA.x, 0.0f, 1e-5);
  EXPECT_NEAR(t.pointB.x, 5.0f, 1e-5);
  EXPECT_NEAR(t.pointA.y, 1.0f, 1e-5);
  EXPECT_NEAR(t.radiusA, 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(t.minAlpha, 0.4f);
  EXPECT_EQ(t.baseAlpha, 1.0f);
}

TEST_F(FieldMapMeshTest, WithoutADescriptionFileMaterialsAreClassifiedByAlphaAndTextureAlone) {
  WriteMap(false);
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("town").c_str()));
  CXFileMaterial* r = Records(map);
  EXPECT_EQ(r[3].draw, MapMaterial_DrawPoket);  // alpha 0 with a texture
  EXPECT_EQ(r[6].draw, MapMaterial_DrawClip);   // alpha 0 without
  EXPECT_EQ(r[2].draw, MapMaterial_Draw);
  EXPECT_EQ(map.GetSummary(), 0x1003u);
  EXPECT_EQ(map.GetTransCopyLayer(), 32u);
  EXPECT_EQ(Container(map)->MeshData.pMesh->GetFVF() & D3DFVF_TEX2, 0u);  // not converted
}

TEST_F(FieldMapMeshTest, AMissingModelReleasesTheMapAndAnswersFalse) {
  CFieldMapMesh map;
  EXPECT_FALSE(map.Load(MapPath("nowhere").c_str()));
  EXPECT_FALSE(map.IsLoaded());
  EXPECT_EQ(map.Draw(nullptr, GetSceneEnvironment()), 0);  // nothing to draw, nothing touched
}

TEST_F(FieldMapMeshTest, TextureScrollFindsMaterialsByFileName) {
  WriteMap();
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("town").c_str()));
  map.SetTextureScroll("PLAIN.png", 0.5f, 0.25f, 2.0f);
  const CMaterialScroll& s = Records(map)[0].userData->scroll;
  EXPECT_EQ(s.mode, 1);
  EXPECT_EQ(s.speedU, 0.5f);
  EXPECT_EQ(s.speedV, 0.25f);
  EXPECT_EQ(s.period, 2.0f);
  EXPECT_EQ(Records(map)[1].userData->scroll.mode, 0);
}

// The callback's calls as (phase, reflection pass).
std::vector<std::pair<int, int>> g_calls;
int g_stopAt = -1;
int32_t RecordCallback(int32_t phase, int32_t pass, void*) {
  g_calls.emplace_back(phase, pass);
  return phase == g_stopAt ? 0 : 1;
}
using Calls = std::vector<std::pair<int, int>>;

TEST_F(FieldMapMeshTest, TheOwnerIsCalledBetweenThePassesOfBothImages) {
  struct Case {
    const char* materials;
    uint32_t reflectLevel;
    Calls calls;
  } cases[] = {
      // The full map: background and depth-only materials call 0 and 1 early; the reflection
      // image comes first.
      {kMaterials, 1, {{6, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 1}, {2, 1}, {6, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}}},
      {kMaterials, 0, {{6, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    WriteMap();
    WriteMapFile("town.txt", c.materials);
    g_Main.ReflectLevel = c.reflectLevel;
    CFieldMapMesh map;
    ASSERT_TRUE(map.Load(MapPath("town").c_str()));
    map.SetDrawCallback(RecordCallback, nullptr);
    g_calls.clear();
    g_stopAt = -1;
    EXPECT_EQ(map.Draw(nullptr, GetSceneEnvironment()), 0);
    EXPECT_EQ(g_calls, c.calls) << c.reflectLevel;
  }
  // Without background and depth-only materials: 6, 0, 1, 2 only.
  WritePicture("a.png", 0xFF808080);
  WriteModel("plain", "frame R\nmesh M R\nmaterial A 1 1 1 1 texture a.png\nrect A -5 -5 5 5 0 uv 1\n");
  CFieldMapMesh plain;
  ASSERT_TRUE(plain.Load(MapPath("plain").c_str()));
  plain.SetDrawCallback(RecordCallback, nullptr);
  g_calls.clear();
  plain.Draw(nullptr, GetSceneEnvironment());
  EXPECT_EQ(g_calls, (Calls{{6, 0}, {0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(plain.GetReflectionTarget(), nullptr);  // no mirror, no target
}

TEST_F(FieldMapMeshTest, ACallbackAnsweringZeroInPhaseSixLeavesTheClearedTarget) {
  WritePicture("a.png", 0xFFFF0000);
  WriteModel("plain", "frame R\nmesh M R\nmaterial A 1 1 1 1 texture a.png\nrect A -50 -50 50 50 0 uv 1\n");
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("plain").c_str()));
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  env->SetLightEnable(0);
  env->Apply();
  map.SetDrawCallback(RecordCallback, nullptr);
  for (int stop : {6, -1}) {
    g_stopAt = stop;
    g_calls.clear();
    map.Draw(nullptr, env);
    const uint32_t centre = At(ReadBack(), 400, 300);
    EXPECT_EQ(centre, stop == 6 ? 0xFF000000u : 0xFFFF0000u) << stop;
    EXPECT_EQ(g_calls.size(), stop == 6 ? 1u : 4u);
  }
}

TEST_F(FieldMapMeshTest, ReflectionTargetFollowsTheReflectLevel) {
  WriteMap();
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("town").c_str()));
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  env->SetSkyTexture("sky.png");
  struct Case {
    uint32_t level;
    UINT size;
  } cases[] = {{2, 512}, {3, 1024}, {1, 256}, {0, 0}};
  for (const Case& c : cases) {
    g_Main.ReflectLevel = c.level;
    map.PrepareReflection(env);
    if (c.size) {
      ASSERT_NE(map.GetReflectionTarget(), nullptr);
      EXPECT_EQ(map.GetReflectionTarget()->m_SurfaceWidth, c.size);
      EXPECT_EQ(map.GetReflectionTarget()->m_SurfaceHeight, c.size);
      char name[64];
      EXPECT_STREQ(map.GetReflectionTarget()->GetName(name), "REFLECT");
      EXPECT_NE(map.GetSkyTexture(), nullptr);
    } else {
      EXPECT_EQ(map.GetReflectionTarget(), nullptr);
      EXPECT_EQ(map.GetSkyTexture(), nullptr);
    }
  }
  // A target that cannot be made switches reflections off for the rest of the run.
  g_Main.ReflectLevel = 12;  // 524288 pixels square
  map.PrepareReflection(env);
  EXPECT_EQ(g_Main.ReflectLevel, 0u);
  EXPECT_EQ(map.GetReflectionTarget(), nullptr);
  // A sky picture that cannot be loaded is not tried again.
  g_Main.ReflectLevel = 1;
  env->SetSkyTexture("nosky.png");
  map.Release();
  ASSERT_TRUE(map.Load(MapPath("town").c_str()));
  map.PrepareReflection(env);
  EXPECT_EQ(map.GetSkyTexture(), nullptr);
  EXPECT_EQ(map.GetSummary() & kMapLoaded, 0u);
  EXPECT_NE(map.GetReflectionTarget(), nullptr);
}

// A 512 x 512 target is drawn in 512 x 384; a target 800 wide or more, or none, in 800 x 600.
TEST_F(FieldMapMeshTest, TheViewportOfADrawFollowsTheTarget) {
  WritePicture("a.png", 0xFF808080);
  WriteModel("plain", "frame R\nmesh M R\nmaterial A 1 1 1 1 texture a.png\nrect A -5 -5 5 5 0 uv 1\n");
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("plain").c_str()));
  static D3DVIEWPORT9 seen;
  map.SetDrawCallback(
      [](int32_t phase, int32_t, void*) -> int32_t {
        if (phase == 6) g_D3DApplication->m_pDevice->GetViewport(&seen);
        return 1;
      },
      nullptr);
  struct Case {
    UINT size;
    DWORD width, height;
  } cases[] = {{512, 512, 384}, {1024, 800, 600}, {0, 800, 600}};
  for (const Case& c : cases) {
    D3DTexture* target = nullptr;
    if (c.size) {
      ASSERT_EQ(D3D_CreateTexture(&target, c.size, c.size, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT),
                S_OK);
    }
    map.Draw(target, GetSceneEnvironment());
    EXPECT_EQ(seen.Width, c.width) << c.size;
    EXPECT_EQ(seen.Height, c.height) << c.size;
    if (target) target->Release();
  }
}

// The reflection image always fills its target's width at 4:3, even where the target is 800
// wide or more: levels 1 to 4 give 256 x 192, 512 x 384, 1024 x 768 and 2048 x 1536.
TEST_F(FieldMapMeshTest, TheReflectionViewportIsItsTargetsWidthAtFourToThree) {
  WriteMap();
  CFieldMapMesh map;
  ASSERT_TRUE(map.Load(MapPath("town").c_str()));
  static D3DVIEWPORT9 seen[2];
  map.SetDrawCallback(
      [](int32_t phase, int32_t reflection, void*) -> int32_t {
        if (phase == 6) g_D3DApplication->m_pDevice->GetViewport(&seen[reflection ? 1 : 0]);
        return 1;
      },
      nullptr);
  struct Case {
    uint32_t level;
    DWORD width, height;
  } cases[] = {{1, 256, 192}, {2, 512, 384}, {3, 1024, 768}, {4, 2048, 1536}};
  for (const Case& c : cases) {
    g_Main.ReflectLevel = c.level;
    seen[0] = seen[1] = D3DVIEWPORT9{};
    map.Draw(nullptr, GetSceneEnvironment());
    ASSERT_EQ(g_Main.ReflectLevel, c.level) << "the reflection target could not be made";
    EXPECT_EQ(seen[1].Width, c.width) << c.level;
    EXPECT_EQ(seen[1].Height, c.height) << c.level;
    EXPECT_EQ(seen[0].Width, 800u) << c.level;  // the main image on the back buffer
    EXPECT_EQ(seen[0].Height, 600u) << c.level;
  }
}

TEST(RotationBetween, TurnsTheFirstVectorOntoTheSecond) {
  struct Case {
    D3DXVECTOR3 a, b, axis;
    float angle;
  } cases[] = {
      {{0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, 0.0f},                 // parallel: (0, 0, 1) x a
      {{1, 0, 0}, {1, 0, 0}, {0, 0, -1}, 0.0f},                 // (0, 1, 0) x a
      {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, 3.14159265f},         // opposite
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 1.5707964f},
      {{0, 1, 0}, {0, 0.70710677f, 0.70710677f}, {0.70710677f, 0, 0}, 0.78539819f},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 axis;
    float angle = -1;
    RotationBetween(&axis, &angle, c.a, c.b);
    EXPECT_NEAR(angle, c.angle, 1e-5);
    EXPECT_NEAR(axis.x, c.axis.x, 1e-5);
    EXPECT_NEAR(axis.y, c.axis.y, 1e-5);
    EXPECT_NEAR(axis.z, c.axis.z, 1e-5);
  }
}

}  // namespace
