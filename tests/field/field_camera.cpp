// The field camera: ranges and clamping, setting the camera with its yaw wrap, the follow by
// divisors and the input rates.
#include "field/field_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;

class FieldCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    *GetSceneEnvironment() = SCENE_ENVIRONMENT();
    Field_ResetCamera();
  }
  CAMERA_RECORD* desired_ = Field_GetDesiredCamera();
  CAMERA_RECORD* scene_ = GetSceneEnvironment()->GetCamera();
};

TEST_F(FieldCameraTest, AStartFixesTheDistanceAt80AndThePitchBetween20And40Degrees) {
  EXPECT_EQ(scene_->distance, 80.0f);
  EXPECT_EQ(scene_->pitch, 0.34906587f);
  EXPECT_EQ(desired_->distance, 80.0f);
  for (float d : {10.0f, 200.0f}) {
    desired_->distance = d;
    Field_ClampCamera(true, true, true);
    EXPECT_EQ(desired_->distance, 80.0f);
  }
  desired_->pitch = 1.0f;
  Field_ClampCamera(false, true, false);
  EXPECT_EQ(desired_->pitch, 0.6981317f);
  desired_->pitch = -1.0f;
  Field_ClampCamera(false, false, false);  // not asked: unchanged
  EXPECT_EQ(desired_->pitch, -1.0f);
  Field_SetCameraZoomRange(40, 120);
  desired_->distance = 10.0f;
  Field_ClampCamera(false, false, true);
  EXPECT_EQ(desired_->distance, 40.0f);
}

TEST_F(FieldCameraTest, YawRangesWrapByWholeTurnsThenClamp) {
  struct Case {
    int minDeg, maxDeg;  // 0..360 means the start range of a whole turn
    float yaw;
    float expected;
  } cases[] = {
      {0, 360, -0.5f, -0.5f + kTwoPi},                  // brought back by one turn
      {0, 360, 7.0f, 7.0f - kTwoPi},
      {0, 360, 3.0f, 3.0f},
      {-30, 30, 350 * kDegree, 350 * kDegree - kTwoPi},  // -10 degrees, kept
      {-30, 30, 90 * kDegree, 30 * kDegree},            // stops at the end
      {-30, 30, -100 * kDegree, -30 * kDegree},
  };
  for (const Case& c : cases) {
    if (c.minDeg == 0 && c.maxDeg == 360) {
      Field_ResetCamera();
    } else {
      Field_SetCameraAxisRange(c.minDeg, c.maxDeg);
    }
    desired_->yaw = c.yaw;
    Field_ClampCamera(true, false, false);
    EXPECT_FLOAT_EQ(desired_->yaw, c.expected) << c.yaw;
  }
  Field_SetCameraAngleRange(10, 60);
  EXPECT_EQ(Field_GetCameraAngleRange()->min, 10 * kDegree);
  EXPECT_EQ(Field_GetCameraAngleRange()->max, 60 * kDegree);
}

TEST_F(FieldCameraTest, SetCameraTurnsTheShortWayAndKeepsTheDistanceWhenNotPositive) {
  Field_SetCamera(1, 2, 3, 350 * kDegree, 0.5f, 0.0f, 0);
  EXPECT_FLOAT_EQ(desired_->yaw, 350 * kDegree - kTwoPi);  // within pi of the scene yaw 0
  EXPECT_EQ(desired_->distance, 80.0f);
  EXPECT_EQ(desired_->pitch, 0.5f);
  EXPECT_EQ(scene_->x, 1.0f);
  EXPECT_EQ(scene_->yaw, desired_->yaw);
  scene_->yaw = 6.0f;
  Field_SetCamera(0, 0, 0, 0.1f, 0.5f, -5.0f, 1);  // keep: the scene camera stays
  EXPECT_FLOAT_EQ(desired_->yaw, 0.1f + kTwoPi);
  EXPECT_EQ(desired_->distance, 80.0f);
  EXPECT_EQ(scene_->x, 1.0f);
  Field_SetCamera(0, 0, 0, 0.0f, 0.5f, 150.0f, 1);
  EXPECT_EQ(desired_->distance, 150.0f);
}

TEST_F(FieldCameraTest, YawsNotFiniteAreRefusedAndLargeYawsWrapByARemainder) {
  // Script command 0x99 reads its angles as float bit patterns: any value can arrive. A yaw that
  // is not finite becomes 0; a huge one lands where whole turns would take it, however many.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  scene_->yaw = 0.0f;
  for (float bad : {inf, -inf, nan}) {
    Field_SetCamera(0, 0, 0, bad, 0.5f, 0.0f, 1);
    EXPECT_EQ(desired_->yaw, 0.0f) << bad;
    desired_->yaw = bad;
    Field_ClampCamera(true, false, false);
    EXPECT_EQ(desired_->yaw, 0.0f) << bad;
  }
  // A turn is the float 6.2831855 (6.2831854820251465 exactly). 1e6 radians is 159154.94 such
  // turns, far beyond 4096 of them: 1e6 - 159155 turns = -0.38539 (-22.1 degrees), within half
  // a turn of the scene yaw 0.
  const double turn = 6.2831854820251465;
  const double rest = -0.3853917;
  Field_SetCamera(0, 0, 0, 1e6f, 0.5f, 0.0f, 1);
  EXPECT_NEAR(desired_->yaw, rest, 1e-3);
  Field_SetCamera(0, 0, 0, -1e6f, 0.5f, 0.0f, 1);
  EXPECT_NEAR(desired_->yaw, -rest, 1e-3);
  // The same yaw clamped into 0..2pi lands one turn up; into -30..30 degrees -22.1 degrees is
  // kept.
  desired_->yaw = 1e6f;
  Field_ClampCamera(true, false, false);
  EXPECT_NEAR(desired_->yaw, rest + turn, 1e-3);
  Field_SetCameraAxisRange(-30, 30);
  for (float big : {1e6f, 1e30f, -1e30f}) {
    desired_->yaw = big;
    Field_ClampCamera(true, false, false);
    EXPECT_GE(desired_->yaw, -30 * kDegree) << big;
    EXPECT_LE(desired_->yaw, 30 * kDegree) << big;
  }
  desired_->yaw = 1e6f;
  Field_ClampCamera(true, false, false);
  EXPECT_NEAR(desired_->yaw, rest, 1e-3);
  // 100 turns (well under the remainder's reach) still wrap turn by turn into the range.
  desired_->yaw = (float)(100 * turn + 0.25);
  Field_ClampCamera(true, false, false);
  EXPECT_NEAR(desired_->yaw, 0.25, 1e-3);
}

TEST_F(FieldCameraTest, PitchesAndDistancesNotFiniteAreRefused) {
  // Such a pitch would pass the clamp and the follow and leave the field without a picture.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float bad : {inf, -inf, nan}) {
    Field_SetCamera(0, 0, 0, 0.0f, 0.5f, 100.0f, 0);
    Field_SetCamera(1, 2, 3, 0.2f, bad, bad, 0);
    EXPECT_EQ(desired_->pitch, 0.5f) << bad;
    EXPECT_EQ(desired_->distance, 100.0f) << bad;
    EXPECT_EQ(desired_->x, 1.0f) << bad;
    EXPECT_EQ(desired_->yaw, 0.2f) << bad;
    EXPECT_EQ(scene_->pitch, 0.5f) << bad;
    EXPECT_EQ(scene_->distance, 100.0f) << bad;
    Field_ClampCamera(true, true, true);
    EXPECT_TRUE(std::isfinite(desired_->pitch)) << bad;
  }
}

TEST_F(FieldCameraTest, SetCameraTargetJumpsToTheWholeDesiredCamera) {
  desired_->yaw = 1.0f;
  Field_SetCameraTarget(4, 5, 6, 1);
  EXPECT_EQ(desired_->z, 6.0f);
  EXPECT_EQ(scene_->z, 0.0f);
  Field_SetCameraTarget(7, 8, 9, 0);
  EXPECT_EQ(scene_->x, 7.0f);
  EXPECT_EQ(scene_->yaw, 1.0f);
}

TEST_F(FieldCameraTest, FollowMovesOneDivisorOfTheWayUnwrapped) {
  Field_SetCameraSpeed(2, 4, 0, 0);  // zeros keep the divisors
  EXPECT_EQ(Field_GetCameraSpeed()->pitch, 1.0f);
  desired_->yaw = 6.0f;  // from 0: the long way, as the difference is not wrapped
  desired_->pitch = 0.5f;
  desired_->distance = 100.0f;
  const D3DXVECTOR3 player(10, 20, -40);
  Field_FollowCamera(&player);
  EXPECT_EQ(desired_->x, 10.0f);
  EXPECT_EQ(scene_->x, 5.0f);
  EXPECT_EQ(scene_->y, 10.0f);
  EXPECT_EQ(scene_->z, -20.0f);
  EXPECT_EQ(scene_->yaw, 1.5f);
  EXPECT_EQ(scene_->pitch, 0.5f);
  EXPECT_EQ(scene_->distance, 100.0f);
  Field_FollowCamera(nullptr);  // no player: the target stays
  EXPECT_EQ(scene_->x, 7.5f);
  EXPECT_EQ(scene_->yaw, 2.625f);
}

TEST_F(FieldCameraTest, InputTurnsAndZoomsAtItsRates) {
  Field_TurnCameraByDrag(4, 8);  // one degree each
  EXPECT_FLOAT_EQ(desired_->yaw, kDegree);
  EXPECT_FLOAT_EQ(desired_->pitch, 0.34906587f + kDegree);
  Field_ZoomCameraByDrag(-1);
  EXPECT_FLOAT_EQ(desired_->distance, 80.0f - 1.1170107f);
  Field_ResetCamera();
  Field_TurnCameraByKeys(0.5, true, false, false, true);  // Shift+Up, Shift+Right
  EXPECT_FLOAT_EQ(desired_->pitch, 0.34906587f + 0.21816615f);
  EXPECT_FLOAT_EQ(desired_->yaw, -0.78539819f);
  Field_TurnCameraByKeys(0.5, false, true, true, false);  // and back
  EXPECT_NEAR(desired_->pitch, 0.34906587f, 1e-7);
  EXPECT_NEAR(desired_->yaw, 0.0f, 1e-7);
  Field_ZoomCameraByKeys(0.25, true, false);
  EXPECT_EQ(desired_->distance, 16.0f);
  Field_ZoomCameraByKeys(0.5, false, true);
  EXPECT_EQ(desired_->distance, 144.0f);
  Field_TurnCameraByStick(1.0, 1000, -500);
  EXPECT_FLOAT_EQ(desired_->yaw, -1.5707964f);
  EXPECT_FLOAT_EQ(desired_->pitch, 0.34906587f + 0.21816615f);
}

TEST_F(FieldCameraTest, PerspectiveGoesToTheFieldEnvironment) {
  Field_SetPerspective(0.5f, 2.0f, 900.0f, 1.25f);
  const PROJECTION_RECORD& p = GetSceneEnvironment()->GetProjection();
  EXPECT_EQ(p.fov, 0.5f);
  EXPECT_EQ(p.zNear, 2.0f);
  EXPECT_EQ(p.zFar, 900.0f);
  EXPECT_EQ(p.aspect, 1.25f);
}

}  // namespace
