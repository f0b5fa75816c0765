// The result display: the pages made from the result record (experience and money, one page
// per level-up, the gems and items obtained in pages of 16 lines), none for a group that shows
// no results, and the display's end without pages.
#include "battle/end_phase.h"

#include <gtest/gtest.h>

#include "battle/battle_main.h"
#include "rules/battle_group_file.h"
#include "sprite/menu_window.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

class EndPhaseTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    ren_ = Member(1);
    mio_ = Member(2);
    BATTLERESULT& r = battle_->GetResults();
    r.Reset();
    r.computed = true;
    r.before.units[1].experience = 100;
    r.after.units[1].experience = 150;
    r.before.units[2].experience = 30;
    r.after.units[2].experience = 30;
    r.before.money = 5;
    r.after.money = 35;
    // Mio gains two levels: one page with the final level and the summed increases (HP 10,
    // stat 3 by 2.5 truncated from 50.5 to 53.0 is 3; the others do not change).
    r.before.units[2].level = 1;
    r.after.units[2].level = 3;
    r.before.units[2].baseVitals[0] = 100.0f;
    r.after.units[2].baseVitals[0] = 110.0f;
    r.before.units[2].baseStats[3] = 50.5f;
    r.after.units[2].baseStats[3] = 53.0f;
    r.before.units[1].level = r.after.units[1].level = 1;
  }

  PLAYER_BATTLEUNIT* ren_ = nullptr;
  PLAYER_BATTLEUNIT* mio_ = nullptr;
};

TEST_F(EndPhaseTest, TheRecordBecomesPages) {
  BATTLERESULT& r = battle_->GetResults();
  // 19 obtained lines: gems 1 to 8 of list 1, gems 1 to 8 of list 0, items 400 and 401 and
  // the sword 501; gem 3 of list 0 was there before in the same count (no line).
  for (int32_t id = 1; id <= 8; ++id) {
    r.after.gems1[id] = 1;
    r.after.gems0[id] = 2;
  }
  r.before.gems0[3] = 2;
  r.after.items[400] = 3;
  r.before.items[400] = 1;
  r.after.items[401] = 1;
  r.after.items[501] = 1;
  r.after.items[999] = 4;  // no such record: no line
  ENDPHASE end(battle_, &battle_->GetTurn(), 0);
  end.BuildPages();
  const std::deque<RESULTLINE>& pages = end.GetPages();
  ASSERT_EQ(pages.size(), 4u);
  // Experience (Ren only) and money.
  EXPECT_EQ(pages[0].lines.size(), 2u);
  EXPECT_EQ(pages[0].sound, "se001");
  EXPECT_EQ(pages[0].unit, nullptr);
  // Mio's level-up: the headline, a gap, HP and stat 3.
  EXPECT_EQ(pages[1].lines.size(), 4u);
  EXPECT_TRUE(pages[1].lines[1].empty());
  EXPECT_EQ(pages[1].sound, "se071");
  EXPECT_EQ(pages[1].iconPart, 111);
  EXPECT_EQ(pages[1].unit, mio_->GetStatus());
  // 8 + 7 gems and 3 items: 16 and 2.
  EXPECT_EQ(pages[2].lines.size(), 16u);
  EXPECT_EQ(pages[3].lines.size(), 2u);
}

TEST_F(EndPhaseTest, AGroupWithoutResultsShowsNoPage) {
  uint32_t header[BATTLE_GROUP_WORDS] = {0xFFFFFFFFu, 1, BATTLE_GROUP_FLAG_NO_RESULTS, 0, 0, 0};
  battle_->SetGroupHeader(header);
  ENDPHASE end(battle_, &battle_->GetTurn(), 0);
  ASSERT_TRUE(end.Start());
  EXPECT_TRUE(end.HasNoPages());
  // About a second later the display ends, silently, without a window.
  int steps = 0;
  while (!end.IsDone() && steps < 200) {
    battle_->UpdateManager().Update(frame_);
    ++steps;
  }
  EXPECT_TRUE(end.IsDone());
  EXPECT_GE(steps, 59);
  EXPECT_LE(steps, 62);
  EXPECT_EQ(end.GetWindow(), nullptr);
  end.Stop();
}

TEST_F(EndPhaseTest, PagesShowOneAtATimeAfterTheFirstSecond) {
  ENDPHASE end(battle_, &battle_->GetTurn(), 0);
  ASSERT_TRUE(end.Start());
  ASSERT_FALSE(end.HasNoPages());
  // The first page never plays a sound of its own.
  EXPECT_EQ(end.GetPages().front().sound, "se001");
  for (int i = 0; i < 70 && end.IsPagePending(); ++i) battle_->UpdateManager().Update(frame_);
  ASSERT_FALSE(end.IsPagePending());
  ASSERT_NE(end.GetWindow(), nullptr);
  EXPECT_EQ(end.GetWindow()->GetItemCount(), 2);
  EXPECT_EQ(end.GetPageWait(), 0.25);
  // The level-up page, then the end.
  end.Advance();
  EXPECT_EQ(end.GetCurrentPage().unit, mio_->GetStatus());
  EXPECT_EQ(end.GetWindow()->GetItemCount(), 4);
  end.Advance();
  EXPECT_TRUE(end.IsDone());
  EXPECT_EQ(end.GetWindow(), nullptr);
  end.Stop();
}

}  // namespace
