// The battle UI part table (entries, runs, the shared cell, out-of-range ids) and the quad
// batch (handles kept and rewritten, drawing an empty batch, an untextured batch) with the demo
// HUD pictures: each part of the table drawn at its place shows its own cell's colour.
#include "battleview/objects/battle_part.h"

#include <cstring>
#include <memory>

#include "battle_test_env.h"
#include "support/frame_sheet.h"
#include "battleview/objects/quad_batch.h"

using namespace battletest;

namespace {

struct PartRow {
  int id;
  const char* texture;
  FRECT source;
  D3DXVECTOR2 hotspot;
};

TEST(BattlePart, TableRows) {
  const PartRow rows[] = {
      {1, "btltex03", {0, 0, 24, 24}, {-12, -12}},
      {4, "btltex03", {24, 24, 48, 48}, {-12, -12}},  // second of the run 3-4
      {13, "btltex05", {56, 52, 120, 84}, {-32, -32}},
      {16, "btltex07", {0, 4, 37, 32}, {0, -28}},
      {24, "btltex04", {148, 128, 192, 152}, {-22, -12}},  // centred 44 x 24
      {42, "btltex04", {216, 24, 240, 48}, {-12, -12}},    // end of 37-42: the shared cell
      {36, "btltex04", {216, 24, 240, 48}, {-12, -12}},
      {60, "btltex04", {216, 24, 240, 48}, {-12, -12}},
      {64, "btltex04", {216, 72, 240, 96}, {-12, -12}},
      {95, "btltex08", {144, 72, 168, 96}, {-12, -12}},
      {109, "btltex02", {96, 104, 120, 128}, {-12, -12}},
      {111, "btltex04", {200, 96, 256, 136}, {-28, -36}},
  };
  for (const PartRow& r : rows) {
    const BTLPART* p = GetBattlePart(r.id);
    ASSERT_NE(nullptr, p->texture) << r.id;
    EXPECT_STREQ(r.texture, p->texture) << r.id;
    EXPECT_EQ(r.source.left, p->source.left) << r.id;
    EXPECT_EQ(r.source.top, p->source.top) << r.id;
    EXPECT_EQ(r.source.right, p->source.right) << r.id;
    EXPECT_EQ(r.source.bottom, p->source.bottom) << r.id;
    EXPECT_EQ(r.hotspot, p->hotspot) << r.id;
  }
  // Out of range and 0: the empty entry.
  for (int id : {0, -1, 112, 1000}) {
    const BTLPART* p = GetBattlePart(id);
    EXPECT_EQ(GetBattlePart(0), p) << id;
    EXPECT_EQ(nullptr, p->texture);
    EXPECT_EQ(0.0f, p->source.Width());
    EXPECT_EQ(D3DXVECTOR2(0, 0), p->hotspot);
  }
  // Every other entry has a texture and a positive size.
  for (int id = 1; id < kBattlePartCount; ++id) {
    EXPECT_NE(nullptr, GetBattlePart(id)->texture) << id;
    EXPECT_GT(GetBattlePart(id)->source.Width(), 0.0f) << id;
  }
}

TEST(QuadBatch, HandlesAreKeptAndRewritten) {
  QUADBATCH batch;
  int32_t a = -1, b = -1, c = -1;
  batch.AddQuad(&a);
  batch.AddQuad(&b);
  batch.AddQuad(&c);
  EXPECT_EQ(0, a);
  EXPECT_EQ(2, b);
  EXPECT_EQ(4, c);
  EXPECT_EQ(6, batch.GetTriangleCount());
  EXPECT_EQ(18u, batch.GetVertices().size());
  // A kept handle rewrites its quad in place.
  int32_t three = 3;
  TLVertex* q = batch.AddQuad(&three);
  EXPECT_EQ(3, three);
  EXPECT_EQ(&batch.GetVertices()[9], q);
  EXPECT_EQ(6, batch.GetTriangleCount());
  EXPECT_EQ(&batch.GetVertices()[6], batch.GetQuad(2));
  EXPECT_EQ(nullptr, batch.GetQuad(6));
  EXPECT_EQ(nullptr, batch.GetQuad(-1));
  // After a clear a kept handle makes a new quad instead of writing past the vertices.
  batch.Clear();
  EXPECT_EQ(0, batch.GetTriangleCount());
  batch.AddQuad(&c);
  EXPECT_EQ(0, c);
  EXPECT_EQ(2, batch.GetTriangleCount());
  // No texture: size (1, 1), and an empty batch draws (nothing) without a device.
  D3DXVECTOR2 size;
  batch.GetTextureSize(&size);
  EXPECT_EQ(D3DXVECTOR2(1, 1), size);
  QUADBATCH empty;
  EXPECT_TRUE(empty.Draw());
}

class QuadBatchDraw : public BattleEnv {
 protected:
  QuadBatchDraw() : BattleEnv(true) {}
};

TEST_F(QuadBatchDraw, PartsShowTheirCellsAndAMissingTextureDrawsUntextured) {
  QUADBATCH parts;
  ASSERT_FALSE(parts.SetTexture("btltex04"));
  D3DXVECTOR2 size;
  parts.GetTextureSize(&size);
  EXPECT_EQ(D3DXVECTOR2(256, 256), size);
  // Parts 17 and 111 drawn at (100, 100) and (300, 200), as a HUD element draws a part.
  int32_t handles[2] = {-1, -1};
  const int ids[2] = {17, 111};
  const D3DXVECTOR2 at[2] = {{100, 100}, {300, 200}};
  for (int i = 0; i < 2; ++i) {
    const BTLPART* p = GetBattlePart(ids[i]);
    const D3DXVECTOR2 tl = at[i] + p->hotspot;
    MakePartQuad(parts.AddQuad(&handles[i]), tl, tl + D3DXVECTOR2(p->source.Width(), p->source.Height()),
                 p->source.left, p->source.top, p->source.right, p->source.bottom, 0xFFFFFFFFu, 0.5f, 1.0f, &parts);
  }
  QUADBATCH missing;
  EXPECT_TRUE(missing.SetTexture("nosuchpicture"));
  int32_t h = -1;
  const float source[4] = {0, 0, 10, 10};
  LayoutPartQuad(missing.AddQuad(&h), D3DXVECTOR2(600, 500), source, 0xFFFF0000u, 0.5f, 1.0f, &missing);
  TestBoard* board = new TestBoard(battle_, [&] {
    EXPECT_TRUE(parts.Draw());
    EXPECT_TRUE(missing.Draw());
  });
  ASSERT_TRUE(board->Start());
  Draw();
  EXPECT_TRUE(Area(88, 88, 112, 112, Cell(4, 0, 0, 24, 24)));
  EXPECT_EQ(0u, At(87, 100));
  EXPECT_EQ(0u, At(112, 100));
  // 111: 56 x 40 with its anchor 28 from the left and 36 from the top.
  EXPECT_TRUE(Area(272, 164, 328, 204, Cell(4, 200, 96, 256, 136)));
  EXPECT_EQ(0u, At(271, 180));
  EXPECT_EQ(0u, At(300, 204));
  // Untextured: the quads' own colour.
  EXPECT_TRUE(Area(600, 500, 610, 510, 0xFF0000u));
  board->Release();
}

// The 15 frames of a 120 x 240 sheet laid out by their source rectangles in one batch: each
// shows its frame's colour up to its edges, none of a neighbour's.
TEST_F(QuadBatchDraw, EveryFrameOfASheetWhoseSidesAreNotPowersOfTwoShowsItsOwnTexels) {
  const FrameSheet sheet;
  folder_->Write("bmp/sheet.png", sheet.Png());
  QUADBATCH batch;
  ASSERT_FALSE(batch.SetTexture("sheet"));
  D3DXVECTOR2 size;
  batch.GetTextureSize(&size);
  EXPECT_EQ(D3DXVECTOR2(120, 240), size);
  auto place = [](uint32_t i) { return D3DXVECTOR2(10.0f + 50.0f * (float)(i % 5), 10.0f + 60.0f * (float)(i / 5)); };
  std::vector<int32_t> handles(sheet.Count(), -1);
  for (uint32_t i = 0; i < sheet.Count(); ++i) {
    const float source[4] = {(float)sheet.Left(i), (float)sheet.Top(i), (float)sheet.Right(i), (float)sheet.Bottom(i)};
    LayoutPartQuad(batch.AddQuad(&handles[i]), place(i), source, 0xFFFFFFFFu, 0.5f, 1.0f, &batch);
  }
  TestBoard* board = new TestBoard(battle_, [&] { EXPECT_TRUE(batch.Draw()); });
  ASSERT_TRUE(board->Start());
  Draw();
  for (uint32_t i = 0; i < sheet.Count(); ++i) {
    const D3DXVECTOR2 at = place(i);
    EXPECT_TRUE(ShowsOnlyFrame(sheet, pixels_, (int)width_, (int)at.x, (int)at.y, (int)at.x + 40, (int)at.y + 48, i));
  }
  board->Release();
}

}  // namespace
