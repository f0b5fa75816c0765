// The rewards of a battle, worked out by hand: money, experience shared three parts to each
// member able to act and two to each fallen one (a member at level 99 takes none), experience
// adjusted by the enemy's level against its record's base level, the first drop entry that
// drops anything as the enemy's drop, the stocks before and after, nothing for an escaped
// enemy or a lost battle, and nothing twice.
#include "battle/battle_result.h"

#include <gtest/gtest.h>

#include "battle/battle_main.h"
#include "battle/enemy_battle_unit.h"
#include "battle/player_battle_unit.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "support/battle_unit_fixture.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

class ResultTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    ren_ = Member(1);
    mio_ = Member(2);
    kai_ = Member(3);
    GetPlayerData().SetMoney(100, false);
  }
  ENEMY_BATTLEUNIT* Fallen(int32_t id, int32_t level) {
    ENEMY_BATTLEUNIT* u = Enemy(id);
    u->GetStatus()->SetLevel(level, false, false);
    u->GetStatus()->SetHp(0.0f, false);
    return u;
  }
  static int32_t Exp(BATTLEUNIT* u) { return static_cast<PLAYER_UNIT*>(u->GetStatus())->GetExperienceInt(); }

  PLAYER_BATTLEUNIT* ren_ = nullptr;
  PLAYER_BATTLEUNIT* mio_ = nullptr;
  PLAYER_BATTLEUNIT* kai_ = nullptr;
};

TEST_F(ResultTest, ExperienceIsSharedThreePartsToTheAbleAndTwoToTheFallen) {
  // Imp at level 12 (base 10, 50 + trunc(2 x 7.5) = 65) and Wisp (35): 100 to share. Ren and
  // Mio stand, Kai fell: 8 shares of 12.5, so 37, 37 and 25.
  Fallen(110, 12);
  Fallen(111, 1);
  kai_->GetStatus()->SetHp(0.0f, false);
  const int32_t ren0 = Exp(ren_), mio0 = Exp(mio_), kai0 = Exp(kai_);
  battle_->SetVictory(true);
  ScriptedRandom random({}, ScriptedRandom::WordForInt(100, 99));  // Wisp's 50 per cent rolls fail
  ASSERT_TRUE(battle_->ComputeResults());
  EXPECT_EQ(Exp(ren_) - ren0, 37);
  EXPECT_EQ(Exp(mio_) - mio0, 37);
  EXPECT_EQ(Exp(kai_) - kai0, 25);
  const BATTLERESULT& r = battle_->GetResults();
  EXPECT_EQ(r.after.units[1].experience, ren0 + 37);
  EXPECT_EQ(r.before.units[3].experience, kai0);
  EXPECT_EQ(r.after.units[3].experience, kai0 + 25);
  // Money: 30 + 12 on top of the 100 the party had.
  EXPECT_EQ(r.before.money, 100);
  EXPECT_EQ(r.after.money, 142);
  EXPECT_EQ(GetPlayerData().GetMoney(), 142);
  // A second computation gives nothing.
  EXPECT_FALSE(battle_->ComputeResults());
  EXPECT_EQ(Exp(ren_) - ren0, 37);
  EXPECT_EQ(GetPlayerData().GetMoney(), 142);
}

TEST_F(ResultTest, TheEnemysLevelAdjustsItsExperience) {
  // Below its base level: 50 + trunc(-2 x 7.5) = 35, shared by three able members in 9
  // shares of 3.888..., so trunc(3 x 3.888...) = 11 each.
  Fallen(110, 8);
  const int32_t ren0 = Exp(ren_);
  battle_->SetVictory(true);
  ASSERT_TRUE(battle_->ComputeResults());
  EXPECT_EQ(Exp(ren_) - ren0, 11);
}

TEST_F(ResultTest, AMemberAtLevel99TakesNoShare) {
  // Wisp's 35 shared by Ren and Mio only: 6 shares, 3 x 35 / 6 = 17.5, so 17 each.
  Fallen(111, 1);
  kai_->GetStatus()->SetLevel(99, false, false);
  const int32_t kai0 = Exp(kai_), ren0 = Exp(ren_);
  battle_->SetVictory(true);
  ScriptedRandom random({}, ScriptedRandom::WordForInt(100, 99));
  ASSERT_TRUE(battle_->ComputeResults());
  EXPECT_EQ(Exp(ren_) - ren0, 17);
  EXPECT_EQ(Exp(kai_), kai0);
  // Its after line stays empty.
  EXPECT_EQ(battle_->GetResults().after.units[3].level, 0);
  EXPECT_EQ(battle_->GetResults().before.units[3].level, 99);
  EXPECT_TRUE(IsRewardCapped(kai_->GetStatus()));
  EXPECT_TRUE(IsRewardCapped(nullptr));
  EXPECT_FALSE(IsRewardCapped(ren_->GetStatus()));
}

TEST_F(ResultTest, TheFirstEntryThatDropsIsTheEnemysDrop) {
  // Imp: its first entry (gem 6 of list 1, two pieces, certain) drops, so its second (item
  // 400) is never looked at. Wisp: item 401 at probability 0 never drops; item 400 drops for
  // rolls below 50 (10 yes, 70 no, 20 yes: two pieces). Ghost: gem 7 is not in list 0.
  GEM_SOCKET gem6(6, 1);
  GetPlayerData().SetGemCount(gem6, 3, false);
  GetPlayerData().SetItemCount(400, 5, false);
  Fallen(110, 10);
  Fallen(111, 1);
  Fallen(112, 1);
  battle_->SetVictory(true);
  ScriptedRandom random({ScriptedRandom::WordForInt(100, 10), ScriptedRandom::WordForInt(100, 70),
                         ScriptedRandom::WordForInt(100, 20)},
                        ScriptedRandom::WordForInt(100, 99));
  ASSERT_TRUE(battle_->ComputeResults());
  const BATTLERESULT& r = battle_->GetResults();
  EXPECT_EQ(r.before.gems1.at(6), 3);
  EXPECT_EQ(r.after.gems1.at(6), 5);
  EXPECT_EQ(r.before.items.at(400), 5);
  EXPECT_EQ(r.after.items.at(400), 7);
  EXPECT_EQ(r.after.items.count(401), 0u);
  EXPECT_TRUE(r.after.gems0.empty());
  EXPECT_EQ(GetPlayerData().GetGemCount(gem6), 5);
  EXPECT_EQ(GetPlayerData().GetItemCount(400), 7);
}

TEST_F(ResultTest, AnEscapedEnemyGivesNothing) {
  ENEMY_BATTLEUNIT* imp = Enemy(110);
  imp->GetStatus()->SetEscaped(true);
  const int32_t ren0 = Exp(ren_);
  battle_->SetVictory(true);
  ASSERT_TRUE(battle_->ComputeResults());
  EXPECT_EQ(Exp(ren_), ren0);
  EXPECT_EQ(GetPlayerData().GetMoney(), 100);
  EXPECT_TRUE(battle_->GetResults().after.items.empty());
}

TEST_F(ResultTest, ALostBattleGivesNothingButClearsTheBonuses) {
  Fallen(110, 12);
  STAT_VALUES bonus;
  bonus.stats.SetAt(0, 7.0f, false);
  ren_->GetStatus()->SetBonusStats(bonus, false);
  const int32_t ren0 = Exp(ren_);
  battle_->SetVictory(false);
  EXPECT_FALSE(battle_->ComputeResults());
  EXPECT_TRUE(battle_->GetResults().computed);
  EXPECT_EQ(Exp(ren_), ren0);
  EXPECT_EQ(GetPlayerData().GetMoney(), 100);
  EXPECT_EQ(ren_->GetStatus()->GetBonusStats().GetStats().Get(0), 0.0f);
  const BATTLERESULT& r = battle_->GetResults();
  EXPECT_EQ(r.after.money, r.before.money);
  EXPECT_EQ(r.after.units[1].experience, r.before.units[1].experience);
  EXPECT_EQ(r.after.units[1].level, r.before.units[1].level);
  EXPECT_GT(r.before.units[1].level, 0);
}

TEST_F(ResultTest, AUnitLineListsTheTechniquesUsableInBattle) {
  // Ren at level 1 may use technique 10 (from level 1), not 11 (from level 2).
  UNITRESULT line;
  line.Record(ren_->GetStatus());
  EXPECT_EQ(line.level, 1);
  EXPECT_EQ(line.techniques[10], 1);
  EXPECT_EQ(line.techniques[11], 0);
  EXPECT_EQ(line.techniques[9], 0);
  EXPECT_FLOAT_EQ(line.baseVitals[0], ren_->GetStatus()->GetBaseStats().GetVitals().GetHp());
  line.Record(mio_->GetStatus());
  EXPECT_EQ(line.techniques[10], 0);
}

}  // namespace
