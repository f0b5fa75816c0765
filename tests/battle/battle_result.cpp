// The rewards of a battle, worked out by hand: money, experience shared three parts to each
// member able to act and two to each fallen one (a member at level 99 takes none), experience
// adjusted by the enemy's level against its record's base level, the first drop entry that
// drops anything as the enemy's drop, the stocks before and after, nothing for an escaped
// enemy or a lost battle, and nothing twice; a member who rises a level healed in full; and
// records at the limits of their values (sums held in 32 bits, drops up to a full stock).
#include "battle/battle_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/battle_main.h"
#include "battle/enemy_battle_unit.h"
#include "battle/player_battle_unit.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "support/battle_unit_fixture.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

// The battle unit tables and enemies at the limits of their records: 113 "Hoard" (money and
// experience 2^31 - 1, a huge experience per level, every piece of gem 6 of list 1 it could
// ever hold), 114 "Drain" (experience 2^31 - 1, a huge negative experience per level, every
// piece of item 400), 115 "Blur" (experience 50, an experience per level that is not a
// number).
class ResultTables : public BattleUnitTables {
 protected:
  void Extend(const GameFolder& folder) override {
    std::vector<BtEnemy> enemies(GetBtEnemyTable().Begin(), GetBtEnemyTable().End());
    BtEnemy hoard = ZeroRecord<BtEnemy>();
    hoard.head = UnitHead(113, "Hoard", 101, 1.0f, 2.0f, 1.0f);
    hoard.money = INT32_MAX;
    hoard.experience = INT32_MAX;
    hoard.experiencePerLevel = 3.0e38f;
    hoard.drops[0] = BtDrop{6, 1, (uint32_t)INT32_MAX, 100.0f};
    enemies.push_back(hoard);
    BtEnemy drain = hoard;
    drain.head = UnitHead(114, "Drain", 101, 1.0f, 2.0f, 1.0f);
    drain.money = 0;
    drain.experiencePerLevel = -3.0e38f;
    drain.drops[0] = BtDrop{400, 2, (uint32_t)INT32_MAX, 100.0f};
    enemies.push_back(drain);
    BtEnemy blur = ZeroRecord<BtEnemy>();
    blur.head = UnitHead(115, "Blur", 101, 1.0f, 2.0f, 1.0f);
    blur.experience = 50;
    blur.experiencePerLevel = NAN;
    enemies.push_back(blur);
    folder.Write("data/BtEnemy.dat", Bytes(enemies));
    GetBtEnemyTable().Load();
  }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ResultTables);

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

TEST_F(ResultTest, AMemberWhoRisesALevelIsHealedInFull) {
  // Imp at level 12 gives 65, shared by Ren and Kai (Mio at level 99 takes none): 6 shares,
  // 32 each. Kai's 40 become 72, past the 50 of level 2: his HP and MP come back in full. Ren's
  // 0 become 32, still level 1: his stay as they were, as do Mio's.
  Fallen(110, 12);
  PLAYER_UNIT* ren = static_cast<PLAYER_UNIT*>(ren_->GetStatus());
  PLAYER_UNIT* mio = static_cast<PLAYER_UNIT*>(mio_->GetStatus());
  PLAYER_UNIT* kai = static_cast<PLAYER_UNIT*>(kai_->GetStatus());
  mio->SetLevel(99, false, false);
  kai->SetExp(40, false, false);
  ASSERT_EQ(kai->GetLevelInt(), 1);
  for (PLAYER_UNIT* u : {ren, mio, kai}) {
    u->SetHp(10.0f, false);
    u->SetMp(0.0f, false);
  }
  battle_->SetVictory(true);
  ASSERT_TRUE(battle_->ComputeResults());
  EXPECT_EQ(kai->GetExperienceInt(), 72);
  EXPECT_EQ(kai->GetLevelInt(), 2);
  EXPECT_GT(kai->GetMaxVitals().GetHp(), 10.0f);
  EXPECT_EQ(kai->GetHp().current, kai->GetMaxVitals().GetHp());
  EXPECT_EQ(kai->GetMp().current, kai->GetMaxVitals().GetMp());
  EXPECT_EQ(battle_->GetResults().after.units[3].level, 2);
  EXPECT_EQ(ren->GetExperienceInt(), 32);
  EXPECT_EQ(ren->GetLevelInt(), 1);
  for (PLAYER_UNIT* u : {ren, mio}) {
    EXPECT_EQ(u->GetHp().current, 10.0f) << u->GetId();
    EXPECT_EQ(u->GetMp().current, 0.0f) << u->GetId();
  }
}

TEST_F(ResultTest, RewardsOnRecordsAtTheirLimits) {
  struct Row {
    const char* name;
    int32_t enemy;
    bool capped;       // Ren and Mio stand at level 99, Kai fell (else all three stand at level 1)
    int32_t money;     // the record's money added to the party's 100, held in 32 bits
    int32_t gain[3];   // the after lines' experience of Ren, Mio and Kai, from 0 (an empty line: 0)
    int32_t gems;      // gem 6 of list 1 after (3 before), -1: none dropped
    int32_t items;     // item 400 after (5 before), -1: none dropped
  };
  // Hoard at level 12: 2^31 - 1 + (a product far beyond 32 bits, held at 2^31 - 1): the sum
  // holds at 2^31 - 1, 9 shares, trunc(3 x (2^31 - 1) / 9) = 715827882 each, which takes
  // them to level 99 and the most experience it holds, 99^2 x 50 = 490050. Drain: 2^31 - 1
  // + (held at -2^31) = -1, trunc(3 x -1 / 9) = 0. Blur: 50 + nothing for the product that is
  // not a number, trunc(3 x 50 / 9) = 16. The drops of 2^31 - 1 pieces stop once the stock is
  // full: gems at 999, items at 99. Hoard with Ren and Mio at the level cap and Kai fallen:
  // 2 shares, Kai's two take the whole 2^31 - 1 (level 99, 490050); the able members' three
  // parts, 3 x (2^31 - 1) / 2, lie beyond 32 bits and go to nobody: Ren's and Mio's lines stay
  // empty.
  const Row rows[] = {
      {"money and experience beyond 32 bits", 113, false, INT32_MAX, {490050, 490050, 490050}, 999, -1},
      {"a negative product beyond 32 bits", 114, false, 100, {0, 0, 0}, -1, 99},
      {"a product that is not a number", 115, false, 100, {16, 16, 16}, -1, -1},
      {"every able member capped, one fallen", 113, true, INT32_MAX, {0, 0, 490050}, 999, -1},
  };
  const GEM_SOCKET gem6(6, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    battle_->GetParticipants().Clear(false);
    for (BATTLEUNIT* u : {(BATTLEUNIT*)ren_, (BATTLEUNIT*)mio_, (BATTLEUNIT*)kai_}) {
      Join(u);
      PLAYER_UNIT* member = static_cast<PLAYER_UNIT*>(u->GetStatus());
      member->SetLevel(1, false, false);
      member->SetExp(0, false, false);
      member->SetHp(10.0f, false);
      if (row.capped && u != kai_) member->SetLevel(99, false, false);
      if (row.capped && u == kai_) member->SetHp(0.0f, false);
    }
    GetPlayerData().SetMoney(100, false);
    GetPlayerData().SetGemCount(gem6, 3, false);
    GetPlayerData().SetItemCount(400, 5, false);
    Fallen(row.enemy, 12);
    battle_->GetResults().Reset();
    battle_->SetVictory(true);
    ASSERT_TRUE(battle_->ComputeResults());
    const BATTLERESULT& r = battle_->GetResults();
    EXPECT_EQ(r.after.money, row.money);
    EXPECT_EQ(GetPlayerData().GetMoney(), std::min(row.money, MONEY_MAX));
    for (int32_t id : {1, 2, 3}) EXPECT_EQ(r.after.units[id].experience, row.gain[id - 1]) << id;
    EXPECT_EQ(r.after.gems1.count(6) ? r.after.gems1.at(6) : -1, row.gems);
    EXPECT_EQ(r.after.items.count(400) ? r.after.items.at(400) : -1, row.items);
    EXPECT_EQ(GetPlayerData().GetGemCount(gem6), row.gems < 0 ? 3 : row.gems);
    EXPECT_EQ(GetPlayerData().GetItemCount(400), row.items < 0 ? 5 : row.items);
  }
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
