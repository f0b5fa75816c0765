// The turn machine: the outcome judged from the participants (defeat before victory, escape,
// key enemies), the fallen taken off the field, the order of the phases with the turn count,
// the final after-effect phase of a decided battle, the results computed before the result
// display and the battle finished after it; and the phases' stand-ins running a whole battle.
#include "battle/battle_turn.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/after_effect_phase.h"
#include "battle/battle_main.h"
#include "battle/battle_phase.h"
#include "battle/end_phase.h"
#include "battle/enemy_battle_unit.h"
#include "battle/player_battle_unit.h"
#include "script/script_machine.h"
#include "support/battle_input_fixture.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

class TurnTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    ren_ = Member(1);
    mio_ = Member(2);
    slime_ = Enemy(101, ENEMY_LINE_FLAG_KEY);
    bat_ = Enemy(102);
  }
  void TearDown() override {
    battle_->GetTurn().Stop();
    FormationEnv::TearDown();
  }
  static void Fall(BATTLEUNIT* u) { u->GetStatus()->SetHp(0.0f, false); }
  int32_t PhaseId() {
    BATTLEPHASE* p = battle_->GetTurn().GetPhase();
    return p ? p->GetPhaseId() : 0;
  }
  // Fixed steps of the scene until the battle asks to end or the step limit, the player giving
  // every member an empty command in each input phase; the phase ids in the order they became
  // current.
  std::vector<int32_t> Run(int limit) {
    std::vector<int32_t> ids{PhaseId()};
    for (int i = 0; i < limit && !battle_->IsEndRequested(); ++i) {
      CommandEveryMember(battle_);
      battle_->Step(frame_);
      if (PhaseId() != ids.back()) ids.push_back(PhaseId());
    }
    return ids;
  }

  PLAYER_BATTLEUNIT* ren_ = nullptr;
  PLAYER_BATTLEUNIT* mio_ = nullptr;
  ENEMY_BATTLEUNIT* slime_ = nullptr;
  ENEMY_BATTLEUNIT* bat_ = nullptr;
};

TEST_F(TurnTest, TheOutcomeIsJudgedDefeatFirst) {
  // The slime is the group's key enemy; "no key" takes it out of the battle.
  struct Case {
    const char* name;
    bool renDown, mioDown, mioEscaped, slimeDown, batDown, noKey;
    int32_t outcome;
  };
  const Case cases[] = {
      {"both sides stand", false, false, false, false, false, false, 3},
      {"the enemies fell", false, false, false, true, true, false, 0},
      {"the party fell", true, true, false, false, false, false, 1},
      {"both fell in one action: lost", true, true, false, true, true, false, 1},
      {"one left the field alive: escaped", true, false, true, false, false, false, 2},
      {"escaped without HP: lost", true, true, true, false, false, false, 1},
      {"the key enemy fell while another stands", false, false, false, true, false, false, 0},
      {"another enemy fell while the key enemy stands", false, false, false, false, true, false, 3},
      {"without key enemies a standing enemy goes on", false, false, false, false, false, true, 3},
      {"without key enemies the last one falls", false, false, false, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (BATTLEUNIT* u : units_) {
      u->GetStatus()->SetHp(100.0f, false);
      u->GetStatus()->SetEscaped(false);
    }
    if (c.noKey) battle_->GetParticipants().Remove(slime_->GetStatus(), false);
    if (c.renDown) Fall(ren_);
    if (c.mioDown) Fall(mio_);
    if (c.mioEscaped) mio_->GetStatus()->SetEscaped(true);
    if (c.slimeDown) Fall(slime_);
    if (c.batDown) Fall(bat_);
    BATTLETURN turn(battle_);
    EXPECT_EQ(turn.JudgeOutcome(), c.outcome == 3);
    EXPECT_EQ(turn.GetOutcome(), c.outcome);
    // Once decided, the outcome stays.
    for (BATTLEUNIT* u : units_) u->GetStatus()->SetHp(100.0f, false);
    turn.JudgeOutcome();
    EXPECT_EQ(turn.GetOutcome(), c.outcome);
    if (c.noKey) battle_->GetParticipants().AddUnit(slime_->GetStatus());
  }
}

TEST_F(TurnTest, TheFallenLeaveTheField) {
  Fall(ren_);
  Fall(slime_);
  mio_->GetStatus()->SetEscaped(true);
  BATTLETURN turn(battle_);
  EXPECT_FALSE(turn.JudgeOutcome());
  EXPECT_EQ(turn.GetOutcome(), 2);
  // Decided or not, the fallen enemy shifts out of the scene, the fallen member faints; the member who left
  // alive and the standing enemy keep their places.
  EXPECT_TRUE(slime_->IsShiftedOut());
  EXPECT_FALSE(bat_->IsShiftedOut());
  EXPECT_EQ(ren_->GetPendingStance().id, MOTION_FAINT);
  EXPECT_NE(mio_->GetPendingStance().id, MOTION_FAINT);
}

TEST_F(TurnTest, PhasesFollowEachOtherAndTheTurnCountsInputPhases) {
  BATTLETURN& turn = battle_->GetTurn();
  ASSERT_TRUE(turn.Start());
  EXPECT_EQ(PhaseId(), PHASE_BEGIN);
  EXPECT_EQ(turn.GetTurnCount(), 0);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_EVENT);
  EXPECT_EQ(turn.GetTurnCount(), 0);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_INPUT);
  EXPECT_EQ(turn.GetTurnCount(), 1);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_ACTION);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_AFTEREFFECT);
  EXPECT_FALSE(static_cast<AFTEREFFECTPHASE*>(turn.GetPhase())->IsFinal());
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_INPUT);
  EXPECT_EQ(turn.GetTurnCount(), 2);
  ASSERT_TRUE(turn.NextPhase());
  ASSERT_TRUE(turn.NextPhase());
  // Decided in the after-effect phase: the results, then the result display at once.
  Fall(slime_);
  Fall(bat_);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_END);
  EXPECT_EQ(static_cast<ENDPHASE*>(turn.GetPhase())->GetOutcome(), 0);
  EXPECT_TRUE(battle_->IsVictory());
  EXPECT_TRUE(battle_->GetResults().computed);
  EXPECT_FALSE(battle_->IsEndRequested());
  // After the result display the battle finishes with the outcome; the end phase stays.
  SetVar(9, 55);
  EXPECT_FALSE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_END);
  EXPECT_EQ(battle_->GetOutcome(), 0);
  EXPECT_EQ(GetVar(9), 0u);
  EXPECT_TRUE(battle_->IsEndRequested());
  EXPECT_FALSE(turn.NextPhase());
  EXPECT_EQ(battle_->GetOutcome(), 0);
}

TEST_F(TurnTest, ADecidedBattlePassesAFinalAfterEffectPhase) {
  BATTLETURN& turn = battle_->GetTurn();
  ASSERT_TRUE(turn.Start());
  ASSERT_TRUE(turn.NextPhase());
  ASSERT_TRUE(turn.NextPhase());
  ASSERT_EQ(PhaseId(), PHASE_INPUT);
  // The party falls during the input phase.
  Fall(ren_);
  Fall(mio_);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_AFTEREFFECT);
  EXPECT_TRUE(static_cast<AFTEREFFECTPHASE*>(turn.GetPhase())->IsFinal());
  EXPECT_EQ(turn.GetOutcome(), 1);
  EXPECT_FALSE(battle_->GetResults().computed);
  ASSERT_TRUE(turn.NextPhase());
  EXPECT_EQ(PhaseId(), PHASE_END);
  EXPECT_FALSE(battle_->IsVictory());
  EXPECT_TRUE(battle_->GetResults().computed);
  EXPECT_FALSE(turn.NextPhase());
  EXPECT_EQ(GetVar(9), 1u);
}

TEST_F(TurnTest, WithoutUsableActionsTheTurnsGoOnUndecided) {
  // Begin (the map's fade of 0 ends it at once), event (no script: done), then turns of input
  // (an empty command for each member), action (the units find no action they can use: nobody
  // acts) and after-effect phases; the battle stays undecided.
  BtMap map = battle_->GetMapInfo();
  map.fadeInTime = 0.0f;
  battle_->SetMapInfo(map);
  ASSERT_TRUE(battle_->GetTurn().Start());
  const std::vector<int32_t> ids = Run(100);
  ASSERT_GE(ids.size(), 8u);
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 8),
            (std::vector<int32_t>{PHASE_BEGIN, PHASE_EVENT, PHASE_INPUT, PHASE_ACTION, PHASE_AFTEREFFECT, PHASE_INPUT,
                                  PHASE_ACTION, PHASE_AFTEREFFECT}));
  EXPECT_GE(battle_->GetTurn().GetTurnCount(), 3);
  EXPECT_FALSE(battle_->IsEndRequested());
  EXPECT_EQ(battle_->GetTurn().GetOutcome(), 3);
}

TEST_F(TurnTest, TheWaitTimeRunsDownAndHoldsTheResultDisplay) {
  BATTLETURN& turn = battle_->GetTurn();
  turn.ExtendWait(0.5);
  turn.ExtendWait(0.25);
  EXPECT_EQ(turn.GetWaitTime(), 0.5);
  EXPECT_TRUE(turn.IsTimerRunning());
  ENDPHASE end(battle_, &turn, 0);
  ASSERT_TRUE(end.Start());
  // The turn is not started: only the phase steps. Past its own second it still waits for the
  // turn's wait time.
  for (int i = 0; i < 70; ++i) battle_->Step(frame_);
  EXPECT_FALSE(end.IsDone());
  turn.SetWaitTime(0.0);
  battle_->Step(frame_);
  EXPECT_TRUE(end.IsDone());
  end.Stop();
  ASSERT_TRUE(turn.Start());
  turn.ExtendWait(2.0 / 60.0);
  battle_->Step(frame_);
  EXPECT_NEAR(turn.GetWaitTime(), 1.0 / 60.0, 1e-12);
}

}  // namespace
