// Sprite batches and effect sprites: draws counted by the device (runs of one texture, at most
// 256 quads), the sprites' lifetimes and new bits, their vertices, and the trail sprite's copies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_table.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class SpriteBatchTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(D3D_CreateTexture(&a_, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
    ASSERT_EQ(D3D_CreateTexture(&b_, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  }
  void TearDown() override {
    EffectTest::TearDown();
    if (a_) a_->Release();
    if (b_) b_->Release();
  }
  // A camera-facing sprite at the camera's target, holding a reference to the texture.
  CEffectSprite* Billboard(D3DTexture* texture, int32_t layer, const D3DXVECTOR3& at = D3DXVECTOR3(0.0f, 0.5f, 2.0f)) {
    auto* s = new CEffectSprite(MakeSpriteDesc(at, D3DXVECTOR2(0.1f, 0.1f), 0.0f, 0xFFFFFFFFu, FullTextureRect()), 10.0f,
                                layer);
    if (texture) texture->AddRef();
    s->m_pTexture = texture;
    return s;
  }
  // One frame that takes the snapshot (a control task keeps the list from being empty).
  void Snapshot() {
    struct Keep : CEffectTask {
      Keep() : CEffectTask(kEffectLayerControl) {}
      bool Update(float) override { return false; }
    };
    new Keep();
    EffectsFrame(kStep);
  }
  D3DTexture* a_ = nullptr;
  D3DTexture* b_ = nullptr;
};

TEST_F(SpriteBatchTest, ThreeHundredSpritesOfOneTextureDrawInRunsOf256Quads) {
  struct Case {
    int sprites;
    UINT draws, primitives;
  };
  for (const Case& c : {Case{1, 1, 2}, Case{256, 1, 512}, Case{257, 2, 514}, Case{300, 2, 600}}) {
    ResetEffectTasks();
    for (int i = 0; i < c.sprites; ++i) AddSprite(Billboard(a_, kEffectLayerAdd));
    const D3D9_DRAWCOUNTS counts = EffectsFrame(kStep);
    EXPECT_EQ(counts.draws, c.draws) << c.sprites << " sprites";
    EXPECT_EQ(counts.primitives, c.primitives) << c.sprites << " sprites";
  }
}

TEST_F(SpriteBatchTest, ATextureChangeOrADepthFlagChangeStartsANewRun) {
  AddSprite(Billboard(a_, kEffectLayerAdd));
  AddSprite(Billboard(b_, kEffectLayerAdd));
  AddSprite(Billboard(a_, kEffectLayerAdd));
  EXPECT_EQ(EffectsFrame(kStep).draws, 3u);

  ResetEffectTasks();
  AddSprite(Billboard(a_, kEffectLayerAdd));
  AddSprite(Billboard(a_, kEffectLayerAdd))->m_DepthTest = 1;
  EXPECT_EQ(EffectsFrame(kStep).draws, 2u);
}

TEST_F(SpriteBatchTest, ASpriteBehindTheCameraWritesNothingAndBreaksNoRun) {
  AddSprite(Billboard(a_, kEffectLayerAdd));
  AddSprite(Billboard(a_, kEffectLayerAdd, D3DXVECTOR3(0.0f, 8.0f, -20.0f)));  // behind the eye (0, 7, -12)
  AddSprite(Billboard(a_, kEffectLayerAdd));
  const D3D9_DRAWCOUNTS counts = EffectsFrame(kStep);
  EXPECT_EQ(counts.draws, 1u);
  EXPECT_EQ(counts.primitives, 4u);
}

TEST_F(SpriteBatchTest, ASpriteOfLifetimeZeroIsNeverDrawnAndTheEmptyBatchEnds) {
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd, 0.0f));
  ASSERT_NE(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
  EXPECT_EQ(EffectsFrame(kStep).draws, 0u);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerAdd), 0);
}

TEST_F(SpriteBatchTest, ASpriteEndsWhenItsLifetimeIsReached) {
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd, 0.05f));
  int frames = 0;
  while (GetEffectSpriteBatch(kEffectLayerAdd) && frames < 100) {
    EffectsFrame(kStep);
    ++frames;
  }
  // Updates at elapsed 0, 1/60, 2/60, 3/60 (= 0.05: over) : alive for three frames.
  EXPECT_EQ(frames, 4);
}

TEST_F(SpriteBatchTest, ASpriteAddedDuringTheDrawIsDrawnFromTheNextFrame) {
  struct Adder : CEffectTask {
    Adder() : CEffectTask(kEffectLayerUnlit) {}  // drawn before layer 2
    bool Update(float) override { return true; }
    bool Draw() override {
      if (!added) AddSprite(EffectTest::ScreenSprite(100, 100, 10, 0xFFFFFFFFu, kEffectLayerAdd));
      added = true;
      return true;
    }
    bool added = false;
  };
  AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd));
  new Adder();
  EXPECT_EQ(EffectsFrame(kStep).primitives, 2u);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd)->SpriteCount(), 2u);
  EXPECT_EQ(EffectsFrame(kStep).primitives, 4u);
}

TEST_F(SpriteBatchTest, TheBatchFollowsTheSlotPolicyOfItsLayer) {
  CEffectSprite* s[3];
  for (CEffectSprite*& p : s) p = AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd, 0.01f));
  CEffectSprite* keep = AddSprite(ScreenSprite(400, 300, 20, 0xFFFFFFFFu, kEffectLayerAdd));
  EXPECT_EQ(keep->m_ListIndex, 3u);
  EffectsFrame(kStep);
  EffectsFrame(kStep);  // the three short ones end, freeing 0, 1, 2 (2 on top)
  EXPECT_EQ(AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerAdd))->m_ListIndex, 2u);
  EXPECT_EQ(AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerAdd))->m_ListIndex, 1u);
  // Layer 1 sprites keep their creation order: always at the end.
  AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay));  // keeps the batch
  for (int i = 0; i < 3; ++i) AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay, 0.01f));
  EffectsFrame(kStep);
  EffectsFrame(kStep);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerOverlay)->SpriteCount(), 1u);
  EXPECT_EQ(AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay))->m_ListIndex, 4u);
  // A sprite of a layer that has no batch is not adopted.
  CEffectSprite* stray = ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerControl);
  EXPECT_EQ(AddSprite(stray), nullptr);
  delete stray;
  EXPECT_EQ(AddSprite(nullptr), nullptr);
}

TEST_F(SpriteBatchTest, PivotAndRotationPlaceTheCorners) {
  struct Case {
    D3DXVECTOR2 pivot;
    float rotation;
    float x[4], y[4];  // (left, top), (right, top), (left, bottom), (right, bottom)
  };
  const Case cases[] = {
      {D3DXVECTOR2(0, 0), 0.0f, {90, 110, 90, 110}, {195, 195, 205, 205}},
      {D3DXVECTOR2(-1, -1), 0.0f, {100, 120, 100, 120}, {200, 200, 210, 210}},
      {D3DXVECTOR2(1, 1), 0.0f, {80, 100, 80, 100}, {190, 190, 200, 200}},
      // A quarter turn: (cx, cy) becomes (-cy, cx).
      {D3DXVECTOR2(0, 0), 1.5707963f, {105, 105, 95, 95}, {190, 210, 190, 210}},
  };
  for (const Case& c : cases) {
    CScreenSprite s(MakeSpriteDesc(D3DXVECTOR3(100, 200, 0.25f), D3DXVECTOR2(10, 5), c.pivot, c.rotation, 0xFF00FF00u,
                                   EffectRect(0.25f, 0.5f, 0.75f, 1.0f)),
                    1.0f, kEffectLayerAdd);
    EffectVertex v[4];
    ASSERT_EQ(s.WriteVertices(v), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(v[i].x, c.x[i], 1e-4f) << "corner " << i << " pivot " << c.pivot.x;
      EXPECT_NEAR(v[i].y, c.y[i], 1e-4f) << "corner " << i << " pivot " << c.pivot.x;
      EXPECT_EQ(v[i].z, 0.25f);
      EXPECT_EQ(v[i].rhw, 1.0f);
      EXPECT_EQ(v[i].diffuse, 0xFF00FF00u);
    }
    EXPECT_EQ(v[0].u, 0.25f);
    EXPECT_EQ(v[0].v, 0.5f);
    EXPECT_EQ(v[3].u, 0.75f);
    EXPECT_EQ(v[3].v, 1.0f);
  }
}

TEST_F(SpriteBatchTest, TheDarkeningLayerPremultipliesItsColours) {
  CScreenSprite dark(MakeSpriteDesc(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(1, 1), 0.0f, 0x80FF0000u, FullTextureRect()), 1.0f,
                     kEffectLayerDarken);
  CScreenSprite add(MakeSpriteDesc(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(1, 1), 0.0f, 0x80FF0000u, FullTextureRect()), 1.0f,
                    kEffectLayerAdd);
  EffectVertex v[4];
  dark.WriteVertices(v);
  EXPECT_EQ(v[0].diffuse, 0x80800000u);
  add.WriteVertices(v);
  EXPECT_EQ(v[0].diffuse, 0x80FF0000u);
}

TEST_F(SpriteBatchTest, ABillboardIsSizedByItsDepthAndFoggedOnTheSceneLayers) {
  Snapshot();
  // At the camera's target, 15.4353 in front of the eye: a world unit spans 724.264 / 15.4353
  // = 46.922 pixels.
  CEffectSprite s(MakeSpriteDesc(D3DXVECTOR3(0.0f, 0.5f, 2.0f), D3DXVECTOR2(1.0f, 0.5f), 0.0f, 0xFFFFFFFFu,
                                 FullTextureRect()),
                  1.0f, kEffectLayerDepth);
  EffectVertex v[4];
  ASSERT_EQ(s.WriteVertices(v), 4u);
  EXPECT_NEAR(v[0].x, 400.0f - 46.922f, 0.01f);
  EXPECT_NEAR(v[0].y, 300.0f - 23.461f, 0.01f);
  EXPECT_NEAR(v[3].x, 400.0f + 46.922f, 0.01f);
  EXPECT_NEAR(v[0].rhw, 1.0f / 15.4353f, 1e-5f);
  EXPECT_EQ(v[0].specular, 0u);  // no fog in the snapshot

  // Linear fog from 10 to 50: at 15.4353 the factor is (50 - 15.4353) / 40 = 0.8641, x 255 = 220.
  CD3DXInfo* info = CD3DXInfo::Instance();
  info->m_FogValid = 1;
  info->m_FogMode = D3DFOG_LINEAR;
  info->m_FogStart = 10.0f;
  info->m_FogEnd = 50.0f;
  s.WriteVertices(v);
  EXPECT_EQ(v[0].specular, 0xDC000000u);
  s.m_Layer = kEffectLayerAdd;  // the blended layers draw without fog
  s.WriteVertices(v);
  EXPECT_EQ(v[0].specular, 0u);
  info->m_FogValid = 0;
}

TEST_F(SpriteBatchTest, FlatSpritesTurnAboutTheirAxisAndStandOnIt) {
  auto mapped = [](const CFlatSprite& s, const D3DXVECTOR3& p) {
    D3DXMATRIX world;
    s.GetWorld(&world);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &world);
    return out;
  };
  CFlatSprite s(MakeSpriteDesc(D3DXVECTOR3(1, 2, 3), D3DXVECTOR2(1, 1), 0.0f, 0xFFFFFFFFu, FullTextureRect()), 1.0f,
                kEffectLayerAdd);
  D3DXVECTOR3 p = mapped(s, D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(p.x, 2, 1e-5f);
  EXPECT_NEAR(p.y, 2, 1e-5f);
  // A quarter turn about the default axis +Y: +X goes to -Z.
  s.m_Cur.rotation = 1.5707963f;
  p = mapped(s, D3DXVECTOR3(1, 0, 0));
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.z, 2, 1e-5f);
  // Stood on -Z: its normal +Y points along -Z and its +Z edge points up.
  s.m_Cur.rotation = 0.0f;
  s.m_Orient = 1;
  s.m_Axis = D3DXVECTOR3(0, 0, -1);
  p = mapped(s, D3DXVECTOR3(0, 1, 0));
  EXPECT_NEAR(p.z, 2, 1e-5f);
  p = mapped(s, D3DXVECTOR3(0, 0, 1));
  EXPECT_NEAR(p.y, 3, 1e-5f);
  // Stood on -Y: turned half over.
  s.m_Axis = D3DXVECTOR3(0, -1, 0);
  p = mapped(s, D3DXVECTOR3(0, 1, 0));
  EXPECT_NEAR(p.y, 1, 1e-5f);
}

TEST_F(SpriteBatchTest, TriangleSpritesScaleCornerAlphaAndRepeatTheirLastCorner) {
  Snapshot();
  CTriangleSprite t(MakeSpriteDesc(D3DXVECTOR3(0.0f, 0.5f, 2.0f), D3DXVECTOR2(1, 1), 0.0f, 0x80FFFFFFu,
                                   EffectRect(0.5f, 0.25f, 1.0f, 1.0f)),
                    1.0f, kEffectLayerDarken);
  t.m_Corners[0] = D3DXVECTOR3(-1, 0, 0);
  t.m_Corners[1] = D3DXVECTOR3(1, 0, 0);
  t.m_Corners[2] = D3DXVECTOR3(0, 0, 1);
  t.m_CornerColors[0] = 0xFFFF0000u;
  t.m_CornerColors[1] = 0x80FF0000u;
  t.m_TexOffsets[2] = D3DXVECTOR2(0.25f, 0.5f);
  EffectVertex v[4];
  ASSERT_EQ(t.WriteVertices(v), 4u);
  // Corner alpha x sprite alpha / 255, then premultiplied: 255 x 128 / 255 = 128, red 128;
  // 128 x 128 / 255 = 64, red 255 x 64 / 255 = 64.
  EXPECT_EQ(v[0].diffuse, 0x80800000u);
  EXPECT_EQ(v[1].diffuse, 0x40400000u);
  EXPECT_EQ(v[2].u, 0.75f);
  EXPECT_EQ(v[2].v, 0.75f);
  EXPECT_EQ(std::memcmp(&v[3], &v[2], sizeof v[2]), 0);
}

TEST_F(SpriteBatchTest, TracksAnimateTheSpriteFromItsStartValues) {
  CEffectSprite s(MakeSpriteDesc(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(1, 1), 0.0f, 0xFF204080u, FullTextureRect()), 2.0f,
                  kEffectLayerAdd);
  SetTrack(&s.m_PositionTrack, D3DXVECTOR3(2, 0, 0), EaseLinear, Vec3Add);
  SetTrack(&s.m_ColorTrack, D3DXCOLOR(1.2f, 0.0f, 0.0f, 1.0f), EaseLinear, ColorLerp);
  SetTrack(&s.m_AlphaTrack, 0.0f, EaseLinear, FloatLerp);
  s.m_Elapsed = 1.0f;
  ASSERT_TRUE(s.Update(0.0f));
  EXPECT_FLOAT_EQ(s.m_Cur.position.x, 2.0f);
  // Red halfway from 0x20 / 255 to 1.2: 0.6627 x 255 = 169 (0xA9); green 0x40 -> 0x20; blue
  // 0x80 -> 0x40; alpha from the alpha track: halfway from 1 to 0 = 127 (0x7F).
  EXPECT_EQ(s.m_Cur.color, 0x7FA92040u);
  s.m_Elapsed = 2.0f;
  EXPECT_FALSE(s.Update(0.0f));
}

TEST_F(SpriteBatchTest, ATrailLeavesStillPlainCopiesAndStaysBounded) {
  auto* trail = new CTrailSprite(MakeSpriteDesc(D3DXVECTOR3(0, 1, 0), D3DXVECTOR2(0.2f, 0.2f), 0.0f, 0xFFFFFFFFu,
                                                FullTextureRect()),
                                 2.0f, kEffectLayerAdd);
  SetTrack(&trail->m_PositionTrack, D3DXVECTOR3(3, 0, 0), EaseLinear, Vec3Add);
  trail->m_CopyLifetime = 0.5f;
  a_->AddRef();
  trail->m_pTexture = a_;
  AddSprite(trail);
  const ULONG refsBefore = a_->GetRefCount();
  size_t most = 0;
  for (int frame = 0; frame < 200; ++frame) {
    EffectsFrame(kStep);
    CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
    if (!batch) break;
    most = std::max(most, batch->SpriteCount());
  }
  // One copy every 0.1 s, each living 0.5 s: the trail and at most six copies.
  EXPECT_GE(most, 5u);
  EXPECT_LE(most, 7u);
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);  // all gone after 2.5 s
  EXPECT_EQ(a_->GetRefCount(), refsBefore - 1);               // the trail's reference went with it
}

TEST_F(SpriteBatchTest, ATrailCopyIsAPlainSpriteThatStaysWhereItWasLeft) {
  auto* trail = new CTrailSprite(MakeSpriteDesc(D3DXVECTOR3(0, 1, 0), D3DXVECTOR2(0.2f, 0.2f), 0.0f, 0xFFFFFFFFu,
                                                FullTextureRect()),
                                 5.0f, kEffectLayerAdd);
  SetTrack(&trail->m_PositionTrack, D3DXVECTOR3(3, 0, 0), EaseLinear, Vec3Add);
  trail->m_CopyLifetime = 1.0f;
  AddSprite(trail);
  trail->m_Elapsed = 0.09f;
  trail->m_Flags = kEffectSpriteUpdated;
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  batch->Update(0.02f);  // elapsed 0.11: one emission at x = 0.33
  ASSERT_EQ(batch->SpriteCount(), 2u);
  CEffectSprite* copy = batch->SpriteAt(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(dynamic_cast<CTrailSprite*>(copy), nullptr);
  EXPECT_EQ(copy->m_Lifetime, 1.0f);
  EXPECT_NEAR(copy->m_Elapsed, 0.02f, 1e-6f);  // restarted, then stepped in the same walk
  batch->Update(0.02f);
  batch->Update(0.02f);
  EXPECT_EQ(batch->SpriteCount(), 2u);
  EXPECT_NEAR(trail->m_Cur.position.x, 0.45f, 1e-5f);
  EXPECT_NEAR(copy->m_Cur.position.x, 0.33f, 1e-5f);
}

TEST_F(SpriteBatchTest, AnEndlessOverlayBatchSqueezesOutItsEmptiedSlotsInOrder) {
  // Layer 1 sprites always take new slots; an effect that runs for ever must not grow the
  // batch without bound.
  CEffectSprite* first = AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay));
  for (int i = 0; i < 1100; ++i) AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay, 0.01f));
  CEffectSprite* last = AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay));
  EffectsFrame(kStep);
  EffectsFrame(kStep);
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerOverlay);
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->SlotCount(), 2u);
  EXPECT_EQ(batch->SpriteAt(0), first);
  EXPECT_EQ(batch->SpriteAt(1), last);
  EXPECT_EQ(last->m_ListIndex, 1u);
  EXPECT_EQ(AddSprite(ScreenSprite(1, 1, 1, 0xFFFFFFFFu, kEffectLayerOverlay))->m_ListIndex, 2u);
}

}  // namespace
