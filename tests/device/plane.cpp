// D3DPlane on the headless device: placement, mirroring, rotation, tint and fade read back
// from the back buffer; the frames of a sheet whose sides are not powers of two; blits with
// clipping; the update pass; texture references.
#include "device/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "device/d3d_application.h"
#include "device/resource_report.h"
#include "device/texture.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/frame_sheet.h"
#include "support/game_folder.h"

namespace {

// Opaque ARGB colours; At forces the alpha byte to 0xFF, so probes compare only the RGB that the
// back buffer holds against these.
constexpr D3DCOLOR kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// Each test gets a fresh application and device from SetUp, and TearDown destroys every plane
// still listed before the device goes.
class PlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(D3D_CreateApplication());
    ASSERT_EQ(S_OK, g_D3DApplication->SetDevice(nullptr, &g_D3DPresentParameters, 0, D3DDEVTYPE_HAL,
                                                D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    // Tests reach the device through this cached pointer rather than through the global each time.
    dev_ = g_D3DApplication->m_pDevice;
    ASSERT_NE(nullptr, dev_);
  }
  void TearDown() override {
    // Drop the device's own bindings before the objects go.
    if (dev_) {
      dev_->SetStreamSource(0, nullptr, 0, 0);
      dev_->SetTexture(0, nullptr);
    }
    while (!g_D3DPlaneList.empty()) delete g_D3DPlaneList.front();
    D3D_DestroyAll();
    // The global is cleared after D3D_DestroyAll so the next test's SetUp starts from no
    // application.
    g_D3DApplication = nullptr;
  }

  // A 32x32 plane texture with four 16x16 quadrants: red, green / blue, white.
  D3DPlane* QuadrantPlane() {
    D3DPlane* p = nullptr;
    // A managed-pool texture is used so that level 0 can be locked and filled directly.
    EXPECT_EQ(S_OK, D3D_CreatePlaneTexture(32, 32, &p, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    IDirect3DTexture9* t = p->GetTexture()->GetTexture();
    D3DLOCKED_RECT lr;
    EXPECT_EQ(S_OK, t->LockRect(0, &lr, nullptr, 0));
    for (int y = 0; y < 32; ++y) {
      // Rows are stepped by Pitch, not by 32 * 4, because a locked row may be wider than its
      // pixels.
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
      for (int x = 0; x < 32; ++x) row[x] = y < 16 ? (x < 16 ? kRed : kGreen) : (x < 16 ? kBlue : kWhite);
    }
    t->UnlockRect(0);
    // Point filtering keeps texels near the quadrant borders from blending, so every probe reads a
    // pure colour.
    p->SetFilter(D3DTEXF_POINT);
    return p;
  }

  // Each frame starts from black, so a pixel that the plane does not cover reads kBlack.
  void BeginFrame() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // With culling off, quads drawn with a negative scale still appear.
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void EndFrame() {
    dev_->EndScene();
    UINT w = 0, h = 0;
    // The first read, with no buffer, only reports the size, which is used to size pixels_ before
    // the second read fills it.
    ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, nullptr, &w, &h));
    pixels_.resize(static_cast<size_t>(w) * h);
    width_ = w;
    ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h));
  }
  // Pixels are row-major with width_ entries per row, so (x, y) is at y * width_ + x.
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x] | 0xFF000000u; }

  IDirect3DDevice9* dev_ = nullptr;
  std::vector<uint32_t> pixels_;
  UINT width_ = 0;
};

// Probes sit at the centres of the four 16x16 quadrants, so small rounding at the edges cannot
// change what they read.
TEST_F(PlaneTest, PlacementMirrorAndRotationFollowTheTransform) {
  struct Probe {
    int x, y;
    D3DCOLOR color;
  };
  struct Case {
    const char* name;
    bool touch;  // call the setters at all
    float px, py, cx, cy, sx, sy, angle;
    Probe probes[4];
  };
  // A quarter turn in radians, pi / 2.
  const float quarter = 1.57079632679f;
  // In "pivot at centre" the pivot (16, 16) lands on (100, 100), so the red quadrant's centre (8,
  // 8) is at 100 - 8 = 92 on both axes. In "doubled" the red centre is 10 + 2 * 8 = 26 and the
  // green one is 10 + 2 * 24 = 58. In "quarter turn" the red centre's offset (-8, -8) from the
  // pivot becomes (8, -8), so it lands at (108, 92).
  const Case cases[] = {
      {"as created", false, 0, 0, 0, 0, 1, 1, 0, {{8, 8, kRed}, {24, 8, kGreen}, {8, 24, kBlue}, {24, 24, kWhite}}},
      {"moved", true, 100, 50, 0, 0, 1, 1, 0,
       {{108, 58, kRed}, {124, 58, kGreen}, {108, 74, kBlue}, {124, 74, kWhite}}},
      {"pivot at centre", true, 100, 100, 16, 16, 1, 1, 0,
       {{92, 92, kRed}, {108, 92, kGreen}, {92, 108, kBlue}, {108, 108, kWhite}}},
      {"mirrored", true, 100, 100, 16, 16, -1, 1, 0,
       {{92, 92, kGreen}, {108, 92, kRed}, {92, 108, kWhite}, {108, 108, kBlue}}},
      {"upside down and mirrored", true, 100, 100, 16, 16, -1, -1, 0,
       {{92, 92, kWhite}, {108, 92, kBlue}, {92, 108, kGreen}, {108, 108, kRed}}},
      {"doubled", true, 10, 10, 0, 0, 2, 2, 0,
       {{26, 26, kRed}, {58, 26, kGreen}, {26, 58, kBlue}, {58, 58, kWhite}}},
      {"quarter turn", true, 100, 100, 16, 16, 1, 1, quarter,
       {{108, 92, kRed}, {108, 108, kGreen}, {92, 92, kBlue}, {92, 108, kWhite}}},
  };
  for (const Case& c : cases) {
    D3DPlane* p = QuadrantPlane();
    // "as created" skips every setter, so it checks the defaults: drawn at the origin, with no
    // pivot, at scale 1 and unrotated.
    if (c.touch) {
      p->SetPosition(c.px, c.py);
      p->SetCenter(c.cx, c.cy);
      p->SetScale(c.sx, c.sy);
      p->SetRotation(c.angle);
    }
    BeginFrame();
    EXPECT_EQ(S_OK, p->Draw()) << c.name;
    EndFrame();
    for (const Probe& pr : c.probes) {
      EXPECT_EQ(pr.color, At(pr.x, pr.y)) << c.name << " at " << pr.x << "," << pr.y;
    }
    // Each case makes and releases its own plane, so one case's transform cannot carry into the
    // next.
    p->Release();
  }
}

TEST_F(PlaneTest, TintAndFade) {
  D3DPlane* p = QuadrantPlane();
  // A grey tint multiplies each texel, so white (0xFF) times 0x80 gives about 0x80 per channel;
  // the tolerance of 2 allows for rounding in the blend.
  p->SetColor(0xFF808080u);
  BeginFrame();
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ASSERT_EQ(S_OK, p->Draw());
  EndFrame();
  const uint32_t tinted = At(24, 24);  // white texels times grey
  EXPECT_NEAR(0x80, (tinted >> 16) & 0xFF, 2);
  EXPECT_NEAR(0x80, tinted & 0xFF, 2);

  // Colour then alpha in one frame: the vertices keep their own RGB with the new alpha.
  p->SetColor(0xFF0000FFu);
  p->SetAlpha(0x40);
  BeginFrame();
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Modulate makes the vertex alpha scale the texel alpha, so the 0x40 from SetAlpha reaches the
  // blend.
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  ASSERT_EQ(S_OK, p->Draw());
  EndFrame();
  void* data = nullptr;
  // The vertex buffer is locked to read the four vertex colours that Draw left behind.
  ASSERT_EQ(S_OK, p->m_pVB->Lock(0, 0, &data, 0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0x40FFFFFFu, static_cast<TLVertex*>(data)[i].color) << i;
  p->m_pVB->Unlock();
  // Red at alpha 0x40 over black gives 0xFF * 0x40 / 0xFF = about 0x40 in red, and green and blue
  // stay 0.
  const uint32_t faded = At(8, 8);  // red at a quarter over black
  EXPECT_NEAR(0x40, (faded >> 16) & 0xFF, 2);
  EXPECT_EQ(0u, faded & 0xFFFF);
  p->Release();
}

// These counters are shared by the callbacks below; the log is static in the test because
// captureless lambdas can name it but cannot capture it.
struct UpdateLog {
  int a = 0, c = 0, later = 0;
  D3DPlane* made = nullptr;
};

TEST_F(PlaneTest, UpdatePassSurvivesCallbacksThatReleasePlanes) {
  static UpdateLog log;
  // The log is reset so that a repeated run of the test starts from zero.
  log = UpdateLog();
  D3DPlane* a = new D3DPlane();
  D3DPlane* b = new D3DPlane();
  D3DPlane* fails = new D3DPlane();
  D3DPlane* c = new D3DPlane();
  a->SetUpdateCallback(
      [](D3DPlane*, double, void*) -> BOOL {
        ++log.a;
        if (!log.made) {  // made during the pass: waits for the next frame
          log.made = new D3DPlane();
          log.made->SetUpdateCallback([](D3DPlane*, double, void*) -> BOOL {
            ++log.later;
            return TRUE;
          }, nullptr);
        }
        return TRUE;
      },
      nullptr);
  // The callback for b drops its only reference, so b is destroyed inside the pass and is missing
  // from the list afterwards.
  b->SetUpdateCallback([](D3DPlane* self, double, void*) -> BOOL { return self->Release() == 0; },
                       nullptr);
  // This callback always returns FALSE, which Update reports as E_FAIL below.
  fails->SetUpdateCallback([](D3DPlane*, double, void*) -> BOOL { return FALSE; }, nullptr);
  c->SetUpdateCallback([](D3DPlane*, double seconds, void* user) -> BOOL {
    ++log.c;
    *static_cast<double*>(user) = seconds;
    return TRUE;
  }, new double(0));
  double* seen = static_cast<double*>(c->m_UserData);

  D3D_UpdatePlanes(0.25);
  EXPECT_EQ(1, log.a);
  EXPECT_EQ(1, log.c);
  EXPECT_EQ(0.25, *seen);
  // The plane made by a's callback during this pass is not updated in the same pass.
  EXPECT_EQ(0, log.later);
  // Four planes remain: b has gone, and made has joined the list.
  EXPECT_EQ(4u, g_D3DPlaneList.size());  // a, fails, c, made
  // Update maps a callback result of TRUE to S_OK and FALSE to E_FAIL.
  EXPECT_EQ(S_OK, a->Update(0.0));
  EXPECT_EQ(E_FAIL, fails->Update(0.0));
  D3D_UpdatePlanes(0.5);
  EXPECT_EQ(1, log.later);
  // After the second pass no plane still carries D3DPLANE_UPDATE_MARK, including the one added
  // during the first pass.
  for (D3DPlane* p : g_D3DPlaneList) EXPECT_EQ(0u, p->m_Flags & D3DPLANE_UPDATE_MARK);
  delete seen;
}

TEST_F(PlaneTest, SetTextureWithItsOwnTextureKeepsIt) {
  D3DPlane* p = QuadrantPlane();
  D3DTexture* t = p->GetTexture();
  const ULONG before = t->GetRefCount();
  // The plane holds the only reference to its texture.
  ASSERT_EQ(1u, before);
  EXPECT_EQ(S_OK, p->SetTexture(t));
  // Setting the texture the plane already has leaves the count at 1, and the red read at (8, 8)
  // shows that the texture is still there to draw.
  EXPECT_EQ(before, t->GetRefCount());
  EXPECT_EQ(t, p->GetTexture());
  EXPECT_NE(0u, p->m_Flags & D3DPLANE_TEXTURE);
  BeginFrame();
  EXPECT_EQ(S_OK, p->Draw());
  EndFrame();
  EXPECT_EQ(kRed, At(8, 8));
  EXPECT_EQ(S_OK, p->SetTexture(nullptr));
  // Setting a null texture clears D3DPLANE_TEXTURE, and the plane's release then returns 0.
  EXPECT_EQ(0u, p->m_Flags & D3DPLANE_TEXTURE);
  EXPECT_EQ(0u, p->Release());
}

// A 100x100 surface plane whose column c has red c (and row r green r).
D3DPlane* GradientSurface(D3DPOOL pool) {
  D3DPlane* p = nullptr;
  EXPECT_EQ(S_OK, D3D_CreatePlaneSurface(100, 100, &p, D3DFMT_X8R8G8B8, pool));
  // A default-pool plane is filled through its system-memory twin, because the default-pool
  // surface itself is not locked here.
  IDirect3DSurface9* s = p->m_pSysSurface ? p->m_pSysSurface : p->m_pSurface;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(S_OK, s->LockRect(&lr, nullptr, 0));
  for (int y = 0; y < 100; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
    // Red is the column and green the row; both stay below 100, so each fits its byte.
    for (int x = 0; x < 100; ++x) row[x] = 0xFF000000u | (x << 16) | (y << 8);
  }
  s->UnlockRect();
  if (p->m_pSysSurface) {
    // The fill is copied from the twin to the device surface so that both hold the gradient.
    EXPECT_EQ(S_OK, p->UpdateSurface(nullptr, nullptr));
  }
  return p;
}

TEST_F(PlaneTest, BlitsClipAtTheEdges) {
  D3DPlane* p = GradientSurface(D3DPOOL_DEFAULT);
  ASSERT_NE(nullptr, p->m_pSysSurface);
  // A blue clear shows which pixels the blit leaves untouched.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  // With x = -20 the first 20 source columns fall off the left edge, so screen column x shows
  // source column x + 20, and only 80 of the 100 columns arrive.
  ASSERT_EQ(S_OK, p->BltAt(nullptr, -20, 0, nullptr));
  UINT w = 0, h = 0;
  ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, nullptr, &w, &h));
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  ASSERT_TRUE(D3D9_ReadBackBuffer(dev_, px.data(), &w, &h));
  for (int x : {0, 1, 40, 79}) EXPECT_EQ(static_cast<uint32_t>(x + 20), (px[10 * w + x] >> 16) & 0xFF) << x;
  // Column 80 is past the last copied column, so it keeps the blue clear.
  EXPECT_EQ(kBlue, px[10 * w + 80] | 0xFF000000u);

  // A destination rectangle without a source rectangle is clipped against the destination
  // surface's own size; the source follows.
  D3DPlane* small = nullptr;
  ASSERT_EQ(S_OK, D3D_CreatePlaneSurface(50, 50, &small, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT));
  // The rectangle is clipped to the 50x50 surface. Its 10 lost columns and rows move the start of
  // the full 100x100 source to (10, 10), so destination (0, 0) reads (10, 10) and (49, 49) reads
  // (59, 59).
  const RECT dest = {-10, -10, 90, 90};
  ASSERT_EQ(S_OK, p->BltToPlane(small, &dest, nullptr, D3DTEXF_NONE));
  std::vector<uint32_t> got(50 * 50);
  ASSERT_TRUE(D3D9_ReadSurface(small->m_pSurface, nullptr, got.data()));
  EXPECT_EQ(10u, (got[0] >> 16) & 0xFF);
  EXPECT_EQ(10u, (got[0] >> 8) & 0xFF);
  EXPECT_EQ(59u, (got[49 * 50 + 49] >> 16) & 0xFF);
  EXPECT_EQ(59u, (got[49 * 50 + 49] >> 8) & 0xFF);
  // Wholly outside: nothing to copy, not an error.
  const RECT away = {60, 60, 80, 80};
  EXPECT_EQ(S_OK, p->BltToPlane(small, &away, nullptr, D3DTEXF_NONE));
  // A plane without surface cannot be a blit target.
  D3DPlane* none = new D3DPlane();
  EXPECT_EQ(D3DERR_INVALIDCALL, p->BltToPlane(none, nullptr, nullptr, D3DTEXF_NONE));
  none->Release();
  small->Release();
  p->Release();
}

TEST_F(PlaneTest, DefaultPoolSurfaceIsRebuiltFromItsTwin) {
  D3DPlane* p = GradientSurface(D3DPOOL_DEFAULT);
  // The device surface is dropped by hand; RestoreSurface must then rebuild it from the
  // system-memory twin.
  p->m_pSurface->Release();  // what a device reset does to default-pool surfaces
  p->m_pSurface = nullptr;
  ASSERT_EQ(S_OK, p->RestoreSurface());
  std::vector<uint32_t> got(100 * 100);
  ASSERT_TRUE(D3D9_ReadSurface(p->m_pSurface, nullptr, got.data()));
  // Pixel (37, 42) of the rebuilt surface carries red 37 and green 42, matching the gradient.
  EXPECT_EQ(0xFF000000u | (37u << 16) | (42u << 8), got[42 * 100 + 37] | 0xFF000000u);
  D3DPlane* managed = GradientSurface(D3DPOOL_SYSTEMMEM);
  // A system-memory plane also answers S_OK to RestoreSurface.
  EXPECT_EQ(S_OK, managed->RestoreSurface());
  managed->Release();
  p->Release();
}

TEST_F(PlaneTest, DrawPlanesSetsBlendingAndDrawsOnlyAutoDrawPlanes) {
  D3DPlane* p = QuadrantPlane();
  BeginFrame();
  // Blending is switched off first, so the checks below show that D3D_DrawPlanes switched it on.
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  D3D_DrawPlanes();
  EndFrame();
  // The plane lacks D3DPLANE_AUTODRAW, so D3D_DrawPlanes does not draw it and the probe stays
  // black, yet the blend states are set all the same.
  EXPECT_EQ(kBlack, At(8, 8));
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(static_cast<DWORD>(TRUE), v);
  dev_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), v);
  dev_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), v);

  // Once the flag is set, the same call draws the plane and the red quadrant appears.
  p->m_Flags |= D3DPLANE_AUTODRAW;
  BeginFrame();
  D3D_DrawPlanes();
  EndFrame();
  EXPECT_EQ(kRed, At(8, 8));
  p->Release();
}

}  // namespace

namespace {

// Names as textures keep them: a null name is the empty name, and a named plane keeps its name
// when it loads a picture.
TEST_F(PlaneTest, NamesAreCopiedAndANullNameIsEmpty) {
  D3DPlane* p = new D3DPlane();
  char buffer[64] = "untouched";
  // With no name set, GetName returns nullptr and leaves the caller's buffer as it was.
  EXPECT_EQ(nullptr, p->GetName(buffer)) << "no name yet";
  EXPECT_STREQ(buffer, "untouched");
  char name[] = "story back";
  ASSERT_EQ(S_OK, p->SetName(name));
  // Changing the caller's array after SetName leaves the stored name unchanged, which shows that
  // SetName copied it.
  name[0] = 'S';
  EXPECT_STREQ(p->GetName(buffer), "story back");
  EXPECT_STREQ(buffer, "story back");
  ASSERT_EQ(S_OK, p->SetName(nullptr));
  // After SetName(nullptr), GetName gives an empty string rather than nullptr.
  ASSERT_NE(nullptr, p->GetName(nullptr));
  EXPECT_STREQ(p->GetName(nullptr), "");
  p->Release();
}

// The plane section of the resource report: a surface plane, a vertex plane and an empty one,
// each on its line in list order.
TEST_F(PlaneTest, ResourceReportListsThePlanes) {
  GameFolder folder;
  D3DPlane* surface = nullptr;
  ASSERT_EQ(S_OK, D3D_CreatePlaneSurface(100, 50, &surface, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT));
  surface->SetName("shot");
  TLVertex v[4];
  D3DPlane* strip = nullptr;
  ASSERT_EQ(S_OK, D3D_CreatePlaneStrip(v, 4, &strip, 0, D3DPOOL_SYSTEMMEM));
  D3DPlane* empty = new D3DPlane();
  // The extra reference makes the empty plane's line show a count of 2, and it is balanced by the
  // second Release below.
  empty->AddRef();
  // Mask 8 selects only the plane section of the report.
  D3D_DumpResources(8);
  char lines[3][128];
  // The expected line prints the pointer as %08x of its low 32 bits, the same text the report is
  // checked against.
  snprintf(lines[0], sizeof lines[0], "%08x     1    100 x   50   DEFAULT       X8R8G8B8            shot\r\n",
           (unsigned)(uintptr_t)surface);
  snprintf(lines[1], sizeof lines[1], "%08x     1         4 FVF   SYSTEM        ->00000000          (no name)\r\n",
           (unsigned)(uintptr_t)strip);
  snprintf(lines[2], sizeof lines[2], "%08x     2   Empty plane.\r\n", (unsigned)(uintptr_t)empty);
  const std::string want = std::string("\nPlane Count: 3\r\n") +
                           "Ptr        Ref          Size   Pool          Format              Name\r\n" +
                           std::string(91, '-') + "\r\n" + lines[0] + lines[1] + lines[2];
  const std::string log = folder.Log();
  EXPECT_NE(log.find(want), std::string::npos) << log;
  EXPECT_EQ(log.find("Texture Count"), std::string::npos) << "mask 8 reports the planes only";
  empty->Release();
  empty->Release();
  strip->Release();
  surface->Release();
}

// A sheet of 120 x 240 pixels: loaded whole into a plane it shows every frame in its place; a
// plane over one frame's rectangle (made over the texture, or set on a loaded plane) shows that
// frame's colour up to its edges and none of a neighbour's.
TEST_F(PlaneTest, FramesOfASheetWhoseSidesAreNotPowersOfTwoShowTheirOwnTexels) {
  GameFolder folder;
  const FrameSheet sheet;
  folder.Write("bmp/sheet.png", sheet.Png());
  const std::string path = folder.Game("bmp/sheet.png");
  D3DPlane* whole = nullptr;
  // The loaded plane keeps the sheet's own width and height, not sizes rounded up to powers of
  // two.
  ASSERT_EQ(S_OK, D3D_CreatePlaneFromFile(path.c_str(), &whole, TRUE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED));
  EXPECT_EQ(sheet.Width(), whole->m_Width);
  EXPECT_EQ(sheet.Height(), whole->m_Height);
  whole->SetFilter(D3DTEXF_POINT);
  BeginFrame();
  ASSERT_EQ(S_OK, whole->Draw());
  EndFrame();
  // Drawn whole at the origin, every frame's rectangle must show that frame alone.
  for (uint32_t i = 0; i < sheet.Count(); ++i)
    EXPECT_TRUE(ShowsOnlyFrame(sheet, pixels_, (int)width_, sheet.Left(i), sheet.Top(i), sheet.Right(i),
                               sheet.Bottom(i), i));
  for (uint32_t i = 0; i < sheet.Count(); ++i) {
    SCOPED_TRACE(i);
    const RECT source{sheet.Left(i), sheet.Top(i), sheet.Right(i), sheet.Bottom(i)};
    // Over the texture, moved to (300, 200); and the loaded plane cut to the frame, in place.
    D3DPlane* cut = nullptr;
    // One plane is cut over the texture for this frame's rectangle and moved to (300, 200).
    ASSERT_EQ(S_OK, D3D_CreatePlaneFromTextureRect(whole->GetTexture(), &cut, &source, 0, D3DPOOL_MANAGED));
    cut->SetFilter(D3DTEXF_POINT);
    cut->SetPosition(300.0f, 200.0f);
    // The whole plane is narrowed to the same rectangle but drawn in place at the origin.
    ASSERT_EQ(S_OK, whole->SetTextureRect(&source, 0, D3DPOOL_MANAGED));
    BeginFrame();
    ASSERT_EQ(S_OK, cut->Draw());
    ASSERT_EQ(S_OK, whole->Draw());
    EndFrame();
    // A frame covers 40 x 48 pixels, so the cut plane spans 300..340 by 200..248, and the narrowed
    // one spans 0..40 by 0..48.
    EXPECT_TRUE(ShowsOnlyFrame(sheet, pixels_, (int)width_, 300, 200, 340, 248, i));
    EXPECT_TRUE(ShowsOnlyFrame(sheet, pixels_, (int)width_, 0, 0, 40, 48, i));
    cut->Release();
  }
  whole->Release();
}

}  // namespace
