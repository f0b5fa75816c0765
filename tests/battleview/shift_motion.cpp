// Scene shifts: the key table, the scale approaching each key's value step by step and
// reaching it exactly, a shift-out that ends absent with its idle stance requested, an unknown
// kind refused and dropped, a shift ended in the middle snapping to its key's value, and the
// collapse of the one enemy that holds the turn and then freezes.
#include "battleview/motions/shift_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battleview/motions/death_rafuresia_motion.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class ShiftTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    std::vector<Anim> set = FullSet();
    for (Anim& a : set)
      if (a.label == "FAINT_1A") a.script = "S100P0 1 2 3 0";  // 0.5 s
    WriteCharacter(1, set);
  }
  BATTLEUNIT* Unit(UNIT_STATUS* status = nullptr) {
    BATTLEUNIT* u = MakeUnit(MakeBoard(1), D3DXVECTOR3(0, 0, 0), 0.0f, status);
    Step(1);
    return u;
  }
  static void ExpectScale(BATTLEUNIT* u, float x, float y, float tolerance = 1e-5f) {
    const D3DXVECTOR2 s = u->ObjGetScale();
    EXPECT_NEAR(s.x, x, tolerance);
    EXPECT_NEAR(s.y, y, tolerance);
  }
};

TEST(ShiftKeys, TheTable) {
  struct Row {
    int kind, index;
    float fromX, fromY, toX, toY;
    double time;
  } rows[] = {
      {0, 0, NAN, NAN, 0, 5, 0.2}, {0, 1, 0, 0, 0, 0, 0.0}, {1, 0, NAN, NAN, 1, 0, 0.5}, {1, 1, 1, 0, 0, 0, 0.2},
      {2, 0, 0, 5, 1, 1, 0.2},     {2, 1, 0, 0, 0, 0, 0.0}, {3, 0, 0, 0, 1, 0, 0.5},     {3, 1, 1, 0, 1, 1, 1.0},
      {4, 0, 1, 0, 1, 1, 1.0},     {4, 1, 0, 0, 0, 0, 0.0},
  };
  for (const Row& r : rows) {
    const VEC2_TRANSITION& k = SHIFTMOTION::GetKey(r.kind, r.index);
    SCOPED_TRACE(::testing::Message() << r.kind << "/" << r.index);
    if (std::isnan(r.fromX)) {
      EXPECT_TRUE(std::isnan(k.from.x));
    } else {
      EXPECT_EQ(k.from.x, r.fromX);
      EXPECT_EQ(k.from.y, r.fromY);
    }
    EXPECT_EQ(k.to.x, r.toX);
    EXPECT_EQ(k.to.y, r.toY);
    EXPECT_EQ(k.time, r.time);
  }
}

TEST_F(ShiftTest, AShiftOutKeepsTheScaleItStartsFromAndEndsAbsent) {
  // A fallen unit: out of action, it ends absent and asks for FAINT.
  BATTLEUNIT* u = Unit(MakeStatus(110, 0, true));
  ASSERT_TRUE(u->ShiftOut(0));
  EXPECT_FALSE(u->IsInScene());
  EXPECT_TRUE(u->IsShiftedOut());
  Step(1);  // begun and first updated: 1/12 of the way from (1, 1) to (0, 5)
  ExpectScale(u, 1.0f - 1.0f / 12.0f, 1.0f + 4.0f / 12.0f);
  Step(5);  // half way
  ExpectScale(u, 0.5f, 3.0f, 1e-4f);
  const int n = StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 30);
  EXPECT_GE(n, 6);
  EXPECT_LE(n, 7);
  ExpectScale(u, 0.0f, 5.0f);
  EXPECT_FALSE(u->IsPresent());
  EXPECT_EQ(u->GetStancePair().id, MOTION_FAINT);
  // Absent: the next play freezes the object, counting what it took.
  Step(1);
  EXPECT_EQ(u->GetCharacterObject()->GetAnimationCount(), 0);
  EXPECT_EQ(u->GetHideCount(), 1);
}

TEST_F(ShiftTest, AShiftInComesInKeyByKey) {
  BATTLEUNIT* u = Unit();
  u->SetPresent(false);
  ASSERT_TRUE(u->ShiftIn(3));
  EXPECT_TRUE(u->IsInScene());
  Step(1);
  EXPECT_TRUE(u->IsPresent());
  // Key 0 starts at (0, 0) and reaches (1, 0) in 0.5 s.
  ExpectScale(u, 1.0f / 30.0f, 0.0f);
  Step(29);
  ExpectScale(u, 1.0f, 0.0f, 1e-4f);
  // Key 1 from (1, 0) to (1, 1) over 1.0 s.
  Step(31);
  ExpectScale(u, 1.0f, 0.5f, 0.02f);
  EXPECT_GT(StepUntil([&] { return u->GetMotionQueue().GetCurrent() == nullptr; }, 40), 0);
  ExpectScale(u, 1.0f, 1.0f);
  // Record 501 comes in with the two keys of kind 3 when asked for kind 2.
  BATTLEUNIT* special = Unit(MakeStatus(501, 0));
  ASSERT_TRUE(special->ShiftIn(2));
  Step(1);
  MOTIONDATA* m = special->GetMotionQueue().GetCurrent();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<SHIFTMOTION*>(m)->GetKind(), 3);
}

TEST_F(ShiftTest, AnEndInTheMiddleSnapsAndAnUnknownKindIsDropped) {
  BATTLEUNIT* u = Unit();
  ASSERT_TRUE(u->ShiftIn(4));
  Step(10);
  ASSERT_NE(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_LT(u->ObjGetScale().y, 0.5f);
  // Cleared as a unit's stop clears its queue: the shift's end snaps to the key's value.
  u->GetMotionQueue().Clear();
  ExpectScale(u, 1.0f, 1.0f);
  // Kind 5 does not exist: its begin is refused, and the refused motion leaves at once.
  ASSERT_TRUE(u->ShiftIn(5));
  Step(1);
  ASSERT_NE(u->GetMotionQueue().GetCurrent(), nullptr);
  EXPECT_TRUE(u->GetMotionQueue().GetCurrent()->IsFinished());
  Step(1);
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), nullptr);
  ExpectScale(u, 1.0f, 1.0f);
}

TEST_F(ShiftTest, TheCollapseHoldsTheTurnThenFreezes) {
  // Record 36 with record flag 2 collapses instead of shifting out.
  BATTLEUNIT* u = Unit(MakeStatus(36, 0x2));
  BTLOBJ* o = u->GetCharacterObject();
  ASSERT_TRUE(u->ShiftOut(0));
  battle_->GetTurn().SetWaitTime(0.0);
  Step(1);
  MOTIONDATA* m = u->GetMotionQueue().GetCurrent();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetClassName(), "DEATHRAFURESIAMOTION");
  EXPECT_EQ(Shown(static_cast<BTLOBJBOARD*>(o)), "FAINT_1A");
  EXPECT_EQ(battle_->GetTurn().GetWaitTime(), 0.5);
  // While the collapse plays the wait stays at least 0.5 s.
  battle_->GetTurn().SetWaitTime(0.1);
  Step(1);
  EXPECT_EQ(battle_->GetTurn().GetWaitTime(), 0.5);
  const int ended = StepUntil([&] { return o->GetEndCount() > 0; }, 60);
  EXPECT_GT(ended, 0);
  // From then on each update lowers the animation counter; the motion never finishes.
  const int32_t count = o->GetAnimationCount();
  battle_->GetTurn().SetWaitTime(0.0);
  Step(3);
  EXPECT_EQ(o->GetAnimationCount(), count - 3);
  EXPECT_EQ(battle_->GetTurn().GetWaitTime(), 0.0);
  Step(60);
  EXPECT_EQ(u->GetMotionQueue().GetCurrent(), m);
  EXPECT_FALSE(m->IsFinished());
}

}  // namespace
