// The battle unit's motion and stance part on sprite boards: feet and object positions with the
// lift and the elevation, the update gated by the two advance flags, the stance shown between
// motions and its timed STAND2, the show bookkeeping of an absent unit, the run style and the
// moves it makes, the busy flag and a restart.
#include "battle/battle_unit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battleview/camera/camera_request.h"
#include "battleview/motions/move_motion.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class UnitTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    WriteCharacter(1, FullSet());
  }
  BATTLEUNIT* Unit(UNIT_STATUS* status = nullptr, int32_t character = 1) {
    return MakeUnit(MakeBoard(character), D3DXVECTOR3(0, 0, 0), 0.0f, status);
  }
  static std::string ShownOf(BATTLEUNIT* u) { return Shown(static_cast<BTLOBJBOARD*>(u->GetCharacterObject())); }
  static void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
  }
};

TEST_F(UnitTest, FeetAndObjectPositions) {
  BATTLEUNIT* u = Unit();
  EXPECT_FLOAT_EQ(kBattleLift, 0.6f);
  u->SetPosition(D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(*u->GetCharacterObject()->GetPosition(), D3DXVECTOR3(1, 2.6f, 3));
  ExpectNear(u->GetPosition(), 1, 2, 3);
  u->SetElevation(1.5f);
  ExpectNear(*u->GetCharacterObject()->GetPosition(), 1, 4.1f, 3);
  ExpectNear(u->GetPosition(), 1, 2, 3);
  u->SetPosition(D3DXVECTOR3(0, 0, 0));
  ExpectNear(*u->GetCharacterObject()->GetPosition(), 0, 2.1f, 0);
  // Without an object the forwarders answer nothing.
  BATTLEUNIT* bare = new TestUnit(battle_, nullptr);
  units_.push_back(bare);
  EXPECT_EQ(bare->ObjGetEndCount(), 0);
  EXPECT_FALSE(bare->ObjIsVisible());
  EXPECT_EQ(bare->ObjGetScale(), D3DXVECTOR2(0, 0));
  EXPECT_FALSE(bare->PlayIdle());
  EXPECT_FALSE(bare->PlayMotionId(MOTION_STAND, &g_ForeverTimer, 0.0));
  EXPECT_EQ(bare->ChooseRunStyle(), RUNSTYLE_UNDECIDED);
}

TEST_F(UnitTest, TheAdvanceFlagsGateTheUpdate) {
  BATTLEUNIT* u = Unit();
  frame_.advance[0] = false;
  Step(2);
  EXPECT_EQ(ShownOf(u), "");  // nothing shown yet
  frame_.advance[0] = true;
  frame_.advance[1] = false;
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(2);
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);  // the queue does not step
  frame_.advance[1] = true;
  Step(1);
  EXPECT_NE(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_EQ(ShownOf(u), "DAMAGE_1A");
}

TEST_F(UnitTest, TheStanceShowsBetweenMotionsAndATimedStand2GivesWay) {
  BATTLEUNIT* u = Unit();
  Step(1);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
  EXPECT_EQ(u->GetCharacterObject()->GetMotionState()->endRule, g_ForeverTimer);
  // The same stance is not started again: its time runs on.
  Step(10);
  const double t = u->GetCharacterObject()->GetMotionTime();
  EXPECT_GT(t, 0.1);
  EXPECT_TRUE(u->PlayIdle());
  EXPECT_EQ(u->GetCharacterObject()->GetMotionTime(), t);
  // STAND2 for 0.5 s; STAND asked for meanwhile waits for it.
  u->SetStance(MOTIONREQUEST{MOTION_STAND2, 0}, 0.5);
  EXPECT_EQ(ShownOf(u), "STAND2_1A");
  u->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  EXPECT_EQ(u->GetStancePair().id, MOTION_STAND2);
  EXPECT_EQ(u->GetPendingStance().id, MOTION_STAND);
  Step(29);
  EXPECT_EQ(ShownOf(u), "STAND2_1A");
  Step(2);
  EXPECT_EQ(u->GetStancePair().id, MOTION_STAND);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
  EXPECT_EQ(u->GetStanceTime(), 0.0);
  // A motion meanwhile makes the pending stance current at once, shown when it ends.
  u->SetStance(MOTIONREQUEST{MOTION_STAND2, 0}, 2.0);
  u->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  ASSERT_TRUE(u->StartDamage(0.1));
  Step(1);
  EXPECT_EQ(u->GetStancePair().id, MOTION_STAND);
  EXPECT_EQ(u->GetStanceTime(), 0.0);
  EXPECT_GT(StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 60), 0);
  EXPECT_EQ(ShownOf(u), "STAND_1A");
}

TEST_F(UnitTest, AnAbsentUnitKeepsItsObjectFrozen) {
  TestStatus* fallen = MakeStatus(110, 0, true);
  BATTLEUNIT* u = Unit(fallen);
  BTLOBJ* o = u->GetCharacterObject();
  o->SetAnimating(true);  // counter 2
  u->SetPresent(false);
  ASSERT_TRUE(u->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  EXPECT_FALSE(u->IsPresent());
  EXPECT_EQ(o->GetAnimationCount(), 0);
  EXPECT_EQ(u->GetHideCount(), 2);
  // Present again: exactly what was taken is given back.
  u->SetPresent(true);
  ASSERT_TRUE(u->PlayMotionId(MOTION_FAINT, &g_ForeverTimer, 0.0));
  EXPECT_EQ(o->GetAnimationCount(), 2);
  EXPECT_EQ(u->GetHideCount(), 0);
  MOTIONREQUEST idle;
  EXPECT_EQ(u->GetIdleStance(&idle)->id, MOTION_FAINT);
  u->RequestStance(MOTIONREQUEST{MOTION_FAINTEX, 0});
  EXPECT_EQ(u->GetIdleStance(&idle)->id, MOTION_FAINTEX);
  // A unit able to act becomes present when it plays.
  BATTLEUNIT* standing = Unit();
  standing->SetPresent(false);
  ASSERT_TRUE(standing->PlayMotionId(MOTION_STAND, &g_ForeverTimer, 0.0));
  EXPECT_TRUE(standing->IsPresent());
  standing->SetPresent(false);
  EXPECT_EQ(standing->GetIdleStance(&idle)->id, MOTION_STAND);
  EXPECT_TRUE(standing->IsPresent());
}

TEST_F(UnitTest, RunStyleAndTheMovesItMakes) {
  struct Case {
    std::vector<const char*> labels;
    uint32_t flags;
    int32_t style;
  } cases[] = {
      {{"DASH_1A", "BACK_3A", "RUN_1A", "RUN_3A"}, 0x10, RUNSTYLE_DASH},
      {{"DASH_1A", "BACK_3A", "RUN_1A", "RUN_3A"}, 0, RUNSTYLE_RUN},
      {{"RUN_1A", "RUN_3A"}, 0x10, RUNSTYLE_RUN},
      {{"DASH_3A", "BACK_1A"}, 0, RUNSTYLE_DASH},
      {{"DASH_1A", "BACK_1A", "RUN_1A"}, 0, RUNSTYLE_UNDECIDED},
  };
  int32_t id = 10;
  for (const Case& c : cases) {
    std::vector<Anim> anims{{"STAND_1A", kPass}};
    for (const char* l : c.labels) anims.push_back({l, kPass});
    WriteCharacter(id, anims);
    BATTLEUNIT* u = Unit(MakeStatus(100 + id, c.flags), id);
    EXPECT_EQ(u->ChooseRunStyle(), c.style) << id;
    EXPECT_EQ(u->GetRunStyle(), c.style) << id;
    ++id;
  }
  // Approaches: 60 × the factor when dashing, 50 × when running; walks home: 50 ×, jumping
  // from 9 away unless the unit runs.
  BATTLEUNIT* dasher = Unit(MakeStatus(200, 0x10), 10);
  dasher->ChooseRunStyle();
  BATTLEUNIT* runner = Unit(MakeStatus(201, 0), 11);
  runner->ChooseRunStyle();
  struct Move {
    BATTLEUNIT* unit;
    D3DXVECTOR3 target;
    bool acting;
    const char* kind;
    float speed;
  } moves[] = {
      {dasher, D3DXVECTOR3(20, 0, 0), true, "DASHMOTION", 120.0f},
      {runner, D3DXVECTOR3(20, 0, 0), true, "DASHMOTION", 100.0f},
      {dasher, D3DXVECTOR3(9, 0, 0), false, "JUMPMOTION", 100.0f},
      {dasher, D3DXVECTOR3(8.9f, 0, 0), false, "DASHMOTION", 100.0f},
      {runner, D3DXVECTOR3(20, 0, 0), false, "DASHMOTION", 100.0f},
  };
  for (const Move& m : moves) {
    MOTIONDATA* made = m.unit->StartMove(m.target, m.acting, CAMERAREQUEST(), 2.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), m.kind);
    EXPECT_EQ(static_cast<MOVEMOTION*>(made)->GetSpeed(), m.speed);
    EXPECT_EQ(made->IsBlocking(), m.acting);
    made->Release();
  }
}

TEST_F(UnitTest, ARestartStopsFirst) {
  BATTLEUNIT* u = Unit();
  ASSERT_TRUE(u->StartDamage(0.3));
  Step(1);
  ASSERT_NE(u->GetMotionQueue().GetCurrent(), nullptr);
  u->SetActing(true);
  EXPECT_TRUE(u->Start());
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_EQ(u->GetCharacterObject(), nullptr);
  EXPECT_TRUE(u->IsInScene());
  EXPECT_TRUE(u->IsConnectedTo(&battle_->UpdateManager()));
  EXPECT_EQ(u->GetPriorityIn(&battle_->UpdateManager()), 10000);
  EXPECT_STREQ(u->GetClassName(), "BATTLEUNIT");
}

}  // namespace
