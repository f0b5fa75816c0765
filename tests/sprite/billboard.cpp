// The billboard itself: its defaults, flags and state, alpha and depth biases, placement in
// the three spaces with lazily rebuilt transforms, page bounds and points, and the dump row.
#include "sprite/billboard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "billboard_test_env.h"
#include "engine/math_util.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"

using namespace bbtest;
using namespace spritetest;

namespace {

class BillboardTest : public BillboardEnv {
 protected:
  void SetUp() override {
    BillboardEnv::SetUp();
    WriteSpriteFile("hero.qjx", SampleSprite("QJX4"));
    WriteSpriteFile("flat.qja", SampleSprite("QJA4"));
  }
  // LoadOrDelete hands back null when the load fails, as Make("nothing") shows below, so every
  // caller checks the result before use; the all-ones flags are the same value that SetFlags
  // treats as no change.
  Billboard* Make(const char* name) { return Billboard::LoadOrDelete(new Billboard(), name, 0xFFFFFFFFu); }
};

// The float nearest to 2π, so that whole turns of it can be checked to reduce to no rotation.
constexpr float kTwoPi = 6.2831855f;

}  // namespace

// The default flags 0x43 are bits 0, 1 and 6 (0x01 | 0x02 | 0x40), which IsFlag0, IsFlag1 and
// IsFlag6 confirm.
TEST_F(BillboardTest, DefaultsAndFlags) {
  Billboard* b = new Billboard();
  EXPECT_EQ(*b->GetFlags(), 0x43u);
  EXPECT_EQ(b->GetColour(), 0xFFFFFFFFu);
  EXPECT_EQ(b->GetRenderNo(), 0);
  EXPECT_TRUE(std::isnan(b->GetDepth()));
  EXPECT_TRUE(b->Is3D());
  EXPECT_FALSE(b->IsLoaded());
  EXPECT_EQ(b->GetAnimeTime(), 0.0);
  EXPECT_EQ(b->GetAnimeLength(), 0.0);
  EXPECT_EQ(b->GetAnimeIndex(), 0);
  EXPECT_EQ(b->GetStoreAnimeCount(), 0);
  EXPECT_EQ(b->GetPointCount(0), -1);
  EXPECT_FALSE(b->SetAnime("stand", 0xFFFFFFFFu, 0));
  EXPECT_TRUE(b->IsFlag0() && b->IsFlag1() && b->IsFlag6() && !b->IsFlag2());
  uint32_t none = 0xFFFFFFFFu;
  // An all-ones value leaves the flags as they were.
  b->SetFlags(&none);
  EXPECT_EQ(*b->GetFlags(), 0x43u);
  // Clearing bit 6 takes 0x43 to 0x03.
  b->SetFlag6(false);
  EXPECT_EQ(*b->GetFlags(), 0x03u);
  // Bit 7 is mirrored into the saved catch-up state bit; bit 9 reaches the rotation node.
  b->SetFlag7(true);
  EXPECT_TRUE(b->GetState() & BB_STATE_CATCH_UP_SAVED);
  b->SetFlag9(true);
  EXPECT_TRUE(b->Transform().Rotation().IsYawPitchRoll());
  // Animating is flag bit 1, so turning it off also clears IsFlag1.
  b->SetAnimating(false);
  EXPECT_FALSE(b->IsAnimating());
  EXPECT_FALSE(b->IsFlag1());
  // Alpha is clamped to 0..255 and replaces only the top byte: 300 keeps 0xFF, -5 gives 0x00, and
  // 0x80 gives 0x80345678.
  b->SetAlpha(300);
  EXPECT_EQ(b->GetColour(), 0xFFFFFFFFu);
  b->SetColour(0x12345678);
  b->SetAlpha(-5);
  EXPECT_EQ(b->GetColour(), 0x00345678u);
  b->SetAlpha(0x80);
  EXPECT_EQ(b->GetColour(), 0x80345678u);
  // The default bias is -(2^-11 + 2^-21). Indices 1, 3 and 5 start with it, 0 and 4 start at zero,
  // and out-of-range indices such as -1 and 6 read as zero.
  const float bias = -(1.0f / 2048 + 1.0f / 2097152);
  EXPECT_EQ(b->GetDepthBias(6), 0.0f);
  EXPECT_EQ(b->GetDepthBias(-1), 0.0f);
  EXPECT_EQ(b->GetDepthBias(0), 0.0f);
  EXPECT_EQ(b->GetDepthBias(1), bias);
  b->SetDepthBias(2, 0.25f);
  b->SetDepthBias(7, 1.0f);
  EXPECT_EQ(b->GetDepthBias(2), 0.25f);
  EXPECT_EQ(b->GetDepthBias(3), bias);
  EXPECT_EQ(b->GetDepthBias(4), 0.0f);
  EXPECT_EQ(b->GetDepthBias(5), bias);
  b->Delete();
}

TEST_F(BillboardTest, TransformsRebuildLazilyOnChange) {
  Billboard* b = Make("hero");
  ASSERT_NE(b, nullptr);
  BBScaleNode& s = b->Transform().Scale();
  // SetUniform reports whether the value changed, so the transform is rebuilt only on a real
  // change.
  EXPECT_TRUE(s.SetUniform(2.0f));
  EXPECT_FALSE(s.SetUniform(2.0f));  // the same value changes nothing
  EXPECT_TRUE(b->HasScale());
  // Whole turns (2π, 4π) reduce to no rotation, and negative angles wrap into one turn: -π/2
  // becomes 3π/2.
  b->SetRotation(D3DXVECTOR3(kTwoPi, 0, 2 * kTwoPi));
  EXPECT_FALSE(b->IsRotated());
  b->SetRotation(D3DXVECTOR3(-D3DX_PI / 2, 0, 0));
  EXPECT_EQ(b->GetRotation().x, 3 * D3DX_PI / 2);
  EXPECT_TRUE(b->IsRotated());
  b->SetRotation(D3DXVECTOR3(0, 0, 0));
  // Uniform scale 2 times XY scale (1, 3) gives a diagonal of 2, 6 and 1, and the render position
  // lands in the fourth row.
  b->SetScale(2.0f);
  b->SetScaleXY(1.0f, 3.0f);
  b->SetRenderPosition(D3DXVECTOR3(10, 20, 30));
  const D3DXMATRIX& w = b->GetWorldMatrix();
  EXPECT_EQ(w._11, 2.0f);
  EXPECT_EQ(w._22, 6.0f);
  EXPECT_EQ(w._33, 1.0f);
  EXPECT_EQ(w._41, 10.0f);
  EXPECT_EQ(w._43, 30.0f);
  EXPECT_TRUE(b->HasPosition());
  b->SetAngle(D3DX_PI / 2);
  EXPECT_EQ(b->GetAngle(), D3DX_PI / 2);
  // A Y rotation by π/2 puts -sin(π/2) = -1 in element _13.
  EXPECT_NEAR(b->GetAngleMatrix()._13, -1.0f, 1e-6f);
  // Rotation Y, X, Z in that order, or one yaw-pitch-roll rotation with flag bit 9.
  b->SetScale(1);
  b->SetScaleXY(1, 1);
  b->SetRotation(D3DXVECTOR3(0.3f, 0.5f, 0.7f));
  D3DXMATRIX y, x, z, expected;
  D3DXMatrixRotationY(&y, 0.5f);
  D3DXMatrixRotationX(&x, 0.3f);
  D3DXMatrixRotationZ(&z, 0.7f);
  // With D3DX row vectors, Y * X * Z applies Y first, then X, then Z.
  D3DXMatrixMultiply(&expected, &y, &x);
  D3DXMatrixMultiply(&expected, &expected, &z);
  EXPECT_EQ(b->GetRotationMatrix(), expected);
  b->SetFlag9(true);
  D3DXMatrixRotationYawPitchRoll(&expected, 0.5f, 0.3f, 0.7f);
  EXPECT_EQ(b->GetRotationMatrix(), expected);
  b->Delete();
}

// A QJA sprite is 2-D: render positions are converted to client space through the viewport, view,
// projection and world set below, and the round trip keeps them within the tolerances.
TEST_F(BillboardTest, TwoDimensionalBillboardsLiveInClientSpace) {
  Billboard* b = Make("flat");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->Is3D());
  // Without a preparation the draw parameters capture nothing; give the manager a camera.
  BBRenderParam* rp = BBControl_Body::Instance()->GetDrawParam();
  D3DXMATRIX view, proj, world;
  D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 1, 100);
  D3DXMatrixIdentity(&world);
  rp->SetViewport(D3DVIEWPORT9{0, 0, 800, 600, 0, 1});
  rp->SetView(view);
  rp->SetProjection(proj);
  rp->SetWorld(world);
  D3DXVECTOR3 p(1, 2, 3), back, client;
  EXPECT_TRUE(b->SetRenderPosition(p));
  b->GetRenderPosition(&back);
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 2, 1e-4);
  // z is compared more loosely than x and y after the round trip through the projection.
  EXPECT_NEAR(back.z, 3, 1e-3);
  b->GetOwnPosition(&client);
  EXPECT_EQ(client, b->Transform().Position().Get());  // stored as a client position
  // Screen space: the default mapping of an 800 x 600 client is the identity.
  b->SetScreenPosition(D3DXVECTOR3(100, 200, 0.5f));
  b->GetClientPosition(&client);
  EXPECT_EQ(client, D3DXVECTOR3(100, 200, 0.5f));
  b->GetPosition(&client);
  EXPECT_EQ(client, D3DXVECTOR3(100, 200, 0.5f));
  b->SetClientPosition(D3DXVECTOR3(GetNaN(), 5, 0));
  b->GetScreenPosition(&client);
  EXPECT_TRUE(std::isnan(client.x));
  EXPECT_EQ(client.y, 5.0f);  // answered unconverted
  // Page bounds: page 0's parts at offsets (-16, -32) 32x32 and (-8, -48) 16x16, mirrored in x.
  b->SetClientPosition(D3DXVECTOR3(400, 300, 0));
  ASSERT_TRUE(b->SetAnime("stand", 0xFFFFFFFFu, 0));
  RECT r;
  ASSERT_TRUE(b->GetClientRect(&r));
  EXPECT_EQ(r.left, 384);
  EXPECT_EQ(r.top, 252);
  EXPECT_EQ(r.right, 416);
  EXPECT_EQ(r.bottom, 300);
  b->SetFlag2(true);
  ASSERT_TRUE(b->GetClientRect(&r));
  EXPECT_EQ(r.left, 384);
  EXPECT_EQ(r.right, 416);
  b->SetFlag2(false);
  // With flag bit 0 cleared, GetClientRect answers false.
  b->SetFlag0(false);
  EXPECT_FALSE(b->GetClientRect(&r));
  // Page points in pixels and through the world matrix.
  float x = 0, y = 0;
  EXPECT_TRUE(b->GetPoint(0, 1, &x, &y));
  EXPECT_EQ(x, -5.0f);
  // An index past the page's points fails and leaves x as NaN.
  EXPECT_FALSE(b->GetPoint(0, 2, &x, &y));
  EXPECT_TRUE(std::isnan(x));
  D3DXVECTOR3 pt;
  ASSERT_TRUE(b->GetPointClientPosition(0, 0, &pt));
  // Point 0 lies 3 pixels right of and 40 above the client position.
  EXPECT_EQ(pt, D3DXVECTOR3(403, 260, 0));
  std::vector<D3DXVECTOR3> all;
  EXPECT_TRUE(b->GetPointScreenPositions(0, &all));
  EXPECT_EQ(all.size(), 2u);
  b->Delete();
}

// The dump row holds the render number right-aligned, "3D", the label and the file name. AddRef
// keeps the share alive past Delete so that its count can still be read, and Release drops that
// reference.
TEST_F(BillboardTest, DumpRowAndDestruction) {
  Billboard* b = Make("hero");
  ASSERT_TRUE(b->SetAnime("Walk", 0xFFFFFFFFu, 0));
  b->SetRenderNo(7);
  NewLog();
  b->DumpRow();
  std::string log = NewLog();
  EXPECT_NE(log.find("         7  3D    Walk                              hero.qjx"), std::string::npos) << log;
  BillboardShare* share = b->GetShare();
  share->AddRef();
  int32_t refs = share->GetRefCount();
  uint32_t changes = BBControl_Body::Instance()->GetChangeCount();
  b->Delete();
  EXPECT_EQ(share->GetRefCount(), refs - 3);  // billboard, core and texture set
  EXPECT_EQ(BBControl_Body::Instance()->GetChangeCount(), changes + 1);
  share->Release();
}

// Ready needs both a successful load and a share; a fresh billboard has neither.
TEST_F(BillboardTest, ReadyOnceLoadedWithAShare) {
  Billboard* fresh = new Billboard();
  EXPECT_FALSE(fresh->IsReady());
  Billboard* missing = Make("nothing");
  EXPECT_EQ(missing, nullptr);
  Billboard* b = Make("hero");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsReady());
  EXPECT_NE(b->GetShare(), nullptr);
  b->Delete();
  fresh->Delete();
}
