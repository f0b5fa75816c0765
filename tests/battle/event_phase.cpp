// The event phase without an event: with no script running the label cannot start, so the
// phase is done on its first step with variable 9 at 1; its end leaves variable 9 at the
// undecided outcome (3) and has the battle-start voice asked for (here nobody has one). The
// event script itself runs in the program test (tests/battle/battle_program.cpp).
#include "battle/event_phase.h"

#include <gtest/gtest.h>

#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "script/script_machine.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

class EventPhaseTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    Member(1);
    Enemy(101);
  }
};

TEST_F(EventPhaseTest, WithoutAnEventItEndsAtOnceAndLeavesTheOutcomeUndecided) {
  BATTLETURN turn(battle_);
  EVENTPHASE* phase = new EVENTPHASE(battle_, &turn);
  EXPECT_STREQ(phase->GetClassName(), "EVENTPHASE");
  ASSERT_TRUE(phase->Start());
  SetVar(9, 0);
  EXPECT_FALSE(phase->IsStarted());
  battle_->Step(frame_);
  EXPECT_TRUE(phase->IsStarted());
  EXPECT_TRUE(phase->IsDone());
  EXPECT_EQ(GetVar(9), 1u);
  EXPECT_FALSE(phase->IsVoiceDone());
  phase->Stop();
  EXPECT_TRUE(phase->IsVoiceDone());
  EXPECT_EQ(GetVar(9), 3u);
  phase->Release();
}

}  // namespace
