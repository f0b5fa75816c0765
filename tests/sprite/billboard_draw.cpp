// Billboard drawing on the headless device, read back pixel by pixel: screen and camera-facing
// billboards in place, every frame of a sheet whose sides are not powers of two from its own
// texels, blend levels 0 to 5 against a known background, the glow copy, mirroring,
// vertex fog, translucent entries drawn far to near, the device state left behind, vertex
// depths with fixed depth and bias, frames with more vertices than 16-bit indices reach, and
// the batching of parts (overlapping parts keep their order, whatever joins a batch).
// Colour channels are compared with a tolerance of 3 (of 255): the blend arithmetic of the
// renderer rounds differently from the hand-worked values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "billboard_test_env.h"
#include "platform/d3d9/d3d9.h"
#include "sprite/bbdraw.h"
#include "sprite/billboard.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "support/frame_sheet.h"

using namespace bbtest;
using namespace spritetest;

namespace {

constexpr uint32_t kBackground = 0xFF404040;

class DrawTest : public BillboardEnv {
 protected:
  DrawTest() : BillboardEnv(true) {}
  void SetUp() override {
    BillboardEnv::SetUp();
    if (HasFatalFailure()) return;
    folder_->Write("sprite/green.png", SolidPng(32, 32, 0xFF406020));
    folder_->Write("sprite/red.png", SolidPng(32, 32, 0x80FF0000));
    // Left half red, right half blue.
    std::vector<uint32_t> halves(32 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) halves[(size_t)y * 32 + x] = x < 16 ? 0xFFFF0000u : 0xFF0000FFu;
    folder_->Write("sprite/halves.png", BuildPng(32, 32, halves, PngKind::kRgb));
    // Orthographic camera down +z: one world unit is 48 pixels, so 3-D pages show at their
    // pixel size around the projected position.
    D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    g_D3DApplication->SetCamera(&eye, &at, &up);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 800.0f / 48, 600.0f / 48, 1, 100);
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &ortho);
  }
  // A sprite of one 32x32 part on page 0 at offset (-16, -32) of the picture, with blend level.
  void Sprite(const char* file, const char* magic, const char* picture, int level) {
    SpriteFileData d;
    d.version = SpriteFile_MagicVersion(magic, &d.is3D);
    d.pageCount = 1;
    d.textures = {{picture, level}};
    if (d.version > 0) d.points = {{}};
    d.parts = {Part(0, 0, 0, 0, 32, 32, -16, -32)};
    d.animes = {Anime("show", "P0")};
    WriteSpriteFile(file, d);
  }
  Billboard* Make(const char* name, uint32_t flags = 0xFFFFFFFFu) {
    Billboard* b = Billboard::LoadOrDelete(new Billboard(), name, flags);
    if (b) b->SetAnime("show", 0xFFFFFFFFu, 0);
    return b;
  }
  void Draw(uint32_t mask = BB_LEVELS_ALL, int32_t renderNo = 0) {
    DrawWith([&] { return BBControl_Body::Instance()->DrawAll(mask, renderNo); });
  }
  // Clears, draws through `draw` inside a scene and reads the back buffer.
  template <typename DrawFn>
  void DrawWith(DrawFn draw) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    dev_->BeginScene();
    drawn_ = draw();
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    pixels_.resize((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, pixels_.data(), &w, &h);
    width_ = w;
  }
  uint32_t At(int x, int y) const { return pixels_[(size_t)y * width_ + x]; }
  // Every pixel of the rectangle (inclusive) within the tolerance of the colour.
  void ExpectRect(int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ASSERT_TRUE(Near(At(x, y), colour)) << x << "," << y << ": " << std::hex << At(x, y);
  }
  static bool Near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs((int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF)) > 3) return false;
    return true;
  }
  std::vector<uint32_t> pixels_;
  UINT width_ = 0;
  bool drawn_ = false;
};

}  // namespace

TEST_F(DrawTest, ScreenAndFacingBillboardsShowInPlace) {
  Sprite("flat.qja", "QJA4", "green.png", 0);
  Sprite("tall.qjx", "QJX4", "green.png", 0);
  Billboard* flat = Make("flat");
  Billboard* tall = Make("tall");
  ASSERT_TRUE(flat && tall);
  flat->SetClientPosition(D3DXVECTOR3(200, 200, 0.5f));
  tall->SetRenderPosition(D3DXVECTOR3(0, 0, 0));  // the centre of the client
  Draw();
  ASSERT_TRUE(drawn_);
  // The 2-D page: x 184..215, y 168..199.
  ExpectRect(184, 168, 215, 199, 0xFF406020);
  EXPECT_TRUE(Near(At(183, 180), kBackground));
  EXPECT_TRUE(Near(At(216, 180), kBackground));
  EXPECT_TRUE(Near(At(200, 200), kBackground));
  // The 3-D page above its position: x 384..415, y 268..299 (edges left out).
  ExpectRect(385, 269, 414, 298, 0xFF406020);
  EXPECT_TRUE(Near(At(400, 302), kBackground));
  EXPECT_TRUE(Near(At(400, 265), kBackground));
  // Render numbers: 0 draws every billboard; any other number only the billboards that carry
  // it, whether it is given to the collection or to the drawing of the collected entries. A
  // collection that finds nothing leaves nothing to draw (the drawing answers false).
  tall->SetRenderNo(7);
  BBControl_Body* body = BBControl_Body::Instance();
  struct Case {
    const char* name;
    int32_t prepare, draw;
    bool flatShown, tallShown, answer;
  } cases[] = {
      {"all", 0, 0, true, true, true},
      {"collect 7", 7, 0, false, true, true},
      {"collect 3", 3, 0, false, false, false},
      {"collect all, draw 7", 0, 7, false, true, true},
      {"collect all, draw 3", 0, 3, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawWith([&] { return body->PrepareDraw(c.prepare) && body->DrawPrepared(BB_LEVELS_ALL, c.draw); });
    EXPECT_EQ(drawn_, c.answer);
    EXPECT_TRUE(Near(At(200, 180), c.flatShown ? 0xFF406020 : kBackground));
    EXPECT_TRUE(Near(At(400, 280), c.tallShown ? 0xFF406020 : kBackground));
  }
  Draw(BB_LEVELS_ALL, 7);  // DrawAll with a render number collects by it
  EXPECT_TRUE(Near(At(200, 180), kBackground));
  EXPECT_TRUE(Near(At(400, 280), 0xFF406020));
  // Invisible billboards are left out.
  flat->SetFlag0(false);
  Draw();
  EXPECT_TRUE(Near(At(200, 180), kBackground));
  EXPECT_TRUE(Near(At(400, 280), 0xFF406020));
  flat->Delete();
  tall->Delete();
}

// A 120 x 240 sheet of 15 frames, one page each, shown by 2-D billboards and by camera-facing
// ones at their pixel size: each shows its frame's colour up to the frame's edges (the facing
// ones but for their outermost pixels, where the 3-D placement rounds), none of a neighbour's.
TEST_F(DrawTest, EveryFrameOfASheetWhoseSidesAreNotPowersOfTwoShowsItsOwnTexels) {
  const FrameSheet sheet;
  folder_->Write("sprite/sheet.png", sheet.Png());
  for (const char* magic : {"QJA4", "QJX4"}) {
    SCOPED_TRACE(magic);
    SpriteFileData d;
    d.version = SpriteFile_MagicVersion(magic, &d.is3D);
    d.pageCount = (int)sheet.Count();
    d.textures = {{"sheet.png", 0}};
    d.points.assign(sheet.Count(), {});
    for (uint32_t i = 0; i < sheet.Count(); ++i) {
      d.parts.push_back(Part(0, (int)i, sheet.Left(i), sheet.Top(i), 40, 48, -20, -48));
      d.animes.push_back(Anime("f" + std::to_string(i), "P" + std::to_string(i)));
    }
    const std::string file = d.is3D ? "sheet.qjx" : "sheet.qja";
    WriteSpriteFile(file, d);
    // Five to a row, their feet at (100 + 120 column, 100 + 100 row) on the screen.
    std::vector<Billboard*> shown;
    for (uint32_t i = 0; i < sheet.Count(); ++i) {
      Billboard* b = Billboard::LoadOrDelete(new Billboard(), file.c_str(), 0xFFFFFFFFu);
      ASSERT_NE(b, nullptr);
      ASSERT_TRUE(b->SetAnime(("f" + std::to_string(i)).c_str(), 0xFFFFFFFFu, 0));
      const float x = 100.0f + 120.0f * (float)(i % 5), y = 100.0f + 100.0f * (float)(i / 5);
      if (d.is3D)
        b->SetRenderPosition(D3DXVECTOR3((x - 400.0f) / 48.0f, (300.0f - y) / 48.0f, 0));
      else
        b->SetClientPosition(D3DXVECTOR3(x, y, 0.5f));
      shown.push_back(b);
    }
    Draw();
    ASSERT_TRUE(drawn_);
    const int edge = d.is3D ? 1 : 0;
    for (uint32_t i = 0; i < sheet.Count(); ++i) {
      const int x = 100 + 120 * (int)(i % 5), y = 100 + 100 * (int)(i / 5);
      EXPECT_TRUE(ShowsOnlyFrame(sheet, pixels_, (int)width_, x - 20 + edge, y - 48 + edge, x + 20 - edge, y - edge, i));
    }
    for (Billboard* b : shown) b->Delete();
  }
}

TEST_F(DrawTest, BlendLevels) {
  // Source (255, 0, 0) at alpha 128 over the background (64, 64, 64).
  struct Case {
    int level;
    int mode;
    uint32_t mask;
    uint32_t expected;
  } cases[] = {
      {0, 0, 0x01, 0xFFA02020},  // alpha blend: 255 a + 64 (1 - a)
      {1, 0, 0x02, 0xFFA02020},
      {2, 0, 0x04, 0xFFC04040},  // added: 128 + 64
      {3, 0, 0x08, 0xFF004040},  // darkened by the source colour: 64 (1 - 1)
      {4, 0, 0x10, 0xFFA02020},
      {0, 5, 0x01, 0xFFBF0000},  // source times the inverted picture: 255 (1 - 0.25)
      {4, 2, 0x10, 0xFFC04040},  // blend mode 2 draws every level added
      {2, 0, 0x3B, kBackground},  // a pass without the level draws nothing of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " mode " << c.mode);
    std::string file = "lvl" + std::to_string(c.level) + ".qja";
    Sprite(file.c_str(), "QJA4", "red.png", c.level);
    Billboard* b = Make(file.c_str());
    ASSERT_NE(b, nullptr);
    b->SetBlendMode(c.mode);
    b->SetClientPosition(D3DXVECTOR3(400, 300, 0.5f));
    Draw(c.mask);
    ExpectRect(386, 270, 413, 297, c.expected);
    b->Delete();
  }
}

TEST_F(DrawTest, GlowCopyAddsHalfAlphaAndMirroringSwapsSides) {
  Sprite("green.qja", "QJA4", "green.png", 0);
  Billboard* b = Make("green");
  b->SetClientPosition(D3DXVECTOR3(400, 300, 0.5f));
  b->SetFlag10(true);
  Draw();
  // Plain (64, 96, 32), then the copy added at half alpha: + (32, 48, 16).
  ExpectRect(386, 270, 413, 297, 0xFF609030);
  b->Delete();

  Sprite("halves.qja", "QJA4", "halves.png", 0);
  b = Make("halves");
  b->SetClientPosition(D3DXVECTOR3(400, 300, 0.5f));
  Draw();
  ExpectRect(386, 270, 397, 297, 0xFFFF0000);
  ExpectRect(402, 270, 413, 297, 0xFF0000FF);
  b->SetFlag2(true);
  Draw();
  ExpectRect(386, 270, 397, 297, 0xFF0000FF);
  ExpectRect(402, 270, 413, 297, 0xFFFF0000);
  b->Delete();
}

TEST_F(DrawTest, VertexFogInTheSpecularAlpha) {
  Sprite("tall.qjx", "QJX4", "green.png", 0);
  Billboard* b = Make("tall");
  // A perspective camera: the billboard 10 units in front; fog from 5 to 15 gives half fog.
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 1, 100);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &proj);
  float start = 5, end = 15;
  DWORD s, e;
  std::memcpy(&s, &start, 4);
  std::memcpy(&e, &end, 4);
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev_->SetRenderState(D3DRS_FOGSTART, s);
  dev_->SetRenderState(D3DRS_FOGEND, e);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
  Draw();
  // f = (15 - 10) / 10 x 255 = 127: half texture, half fog colour.
  uint32_t c = At(400, 290);
  EXPECT_TRUE(Near(c, 0xFFA0AF8F)) << std::hex << c;
  dev_->SetRenderState(D3DRS_FOGENABLE, FALSE);
  b->Delete();
}

TEST_F(DrawTest, TranslucentEntriesAreDrawnFarToNear) {
  Sprite("near.qjx", "QJX4", "red.png", 1);
  Sprite("far.qjx", "QJX4", "green.png", 1);
  Billboard* nearB = Make("near");
  Billboard* farB = Make("far");
  nearB->SetRenderPosition(D3DXVECTOR3(0, 0, 0));
  farB->SetRenderPosition(D3DXVECTOR3(0, 0, 20));
  Draw();
  // Far first (opaque green), then near red at half alpha over it: (0.5 x 255 + 0.5 x 64,
  // 0.5 x 96, 0.5 x 32). Near first would hide the far one behind the depth test.
  uint32_t c = At(400, 285);
  EXPECT_TRUE(Near(c, 0xFFA03010)) << std::hex << c;
  BBDrawBatch& batch = BBControl_Body::Instance()->DrawBatch();
  ASSERT_EQ(batch.sortList.size(), 2u);
  EXPECT_EQ(batch.sortList[0]->billboard, farB);
  EXPECT_GT(batch.sortList[0]->sortKey, batch.sortList[1]->sortKey);
  nearB->Delete();
  farB->Delete();
}

TEST_F(DrawTest, DeviceStateAfterDrawing) {
  Sprite("tall.qjx", "QJX4", "green.png", 0);
  Billboard* b = Make("tall");
  IDirect3DVertexBuffer9* vb = nullptr;
  dev_->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr);
  dev_->SetStreamSource(0, vb, 0, 12);
  dev_->SetFVF(D3DFVF_XYZ);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  dev_->SetRenderState(D3DRS_ALPHAREF, 77);
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 1, 2, 3);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  Draw();
  ASSERT_TRUE(drawn_);
  DWORD v = 0;
  // The last level selected was 0: the saved blend states stay as they were.
  dev_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, (DWORD)D3DBLEND_ONE);
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, (DWORD)D3DCULL_CW);
  dev_->GetRenderState(D3DRS_ALPHAREF, &v);
  EXPECT_EQ(v, 77u);
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, (DWORD)TRUE);
  dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, (DWORD)D3DTOP_DISABLE);
  D3DXMATRIX w;
  dev_->GetTransform(D3DTS_WORLD, &w);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(w, identity);
  IDirect3DVertexBuffer9* now = nullptr;
  UINT offset = 9, stride = 0;
  dev_->GetStreamSource(0, &now, &offset, &stride);
  EXPECT_EQ(now, vb);
  EXPECT_EQ(stride, 12u);
  if (now) now->Release();
  dev_->GetFVF(&v);
  EXPECT_EQ(v, (DWORD)D3DFVF_XYZ);
  IDirect3DBaseTexture9* t = nullptr;
  dev_->GetTexture(0, &t);
  EXPECT_EQ(t, nullptr);
  // A level-2 part last: the draw state's end selects level 0 again.
  Sprite("add.qjx", "QJX4", "green.png", 2);
  Billboard* add = Make("add");
  add->SetRenderPosition(D3DXVECTOR3(5, 0, 0));
  Draw(0x04);
  dev_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, (DWORD)D3DBLEND_SRCALPHA);
  dev_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, (DWORD)D3DBLEND_INVSRCALPHA);
  // A billboard registered between preparing and drawing: nothing is drawn.
  BBControl_Body* m = BBControl_Body::Instance();
  ASSERT_TRUE(m->PrepareDraw(0));
  Billboard* late = Make("tall");
  EXPECT_FALSE(m->DrawPrepared(BB_LEVELS_ALL, 0));
  ASSERT_TRUE(m->PrepareDraw(0));
  EXPECT_TRUE(m->DrawPrepared(0, 0));
  dev_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
  for (Billboard* x : {b, add, late}) x->Delete();
}

// The references held on the device's texture are logged when they change, but a count that
// keeps alternating (a texture of the scene, then none, pass after pass) stops after eight lines
// with one that says so; the other kinds keep their own count.
TEST_F(DrawTest, AlternatingReferenceCountsStopFillingTheLog) {
  Sprite("tall.qjx", "QJX4", "green.png", 0);
  Billboard* b = Make("tall");
  IDirect3DTexture9* scene = nullptr;
  ASSERT_EQ(D3D_OK, dev_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &scene, nullptr));
  NewLog();
  for (int pass = 0; pass < 40; ++pass) {
    dev_->SetTexture(0, pass % 2 ? nullptr : scene);
    Draw();
  }
  dev_->SetTexture(0, nullptr);
  const std::string log = NewLog();
  auto count = [&log](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("texture: refer change "), 8u) << log;
  EXPECT_EQ(count("texture: refer change -1"), 4u) << log;
  EXPECT_EQ(count("texture: refer changes go on; further changes are not logged"), 1u) << log;
  EXPECT_LE(count("vertex:  refer change "), 2u) << log;
  scene->Release();
  b->Delete();
}

TEST_F(DrawTest, FixedDepthAndBiasFlattenTheCorners) {
  Sprite("tall.qjx", "QJX4", "red.png", 1);  // level 1: biased by default
  Billboard* b = Make("tall");
  b->SetRotation(D3DXVECTOR3(0.6f, 0.4f, 0));  // corners at several depths
  b->SetDepth(0.0002f);
  BBControl_Body* m = BBControl_Body::Instance();
  ASSERT_TRUE(m->PrepareDraw(0));
  BBDrawBatch& batch = m->DrawBatch();
  ASSERT_EQ(batch.sortList.size(), 1u);
  EXPECT_EQ(batch.sortList[0]->kind, BB_DRAW_PROJECTED_QUADS);
  EXPECT_EQ(batch.sortList[0]->depth, 0.0002f);
  void* p = nullptr;
  ASSERT_EQ(batch.screenVertices.GetResource()->Lock(0, 0, &p, D3DLOCK_READONLY), S_OK);
  const BBScreenVertex* v = static_cast<const BBScreenVertex*>(p);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].z, 0.0f) << k;  // 0.0002 - 0.00049 clamped to 0
    EXPECT_EQ(v[k].rhw, 1.0f);
  }
  batch.screenVertices.GetResource()->Unlock();
  b->SetDepthBias(1, 2.0f);
  ASSERT_TRUE(m->PrepareDraw(0));
  ASSERT_EQ(batch.screenVertices.GetResource()->Lock(0, 0, &p, D3DLOCK_READONLY), S_OK);
  v = static_cast<const BBScreenVertex*>(p);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k].z, 1.0f) << k;
  batch.screenVertices.GetResource()->Unlock();
  b->Delete();
}

TEST_F(DrawTest, FramesBeyondSixteenBitIndicesDrawWhole) {
  // One page of 17000 parts (68000 vertices): all out of sight but the last.
  SpriteFileData d;
  d.version = 3;  // the script text right after the section table, within 16-bit reach
  d.is3D = false;
  d.pageCount = 1;
  d.textures = {{"green.png", 0}};
  d.points = {{}};
  for (int i = 0; i < 16999; ++i) d.parts.push_back(Part(0, 0, 0, 0, 4, 4, -3000, -3000));
  d.parts.push_back(Part(0, 0, 0, 0, 32, 32, -16, -32));
  d.animes = {Anime("show", "P0")};
  WriteSpriteFile("many.qja", d);
  Billboard* b = Make("many");
  ASSERT_NE(b, nullptr);
  b->SetClientPosition(D3DXVECTOR3(400, 300, 0.5f));
  Draw();
  EXPECT_GT(BBControl_Body::Instance()->DrawBatch().screenVertices.GetUsedCount(), 65536);
  ExpectRect(386, 270, 413, 297, 0xFF406020);
  b->Delete();
}

TEST_F(DrawTest, BatchedPartsGiveThePictureOfDrawingThemOneByOne) {
  // Two parts a sprite: red at half alpha blended (level 1), then green added (level 2). Three
  // sprites at one depth, drawn in the order made: the first and the third overlap by 16
  // pixels, the second stands apart. The first two sprites' parts can be drawn two by two;
  // the third's must come after the first's whole.
  SpriteFileData d;
  d.version = SpriteFile_MagicVersion("QJA4", &d.is3D);
  d.pageCount = 1;
  d.textures = {{"red.png", 1}, {"green.png", 2}};
  d.points = {{}};
  d.parts = {Part(0, 0, 0, 0, 32, 32, -16, -32), Part(1, 0, 0, 0, 32, 32, -16, -32)};
  d.animes = {Anime("show", "P0")};
  WriteSpriteFile("pair.qja", d);
  Billboard* first = Make("pair");
  Billboard* apart = Make("pair");
  Billboard* third = Make("pair");
  ASSERT_TRUE(first && apart && third);
  first->SetClientPosition(D3DXVECTOR3(200, 200, 0.5f));
  apart->SetClientPosition(D3DXVECTOR3(300, 200, 0.5f));
  third->SetClientPosition(D3DXVECTOR3(216, 200, 0.5f));
  Draw();
  ASSERT_TRUE(drawn_);
  // One sprite: 255 a + 64 (1 - a) = (160, 32, 32), then + (64, 96, 32) = (224, 128, 64).
  ExpectRect(185, 169, 199, 198, 0xFFE08040);
  ExpectRect(217, 169, 231, 198, 0xFFE08040);
  ExpectRect(285, 169, 315, 198, 0xFFE08040);
  // Both, in order: over (224, 128, 64) the red gives (240, 64, 32), the green (255, 160, 64).
  ExpectRect(201, 169, 215, 198, 0xFFFFA040);
  first->Delete();
  apart->Delete();
  third->Delete();
}

namespace {

BBBatchInput Placed(uint32_t state, float x, float y, float w = 10, float h = 10, uint32_t vertex = 0) {
  BBBatchInput in{state, vertex, vertex + 4, {}};
  in.bounds = BBPartBounds{true, x, y, x + w, y + h};
  return in;
}

BBBatchInput Anywhere(uint32_t state, uint32_t vertex = 0) { return BBBatchInput{state, vertex, vertex + 4, {}}; }

// The batches as the draw order they give: one string of "state:draw" per batch.
std::vector<std::string> Batches(const std::vector<BBBatchInput>& in) {
  std::vector<BBBatch> batches;
  std::vector<uint32_t> next;
  BB_BatchDraws(in.data(), (uint32_t)in.size(), &batches, &next);
  std::vector<std::string> out;
  for (const BBBatch& b : batches) {
    std::string s = std::to_string(b.state) + ":";
    uint32_t count = 0;
    for (uint32_t i = b.first; i != UINT32_MAX; i = next[i], ++count) s += std::to_string(i) + " ";
    EXPECT_EQ(count, b.count);
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(BatchDraws, DrawsJoinEarlierBatchesOnlyPastDrawsTheyDoNotTouch) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<BBBatchInput> draws;
    V batches;
  } cases[] = {
      {"apart: two batches", {Placed(0, 0, 0), Placed(1, 0, 0), Placed(0, 20, 0), Placed(1, 20, 0)}, V{"0:0 2 ", "1:1 3 "}},
      {"each touching the one before: drawn as they come",
       {Placed(0, 0, 0), Placed(1, 5, 0), Placed(0, 8, 0), Placed(1, 12, 0)},
       V{"0:0 ", "1:1 ", "0:2 ", "1:3 "}},
      {"a touching draw stops the way back", {Placed(0, 0, 0), Placed(1, 50, 0), Placed(0, 55, 0)}, V{"0:0 ", "1:1 ", "0:2 "}},
      {"one of the state joins at once", {Placed(0, 0, 0), Placed(0, 5, 5), Placed(0, 100, 100)}, V{"0:0 1 2 "}},
      {"no known place: nothing moves past it",
       {Placed(0, 0, 0), Anywhere(1), Placed(0, 100, 100), Anywhere(1)},
       V{"0:0 ", "1:1 ", "0:2 ", "1:3 "}},
      {"16-bit indices reach 65536 vertices from a batch's first",
       {Placed(0, 0, 0, 10, 10, 0), Placed(0, 20, 0, 10, 10, 65532), Placed(0, 40, 0, 10, 10, 65533)},
       V{"0:0 1 ", "0:2 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Batches(c.draws), c.batches);
  }
}

TEST(BatchDraws, EveryTwoDrawsThatMayTouchKeepTheirOrder) {
  std::mt19937 random(44);
  for (int round = 0; round < 200; ++round) {
    std::vector<BBBatchInput> in;
    const int count = 1 + (int)(random() % 60);
    for (int i = 0; i < count; ++i) {
      const uint32_t state = random() % 3;
      if (random() % 10 == 0)
        in.push_back(Anywhere(state, (uint32_t)i * 4));
      else
        in.push_back(Placed(state, (float)(random() % 200), (float)(random() % 200), 5 + (float)(random() % 40),
                        5 + (float)(random() % 40), (uint32_t)i * 4));
    }
    std::vector<BBBatch> batches;
    std::vector<uint32_t> next;
    BB_BatchDraws(in.data(), (uint32_t)in.size(), &batches, &next);
    std::vector<int> position(in.size(), -1);
    int drawn = 0;
    for (const BBBatch& b : batches)
      for (uint32_t i = b.first; i != UINT32_MAX; i = next[i]) {
        ASSERT_EQ(position[i], -1) << "drawn twice";
        ASSERT_EQ(in[i].state, b.state);
        position[i] = drawn++;
      }
    ASSERT_EQ(drawn, count);
    for (int i = 0; i < count; ++i)
      for (int j = i + 1; j < count; ++j) {
        const BBPartBounds& a = in[(size_t)i].bounds;
        const BBPartBounds& b = in[(size_t)j].bounds;
        const bool touch = !a.known || !b.known ||
                           (a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom);
        if (touch) {
          ASSERT_LT(position[(size_t)i], position[(size_t)j]) << "round " << round << ": " << i << " " << j;
        }
      }
  }
}
