// The top view of the collision ground drawn headless into its render target and read back:
// picture sizes and scales by the ground's extent, fill and outline pixels, exit-ground corners
// fading out, failures that leave the caller's values alone, and the device left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "field/collision.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/device_holder.h"
#include "support/floor_builder.h"
#include "support/game_folder.h"

namespace {

constexpr D3DCOLOR kFill = 0xFF404040u;
constexpr D3DCOLOR kLine = 0xFFFFFFFFu;

class OutlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    ASSERT_TRUE(StartDeviceHolder(0x44));
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    if (texture_) texture_->Release();
    Collision_Clear();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    delete folder_;
  }
  void Load(const FloorBuilder& b) {
    ID3DXMesh* m = b.Mesh();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
    m->Release();
  }
  // The texture's pixels as A8R8G8B8, top row first.
  std::vector<uint32_t> Pixels() {
    UINT n = texture_->GetWidth();
    std::vector<uint32_t> px((size_t)n * n);
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(texture_->GetTexture()->GetSurfaceLevel(0, &s), S_OK);
    EXPECT_TRUE(D3D9_ReadSurface(s, nullptr, px.data()));
    s->Release();
    return px;
  }
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  D3DTexture* texture_ = nullptr;
};

int Green(uint32_t argb) { return (int)((argb >> 8) & 0xFF); }

TEST_F(OutlineTest, PictureSizeAndScaleFollowTheGroundsExtent) {
  // offset.x = s/2 - centre x * scale, offset.y = s/2 + centre z * scale (z runs up the picture).
  struct Case {
    float w, d;  // ground from (0, 0) to (w, d)
    UINT size;
    float scale;
    float offX, offY;
  } cases[] = {
      {300, 300, 512, 0.96f, 256 - 144.0f, 256 + 144.0f},
      {1000, 100, 512, 0.49152f, 256 - 245.76f, 256 + 24.576f},
      {256, 10, 512, 0.96f, 256 - 122.88f, 256 + 4.8f},
      {50, 200, 256, 0.96f, 128 - 24.0f, 128 + 96.0f},
      {255.5f, 10, 256, 0.96f, 128 - 122.64f, 128 + 4.8f},
      {50, 20, 128, 0.96f, 64 - 24.0f, 64 + 9.6f},
  };
  for (const Case& c : cases) {
    Collision_Clear();
    FloorBuilder b;
    b.Rect(b.Material(1, 1, 1), 0, 0, c.w, c.d, 0);
    Load(b);
    D3DXVECTOR2 offset(-1, -1);
    float scale = -1;
    ASSERT_EQ(Collision_DrawOutline(&texture_, &offset, &scale, kFill, kLine), S_OK) << c.w;
    ASSERT_NE(texture_, nullptr);
    EXPECT_EQ(texture_->GetWidth(), c.size) << c.w;
    EXPECT_EQ(texture_->GetHeight(), c.size) << c.w;
    EXPECT_EQ(texture_->m_Format, D3DFMT_R5G6B5);
    EXPECT_EQ(texture_->m_Usage, (DWORD)D3DUSAGE_RENDERTARGET);
    EXPECT_NEAR(scale, c.scale, 1e-6f) << c.w;
    EXPECT_NEAR(offset.x, c.offX, 1e-3f) << c.w;
    EXPECT_NEAR(offset.y, c.offY, 1e-3f) << c.w;
    // Its own system-memory copy carries the picture across a lost device.
    EXPECT_NE(texture_->m_pBackup, nullptr);
    texture_->Release();
    texture_ = nullptr;
  }
}

TEST_F(OutlineTest, FillLinesAndFadedExitCorners) {
  // A grey floor 0..20 with an exit strip 20..30 on its east side. Extent 30: 128 pixels,
  // scale 0.96, offset (49.6, 73.6); world x lies at column 49.6 + 0.96 x, world z at row
  // 73.6 - 0.96 z.
  FloorBuilder b;
  b.Rect(b.Material(0.5f, 0.5f, 0.5f), 0, 0, 20, 20, 0);
  b.Rect(b.Material(0, 0, 0), 20, 0, 30, 20, 0);
  Load(b);
  D3DXVECTOR2 offset;
  float scale = 0;
  ASSERT_EQ(Collision_DrawOutline(&texture_, &offset, &scale, kFill, kLine), S_OK);
  ASSERT_EQ(texture_->GetWidth(), 128u);
  std::vector<uint32_t> px = Pixels();
  auto at = [&](int col, int row) { return px[(size_t)row * 128 + (size_t)col]; };
  // The brightest green in a few pixels around a point (lines are one pixel wide).
  auto peak = [&](int col0, int col1, int row0, int row1) {
    int best = 0;
    for (int r = row0; r <= row1; ++r)
      for (int c = col0; c <= col1; ++c) best = std::max(best, Green(at(c, r)));
    return best;
  };
  // Outside the ground: the opaque black the picture is cleared to.
  EXPECT_EQ(at(5, 5), 0xFF000000u);
  EXPECT_EQ(at(120, 120), 0xFF000000u);
  // Inside the grey floor, world (10, 10): the fill colour (0x40, kept to 5-6-5).
  EXPECT_NEAR(Green(at(59, 64)), 0x40, 4);
  // The west outline x = 0 (column 49.6) is a white line.
  EXPECT_GE(peak(48, 51, 62, 66), 0xF0);
  // The strip's fill fades from the fill colour at x = 20 to nothing at x = 30: about half
  // at x = 25 (column 73.6), almost black at x = 29 (column 77.4).
  int half = Green(at(74, 64));
  EXPECT_GT(half, 0x14);
  EXPECT_LT(half, 0x2C);
  EXPECT_LT(Green(at(77, 64)), 0x0C);
  // The east outline x = 30 (column 78.4) joins two exit corners: no line shows.
  EXPECT_LT(peak(77, 80, 60, 68), 0x0C);
  // Where the strip's south edge meets the floor's (world (20, 0), row 73.6) the corner keeps
  // its alpha: the south line is bright at x = 21 and gone toward x = 30.
  EXPECT_GE(peak(69, 70, 72, 75), 0xB0);
  EXPECT_LT(peak(78, 78, 72, 75), 0x20);
  // The floor's own south line stays white all along.
  EXPECT_GE(peak(59, 59, 72, 75), 0xF0);
}

TEST_F(OutlineTest, HigherGroundLiesNearerInDepth) {
  // Two overlapping floors at heights 5 and 0, filled half-transparent white over the black
  // clear. Drawn high first, the low floor fails the depth test where they overlap: one layer
  // (0x80). Drawn low first, the high floor passes over it: two layers (0xBF).
  for (bool highFirst : {true, false}) {
    Collision_Clear();
    FloorBuilder b;
    DWORD m = b.Material(1, 1, 1);
    if (highFirst) {
      b.Rect(m, 0, 0, 20, 20, 5);
      b.Rect(m, 10, 0, 30, 20, 0);
    } else {
      b.Rect(m, 10, 0, 30, 20, 0);
      b.Rect(m, 0, 0, 20, 20, 5);
    }
    Load(b);
    D3DXVECTOR2 offset;
    float scale = 0;
    ASSERT_EQ(Collision_DrawOutline(&texture_, &offset, &scale, 0x80FFFFFFu, kLine), S_OK);
    ASSERT_EQ(texture_->GetWidth(), 128u);
    std::vector<uint32_t> px = Pixels();
    // World (15, 10): column 49.6 + 14.4 = 64, row 73.6 - 9.6 = 64.
    EXPECT_NEAR(Green(px[64 * 128 + 64]), highFirst ? 0x80 : 0xBF, 6) << highFirst;
    texture_->Release();
    texture_ = nullptr;
  }
}

TEST_F(OutlineTest, FailuresLeaveTheCallersValuesAlone) {
  D3DTexture* sentinel = reinterpret_cast<D3DTexture*>(0x1);
  D3DTexture* tex = sentinel;
  D3DXVECTOR2 offset(7, 8);
  float scale = 9;
  // An empty mesh.
  EXPECT_EQ(Collision_DrawOutline(&tex, &offset, &scale, kFill, kLine), E_FAIL);
  EXPECT_EQ(tex, sentinel);
  EXPECT_EQ(offset, D3DXVECTOR2(7, 8));
  EXPECT_EQ(scale, 9.0f);
  // No render target of any size can be made.
  FloorBuilder b;
  b.Rect(b.Material(1, 1, 1), 0, 0, 300, 300, 0);
  Load(b);
  size_t live = g_D3DTextureList.size();
  D3D9_SetFormatRefused(D3DFMT_R5G6B5, true);
  tex = nullptr;
  EXPECT_EQ(Collision_DrawOutline(&tex, &offset, &scale, kFill, kLine), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
  EXPECT_EQ(g_D3DTextureList.size(), live);  // no empty texture objects left behind
  EXPECT_EQ(offset, D3DXVECTOR2(7, 8));
  EXPECT_EQ(scale, 9.0f);
}

TEST_F(OutlineTest, RenderTargetAndStatesComeBack) {
  FloorBuilder b;
  b.Rect(b.Material(1, 1, 1), 0, 0, 40, 40, 0);
  Load(b);
  IDirect3DSurface9* before = nullptr;
  ASSERT_EQ(dev_->GetRenderTarget(0, &before), S_OK);
  const D3DRENDERSTATETYPE states[] = {D3DRS_FOGENABLE, D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                       D3DRS_DESTBLEND, D3DRS_CULLMODE, D3DRS_ZFUNC};
  const DWORD values[] = {TRUE, FALSE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DCULL_CW, D3DCMP_ALWAYS};
  for (size_t i = 0; i < 7; ++i) dev_->SetRenderState(states[i], values[i]);
  D3DXVECTOR2 offset;
  float scale = 0;
  ASSERT_EQ(Collision_DrawOutline(&texture_, &offset, &scale, kFill, kLine), S_OK);
  IDirect3DSurface9* after = nullptr;
  ASSERT_EQ(dev_->GetRenderTarget(0, &after), S_OK);
  EXPECT_EQ(after, before);
  after->Release();
  before->Release();
  for (size_t i = 0; i < 7; ++i) {
    DWORD v = 0;
    dev_->GetRenderState(states[i], &v);
    EXPECT_EQ(v, values[i]) << states[i];
  }
}

}  // namespace
