// The radar and the fade drawn headless on the 800x600 back buffer and read back: the map
// under the scope, compass marks and cones turning with the camera, the range limit of the
// cones, the player's arrow, making the radar's pictures, and the fade's alpha over time.
#include "field/field_radar.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "field/collision.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/image.h"
#include "support/device_holder.h"
#include "support/floor_builder.h"
#include "support/game_folder.h"
#include "support/image_builder.h"

namespace {

constexpr float kPi = 3.14159265f;

std::vector<uint8_t> SolidPng(uint32_t w, uint32_t h, uint32_t argb) {
  return BuildPng(w, h, std::vector<uint32_t>((size_t)w * h, argb), PngKind::kRgba);
}

// The compass picture: its four quarters red (mark 0), green (mark 1), white (mark 2) and
// black (mark 3); marks are drawn in 0xC0C000.
std::vector<uint8_t> CompassPng() {
  std::vector<uint32_t> px(64 * 64);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      uint32_t c = x < 32 ? (y < 32 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 32 ? 0xFFFFFFFFu : 0xFF000000u);
      px[y * 64 + x] = c;
    }
  return BuildPng(64, 64, px, PngKind::kRgba);
}

int R(uint32_t c) { return (int)((c >> 16) & 255); }
int G(uint32_t c) { return (int)((c >> 8) & 255); }
int B(uint32_t c) { return (int)(c & 255); }

class RadarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    folder_->Write("bmp/scope.png", SolidPng(64, 64, 0xFF808080u));
    folder_->Write("bmp/compass.png", CompassPng());
    D3D9_ResetOverrides();
    ASSERT_TRUE(StartDeviceHolder(0x44));
    dev_ = g_D3DApplication->m_pDevice;
    // A floor from (0, 0) to (100, 100): extent 100, a 128-pixel outline at scale 0.96.
    FloorBuilder b;
    b.Rect(b.Material(1, 1, 1), 0, 0, 100, 100, 0);
    ID3DXMesh* m = b.Mesh();
    ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
    m->Release();
  }
  void TearDown() override {
    for (D3DTexture** t : {&view_.outline, &view_.scope, &view_.compass})
      if (*t) (*t)->Release();
    dev_->SetTexture(0, nullptr);
    dev_->SetTexture(1, nullptr);
    Collision_Clear();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    delete folder_;
  }
  void Make() {
    view_.range = 100;
    ASSERT_TRUE(Radar_Make(&view_.outline, &view_.scope, &view_.compass, view_.outlineOffset, &view_.outlineScale));
  }
  // Clears the back buffer and draws the radar as the field frame does (blending on).
  void Draw(D3DCOLOR clear = 0xFF000000u) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    Radar_Draw(view_);
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    ASSERT_EQ(w, 800u);
    pixels_.assign((size_t)w * h, 0);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
  }
  uint32_t At(int x, int y) const { return pixels_[(size_t)y * 800 + (size_t)x]; }

  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  RADAR_VIEW view_;
  std::vector<uint32_t> pixels_;
};

TEST_F(RadarTest, MakingNamesTheOutlineAndFailsAsAWhole) {
  Make();
  EXPECT_EQ(D3D_FindTextureByName("RADAR", 0, D3DFMT_UNKNOWN, D3DX_FILTER_NONE), view_.outline);
  EXPECT_NE(view_.outline->m_pBackup, nullptr);
  EXPECT_NEAR(view_.outlineScale, 0.96f, 1e-6f);
  EXPECT_NEAR(view_.outlineOffset[0], 64 - 48.0f, 1e-4f);
  EXPECT_NEAR(view_.outlineOffset[1], 64 + 48.0f, 1e-4f);
  // Without the compass picture nothing is kept (the loaded one would be shared: release it).
  for (D3DTexture** t : {&view_.outline, &view_.scope, &view_.compass}) {
    (*t)->Release();
    *t = nullptr;
  }
  ::remove(folder_->Linux("bmp/compass.png").c_str());
  size_t live = g_D3DTextureList.size();
  D3DTexture *outline = nullptr, *scope = nullptr, *compass = nullptr;
  float offset[2] = {0, 0}, scale = 0;
  EXPECT_FALSE(Radar_Make(&outline, &scope, &compass, offset, &scale));
  EXPECT_EQ(outline, nullptr);
  EXPECT_EQ(scope, nullptr);
  EXPECT_EQ(compass, nullptr);
  EXPECT_EQ(g_D3DTextureList.size(), live);
}

TEST_F(RadarTest, MapUnderTheScopeAroundTheTarget) {
  Make();
  view_.target = D3DXVECTOR3(0, 0, 0);
  Draw();
  // World (50, 50) lies up and right of the centre: the floor's fill 0x40 (5-6-5: 0x42) twice
  // modulated by 0xC06000, then twice by the scope's grey: red 0.259 x 0.753 x 2 x 0.502 x 2
  // = 0.39 (100), green 0.259 x 0.376 x 2 x 0.502 x 2 = 0.196 (50), blue 0.
  uint32_t floor = At(750, 50);
  EXPECT_NEAR(R(floor), 100, 8);
  EXPECT_NEAR(G(floor), 50, 8);
  EXPECT_EQ(B(floor), 0);
  // World (-50, -50): off the ground, nothing is added.
  EXPECT_EQ(At(650, 150) & 0xFFFFFF, 0u);
  // The scope darkens what was under the radar by its grey, and leaves the rest alone.
  Draw(0xFFFFFFFFu);
  EXPECT_NEAR(R(At(650, 150)), 127, 3);
  EXPECT_EQ(At(500, 150), 0xFFFFFFFFu);
  // Turned by 90 degrees the floor moves from the upper right to the upper left.
  view_.cameraYaw = kPi / 2;
  Draw();
  EXPECT_NEAR(R(At(650, 50)), 100, 8);
  EXPECT_EQ(At(750, 150) & 0xFFFFFF, 0u);
}

TEST_F(RadarTest, CompassMarksTurnWithTheCamera) {
  Make();
  view_.target = D3DXVECTOR3(-500, 0, -500);  // nothing of the map under the radar
  struct Case {
    float yaw;
    int redX, redY;      // the centre of mark 0
    int greenX, greenY;  // the centre of mark 1
  } cases[] = {{0, 700, 5, 795, 100}, {kPi / 2, 605, 100, 700, 5}};
  for (const Case& c : cases) {
    view_.cameraYaw = c.yaw;
    Draw();
    // Marks are 0xC0C000 times the quarter's colour, added.
    EXPECT_NEAR(R(At(c.redX, c.redY + 3)), 0xC0, 2) << c.yaw;
    EXPECT_EQ(G(At(c.redX, c.redY + 3)), 0) << c.yaw;
    EXPECT_NEAR(G(At(c.greenX - 3, c.greenY)), 0xC0, 2) << c.yaw;
    EXPECT_EQ(R(At(c.greenX - 3, c.greenY)), 0) << c.yaw;
  }
}

TEST_F(RadarTest, ConesTurnAndStopAtTheRange) {
  Make();
  view_.target = D3DXVECTOR3(-500, 0, -500);
  // A character 50 units east of the target, facing -Z (down on the radar), finding at 50:
  // its cone runs from (750, 100) down to (750, 150).
  view_.cones = {RADAR_CONE{view_.target + D3DXVECTOR3(50, 7, 0), 0.0f, 50.0f}};
  Draw();
  EXPECT_GT(G(At(750, 125)), 0x60);
  EXPECT_LT(G(At(750, 125)), 0xA0);
  EXPECT_EQ(G(At(750, 80)), 0);
  // Facing +X it points right.
  view_.cones[0].yaw = kPi / 2;
  Draw();
  EXPECT_GT(G(At(775, 100)), 0x60);
  EXPECT_EQ(G(At(750, 125)), 0);
  // The camera turned by 90 degrees: the character lies above the centre at (700, 50) and its
  // cone (facing -Z) points right.
  view_.cones[0].yaw = 0;
  view_.cameraYaw = kPi / 2;
  Draw();
  EXPECT_GT(G(At(725, 50)), 0x60);
  EXPECT_EQ(G(At(750, 125)), 0);
  // Exactly at the range it is not drawn; just inside it is (its cone reaches (795, 110)).
  view_.cameraYaw = 0;
  for (float d : {100.0f, 99.9f}) {
    view_.cones[0].position = view_.target + D3DXVECTOR3(d, 0, 0);
    Draw();
    if (d == 100.0f)
      EXPECT_EQ(G(At(795, 110)), 0);
    else
      EXPECT_GT(G(At(795, 110)), 0x10);
  }
  // A character without a find radius has no cone.
  view_.cones[0] = RADAR_CONE{view_.target + D3DXVECTOR3(50, 0, 0), 0.0f, 0.0f};
  Draw();
  EXPECT_EQ(G(At(750, 110)), 0);
}

TEST_F(RadarTest, PlayerArrowPointsWhereThePlayerFacesSeenFromTheCamera) {
  Make();
  view_.target = D3DXVECTOR3(-500, 0, -500);
  view_.hasPlayer = true;
  // The arrow's tip 6 pixels from the centre, its base 6 pixels behind, 9.6 wide: a pixel 4
  // to the side is inside near the base and outside near the tip.
  struct Case {
    float playerYaw, cameraYaw;
    int tipX, tipY, baseX, baseY;  // points 4 to the side of the axis, near tip and near base
  } cases[] = {
      {0, 0, 703, 104, 703, 96},                // facing -Z: tip down
      {kPi, 0, 703, 96, 703, 104},              // facing +Z: tip up
      {kPi / 2, 0, 704, 103, 696, 103},         // facing +X: tip right
      {0, kPi / 2, 704, 103, 696, 103},         // facing -Z, camera turned: tip right
  };
  for (const Case& c : cases) {
    view_.playerYaw = c.playerYaw;
    view_.cameraYaw = c.cameraYaw;
    Draw();
    EXPECT_EQ(At(700, 100), 0xFFFFE000u) << c.playerYaw << " " << c.cameraYaw;
    EXPECT_EQ(At(c.baseX, c.baseY), 0xFFFFE000u) << c.playerYaw << " " << c.cameraYaw;
    EXPECT_NE(At(c.tipX, c.tipY), 0xFFFFE000u) << c.playerYaw << " " << c.cameraYaw;
  }
  // Blending is left off.
  DWORD blend = TRUE;
  dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, (DWORD)FALSE);
}

TEST_F(RadarTest, FadeAlphaOverTime) {
  // White under the fade: the green left shows 255 - alpha.
  struct Case {
    int32_t direction;
    double steps[3];
    int green[3];
  } cases[] = {
      // To black over 1 s: alpha 255 - trunc(255 x 0.5) = 128, then 255 and it stays.
      {0, {0.5, 0.6, 0.1}, {127, 0, 0}},
      // From black: alpha trunc(255 x 0.75) = 191, then 0.
      {1, {0.25, 0.75, 0.5}, {64, 255, 255}},
  };
  for (const Case& c : cases) {
    double remaining = 1.0;
    for (int i = 0; i < 3; ++i) {
      dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
      dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      Radar_DrawFade(c.steps[i], nullptr, c.direction, 1.0, &remaining);
      UINT w = 0, h = 0;
      D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
      std::vector<uint32_t> px((size_t)w * h);
      D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
      EXPECT_NEAR(G(px[300 * 800 + 400]), c.green[i], 1) << c.direction << " step " << i;
      EXPECT_NEAR(G(px[599 * 800 + 799]), c.green[i], 1) << c.direction << " step " << i;
    }
    EXPECT_EQ(remaining, 0.0);
  }
  // No duration: nothing drawn, nothing counted.
  double remaining = 0.5;
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  Radar_DrawFade(0.1, nullptr, 0, 0.0, &remaining);
  EXPECT_EQ(remaining, 0.5);
}

}  // namespace
