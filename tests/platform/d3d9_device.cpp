// The Direct3D 9 stand-in on the software GL renderer: states, clears, locks, pre-transformed
// and transformed drawing, render targets and simulated device loss.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/dxerr.h"
#include "support/d3d9_params.h"

namespace {

// Float render states such as FOGEND and DEPTHBIAS travel as DWORDs, so this copies the float's
// IEEE bit pattern unchanged rather than converting the value; Bits(1.0f) is 0x3F800000.
DWORD Bits(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

// Each test gets a fresh IDirect3D9 and a windowed device with one back buffer, an automatic D16
// depth buffer and a lockable back buffer; pp_ is kept so tests can call Reset with the same
// parameters.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    pp_ = WindowedParams(64, 48);
    pp_.BackBufferCount = 1;
    pp_.EnableAutoDepthStencil = TRUE;
    pp_.AutoDepthStencilFormat = D3DFMT_D16;
    pp_.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp_, &dev_), D3D_OK);
  }
  // Each Release must return 0, so any reference a test leaves behind (a texture still bound, a
  // surface not released) fails here.
  void TearDown() override {
    if (dev_) {
      EXPECT_EQ(dev_->Release(), 0u);
    }
    if (d3d_) {
      EXPECT_EQ(d3d_->Release(), 0u);
    }
  }
  // The first call passes a null buffer only to learn the back buffer's width and height; the
  // second fills a vector of exactly w*h pixels.
  std::vector<uint32_t> ReadBack() {
    UINT w = 0, h = 0;
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev_, nullptr, &w, &h));
    std::vector<uint32_t> px((size_t)w * h);
    EXPECT_TRUE(D3D9_ReadBackBuffer(dev_, px.data(), &w, &h));
    return px;
  }
  // Row-major lookup by the back buffer width from pp_; if that width is 64, pixel (10,5) is index
  // 5*64+10 = 330.
  uint32_t Pixel(const std::vector<uint32_t>& px, int x, int y) { return px[(size_t)y * pp_.BackBufferWidth + x]; }

  // Rows are copied one at a time because the locked pitch need not equal w*4; each row copies w*4
  // bytes, so argb must hold w*h 32-bit texels.
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& argb, D3DFORMAT f = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y) memcpy((uint8_t*)lr.pBits + (size_t)y * lr.Pitch, &argb[(size_t)y * w], w * 4);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    return t;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  D3DPRESENT_PARAMETERS pp_;
};

// Field order and sizes must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, giving a 28-byte
// stride.
struct TLV {
  float x, y, z, rhw;
  D3DCOLOR c;
  float u, v;
};

TEST_F(DeviceTest, StatesStartAtDefaultsReadBackExactlyAndComeBackAfterReset) {
  // Each render state paired with its default; float states hold their bit patterns through Bits.
  struct Case {
    D3DRENDERSTATETYPE s;
    DWORD def;
  } cases[] = {{D3DRS_ZENABLE, TRUE}, {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_LIGHTING, TRUE},
               {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_FOGEND, Bits(1.0f)}, {D3DRS_FOGDENSITY, Bits(1.0f)},
               {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
               {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_AMBIENT, 0},
               {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2}};
  // Runs once on the new device and again after Reset. v starts at 0xDEAD so a Get that writes
  // nothing fails the comparison. Stage 3's TEXCOORDINDEX defaults to its own stage number.
  auto checkDefaults = [&]() {
    for (const Case& c : cases) {
      DWORD v = 0xDEAD;
      EXPECT_EQ(dev_->GetRenderState(c.s, &v), D3D_OK);
      EXPECT_EQ(v, c.def) << "state " << c.s;
    }
    DWORD v;
    dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_MODULATE);
    dev_->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_SELECTARG1);
    dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, (DWORD)D3DTOP_DISABLE);
    dev_->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    dev_->GetSamplerState(1, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, (DWORD)D3DTEXF_POINT);
    dev_->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, (DWORD)D3DTADDRESS_WRAP);
  };
  checkDefaults();
  // Every state reads back as set, floats as their bit patterns (a NaN payload included).
  for (const Case& c : cases) ASSERT_EQ(dev_->SetRenderState(c.s, 0x7FC00001u), D3D_OK);
  for (const Case& c : cases) {
    DWORD v = 0;
    dev_->GetRenderState(c.s, &v);
    EXPECT_EQ(v, 0x7FC00001u);
  }
  // One stage state and one sampler state are moved off their defaults so the check after Reset
  // proves those come back too.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  // Unknown states are refused.
  DWORD v;
  EXPECT_EQ(dev_->GetRenderState((D3DRENDERSTATETYPE)0, &v), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetRenderState((D3DRENDERSTATETYPE)250, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->GetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)12, &v), D3DERR_INVALIDCALL);
  // Reset with the same parameters must restore every state changed above, including the NaN
  // pattern written into every case.
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  checkDefaults();
}

TEST_F(DeviceTest, ClearCoversTheViewportAndReadsBackExactly) {
  // No viewport has been set yet, so this clear covers the whole target and the depth buffer.
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00123456, 1.0f, 0), D3D_OK);
  // The viewport spans x 10..29 and y 5..14. The four probes below test its inside corners and the
  // first pixel past its right and bottom edges.
  D3DVIEWPORT9 vp = {10, 5, 20, 10, 0.0f, 1.0f};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFABCDEF, 1.0f, 0), D3D_OK);
  auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 0, 0), 0xFF123456u);  // X8R8G8B8: alpha reads as 1
  EXPECT_EQ(Pixel(px, 10, 5), 0xFFABCDEFu);
  EXPECT_EQ(Pixel(px, 29, 14), 0xFFABCDEFu);
  EXPECT_EQ(Pixel(px, 30, 14), 0xFF123456u);
  EXPECT_EQ(Pixel(px, 29, 15), 0xFF123456u);
}

TEST_F(DeviceTest, LockLayoutsOfEveryFormat) {
  // bytes is one pixel in the format's memory order; argb is what D3D9_ReadSurface must decode it
  // to. For R5G6B5, bytes 00 F8 form 0xF800, all five red bits set, which gives 0xFFFF0000.
  struct Case {
    D3DFORMAT f;
    std::vector<uint8_t> bytes;
    uint32_t argb;
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0x40302010u},
      {D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0xFF302010u},
      {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000u},
      {D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00u},
      {D3DFMT_A4R4G4B4, {0x00, 0x8F}, 0x88FF0000u},
      {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0xFF0000FFu},
      {D3DFMT_A1R5G5B5, {0x1F, 0x00}, 0x000000FFu},
      {D3DFMT_V8U8, {0x80, 0x7F}, 0xFF00FFFFu},
  };
  for (const Case& c : cases) {
    IDirect3DSurface9* s = nullptr;
    // The first lock spans the whole 3x2 surface and checks that a row is exactly three pixels
    // long, with no padding.
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(3, 2, c.f, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    // r is the single pixel (2,1). Locking it must return pBits pointing at that pixel, so the
    // bytes land there, and the read through the same rect finds them.
    RECT r = {2, 1, 3, 2};
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, (INT)(3 * c.bytes.size()));
    ASSERT_EQ(s->UnlockRect(), D3D_OK);
    ASSERT_EQ(s->LockRect(&lr, &r, 0), D3D_OK);
    memcpy(lr.pBits, c.bytes.data(), c.bytes.size());
    ASSERT_EQ(s->UnlockRect(), D3D_OK);
    uint32_t got = 0;
    ASSERT_TRUE(D3D9_ReadSurface(s, &r, &got));
    EXPECT_EQ(got, c.argb) << "format " << c.f;
    s->Release();
  }
}

TEST_F(DeviceTest, PreTransformedQuadMapsTexelsExactly) {
  const UINT w = 16, h = 8;
  std::vector<uint32_t> tex(w * h);
  // Each texel gets a distinct opaque colour from its index, so any sample taken from the wrong
  // texel shows up.
  for (UINT i = 0; i < w * h; ++i) tex[i] = 0xFF000000u | (i * 0x010305u & 0xFFFFFF);
  IDirect3DTexture9* t = MakeTexture(w, h, tex);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // With lighting and depth off, and the default MODULATE taking white diffuse as its second
  // argument, each pixel equals its texel.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetTexture(0, t);
  // Direct3D 9 puts pixel centres on integer coordinates, so the half-pixel shift makes pixel 3+i
  // sample u = (i+0.5)/16, the centre of texel i.
  float x = 3, y = 5;
  TLV v[4] = {{x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
              {x + w - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
              {x - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
              {x + w - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLV)), D3D_OK);
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
  auto px = ReadBack();
  for (UINT j = 0; j < h; ++j)
    for (UINT i = 0; i < w; ++i) ASSERT_EQ(Pixel(px, 3 + i, 5 + j), tex[j * w + i]) << i << "," << j;
  // The pixels just left of, right of and below the quad keep the clear colour, so the quad covers
  // exactly w×h pixels.
  EXPECT_EQ(Pixel(px, 2, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(px, 3 + w, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(px, 3, 5 + h), 0xFF000000u);
  // The texture is unbound before its release, because a binding holds a reference and TearDown
  // expects the counts to reach 0.
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(DeviceTest, BlendingAndAlphaTestFollowTheStates) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  // The game's 2D stage setup; without a texture the stage reads opaque white.
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // The stride of 20 is four floats plus the colour, matching XYZRHW | DIFFUSE. Each quad is 10
  // pixels high.
  auto quad = [&](float x0, float x1, D3DCOLOR c) {
    struct {
      float x, y, z, rhw;
      D3DCOLOR c;
    } v[4] = {{x0, 0, 0, 1, c}, {x1, 0, 0, 1, c}, {x0, 10, 0, 1, c}, {x1, 10, 0, 1, c}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 20), D3D_OK);
  };
  // Half-alpha red over the opaque blue clear: with alpha 128/255 ≈ 0.502, red ≈ 128 and blue ≈
  // 255×0.498 ≈ 127, both checked within 1.
  quad(0, 10, 0x80FF0000);
  // Alpha test GREATEREQUAL with reference 0x80: alpha 0x7F fails and 0x80 passes. Blending is
  // turned off, so the passing quad writes its colour unmixed.
  dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  quad(10, 20, 0x7F00FF00);  // rejected
  quad(20, 30, 0x8000FF00);  // passes
  auto px = ReadBack();
  uint32_t blended = Pixel(px, 5, 5);
  EXPECT_NEAR((int)((blended >> 16) & 255), 128, 1);
  EXPECT_NEAR((int)(blended & 255), 127, 1);
  // The rejected quad leaves the blue clear untouched.
  EXPECT_EQ(Pixel(px, 15, 5), 0xFF0000FFu);
  EXPECT_EQ(Pixel(px, 25, 5), 0xFF00FF00u);
}

// DEPTHBIAS moves a draw's depth by its value in depth-range units before the depth test.
TEST_F(DeviceTest, DepthBiasMovesTheDepthBeforeTheTest) {
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  auto quad = [&](float x0, float x1, float z, D3DCOLOR c) {
    struct {
      float x, y, z, rhw;
      D3DCOLOR c;
    } v[4] = {{x0, 0, z, 1, c}, {x1, 0, z, 1, c}, {x0, 10, z, 1, c}, {x1, 10, z, 1, c}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 20), D3D_OK);
  };
  struct Case {
    float secondZ, bias;
    bool secondShows;
  } cases[] = {
      {0.5f, 0.0f, false},       // equal depth fails LESS
      {0.5f, -0.001f, true},     // pulled nearer
      {0.5005f, -0.001f, true},  // behind, but pulled in front of 0.5
      {0.4995f, 0.001f, false},  // in front, but pushed behind 0.5
      {0.4995f, 0.0f, true},
  };
  // Each case clears colour and depth to 1.0, draws red at z 0.5 without bias, then draws green
  // with the case's bias. Pixel (30,5) lies outside both 20-wide quads, so it must stay black.
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Zeroed before the red quad so the bias from the previous case does not move it.
    dev_->SetRenderState(D3DRS_DEPTHBIAS, 0);
    quad(0, 20, 0.5f, 0xFFFF0000);
    dev_->SetRenderState(D3DRS_DEPTHBIAS, Bits(c.bias));
    quad(0, 20, c.secondZ, 0xFF00FF00);
    auto px = ReadBack();
    EXPECT_EQ(Pixel(px, 10, 5), c.secondShows ? 0xFF00FF00u : 0xFFFF0000u) << c.secondZ << " " << c.bias;
    EXPECT_EQ(Pixel(px, 30, 5), 0xFF000000u);
  }
  // Leaves no bias behind for later draws on this device.
  dev_->SetRenderState(D3DRS_DEPTHBIAS, 0);
}

// A lit, fogged, alpha-tested draw through two texture stages against Direct3D's formulas.
TEST_F(DeviceTest, LightFogAlphaTestAndTwoStagesFollowTheFormulas) {
  IDirect3DTexture9* t0 = MakeTexture(1, 1, {0xFF804020});
  // Only this texel's alpha matters: stage 1 replicates it into the colour channels, multiplying
  // by 128/255.
  IDirect3DTexture9* t1 = MakeTexture(1, 1, {0x80FFFFFF});
  D3DMATRIX id = {};
  id._11 = id._22 = id._33 = id._44 = 1;
  // A perspective projection with _34 = 1, so w is the view z. A vertex at z 5 gets w 5 and x/w =
  // ±0.4, so the quad covers the centre pixel (32,24).
  D3DMATRIX proj = {};
  const float zn = 1, zf = 100;
  proj._11 = 1;
  proj._22 = 1;
  proj._33 = zf / (zf - zn);
  proj._34 = 1;
  proj._43 = -zn * zf / (zf - zn);
  dev_->SetTransform(D3DTS_WORLD, &id);
  dev_->SetTransform(D3DTS_VIEW, &id);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  // Diffuse comes from the material, so its alpha of 0.75 becomes the vertex alpha.
  D3DMATERIAL9 m = {};
  m.Diffuse = {1.0f, 0.5f, 1.0f, 0.75f};
  m.Ambient = {1, 1, 1, 1};
  dev_->SetMaterial(&m);
  D3DLIGHT9 l = {};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0.6f, 0.4f, 0.2f, 1};
  // The normals face (0,0,-1), opposite the light's direction, so N·L is 1 and the full light
  // diffuse applies.
  l.Direction = {0, 0, 1};
  dev_->SetLight(0, &l);
  dev_->LightEnable(0, TRUE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  // 0x20 per channel gives a global ambient of 32/255; times the white material ambient, that is
  // the ga below.
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  dev_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  // Linear fog from 0 to 10 at eye depth 5 gives (10-5)/10 = 0.5, the fog factor used in the
  // expected value.
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev_->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));
  dev_->SetRenderState(D3DRS_FOGEND, Bits(10.0f));
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
  dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // Alpha passes to stage 1 as 0.75 × 255 = 191.25; rounded to 191 it still passes GREATEREQUAL
  // 191.
  dev_->SetRenderState(D3DRS_ALPHAREF, 191);
  dev_->SetTexture(0, t0);
  dev_->SetTexture(1, t1);
  // Stage 0 gives texture × lit colour × 2, with its alpha taken from the lit diffuse.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  // Stage 1 multiplies by t1's alpha in every channel, keeps the current alpha, and samples the
  // second coordinate set.
  dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
  dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  // Ten floats, 40 bytes, in the order XYZ | NORMAL | TEX2 requires.
  struct V {
    float x, y, z, nx, ny, nz, u0, v0, u1, v1;
  } q[4] = {{-2, 2, 5, 0, 0, -1, 0, 0, 0, 0}, {2, 2, 5, 0, 0, -1, 1, 0, 1, 0},
            {-2, -2, 5, 0, 0, -1, 0, 1, 0, 1}, {2, -2, 5, 0, 0, -1, 1, 1, 1, 1}};
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  auto px = ReadBack();
  // Direct3D: colour = emissive + ambient material × (global ambient + Σ light ambient)
  // + diffuse material × Σ (N·L) light diffuse; alpha = diffuse material alpha.
  float ga = 32.0f / 255.0f;
  float lit[3] = {ga + 1.0f * 0.6f, ga + 0.5f * 0.4f, ga + 1.0f * 0.2f};
  float tex0[3] = {128 / 255.0f, 64 / 255.0f, 32 / 255.0f};
  float repl = 128 / 255.0f, fog = 0.5f, fogc[3] = {0, 1, 0};
  uint32_t got = Pixel(px, 32, 24);
  for (int c = 0; c < 3; ++c) {
    // Worked for red: lit 0.1255+0.6 = 0.7255, ×2×0.502 = 0.728, ×0.502 = 0.366, fogged 0.183, so
    // 47. Green fogs towards 1 and comes out about 138.
    float v = std::min(1.0f, 2 * tex0[c] * lit[c]) * repl;
    v = fog * v + (1 - fog) * fogc[c];
    int expected = (int)std::lround(v * 255.0f);
    // A shift of 16, 8 and 0 picks red, green and blue from the 0xAARRGGBB pixel.
    int channel = (int)((got >> (16 - 8 * c)) & 255);
    EXPECT_NEAR(channel, expected, 2) << "channel " << c;
  }
  // With the reference just above 0.75 × 255 the alpha test rejects the quad.
  dev_->SetRenderState(D3DRS_ALPHAREF, 192);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  EXPECT_EQ(Pixel(ReadBack(), 32, 24), 0xFF000000u);
  dev_->SetTexture(0, nullptr);
  dev_->SetTexture(1, nullptr);
  t0->Release();
  t1->Release();
}

TEST_F(DeviceTest, RenderTargetTexturesShareTheLargerDepthBufferAndReadBack) {
  IDirect3DSurface9* depth = nullptr;
  // The 1024-square depth buffer is larger than the 32-square target, and the clear below must
  // still succeed with it bound.
  ASSERT_EQ(dev_->CreateDepthStencilSurface(1024, 1024, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->SetDepthStencilSurface(depth), D3D_OK);
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
  // Setting a render target resets the viewport to the target's size, which the Width check
  // confirms.
  ASSERT_EQ(dev_->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 vp;
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40112233, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* sys = nullptr;
  ASSERT_EQ(dev_->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  ASSERT_EQ(dev_->GetRenderTargetData(level, sys), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Index 33 is pixel (1,1) when rows are 32 pixels; the A8R8G8B8 target keeps the cleared alpha
  // 0x40.
  EXPECT_EQ(((uint32_t*)lr.pBits)[33], 0x40112233u);
  sys->UnlockRect();
  IDirect3DSurface9* back = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  RECT src = {0, 0, 32, 32}, dst = {0, 0, 16, 16};
  // The 32x32 target is point-sampled down into the back buffer's top-left 16x16. Pixel (8,8) lies
  // inside it and reads with alpha FF, as the Clear test shows.
  ASSERT_EQ(dev_->StretchRect(level, &src, back, &dst, D3DTEXF_POINT), D3D_OK);
  EXPECT_EQ(Pixel(ReadBack(), 8, 8), 0xFF112233u);
  // The back buffer is made the target again before the releases, so the device no longer holds
  // the texture's level and TearDown's counts reach 0.
  dev_->SetRenderTarget(0, back);
  back->Release();
  sys->Release();
  level->Release();
  rt->Release();
  depth->Release();
}

TEST_F(DeviceTest, SimulatedLossThenNotResetThenReset) {
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
  // While the level is forced to DEVICELOST, Present and Reset both fail. Only after it changes to
  // DEVICENOTRESET does Reset succeed and restore D3D_OK.
  D3D9_SetCooperativeLevel(dev_, D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_DEVICELOST);
  D3D9_SetCooperativeLevel(dev_, D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev_->Reset(&pp_), D3D_OK);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceTest, ReferenceCountsAreObservable) {
  IDirect3DTexture9* t = nullptr;
  // Levels 0 asks for the full chain: 4x4, 2x2 and 1x1, three levels.
  ASSERT_EQ(dev_->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  IDirect3DSurface9* s = nullptr;
  // Holding the level surface adds a reference to the texture, taking it from 1 to 2.
  t->GetSurfaceLevel(1, &s);
  EXPECT_EQ(t->AddRef(), 3u);  // the level surface holds the texture
  EXPECT_EQ(t->Release(), 2u);
  dev_->SetTexture(0, t);
  // The surface's Release returns 2, the texture's own count, which still holds creation plus the
  // binding. Unbinding leaves 1 for the final Release.
  EXPECT_EQ(s->Release(), 2u);
  dev_->SetTexture(0, nullptr);
  EXPECT_EQ(t->Release(), 0u);
}

TEST(DxErr, NamesTheCodesTheLogsPrint) {
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_DRIVERINTERNALERROR), "D3DERR_DRIVERINTERNALERROR");
  EXPECT_STREQ(DXGetErrorString9A(E_FAIL), "E_FAIL");
  EXPECT_STREQ(DXGetErrorString9A(E_OUTOFMEMORY), "E_OUTOFMEMORY");
  EXPECT_STREQ(DXGetErrorString9A(S_OK), "S_OK");
  EXPECT_STREQ(DXGetErrorString9A((HRESULT)0x88780096), "DSERR_BUFFERLOST");
  EXPECT_STREQ(DXGetErrorString9A((HRESULT)0x8007001E), "DIERR_INPUTLOST");
  // A code the table does not list gives "Unknown".
  EXPECT_STREQ(DXGetErrorString9A((HRESULT)0x12345678), "Unknown");
}

TEST(Direct3D, RefusesOtherSdkVersionsAndReportsCaps) {
  // Any SDK version other than D3D_SDK_VERSION yields no object.
  EXPECT_EQ(Direct3DCreate9(32), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.CursorCaps & D3DCURSORCAPS_COLOR);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX);
  EXPECT_GE(caps.MaxActiveLights, 8u);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
  // Textures of any size, with mip chains and every address mode.
  EXPECT_FALSE(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL));
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_GT(strlen(id.Description), 0u);
  // The refusal makes CheckDeviceFormat report NOTAVAILABLE for that format until
  // D3D9_ResetOverrides clears every override.
  D3D9_SetFormatRefused(D3DFMT_A8R8G8B8, true);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
  D3D9_ResetOverrides();
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
  EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace

TEST_F(DeviceTest, ARefusedRenderStateFailsAndKeepsItsValue) {
  // While refused, setting a different value fails with INVALIDCALL and the stored value stays at
  // its default of NONE.
  D3D9_SetRenderStateRefused(D3DRS_FOGVERTEXMODE, true);
  EXPECT_EQ(dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3DERR_INVALIDCALL);
  DWORD v = 99;
  EXPECT_EQ(dev_->GetRenderState(D3DRS_FOGVERTEXMODE, &v), D3D_OK);
  EXPECT_EQ(v, (DWORD)D3DFOG_NONE);
  EXPECT_EQ(dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE), D3D_OK);  // the default is accepted
  EXPECT_EQ(dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), D3D_OK);  // others unaffected
  // Clearing overrides lifts the refusal, so the same set now succeeds and reads back.
  D3D9_ResetOverrides();
  EXPECT_EQ(dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
  EXPECT_EQ(dev_->GetRenderState(D3DRS_FOGVERTEXMODE, &v), D3D_OK);
  EXPECT_EQ(v, (DWORD)D3DFOG_LINEAR);
}
