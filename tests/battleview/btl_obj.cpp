// The motion bookkeeping every battle character object shares, on sprite boards: end and hold
// rules with the end counted once, a frozen object that neither ages nor ends, the event
// channels and their counters, and the show counters that only count requests.
#include "battleview/objects/btl_obj.h"

#include <gtest/gtest.h>

#include "battleview/objects/btl_obj_board.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

// Records what the rules tell the object.
class TimerBoard : public BTLOBJBOARD {
 public:
  using BTLOBJBOARD::BTLOBJBOARD;
  void OnMotionTimer(bool running, bool ruleRunning, bool holdRunning) override {
    calls.push_back({running, ruleRunning, holdRunning});
    BTLOBJBOARD::OnMotionTimer(running, ruleRunning, holdRunning);
  }
  struct Call {
    bool running, rule, hold;
  };
  std::vector<Call> calls;
};

class BtlObjTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    // One pass of STAND lasts 0.5 s.
    WriteCharacter(1, {{"STAND_1A", "S100P0 1 2 3 0"}, {"DAMAGE_1A", kPass}});
  }
  TimerBoard* Make() {
    TimerBoard* b = new TimerBoard(battle_);
    loose_.push_back(b);
    EXPECT_TRUE(b->LoadById(1, false, 1.0f));
    return b;
  }
  const MOTIONREQUEST stand_{1, 0};
};

TEST_F(BtlObjTest, EndAtOnceEndsAtTheFirstCheck) {
  TimerBoard* b = Make();
  ASSERT_TRUE(b->PlayMotion(&stand_, &g_EndAtOnceTimer, 0.0));
  ASSERT_EQ(b->calls.size(), 1u);
  EXPECT_FALSE(b->calls[0].running);
  EXPECT_FALSE(b->calls[0].rule);
  EXPECT_FALSE(b->calls[0].hold);
  EXPECT_EQ(b->GetEndCount(), 1);
  EXPECT_FALSE(b->GetMotionState()->playing);
  EXPECT_TRUE(b->GetMotionState()->ruleDone);
  EXPECT_EQ(b->GetMotionState()->shownId, 1);
  // Nothing more happens to an ended motion.
  Step(40);
  EXPECT_EQ(b->GetEndCount(), 1);
}

TEST_F(BtlObjTest, AHoldOutlastsTheRuleAndTheEndCountsOnce) {
  TimerBoard* b = Make();
  ASSERT_TRUE(b->PlayMotion(&stand_, &g_PlayOnceTimer, 2.0));
  EXPECT_TRUE(b->GetMotionState()->playing);
  EXPECT_FALSE(b->GetMotionState()->ruleDone);
  EXPECT_EQ(b->GetMotionState()->holdRule, MOTIONTIMER(0, 2.0, 0));
  Step(33);  // 0.55 s: the pass is over
  EXPECT_EQ(b->GetMotionState()->loops, 1);
  EXPECT_TRUE(b->GetMotionState()->ruleDone);
  EXPECT_TRUE(b->GetMotionState()->playing);
  EXPECT_EQ(b->GetEndCount(), 0);
  // Held: the billboard keeps its last frame.
  EXPECT_FALSE(b->GetBillboard()->GetFlagWord() & BB_FLAG_ANIMATE);
  const int ended = StepUntil([&] { return b->GetEndCount() > 0; }, 200);
  // 2 s in all: 120 steps of 1/60 s, 87 of them after the first 33.
  EXPECT_GE(ended, 86);
  EXPECT_LE(ended, 88);
  EXPECT_FALSE(b->GetMotionState()->playing);
  EXPECT_FALSE(b->calls.back().running);
  Step(30);
  EXPECT_EQ(b->GetEndCount(), 1);
}

TEST_F(BtlObjTest, AFrozenObjectNeitherAgesNorEnds) {
  TimerBoard* b = Make();
  ASSERT_TRUE(b->PlayMotion(&stand_, &g_PlayOnceTimer, 0.0));
  b->SetAnimating(false);
  EXPECT_FALSE(b->IsAnimating());
  Step(120);
  EXPECT_EQ(b->GetMotionState()->elapsed, 0.0);
  EXPECT_EQ(b->GetMotionState()->loops, 0);
  EXPECT_TRUE(b->GetMotionState()->playing);
  EXPECT_EQ(b->GetEndCount(), 0);
  b->SetAnimating(true);
  EXPECT_GT(StepUntil([&] { return b->GetEndCount() == 1; }, 60), 0);
}

TEST_F(BtlObjTest, EventChannels) {
  TimerBoard* b = Make();
  EXPECT_EQ(b->GetEventCount(5), 0);
  EXPECT_EQ(b->GetEventCount(-1), 0);
  b->OnEvent(5, 0);
  EXPECT_EQ(b->GetEventCount(5), 1);
  EXPECT_EQ(b->GetEventTotal(), 1);
  EXPECT_EQ(b->GetEventChannelCount(), 6u);
  b->OnEvent(-1, 0);
  EXPECT_EQ(b->GetEventTotal(), 2);
  EXPECT_EQ(b->GetEventChannelCount(), 6u);
  b->SetEventCount(-2, 9);  // ignored
  b->SetEventCount(8, 3);
  EXPECT_EQ(b->GetEventCount(8), 3);
  EXPECT_EQ(b->GetEventCount(7), 0);
  b->SetEndCount(4);
  b->ClearEvents();
  EXPECT_EQ(b->GetEndCount(), 0);
  EXPECT_EQ(b->GetEventTotal(), 0);
  EXPECT_EQ(b->GetEventCount(5), 0);
  EXPECT_EQ(b->GetEventCount(8), 0);
  EXPECT_EQ(b->GetEventChannelCount(), 9u);  // the channels stay
}

TEST_F(BtlObjTest, ShowCountersCountRequests) {
  TimerBoard* b = Make();
  b->SetVisible(false);
  b->SetVisible(false);
  b->SetVisible(true);
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(b->GetVisibilityCount(), 0);
  b->SetVisible(true);
  EXPECT_TRUE(b->IsVisible());
  b->SetAnimating(true);
  b->SetAnimating(false);
  b->SetAnimating(false);
  EXPECT_FALSE(b->IsAnimating());
  // The defaults of the interface and of a board without billboard.
  BTLOBJBOARD* bare = new BTLOBJBOARD(battle_);
  loose_.push_back(bare);
  EXPECT_EQ(bare->GetAnimationCount(), 1);
  EXPECT_EQ(bare->GetVisibilityCount(), 1);
  EXPECT_FLOAT_EQ(bare->GetSize(), 3.0f);
  EXPECT_FALSE(bare->IsMirrored());
  EXPECT_EQ(bare->GetAlpha(), 255);
  EXPECT_EQ(bare->GetDepthBias(3), 0.0f);
  EXPECT_FALSE(bare->PlayMotion(&stand_, &g_ForeverTimer, 0.0));
  EXPECT_FALSE(bare->GetMotionState()->playing);
  EXPECT_EQ(bare->GetMotionTime(), 0.0);
  // With a billboard: alpha and the depth bias of a blend level.
  b->SetAlpha(300);
  EXPECT_EQ(b->GetAlpha(), 255);
  b->SetAlpha(17);
  EXPECT_EQ(b->GetAlpha(), 17);
  b->SetDepthBias(kBtlObjDepthBiasLevel, kBtlObjDepthBias);
  EXPECT_FLOAT_EQ(b->GetDepthBias(3), -1.0f / 1024.0f);
}

}  // namespace
