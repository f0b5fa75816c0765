// The after-effect phase: the chain bonus over a turn's commands, the MP it gives back,
// regeneration between turns, the number pop-ups of the changes and the fallen losing their
// bonus stats.
#include "battle/after_effect_phase.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_main.h"
#include "battle/btl_cmd.h"
#include "support/battle_command_fixture.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

TEST(ChainBonus, TheBonusRunsOverTheTurnsCommands) {
  // Worked by hand: a chain above 1 sets the bonus when it does not fall below the one
  // before; the first command without a chain after a run keeps the bonus, the second ends it.
  struct Row {
    const char* name;
    std::vector<int32_t> chains;
    std::vector<int32_t> bonuses;
  };
  const Row rows[] = {
      {"a run of 2 and 3, then two without", {1, 2, 3, 1, 1}, {0, 2, 3, 3, 0}},
      {"a steady chain", {2, 2, 2}, {2, 2, 2}},
      {"a falling chain keeps the highest", {3, 2, 1, 1}, {3, 3, 3, 0}},
      {"a new run after one without", {2, 1, 3}, {2, 2, 3}},
      {"a lower new run replaces the bonus", {4, 1, 2, 1, 1}, {4, 4, 2, 2, 0}},
      {"no chains", {1, 0, 1}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CHAINBONUS bonus;
    std::vector<int32_t> got;
    for (int32_t chain : row.chains) got.push_back(bonus.Next(chain));
    EXPECT_EQ(got, row.bonuses);
  }
}

class AfterEffectTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    ren_ = Member(1);
    mio_ = Member(2);
    kai_ = Member(3);
    slime_ = Enemy(101);
  }
  void TearDown() override {
    commands_.clear();
    FormationEnv::TearDown();
  }
  TestCommand* Command(BATTLEUNIT* user, int32_t maxChain) {
    commands_.push_back(std::make_unique<TestCommand>(battle_, &battle_->GetParticipants(), user->GetStatus()));
    commands_.back()->SetMaxChain(maxChain);
    return commands_.back().get();
  }
  static float Mp(BATTLEUNIT* u) { return u->GetStatus()->GetMp().current; }

  PLAYER_BATTLEUNIT* ren_ = nullptr;
  PLAYER_BATTLEUNIT* mio_ = nullptr;
  PLAYER_BATTLEUNIT* kai_ = nullptr;
  ENEMY_BATTLEUNIT* slime_ = nullptr;
  std::vector<std::unique_ptr<TestCommand>> commands_;
};

TEST_F(AfterEffectTest, ChainsGiveTheirUsersMp) {
  for (BATTLEUNIT* u : {(BATTLEUNIT*)ren_, (BATTLEUNIT*)mio_, (BATTLEUNIT*)kai_}) u->GetStatus()->SetMp(0.0f, false);
  ASSERT_EQ(ren_->GetStatus()->GetMp().maximum, 20.0f);
  // Chains 1, 2, 3, 1, 1 by Ren, Mio, Kai, Ren, Mio. Bonus 2 gives max(1 x 20 x 0.02, 2) = 2
  // MP, bonus 3 max(2 x 20 x 0.02, 3) = 3: Mio 2, Kai 3, Ren 3 (the fourth keeps the bonus),
  // the fifth nothing.
  const std::vector<BTLCMD*> done = {Command(ren_, 1), Command(mio_, 2), Command(kai_, 3), Command(ren_, 1),
                                     Command(mio_, 1)};
  AFTEREFFECTPHASE::GiveChainBonus(done);
  EXPECT_FLOAT_EQ(Mp(ren_), 3.0f);
  EXPECT_FLOAT_EQ(Mp(mio_), 2.0f);
  EXPECT_FLOAT_EQ(Mp(kai_), 3.0f);
  // A user out of action gains nothing.
  kai_->GetStatus()->SetHp(0.0f, false);
  AFTEREFFECTPHASE::GiveChainBonus({Command(mio_, 2), Command(kai_, 3)});
  EXPECT_FLOAT_EQ(Mp(kai_), 3.0f);
  EXPECT_FLOAT_EQ(Mp(mio_), 4.0f);
}

TEST_F(AfterEffectTest, LivingUnitsRegainMpAndEveryChangeShowsAsAPopup) {
  ren_->GetStatus()->SetMp(10.0f, false);
  mio_->GetStatus()->SetMp(19.5f, false);
  kai_->GetStatus()->SetMp(20.0f, false);
  kai_->GetStatus()->SetHp(0.0f, false);
  ASSERT_EQ(slime_->GetStatus()->GetMp().maximum, 0.0f);
  // A fallen unit's bonus stats go.
  STAT_VALUES bonus = ZeroStatBundle();
  bonus.stats.SetAt(0, 5.0f, false);
  kai_->GetStatus()->SetBonusStats(bonus, false);
  ASSERT_NE(kai_->GetStatus()->GetBonusStats().GetStats().Get(0), 0.0f);

  AFTEREFFECTPHASE phase(battle_, &battle_->GetTurn(), false);
  EXPECT_TRUE(phase.IsDone());
  ASSERT_TRUE(phase.Start());
  // 2.5 per cent of 20 is 0.5, at least 1: Ren 11, Mio 20 (the maximum), the fallen Kai keeps
  // his, the slime has no MP to regain.
  EXPECT_FLOAT_EQ(Mp(ren_), 11.0f);
  EXPECT_FLOAT_EQ(Mp(mio_), 20.0f);
  EXPECT_FLOAT_EQ(Mp(kai_), 20.0f);
  EXPECT_FLOAT_EQ(Mp(slime_), 0.0f);
  EXPECT_EQ(kai_->GetStatus()->GetBonusStats().GetStats().Get(0), 0.0f);
  // Whole points only: Ren's 10 -> 11 shows, Mio's 19.5 -> 20 (19 -> 20 truncated) as well.
  EXPECT_EQ(battle_->GetDelayedPopups().size(), 2u);
  EXPECT_EQ(phase.GetTimer(), 100.0);
  phase.Stop();
}

TEST_F(AfterEffectTest, WithoutChangesNothingPopsUp) {
  for (BATTLEUNIT* u : {(BATTLEUNIT*)ren_, (BATTLEUNIT*)mio_, (BATTLEUNIT*)kai_}) u->GetStatus()->SetMp(20.0f, false);
  AFTEREFFECTPHASE phase(battle_, &battle_->GetTurn(), true);
  ASSERT_TRUE(phase.Start());
  EXPECT_TRUE(battle_->GetDelayedPopups().empty());
  EXPECT_EQ(phase.GetTimer(), 0.0);
  EXPECT_TRUE(phase.IsFinal());
  phase.Stop();
}

}  // namespace
