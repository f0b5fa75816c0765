// Texture stages of the Direct3D 9 stand-in as the field map draws with them: bump environment
// mapping with V8U8 textures, the modulate and select operations, camera-space texture
// coordinates, 2D texture transforms, clip plane 0 and square R5G6B5 render-target textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/d3d9_params.h"

namespace {

DWORD Bits(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

struct TLV {
  float x, y, z, rhw;
  D3DCOLOR c;
  float u, v;
};

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParams(64, 48);
    pp.BackBufferCount = 1;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    for (DWORD s = 0; s < 2; ++s) {
      dev_->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
      dev_->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
  }
  void TearDown() override {
    dev_->SetTexture(0, nullptr);
    dev_->SetTexture(1, nullptr);
    for (IDirect3DTexture9* t : textures_) t->Release();
    EXPECT_EQ(dev_->Release(), 0u);
    EXPECT_EQ(d3d_->Release(), 0u);
  }
  IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<uint32_t>& argb) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < h; ++y) memcpy((uint8_t*)lr.pBits + (size_t)y * lr.Pitch, &argb[(size_t)y * w], w * 4);
    t->UnlockRect(0);
    textures_.push_back(t);
    return t;
  }
  // A 1x1 V8U8 texture holding the signed pair (u, v).
  IDirect3DTexture9* BumpTexel(int8_t u, int8_t v) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    ((int8_t*)lr.pBits)[0] = u;
    ((int8_t*)lr.pBits)[1] = v;
    t->UnlockRect(0);
    textures_.push_back(t);
    return t;
  }
  // A pre-transformed quad over the whole 64x48 target, u and v from 0 to 1.
  void DrawScreenQuad(D3DCOLOR color) {
    TLV q[4] = {{-0.5f, -0.5f, 0, 1, color, 0, 0}, {63.5f, -0.5f, 0, 1, color, 1, 0},
                {-0.5f, 47.5f, 0, 1, color, 0, 1}, {63.5f, 47.5f, 0, 1, color, 1, 1}};
    dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLV)), D3D_OK);
  }
  uint32_t Pixel(int x, int y) {
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    return px[(size_t)y * w + x];
  }
  void Projection() {
    D3DMATRIX id = {}, proj = {};
    id._11 = id._22 = id._33 = id._44 = 1;
    proj._11 = 1;  // x and y from -1 to 1 at depth 1
    proj._22 = 1;
    proj._33 = 100.0f / 99.0f;
    proj._34 = 1;
    proj._43 = -100.0f / 99.0f;
    dev_->SetTransform(D3DTS_WORLD, &id);
    dev_->SetTransform(D3DTS_VIEW, &id);
    dev_->SetTransform(D3DTS_PROJECTION, &proj);
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  std::vector<IDirect3DTexture9*> textures_;
};

int Channel(uint32_t c, int shift) { return (int)((c >> shift) & 255); }

// Stage 0 bump-maps stage 1, which reads texture coordinate set 0: a 4x1 strip of colours whose
// texel is chosen by the perturbed u. Pixel column 6 has u = 6.5 / 64 (texel 0).
TEST_F(StageTest, BumpEnvironmentMapWithLuminanceMovesTheNextStagesCoordinates) {
  IDirect3DTexture9* strip = Texture(4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  struct Case {
    int8_t du, dv;
    float m00, m01, m10, m11, lscale, loffset;
    bool bumpTexture;
    uint32_t texel;
    float luminance;
  } cases[] = {
      {32, 0, 1, 0, 0, 1, 0.5f, 0.25f, true, 0xFF00FF00, 0.75f},     // u + 32/127: one texel on
      {64, 0, 1, 0, 0, 1, 1.0f, 0.0f, true, 0xFF0000FF, 1.0f},       // u + 64/127: two texels
      {32, -64, 1, 0, 0.5f, 1, 1.0f, 0.0f, true, 0xFFFF0000, 1.0f},  // M10 x dv cancels M00 x du
      {64, 0, 0, 1, 0, 0, 2.0f, 0.0f, true, 0xFFFF0000, 1.0f},       // M01: du moves v only
      {0, 64, 0, 0, 1, 0, 1.0f, 0.0f, true, 0xFF0000FF, 1.0f},       // M10: dv moves u
      {96, 0, 1, 0, 0, 1, 0.25f, 0.0f, false, 0xFFFF0000, 0.25f},    // no bump texture: no shift
      {32, 0, 1, 0, 0, 1, -1.0f, 0.0f, true, 0xFF00FF00, 0.0f},      // luminance clamped at 0
  };
  for (const Case& c : cases) {
    dev_->SetTexture(0, c.bumpTexture ? BumpTexel(c.du, c.dv) : nullptr);
    dev_->SetTexture(1, strip);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, Bits(c.m00));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, Bits(c.m01));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, Bits(c.m10));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, Bits(c.m11));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, Bits(c.lscale));
    dev_->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, Bits(c.loffset));
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawScreenQuad(0xFFFFFFFF);
    const uint32_t got = Pixel(6, 2);
    for (int shift : {16, 8, 0}) {
      EXPECT_NEAR(Channel(got, shift), std::lround(Channel(c.texel, shift) * c.luminance), 1)
          << "du " << (int)c.du << " dv " << (int)c.dv << " shift " << shift;
    }
  }
}

TEST_F(StageTest, ModulateTwiceFourTimesAndSelect) {
  IDirect3DTexture9* t = Texture(1, 1, {0x80804020});
  struct Case {
    D3DTEXTUREOP op;
    float factor;  // of texture x diffuse; 0 selects the diffuse colour
  } cases[] = {{D3DTOP_MODULATE, 1}, {D3DTOP_MODULATE2X, 2}, {D3DTOP_MODULATE4X, 4}, {D3DTOP_SELECTARG2, 0}};
  const uint32_t diffuse = 0xFF60C0FF;
  dev_->SetTexture(0, t);
  for (const Case& c : cases) {
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawScreenQuad(diffuse);
    const uint32_t got = Pixel(10, 10);
    for (int shift : {16, 8, 0}) {
      const double tex = Channel(0x80804020, shift) / 255.0, dif = Channel(diffuse, shift) / 255.0;
      const double want = c.factor == 0 ? dif : std::min(1.0, tex * dif * c.factor);
      EXPECT_NEAR(Channel(got, shift), want * 255.0, 1.0) << c.op << " shift " << shift;
    }
  }
}

// Camera-space positions through a texture transform pick the texel by where a point lies.
TEST_F(StageTest, CameraSpacePositionAndTwoDimensionalTransformsChooseTheTexel) {
  Projection();
  dev_->SetTexture(0, Texture(2, 1, {0xFFFF0000, 0xFF00FF00}));
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  struct P {
    float x, y, z;
  } plain[4] = {{-2, 2, 2}, {2, 2, 2}, {-2, -2, 2}, {2, -2, 2}};
  // u = x / 4 + 0.5: the left half of the screen (x < 0) reads red, the right half green.
  D3DMATRIX m = {};
  m._11 = 0.25f;
  m._31 = 0.0f;
  m._41 = 0.5f;
  m._22 = 1;
  m._44 = 1;
  dev_->SetTransform(D3DTS_TEXTURE0, &m);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  dev_->SetFVF(D3DFVF_XYZ);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plain, sizeof(P)), D3D_OK);
  EXPECT_EQ(Pixel(16, 24), 0xFFFF0000u);
  EXPECT_EQ(Pixel(48, 24), 0xFF00FF00u);

  // Two-component coordinates (u, v, 1): the third row translates them. u = u0 / 2 + 0.5 puts
  // the whole quad on the green texel.
  struct PT {
    float x, y, z, u, v;
  } textured[4] = {{-2, 2, 2, 0, 0}, {2, 2, 2, 1, 0}, {-2, -2, 2, 0, 1}, {2, -2, 2, 1, 1}};
  D3DMATRIX t = {};
  t._11 = 0.5f;
  t._22 = 1;
  t._31 = 0.5f;  // translation of two-component coordinates
  t._33 = 1;
  t._44 = 1;
  dev_->SetTransform(D3DTS_TEXTURE0, &t);
  dev_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, textured, sizeof(PT)), D3D_OK);
  EXPECT_EQ(Pixel(4, 24), 0xFF00FF00u);
  EXPECT_EQ(Pixel(60, 24), 0xFF00FF00u);
  dev_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, textured, sizeof(PT)), D3D_OK);
  EXPECT_EQ(Pixel(4, 24), 0xFFFF0000u);
}

// Clip plane 0 is given in world space: moving the object moves it through the plane.
TEST_F(StageTest, ClipPlaneZeroCutsInWorldSpace) {
  Projection();
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  struct PC {
    float x, y, z;
    D3DCOLOR c;
  } quad[4] = {{-2, 2, 2, 0xFFFFFFFF}, {2, 2, 2, 0xFFFFFFFF}, {-2, -2, 2, 0xFFFFFFFF}, {2, -2, 2, 0xFFFFFFFF}};
  const float plane[4] = {1, 0, 0, -1};  // keeps world x >= 1
  dev_->SetClipPlane(0, plane);
  dev_->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
  D3DMATRIX world = {};
  world._11 = world._22 = world._33 = world._44 = 1;
  world._41 = 1.0f;  // object x 0 is world x 1: the cut runs through the screen's middle
  dev_->SetTransform(D3DTS_WORLD, &world);
  D3DMATRIX view = {};
  view._11 = view._22 = view._33 = view._44 = 1;
  view._41 = -1.0f;  // and the camera follows, so the quad stays centred
  dev_->SetTransform(D3DTS_VIEW, &view);
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PC)), D3D_OK);
  EXPECT_EQ(Pixel(16, 24), 0xFF000000u);
  EXPECT_EQ(Pixel(48, 24), 0xFFFFFFFFu);
  dev_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PC)), D3D_OK);
  EXPECT_EQ(Pixel(16, 24), 0xFFFFFFFFu);
  float back[4];
  ASSERT_EQ(dev_->GetClipPlane(0, back), D3D_OK);
  EXPECT_EQ(back[3], -1.0f);
}

// A square R5G6B5 render-target texture: cleared with depth and stencil values, drawn into, read
// back in its own 5-6-5 precision and sampled onto the back buffer.
TEST_F(StageTest, SquareR5G6B5RenderTargetTexture) {
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev_->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  textures_.push_back(rt);
  D3DSURFACE_DESC desc;
  rt->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Width, 256u);
  // The depth buffer must cover the target (the device holder makes one of 1024 x 1024).
  IDirect3DSurface9 *level = nullptr, *back = nullptr, *depth = nullptr;
  ASSERT_EQ(dev_->CreateDepthStencilSurface(256, 256, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  dev_->SetDepthStencilSurface(depth);
  rt->GetSurfaceLevel(0, &level);
  dev_->GetRenderTarget(0, &back);
  ASSERT_EQ(dev_->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF112233, 1.0f, 0),
            D3D_OK);
  IDirect3DSurface9* sys = nullptr;
  ASSERT_EQ(dev_->CreateOffscreenPlainSurface(256, 256, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  ASSERT_EQ(dev_->GetRenderTargetData(level, sys), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // 0x11 -> 2 of 31, 0x22 -> 8 of 63, 0x33 -> 6 of 31.
  EXPECT_EQ(((uint16_t*)lr.pBits)[257], (uint16_t)((2 << 11) | (8 << 5) | 6));
  sys->UnlockRect();
  sys->Release();
  ASSERT_EQ(dev_->SetRenderTarget(0, back), D3D_OK);
  dev_->SetTexture(0, rt);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  DrawScreenQuad(0xFFFFFFFF);
  const uint32_t got = Pixel(20, 20);
  EXPECT_NEAR(Channel(got, 16), 0x11, 8);
  EXPECT_NEAR(Channel(got, 8), 0x22, 4);
  EXPECT_NEAR(Channel(got, 0), 0x33, 8);
  level->Release();
  back->Release();
  depth->Release();
}

}  // namespace

namespace {

// Without a texture on stage 0 the default stage states give the vertex colour and its alpha
// (selecting a missing texture's alpha passes the diffuse alpha on); with a texture, its alpha.
TEST_F(StageTest, UntexturedVerticesKeepTheirAlphaUnderDefaultStages) {
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Black at alpha 0x40 over white: 255 x (1 - 0x40 / 255) = 191.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  DrawScreenQuad(0x40000000);
  EXPECT_NEAR(Channel(Pixel(10, 10), 8), 191, 1);
  // A texture of alpha 0xFF makes the same quad opaque black.
  dev_->SetTexture(0, Texture(1, 1, {0xFFFFFFFF}));
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  DrawScreenQuad(0x40000000);
  EXPECT_NEAR(Channel(Pixel(10, 10), 8), 0, 1);
  // Modulating with an untextured stage's texture alpha reads it as opaque white: the
  // diffuse alpha once, not squared (255 x (1 - 0x40 / 255) again).
  dev_->SetTexture(0, nullptr);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  DrawScreenQuad(0x40000000);
  EXPECT_NEAR(Channel(Pixel(10, 10), 8), 191, 1);
  // Its complement reads as 0: nothing is drawn.
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  DrawScreenQuad(0x40000000);
  EXPECT_NEAR(Channel(Pixel(10, 10), 8), 255, 1);
}

}  // namespace
