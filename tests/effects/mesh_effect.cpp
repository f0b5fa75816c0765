// Mesh effect tasks: their lifetime and end callback, the tracks reaching the grid, the texture
// rectangle through the texture transform on screen, the ready-made shapes, and the rotations
// between directions and frames.
#include <cmath>
#include <vector>

#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_rotation.h"
#include "effects/framework/mesh_effect.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979323846f;

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float e = 1e-5f) {
  return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

template <class T>
size_t CountOf() {
  size_t n = 0;
  for (CEffectTask* task : GetEffectTaskList().slots) n += dynamic_cast<T*>(task) ? 1 : 0;
  return n;
}

class MeshEffectTest : public EffectTest {
 protected:
  // A flat disc lying on the ground at the stage's centre, 3 across, white.
  template <class Task>
  Task* Disc(const EffectRect& rect, const char* texture = "ball_05") {
    auto* task = new Task(MakeMeshDesc(D3DXVECTOR3(0.0f, 0.5f, 2.0f), D3DXVECTOR3(3.0f, 1.0f, 3.0f), 0.0f,
                                       0xFFFFFFFFu, rect),
                          10.0f, kEffectLayerAdd);
    EXPECT_TRUE(task->m_Grid.MakeDisc(16, 8));
    if (texture) { EXPECT_TRUE(task->LoadTexture(texture)); }
    return task;
  }
  // The pixel under a world point, from the frame's snapshot.
  static void ScreenOf(const D3DXVECTOR3& p, int* x, int* y) {
    const CD3DXInfo* info = CD3DXInfo::Instance();
    D3DXVECTOR4 c;
    D3DXVec3Transform(&c, &p, &info->GetViewProjection());
    *x = (int)((c.x / c.w + 1.0f) * info->GetHalfWidth());
    *y = (int)((1.0f - c.y / c.w) * info->GetHalfHeight());
  }
  static int Bright(uint32_t c) { return Red(c) + Green(c) + Blue(c); }
};

bool KeepGoing(CMeshEffect*) { return true; }

TEST_F(MeshEffectTest, AnEndCallbackThatAnswersTrueKeepsTheTaskWithItsLastValues) {
  const EffectMeshDesc desc =
      MakeMeshDesc(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 0.0f, 0xFFFFFFFFu, FullTextureRect());
  auto* kept = new CMeshEffect(desc, 0.5f, kEffectLayerAdd);
  kept->m_Grid.MakeDisc(4, 1);
  SetTrack(&kept->m_ScaleTrack, D3DXVECTOR3(3, 3, 3), EaseLinear, Vec3Lerp);
  kept->m_pEndCallback = KeepGoing;
  auto* ended = new CMeshEffect(desc, 0.5f, kEffectLayerAdd);
  auto* plain = new CMeshEffectPlain(desc, 0.5f, kEffectLayerAdd);
  (void)ended, (void)plain;
  for (int f = 0; f < 40; ++f) EffectsFrame(kStep);
  EXPECT_EQ(CountOf<CMeshEffectBase>(), 1u);
  ASSERT_EQ(CountOf<CMeshEffect>(), 1u);
  // The scale of the last update inside the lifetime, short of 3.
  EXPECT_GT(kept->m_Scale.x, 2.9f);
  EXPECT_LT(kept->m_Scale.x, 3.0f);
}

TEST_F(MeshEffectTest, TheAlphaTrackScalesTheGradientOrThePlainAlpha) {
  auto* graded = Disc<CMeshEffectPlain>(FullTextureRect(), nullptr);
  graded->SetAlphaPair(0, 200);
  SetTrack(&graded->m_AlphaTrack, 0.5f, EaseLinear, FloatLerp);  // 1 -> 0.5 over 10 s
  auto* flat = Disc<CMeshEffectPlain>(FullTextureRect(), nullptr);
  SetTrack(&flat->m_AlphaTrack, 0.5f, EaseLinear, FloatLerp);
  auto* coloured = Disc<CMeshEffect>(FullTextureRect(), nullptr);
  SetTrack(&coloured->m_ColorTrack, D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f), EaseLinear, ColorLerp);
  for (int f = 0; f <= 300; ++f) EffectsFrame(kStep);  // 5 s: the tracks halfway
  EffectGridVertex* v = graded->m_Grid.LockVertices(0, 0, 0);
  // Rows 0 .. 8: 0 + truncate(j / 8 x (150 - 0)) at value 0.75.
  EXPECT_EQ(v[0].diffuse >> 24, 0u);
  EXPECT_NEAR((double)(v[8 * 17].diffuse >> 24), 150.0, 1.0);
  EXPECT_NEAR((double)(v[4 * 17].diffuse >> 24), 75.0, 1.0);
  graded->m_Grid.UnlockVertices();
  v = flat->m_Grid.LockVertices(0, 0, 0);
  EXPECT_NEAR((double)(v[0].diffuse >> 24), 191.0, 1.0);
  EXPECT_EQ(v[0].diffuse >> 24, v[8 * 17].diffuse >> 24);
  flat->m_Grid.UnlockVertices();
  v = coloured->m_Grid.LockVertices(0, 0, 0);
  EXPECT_NEAR((double)((v[30].diffuse >> 16) & 0xFF), 127.0, 1.0);
  EXPECT_EQ(v[30].diffuse & 0xFF, 0xFFu);
  coloured->m_Grid.UnlockVertices();
}

TEST_F(MeshEffectTest, TheTextureRectangleMovesThePictureOnTheMesh) {
  // The soft ball over the whole disc lights its middle; shifted by half the picture (the
  // sampler wraps) the middle shows the picture's dark corners.
  int x = 0, y = 0;
  auto brightness = [&](const EffectRect& rect) {
    ResetEffectTasks();
    Disc<CMeshEffectPlain>(rect);
    EffectsFrame(kStep);
    EffectsFrame(kStep);
    ScreenOf(D3DXVECTOR3(0.0f, 0.5f, 2.0f), &x, &y);
    return Bright(At(ReadBack(), x, y));
  };
  const int whole = brightness(FullTextureRect());
  const int shifted = brightness(EffectRect(0.5f, 0.5f, 1.5f, 1.5f));
  EXPECT_GT(whole, 300);
  EXPECT_LT(shifted, whole / 3);
  // Outside the disc nothing is drawn.
  EXPECT_EQ(Bright(At(ReadBack(), 5, 5)), 0);
  // The scene's texture matrix is as it was.
  D3DXMATRIX texture;
  dev_->GetTransform(D3DTS_TEXTURE0, &texture);
  EXPECT_EQ(texture._11, 1.0f);
  EXPECT_EQ(texture._31, 0.0f);
}

TEST_F(MeshEffectTest, ADepthTestedMeshHidesBehindTheGroundAndAClipPlaneCutsIt) {
  // A disc 1 below the stage's ground: with the depth test the ground hides it.
  stage_->Begin();
  auto* disc = new CMeshEffect(MakeMeshDesc(D3DXVECTOR3(0.0f, -1.0f, 2.0f), D3DXVECTOR3(3.0f, 1.0f, 3.0f), 0.0f,
                                            0xFFFFFFFFu, FullTextureRect()),
                               10.0f, kEffectLayerAdd);
  ASSERT_TRUE(disc->m_Grid.MakeDisc(16, 8));
  disc->m_Grid.SetColor(0xFFFF0000u);
  stage_->Frame();
  stage_->Frame();
  int x = 0, y = 0;
  ScreenOf(D3DXVECTOR3(0.0f, -1.0f, 2.0f), &x, &y);
  const int open = Red(At(ReadBack(), x, y)) - Green(At(ReadBack(), x, y));
  disc->m_DepthTest = 1;
  stage_->Frame();
  const int hidden = Red(At(ReadBack(), x, y)) - Green(At(ReadBack(), x, y));
  EXPECT_GT(open, 100);
  EXPECT_LT(hidden, 20);
  // Clipped by a plane that keeps only what lies above y = 0: nothing left of it.
  disc->m_DepthTest = 0;
  disc->m_Clip = 1;
  const D3DXVECTOR3 origin(0, 0, 0), upward(0, 1, 0);
  D3DXPlaneFromPointNormal(&disc->m_ClipPlane, &origin, &upward);
  stage_->Frame();
  const int clipped = Red(At(ReadBack(), x, y)) - Green(At(ReadBack(), x, y));
  EXPECT_LT(clipped, 20);
  DWORD clipping = 1;
  dev_->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipping);
  EXPECT_EQ(clipping, 0u);
}

TEST_F(MeshEffectTest, TheFacingDomeTurnsItsAxisToTheCamera) {
  D3DXVECTOR3 eye, at, up;
  g_D3DApplication->GetCamera(&eye, &at, &up);
  const D3DXVECTOR3 e(0, 1, -10), a(0, 1, 0), u(0, 1, 0);
  g_D3DApplication->SetCamera(&e, &a, &u);
  CD3DXInfo::Instance()->Capture();  // the snapshot the creator reads
  const D3DXVECTOR3 p(0, 1, 0);
  CMeshEffect* dome = CreateFacingDome(nullptr, 2.0f, &p, 2.0f, 0x80FFFFFFu, nullptr);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  ASSERT_NE(dome, nullptr);
  EXPECT_TRUE(Near(dome->m_Axis, D3DXVECTOR3(0, 0, -1)));
  EXPECT_EQ(dome->m_Orient, 1);
  EXPECT_EQ(dome->m_Grid.GetVertexCount(), 289u);
  EXPECT_NE(dome->m_pTexture, nullptr);  // "effect06"
  EXPECT_EQ(dome->m_Lifetime, 2.0f);
  EXPECT_EQ(CreateFacingDome3s("circle_02", &p, 1.0f, 0xFFFFFFFFu, nullptr)->m_Lifetime, 3.0f);
  // Its texture scrolls by (0.1, 0.2) a second.
  for (int f = 0; f <= 60; ++f) EffectsFrame(kStep);
  EXPECT_NEAR(dome->m_Rect.left, 0.1f, 0.002f);
  EXPECT_NEAR(dome->m_Rect.bottom, 1.2f, 0.004f);
  // The sphere effect: 7 x 5 cells, the picture twice round and three times down.
  CMeshEffect* sphere = CreateSphereEffect(1.0f, &p, 2.0f, 3.0f, 0xFFFFFFFFu, "circle_02", kEffectLayerAdd);
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->m_Grid.GetVertexCount(), 48u);
  EXPECT_EQ(sphere->m_Init.rect.right, 2.0f);
  EXPECT_EQ(sphere->m_Init.scale, D3DXVECTOR3(2.0f, 3.0f, 2.0f));
}

TEST_F(MeshEffectTest, ADebrisBurstThrowsQuartersOfThePicture) {
  const D3DXVECTOR3 p(0, 0, 3);
  EXPECT_TRUE(CreateDebrisBurst("stone_06", &p, 2.0f, 4.0f, 0.5f, 0xC0FFFFFFu, kEffectLayerAdd, 0));
  EXPECT_EQ(GetEffectSpriteBatch(kEffectLayerAdd), nullptr);
  EXPECT_TRUE(CreateDebrisBurst("stone_06", &p, 2.0f, 4.0f, 0.5f, 0xC0FFFFFFu, kEffectLayerAdd, 12));
  CSpriteBatch* batch = GetEffectSpriteBatch(kEffectLayerAdd);
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->SpriteCount(), 12u);
  for (size_t i = 0; i < batch->SlotCount(); ++i) {
    CEffectSprite* s = batch->SpriteAt(i);
    const D3DXVECTOR3 off = s->m_Init.position - p;
    const float r = std::sqrt(off.x * off.x + off.z * off.z);
    EXPECT_EQ(off.y, 0.0f);
    EXPECT_GE(r, 0.4f - 1e-5f);
    EXPECT_LE(r, 2.0f + 1e-5f);
    EXPECT_FLOAT_EQ(s->m_Init.rect.right - s->m_Init.rect.left, 0.5f);
    EXPECT_LE(s->m_Init.color >> 24, 255u);
    EXPECT_EQ(s->m_PositionTrack.p2, D3DXVECTOR3(0.0f, -8.0f, 0.0f));
  }
}

TEST(EffectRotationTest, RotationsBetweenDirections) {
  D3DXQUATERNION q;
  QuaternionBetween(&q, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0));
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z, 0.0f, 1e-9f);
  // Opposite: half a turn about an axis across them.
  QuaternionBetween(&q, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, -1, 0));
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
  D3DXMATRIX m;
  RotationBetween(&m, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, -1, 0));
  const D3DXVECTOR3 y(0, 1, 0), x(1, 0, 0), z(0, 0, 1);
  D3DXVECTOR3 turned;
  D3DXVec3TransformNormal(&turned, &y, &m);
  EXPECT_TRUE(Near(turned, D3DXVECTOR3(0, -1, 0)));
  // Square directions: a quarter turn; an obtuse pair takes pi minus the sine's angle.
  D3DXVECTOR3 axis;
  float angle = 0;
  AxisAngleBetween(&axis, &angle, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1));
  EXPECT_NEAR(angle, kPi / 2, 1e-5f);
  const D3DXVECTOR3 obtuse(-0.6f, 0.8f, 0.0f);
  AxisAngleBetween(&axis, &angle, D3DXVECTOR3(1, 0, 0), obtuse);
  EXPECT_NEAR(angle, std::acos(-0.6f), 1e-5f);
  RotationBetween(&m, D3DXVECTOR3(1, 0, 0), obtuse);
  D3DXVec3TransformNormal(&turned, &x, &m);
  EXPECT_TRUE(Near(turned, obtuse));
}

TEST(EffectRotationTest, FramesAndTheirRotation) {
  D3DXVECTOR3 d, u;
  EXPECT_EQ(FrameFromDirection(&d, &u, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0)), E_INVALIDARG);
  ASSERT_EQ(FrameFromDirection(&d, &u, D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 2, 3)), S_OK);
  EXPECT_TRUE(Near(d, D3DXVECTOR3(0, 0, 1)));
  EXPECT_TRUE(Near(u, D3DXVECTOR3(0, 1, 0)));
  // An up vector along the direction gives way to Y, and along Y to Z.
  FrameFromDirection(&d, &u, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0));
  EXPECT_TRUE(Near(u, D3DXVECTOR3(0, 1, 0)));
  FrameFromDirection(&d, &u, D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0));
  EXPECT_TRUE(Near(u, D3DXVECTOR3(0, 0, 1)));

  // From (+Z, up +Y) to (+X, up -Z): +Z goes to +X, +Y to -Z.
  D3DXMATRIX m;
  ASSERT_EQ(RotationBetweenFrames(&m, D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0),
                                  D3DXVECTOR3(0, 0, -1)),
            S_OK);
  const D3DXVECTOR3 y(0, 1, 0), z(0, 0, 1);
  D3DXVECTOR3 t;
  D3DXVec3TransformNormal(&t, &z, &m);
  EXPECT_TRUE(Near(t, D3DXVECTOR3(1, 0, 0)));
  D3DXVec3TransformNormal(&t, &y, &m);
  EXPECT_TRUE(Near(t, D3DXVECTOR3(0, 0, -1)));
  // The same direction with the up vector turned over: half a turn about the direction.
  RotationBetweenFrames(&m, D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, -1, 0));
  D3DXVec3TransformNormal(&t, &y, &m);
  EXPECT_TRUE(Near(t, D3DXVECTOR3(0, -1, 0)));
  D3DXVec3TransformNormal(&t, &z, &m);
  EXPECT_TRUE(Near(t, D3DXVECTOR3(0, 0, 1)));
}

}  // namespace
