// The end of a battle with the demo's own tables, as the player reads it: a demo enemy's gem
// drop comes to the party and the result display names it in the demo's words, a gem of gem
// list 0 by its short name and one of gem list 1 by its name.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "battle/battle_main.h"
#include "battle/end_phase.h"
#include "rules/bt_table.h"
#include "support/battle_unit_fixture.h"
#include "support/demo_tables_environment.h"
#include "support/game_folder.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

// The demo's tables, loaded once for the program.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DemoTablesEnvironment);

class DemoResultsTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    Member(1);
  }
};

// The demo's enemy 102 drops a Fire Gem of gem list 0 one time in four (its first drop entry:
// gem 1, kind 0, one piece, 25 per cent). A roll of 10 brings it; the results end with the
// page of what was obtained.
TEST_F(DemoResultsTest, AGemDropIsNamedByItsReadableShortName) {
  ENEMY_BATTLEUNIT* enemy = Enemy(102);
  enemy->GetStatus()->SetHp(0.0f, false);
  battle_->SetVictory(true);
  {
    ScriptedRandom random({ScriptedRandom::WordForInt(100, 10)}, ScriptedRandom::WordForInt(100, 99));
    ASSERT_TRUE(battle_->ComputeResults());
  }
  BATTLERESULT& r = battle_->GetResults();
  ASSERT_EQ(r.after.gems0.count(1), 1u);
  EXPECT_EQ(r.after.gems0.at(1) - r.before.gems0.at(1), 1);
  // Gem 1 of list 1 as well, which no demo enemy drops: it goes by its name, before list 0.
  r.after.gems1[1] = 2;
  r.before.gems1[1] = 0;

  ENDPHASE end(battle_, &battle_->GetTurn(), 0);
  end.BuildPages();
  const std::deque<RESULTLINE>& pages = end.GetPages();
  ASSERT_GE(pages.size(), 2u) << "the experience page, then what was obtained";
  EXPECT_EQ(pages.back().lines, (std::vector<std::string>{"Obtained Fire Gem x2.", "Obtained Fire x1."}));
}

}  // namespace
