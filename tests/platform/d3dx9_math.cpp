// D3DX math against values worked out by hand from the formulas (left-handed, row vectors).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx9/math.h"

namespace {

constexpr float kTol = 1e-5f;
const float kHalfPi = 1.5707964f;

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float tol = kTol) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void ExpectMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = kTol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << j;
}

D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

}  // namespace

TEST(D3DXMath, TypesAreTheDeviceRecordsAndConvertColours) {
  static_assert(sizeof(D3DXVECTOR3) == sizeof(D3DVECTOR));
  static_assert(sizeof(D3DXMATRIX) == 64);
  static_assert(sizeof(D3DXCOLOR) == 16 && sizeof(D3DXQUATERNION) == 16 && sizeof(D3DXPLANE) == 16);
  static_assert(std::is_trivially_copyable_v<D3DXMATRIX> && std::is_trivially_copyable_v<D3DXVECTOR3>);

  D3DXCOLOR c(0x80FF4000u);
  EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_EQ((DWORD)c, 0x80FF4000u);
  // Each component × 255 + 0.5, clamped to 0..255; NaN packs as 0.
  EXPECT_EQ((DWORD)D3DXCOLOR(1.5f, -0.2f, 0.5f, 0.999f), 0xFFFF0080u);
  EXPECT_EQ((DWORD)D3DXCOLOR(NAN, 0.0f, 0.0f, 1.0f), 0xFF000000u);
  D3DXCOLOR sat;
  D3DXCOLOR grey(0.5f, 1.0f, 0.0f, 0.25f);
  D3DXColorAdjustSaturation(&sat, &grey, 0.0f);
  const float g = 0.5f * 0.2125f + 0.7154f;
  EXPECT_NEAR(sat.r, g, kTol);
  EXPECT_NEAR(sat.b, g, kTol);
  EXPECT_FLOAT_EQ(sat.a, 0.25f);

  D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
  ExpectVec(a + b * 2.0f, 9, 12, 15);
  ExpectVec(-a / 2.0f, -0.5f, -1, -1.5f);
  D3DXVECTOR3 cross;
  D3DXVec3Cross(&cross, &a, &b);
  ExpectVec(cross, -3, 6, -3);
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
  D3DXVECTOR3 zero(0, 0, 0), n;
  D3DXVec3Normalize(&n, &zero);
  ExpectVec(n, 0, 0, 0);  // no division by zero
}

TEST(D3DXMath, RotationsAreLeftHanded) {
  D3DXMATRIX m;
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  // Looking down the axis toward the origin, positive angles turn clockwise.
  ExpectVec(Apply(*D3DXMatrixRotationX(&m, kHalfPi), y), 0, 0, 1);
  ExpectVec(Apply(*D3DXMatrixRotationY(&m, kHalfPi), x), 0, 0, -1);
  ExpectVec(Apply(*D3DXMatrixRotationY(&m, kHalfPi), z), 1, 0, 0);
  ExpectVec(Apply(*D3DXMatrixRotationZ(&m, kHalfPi), x), 0, 1, 0);

  // The axis form agrees with the fixed axes, and normalises its axis.
  D3DXMATRIX r, ax;
  const D3DXVECTOR3 longY(0, 5, 0);
  D3DXMatrixRotationY(&r, 0.7f);
  D3DXMatrixRotationAxis(&ax, &longY, 0.7f);
  ExpectMatrix(ax, r);

  // Yaw-pitch-roll = Z(roll) × X(pitch) × Y(yaw), applied roll first.
  D3DXMATRIX rz, rx, ry, expected, ypr;
  D3DXMatrixRotationZ(&rz, 0.3f);
  D3DXMatrixRotationX(&rx, -0.4f);
  D3DXMatrixRotationY(&ry, 1.1f);
  expected = rz * rx * ry;
  D3DXMatrixRotationYawPitchRoll(&ypr, 1.1f, -0.4f, 0.3f);
  ExpectMatrix(ypr, expected);

  // The quaternion forms give the same rotations.
  D3DXQUATERNION q;
  D3DXQuaternionRotationYawPitchRoll(&q, 1.1f, -0.4f, 0.3f);
  D3DXMatrixRotationQuaternion(&m, &q);
  ExpectMatrix(m, expected);
  const D3DXVECTOR3 axis(1, 2, -2);
  D3DXQuaternionRotationAxis(&q, &axis, 2.0f);
  D3DXMatrixRotationQuaternion(&m, &q);
  D3DXMatrixRotationAxis(&ax, &axis, 2.0f);
  ExpectMatrix(m, ax);
  D3DXQUATERNION back;
  D3DXQuaternionRotationMatrix(&back, &ax);
  EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &q)), 1.0f, kTol);
}

TEST(D3DXMath, MultiplyAppliesTheFirstMatrixFirst) {
  D3DXMATRIX t, s, ts, st;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXMatrixScaling(&s, 2, 2, 2);
  D3DXMatrixMultiply(&ts, &t, &s);
  D3DXMatrixMultiply(&st, &s, &t);
  const D3DXVECTOR3 p(1, 1, 1);
  ExpectVec(Apply(ts, p), 4, 6, 8);  // translate, then scale
  ExpectVec(Apply(st, p), 3, 4, 5);  // scale, then translate
  // out may alias an input.
  D3DXMatrixMultiply(&t, &t, &s);
  ExpectMatrix(t, ts);

  // Quaternion multiply follows the same order: q1 first, then q2.
  D3DXQUATERNION qx, qy, qxy;
  const D3DXVECTOR3 ax(1, 0, 0), ay(0, 1, 0);
  D3DXQuaternionRotationAxis(&qx, &ax, 0.5f);
  D3DXQuaternionRotationAxis(&qy, &ay, 0.9f);
  D3DXQuaternionMultiply(&qxy, &qx, &qy);
  D3DXMATRIX mx, my, mq;
  D3DXMatrixRotationX(&mx, 0.5f);
  D3DXMatrixRotationY(&my, 0.9f);
  D3DXMatrixRotationQuaternion(&mq, &qxy);
  ExpectMatrix(mq, mx * my);

  // Vec3Transform keeps w; Vec2Transform reads (x, y, 0, 1) and divides nothing.
  D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXVECTOR4 v4;
  const D3DXVECTOR3 v3(1, 0, 2);
  D3DXVec3Transform(&v4, &v3, &m);
  EXPECT_EQ(v4, D3DXVECTOR4(1 + 18 + 13, 2 + 20 + 14, 3 + 22 + 15, 4 + 24 + 16));
  const D3DXVECTOR2 v2(2, 3);
  D3DXVec2Transform(&v4, &v2, &m);
  EXPECT_EQ(v4, D3DXVECTOR4(2 + 15 + 13, 4 + 18 + 14, 6 + 21 + 15, 8 + 24 + 16));
  D3DXVECTOR3 nrm;
  D3DXVec3TransformNormal(&nrm, &v3, &m);
  ExpectVec(nrm, 1 + 18, 2 + 20, 3 + 22);
}

TEST(D3DXMath, InverseAndDeterminant) {
  D3DXMATRIX m, inv, prod, id;
  D3DXMatrixIdentity(&id);
  D3DXMATRIX r, t, s;
  D3DXMatrixRotationYawPitchRoll(&r, 0.4f, 1.2f, -0.7f);
  D3DXMatrixTranslation(&t, 5, -3, 2);
  D3DXMatrixScaling(&s, 2, 3, 0.5f);
  m = s * r * t;
  float det = 0;
  ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
  EXPECT_NEAR(det, 3.0f, 1e-4f);  // rotations keep volume: 2 × 3 × 0.5
  D3DXMatrixMultiply(&prod, &m, &inv);
  ExpectMatrix(prod, id, 1e-5f);
  EXPECT_NEAR(D3DXMatrixDeterminant(&m), 3.0f, 1e-4f);

  // A singular matrix gives null and leaves out alone.
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  D3DXMATRIX out = id;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &flat), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&out));

  D3DXMATRIX tr;
  D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMatrixTranspose(&tr, &a);
  EXPECT_EQ(tr._12, 5.0f);
  EXPECT_EQ(tr._41, 4.0f);
}

TEST(D3DXMath, CameraMatrices) {
  // Eye at (0, 0, -10) looking at the origin: the view is a plain translation by +10 in z.
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view, expected;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixTranslation(&expected, 0, 0, 10);
  ExpectMatrix(view, expected);

  // Eye on +X looking at the origin: x axis = up × forward = (0,1,0) × (−1,0,0) = (0,0,1), so
  // +Z of the world is to the camera's right.
  const D3DXVECTOR3 eye2(10, 0, 0);
  D3DXMatrixLookAtLH(&view, &eye2, &at, &up);
  ExpectVec(Apply(view, D3DXVECTOR3(0, 0, 1)), 1, 0, 10);
  ExpectVec(Apply(view, D3DXVECTOR3(0, 1, 0)), 0, 1, 10);

  // Perspective: the near plane maps to depth 0, the far plane to 1; fov 90° gives y scale 1.
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, kHalfPi, 2.0f, 1.0f, 101.0f);
  EXPECT_NEAR(proj._11, 0.5f, kTol);
  EXPECT_NEAR(proj._22, 1.0f, kTol);
  EXPECT_NEAR(proj._33, 101.0f / 100.0f, kTol);
  EXPECT_EQ(proj._34, 1.0f);
  EXPECT_NEAR(proj._43, -101.0f / 100.0f, kTol);
  EXPECT_NEAR(Apply(proj, D3DXVECTOR3(0, 0, 1)).z, 0.0f, kTol);
  EXPECT_NEAR(Apply(proj, D3DXVECTOR3(0, 0, 101)).z, 1.0f, kTol);
  EXPECT_NEAR(Apply(proj, D3DXVECTOR3(0, 5, 5)).y, 1.0f, kTol);  // on the top edge

  D3DXMatrixPerspectiveLH(&proj, 4, 2, 2, 10);
  EXPECT_NEAR(proj._11, 1.0f, kTol);
  EXPECT_NEAR(proj._22, 2.0f, kTol);
  D3DXMatrixOrthoLH(&proj, 800, 600, 0, 10);
  ExpectVec(Apply(proj, D3DXVECTOR3(400, -300, 5)), 1, -1, 0.5f);
}

TEST(D3DXMath, ProjectAndUnprojectThroughAViewport) {
  D3DVIEWPORT9 vp = {10, 20, 800, 600, 0.0f, 1.0f};
  D3DXMATRIX proj, view, world;
  D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.0f / 3.0f, 1.0f, 1000.0f);
  const D3DXVECTOR3 eye(3, 40, -200), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixIdentity(&world);

  // The look-at point lands in the middle of the viewport.
  D3DXVECTOR3 s;
  D3DXVec3Project(&s, &at, &vp, &proj, &view, &world);
  EXPECT_NEAR(s.x, 10 + 400, 1e-3f);
  EXPECT_NEAR(s.y, 20 + 300, 1e-3f);
  EXPECT_GT(s.z, 0.0f);
  EXPECT_LT(s.z, 1.0f);

  // Null matrices are identity: clip (1, 1) is the top-right corner; depth maps into MinZ..MaxZ.
  D3DVIEWPORT9 vp2 = {0, 0, 200, 100, 0.5f, 1.0f};
  D3DXVECTOR3 c(1, 1, 0.5f);
  D3DXVec3Project(&s, &c, &vp2, nullptr, nullptr, nullptr);
  ExpectVec(s, 200, 0, 0.75f);

  // Unproject inverts Project (within the depth precision of a float z buffer value).
  const D3DXVECTOR3 p(12, -7, 33);
  D3DXVECTOR3 back;
  D3DXVec3Project(&s, &p, &vp, &proj, &view, &world);
  ASSERT_NE(D3DXVec3Unproject(&back, &s, &vp, &proj, &view, &world), nullptr);
  ExpectVec(back, 12, -7, 33, 2e-2f);
}

TEST(D3DXMath, Planes) {
  D3DXPLANE pl;
  const D3DXVECTOR3 point(0, 2, 0), normal(0, 1, 0);
  D3DXPlaneFromPointNormal(&pl, &point, &normal);
  EXPECT_EQ(pl, D3DXPLANE(0, 1, 0, -2));
  const D3DXVECTOR3 above(5, 7, 1);
  EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&pl, &above), 5.0f);

  // normal = normalise ((b − a) × (c − a)) = (1, 0, 0) × (0, 0, 2) / 2 = (0, −1, 0); d = 1.
  const D3DXVECTOR3 a(0, 1, 0), b(1, 1, 0), c(0, 1, 2);
  D3DXPlaneFromPoints(&pl, &a, &b, &c);
  EXPECT_NEAR(pl.a, 0.0f, kTol);
  EXPECT_NEAR(pl.b, -1.0f, kTol);
  EXPECT_NEAR(pl.c, 0.0f, kTol);
  EXPECT_NEAR(pl.d, 1.0f, kTol);
  EXPECT_NEAR(D3DXPlaneDotCoord(&pl, &a), 0.0f, kTol);
  EXPECT_NEAR(D3DXPlaneDotCoord(&pl, &b), 0.0f, kTol);

  // The infinite line through two points, also outside the segment; none when parallel.
  D3DXPlaneFromPointNormal(&pl, &point, &normal);
  D3DXVECTOR3 hit(9, 9, 9);
  const D3DXVECTOR3 p0(1, 5, 1), p1(2, 4, 1);
  ASSERT_NE(D3DXPlaneIntersectLine(&hit, &pl, &p0, &p1), nullptr);
  ExpectVec(hit, 4, 2, 1);
  const D3DXVECTOR3 q0(0, 5, 0), q1(3, 5, 1);
  hit = D3DXVECTOR3(9, 9, 9);
  EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &pl, &q0, &q1), nullptr);
  ExpectVec(hit, 9, 9, 9);

  D3DXPLANE big(0, 3, 4, 10), unit;
  D3DXPlaneNormalize(&unit, &big);
  EXPECT_EQ(unit, D3DXPLANE(0, 0.6f, 0.8f, 2));

  D3DXVECTOR3 bc;
  const D3DXVECTOR3 v1(0, 0, 0), v2(4, 0, 0), v3(0, 8, 0);
  D3DXVec3BaryCentric(&bc, &v1, &v2, &v3, 0.25f, 0.5f);
  ExpectVec(bc, 1, 4, 0);
}

TEST(D3DXMath, SlerpAndTransformation) {
  D3DXQUATERNION a, b, mid;
  const D3DXVECTOR3 ay(0, 1, 0);
  D3DXQuaternionRotationAxis(&a, &ay, 0.0f);
  D3DXQuaternionRotationAxis(&b, &ay, 2.0f);
  D3DXQuaternionSlerp(&mid, &a, &b, 0.5f);
  D3DXQUATERNION expect;
  D3DXQuaternionRotationAxis(&expect, &ay, 1.0f);
  EXPECT_NEAR(D3DXQuaternionDot(&mid, &expect), 1.0f, kTol);
  // The shorter arc: −b is the same rotation.
  D3DXQUATERNION nb = -b;
  D3DXQuaternionSlerp(&mid, &a, &nb, 0.5f);
  EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&mid, &expect)), 1.0f, kTol);

  // scaling × rotation × translation, with nulls as identity.
  const D3DXVECTOR3 sc(2, 2, 2), tr(1, 0, 0);
  D3DXQUATERNION rot;
  D3DXQuaternionRotationAxis(&rot, &ay, kHalfPi);
  D3DXMATRIX m;
  D3DXMatrixTransformation(&m, nullptr, nullptr, &sc, nullptr, &rot, &tr);
  ExpectVec(Apply(m, D3DXVECTOR3(1, 0, 0)), 1, 0, -2);
  D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
  // A rotation centre: the centre stays where it is.
  const D3DXVECTOR3 centre(5, 0, 0);
  D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &centre, &rot, nullptr);
  ExpectVec(Apply(m, centre), 5, 0, 0);
  ExpectVec(Apply(m, D3DXVECTOR3(6, 0, 0)), 5, 0, -1);
}
