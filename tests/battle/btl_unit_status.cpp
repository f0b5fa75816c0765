// The enemy's battle status: the limits (no MP, at most 9999999 HP whatever the level), the
// element values taken from the element's default record when the enemy's own are empty, the
// element override, the group line's flags and the record's sprite set.
#include "battle/btl_unit_status.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battle/battle_main.h"
#include "rules/bt_table.h"
#include "support/battle_unit_tables.h"

using namespace battletest;

namespace {

class Tables : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new GameFolder();
    WriteBattleUnitTables(*folder_);
  }
  void TearDown() override { delete folder_; }

 private:
  GameFolder* folder_ = nullptr;
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Tables);

struct Line {
  int32_t words[ENEMY_LINE_WORDS] = {0, 0, 1, 0, 0, 0};
  Line(int32_t id, uint32_t flags, int32_t level, int32_t row = 0, float x = 0.0f) {
    words[0] = id;
    words[1] = (int32_t)flags;
    words[2] = level;
    words[4] = row;
    std::memcpy(&words[5], &x, sizeof x);
  }
};

void ExpectVector(const STAT_VECTOR6& v, const float* want) {
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v.Get(i), want[i]) << i;
}

TEST(BtlUnitStatus, LimitsAndLevel) {
  BATTLEMAIN battle;
  // Record 300: 100 HP and 20 MP at level 1, growing by 200000 HP and 50 MP a level.
  const Line low(300, 0, 1);
  BTLUNIT_STATUS weak(&battle, FindBtEnemy(300), low.words);
  ASSERT_TRUE(weak.Initialize());
  EXPECT_EQ(weak.GetLevelInt(), 1);
  EXPECT_EQ(weak.GetHp().current, 100.0f);
  EXPECT_EQ(weak.GetHp().maximum, 100.0f);
  EXPECT_EQ(weak.GetMp().maximum, 0.0f);
  const Line high(300, 0, 99);
  BTLUNIT_STATUS strong(&battle, FindBtEnemy(300), high.words);
  ASSERT_TRUE(strong.Initialize());
  EXPECT_EQ(strong.GetLevelInt(), 99);
  EXPECT_EQ(strong.GetHp().maximum, 9999999.0f);
  EXPECT_EQ(strong.GetHp().current, 9999999.0f);
  EXPECT_EQ(strong.GetMp().maximum, 0.0f);
  // Without a record the status cannot be made ready.
  BTLUNIT_STATUS none(&battle, nullptr, low.words);
  EXPECT_FALSE(none.Initialize());
}

TEST(BtlUnitStatus, ElementValuesFromTheElementsRecord) {
  BATTLEMAIN battle;
  // Record 300 (element 2): its first set is all zero, its second is 5 each; record 10002
  // holds 10..15 and 20..25.
  const Line line(300, 0, 1);
  BTLUNIT_STATUS s(&battle, FindBtEnemy(300), line.words);
  ASSERT_TRUE(s.Initialize());
  const float attack[6] = {10, 11, 12, 13, 14, 15};
  const float resist[6] = {5, 5, 5, 5, 5, 5};
  ExpectVector(s.GetBaseStats().GetElementAttack(), attack);
  ExpectVector(s.GetBaseStats().GetElementResist(), resist);
  EXPECT_EQ(s.GetElement(), 2);
  EXPECT_EQ(s.GetSecondElement(), 2);
  EXPECT_EQ(s.GetElementOverride(), -1);
  // Another element is an override; the record's own clears it.
  s.ChangeElement(4);
  EXPECT_EQ(s.GetElementOverride(), 4);
  EXPECT_EQ(s.GetElement(), 4);
  EXPECT_EQ(s.ResolveElement(-1), 4);
  s.ChangeElement(2);
  EXPECT_EQ(s.GetElementOverride(), -1);
  EXPECT_EQ(s.GetElement(), 2);
  // Record 301 (element 3) has no default record 10003: its zeros stay.
  const Line bareLine(301, 0, 1);
  BTLUNIT_STATUS bare(&battle, FindBtEnemy(301), bareLine.words);
  ASSERT_TRUE(bare.Initialize());
  const float zero[6] = {0, 0, 0, 0, 0, 0};
  ExpectVector(bare.GetBaseStats().GetElementAttack(), zero);
  ExpectVector(bare.GetBaseStats().GetElementResist(), zero);
  // Changed to element 2, it takes both sets of record 10002.
  bare.ChangeElement(2);
  const float resist2[6] = {20, 21, 22, 23, 24, 25};
  ExpectVector(bare.GetBaseStats().GetElementAttack(), attack);
  ExpectVector(bare.GetBaseStats().GetElementResist(), resist2);
}

TEST(BtlUnitStatus, TheQueriesAnswerTheEnemyWay) {
  BATTLEMAIN battle;
  struct Case {
    uint32_t flags;
    bool key;
    bool noCounter;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {8, false, false}};
  for (const Case& c : cases) {
    const Line line(101, c.flags, 3, 1, -2.5f);
    BTLUNIT_STATUS s(&battle, FindBtEnemy(101), line.words);
    ASSERT_TRUE(s.Initialize());
    EXPECT_EQ(s.HasUnitFlagA(), c.key) << c.flags;
    EXPECT_EQ(s.HasUnitFlagB(), c.noCounter) << c.flags;
    EXPECT_TRUE(s.IsPartyMember());
    EXPECT_TRUE(s.IsEnemy());
    EXPECT_EQ(s.GetVisualId(), 101);
    EXPECT_EQ(s.GetFormationRow(), 1);
    EXPECT_EQ(s.GetFormationX(), -2.5f);
    EXPECT_EQ(s.GetLevelInt(), 3);
    EXPECT_EQ(s.GetBattle(), &battle);
  }
}

}  // namespace
