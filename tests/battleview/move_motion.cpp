// Movement motions: the run animation chosen from the run style and the angle to the target,
// straight dashes timed by the horizontal distance, jumps with their arc, the end that leaves
// the unit on the target facing home, the camera request applied once, the turn's wait, and the
// walk home that follows a motion which left the unit elsewhere.
#include "battleview/motions/move_motion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battleview/camera/btl_camera_system.h"

#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class MoveTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    // Dashing characters: DASH and BACK in both drawings, no RUN.
    std::vector<Anim> dash;
    for (const Anim& a : FullSet())
      if (a.label.rfind("RUN", 0) != 0) dash.push_back(a);
    WriteCharacter(1, dash);
    // Running characters: RUN only.
    WriteCharacter(2, {{"STAND_1A", kPass}, {"RUN_1A", kPass}, {"RUN_3A", kPass}});
  }
  BATTLEUNIT* Unit(int32_t character = 1, const D3DXVECTOR3& home = D3DXVECTOR3(0, 0, 0)) {
    BATTLEUNIT* u = MakeUnit(MakeBoard(character), home, 0.0f);
    Step(1);
    return u;
  }
  static MOVEMOTION* Current(BATTLEUNIT* u) {
    MOTIONDATA* m = u->GetMotionQueue().GetCurrent();
    if (!m) return nullptr;
    const char* n = m->GetClassName();
    return std::strcmp(n, "DASHMOTION") == 0 || std::strcmp(n, "JUMPMOTION") == 0 ? static_cast<MOVEMOTION*>(m)
                                                                                    : nullptr;
  }
  // Posts a move and lets the unit begin it (the begin step also updates it once).
  MOVEMOTION* Begin(BATTLEUNIT* u, MOTIONDATA* m) {
    EXPECT_TRUE(u->GetMotionQueue().Post(m));
    Step(1);
    return Current(u);
  }
};

TEST_F(MoveTest, TheRunAnimationFollowsTheStyleAndTheAngle) {
  struct Case {
    int32_t character;
    D3DXVECTOR3 target;
    int32_t id;
    const char* shown;
  } cases[] = {
      {1, D3DXVECTOR3(-5, 0, 0), MOTION_BACK, "BACK_1A"},  // straight behind (home facing +x)
      {1, D3DXVECTOR3(5, 0, 5), MOTION_DASH, "DASH_1A"},   // 45 degrees off
      {1, D3DXVECTOR3(0, 0, 5), MOTION_BACK, "BACK_1A"},   // exactly 90 degrees
      {1, D3DXVECTOR3(4, 0, -4.1f), MOTION_DASH, "DASH_1A"},
      {2, D3DXVECTOR3(0, 0, 5), MOTION_RUN, "RUN_1A"},     // a runner turns to the target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target.x << "," << c.target.z);
    BATTLEUNIT* u = Unit(c.character);
    MOVEMOTION* m = Begin(u, new DASHMOTION(battle_, u, c.target, CAMERAREQUEST(), 10.0f, true));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMotionId(), c.id);
    EXPECT_EQ(Shown(static_cast<BTLOBJBOARD*>(u->GetCharacterObject())), c.shown);
    EXPECT_TRUE(u->IsActing());
    if (c.character == 2) {
      EXPECT_NEAR(u->ObjGetAngle(), 1.5707964f, 1e-6f);
    }
  }
  // A unit standing in FAINTEX moves in FAINTEX.
  BATTLEUNIT* u = Unit(1);
  u->RequestStance(MOTIONREQUEST{MOTION_FAINTEX, 0});
  MOVEMOTION* m = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(5, 0, 0), CAMERAREQUEST(), 10.0f, true));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetMotionId(), MOTION_FAINTEX);
}

TEST_F(MoveTest, ADashTakesTheHorizontalDistanceOverTheSpeed) {
  BATTLEUNIT* u = Unit();
  battle_->GetTurn().SetWaitTime(0.0);
  // 6 across and 8 up at speed 6: one second, the rise does not lengthen it.
  MOVEMOTION* m = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(6, 8, 0), CAMERAREQUEST(), 6.0f, true));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(battle_->GetTurn().GetWaitTime(), 0.5);
  EXPECT_NEAR(u->GetPosition().x, 0.1f, 1e-5f);  // one step of 1/60 s
  Step(29);
  EXPECT_NEAR(u->GetPosition().x, 3.0f, 1e-4f);
  EXPECT_NEAR(u->GetPosition().y, 4.0f, 1e-4f);
  EXPECT_NEAR(u->GetPosition().z, 0.0f, 1e-5f);
  // The walk home follows in the step the dash ends. Home is 6 away on the ground but 10 in
  // space: the walk jumps.
  const int n = StepUntil([&] { return Current(u) && !Current(u)->IsBlocking(); }, 60);
  EXPECT_GE(n, 29);
  EXPECT_LE(n, 31);
  MOVEMOTION* walk = Current(u);
  ASSERT_NE(walk, nullptr);
  EXPECT_STREQ(walk->GetClassName(), "JUMPMOTION");
}

TEST_F(MoveTest, AJumpArcsAndEndsOnTheTargetFacingHome) {
  BATTLEUNIT* u = Unit();
  // 12 away at speed 6: two seconds, highest (the arc height 3) after one.
  MOVEMOTION* m = Begin(u, new JUMPMOTION(battle_, u, D3DXVECTOR3(12, 0, 0), CAMERAREQUEST(), 6.0f, true, 3.0f));
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetClassName(), "JUMPMOTION");
  Step(59);  // one second
  EXPECT_NEAR(u->GetPosition().x, 6.0f, 1e-3f);
  EXPECT_NEAR(u->GetPosition().y, 3.0f, 1e-3f);
  Step(30);  // 1.5 s: 3 × 4 × 0.75 × 0.25
  EXPECT_NEAR(u->GetPosition().y, 2.25f, 1e-3f);
  // Ended in the middle by the scheduler: exactly on the target, facing home.
  u->ObjSetAngle(2.0f);
  EXPECT_TRUE(m->End(false));
  EXPECT_EQ(u->GetPosition(), D3DXVECTOR3(12, 0, 0));
  EXPECT_EQ(u->ObjGetAngle(), 0.0f);
}

TEST_F(MoveTest, ACameraRequestIsAppliedOnceWhenPending) {
  BATTLEUNIT* u = Unit();
  BTLCAMERASYSTEM& camera = battle_->GetCameraSystem();
  camera.SetBindingTarget(BTLCAMERA_TARGET_X, 0.0f, false);
  // Not pending: the camera stays.
  CAMERAREQUEST idle;
  idle.fitPoint.position = D3DXVECTOR3(7, 1, 3);
  MOVEMOTION* quiet = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(0.05f, 0, 0), idle, 60.0f, true));
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_X, true), 0.0f);
  quiet->SetFinished(true);
  Step(1);
  ASSERT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);
  // Pending: the camera is eased toward the request's point once.
  CAMERAREQUEST framed(true);
  framed.fitPoint.position = D3DXVECTOR3(7, 1, 3);
  MOVEMOTION* m = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(0.05f, 0, 0), framed, 60.0f, true));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_X, true), 7.0f);
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_Z, true), 3.0f);
  EXPECT_FALSE(m->GetCameraRequest().pending);
  // Suspended and begun again, it does not frame twice.
  camera.SetBindingTarget(BTLCAMERA_TARGET_X, 0.0f, false);
  m->Suspend();
  EXPECT_TRUE(m->Begin(false));
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_X, true), 0.0f);
}

TEST_F(MoveTest, TheWalkHomeDashesNearAndJumpsFar) {
  BATTLEUNIT* u = Unit(1, D3DXVECTOR3(1, 0, 1));
  // Within 0.1 of home a unit snaps there when its motion ends.
  MOVEMOTION* m = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(1.05f, 0, 1), CAMERAREQUEST(), 60.0f, true));
  ASSERT_NE(m, nullptr);
  EXPECT_GT(StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 10), 0);
  EXPECT_EQ(u->GetPosition(), D3DXVECTOR3(1, 0, 1));
  EXPECT_FALSE(u->IsActing());
  // Farther: a dash back (not blocking, so the unit is not busy).
  m = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(5, 0, 1), CAMERAREQUEST(), 60.0f, true));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(u->IsActing());
  EXPECT_GT(StepUntil([&] { return Current(u) && !Current(u)->IsBlocking(); }, 60), 0);
  MOVEMOTION* walk = Current(u);
  ASSERT_NE(walk, nullptr);
  EXPECT_STREQ(walk->GetClassName(), "DASHMOTION");
  EXPECT_FALSE(walk->IsBlocking());
  EXPECT_FALSE(u->IsActing());
  EXPECT_EQ(walk->GetSpeed(), 50.0f);
  EXPECT_GT(StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 60), 0);
  EXPECT_EQ(u->GetPosition(), D3DXVECTOR3(1, 0, 1));
  // From 9 or more away the walk home jumps.
  m = Begin(u, new DASHMOTION(battle_, u, D3DXVECTOR3(10, 0, 1), CAMERAREQUEST(), 120.0f, true));
  ASSERT_NE(m, nullptr);
  EXPECT_GT(StepUntil([&] { return Current(u) && !Current(u)->IsBlocking(); }, 60), 0);
  walk = Current(u);
  ASSERT_NE(walk, nullptr);
  EXPECT_STREQ(walk->GetClassName(), "JUMPMOTION");
  EXPECT_EQ(static_cast<JUMPMOTION*>(walk)->GetArcHeight(), 6.0f);
}

}  // namespace
