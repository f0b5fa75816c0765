// D3DX image services: formats reported and loaded, texture sizes and mip chains, surface copies, PNG
// saving and rejection of malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/d3d9_params.h"
#include "support/image_builder.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/image.h"

namespace {

// Fixture that gives each test its own device over a 32x32 windowed back buffer. Unlike the stage
// tests, it keeps no list of textures, so each test releases what it creates.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_), D3D_OK);
  }
  // The null checks matter because a failed ASSERT in SetUp returns early and can leave dev_, or
  // both pointers, unset; gtest still runs TearDown then.
  void TearDown() override {
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
  }
  // Returns level 0 as 32-bit pixels in rows of Width, and writes the level's size through w and
  // h. The vector is sized from the level description, so a read of the whole surface (null
  // rectangle) fits exactly. The surface reference taken by GetSurfaceLevel is released before
  // returning.
  std::vector<uint32_t> Level0(IDirect3DTexture9* t, UINT* w, UINT* h) {
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    *w = d.Width;
    *h = d.Height;
    IDirect3DSurface9* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    std::vector<uint32_t> px((size_t)d.Width * d.Height);
    EXPECT_TRUE(D3D9_ReadSurface(s, nullptr, px.data()));
    s->Release();
    return px;
  }
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

// The header query alone must report size, pixel format and file kind. Any picture with alpha,
// including a palette whose alpha comes from a tRNS chunk, reports A8R8G8B8; opaque PNG, BMP and
// JPEG report X8R8G8B8.
TEST_F(ImageTest, FormatFollowsAlphaOrTransparencyChunk) {
  auto opaque = PatternPixels(5, 3, false);
  auto alpha = PatternPixels(5, 3, true);
  struct Case {
    std::vector<uint8_t> file;
    D3DFORMAT format;
    D3DXIMAGE_FILEFORMAT ff;
  } cases[] = {
      {BuildPng(5, 3, alpha, PngKind::kRgba), D3DFMT_A8R8G8B8, D3DXIFF_PNG},
      {BuildPng(5, 3, opaque, PngKind::kRgb), D3DFMT_X8R8G8B8, D3DXIFF_PNG},
      {BuildPng(5, 3, alpha, PngKind::kPaletteTrns), D3DFMT_A8R8G8B8, D3DXIFF_PNG},
      {BuildBmp24(5, 3, opaque), D3DFMT_X8R8G8B8, D3DXIFF_BMP},
      {BuildJpeg(5, 3, opaque, 90), D3DFMT_X8R8G8B8, D3DXIFF_JPG},
  };
  for (const Case& c : cases) {
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), (UINT)c.file.size(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.Format, c.format);
    EXPECT_EQ(info.ImageFileFormat, c.ff);
  }
}

// The device has no power-of-two limit: a picture fills a texture of its own size, whose mip
// chain halves each side (rounded down) to 1x1, and an empty texture has the size asked for.
TEST_F(ImageTest, LosslessPicturesFillATextureOfTheirOwnSize) {
  auto alpha = PatternPixels(5, 3, true);
  auto opaque = PatternPixels(5, 3, false);
  struct Case {
    std::vector<uint8_t> file;
    const std::vector<uint32_t>* px;
  } cases[] = {{BuildPng(5, 3, alpha, PngKind::kRgba), &alpha}, {BuildBmp24(5, 3, opaque), &opaque}};
  // D3DX_DEFAULT for width, height and levels with FILTER_NONE keeps the file's own 5x3 size. So
  // level 0 must equal the source pixels exactly, alpha included.
  for (const Case& c : cases) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev_, c.file.data(), (UINT)c.file.size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3D_OK);
    UINT w, h;
    auto px = Level0(t, &w, &h);
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(px, *c.px);
    // 5x3, 2x1, 1x1; level 1's first texel is the box average of the top-left 2x2 block.
    ASSERT_EQ(t->GetLevelCount(), 3u);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(1, &d);
    EXPECT_EQ(d.Width, 2u);
    EXPECT_EQ(d.Height, 1u);
    t->GetLevelDesc(2, &d);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.Height, 1u);
    IDirect3DSurface9* level1 = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &level1), D3D_OK);
    uint32_t texel = 0;
    RECT first{0, 0, 1, 1};
    EXPECT_TRUE(D3D9_ReadSurface(level1, &first, &texel));
    level1->Release();
    const auto& p = *c.px;
    // Checks all four 8-bit channels, alpha included. Level 1 texel 0 averages source pixels 0 and
    // 1 of row 0 and 5 and 6 of row 1 (rows are 5 wide), rounded to nearest. For example, channel
    // values 10, 11, 12 and 13 sum to 46, and (46 + 2) / 4 gives 12.
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t sum = ((p[0] >> shift) & 255) + ((p[1] >> shift) & 255) + ((p[5] >> shift) & 255) +
                           ((p[6] >> shift) & 255);
      EXPECT_EQ((texel >> shift) & 255, (sum + 2) / 4) << shift;
    }
    t->Release();
  }
  // Empty textures from D3DXCreateTexture. With D3DX_DEFAULT levels the chain runs down to 1x1, so
  // 20x10 has five levels. A requested single level stays single at any size, and D3DX_DEFAULT
  // width and height give 256x256.
  const struct {
    UINT width, height, levels;
    UINT wantWidth, wantHeight, wantLevels;
  } empty[] = {
      {20, 10, D3DX_DEFAULT, 20, 10, 5},  // 20x10, 10x5, 5x2, 2x1, 1x1
      {800, 600, 1, 800, 600, 1},
      {D3DX_DEFAULT, D3DX_DEFAULT, 1, 256, 256, 1},
  };
  for (const auto& e : empty) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTexture(dev_, e.width, e.height, e.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, e.wantWidth);
    EXPECT_EQ(d.Height, e.wantHeight);
    EXPECT_EQ(t->GetLevelCount(), e.wantLevels);
    t->Release();
  }
}

TEST_F(ImageTest, RequestedSizeScalesThePictureToIt) {
  // A 6x6 picture of 2x2 blocks asked at 3x3 with the linear filter: each texel is a block.
  std::vector<uint32_t> px(36);
  // Red is (x / 2) x 80 and blue is (y / 2) x 80, so each 2x2 block is one flat colour. For
  // example, x 2 to 3 and y 4 to 5 is red 80, blue 160. Halving with the linear filter then
  // averages four equal texels, which makes exact equality possible.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) px[y * 6 + x] = 0xFF000000u | (uint32_t)((x / 2) * 80 << 16) | (uint32_t)((y / 2) * 80);
  auto file = BuildPng(6, 6, px, PngKind::kRgba);
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev_, file.data(), (UINT)file.size(), 3, 3, 1, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                &t),
            D3D_OK);
  UINT w, h;
  auto got = Level0(t, &w, &h);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 3u);
  // Texel (x, y) of the 3x3 result must equal source block (x, y): red x x 80 and blue y x 80.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(got[y * 3 + x], 0xFF000000u | (uint32_t)(x * 80 << 16) | (uint32_t)(y * 80));
  t->Release();
}

TEST_F(ImageTest, SurfacesLoadFromFilesAndOtherSurfacesAndSaveAsPng) {
  auto alpha = PatternPixels(4, 4, true);
  auto file = BuildPng(4, 4, alpha, PngKind::kRgba);
  IDirect3DSurface9* a = nullptr;
  IDirect3DSurface9* b = nullptr;
  ASSERT_EQ(dev_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &a, nullptr), D3D_OK);
  ASSERT_EQ(dev_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &b, nullptr), D3D_OK);
  // Copies the 2x2 file region starting at (1,1) to the top-left of a. Destination (0,0) is file
  // pixel (1,1), index 5 in a 4-wide row. Destination (1,1), index 5 of a, is file pixel (2,2),
  // index 10.
  RECT src = {1, 1, 3, 3}, dst = {0, 0, 2, 2};
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(a, nullptr, &dst, file.data(), (UINT)file.size(), &src, D3DX_FILTER_NONE,
                                            0, nullptr),
            D3D_OK);
  std::vector<uint32_t> got(16);
  D3D9_ReadSurface(a, nullptr, got.data());
  EXPECT_EQ(got[0], alpha[5]);
  EXPECT_EQ(got[5], alpha[10]);
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(b, nullptr, nullptr, file.data(), (UINT)file.size(), nullptr,
                                            D3DX_FILTER_NONE, 0, nullptr),
            D3D_OK);
  // With null rectangles on both sides, the whole of b replaces the whole of a. The partial load
  // above is therefore overwritten and a must equal the file.
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(a, nullptr, nullptr, b, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  D3D9_ReadSurface(a, nullptr, got.data());
  EXPECT_EQ(got, alpha);
  // Out-of-range rectangles are refused.
  RECT bad = {0, 0, 5, 4};
  // Right edge 5 exceeds the 4-pixel width, so the call must fail with INVALIDCALL and leave a
  // unchanged for the save below.
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(a, nullptr, &bad, b, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3DERR_INVALIDCALL);
  // PNG saving round-trips through the loader.
  std::string path = std::string(::testing::TempDir()) + "/d3dx9_save.png";
  ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, a, nullptr, nullptr), D3D_OK);
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> saved(4096);
  // The buffer is trimmed to the count fread returns, so only bytes actually written are passed to
  // the decoder.
  saved.resize(fread(saved.data(), 1, saved.size(), f));
  fclose(f);
  remove(path.c_str());
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(saved.data(), (UINT)saved.size(), &info), D3D_OK);
  // The saved PNG keeps an alpha channel, because a holds pixels from PatternPixels with alpha.
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(b, nullptr, nullptr, saved.data(), (UINT)saved.size(), nullptr,
                                            D3DX_FILTER_NONE, 0, nullptr),
            D3D_OK);
  D3D9_ReadSurface(b, nullptr, got.data());
  EXPECT_EQ(got, alpha);
  a->Release();
  b->Release();
}

// PNG pictures load with the values they store: the colour-space chunks change nothing, 16-bit
// samples keep their high byte (0x12FF gives 0x12, where rounding would give 0x13), palettes,
// low bit depths, grey and tRNS are expanded.
TEST_F(ImageTest, PngSamplesLoadAsStored) {
  struct Case {
    const char* what;
    PngDesc desc;
    std::vector<uint32_t> want;
    D3DFORMAT format;
  };
  // Builds a PngDesc from the PNG header values. Colour types follow the PNG standard: 0 grey, 2
  // RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha. Samples are listed per channel in pixel
  // order.
  auto desc = [](uint32_t w, uint32_t h, int type, int depth, std::vector<uint16_t> samples) {
    PngDesc s;
    s.width = w;
    s.height = h;
    s.colorType = type;
    s.bitDepth = depth;
    s.samples = std::move(samples);
    return s;
  };
  const std::vector<uint16_t> rgb8 = {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30};
  const std::vector<uint32_t> rgb8Want = {0xFF4080C0u, 0xFF102030u};
  std::vector<Case> cases;
  // The four rgb8 cases differ only in gamma, sRGB/cHRM or an unreadable iCCP chunk. Each must
  // still give exactly 0x4080C0 and 0x102030.
  cases.push_back({"gamma 1.0", desc(2, 1, 2, 8, rgb8), rgb8Want, D3DFMT_X8R8G8B8});
  cases.back().desc.gamma = 1.0;
  cases.push_back({"gamma 0.45455", desc(2, 1, 2, 8, rgb8), rgb8Want, D3DFMT_X8R8G8B8});
  cases.back().desc.gamma = 0.45455;
  cases.push_back({"sRGB and cHRM", desc(2, 1, 2, 8, rgb8), rgb8Want, D3DFMT_X8R8G8B8});
  cases.back().desc.srgbChunks = true;
  cases.push_back({"junk iCCP", desc(2, 1, 2, 8, rgb8), rgb8Want, D3DFMT_X8R8G8B8});
  cases.back().desc.junkIccp = true;
  // Only the high byte counts: 0x12FF gives 0x12 and 0xAB01 gives 0xAB, each copied to red, green
  // and blue.
  cases.push_back({"grey 16", desc(2, 1, 0, 16, {0x12FF, 0xAB01}), {0xFF121212u, 0xFFABABABu}, D3DFMT_X8R8G8B8});
  cases.push_back({"RGB 16", desc(2, 1, 2, 16, {0x12FF, 0x3480, 0x56FF, 0xFF00, 0x0100, 0x80FF}),
                   {0xFF123456u, 0xFFFF0180u}, D3DFMT_X8R8G8B8});
  // Alpha 0x7FFF gives 0x7F. The second pixel's alpha of 0 still keeps its colour, FF 00 01, in
  // the result rather than zeroing it.
  cases.push_back({"RGBA 16, gamma 1.0", desc(2, 1, 6, 16, {0x12FF, 0x3480, 0x56FF, 0x7FFF, 0xFFFF, 0, 0x0180, 0}),
                   {0x7F123456u, 0x00FF0001u}, D3DFMT_A8R8G8B8});
  cases.back().desc.gamma = 1.0;
  cases.push_back({"grey and alpha 16", desc(1, 1, 4, 16, {0x9A00, 0x33FF}), {0x339A9A9Au}, D3DFMT_A8R8G8B8});
  // The palette's first entry carries alpha 0x80, which the builder writes as tRNS. Index 1
  // appears twice to show entries are looked up and not consumed in order.
  cases.push_back({"palette 2-bit with tRNS", desc(4, 1, 3, 2, {0, 1, 2, 1}),
                   {0x80FF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u}, D3DFMT_A8R8G8B8});
  cases.back().desc.palette = {0x80FF0000u, 0xFF00FF00u, 0xFF0000FFu};
  cases.push_back({"palette 8-bit opaque", desc(2, 1, 3, 8, {1, 0}), {0xFF0A0B0Cu, 0xFF010203u}, D3DFMT_X8R8G8B8});
  cases.back().desc.palette = {0xFF010203u, 0xFF0A0B0Cu};
  // Low depths widen by multiplying by 255 / (2^depth − 1): 4-bit 5 x 17 = 0x55 and 15 x 17 =
  // 0xFF. At 1 bit, 1 becomes 0xFF.
  cases.push_back({"grey 4", desc(3, 1, 0, 4, {0, 5, 15}), {0xFF000000u, 0xFF555555u, 0xFFFFFFFFu}, D3DFMT_X8R8G8B8});
  cases.push_back({"grey 1", desc(3, 1, 0, 1, {1, 0, 1}), {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}, D3DFMT_X8R8G8B8});
  // Only the sample equal to the tRNS grey (0x40) becomes fully transparent; 0x41 stays opaque.
  cases.push_back({"grey 8 with tRNS", desc(2, 1, 0, 8, {0x40, 0x41}), {0x00404040u, 0xFF414141u}, D3DFMT_A8R8G8B8});
  cases.back().desc.trnsColor = {0x40};
  cases.push_back({"grey and alpha 8", desc(1, 1, 4, 8, {0x20, 0x90}), {0x90202020u}, D3DFMT_A8R8G8B8});
  // tRNS is compared at full 16-bit precision. The second pixel differs only in blue's low byte
  // (0x9ABD), so it stays opaque although both pixels load as the same 8-bit colour.
  cases.push_back({"RGB 16 with tRNS", desc(2, 1, 2, 16, {0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD}),
                   {0x0012569Au, 0xFF12569Au}, D3DFMT_A8R8G8B8});
  cases.back().desc.trnsColor = {0x1234, 0x5678, 0x9ABC};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = BuildPngSamples(c.desc);
    ASSERT_FALSE(file.empty());
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info), D3D_OK);
    EXPECT_EQ(info.Format, c.format);
    IDirect3DSurface9* s = nullptr;
    // The surface is always A8R8G8B8, so X8R8G8B8 pictures read back with alpha 0xFF, as the
    // wanted values show.
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(c.desc.width, c.desc.height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s,
                                                nullptr),
              D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, file.data(), (UINT)file.size(), nullptr,
                                              D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    std::vector<uint32_t> got(c.want.size());
    D3D9_ReadSurface(s, nullptr, got.data());
    s->Release();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.want[i]) << std::hex << "pixel " << i;
  }
}

// Interlaced pictures come out whole at every bit depth: every pixel of every Adam7 pass in its
// place. The picture is 9 x 7, so that each of the seven passes holds pixels.
TEST_F(ImageTest, InterlacedPngsOfEveryDepthDecodeWhole) {
  // Under Adam7, pass 3 starts at row 4 and pass 2 at column 4. A 9 x 7 picture reaches those, and
  // the other passes' starting rows and columns, so each pass has pixels.
  const UINT w = 9, h = 7;
  auto load = [&](const PngDesc& desc, std::vector<uint32_t>* got) {
    auto file = BuildPngSamples(desc);
    ASSERT_FALSE(file.empty());
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, file.data(), (UINT)file.size(), nullptr,
                                              D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    got->assign((size_t)w * h, 0);
    D3D9_ReadSurface(s, nullptr, got->data());
    s->Release();
  };
  // 16-bit RGB with alpha: the high bytes name the pixel (red x·16 + y, blue y·16 + x); the
  // low bytes are noise that must not show.
  PngDesc rgba;
  rgba.width = w;
  rgba.height = h;
  rgba.colorType = 6;
  rgba.bitDepth = 16;
  rgba.interlaced = true;
  rgba.gamma = 1.0;
  // Red's high byte is x x 16 + y and blue's is y x 16 + x. Green (0x80FF) and alpha (0xC0FF) are
  // constant. For x 3, y 2 the expected pixel is 0xC0328023; the low bytes 0xFF and 0x7F must be
  // dropped.
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      rgba.samples.push_back((uint16_t)((x * 16 + y) << 8 | 0xFF));
      rgba.samples.push_back(0x80FF);
      rgba.samples.push_back((uint16_t)((y * 16 + x) << 8 | 0x7F));
      rgba.samples.push_back(0xC0FF);
    }
  std::vector<uint32_t> got;
  load(rgba, &got);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x)
      EXPECT_EQ(got[y * w + x], 0xC0008000u | (x * 16 + y) << 16 | (y * 16 + x)) << x << "," << y;

  // Grey at each depth: sample (x + 2y) mod 2^depth, widened to 8 bits by the depth's factor.
  struct Depth {
    int bits;
    uint32_t factor;  // 8-bit grey of sample 1
  } depths[] = {{1, 255}, {2, 85}, {4, 17}, {8, 1}, {16, 1}};
  for (const Depth& d : depths) {
    SCOPED_TRACE(d.bits);
    PngDesc grey;
    grey.width = w;
    grey.height = h;
    grey.colorType = 0;
    grey.bitDepth = d.bits;
    grey.interlaced = true;
    // For 8 and 16 bits the mask is 255. x + 2y reaches at most 8 + 12 = 20, so no sample wraps
    // there. For 1, 2 and 4 bits the mask wraps the value into the depth's range.
    uint32_t mask = d.bits >= 8 ? 255 : (1u << d.bits) - 1;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        uint32_t v = (x + 2 * y) & mask;
        // A 16-bit sample holds v in its high byte and 0x55 below it; the loader must keep only v.
        grey.samples.push_back((uint16_t)(d.bits == 16 ? (v << 8 | 0x55) : v));
      }
    load(grey, &got);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        // For example, at 2 bits x 3, y 0 gives sample 3, and 3 x 85 = 255, white.
        uint32_t g = ((x + 2 * y) & mask) * d.factor;
        EXPECT_EQ(got[y * w + x], 0xFF000000u | g << 16 | g << 8 | g) << x << "," << y;
      }
  }
}

TEST_F(ImageTest, MalformedFilesAreRejectedWithoutReadingPastThem) {
  auto opaque = PatternPixels(8, 8, false);
  std::vector<std::vector<uint8_t>> files = {BuildPng(8, 8, opaque, PngKind::kRgb), BuildBmp24(8, 8, opaque),
                                             BuildJpeg(8, 8, opaque, 80)};
  for (const auto& good : files) {
    // Every truncation is refused (or, for the header-only info, consistent) and never crashes.
    for (size_t n = 0; n < good.size(); n += 7) {
      std::vector<uint8_t> cut(good.begin(), good.begin() + n);
      IDirect3DTexture9* t = nullptr;
      HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(dev_, cut.empty() ? nullptr : cut.data(), (UINT)cut.size(),
                                                       D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                       D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr,
                                                       nullptr, &t);
      if (SUCCEEDED(hr)) t->Release();
      // Below 16 bytes every cut must fail. Longer cuts may succeed, as long as the call returns
      // and any texture made is released.
      if (n < 16) {
        EXPECT_TRUE(FAILED(hr)) << n;
      }
    }
  }
  // A BMP whose header claims more pixels than the file holds.
  auto bmp = BuildBmp24(8, 8, opaque);
  // In a BMP, the info header begins at byte 14 and its height field at byte 22. The builder's
  // height 8 has zero upper bytes, so setting bytes 22 and 23 to 0x00 and 0x10 makes it 0x1000.
  bmp[22] = 0x00;
  bmp[23] = 0x10;  // height 4096
  D3DXIMAGE_INFO info;
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev_, bmp.data(), (UINT)bmp.size(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                                &info, nullptr, &t),
            D3DXERR_INVALIDDATA);
  const char junk[] = "not a picture";
  // sizeof counts the terminating zero, so 14 bytes are passed, and none of them begins a known
  // picture format.
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(junk, sizeof(junk), &info), D3DXERR_INVALIDDATA);
}

// A BMP written field by field: 14-byte file header, then a 40-byte info header (or the 12-byte
// core header), bit-field masks for compression 3, the palette and 4-byte aligned rows.
std::vector<uint8_t> BuildBmp(int w, int h, int bpp, bool core, bool bitFields) {
  std::vector<uint8_t> b;
  auto put16 = [&](uint32_t v) { b.push_back((uint8_t)v); b.push_back((uint8_t)(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  // Depths of 8 bits or fewer get a full palette of 2^bpp entries; 16 and 32 bits get none.
  const uint32_t colours = bpp <= 8 ? (1u << bpp) : 0;
  const uint32_t entry = core ? 3 : 4;
  // Row bytes rounded up to a multiple of 4. For width 5: 1 bit gives 4, 4 bits 4, 8 bits 8, 16
  // bits 12 and 32 bits 20.
  const uint32_t stride = ((uint32_t)(w * bpp) + 31) / 32 * 4;
  // Offset of the pixel rows. An 8-bit info-header file has 14 + 40 + 256 x 4 = 1078; the
  // core-header form has 14 + 12 + 256 x 3 = 794.
  const uint32_t off = 14 + (core ? 12 : 40) + (bitFields ? 12 : 0) + colours * entry;
  b.push_back('B');
  b.push_back('M');
  put32(off + stride * (uint32_t)h);
  put32(0);
  put32(off);
  if (core) {
    // The 12-byte core header stores width and height in 16 bits each and has no compression or
    // palette-count fields.
    put32(12); put16((uint32_t)w); put16((uint32_t)h); put16(1); put16((uint32_t)bpp);
  } else {
    put32(40); put32((uint32_t)w); put32((uint32_t)h); put16(1); put16((uint32_t)bpp);
    // Compression 3 marks bit-field masks; the fields after it are image size, two resolutions,
    // colours used and colours important.
    put32(bitFields ? 3 : 0); put32(stride * (uint32_t)h); put32(0); put32(0); put32(colours); put32(0);
  }
  // The masks place red, green and blue as 5-6-5 within each 16-bit pixel.
  if (bitFields) { put32(0xF800); put32(0x07E0); put32(0x001F); }
  for (uint32_t i = 0; i < colours; ++i) {
    // Entries are written blue, green, red, plus a fourth zero byte in the info-header form. i x
    // 37 and similar products wrap to 8 bits.
    b.push_back((uint8_t)(i * 37)); b.push_back((uint8_t)(i * 11)); b.push_back((uint8_t)(i * 5));
    if (!core) b.push_back(0);
  }
  // Filler bytes make up every row, padding included, so the file is exactly as long as its header
  // says.
  for (uint32_t i = 0; i < stride * (uint32_t)h; ++i) b.push_back((uint8_t)(i * 29 + 3));
  return b;
}

// Every kind of picture file cut at every length and with each of its first bytes flipped: the
// header query and the full load either refuse or succeed, and never read outside the bytes.
TEST_F(ImageTest, CutAndFlippedFilesOfEveryKindNeverReadOutside) {
  auto opaque = PatternPixels(5, 3, false);
  std::vector<std::vector<uint8_t>> files = {
      BuildBmp(5, 3, 1, false, false), BuildBmp(5, 3, 4, false, false), BuildBmp(5, 3, 8, false, false),
      BuildBmp(5, 3, 8, true, false),  BuildBmp(5, 3, 16, false, true), BuildBmp(5, 3, 32, false, false),
      BuildPng(5, 3, opaque, PngKind::kPaletteTrns), BuildJpeg(5, 3, opaque, 70)};
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(dev_->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
            D3D_OK);
  auto tryLoad = [&](const std::vector<uint8_t>& bytes) {
    // An exact-size copy, so that a read one byte past the end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
    const void* data = bytes.empty() ? nullptr : copy.get();
    D3DXIMAGE_INFO info;
    HRESULT query = D3DXGetImageInfoFromFileInMemory(data, (UINT)bytes.size(), &info);
    HRESULT load = D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, data, (UINT)bytes.size(), nullptr,
                                                   D3DX_FILTER_NONE, 0, nullptr);
    // Whenever the full load succeeds, the header query on the same bytes must succeed too.
    if (SUCCEEDED(load)) {
      EXPECT_TRUE(SUCCEEDED(query));
    }
    return SUCCEEDED(load);
  };
  for (size_t f = 0; f < files.size(); ++f) {
    const auto& good = files[f];
    // Each intact file must load before its cuts and flips are tried, so failures below come only
    // from the damage.
    ASSERT_TRUE(tryLoad(good)) << f;
    for (size_t n = 0; n < good.size(); ++n) {
      std::vector<uint8_t> cut(good.begin(), good.begin() + (long)n);
      bool loaded = tryLoad(cut);
      // A BMP needs every row; PNG and JPEG readers may fill what a cut stream lacks.
      if (f < 6) {
        // The first six files are the BMPs, and any shortening of them must fail.
        EXPECT_FALSE(loaded) << f << " cut " << n;
      }
    }
    // Each of the first 80 bytes is flipped in its low bit, its high bit and all bits. The results
    // are not checked; each call only has to return.
    for (size_t at = 0; at < std::min<size_t>(good.size(), 80); ++at) {
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        auto flipped = good;
        flipped[at] ^= mask;
        tryLoad(flipped);
      }
    }
  }
  surface->Release();
}

}  // namespace
