// D3DTexture on the headless device: a picture drawn pixel-exact, every frame of a sheet whose
// sides are not powers of two drawn from its own texels, the file cache, the format fallback
// chain, the size divisor and names.
#include "device/texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/d3d_application.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/image.h"
#include "support/device_holder.h"
#include "support/frame_sheet.h"
#include "support/game_folder.h"
#include "support/image_builder.h"

namespace {

// Each test gets a new game folder, no format overrides, texture divisor 1 and a started device;
// TearDown undoes all of these, so a refused format or divisor set by one test never reaches the
// next.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    D3D_SetTextureDivisor(1);
    // If the device does not start, the ASSERT ends SetUp with dev_ still null, which TearDown
    // allows for.
    ASSERT_TRUE(StartDeviceHolder(0x44));
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    // The texture is unbound from stage 0 before every texture is destroyed.
    if (dev_) dev_->SetTexture(0, nullptr);
    D3D_DestroyAll();
    // The global is cleared so that the next test's SetUp starts a new application.
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    D3D_SetTextureDivisor(1);
    delete folder_;
  }
  std::string WritePicture(const std::string& name, uint32_t w, uint32_t h, bool alpha) {
    // pixels_ holds the expected pixels of the latest picture written; each call overwrites it.
    pixels_ = PatternPixels(w, h, alpha);
    folder_->Write(name, BuildPng(w, h, pixels_, alpha ? PngKind::kRgba : PngKind::kRgb));
    // Returns the picture's path as the game folder names it, which is the form the loaders are
    // given.
    return folder_->Game(name);
  }
  // The back buffer's pixels; its width in *width.
  std::vector<uint32_t> ReadBack(UINT* width) {
    // First call with a null buffer only reports the size, then the vector is sized w * h and the
    // second call fills it.
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    *width = w;
    return px;
  }
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  std::vector<uint32_t> pixels_;
};

TEST_F(TextureTest, PictureDrawnThroughItsOwnDrawReadsBackPixelExact) {
  std::string path = WritePicture("bmp/pic.png", 100, 50, false);
  D3DTexture* t = nullptr;
  // D3DX_FILTER_NONE keeps every texel as stored, which is what lets the read-back be compared
  // exactly.
  ASSERT_EQ(D3D_CreateTextureFromFile(path.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE), S_OK);
  // The texture has the picture's size: no padding to a power of two.
  EXPECT_EQ(t->GetWidth(), 100u);
  EXPECT_EQ(t->GetHeight(), 50u);
  EXPECT_EQ(t->GetImageWidth(), 100u);
  EXPECT_EQ(t->GetImageHeight(), 50u);
  // A picture without alpha loads as X8R8G8B8.
  EXPECT_EQ(t->m_Format, D3DFMT_X8R8G8B8);
  // GetName with no buffer returns the file name alone, without its folders.
  EXPECT_STREQ(t->GetName(nullptr), "pic.png");
  // Opaque black is what every pixel outside the picture must read back as.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  // The vertex colour is white, so texels pass through unchanged; clamped addressing keeps the
  // edges from sampling the opposite side.
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  dev_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  dev_->BeginScene();
  // A null source rectangle draws the whole 100 x 50 picture with its corner at (10, 20).
  ASSERT_EQ(t->Draw(10, 20, nullptr, 0xFFFFFFFF), S_OK);
  dev_->EndScene();
  UINT w = 0;
  const std::vector<uint32_t> px = ReadBack(&w);
  // Checks the picture plus a two-pixel black margin: x from 8 to 111, y from 18 to 71. Pixel (10,
  // 20) must equal pixels_[0] and (109, 69) must equal pixels_[49 * 100 + 99].
  for (int y = 18; y < 72; ++y)
    for (int x = 8; x < 112; ++x) {
      bool inside = x >= 10 && x < 110 && y >= 20 && y < 70;
      uint32_t expected = inside ? pixels_[(size_t)(y - 20) * 100 + (x - 10)] : 0xFF000000u;
      // ASSERT stops at the first wrong pixel and prints its coordinates.
      ASSERT_EQ(px[(size_t)y * w + x], expected) << x << "," << y;
    }
  t->Release();
}

// Each frame of a 120 x 240 sheet drawn through Draw at its own size and through DrawRect at
// twice its size (point sampling) shows its own colour up to its edges, none of a neighbour's.
TEST_F(TextureTest, EveryFrameOfASheetIsDrawnFromItsOwnTexels) {
  const FrameSheet sheet;
  folder_->Write("bmp/sheet.png", sheet.Png());
  D3DTexture* t = nullptr;
  ASSERT_EQ(D3D_CreateTextureFromFile(folder_->Game("bmp/sheet.png").c_str(), &t, 0, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE),
            S_OK);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Point sampling makes each doubled texel cover exactly a 2 x 2 block, so any blending with a
  // neighbouring frame would show up as a wrong colour.
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  for (const bool doubled : {false, true}) {
    SCOPED_TRACE(doubled ? "DrawRect at twice the size" : "Draw");
    // DrawRect stretches the source frame over a destination twice its size, while Draw keeps the
    // frame's own size.
    const int fw = (int)sheet.frameWidth * (doubled ? 2 : 1), fh = (int)sheet.frameHeight * (doubled ? 2 : 1);
    // Frames five to a row, 10 pixels apart.
    auto place = [&](uint32_t i, int* x, int* y) {
      *x = 10 + (int)(i % 5) * (fw + 10);
      *y = 10 + (int)(i / 5) * (fh + 10);
    };
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    for (uint32_t i = 0; i < sheet.Count(); ++i) {
      const RECT source{sheet.Left(i), sheet.Top(i), sheet.Right(i), sheet.Bottom(i)};
      int x, y;
      place(i, &x, &y);
      const RECT dest{x, y, x + fw, y + fh};
      // Every frame is drawn inside one scene before anything is read back.
      ASSERT_EQ(doubled ? t->DrawRect(&dest, &source, 0xFFFFFFFF) : t->Draw(x, y, &source, 0xFFFFFFFF), S_OK);
    }
    dev_->EndScene();
    UINT w = 0;
    const std::vector<uint32_t> px = ReadBack(&w);
    for (uint32_t i = 0; i < sheet.Count(); ++i) {
      int x, y;
      place(i, &x, &y);
      // The whole placed rectangle must show frame i's colour and nothing from another frame.
      EXPECT_TRUE(ShowsOnlyFrame(sheet, px, (int)w, x, y, x + fw, y + fh, i));
    }
  }
  t->Release();
}

TEST_F(TextureTest, FileCacheSharesByPathFormatAndFilter) {
  std::string path = WritePicture("bmp/Share.png", 8, 8, true);
  std::string other = path;
  // Upper-cases the whole path, folders included, to check that the cache lookup ignores case.
  for (char& c : other) c = (char)toupper((unsigned char)c);
  D3DTexture *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
  ASSERT_EQ(D3D_CreateTextureFromFile(path.c_str(), &a, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 2), S_OK);
  // The same file under another case, any format, the same filter: shared.
  ASSERT_EQ(D3D_CreateTextureFromFile(path.c_str(), &b, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 2), S_OK);
  EXPECT_EQ(a, b);
  // The second create hands back the same object and adds a reference, so one Release per create
  // is needed.
  EXPECT_EQ(a->GetRefCount(), 2u);
  EXPECT_EQ(D3D_FindTextureByFile(other.c_str(), 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE), a);
  EXPECT_EQ(D3D_FindTextureByFile(path.c_str(), 1, D3DFMT_X8R8G8B8, 2), nullptr);
  EXPECT_EQ(D3D_FindTextureByFile(path.c_str(), 1, D3DFMT_UNKNOWN, 3), nullptr);
  // A lookup by name matches the file name alone and ignores case: "share.PNG" finds "Share.png".
  EXPECT_EQ(D3D_FindTextureByName("share.PNG", 1, D3DFMT_UNKNOWN, 2), a);
  // Flags bit 0: a new texture; another filter: a new texture.
  ASSERT_EQ(D3D_CreateTextureFromFile(path.c_str(), &c, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 2), S_OK);
  EXPECT_NE(c, a);
  ASSERT_EQ(D3D_CreateTextureFromFile(path.c_str(), &d, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 3), S_OK);
  EXPECT_NE(d, a);
  // A texture made empty under the path is never handed out by the cache.
  ASSERT_EQ(c->Create(16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  a->Release();
  b->Release();
  d->Release();
  ASSERT_EQ(D3D_CreateTextureFromFile(path.c_str(), &e, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 2), S_OK);
  EXPECT_NE(e, c);
  EXPECT_EQ(e->GetRefCount(), 1u);
  c->Release();
  e->Release();
  // A missing file: the texture is handed out without a Direct3D texture and E_FAIL logged.
  D3DTexture* missing = nullptr;
  EXPECT_EQ(D3D_CreateTextureFromFile(folder_->Game("bmp\\none.png").c_str(), &missing, 0, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, 1),
            E_FAIL);
  // Even on failure a texture object comes back, and the caller still has to Release it.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetTexture(), nullptr);
  EXPECT_NE(folder_->Log().find("D3DTexture::Create(file): E_FAIL"), std::string::npos);
  missing->Release();
}

// A picture file that does not decode leaves the texture without a Direct3D texture, and its
// failure line names the file: cut after its header (the pixels fail), cut inside its header,
// random bytes. Bytes loaded from memory have no file to name.
TEST_F(TextureTest, AFileThatDoesNotDecodeIsNamedInItsFailureLine) {
  // Written only to get the bytes of a PNG that does decode, which the cases below cut short or
  // replace.
  WritePicture("bmp/whole.png", 64, 64, true);
  const std::string whole = folder_->Read("bmp/whole.png");
  std::string random(whole.size(), '\0');
  uint32_t seed = 12345;
  // A linear congruential step with a fixed seed keeps the top 8 bits of each state, so the same
  // "random" bytes come every run.
  for (char& c : random) c = (char)((seed = seed * 1103515245u + 12345u) >> 24);
  const struct {
    const char* name;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"bmp/cut.png", whole.substr(0, whole.size() / 2), "D3DTexture::Create(memory): D3DXERR_INVALIDDATA"},
      {"bmp/head.png", whole.substr(0, 20), "D3DTexture::Create(memory): D3DXERR_INVALIDDATA"},
      {"bmp/random.png", random, "D3DTexture::Create(memory): D3DXERR_INVALIDDATA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_->Write(c.name, c.bytes);
    const std::string path = folder_->Game(c.name);
    D3DTexture* t = nullptr;
    EXPECT_TRUE(FAILED(D3D_CreateTextureFromFile(path.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTexture(), nullptr);
    t->Release();
    // The file's path follows the error in parentheses and the line ends in CRLF; on failure the
    // whole log is printed.
    EXPECT_NE(folder_->Log().find(std::string(c.line) + " (" + path + ")\r\n"), std::string::npos) << folder_->Log();
  }
  D3DTexture* t = nullptr;
  // Bytes from memory have no path, so the line must end right after the error code.
  EXPECT_TRUE(FAILED(D3D_CreateTextureFromMemory(random.data(), (UINT)random.size(), &t, 0, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, 1)));
  // The memory path is not asserted to hand out an object, so the Release is guarded.
  if (t) t->Release();
  EXPECT_NE(folder_->Log().find("D3DTexture::Create(memory): D3DXERR_INVALIDDATA\r\n"), std::string::npos);
  // A missing file: its load error line, then the texture's, both naming it.
  const std::string none = folder_->Game("bmp\\none.png");
  // t was released above and is reused here; the missing file still hands out an object, so it is
  // released again.
  EXPECT_EQ(D3D_CreateTextureFromFile(none.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1), E_FAIL);
  t->Release();
  EXPECT_NE(folder_->Log().find("D3DTexture::Create(file): E_FAIL (" + none + ")\r\n"), std::string::npos);
}

// Refusals add up across the steps because the overrides stay until TearDown. For an alpha picture
// the chain runs A8R8G8B8, A4R4G4B4, X8R8G8B8, R5G6B5, then D3DERR_NOTAVAILABLE.
TEST_F(TextureTest, FormatFallbackChain) {
  std::string alphaPath = WritePicture("a.png", 4, 4, true);
  D3D9_SetFormatRefused(D3DFMT_A8R8G8B8, true);
  D3DTexture* t = nullptr;
  // Flags 1 forces a new texture each time, so the previous step's cached one is never reused.
  ASSERT_EQ(D3D_CreateTextureFromFile(alphaPath.c_str(), &t, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1), S_OK);
  EXPECT_EQ(t->m_Format, D3DFMT_A4R4G4B4);
  t->Release();
  D3D9_SetFormatRefused(D3DFMT_A4R4G4B4, true);
  ASSERT_EQ(D3D_CreateTextureFromFile(alphaPath.c_str(), &t, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1), S_OK);
  EXPECT_EQ(t->m_Format, D3DFMT_X8R8G8B8);
  t->Release();
  D3D9_SetFormatRefused(D3DFMT_X8R8G8B8, true);
  ASSERT_EQ(D3D_CreateTextureFromFile(alphaPath.c_str(), &t, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1), S_OK);
  EXPECT_EQ(t->m_Format, D3DFMT_R5G6B5);
  t->Release();
  D3D9_SetFormatRefused(D3DFMT_R5G6B5, true);
  EXPECT_EQ(D3D_CreateTextureFromFile(alphaPath.c_str(), &t, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1),
            D3DERR_NOTAVAILABLE);
  EXPECT_NE(folder_->Log().find("D3DTexture::Create(memory): D3DERR_NOTAVAILABLE"), std::string::npos);
  t->Release();
}

TEST_F(TextureTest, DivisorShrinksWithTheLinearFilterAndNeverToZero) {
  // A divisor of 0 is stored as 1.
  D3D_SetTextureDivisor(0);
  EXPECT_EQ(D3D_GetTextureDivisor(), 1u);
  std::string big = WritePicture("big.png", 256, 256, false);
  D3D_SetTextureDivisor(2);
  D3DTexture* t = nullptr;
  // With divisor 2 the 256 x 256 picture loads as 128 x 128, and the requested no-filter is
  // replaced by the linear filter.
  ASSERT_EQ(D3D_CreateTextureFromFile(big.c_str(), &t, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE), S_OK);
  EXPECT_EQ(t->GetWidth(), 128u);
  EXPECT_EQ(t->GetImageWidth(), 128u);
  EXPECT_EQ(t->GetImageHeight(), 128u);
  EXPECT_EQ(t->m_Filter, (DWORD)D3DX_FILTER_LINEAR);
  t->Release();
  // 6x3 divided by 4 is 1x1 (never 0).
  std::string small = WritePicture("small.png", 6, 3, false);
  // Integer division gives 6 / 4 = 1 and 3 / 4 = 0; the 0 is raised to 1, so the picture becomes 1
  // x 1.
  D3D_SetTextureDivisor(4);
  ASSERT_EQ(D3D_CreateTextureFromFile(small.c_str(), &t, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE),
            S_OK);
  EXPECT_EQ(t->GetImageWidth(), 1u);
  EXPECT_EQ(t->GetImageHeight(), 1u);
  EXPECT_EQ(t->GetWidth(), 1u);
  t->Release();
}

TEST_F(TextureTest, NamesAndRestoreWithoutBackup) {
  D3DTexture* t = nullptr;
  ASSERT_EQ(D3D_CreateTexture(&t, 20, 10, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  char buffer[32] = "unchanged";
  // An unnamed texture returns null and leaves the caller's buffer untouched.
  EXPECT_EQ(t->GetName(buffer), nullptr);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_EQ(t->GetWidth(), 20u);
  EXPECT_EQ(t->GetImageWidth(), 20u);
  ASSERT_EQ(t->SetName("RENDER"), S_OK);
  EXPECT_STREQ(t->GetName(buffer), "RENDER");
  // Released and restored without a backup: opaque black.
  t->m_pTexture->Release();
  t->m_pTexture = nullptr;
  ASSERT_EQ(t->Restore(nullptr), S_OK);
  IDirect3DSurface9* s = nullptr;
  t->m_pTexture->GetSurfaceLevel(0, &s);
  uint32_t px = 0;
  RECT r = {3, 3, 4, 4};
  // The one-pixel rectangle reads texel (3, 3).
  D3D9_ReadSurface(s, &r, &px);
  EXPECT_EQ(px, 0xFF000000u);
  s->Release();
  t->Release();
}

TEST_F(TextureTest, ReleasedBackupIsNoLongerRestored) {
  D3DTexture* t = nullptr;
  ASSERT_EQ(D3D_CreateTexture(&t, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  // Green is backed up, then overwritten with red, so the restored colour shows where Restore took
  // its pixels from.
  ASSERT_EQ(t->ColorFill(nullptr, 0xFF00FF00u), S_OK);
  ASSERT_EQ(t->Backup(nullptr), S_OK);
  ASSERT_NE(t->m_pBackup, nullptr);
  auto pixel = [&]() {
    IDirect3DSurface9* s = nullptr;
    t->m_pTexture->GetSurfaceLevel(0, &s);
    uint32_t px = 0;
    RECT r = {2, 2, 3, 3};
    D3D9_ReadSurface(s, &r, &px);
    s->Release();
    return px;
  };
  ASSERT_EQ(t->ColorFill(nullptr, 0xFFFF0000u), S_OK);
  ASSERT_EQ(t->Restore(nullptr), S_OK);
  EXPECT_EQ(pixel(), 0xFF00FF00u) << "the backup comes back";
  // After the backup is released, Restore falls back to opaque black as in the previous test.
  t->ReleaseBackup();
  EXPECT_EQ(t->m_pBackup, nullptr);
  t->ReleaseBackup();  // twice is harmless
  ASSERT_EQ(t->Restore(nullptr), S_OK);
  EXPECT_EQ(pixel(), 0xFF000000u) << "without a backup the texture is restored black";
  t->Release();
}

TEST_F(TextureTest, LoadAtPlacesAFilePictureAtItsOwnSizeAndRefusesAMissingOne) {
  D3DTexture* t = nullptr;
  ASSERT_EQ(D3D_CreateTexture(&t, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  ASSERT_EQ(t->ColorFill(nullptr, 0xFF000000u), S_OK);
  std::string path = WritePicture("bmp/part.png", 5, 3, false);
  // The 5 x 3 picture lands at (7, 4) and covers x 7 to 11 and y 4 to 6; texel (11, 6) must equal
  // pixels_[2 * 5 + 4], which is pixels_[14]. All other texels keep the black fill.
  ASSERT_EQ(t->LoadAt(path.c_str(), 7, 4), S_OK);
  IDirect3DSurface9* s = nullptr;
  ASSERT_EQ(t->m_pTexture->GetSurfaceLevel(0, &s), S_OK);
  std::vector<uint32_t> px(16 * 16);
  // A null rectangle reads the whole 16 x 16 surface.
  ASSERT_TRUE(D3D9_ReadSurface(s, nullptr, px.data()));
  s->Release();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 7 && x < 12 && y >= 4 && y < 7;
      uint32_t expected = inside ? pixels_[(size_t)(y - 4) * 5 + (x - 7)] : 0xFF000000u;
      ASSERT_EQ(px[(size_t)y * 16 + x], expected) << x << "," << y;
    }
  // A missing file leaves the texture as it is and logs the failure.
  EXPECT_EQ(t->LoadAt(folder_->Game("bmp\\none.png").c_str(), 0, 0), E_FAIL);
  EXPECT_NE(folder_->Log().find("D3DTexture::Load: E_FAIL"), std::string::npos);
  t->Release();
}

}  // namespace
