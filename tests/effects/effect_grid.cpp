// Effect meshes and grids: buffer holders resized and kept, the grid's cells and shapes, alpha
// gradients, screen-copy texture coordinates and the shatter into flying triangles.
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_grid.h"
#include "effects/framework/effect_mesh_buffer.h"

namespace {

using EffectGridTest = EffectTest;

TEST_F(EffectGridTest, AHolderResizesKeepsAndReleases) {
  EffectVertexHolder holder(kEffectGridFvf, sizeof(EffectGridVertex));
  ASSERT_TRUE(holder.Resize(4, false));
  IDirect3DVertexBuffer9* first = holder.GetBuffer();
  ASSERT_NE(first, nullptr);
  auto* v = static_cast<EffectGridVertex*>(holder.Lock(0, 4, 0));
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 4; ++i) v[i] = EffectGridVertex{(float)i, 0, 0, 0xFF000000u + (uint32_t)i, 0, 0, 0};
  holder.Unlock();
  // The same count leaves the buffer as it is.
  ASSERT_TRUE(holder.Resize(4, true));
  EXPECT_EQ(holder.GetBuffer(), first);
  // A larger one keeps the old contents in front.
  ASSERT_TRUE(holder.Resize(6, true));
  EXPECT_EQ(holder.GetCount(), 6u);
  v = static_cast<EffectGridVertex*>(holder.Lock(0, 0, 0));
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].diffuse, 0xFF000000u + (uint32_t)i);
  holder.Unlock();
  // A lock past the end answers null.
  EXPECT_EQ(holder.Lock(5, 2, 0), nullptr);
  // Count 0 releases it.
  ASSERT_TRUE(holder.Resize(0, true));
  EXPECT_EQ(holder.GetBuffer(), nullptr);
  EXPECT_EQ(holder.GetCount(), 0u);
  EXPECT_EQ(holder.Lock(0, 0, 0), nullptr);
}

TEST_F(EffectGridTest, SixteenBySixteenCellsMake289VerticesAnd1536Indices) {
  CEffectGrid grid(0xFFFFFFFFu, 0);
  ASSERT_TRUE(grid.Create(16, 16));
  EXPECT_EQ(grid.GetVertexCount(), 289u);
  EXPECT_EQ(grid.GetIndexCount(), 1536u);
  const auto* index = static_cast<const uint16_t*>(grid.m_pMesh->m_Indices.Lock(0, 0, 0));
  ASSERT_NE(index, nullptr);
  const uint16_t firstCell[6] = {0, 1, 17, 1, 18, 17};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(index[i], firstCell[i]) << i;
  // The last cell: a = 17 x 15 + 15.
  const uint16_t lastCell[6] = {270, 271, 287, 271, 288, 287};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(index[1530 + i], lastCell[i]) << i;
  grid.m_pMesh->m_Indices.Unlock();
  // No cells, or more vertices than 16-bit indices reach: no grid.
  EXPECT_FALSE(grid.Create(0, 4));
  EXPECT_EQ(grid.m_pMesh, nullptr);
  EXPECT_FALSE(grid.Create(300, 300));
  EXPECT_FALSE(grid.Draw());
}

TEST_F(EffectGridTest, AlphaGradientsAndColoursReachEveryVertex) {
  CEffectGrid grid(0x80FF0000u, 0x01020304u);
  ASSERT_TRUE(grid.MakeDisc(4, 8));
  ASSERT_TRUE(grid.SetAlphaGradient(255, 0));
  std::vector<uint32_t> rowAlpha;
  EffectGridVertex* v = grid.LockVertices(0, 0, 0);
  ASSERT_NE(v, nullptr);
  for (int j = 0; j <= 8; ++j) rowAlpha.push_back(v[j * 5 + 2].diffuse >> 24);
  EXPECT_EQ(v[0].specular, 0x01020304u);
  EXPECT_EQ(v[0].diffuse & 0xFFFFFFu, 0xFF0000u);
  grid.UnlockVertices();
  // 255 + truncate(j / 8 x -255): row 4 is 255 - 127.
  EXPECT_EQ(rowAlpha[0], 255u);
  EXPECT_EQ(rowAlpha[4], 128u);
  EXPECT_EQ(rowAlpha[8], 0u);
  // Out of range ends are clamped; a plain alpha is capped at 255 and kept.
  grid.SetAlphaGradient(0, 1020);
  v = grid.LockVertices(0, 0, 0);
  EXPECT_EQ(v[1 * 5].diffuse >> 24, 127u);  // 1020 / 8
  EXPECT_EQ(v[4 * 5].diffuse >> 24, 255u);
  grid.UnlockVertices();
  grid.SetAlpha(400);
  EXPECT_EQ(grid.m_Color, 0xFFFF0000u);
  grid.SetColor(0x2000FF00u);
  v = grid.LockVertices(0, 0, 0);
  EXPECT_EQ(v[44].diffuse, 0x2000FF00u);
  grid.UnlockVertices();
}

TEST_F(EffectGridTest, TheShapesLieWhereTheirFormulasPutThem) {
  CEffectGrid grid(0xFFFFFFFFu, 0);
  // A funnel: the top edge (row 0) at height 1 and the inner radius, from -Z round.
  ASSERT_TRUE(grid.MakeFunnel(4, 2, 0.5f, 2.0f));
  EffectGridVertex* v = grid.LockVertices(0, 0, 0);
  EXPECT_NEAR(v[0].x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v[0].y, 1.0f);
  EXPECT_FLOAT_EQ(v[0].z, -0.5f);
  EXPECT_FLOAT_EQ(v[1].x, 0.5f);  // a quarter round: +X
  EXPECT_FLOAT_EQ(v[5 + 0].z, -1.25f);  // the middle row halfway out and down
  EXPECT_FLOAT_EQ(v[5 + 0].y, 0.5f);
  EXPECT_FLOAT_EQ(v[10 + 2].z, 2.0f);  // the bottom edge, half round
  EXPECT_FLOAT_EQ(v[10 + 2].y, 0.0f);
  EXPECT_FLOAT_EQ(v[10 + 2].u, 0.5f);
  EXPECT_FLOAT_EQ(v[10 + 2].v, 1.0f);
  grid.UnlockVertices();
  // The upper half of a sphere: from the pole down to the equator, texture v over the band.
  // Below the pole the ring radius cos(phi) is negative: the rings run round mirrored, so
  // column 0 of the equator stands at +Z.
  ASSERT_TRUE(grid.MakeSphereBand(16, 16, 0, 8));
  v = grid.LockVertices(0, 0, 0);
  EXPECT_FLOAT_EQ(v[0].y, 1.0f);
  EXPECT_NEAR(v[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(v[8 * 17].y, 0.0f, 1e-6f);
  EXPECT_NEAR(v[8 * 17].z, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(v[8 * 17].v, 1.0f);
  EXPECT_FLOAT_EQ(v[4 * 17].v, 0.5f);
  grid.UnlockVertices();
  // A disc: the rim at radius 1, textured across its square.
  ASSERT_TRUE(grid.MakeDisc(4, 1));
  v = grid.LockVertices(0, 0, 0);
  EXPECT_FLOAT_EQ(v[5 + 0].x, 1.0f);
  EXPECT_FLOAT_EQ(v[5 + 0].u, 1.0f);
  EXPECT_FLOAT_EQ(v[5 + 0].v, 0.5f);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
  grid.UnlockVertices();
}

TEST_F(EffectGridTest, AVertexOnTheScreensTopLeftCornerSamplesTheCopyAtHalfATexel) {
  CD3DXInfo* info = CD3DXInfo::Instance();
  info->Capture();  // the frame's snapshot
  // The world point under the screen's top-left corner, halfway into the depth range.
  D3DXMATRIX inverse;
  ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &info->GetViewProjection()), nullptr);
  D3DXVECTOR3 corner;
  const D3DXVECTOR3 clip(-1.0f, 1.0f, 0.5f);
  D3DXVec3TransformCoord(&corner, &clip, &inverse);

  CEffectGrid grid(0xFFFFFFFFu, 0);
  ASSERT_TRUE(grid.MakeDisc(2, 1));
  EffectGridVertex* v = grid.LockVertices(0, 0, 0);
  v[0].x = corner.x, v[0].y = corner.y, v[0].z = corner.z;
  grid.UnlockVertices();
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  ASSERT_TRUE(grid.ProjectTexture(identity, 1024.0f, 512.0f));
  v = grid.LockVertices(0, 0, 0);
  EXPECT_NEAR(v[0].u, 0.5f / 1024.0f, 1e-5f);
  EXPECT_NEAR(v[0].v, 0.5f / 512.0f, 1e-5f);
  grid.UnlockVertices();
}

TEST_F(EffectGridTest, AShatteredGridFliesApartAsTriangles) {
  CEffectGrid grid(0xC0FF8040u, 0);
  ASSERT_TRUE(grid.MakeDisc(4, 2));
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 0.0f, 1.0f, 4.0f);
  ASSERT_TRUE(grid.Shatter("circle_02", 1.0f, 3.0f, kEffectLayerAdd, &world, nullptr));
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->SpriteCount(), 16u);  // 4 x 2 cells, two triangles each
  const D3DXVECTOR3 middle(0.0f, 1.0f, 4.0f);
  for (size_t i = 0; i < batch->SlotCount(); ++i) {
    auto* t = dynamic_cast<CTriangleSprite*>(batch->SpriteAt(i));
    ASSERT_NE(t, nullptr);
    // Corners about the triangle's centre, which lies on the placed disc.
    const D3DXVECTOR3 sum = t->m_Corners[0] + t->m_Corners[1] + t->m_Corners[2];
    EXPECT_NEAR(D3DXVec3Length(&sum), 0.0f, 1e-5f);
    EXPECT_NEAR(t->m_Init.position.y, 1.0f, 1e-6f);
    EXPECT_EQ(t->m_CornerColors[0], 0xC0FF8040u);
    EXPECT_GE(t->m_Lifetime, 0.7f);
    EXPECT_LE(t->m_Lifetime, 1.3f);
    // Flying out from the middle at 0.7 .. 1.3 x the speed.
    D3DXVECTOR3 out = t->m_Init.position - middle;
    const float speed = D3DXVec3Length(&t->m_PositionTrack.p1);
    EXPECT_GE(speed, 0.7f * 3.0f);
    EXPECT_LE(speed, 1.3f * 3.0f);
    EXPECT_GT(D3DXVec3Dot(&out, &t->m_PositionTrack.p1), 0.0f);
  }
  // The grid is as it was.
  EXPECT_EQ(grid.GetIndexCount(), 48u);
  EXPECT_EQ(grid.GetVertexCount(), 15u);
}

}  // namespace
