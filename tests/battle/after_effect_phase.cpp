// The after-effect phase: the chain bonus over a turn's commands, the MP it gives back,
// regeneration between turns (by abilities too), the number pop-ups of the changes and the
// fallen losing their bonus stats; the timed conditions' tick (the HP drift applied, the bonus
// stats rebuilt, nothing ticked in the final phase), a unit the tick takes out of action
// regenerating nothing, and a fallen member reviving through its ability.
#include "battle/after_effect_phase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_main.h"
#include "battle/btl_cmd.h"
#include "battle/btl_condition_list.h"
#include "battle/delayed_popup.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "support/battle_command_fixture.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

// The battle unit tables with abilities to give: Ren's sword 501 has two fixed sockets; gem 9
// regenerates HP (kind 19 on HP, flat 10 per cent), gem 10 revives (kind 7, 30 per cent of the
// maximum HP), gem 11 regenerates MP (kind 19 on MP, flat 0, relative 200 per cent).
class AbilityTables : public BattleUnitTables {
 protected:
  void Extend(const GameFolder& folder) override {
    std::vector<BtEquip> equips(GetBtEquipTable().Begin(), GetBtEquipTable().End());
    for (BtEquip& e : equips)
      if (e.head.id == 501) e.fixedSockets = 2;
    folder.Write("data/BtEquip.dat", Bytes(equips));
    std::vector<BtAffect> affects;
    const int32_t abilities[3][5] = {{19, 0, 0, 10, 0}, {7, 0, 0, 30, 0}, {19, 1, 0, 0, 200}};
    for (int32_t i = 0; i < 3; ++i) {
      BtAffect a = ZeroRecord<BtAffect>();
      a.id = 901 + i;
      a.type = AFFECT_TYPE_ABILITY;
      for (int32_t k = 0; k < 5; ++k) a.parameter[k] = abilities[i][k];
      affects.push_back(a);
    }
    folder.Write("data/BtAffect.dat", Bytes(affects));
    std::vector<BtGem> gems(GetBtGemTable().Begin(), GetBtGemTable().End());
    for (int32_t i = 0; i < 3; ++i) {
      BtGem g = ZeroRecord<BtGem>();
      g.id = 9 + i;
      g.listMask = 1;
      for (uint32_t& level : g.abilities[0]) level = (uint32_t)(901 + i);
      gems.push_back(g);
    }
    folder.Write("data/BtGem.dat", Bytes(gems));
    GetBtEquipTable().Load();
    GetBtAffectTable().Load();
    GetBtGemTable().Load();
  }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AbilityTables);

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
  static float Hp(BATTLEUNIT* u) { return u->GetStatus()->GetHp().current; }
  // Every member's MP full, so that regaining MP shows no pop-up.
  void FillMp() {
    for (BATTLEUNIT* u : {(BATTLEUNIT*)ren_, (BATTLEUNIT*)mio_, (BATTLEUNIT*)kai_})
      u->GetStatus()->SetMp(u->GetStatus()->GetMp().maximum, false);
  }
  // A timed condition on the unit: kind, param, value and rate in hundredths, count, key.
  static void AddCondition(BATTLEUNIT* u, int32_t kind, uint32_t param, int32_t value, int32_t count = 0,
                           int32_t key = 0) {
    ASSERT_TRUE(u->GetConditions().Add(BTLCONDITIONRECORD{kind, param, value, 0, count, key}, nullptr, 0));
  }
  // The gem in Ren's sword, in its fixed socket.
  void Socket(int32_t gem, int32_t index) {
    const GEM_SOCKET socket((uint32_t)gem, 0);
    GetPlayerData().AddGemCount(socket, 1, false);
    GEM_SOCKET previous;
    ASSERT_TRUE(static_cast<PLAYER_UNIT*>(ren_->GetStatus())->PutGem(socket, 0, index, SOCKET_GROUP_FIXED, &previous));
  }
  // The number pop-ups waiting, from the one at index from: "<unit id>:<value>@<delay>", all
  // of style 2.
  std::vector<std::string> Popups(size_t from = 0) {
    std::vector<std::string> out;
    const std::vector<DELAYEDPOPUP*>& all = battle_->GetDelayedPopups();
    for (size_t i = from; i < all.size(); ++i) {
      DELAYEDPOPUP* p = all[i];
      const DELAYEDNUMBERPOPUP* n = dynamic_cast<const DELAYEDNUMBERPOPUP*>(p);
      if (!n) continue;
      EXPECT_EQ(n->GetStyle(), POPUP_STYLE_BY_SIGN);
      char text[64];
      std::snprintf(text, sizeof text, "%d:%g@%g", (int)n->GetUnit()->GetId(), (double)n->GetValue(), n->GetDelay());
      out.push_back(text);
    }
    return out;
  }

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

TEST_F(AfterEffectTest, ConditionsTickIntoHpAndRebuildTheBonusStats) {
  FillMp();
  // Ren: +10 per cent of his 100 HP a turn, and 10 per cent on stat 0 (50): a bonus of 5. His
  // bonus from before (stat 1) is not kept. Mio has no condition: her bonus goes.
  ren_->GetStatus()->SetHp(50.0f, false);
  AddCondition(ren_, 1, 0, 10, 3);
  AddCondition(ren_, 13, 1, 10, 0, 0);
  STAT_VALUES stale = ZeroStatBundle();
  stale.stats.SetAt(1, 9.0f, false);
  ren_->GetStatus()->SetBonusStats(stale, false);
  mio_->GetStatus()->SetBonusStats(stale, false);

  AFTEREFFECTPHASE phase(battle_, &battle_->GetTurn(), false);
  ASSERT_TRUE(phase.Start());
  EXPECT_FLOAT_EQ(Hp(ren_), 60.0f);
  const STAT_VECTOR7& bonus = ren_->GetStatus()->GetBonusStats().GetStats();
  EXPECT_FLOAT_EQ(bonus.Get(0), 5.0f);
  EXPECT_FLOAT_EQ(bonus.Get(1), 0.0f);
  EXPECT_FLOAT_EQ(ren_->GetStatus()->GetBonusStats().GetVitals().GetHp(), 0.0f) << "the drift is not a bonus";
  EXPECT_FLOAT_EQ(mio_->GetStatus()->GetBonusStats().GetStats().Get(1), 0.0f);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"1:10@0.5"}));
  phase.Stop();

  // The final phase ticks nothing: no drift, the counts stay (two repeats left).
  const size_t seen = battle_->GetDelayedPopups().size();
  AFTEREFFECTPHASE last(battle_, &battle_->GetTurn(), true);
  ASSERT_TRUE(last.Start());
  EXPECT_FLOAT_EQ(Hp(ren_), 60.0f);
  ASSERT_NE(ren_->GetConditions().Find(1, 0), nullptr);
  EXPECT_EQ(ren_->GetConditions().Find(1, 0)->GetCount(), 2);
  EXPECT_TRUE(Popups(seen).empty());
  last.Stop();
}

TEST_F(AfterEffectTest, AUnitTheTickTakesOutOfActionStaysDown) {
  // A drift of -100 per cent takes Ren's 100 HP: he falls in the tick and regains nothing
  // after it, neither MP (10 of 20) nor, with an HP regeneration in his sword, HP. Only his
  // fall shows.
  for (bool regeneration : {false, true}) {
    SCOPED_TRACE(regeneration);
    FillMp();
    if (regeneration) Socket(9, 0);
    const size_t seen = battle_->GetDelayedPopups().size();
    ren_->GetStatus()->SetHp(ren_->GetStatus()->GetHp().maximum, false);
    ASSERT_FLOAT_EQ(Hp(ren_), 100.0f);
    ren_->GetStatus()->SetMp(10.0f, false);
    AddCondition(ren_, 1, 0, -100);
    AFTEREFFECTPHASE phase(battle_, &battle_->GetTurn(), false);
    ASSERT_TRUE(phase.Start());
    EXPECT_TRUE(ren_->GetStatus()->IsOutOfAction());
    EXPECT_FLOAT_EQ(Hp(ren_), 0.0f);
    EXPECT_FLOAT_EQ(Mp(ren_), 10.0f);
    EXPECT_EQ(Popups(seen), (std::vector<std::string>{"1:-100@0.5"}));
    phase.Stop();
    ren_->GetConditions().Clear(false);
  }
}

TEST_F(AfterEffectTest, AbilitiesRegenerate) {
  FillMp();
  // Gem 9: HP rate 0 + 10 per cent (10 above 200 x 0 / 100): 50 + 100 x 0.1 = 60. Gem 11:
  // the flat 0 is not above 200 x 0.025 / 100 = 0.05, so the MP rate becomes 0.075 and the
  // minimum gain 1 + 200 x 1 / 100 = 3: from 0, max(20 x 0.075, 3) = 3.
  Socket(9, 0);
  Socket(11, 1);
  ren_->GetStatus()->SetHp(50.0f, false);
  ren_->GetStatus()->SetMp(0.0f, false);
  AFTEREFFECTPHASE phase(battle_, &battle_->GetTurn(), false);
  ASSERT_TRUE(phase.Start());
  EXPECT_FLOAT_EQ(Hp(ren_), 60.0f);
  EXPECT_FLOAT_EQ(Mp(ren_), 3.0f);
  // The HP pop-ups first, the MP ones half a second later.
  EXPECT_EQ(Popups(), (std::vector<std::string>{"1:10@0.5", "1:3@1"}));
  phase.Stop();
}

TEST_F(AfterEffectTest, AFallenMemberRevivesThroughItsAbility) {
  FillMp();
  // Ren fallen with the revival gem: 30 per cent of his 100 HP, shown after the turn's HP
  // pop-ups (Mio's +10), and he stands again. Kai, fallen without one, stays down.
  Socket(10, 0);
  ren_->GetStatus()->SetHp(0.0f, false);
  ren_->RequestStance(MOTIONREQUEST{MOTION_FAINT, 0});
  kai_->GetStatus()->SetHp(0.0f, false);
  mio_->GetStatus()->SetHp(50.0f, false);
  AddCondition(mio_, 1, 0, 10);
  AFTEREFFECTPHASE phase(battle_, &battle_->GetTurn(), false);
  ASSERT_TRUE(phase.Start());
  EXPECT_FLOAT_EQ(Hp(ren_), 30.0f);
  EXPECT_FLOAT_EQ(Hp(kai_), 0.0f);
  EXPECT_EQ(ren_->GetStancePair().id, MOTION_STAND);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"2:10@0.5", "1:30@1"}));
  phase.Stop();
}

}  // namespace
