// The device holder on the headless device: start-up lines, D3D_ColorFill, the loss and
// reset road with its backups, the transform cache and the billboard matrix.
#include "device/d3d_application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/resource_report.h"
#include "device/texture.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/game_folder.h"

namespace {

// Each test gets a new GameFolder, whose Log holds the holder's lines, and a holder with no
// device; only Start makes the device, so a test can set overrides first.
class HolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    ASSERT_TRUE(D3D_CreateApplication());
  }
  // g_D3DApplication is cleared after D3D_DestroyAll so the next D3D_CreateApplication starts from
  // null, and overrides are reset so refused formats or lost states don't carry over.
  void TearDown() override {
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    delete folder_;
  }
  HRESULT Start(DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED) {
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    // Forcing X8R8G8B8 makes each ReadBack word a 32-bit pixel compared as 0xAARRGGBB.
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    HRESULT hr = g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, flags);
    dev_ = g_D3DApplication->m_pDevice;
    return hr;
  }
  // The game's 2D state set.
  void States2D() {
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }
  // The first call only gets the size; the second fills width times height words.
  std::vector<uint32_t> ReadBack(UINT* w = nullptr) {
    UINT bw = 0, bh = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &bw, &bh);
    std::vector<uint32_t> px((size_t)bw * bh);
    D3D9_ReadBackBuffer(dev_, px.data(), &bw, &bh);
    if (w) *w = bw;
    return px;
  }
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

TEST_F(HolderTest, DeviceComesUpHeadlessAndLogsItsStartUpLines) {
  // Start(0) passes no vertex processing flag, yet the log says hardware: the holder chooses it
  // itself, and the next test shows software when hardware transform and lighting is off.
  ASSERT_EQ(Start(0), S_OK);
  std::string log = folder_->Log();
  EXPECT_NE(log.find("Display Driver Name: "), std::string::npos);
  EXPECT_NE(log.find("Device Type: HAL"), std::string::npos);
  EXPECT_NE(log.find("Behavior: Hardware vp"), std::string::npos);
  EXPECT_NE(log.find("Desktop: "), std::string::npos);
  EXPECT_NE(log.find("Changed windowed mode: 800x600x32:"), std::string::npos);
  EXPECT_NE(log.find("Back Buffer: 800x600(X8R8G8B8)"), std::string::npos);
  // The depth buffer is 1024 square, though the back buffer and viewport are 800x600.
  EXPECT_NE(log.find("Depth Buffer: 1024x1024(D16)"), std::string::npos);
  EXPECT_TRUE(g_D3DApplication->m_AdapterCheck & D3DAPP_CHECK_WINDOWED);
  D3DVIEWPORT9 vp;
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.Height, 600u);
}

TEST_F(HolderTest, WithoutHardwareTransformTheDeviceRunsSoftwareVertexProcessing) {
  D3D9_SetHardwareTransformAndLight(false);
  ASSERT_EQ(Start(0), S_OK);
  EXPECT_NE(folder_->Log().find("Behavior: Software vp"), std::string::npos);
}

TEST_F(HolderTest, ColorFillFillsExactlyItsRectangleOrTheWholeBackBuffer) {
  ASSERT_EQ(Start(), S_OK);
  States2D();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  RECT r = {10, 20, 30, 25};
  ASSERT_EQ(D3D_ColorFill(&r, 0xFF00FF00), S_OK);
  UINT w;
  auto px = ReadBack(&w);
  // Scanning two pixels past each edge shows right and bottom are exclusive: {10, 20, 30, 25}
  // fills x 10..29 and y 20..24.
  for (int y = 18; y < 27; ++y)
    for (int x = 8; x < 32; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
      ASSERT_EQ(px[(size_t)y * w + x], inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
  // With blending on the colour blends; without a rectangle the whole back buffer is covered.
  ASSERT_EQ(D3D_ColorFill(nullptr, 0x80FFFFFF), S_OK);
  px = ReadBack();
  // At alpha 0x80, red over black comes to about 128 everywhere. Inside the green fill, green
  // stays near 255, half of 255 plus half of 255.
  for (uint32_t v : {px.front(), px.back(), px[(size_t)22 * w + 15]}) EXPECT_NEAR((int)(v >> 16 & 255), 128, 1);
  EXPECT_NEAR((int)(px[(size_t)22 * w + 15] >> 8 & 255), 255, 1);
}

TEST_F(HolderTest, LossAndResetKeepRenderTargetPixelsAndRestoreDefaultStates) {
  ASSERT_EQ(Start(), S_OK);
  D3DTexture* rt = nullptr;
  ASSERT_EQ(D3D_CreateTexture(&rt, 64, 32, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), S_OK);
  D3DTexture* managed = nullptr;
  ASSERT_EQ(D3D_CreateTexture(&managed, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  IDirect3DTexture9* managedBefore = managed->m_pTexture;
  ASSERT_EQ(SetRenderTarget(rt), S_OK);
  States2D();
  // With blending off the fill writes its colour exactly, so the pixel checks after the reset can
  // be exact.
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  RECT r = {5, 5, 20, 10};
  D3D_ColorFill(&r, 0xFFC08040);
  ASSERT_EQ(SetRenderTarget(nullptr), S_OK);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  // While the device reports lost, Reset fails and frees nothing; only once it reports not-reset
  // does Reset succeed.
  D3D9_SetCooperativeLevel(dev_, D3DERR_DEVICELOST);
  EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3DERR_DEVICELOST);
  EXPECT_NE(folder_->Log().find("D3DApplication::Reset: D3DERR_DEVICELOST"), std::string::npos);
  EXPECT_NE(rt->m_pTexture, nullptr);  // nothing released while still lost
  D3D9_SetCooperativeLevel(dev_, D3DERR_DEVICENOTRESET);
  ASSERT_EQ(g_D3DApplication->Reset(nullptr), S_OK);

  // The managed texture is the same object after the reset. The default-pool target gets its
  // pixels back: clear colour at 0,0, fill at 6,6, and clear colour at 20,10, just past the fill's
  // exclusive corner.
  EXPECT_EQ(managed->m_pTexture, managedBefore);
  ASSERT_NE(rt->m_pTexture, nullptr);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(rt->m_pTexture->GetSurfaceLevel(0, &level), D3D_OK);
  std::vector<uint32_t> px(64 * 32);
  ASSERT_TRUE(D3D9_ReadSurface(level, nullptr, px.data()));
  level->Release();
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(px[6 * 64 + 6] & 0xFFFFFF, 0xC08040u);
  EXPECT_EQ(px[10 * 64 + 20] & 0xFFFFFF, 0x102030u);
  // States set before the loss are gone. Cull mode, lighting and stage 0's alpha op read as device
  // defaults, and the depth buffer is again 1024 wide.
  DWORD v;
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, (DWORD)D3DCULL_CCW);
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, (DWORD)TRUE);
  dev_->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, (DWORD)D3DTOP_SELECTARG1);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(dev_->GetDepthStencilSurface(&depth), D3D_OK);
  D3DSURFACE_DESC desc;
  depth->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 1024u);
  depth->Release();
  rt->Release();
  managed->Release();
}

TEST_F(HolderTest, SavedBackBufferCopyComesBack) {
  ASSERT_EQ(Start(), S_OK);
  // With nothing saved, RestoreRenderTarget returns S_OK and leaves the back buffer alone.
  EXPECT_EQ(RestoreRenderTarget(), S_OK);  // nothing saved: nothing changes
  EXPECT_FALSE(HasSavedRenderTarget());
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566, 1.0f, 0);
  ASSERT_EQ(g_D3DApplication->BackupRenderTarget(), S_OK);
  EXPECT_TRUE(HasSavedRenderTarget());
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(RestoreRenderTarget(), S_OK);
  EXPECT_EQ(ReadBack()[1234], 0xFF445566u);
}

TEST_F(HolderTest, TransformCacheAndCamera) {
  ASSERT_EQ(Start(), S_OK);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &m);
  D3DXMATRIX out;
  memset(&out, 0x7F, sizeof(out));
  D3DXMATRIX untouched = out;
  // A transform never set returns S_OK and leaves out holding its 0x7F pattern.
  EXPECT_EQ(g_D3DApplication->GetTransform(D3DTS_TEXTURE0, &out), S_OK);
  EXPECT_EQ(memcmp(&out, &untouched, sizeof(out)), 0);
  g_D3DApplication->GetTransform(D3DTS_WORLD, &out);
  EXPECT_EQ(out._42, 2.0f);
  D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), up(0, 0, 1);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  // Looking straight down: the billboard matrix stays finite.
  D3DXMATRIX b;
  // The eye is straight above the target with up along z.
  D3D_GetBillboardMatrix(&b, TRUE);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite((&b._11)[i]));
  // A level camera looking along (1, 0, 1): yaw pi/4, no pitch.
  D3DXVECTOR3 eye2(0, 0, 0), at2(1, 0, 1), up2(0, 1, 0);
  g_D3DApplication->SetCamera(&eye2, &at2, &up2);
  D3D_GetBillboardMatrix(&b, TRUE);
  D3DXMATRIX expect;
  D3DXMatrixRotationY(&expect, D3DX_PI / 4);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&b._11)[i], (&expect._11)[i], 1e-6f);
}

TEST(ResourceNames, FormatsAndPools) {
  struct Case {
    DWORD f;
    const char* name;
    int bits;
  } cases[] = {{D3DFMT_D16, "D16", 16}, {29, "A8R3G3B2", 16}, {18, "Unknown", 0}, {0, "Unknown", 0},
               {D3DFMT_DXT5, "DXT5", 0}, {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128}, {D3DFMT_X8R8G8B8, "X8R8G8B8", 32}};
  for (const Case& c : cases) {
    int bits = -1;
    EXPECT_STREQ(D3D_GetFormatName((D3DFORMAT)c.f, &bits), c.name);
    EXPECT_EQ(bits, c.bits);
  }
  EXPECT_STREQ(D3D_GetPoolName(D3DPOOL_SYSTEMMEM), "SYSTEM");
  EXPECT_STREQ(D3D_GetPoolName((D3DPOOL)4), "Unknown");
}

TEST_F(HolderTest, ResourceReportListsTexturesAndSkipsMemoryWithoutDevice) {
  // Without a device the report has no memory line and no table header, but still counts 0
  // textures.
  D3D_DumpResources(1 | 4);
  std::string log = folder_->Log();
  EXPECT_EQ(log.find("AvailableTextureMem"), std::string::npos);
  EXPECT_NE(log.find("\nTexture Count: 0"), std::string::npos);
  EXPECT_EQ(log.find("Ptr        Ref"), std::string::npos);
  ASSERT_EQ(Start(), S_OK);
  D3D9_SetFormatRefused(D3DFMT_A8R8G8B8, true);
  D3DTexture* t = nullptr;
  // The refused create still returns an object, which t->Release frees. Its report lists that
  // object as 0 x 0, DEFAULT, Unknown and unnamed, whatever was requested.
  EXPECT_TRUE(FAILED(D3D_CreateTexture(&t, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)));
  log = folder_->Log();
  EXPECT_NE(log.find("AvailableTextureMem"), std::string::npos);
  EXPECT_NE(log.find("Texture Count: 1"), std::string::npos);
  EXPECT_NE(log.find("0 x    0   DEFAULT       Unknown             (no name)"), std::string::npos);
  EXPECT_NE(log.find("D3DTexture::Create: D3DERR_INVALIDCALL"), std::string::npos);
  t->Release();
}

}  // namespace
