// The demo map drawn headless: built by the project's tools (xmodel, maptex) with its two
// description files, loaded and drawn with a "player" marker at the point the camera looks at,
// written to field_demo_map.png in the build folder, and checked: the floor textured and lit,
// the pool reflecting, and the glass screen faded while it stands between camera and player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "device/mesh.h"
#include "device/object.h"
#include "device/texture.h"
#include "field/field_map_mesh.h"
#include "field/xfile_extend.h"
#include "map_fixture.h"
#include "platform/d3dx9/image.h"

namespace {

// The player: a small red upright square at the look-at point, drawn with the opaque objects.
int32_t DrawPlayer(int32_t phase, int32_t, void*) {
  if (phase != 0) return 1;
  IDirect3DDevice9* dev = g_D3DApplication->m_pDevice;
  const D3DXVECTOR3 at = g_D3DApplication->m_LookAt;
  struct V {
    float x, y, z;
    D3DCOLOR c;
  } quad[4] = {{at.x - 0.4f, at.y + 0.8f, at.z, 0xFFFF0000}, {at.x + 0.4f, at.y + 0.8f, at.z, 0xFFFF0000},
               {at.x - 0.4f, at.y - 0.8f, at.z, 0xFFFF0000}, {at.x + 0.4f, at.y - 0.8f, at.z, 0xFFFF0000}};
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  DWORD lighting = 0;
  dev->GetRenderState(D3DRS_LIGHTING, &lighting);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetTexture(0, nullptr);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  dev->SetRenderState(D3DRS_LIGHTING, lighting);
  return 1;
}

class DemoMapTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    const std::string src = std::string(KARVO_SOURCE_DIR) + "/tools/demo";
    const std::string map = folder_->Linux("mesh/map");
    folder_->Write("mesh/map/.keep", "");
    const std::string cmds[] = {
        "'" + Tool("xmodel") + "' '" + src + "/models/map/plaza.txt' '" + map + "/plaza.x' text",
        "'" + Tool("maptex") + "' '" + map + "'",
        "cp '" + src + "/fieldmap/plaza.txt' '" + src + "/fieldmap/plaza_env.txt' '" + map + "/'",
    };
    for (const std::string& cmd : cmds) ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ASSERT_TRUE(map_.Load(MapPath("plaza").c_str()));
    map_.SetDrawCallback(DrawPlayer, nullptr);
  }
  void TearDown() override {
    map_.Release();
    MapFixture::TearDown();
  }
  // Draws the plaza looking at the player behind the glass, from the south.
  std::vector<uint32_t> Draw() {
    SCENE_ENVIRONMENT* env = GetSceneEnvironment();
    env->SetCamera(CAMERA_RECORD(D3DXVECTOR3(2.5f, 1.0f, 1.0f), 0.0f, 0.34906587f, 24.0f));
    env->Apply();
    map_.Draw(nullptr, env);
    return ReadBack();
  }
  // The screen position of a world point under the present camera.
  POINT Screen(const D3DXVECTOR3& p) {
    D3DVIEWPORT9 vp = {0, 0, 800, 600, 0, 1};
    D3DXMATRIX view, proj;
    g_D3DApplication->GetTransform(D3DTS_VIEW, &view);
    g_D3DApplication->GetTransform(D3DTS_PROJECTION, &proj);
    D3DXVECTOR3 s;
    D3DXVec3Project(&s, &p, &vp, &proj, &view, nullptr);
    EXPECT_TRUE(s.x >= 8 && s.x < 790 && s.y >= 0 && s.y < 600) << s.x << " " << s.y;
    return POINT{(LONG)std::clamp((int)s.x, 0, 790), (LONG)std::clamp((int)s.y, 0, 599)};
  }
  CXFileMaterial* Material(const char* texture) {
    D3DMesh* c = static_cast<D3DMesh*>(map_.GetModel()->GetFile(0)->m_pRootFrame->pMeshContainer);
    CXFileMaterial* r = static_cast<CXFileMaterial*>(c->m_pUserData);
    for (DWORD i = 0; i < c->NumMaterials; ++i)
      if (c->m_ppTextures[i] && strcmp(D3D_FileNamePart(c->m_ppTextures[i]->m_pFilePath), texture) == 0) return &r[i];
    return nullptr;
  }
  CFieldMapMesh map_;
};

int Channel(uint32_t c, int shift) { return (int)((c >> shift) & 255); }

TEST_F(DemoMapTest, TheDemoMapIsDrawnTexturedLitReflectingAndFading) {
  // What the description files gave.
  EXPECT_EQ(map_.GetSummary(), 0x1000u | 0x4 | 0x10 | 0x20 | 0x40);
  EXPECT_EQ(map_.GetTransCopyLayer(), 1u);
  EXPECT_EQ(map_.GetReflectionPoint(), D3DXVECTOR3(7.5f, 0, 2));
  EXPECT_NEAR(map_.GetReflectionNormal().y, 1.0f, 1e-6);
  EXPECT_STREQ(GetSceneEnvironment()->GetSkyTexture(), "sky.png");
  ASSERT_NE(Material("glass.png"), nullptr);
  EXPECT_EQ(Material("glass.png")->draw, MapMaterial_DrawTrans);
  EXPECT_EQ(Material("water.png")->draw, MapMaterial_DrawWater);
  EXPECT_EQ(Material("flow.png")->userData->scroll.mode, 1);

  const std::vector<uint32_t> shot = Draw();
  IDirect3DSurface9* back = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::string png = std::string(KARVO_BINARY_DIR) + "/field_demo_map.png";
  EXPECT_EQ(D3DXSaveSurfaceToFileA(png.c_str(), D3DXIFF_PNG, back, nullptr, nullptr), D3D_OK);
  back->Release();
  ASSERT_NE(map_.GetReflectionTarget(), nullptr);
  ASSERT_NE(map_.GetSkyTexture(), nullptr);

  // The floor: grass, speckled by its texture and lit by the light (dimmer under a dim light).
  const POINT floor = Screen(D3DXVECTOR3(-3, 0, -7));
  int distinct = 0;
  for (int k = 1; k < 8; ++k) distinct += At(shot, floor.x + k, floor.y) != At(shot, floor.x, floor.y);
  EXPECT_GE(distinct, 3);
  const uint32_t grass = At(shot, floor.x, floor.y);
  EXPECT_GT(Channel(grass, 8), Channel(grass, 16));  // green
  D3DLIGHT9 light = *GetSceneEnvironment()->GetLight();
  const D3DLIGHT9 bright = light;
  light.Diffuse = {0.25f, 0.25f, 0.25f, 1.0f};
  GetSceneEnvironment()->SetLight(light);
  const uint32_t dim = At(Draw(), floor.x, floor.y);
  GetSceneEnvironment()->SetLight(bright);
  EXPECT_LT(Channel(dim, 8) + 20, Channel(grass, 8));

  // The pool: with reflections it shows the mirrored plaza and sky, without it its own texture.
  const POINT pool = Screen(D3DXVECTOR3(7.5f, 0, 2));
  const uint32_t reflecting = At(shot, pool.x, pool.y);
  g_Main.ReflectLevel = 0;
  const uint32_t plain = At(Draw(), pool.x, pool.y);
  g_Main.ReflectLevel = 1;
  EXPECT_EQ(map_.GetReflectionTarget(), nullptr);
  int difference = 0;
  for (int shift : {16, 8, 0}) difference += std::abs(Channel(reflecting, shift) - Channel(plain, shift));
  EXPECT_GT(difference, 30) << std::hex << reflecting << " " << plain;

  // The glass between camera and player: drawn at 0.4 of its opacity over what lies behind.
  CXFileMaterial* glass = Material("glass.png");
  const POINT pane = Screen(D3DXVECTOR3(4.5f, 0.5f, -2));
  const uint32_t faded = At(shot, pane.x, pane.y);
  glass->draw = MapMaterial_Draw;  // the same glass, never fading, its vertex alpha restored
  D3DMesh* container = static_cast<D3DMesh*>(map_.GetModel()->GetFile(0)->m_pRootFrame->pMeshContainer);
  MapMaterial_SetVertexAlpha(container, glass->vertices, 1.0f);
  const uint32_t opaque = At(Draw(), pane.x, pane.y);
  const uint32_t layer = glass->layer;
  glass->layer = 20;  // a layer no pass draws: what lies behind
  const uint32_t behind = At(Draw(), pane.x, pane.y);
  glass->layer = layer;
  glass->draw = MapMaterial_DrawTrans;
  EXPECT_NE(opaque, behind);
  for (int shift : {16, 8, 0}) {
    const double mix = 0.4 * Channel(opaque, shift) + 0.6 * Channel(behind, shift);
    EXPECT_NEAR(Channel(faded, shift), mix, 4.0) << shift << std::hex << " faded " << faded << " opaque " << opaque
                                                 << " behind " << behind;
  }
  // The channel at the exit scrolls with the map's time.
  const POINT channel = Screen(D3DXVECTOR3(-2.5f, 0, -10.5f));
  const uint32_t before = At(shot, channel.x, channel.y);
  map_.AdvanceTime(0.125);  // half a stripe on
  EXPECT_NE(At(Draw(), channel.x, channel.y), before);
  // The player stands behind the glass and shows through it.
  const POINT player = Screen(D3DXVECTOR3(2.5f, 1.0f, 1.0f));
  EXPECT_GT(Channel(At(shot, player.x, player.y), 16), 120);
}

}  // namespace
