// Using items and magic outside battle: one log line per failing step, the fallback user, and
// the outcome on the units and the stocks.
#include "rules/use_item.h"

#include <gtest/gtest.h>

#include <string>

#include "party_tables.h"
#include "rules/bt_table.h"
#include "rules/party_functions.h"
#include "rules/player_unit.h"
#include "support/scripted_random.h"

namespace {

// Registers the shared party tables environment with gtest for the whole test binary; gtest takes
// ownership, and the pointer is kept only so the registration runs at static initialisation.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new party_tables::Environment);

class UseItemTest : public ::testing::Test {
 protected:
  // The debug flags are reset before loading, so a switch set by an earlier test cannot carry
  // over; mark_ is taken after loading, so lines logged during set-up never reach NewLog().
  void SetUp() override {
    GetDebugPlayerFlags() = DEBUG_PLAYER_FLAGS();
    ASSERT_TRUE(InitializePlayerData());
    mark_ = Log().size();
  }
  void TearDown() override {
    GetDebugPlayerFlags() = DEBUG_PLAYER_FLAGS();
    ClearPlayerData();
  }
  static std::string Log() { return party_tables::Environment::folder->Log(); }
  // The log lines written since the last call.
  std::string NewLog() {
    const std::string all = Log();
    // std::min keeps substr in range if the log is ever shorter than the mark (mark 10, size 8
    // gives substr(8), an empty string) instead of throwing out_of_range.
    const std::string out = all.substr(std::min(mark_, all.size()));
    mark_ = all.size();
    return out;
  }
  PLAYER_UNIT* Unit(int32_t id) { return GetPlayerData().GetUnit(id); }

  size_t mark_ = 0;
};

}  // namespace

TEST_F(UseItemTest, EachFailingStepWritesItsLine) {
  GetPlayerData().SetItemCount(404, 1, false);
  GetPlayerData().SetItemCount(405, 1, false);
  GetPlayerData().SetItemCount(400, 1, false);
  struct Case {
    int32_t item, unit;
    const char* line;
  } cases[] = {
      {9999, 1, "UseItem info not found. (9999)\r\n"},
      {401, 1, "UseItem can't use item. (401:Bomb)\r\n"},
      {402, 1, "UseItem can't use item. (402:Dud)\r\n"},
      {11, 1, "UseItem can't use item. (11:Eleven)\r\n"},
      {404, 1, "UseItem invalid info. (404:Odd)\r\n"},
      {405, 1, "UseItem no prospect. (405:Dart)\r\n"},
      {400, 99, "UseItem Select failure. (400:Potion)\r\n"},
      {400, 6, "UseItem Select failure. (400:Potion)\r\n"},
  };
  // The cases share one NewLog() mark, so each case must write exactly its own line and nothing
  // more.
  for (const Case& c : cases) {
    EXPECT_FALSE(UseItem(c.item, c.unit)) << c.line;
    EXPECT_EQ(NewLog(), c.line);
  }
  // Item 400 failed twice on selection with a stock of one, so a count of one shows that a failed
  // use takes nothing.
  EXPECT_EQ(GetItemCount(400, 0), 1) << "nothing paid on a failure";

  // With every unit from 1 to 5 at zero HP, no member can act for the fallen target, so the
  // failure is reported as "no user" rather than a selection failure.
  for (int32_t id = 1; id <= 5; ++id) Unit(id)->SetHp(0.0f, false);
  GetPlayerData().SetItemCount(403, 1, false);
  EXPECT_FALSE(UseItem(403, 3));
  EXPECT_EQ(NewLog(), "UseItem no user. (403:Raise)\r\n");
}

TEST_F(UseItemTest, APotionHealsAndLeavesTheStock) {
  GetPlayerData().SetItemCount(400, 2, false);
  Unit(2)->SetHp(20.0f, false);
  // The scripted draw fixes the spread, so the heal is exact: 20 + 58 = 78, the 58 including the
  // -2 spread.
  ScriptedRandom random({0});  // the spread: -2
  ASSERT_TRUE(UseItem(400, 2));
  EXPECT_EQ(NewLog(), "");
  EXPECT_EQ(Unit(2)->GetHp().current, 78.0f);
  EXPECT_EQ(GetItemCount(400, 0), 1);

  // With an empty stock the use fails; with debug flag 0 set it succeeds, and the count stays at
  // zero instead of going negative.
  GetPlayerData().SetItemCount(400, 0, false);
  EXPECT_FALSE(UseItem(400, 2));
  GetDebugPlayerFlags().flags[0] = 1;
  ASSERT_TRUE(UseItem(400, 2)) << "the free-items switch";
  EXPECT_EQ(GetItemCount(400, 0), 0);
}

TEST_F(UseItemTest, AFallenTargetIsHelpedByTheFirstAbleMember) {
  GetPlayerData().SetItemCount(403, 2, false);
  Unit(3)->SetHp(0.0f, false);
  // Unit 1 is also down, so the first able member is unit 2, not unit 1.
  Unit(1)->SetHp(0.0f, false);
  // Unit 3 cannot act: unit 2 (the first able member) uses the item on it and rises a level.
  ASSERT_TRUE(UseItem(403, 3)) << NewLog();
  EXPECT_GT(Unit(3)->GetHp().current, 1.0f) << "revived";
  EXPECT_EQ(Unit(2)->GetLevelInt(), 2);
  EXPECT_EQ(Unit(3)->GetLevelInt(), 1);
  // An able unit uses the item itself.
  ASSERT_TRUE(UseItem(403, 3)) << NewLog();
  EXPECT_EQ(Unit(3)->GetLevelInt(), 2);
  EXPECT_EQ(Unit(2)->GetLevelInt(), 2);
}

TEST_F(UseItemTest, MagicFailingSteps) {
  struct Case {
    int32_t user, magic, target;
    const char* line;
  } cases[] = {
      {99, 19, 1, "UsePlayerMagic no user. (99 19 1)\r\n"},
      {6, 19, 1, "UsePlayerMagic no user. (6 19 1)\r\n"},
      {1, 999, 2, "UsePlayerMagic info not found. (1 999 2)\r\n"},
      {1, 19, 2, "UsePlayerMagic . Ren(19:Cure)\r\n"},  // the gem is not socketed
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(UsePlayerMagic(c.user, c.magic, c.target));
    EXPECT_EQ(NewLog(), c.line);
  }
  // Once the gem is socketed, the same call on magic 19 fails only on MP, and later calls reach
  // the target, prospect and info checks in turn.
  GetPlayerData().SetGemCount(GEM_SOCKET(1, 1), 1, false);
  ASSERT_TRUE(SetSocketGem(1, 2, -1, 0, GEM_SOCKET(1, 1), nullptr));
  Unit(1)->SetMp(4.0f, false);
  EXPECT_FALSE(UsePlayerMagic(1, 19, 2));
  EXPECT_EQ(NewLog(), "UsePlayerMagic . Ren(19:Cure)\r\n") << "too little MP";
  Unit(1)->SetMp(50.0f, false);
  EXPECT_FALSE(UsePlayerMagic(1, 19, 99));
  EXPECT_EQ(NewLog(), "UsePlayerMagic Select failure. Ren(19:Cure)\r\n");
  SetUnitGemLevel(1, 1, 3.0f);
  EXPECT_FALSE(UsePlayerMagic(1, 21, 2));
  EXPECT_EQ(NewLog(), "UsePlayerMagic no prospect. Ren(21:Bolt)\r\n");
  EXPECT_FALSE(UsePlayerMagic(1, 22, 2));
  EXPECT_EQ(NewLog(), "UsePlayerMagic invalid info. Ren(22:Odd)\r\n");
  // MP is unchanged after four failed casts.
  EXPECT_EQ(Unit(1)->GetMp().current, 50.0f) << "nothing paid on a failure";
}

TEST_F(UseItemTest, MagicHealsAndPays) {
  GetPlayerData().SetGemCount(GEM_SOCKET(1, 1), 1, false);
  ASSERT_TRUE(SetSocketGem(1, 2, -1, 0, GEM_SOCKET(1, 1), nullptr));
  Unit(2)->SetHp(10.0f, false);
  const float level = GetUnitGemLevel(1, 1);
  ScriptedRandom random({0});
  ASSERT_TRUE(UsePlayerMagic(1, 19, 2)) << NewLog();
  EXPECT_EQ(Unit(2)->GetHp().current, 68.0f);
  EXPECT_EQ(Unit(1)->GetMp().current, 45.0f);
  EXPECT_GT(GetUnitGemLevel(1, 1), level) << "the gem grows by the cast";
  EXPECT_EQ(FindSocketedGem(1, -1, -1, 1), 1) << "a gem of list 1 is never used up";

  // With the free-magic switch the checks pass but the MP is still taken.
  GetDebugPlayerFlags().flags[2] = 1;
  Unit(1)->SetMp(2.0f, false);
  ASSERT_TRUE(UsePlayerMagic(1, 23, 2)) << NewLog();
  EXPECT_EQ(Unit(1)->GetMp().current, 0.0f);
}
