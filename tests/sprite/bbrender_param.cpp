// Billboard render parameters and conversions: cached products and what drops them, the
// client-screen callbacks with their exact default mappings, the manager's conversions, the
// device fog as read back, and the rectangle helpers.
#include "sprite/bbrender_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "billboard_test_env.h"
#include "platform/d3d9/d3d9.h"

using namespace bbtest;

namespace {

// memset clears every element, so only the four diagonal entries are nonzero.
D3DXMATRIX Diag(float a, float b, float c, float d) {
  D3DXMATRIX m;
  std::memset(&m, 0, sizeof m);
  m._11 = a, m._22 = b, m._33 = c, m._44 = d;
  return m;
}

// The comparison is bytewise, so -0 and +0 count as different, as the setters' tests below rely
// on.
bool Same(const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ConversionTest : public BillboardEnv {};

class FogTest : public BillboardEnv {
 protected:
  FogTest() : BillboardEnv(true) {}
};

// Map passes the client size and a user value of 0 to the conversion and returns the converted
// point.
D3DXVECTOR2 Map(BBConvertProc f, float x, float y, float w, float h) {
  D3DXVECTOR2 p(x, y), s(w, h), out;
  f(&out, &p, &s, 0);
  return out;
}

}  // namespace

// When _34 is 1 the scaled projection equals the projection; with _34 = 2 each entry of the first
// three columns is halved, so _14 = 6 stays 6 while _11 is halved.
TEST(RenderParam, ScaledProjection) {
  BBRenderParam rp;
  D3DXMATRIX p;
  D3DXMatrixPerspectiveFovLH(&p, 0.8f, 1.25f, 1.0f, 100.0f);
  ASSERT_EQ(p._34, 1.0f);
  rp.SetProjection(p);
  EXPECT_TRUE(Same(*rp.GetScaledProjection(), p));
  D3DXMATRIX q = p;
  q._34 = 2.0f;
  q._14 = 6.0f;
  rp.SetProjection(q);
  const D3DXMATRIX& s = *rp.GetScaledProjection();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.m[r][c], q.m[r][c] * 0.5f) << r << c;
    EXPECT_EQ(s.m[r][3], q.m[r][3]) << r;  // the fourth column, _34 included, unchanged
  }
}

TEST(RenderParam, SettersDropOnlyTheProductsThatDependOnThem) {
  BBRenderParam rp;
  rp.SetProjection(Diag(2, 2, 1, 1));
  rp.SetView(Diag(1, 1, 1, 1));
  rp.SetWorld(Diag(3, 3, 3, 1));
  rp.GetScaledProjection();
  rp.GetWorldViewProjection();
  // 7 means all three cached products are valid: scaled projection, view-projection and
  // world-view-projection.
  EXPECT_EQ(rp.GetValidProducts(), 7);
  EXPECT_FALSE(rp.SetView(Diag(1, 1, 1, 1)));  // the same view keeps everything
  EXPECT_EQ(rp.GetValidProducts(), 7);
  EXPECT_TRUE(rp.SetWorld(Diag(4, 4, 4, 1)));
  EXPECT_EQ(rp.GetValidProducts(), BBRenderParam::VALID_SCALED_PROJECTION | BBRenderParam::VALID_VIEW_PROJECTION);
  // Worked value: _11 of world times view times projection is 4 x 1 x 2 = 8.
  EXPECT_EQ(rp.GetWorldViewProjection()->_11, 8.0f);
  EXPECT_TRUE(rp.SetView(Diag(-1, 1, 1, 1)));
  EXPECT_EQ(rp.GetValidProducts(), BBRenderParam::VALID_SCALED_PROJECTION);
  EXPECT_TRUE(rp.SetProjection(Diag(2, 2, 1, 1.5f)));
  EXPECT_EQ(rp.GetValidProducts(), 0);
  // Byte comparison: -0 differs from +0.
  D3DXMATRIX z = Diag(4, 4, 4, 1);
  z._12 = -0.0f;
  EXPECT_TRUE(rp.SetWorld(z));
  D3DVIEWPORT9 vp{0, 0, 640, 480, 0, 1};
  EXPECT_TRUE(rp.SetViewport(vp));
  EXPECT_FALSE(rp.SetViewport(vp));
  BBRenderParam copy = rp;
  EXPECT_EQ(copy.GetViewport()->Width, 640u);
  // Projection to the client and back.
  BBRenderParam p2;
  p2.SetViewport(D3DVIEWPORT9{0, 0, 800, 600, 0, 1});
  p2.SetProjection(Diag(1, 1, 1, 1));
  p2.SetView(Diag(1, 1, 1, 1));
  p2.SetWorld(Diag(1, 1, 1, 1));
  D3DXVECTOR3 in(0.5f, -0.5f, 0.25f), out, back;
  // Worked value with identity matrices and an 800 x 600 viewport: x = (0.5 + 1) / 2 x 800 = 600,
  // y = (1 + 0.5) / 2 x 600 = 450, and z passes through as 0.25.
  p2.RenderToClient(&out, &in);
  EXPECT_EQ(out.x, 600.0f);
  EXPECT_EQ(out.y, 450.0f);
  EXPECT_EQ(out.z, 0.25f);
  p2.ClientToRender(&back, &out);
  EXPECT_EQ(back.x, 0.5f);
  EXPECT_EQ(back.y, -0.5f);
  D3DXMATRIX w2 = Diag(2, 2, 1, 1);
  // Doubling the world x gives 1.0, which maps to (1 + 1) / 2 x 800 = 800, the right edge.
  p2.RenderToClientWith(&out, &in, &w2, nullptr, nullptr, nullptr);
  EXPECT_EQ(out.x, 800.0f);
}

TEST_F(ConversionTest, DefaultMappings) {
  // 800 x 600: client and screen coincide.
  D3DXVECTOR2 a = Map(DefaultClientToScreen, 123, 456, 800, 600);
  EXPECT_EQ(a.x, 123.0f);
  EXPECT_EQ(a.y, 456.0f);
  // 1024 x 768 is scaled about the centres.
  a = Map(DefaultClientToScreen, 512, 384, 1024, 768);
  EXPECT_EQ(a.x, 400.0f);
  EXPECT_EQ(a.y, 300.0f);
  a = Map(DefaultClientToScreen, 1024, 768, 1024, 768);
  EXPECT_EQ(a.x, 800.0f);
  EXPECT_EQ(a.y, 600.0f);
  // 16:9: vertical scale (300 / 360) x ((4/3) / (16/9)) = 0.625, horizontal 0.625 as well.
  a = Map(DefaultClientToScreen, 640 + 160, 360 + 160, 1280, 720);
  EXPECT_EQ(a.x, 400.0f + 100.0f);
  EXPECT_FLOAT_EQ(a.y, 300.0f + 100.0f);
  // ScreenToClient undoes the mapping: (500, 400) returns to (800, 520), the point that went in.
  D3DXVECTOR2 b = Map(DefaultScreenToClient, a.x, a.y, 1280, 720);
  EXPECT_FLOAT_EQ(b.x, 800.0f);
  EXPECT_FLOAT_EQ(b.y, 520.0f);
  b = Map(DefaultScreenToClient, 800, 600, 1024, 768);
  EXPECT_EQ(b.x, 1024.0f);
  EXPECT_EQ(b.y, 768.0f);
}

TEST_F(ConversionTest, ManagerConversionsThroughTheCallbacks) {
  BBControl_Body* m = BBControl_Body::Instance();
  // No preparation yet: the client size is 800 x 600.
  D3DXVECTOR3 in(10, 20, 0.5f), out;
  // With the 800 x 600 client the default mapping is the identity, and z is left untouched.
  m->ClientToScreen(&out, &in);
  EXPECT_EQ(out, D3DXVECTOR3(10, 20, 0.5f));
  // Null functions copy the input.
  m->SetClientToScreenCallback(nullptr, 0);
  m->SetScreenToClientCallback(nullptr, 0);
  D3DXVECTOR2 p(3, 4), q;
  m->ClientToScreen(&q, &p);
  EXPECT_EQ(q, p);
  m->ScreenToClient(&q, &p);
  EXPECT_EQ(q, p);
  // A callback of our own, with a pointer-sized user value.
  struct Offset {
    static D3DXVECTOR2* Proc(D3DXVECTOR2* r, const D3DXVECTOR2* pt, const D3DXVECTOR2* size, uintptr_t user) {
      const D3DXVECTOR2* add = reinterpret_cast<const D3DXVECTOR2*>(user);
      *r = D3DXVECTOR2(pt->x + add->x + size->x, pt->y + add->y);
      return r;
    }
  };
  static const D3DXVECTOR2 add(1000, 2000);
  m->SetScreenToClientCallback(Offset::Proc, reinterpret_cast<uintptr_t>(&add));
  m->ScreenToClient(&out, &in);
  // Worked value: x = 10 + 1000 + 800 (the client width passed as size), y = 20 + 2000, and z
  // stays 0.5.
  EXPECT_EQ(out, D3DXVECTOR3(10 + 1000 + 800, 20 + 2000, 0.5f));
  EXPECT_EQ(m->GetScreenToClientCallback()->user, reinterpret_cast<uintptr_t>(&add));
}

TEST(RenderParamRects, RoundedAndTruncated) {
  const float r[4] = {0.4f, 0.5f, 1.49f, -0.2f};
  RECT a, b;
  // Rounding takes 0.5 to 1 and 1.49 to 1; truncation takes 0.5 to 0 and -0.2 to 0.
  RectFromFloatRectRounded(&a, r);
  RectFromFloatRect(&b, r);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 1);
  EXPECT_EQ(a.right, 1);
  EXPECT_EQ(a.bottom, 0);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 1);
  EXPECT_EQ(b.bottom, 0);
  const float bad[4] = {NAN, 1e20f, -1e20f, 0};
  RectFromFloatRect(&b, bad);  // defined for any value
  EXPECT_EQ(b.bottom, 0);
}

TEST_F(FogTest, LinearVertexFogIsReadBack) {
  BBFogState fog;
  fog.Read();
  EXPECT_EQ(fog.valid, 0);  // fog off
  float start = 10, end = 90;
  DWORD s, e;
  // Fog start and end render states carry a float's bits in a DWORD, so the bits are copied, not
  // converted.
  std::memcpy(&s, &start, 4);
  std::memcpy(&e, &end, 4);
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
  fog.Read();
  // Fog is read as valid only when fog is enabled and the vertex fog mode is linear.
  EXPECT_EQ(fog.valid, 0);  // not linear
  dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev_->SetRenderState(D3DRS_FOGSTART, s);
  dev_->SetRenderState(D3DRS_FOGEND, e);
  dev_->SetRenderState(D3DRS_FOGCOLOR, 0x00FF0180);
  fog.Read();
  EXPECT_EQ(fog.valid, 1);
  EXPECT_EQ(fog.start, 10.0f);
  EXPECT_EQ(fog.end, 90.0f);
  EXPECT_EQ(fog.color, 0x00FF0180u);
  EXPECT_EQ(fog.negColor, 0x0001FF80u);
}

TEST(RenderParamHelpers, HalfTurnsAndPointsWithW) {
  D3DXVECTOR3 v(1, 2, 3), out;
  D3DXVec3TransformCoord(&out, &v, GetRotationYHalfTurn());
  EXPECT_NEAR(out.x, -1, 1e-6);
  EXPECT_NEAR(out.z, -3, 1e-6);
  D3DXVec3TransformCoord(&out, &v, GetRotationXHalfTurn());
  EXPECT_NEAR(out.y, -2, 1e-6);
  EXPECT_EQ(GetRotationXHalfTurn(), GetRotationXHalfTurn());
  D3DXMATRIX m = Diag(2, 2, 2, 4);
  float w = 0;
  // The point is divided by w: (2, 4, 6) / 4 = (0.5, 1, 1.5).
  TransformPointW(&out, &v, &m, &w);
  EXPECT_EQ(w, 4.0f);
  EXPECT_EQ(out, D3DXVECTOR3(0.5f, 1.0f, 1.5f));
  // Worked value: the inverse of Diag(2, 2, 2, 4) maps (1, 2, 3, 1) to (0.5, 1, 1.5, 0.25), and
  // dividing by w gives (2, 4, 6).
  TransformPointInverse(&out, &v, &m);
  EXPECT_EQ(out, D3DXVECTOR3(2, 4, 6));
}
