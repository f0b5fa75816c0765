// Views, projections and cameras: setter rules, the matrices against hand-computed ones, the
// device projection kept and put back, the shake offset, the spherical functions and picking.
#include "scene/view.h"

#include <cmath>
#include <cstring>

#include "scene_fixture.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/bbrender_param.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(ViewConstants, TheFloatConstantsAndDefaults) {
  EXPECT_EQ(Bits(kTwoPi), 0x40C90FDBu);
  EXPECT_EQ(kPi, 3.1415927f);
  EXPECT_EQ(kHalfPi, 1.5707964f);
  EXPECT_EQ(kMinCameraDistance, 1.0f / 16384.0f);
  EXPECT_EQ(g_PerspectiveDefaults.fov, 0.19634955f);
  EXPECT_EQ(g_PerspectiveDefaults.aspect, 1.3333334f);
  EXPECT_EQ(g_CameraDefaults.pitch, 0.34906587f);  // 20 degrees
  EXPECT_EQ(g_CameraDefaults.distance, 300.0f);
  EXPECT_EQ(g_OrthoDefaults[1].width, 800.0f);
}

TEST(PerspectiveView, SettersMarkDirtyOnlyOnAChangeAndStoreNonPositiveAsZero) {
  PERSPECTIVE_VIEW view;
  view.GetMatrix();
  EXPECT_FALSE(view.IsDirty());
  view.SetNear(1.0f);  // unchanged
  EXPECT_FALSE(view.IsDirty());
  view.SetNear(-5.0f);
  EXPECT_EQ(view.GetNear(), 0.0f);
  EXPECT_TRUE(view.IsDirty());
  view.GetMatrix();
  view.SetFar(1000.0f);
  view.SetFov(g_PerspectiveDefaults.fov);
  EXPECT_FALSE(view.IsDirty());
  view.SetAspect(-1.0f);
  EXPECT_EQ(view.GetParams().aspect, 0.0f);
  EXPECT_TRUE(view.IsDirty());
  // SetParams: fov, aspect, near and far; the defaults are a separate copy.
  view.SetParams(PERSPECTIVE_PARAMS{2.0f, 500.0f, 0.5f, 2.0f});
  EXPECT_EQ(view.GetParams().zNear, 2.0f);
  EXPECT_EQ(view.GetParams().zFar, 500.0f);
  EXPECT_EQ(view.GetParams().fov, 0.5f);
  EXPECT_EQ(view.GetDefaults().fov, g_PerspectiveDefaults.fov);
  view.SetDefaults(PERSPECTIVE_PARAMS{3.0f, 4.0f, 5.0f, 6.0f});
  EXPECT_EQ(view.GetDefaults().zFar, 4.0f);
}

TEST(PerspectiveView, TheDefaultProjection) {
  // cot(pi / 32) = 10.153170, / (4/3) = 7.614877; far / (far - near) = 1000 / 999.
  PERSPECTIVE_VIEW view;
  const D3DXMATRIX& m = view.GetMatrix();
  EXPECT_FLOAT_EQ(m._11, 7.614877f);
  EXPECT_FLOAT_EQ(m._22, 10.15317f);
  EXPECT_FLOAT_EQ(m._33, 1.001001f);
  EXPECT_EQ(m._34, 1.0f);
  EXPECT_FLOAT_EQ(m._43, -1.001001f);
  EXPECT_EQ(m._44, 0.0f);
  EXPECT_EQ(m._12, 0.0f);
}

class ViewDeviceTest : public DeviceFixture {};

D3DXMATRIX Scaling(float s) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, s, s, s);
  return m;
}

TEST_F(ViewDeviceTest, TheDeviceProjectionIsKeptOnceAndPutBack) {
  const D3DXMATRIX first = Scaling(2.0f), second = Scaling(3.0f);
  D3DXMATRIX now;
  {
    PERSPECTIVE_VIEW view;
    EXPECT_FALSE(view.RestoreDeviceProjection());  // nothing kept
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &first);
    EXPECT_TRUE(view.SaveDeviceProjection());
    g_D3DApplication->SetTransform(D3DTS_PROJECTION, &second);
    EXPECT_FALSE(view.SaveDeviceProjection());  // the first stays
    view.Apply();
    g_D3DApplication->GetTransform(D3DTS_PROJECTION, &now);
    EXPECT_EQ(now, view.GetMatrix());
    EXPECT_TRUE(view.RestoreDeviceProjection());
    g_D3DApplication->GetTransform(D3DTS_PROJECTION, &now);
    EXPECT_EQ(now, first);
    EXPECT_FALSE(view.RestoreDeviceProjection());
    // Kept again; the destructor puts it back.
    EXPECT_TRUE(view.SaveDeviceProjection());
    view.Apply();
  }
  g_D3DApplication->GetTransform(D3DTS_PROJECTION, &now);
  EXPECT_EQ(now, first);
}

TEST(PerspectiveView, WithoutADeviceNothingIsKept) {
  ASSERT_EQ(g_D3DApplication, nullptr);
  PERSPECTIVE_VIEW view;
  EXPECT_FALSE(view.SaveDeviceProjection());
  EXPECT_FALSE(view.HasSavedProjection());
}

TEST(Camera, SettersWrapAnglesAndFloorTheDistance) {
  CAMERA camera;
  camera.GetEye();
  camera.SetYaw(7.0f);
  EXPECT_EQ(Bits(camera.GetParams().yaw), Bits(0.71681452f));  // 7 - 2 pi
  camera.SetPitch(-0.5f);
  EXPECT_EQ(Bits(camera.GetParams().pitch), Bits(5.7831855f));  // 2 pi - 0.5
  camera.SetDistance(0.0f);
  EXPECT_EQ(camera.GetParams().distance, 1.0f / 16384.0f);
  EXPECT_TRUE(camera.IsEyeDirty());
  camera.GetEye();
  camera.SetUp(D3DXVECTOR3(0, 0, 1));  // the eye does not move
  EXPECT_FALSE(camera.IsEyeDirty());
  camera.SetTarget(D3DXVECTOR3(0, 0, 0));  // unchanged
  EXPECT_FALSE(camera.IsEyeDirty());

  const float same[9] = {camera.GetParams().yaw, camera.GetParams().pitch, camera.GetParams().distance, 0, 0, 0, 0, 0, 1};
  camera.SetParams(same);
  EXPECT_FALSE(camera.IsEyeDirty());
  const float p[9] = {-1.0f, 8.0f, -3.0f, 1, 2, 3, 0, 1, 0};
  camera.SetParams(p);
  EXPECT_TRUE(camera.IsEyeDirty());
  EXPECT_EQ(camera.GetParams().yaw, -1.0f + kTwoPi);
  EXPECT_EQ(camera.GetParams().pitch, 8.0f - kTwoPi);
  EXPECT_EQ(camera.GetParams().distance, kMinCameraDistance);
  EXPECT_EQ(camera.GetParams().target, D3DXVECTOR3(1, 2, 3));
}

TEST(Camera, EyeAndViewMatrix) {
  // Defaults: 300 behind the target and 20 degrees above it: (0, 300 sin 20, -300 cos 20).
  CAMERA camera;
  const D3DXVECTOR3 eye = camera.GetEye();
  EXPECT_NEAR(eye.x, 0.0f, 1e-4);
  EXPECT_NEAR(eye.y, 102.606049f, 1e-3);
  EXPECT_NEAR(eye.z, -281.907784f, 1e-3);
  // Looking down at 20 degrees: the rows of the rotation are x (1, 0, 0), the tilted up and
  // forward axes; the eye lies 300 along the forward axis.
  const D3DXMATRIX& v = camera.GetViewMatrix();
  EXPECT_NEAR(v._11, 1.0f, 1e-6);
  EXPECT_NEAR(v._22, 0.9396926f, 1e-6);
  EXPECT_NEAR(v._23, -0.3420202f, 1e-6);
  EXPECT_NEAR(v._32, 0.3420202f, 1e-6);
  EXPECT_NEAR(v._33, 0.9396926f, 1e-6);
  EXPECT_NEAR(v._41, 0.0f, 1e-4);
  EXPECT_NEAR(v._42, 0.0f, 1e-3);
  EXPECT_NEAR(v._43, 300.0f, 1e-3);

  // A level camera 10 behind (1, 2, 3) turned a quarter: the eye moves to -x of the target.
  CAMERA level(CAMERA_PARAMS{kHalfPi, 0.0f, 10.0f, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 1, 0)}, g_CameraDefaults);
  const D3DXVECTOR3 e = level.GetEye();
  EXPECT_NEAR(e.x, -9.0f, 1e-5);
  EXPECT_EQ(e.y, 2.0f);
  EXPECT_NEAR(e.z, 3.0f, 1e-5);
  // Exactly: yaw 0, pitch 0: straight behind, a view matrix of whole numbers.
  CAMERA straight(CAMERA_PARAMS{0.0f, 0.0f, 10.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0)}, g_CameraDefaults);
  EXPECT_EQ(straight.GetEye(), D3DXVECTOR3(0, 0, -10));
  D3DXMATRIX expected;
  D3DXMatrixIdentity(&expected);
  expected._43 = 10.0f;
  EXPECT_EQ(straight.GetViewMatrix(), expected);
}

class CameraDeviceTest : public DeviceFixture {};

TEST_F(CameraDeviceTest, ShakeOffsetFollowsTheUpdatesAndTheLargestStrength) {
  CAMERA camera(CAMERA_PARAMS{0.0f, 0.0f, 10.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0)}, g_CameraDefaults);
  D3DXVECTOR3 eye, at, up;
  // Points at the client origin shake straight down (the direction of a zero vector is (0,
  // -pi/2)) by the largest strength asked for.
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXMATRIX world, proj;
  D3DXMatrixIdentity(&world);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  D3DXMatrixPerspectiveFovLH(&proj, 0.785398f, 800.0f / 600.0f, 1.0f, 1000.0f);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &proj);
  camera.Apply();
  BBControl_Body::Instance()->GetDrawParam()->Capture();
  camera.Shake(origin, 2.0f);
  camera.Shake(origin, 5.0f);
  camera.Apply();  // no update yet: nothing computed
  g_D3DApplication->GetCamera(&eye, &at, &up);
  EXPECT_EQ(eye, D3DXVECTOR3(0, 0, -10));
  EXPECT_EQ(camera.GetShakeCount(), 2u);
  EXPECT_TRUE(camera.Update(1.0 / 60, 0));
  camera.Apply();
  g_D3DApplication->GetCamera(&eye, &at, &up);
  EXPECT_EQ(eye, D3DXVECTOR3(0, -5, -10)) << eye.x << " " << eye.y << " " << eye.z;
  EXPECT_EQ(at, D3DXVECTOR3(0, -5, 0));
  EXPECT_EQ(camera.GetShakeCount(), 0u);
  EXPECT_EQ(camera.GetShakeStrength(), 0.0f);
  // A pending shake waits for the next update; the old offset stays meanwhile.
  camera.Shake(origin, 1.0f);
  camera.Apply();
  EXPECT_EQ(camera.GetShakeOffset(), D3DXVECTOR3(0, -5, 0));
  EXPECT_EQ(camera.GetShakeCount(), 1u);
  camera.Update(1.0 / 60, 0);
  camera.Apply();
  EXPECT_EQ(camera.GetShakeOffset(), D3DXVECTOR3(0, -1, 0));
  camera.Update(1.0 / 60, 0);
  camera.Apply();
  EXPECT_EQ(camera.GetShakeOffset(), D3DXVECTOR3(0, 0, 0));
  g_D3DApplication->GetCamera(&eye, &at, &up);
  EXPECT_EQ(eye, D3DXVECTOR3(0, 0, -10));
}

TEST(Spherical, ConversionsBothWays) {
  struct Case {
    D3DXVECTOR3 v, s;
  } toSpherical[] = {
      {{0, -3, 0}, {0, -kHalfPi, 3}},
      {{0, 0, 0}, {0, -kHalfPi, 0}},
      {{0, 2, 0}, {0, kHalfPi, 2}},
      {{3, 4, 0}, {0, 0.92729522f, 3}},         // atan2(4, 3)
      {{0, -1, -2}, {4.7123890f, -0.46364761f, 2}},  // yaw 3/2 pi, pitch atan2(-1, 2)
  };
  for (const Case& c : toSpherical) {
    const D3DXVECTOR3 s = VectorToSpherical(c.v);
    EXPECT_NEAR(s.x, c.s.x, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_NEAR(s.y, c.s.y, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_NEAR(s.z, c.s.z, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
    const D3DXVECTOR4 s4 = VectorToSpherical4(c.v);
    EXPECT_EQ(s4.x, s.x);
    EXPECT_EQ(s4.w, c.v.y);
  }
  EXPECT_EQ(SphericalToVector(D3DXVECTOR3(0, kHalfPi, 3)), D3DXVECTOR3(0, 3, 0));
  EXPECT_EQ(SphericalToVector(D3DXVECTOR3(1.0f, -kHalfPi, 3)), D3DXVECTOR3(0, -3, 0));
  // The third value is the horizontal length: y = h tan(pitch).
  const D3DXVECTOR3 v = SphericalToVector(D3DXVECTOR3(0, 0.78539819f, 2));
  EXPECT_NEAR(v.x, 2.0f, 1e-6);
  EXPECT_NEAR(v.y, 2.0f, 1e-6);
  EXPECT_NEAR(v.z, 0.0f, 1e-6);
  const D3DXVECTOR3 back = SphericalToVector(VectorToSpherical(D3DXVECTOR3(0, -1, -2)));
  EXPECT_NEAR(back.x, 0.0f, 1e-6);
  EXPECT_NEAR(back.y, -1.0f, 1e-6);
  EXPECT_NEAR(back.z, -2.0f, 1e-6);
}

TEST(Spherical, AngleDifferenceTakesTheShortWay) {
  struct Case {
    float a, b, d;
  } cases[] = {
      {0.1f, kTwoPi - 0.1f, 0.2f}, {kTwoPi - 0.1f, 0.1f, -0.2f}, {1.0f, 1.0f, 0.0f},
      {kPi, 0.0f, -kPi},  // the range is [-pi, pi)
      {-1.0f, 1.0f, -2.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDifference(c.a, c.b), c.d, 2e-6) << c.a << " " << c.b;
  EXPECT_NEAR(GetYaw(D3DXVECTOR3(0, 5, -1)), 4.712389f, 1e-6);
  EXPECT_EQ(GetHorizontalLength(D3DXVECTOR3(3, 100, 4)), 5.0f);
}

class PickTest : public DeviceFixture {};

TEST_F(PickTest, GroundPointsUnderTheCursor) {
  D3DXMATRIX proj, world;
  D3DXMatrixIdentity(&world);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  D3DXMatrixPerspectiveFovLH(&proj, 0.785398f, 800.0f / 600.0f, 1.0f, 1000.0f);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &proj);
  const D3DXVECTOR3 eye(0, 10, -10), at(0, 0, 0), up(0, 1, 0);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  D3DXVECTOR3 p;
  // The centre of the viewport looks at the origin; the plane y = 0 is met there.
  ASSERT_TRUE(PickGroundPoint(p, D3DXVECTOR2(400, 300), 0.0f, nullptr));
  EXPECT_NEAR(p.x, 0.0f, 1e-3);
  EXPECT_NEAR(p.y, 0.0f, 1e-4);
  EXPECT_NEAR(p.z, 0.0f, 1e-3);
  // On the plane y = 5 the same line of sight is met halfway.
  BBRenderParam params(true);
  ASSERT_TRUE(PickGroundPoint(p, D3DXVECTOR2(400, 300), 5.0f, &params));
  EXPECT_NEAR(p.y, 5.0f, 1e-4);
  EXPECT_NEAR(p.z, -5.0f, 1e-3);

  // A level camera at height 5 (a view that only moves, a projection of whole scales): the
  // centre's line of sight runs in the plane y = 5, parallel to it.
  BBRenderParam level;
  level.SetViewport(D3DVIEWPORT9{0, 0, 800, 600, 0.0f, 1.0f});
  level.SetWorld(world);
  D3DXMATRIX move, flat;
  D3DXMatrixTranslation(&move, 0, -5, 10);
  level.SetView(move);
  D3DXMatrixPerspectiveLH(&flat, 2.0f, 2.0f, 1.0f, 2.0f);
  level.SetProjection(flat);
  EXPECT_FALSE(PickGroundPoint(p, D3DXVECTOR2(400, 300), 5.0f, &level));
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z));
  // Lower on the screen the line of sight falls and meets the plane y = 0 in front.
  ASSERT_TRUE(PickGroundPoint(p, D3DXVECTOR2(400, 400), 0.0f, &level));
  EXPECT_NEAR(p.y, 0.0f, 1e-4);
  EXPECT_GT(p.z, -10.0f);
}

TEST(Vec2Transition, StartsAtTheCurrentValueWhenNoStartIsGiven) {
  const VEC2_TRANSITION none;
  EXPECT_EQ(none.to, D3DXVECTOR2(0, 0));
  EXPECT_EQ(none.time, 0.0);
  const VEC2_TRANSITION toOnly(D3DXVECTOR2(1, 2), 0.5);
  EXPECT_TRUE(std::isnan(toOnly.from.x) && std::isnan(toOnly.from.y));
  const VEC2_TRANSITION both(D3DXVECTOR2(3, 4), D3DXVECTOR2(1, 2), 0.5);
  EXPECT_EQ(both.from, D3DXVECTOR2(3, 4));
}

}  // namespace
