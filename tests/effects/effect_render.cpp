// The effect render pass: the layers' order and blends read back as pixels, the device found as
// it was left, the frame snapshot, the screen copy and the plain surface copy.
#include <cstring>
#include <vector>

#include "effect_fixture.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_track.h"

namespace {

class EffectRenderTest : public EffectTest {};

// Channels within 2 of the hand-worked value (the renderer rounds).
void ExpectPixel(uint32_t got, int r, int g, int b) {
  EXPECT_NEAR(Red(got), r, 2) << std::hex << got;
  EXPECT_NEAR(Green(got), g, 2) << std::hex << got;
  EXPECT_NEAR(Blue(got), b, 2) << std::hex << got;
}

TEST_F(EffectRenderTest, TheLayersDrawInTheirOrderAndLayerFiveTakesTheLastBlend) {
  // Six sprites over one spot, untextured (white), each layer's own: opaque blue (4), green
  // (0) and red (1) each cover the one before; grey 128 darkens (3): red 255 x (1 - 128/255) =
  // 127; blue 64 doubled adds 128 (2); green 64 on layer 5 is added doubled too: (127, 128, 128).
  AddSprite(ScreenSprite(400, 300, 20, 0xFF0000FFu, kEffectLayerUnlit));
  AddSprite(ScreenSprite(400, 300, 20, 0xFF00FF00u, kEffectLayerDepth));
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFF0000u, kEffectLayerOverlay));
  AddSprite(ScreenSprite(400, 300, 20, 0xFF808080u, kEffectLayerDarken));
  AddSprite(ScreenSprite(400, 300, 20, 0xFF000040u, kEffectLayerAdd));
  AddSprite(ScreenSprite(400, 300, 20, 0xFF004000u, kEffectLayerLast));
  EffectsFrame(1.0f / 60.0f);
  ExpectPixel(At(ReadBack(), 400, 300), 127, 128, 128);
}

TEST_F(EffectRenderTest, PremultipliedDarkeningAndDoubledAdditiveBlendsOverGrey) {
  // Background 64. Layer 3, red 255 at alpha 128: premultiplied to red 128, so the red channel
  // keeps 64 x (1 - 128/255) = 32 and the others stay 64. Layer 2, (64, 32, 16) at alpha 128:
  // doubled to (128, 64, 32), added x 128/255: (128, 96, 80).
  AddSprite(ScreenSprite(200, 300, 20, 0x80FF0000u, kEffectLayerDarken));
  AddSprite(ScreenSprite(600, 300, 20, 0x80402010u, kEffectLayerAdd));
  const D3D9_DRAWCOUNTS counts = EffectsFrame(1.0f / 60.0f, 0xFF404040u);
  const std::vector<uint32_t> px = ReadBack();
  ExpectPixel(At(px, 200, 300), 32, 64, 64);
  ExpectPixel(At(px, 600, 300), 128, 96, 80);
  ExpectPixel(At(px, 400, 300), 64, 64, 64);
  EXPECT_EQ(counts.draws, 2u);
  EXPECT_EQ(counts.primitives, 4u);
}

TEST_F(EffectRenderTest, LayerFiveAloneBlendsByAlphaWithPlainModulation) {
  // Red 255 at alpha 128 over 64: 255 x 128/255 + 64 x 127/255 = 160; green 64 x 127/255 = 32.
  AddSprite(ScreenSprite(400, 300, 20, 0x80FF0000u, kEffectLayerLast));
  EffectsFrame(1.0f / 60.0f, 0xFF404040u);
  ExpectPixel(At(ReadBack(), 400, 300), 160, 32, 32);
}

TEST_F(EffectRenderTest, EveryGuardedSettingReadsBackUnchangedAfterThePass) {
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(dev_->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
  ASSERT_EQ(dev_->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);

  // Values the pass never sets.
  struct RS {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const RS renderStates[] = {
      {D3DRS_CULLMODE, D3DCULL_CW},         {D3DRS_FILLMODE, D3DFILL_WIREFRAME}, {D3DRS_SHADEMODE, D3DSHADE_FLAT},
      {D3DRS_DITHERENABLE, TRUE},           {D3DRS_CLIPPING, FALSE},             {D3DRS_COLORVERTEX, FALSE},
      {D3DRS_ZENABLE, FALSE},               {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_ZFUNC, D3DCMP_GREATER},
      {D3DRS_ALPHATESTENABLE, TRUE},        {D3DRS_ALPHAREF, 77},                {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
      {D3DRS_BLENDOP, D3DBLENDOP_MAX},      {D3DRS_BLENDOPALPHA, D3DBLENDOP_MIN}, {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR}, {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR}, {D3DRS_SPECULARENABLE, TRUE},
      {D3DRS_FOGENABLE, TRUE},              {D3DRS_LIGHTING, TRUE},
  };
  struct SS {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  const SS stageStates[] = {
      {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},  {0, D3DTSS_COLORARG2, D3DTA_TFACTOR}, {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
      {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},  {0, D3DTSS_COLOROP, D3DTOP_ADD},      {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
      {1, D3DTSS_COLOROP, D3DTOP_MODULATE}, {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
  };
  struct SA {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
  };
  const SA samplerStates[] = {{D3DSAMP_BORDERCOLOR, 0xFF123456u},
                              {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                              {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR},
                              {D3DSAMP_ADDRESSW, D3DTADDRESS_BORDER}};
  for (const RS& s : renderStates) ASSERT_EQ(dev_->SetRenderState(s.state, s.value), D3D_OK) << s.state;
  for (const SS& s : stageStates) ASSERT_EQ(dev_->SetTextureStageState(s.stage, s.type, s.value), D3D_OK) << s.type;
  for (const SA& s : samplerStates) ASSERT_EQ(dev_->SetSamplerState(0, s.type, s.value), D3D_OK) << s.type;
  dev_->SetTexture(0, texture);
  dev_->SetStreamSource(0, vertices, 16, 32);
  dev_->SetIndices(indices);
  D3DMATERIAL9 material;
  std::memset(&material, 0, sizeof material);
  material.Diffuse = D3DCOLORVALUE{0.25f, 0.5f, 0.75f, 1.0f};
  dev_->SetMaterial(&material);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  const D3DVIEWPORT9 viewport{10, 20, 700, 500, 0.0f, 1.0f};
  dev_->SetViewport(&viewport);

  // Tasks on every layer.
  for (int32_t layer = 0; layer < kEffectDrawLayerCount; ++layer)
    AddSprite(ScreenSprite(100.0f + 100.0f * (float)layer, 300, 20, 0xFFFFFFFFu, layer));
  SetEffectFrameTime(1.0f / 60.0f);
  dev_->BeginScene();
  RenderEffectTasks();
  dev_->EndScene();

  for (const RS& s : renderStates) {
    DWORD v = 0;
    dev_->GetRenderState(s.state, &v);
    EXPECT_EQ(v, s.value) << "render state " << s.state;
  }
  for (const SS& s : stageStates) {
    DWORD v = 0;
    dev_->GetTextureStageState(s.stage, s.type, &v);
    EXPECT_EQ(v, s.value) << "stage " << s.stage << " state " << s.type;
  }
  for (const SA& s : samplerStates) {
    DWORD v = 0;
    dev_->GetSamplerState(0, s.type, &v);
    EXPECT_EQ(v, s.value) << "sampler state " << s.type;
  }
  IDirect3DBaseTexture9* boundTexture = nullptr;
  dev_->GetTexture(0, &boundTexture);
  EXPECT_EQ(boundTexture, texture);
  if (boundTexture) boundTexture->Release();
  IDirect3DVertexBuffer9* boundVertices = nullptr;
  UINT offset = 0, stride = 0;
  dev_->GetStreamSource(0, &boundVertices, &offset, &stride);
  EXPECT_EQ(boundVertices, vertices);
  EXPECT_EQ(offset, 16u);
  EXPECT_EQ(stride, 32u);
  if (boundVertices) boundVertices->Release();
  IDirect3DIndexBuffer9* boundIndices = nullptr;
  dev_->GetIndices(&boundIndices);
  EXPECT_EQ(boundIndices, indices);
  if (boundIndices) boundIndices->Release();
  D3DMATERIAL9 m;
  dev_->GetMaterial(&m);
  EXPECT_EQ(std::memcmp(&m, &material, sizeof m), 0);
  D3DMATRIX w;
  dev_->GetTransform(D3DTS_WORLD, &w);
  EXPECT_EQ(std::memcmp(&w, &world, sizeof w), 0);
  D3DVIEWPORT9 vp;
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.X, 10u);
  EXPECT_EQ(vp.Width, 700u);

  dev_->SetTexture(0, nullptr);
  dev_->SetStreamSource(0, nullptr, 0, 0);
  dev_->SetIndices(nullptr);
  texture->Release();
  vertices->Release();
  indices->Release();
  const D3DVIEWPORT9 whole{0, 0, 800, 600, 0.0f, 1.0f};
  dev_->SetViewport(&whole);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
}

TEST_F(EffectRenderTest, WhenEveryTaskEndsInTheWalkNothingIsDrawnAndTheSnapshotStatesStay) {
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd, 0.0f));  // lifetime 0
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 5.0f, 0.0f, 0.0f);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  const D3D9_DRAWCOUNTS counts = EffectsFrame(1.0f / 60.0f);
  EXPECT_EQ(counts.draws, 0u);
  EXPECT_FALSE(HasEffectTasks());
  EXPECT_TRUE(GetEffectTaskList().slots.empty());
  // The snapshot set the world to identity and a white material, and nothing put them back.
  D3DMATRIX w;
  dev_->GetTransform(D3DTS_WORLD, &w);
  EXPECT_EQ(w._41, 0.0f);
  D3DMATERIAL9 m;
  dev_->GetMaterial(&m);
  EXPECT_EQ(m.Diffuse.r, 1.0f);
  EXPECT_EQ(m.Ambient.b, 1.0f);
  DWORD blend = 0;
  dev_->GetRenderState(D3DRS_SRCBLEND, &blend);
  EXPECT_EQ(blend, (DWORD)D3DBLEND_ONE);
}

TEST_F(EffectRenderTest, TheSnapshotHoldsTheCameraAndTheSizeOfAWorldUnit) {
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd));
  EffectsFrame(1.0f / 60.0f);
  const CD3DXInfo* info = CD3DXInfo::Instance();
  EXPECT_FLOAT_EQ(info->GetHalfWidth(), 400.0f);
  EXPECT_FLOAT_EQ(info->GetHalfHeight(), 300.0f);
  // fov 45 degrees, aspect 4:3: P11 = cot(22.5 deg) / (4/3) = 1.81066; x 400 pixels.
  EXPECT_NEAR(info->GetPixelScale(), 724.26f, 0.05f);
  // The stage's eye (0, 7, -12) looks at (0, 0.5, 2): yaw 0, pitch asin(6.5 / |(0, -6.5, 14)|).
  EXPECT_NEAR(info->GetCameraAngles().x, 0.0f, 1e-6f);
  EXPECT_NEAR(info->GetCameraAngles().y, 0.43467f, 1e-4f);
  EXPECT_NEAR(info->GetDistance(), 15.4353f, 1e-3f);
  EXPECT_FALSE(info->IsFogValid());

  // Linear table fog as the scene set it.
  const float start = 10.0f, end = 50.0f;
  DWORD startBits, endBits;
  std::memcpy(&startBits, &start, 4);
  std::memcpy(&endBits, &end, 4);
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev_->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
  dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  dev_->SetRenderState(D3DRS_FOGSTART, startBits);
  dev_->SetRenderState(D3DRS_FOGEND, endBits);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF204060u);
  EffectsFrame(1.0f / 60.0f);
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  EXPECT_TRUE(info->IsFogValid());
  EXPECT_EQ(info->m_FogModeState, (DWORD)D3DRS_FOGTABLEMODE);
  EXPECT_EQ(info->GetFogMode(), (DWORD)D3DFOG_LINEAR);
  EXPECT_EQ(info->GetFogStart(), 10.0f);
  EXPECT_EQ(info->GetFogEnd(), 50.0f);
  EXPECT_EQ(info->GetFogColor(), 0xFF204060u);
}

// With range fog the mode stands in the vertex fog mode, not the table's; the exponential modes
// keep their density where the linear one keeps its start, and the sprites' fog follows it:
// e^-(d x density) for one, e^-(d x density)^2 for the other.
TEST_F(EffectRenderTest, TheSnapshotReadsRangeFogAndTheExponentialDensity) {
  auto bits = [](float f) {
    DWORD b;
    std::memcpy(&b, &f, 4);
    return b;
  };
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd, 100.0f));
  const CD3DXInfo* info = CD3DXInfo::Instance();
  const struct {
    BOOL range;
    DWORD vertexMode, tableMode;
    DWORD state, mode;
    uint32_t alphaAt20;  // 255 x the fog factor at distance 20
  } cases[] = {
      {TRUE, D3DFOG_EXP, D3DFOG_LINEAR, D3DRS_FOGVERTEXMODE, D3DFOG_EXP, 93},     // e^-1 = 0.3679
      {TRUE, D3DFOG_EXP2, D3DFOG_NONE, D3DRS_FOGVERTEXMODE, D3DFOG_EXP2, 93},     // e^-(1^2)
      {FALSE, D3DFOG_EXP, D3DFOG_EXP2, D3DRS_FOGTABLEMODE, D3DFOG_EXP2, 93},
      {FALSE, D3DFOG_LINEAR, D3DFOG_EXP, D3DRS_FOGTABLEMODE, D3DFOG_EXP, 93},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev_->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
    dev_->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
    dev_->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
    dev_->SetRenderState(D3DRS_FOGDENSITY, bits(0.05f));
    dev_->SetRenderState(D3DRS_FOGSTART, bits(7.0f));
    dev_->SetRenderState(D3DRS_FOGEND, bits(9.0f));
    dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFF102030u);
    EffectsFrame(1.0f / 60.0f);
    EXPECT_TRUE(info->IsFogValid());
    EXPECT_EQ(info->m_FogModeState, c.state);
    EXPECT_EQ(info->GetFogMode(), c.mode);
    EXPECT_EQ(info->GetFogStart(), 0.05f) << "the density";
    EXPECT_EQ(info->GetFogColor(), 0xFF102030u);
    EXPECT_EQ(FogAlpha(0x00ABCDEFu, 20.0f), (c.alphaAt20 << 24) | 0xABCDEFu);
    // At distance 40: e^-2 = 0.1353 (34) for one, e^-4 = 0.0183 (4) for the squared.
    EXPECT_EQ(FogAlpha(0u, 40.0f) >> 24, c.mode == D3DFOG_EXP ? 34u : 4u);
  }
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev_->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
}

TEST_F(EffectRenderTest, TheScreenCopyHoldsTheSceneBeforeTheEffects) {
  CD3DXInfo* info = CD3DXInfo::Instance();
  dev_->BeginScene();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
  D3DTexture* target = info->GetTarget();
  dev_->EndScene();
  ASSERT_NE(target, nullptr);
  EXPECT_STREQ(target->m_pName, "EffectRnderTarget");
  D3DTexture* again = info->GetTarget();
  EXPECT_EQ(again, target);
  EXPECT_EQ(target->GetRefCount(), 2u);

  auto copied = [&] {
    IDirect3DSurface9* level = nullptr;
    target->m_pTexture->GetSurfaceLevel(0, &level);
    uint32_t px = 0;
    RECT r{400, 300, 401, 301};
    D3D9_ReadSurface(level, &r, &px);
    level->Release();
    return px;
  };
  EXPECT_EQ(copied() & 0xFFFFFF, 0x336699u);

  // The pass copies the scene drawn so far; its own sprites are not in the copy.
  AddSprite(ScreenSprite(400, 300, 300, 0xFFFFFFFFu, kEffectLayerLast));
  EffectsFrame(1.0f / 60.0f, 0xFF102030u);
  EXPECT_EQ(copied() & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(At(ReadBack(), 400, 300) & 0xFFFFFF, 0xFFFFFFu);

  info->ReleaseTarget(again);
  EXPECT_EQ(info->PeekTarget(), target);
  info->ReleaseTarget(target);
  EXPECT_EQ(info->PeekTarget(), nullptr);
  // Reset frees it however many references stand.
  info->GetTarget();
  info->GetTarget();
  ResetEffectTasks();
  EXPECT_EQ(info->PeekTarget(), nullptr);
}

TEST_F(EffectRenderTest, TheScreenCopyOfALargerBackBufferRecordsTheLogicalScreen) {
  D3DPRESENT_PARAMETERS pp = g_D3DApplication->m_PresentParams;
  pp.BackBufferWidth = 1024;
  pp.BackBufferHeight = 768;
  ASSERT_EQ(g_D3DApplication->Reset(&pp), D3D_OK);
  D3DTexture* target = CD3DXInfo::Instance()->GetTarget();
  ASSERT_NE(target, nullptr);
  // Asked at the back buffer's size (the device may round a texture up to powers of two; the
  // whole back buffer is then stretched over it).
  EXPECT_EQ(target->GetImageWidth(), 1024u);
  EXPECT_EQ(target->GetImageHeight(), 768u);
  EXPECT_EQ(target->GetWidth(), 800u);
  EXPECT_EQ(target->GetHeight(), 600u);
  CD3DXInfo::Instance()->ReleaseTarget(target);
  pp.BackBufferWidth = 800;
  pp.BackBufferHeight = 600;
  ASSERT_EQ(g_D3DApplication->Reset(&pp), D3D_OK);
}

// A system-memory surface whose pixel (x, y) is 0xFF000000 | x << 8 | y.
IDirect3DSurface9* PatternSurface(IDirect3DDevice9* dev, UINT w, UINT h, bool pattern) {
  IDirect3DSurface9* s = nullptr;
  if (FAILED(dev->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr))) return nullptr;
  std::vector<uint32_t> px((size_t)w * h);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) px[(size_t)y * w + x] = pattern ? 0xFF000000u | (x << 8) | y : 0u;
  D3D9_WriteSurface(s, nullptr, px.data());
  return s;
}

// A copy that StretchRect refuses (here a source rectangle reaching outside the source) is
// made by the plain copy instead, which copies the part on the source in its place; the render
// target is set back afterwards.
TEST_F(EffectRenderTest, ACopyThatStretchRectRefusesIsMadeByThePlainCopy) {
  D3DTexture* source = nullptr;
  D3DTexture* dest = nullptr;
  ASSERT_EQ(D3D_CreateTexture(&source, 64, 64, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), D3D_OK);
  ASSERT_EQ(D3D_CreateTexture(&dest, 64, 64, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), D3D_OK);
  IDirect3DSurface9* from = nullptr;
  IDirect3DSurface9* to = nullptr;
  ASSERT_EQ(source->m_pTexture->GetSurfaceLevel(0, &from), D3D_OK);
  ASSERT_EQ(dest->m_pTexture->GetSurfaceLevel(0, &to), D3D_OK);
  std::vector<uint32_t> px(64 * 64);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) px[y * 64 + x] = 0xFF000000u | (x << 8) | y;
  ASSERT_TRUE(D3D9_WriteSurface(from, nullptr, px.data()));
  std::vector<uint32_t> clear(64 * 64, 0xFF000000u);
  ASSERT_TRUE(D3D9_WriteSurface(to, nullptr, clear.data()));

  const RECT outside{-5, -5, 20, 20};
  EXPECT_NE(dev_->StretchRect(from, &outside, to, nullptr, D3DTEXF_NONE), D3D_OK);
  IDirect3DSurface9* before = nullptr;
  ASSERT_EQ(dev_->GetRenderTarget(0, &before), D3D_OK);
  EXPECT_TRUE(CopySurface(source, &outside, dest, nullptr, D3DTEXF_NONE));
  IDirect3DSurface9* after = nullptr;
  ASSERT_EQ(dev_->GetRenderTarget(0, &after), D3D_OK);
  EXPECT_EQ(after, before);
  after->Release();
  before->Release();
  // Unstretched: source (0, 0) lands at (5, 5), source (19, 19) at (24, 24); nothing beyond.
  ASSERT_TRUE(D3D9_ReadSurface(to, nullptr, px.data()));
  EXPECT_EQ(px[4 * 64 + 4], 0xFF000000u);
  EXPECT_EQ(px[5 * 64 + 5], 0xFF000000u);
  EXPECT_EQ(px[6 * 64 + 5], 0xFF000001u);
  EXPECT_EQ(px[24 * 64 + 24], 0xFF001313u);
  EXPECT_EQ(px[25 * 64 + 25], 0xFF000000u);
  EXPECT_EQ(px[60 * 64 + 60], 0xFF000000u);
  // A copy StretchRect takes is stretched: the 20 x 20 corner over the whole 64 x 64.
  const RECT corner{0, 0, 20, 20};
  EXPECT_TRUE(CopySurface(source, &corner, dest, nullptr, D3DTEXF_NONE));
  ASSERT_TRUE(D3D9_ReadSurface(to, nullptr, px.data()));
  EXPECT_EQ(px[63 * 64 + 63], 0xFF001313u);
  from->Release();
  to->Release();
  source->Release();
  dest->Release();
}

TEST_F(EffectRenderTest, ThePlainCopyClipsToBothSurfaces) {
  IDirect3DSurface9* source = PatternSurface(dev_, 100, 100, true);
  IDirect3DSurface9* dest = PatternSurface(dev_, 50, 50, false);
  ASSERT_TRUE(source && dest);
  std::vector<uint32_t> px(50 * 50);

  // To (-10, 5): source columns 10 to 59 and rows 0 to 44 land at (0, 5).
  const POINT at{-10, 5};
  EXPECT_TRUE(DXBitBlt(dest, &at, source, nullptr));
  D3D9_ReadSurface(dest, nullptr, px.data());
  EXPECT_EQ(px[0 * 50 + 0], 0u);            // rows above 5 untouched
  EXPECT_EQ(px[5 * 50 + 0], 0xFF000A00u);   // source (10, 0)
  EXPECT_EQ(px[49 * 50 + 49], 0xFF003B2Cu);  // source (59, 44)

  // A source rectangle reaching outside the source keeps its place: (-5, -5)-(20, 20) to the
  // origin puts source (0, 0) at (5, 5).
  dest->Release();
  dest = PatternSurface(dev_, 50, 50, false);
  const RECT part{-5, -5, 20, 20};
  EXPECT_TRUE(DXBitBlt(dest, nullptr, source, &part));
  D3D9_ReadSurface(dest, nullptr, px.data());
  EXPECT_EQ(px[4 * 50 + 4], 0u);
  EXPECT_EQ(px[5 * 50 + 5], 0xFF000000u);
  EXPECT_EQ(px[24 * 50 + 24], 0xFF001313u);
  EXPECT_EQ(px[25 * 50 + 25], 0u);

  // A point outside the destination copies nothing; an empty rectangle neither.
  dest->Release();
  dest = PatternSurface(dev_, 50, 50, false);
  const POINT outside{60, 0};
  EXPECT_TRUE(DXBitBlt(dest, &outside, source, nullptr));
  const RECT empty{120, 0, 130, 10};
  EXPECT_TRUE(DXBitBlt(dest, nullptr, source, &empty));
  D3D9_ReadSurface(dest, nullptr, px.data());
  for (uint32_t p : px) ASSERT_EQ(p, 0u);
  source->Release();
  dest->Release();
}

}  // namespace
