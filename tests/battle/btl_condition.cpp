// Timed status conditions on a battle unit: counts and stops, growth, the keys by which new
// conditions replace old ones and remove messages take them, the bonuses ticked into a bundle,
// hits that end conditions, the status word mirror and the icons, as one table of short
// scripts; then the messages, the chance of kind 16 and the plain timed value.
#include "battle/btl_condition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/btl_condition_list.h"
#include "rules/command_result.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "support/battle_body_fixture.h"
#include "support/battle_unit_tables.h"

using namespace battletest;

namespace {

// A global environment: the battle unit tables are written once into a GameFolder before any test
// runs, and the folder is deleted after all of them.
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
// AddGlobalTestEnvironment takes ownership of the environment; keeping the returned pointer in a
// namespace constant makes the registration run during static initialization, before the tests
// start.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Tables);

// One step of a case's script. Which fields are read depends on the kind: record for add and
// remove, element for add and hit, flags for hit only.
struct Op {
  enum Kind { kAdd, kRemove, kTick, kTickQuiet, kHit } kind;
  BTLCONDITIONRECORD record{};
  int32_t element = 0;  // add: the message's element; hit: the hit's element
  uint16_t flags = 0;   // hit: effect flags
};
// The record is filled in the order kind, param, value, rate, count, extra. The element only
// matters for an extra of -1, which takes the message's element instead.
Op Add(int32_t kind, uint32_t param, int32_t value, int32_t rate, int32_t count, int32_t extra, int32_t element = 0) {
  return Op{Op::kAdd, {kind, param, value, rate, count, extra}, element, 0};
}
// Only kind, param and extra are filled; the removal keys in the table below compare nothing else.
Op Remove(int32_t kind, uint32_t param, int32_t extra) { return Op{Op::kRemove, {kind, param, 0, 0, 0, extra}, 0, 0}; }
Op Hit(uint16_t flags, int32_t element) { return Op{Op::kHit, {}, element, flags}; }
// kTick passes the apply flag; kQuiet ticks without it.
const Op kTick{Op::kTick};
const Op kQuiet{Op::kTickQuiet};

// ticks holds one string per tick op. statusWord is checked against both the unit's status bits
// and the list's mask. maxHp scales HP values: value 10 is 0.1 of it, so 10 HP at 100 but 1 HP at
// 10.
struct Case {
  const char* name;
  std::vector<Op> ops;
  std::vector<std::string> ticks;  // what each tick added to its bundle
  std::string left;                // kind/extra of the conditions left, in order
  uint32_t statusWord;
  std::vector<int32_t> icons;
  float maxHp = 100.0f;
};

// The non-zero values of a bundle: "hp:10 s0:5 a2:1 r3:-1".
std::string Describe(const STAT_BUNDLE& b) {
  std::string out;
  // Zero values are skipped, so a bundle with HP 10 and stat 0 at 5 reads "hp0:10 s0:5". %g prints
  // 10 rather than 10.000000.
  auto add = [&out](const char* tag, int i, float v) {
    if (v == 0.0f) return;
    char text[32];
    std::snprintf(text, sizeof text, "%s%s%d:%g", out.empty() ? "" : " ", tag, i, (double)v);
    out += text;
  };
  add("hp", 0, b.GetVitals().GetHp());
  // Seven stats, then six element attack and six element resist values, in that fixed order.
  for (int i = 0; i < 7; ++i) add("s", i, b.GetStats().Get(i));
  for (int i = 0; i < 6; ++i) add("a", i, b.GetElementAttack().Get(i));
  for (int i = 0; i < 6; ++i) add("r", i, b.GetElementResist().Get(i));
  return out;
}

// Gives kind/extra for each condition in list order, separated by spaces. The extra is printed as
// signed.
std::string Left(const BTLCONDITIONLIST& list) {
  std::string out;
  for (size_t i = 0; i < list.GetCount(); ++i) {
    const BTLUNITCONDITION* c = list.GetAt(i);
    out += (out.empty() ? "" : " ") + std::to_string(c->GetKind()) + "/" + std::to_string((int32_t)c->GetExtra());
  }
  return out;
}

class ConditionTest : public BattleBodyEnv {
 protected:
  // A unit whose status has the HP, stats 0 and 3 to 6 at 50 and stats 1 and 2 at 5 (element
  // values 0).
  BATTLEUNIT* Unit(float hp = 100.0f) {
    // The record is filled before the status is built on it, so the status starts with this HP and
    // these stats.
    records_.push_back(TestStatus::Record(110, 0));
    records_.back().head.baseVitals[0] = hp;
    for (float& s : records_.back().head.baseStats) s = 50.0f;
    // With stats 1 and 2 at 5, a small bonus rounds to nothing: 6 hundredths of 5 is 0.3. The "at
    // least 1" rule then shows as s1:1 and s2:-1, while 10 hundredths of stat 0's 50 gives s0:5.
    records_.back().head.baseStats[1] = records_.back().head.baseStats[2] = 5.0f;
    statuses_.push_back(std::make_unique<TestStatus>(&records_.back()));
    BATTLEUNIT* u = new TestUnit(battle_, statuses_.back().get());
    units_.push_back(u);
    return u;
  }
};

TEST_F(ConditionTest, TheEdgeCasesAsOneTable) {
  // Kind k sets bit 1 << k; hundredths: value 10 is 0.1 (10 of the unit's 100 HP).
  const Case cases[] = {
      {"a count of 3 applies three times, then the condition is gone",
       {Add(1, 0, 10, 0, 3, 0), kTick, kTick, kTick, kTick}, {"hp0:10", "hp0:10", "hp0:10", ""}, "", 0, {}},
      {"a count of 0 lasts without limit",
       {Add(1, 0, 10, 0, 0, 0), kTick, kTick, kTick, kTick}, {"hp0:10", "hp0:10", "hp0:10", "hp0:10"}, "1/0", 0x2,
       {17}},
      {"value 20 at rate -50 applies 0.2, then 0.1, then stands at 0.05 and is purged",
       {Add(1, 0, 20, -50, 0, 0), kTick, kTick, kTick}, {"hp0:20", "hp0:10", ""}, "", 0, {}},
      {"an HP change below 1.2 ends the condition with count left",
       {Add(1, 0, 10, 0, 5, 0), kTick, kTick}, {"hp0:1", ""}, "", 0, {}, 10.0f},
      {"a tick without the apply flag neither changes HP nor counts down",
       {Add(1, 0, 10, 0, 2, 0), kQuiet, kQuiet, kTick}, {"", "", "hp0:10"}, "1/0", 0x2, {17}},
      {"a kind already present is replaced, the new one last",
       {Add(2, 0, 100, 0, 0, 0), Add(3, 0, 100, 0, 0, 0), Add(2, 0, 50, 0, 0, 0)}, {}, "3/0 2/0", 0xC, {18, 19}},
      {"kind 13 replaces only the same extra",
       {Add(13, 1, 10, 0, 0, 0), Add(13, 1, 10, 0, 0, 1), Add(13, 1, -10, 0, 0, 0)}, {}, "13/1 13/0", 0x2000,
       {29, 23}},
      {"kind 9 takes the message's element for -1 and replaces only the same extra",
       {Add(9, 0, 100, 0, 0, -1, 2), Add(9, 0, 100, 0, 0, 3), Add(9, 0, 100, 0, 0, 2)}, {}, "9/3 9/2", 0x200,
       {62, 63}},
      {"a new kind 16 replaces any of its kind",
       {Add(16, 1, 100, 0, 0, 1), Add(16, 1, 100, 0, 0, 2)}, {}, "16/2", 0x10000, {50}},
      {"removing kind 13 needs the same extra and a shared param bit",
       {Add(13, 0x3, 10, 0, 0, 0), Add(13, 0x1, 10, 0, 0, 1), Remove(13, 0x4, 0), Remove(13, 0x2, 1),
        Remove(13, 0x2, 0)},
       {}, "13/1", 0x2000, {23}},
      {"removing kind 16 needs the same extra and a shared param bit",
       {Add(16, 0x1, 100, 0, 0, 3), Remove(16, 0x2, 3), Remove(16, 0x1, 2)}, {}, "16/3", 0x10000, {51}},
      {"removing kind 9 needs the same extra",
       {Add(9, 0, 100, 0, 0, 1), Remove(9, 0, 2), Remove(9, 0, 1)}, {}, "", 0, {}},
      {"other kinds go by kind alone", {Add(2, 0, 100, 0, 0, 5), Remove(2, 0, 9)}, {}, "", 0, {}},
      {"stat bonuses apply with or without the apply flag, at least 1 in the value's direction",
       {Add(13, 1, 10, 0, 0, 0), Add(13, 1, 6, 0, 0, 1), Add(13, 1, -6, 0, 0, 2), kQuiet, kTick},
       {"s0:5 s1:1 s2:-1", "s0:5 s1:1 s2:-1"}, "13/0 13/1 13/2", 0x2000, {31, 23, 22}},
      {"element bonuses on a unit whose element values are 0",
       {Add(14, 1, 10, 0, 0, 2), Add(15, 1, -20, 0, 0, 3), kTick}, {"a2:1 r3:-1"}, "14/2 15/3", 0xC000, {57, 38}},
      {"a stat kind with its extra out of range does nothing and shows the kind's icon",
       {Add(13, 1, 10, 0, 0, 9), Add(9, 0, 100, 0, 0, 7), kTick}, {""}, "13/9 9/7", 0x2200, {}},
      {"param bit 9 sorts into the second mask; both show in the word",
       {Add(4, 0x200, 100, 0, 0, 0), Add(5, 0, 100, 0, 0, 0), Add(6, 0, 100, 0, 0, 0)}, {}, "4/0 5/0 6/0", 0x70,
       {110, 21, 20}},
      {"kind 4 ends on a damaging hit only",
       {Add(4, 0, 100, 0, 0, 0), Hit(RESULT_FLAG_CONTACT, 0), Add(2, 0, 100, 0, 0, 0),
        Hit(RESULT_FLAG_DAMAGED, 0)},
       {}, "2/0", 0x4, {18}},
      {"kind 9 ends on an elemental hit of its own element",
       {Add(9, 0, 100, 0, 0, 2), Hit(RESULT_FLAG_ELEMENTAL, 3), Hit(RESULT_FLAG_DAMAGED, 2), Add(3, 0, 100, 0, 0, 0),
        Hit(RESULT_FLAG_ELEMENTAL, 2)},
       {}, "3/0", 0x8, {19}},
      {"kind 9 ignores its count and value", {Add(9, 0, 0, 0, 1, 2), kTick, kTick, kTick}, {"", "", ""}, "9/2",
       0x200, {62}},
  };
  // Each case gets a fresh unit, so no condition carries from one case into the next. Case values
  // trace as: 20 at rate -50 gives 0.2, then 0.1, then 0.05, which is no longer above 0.05 and is
  // purged.
  for (const Case& c : cases) {
    // Names the case in any failure reported inside this iteration.
    SCOPED_TRACE(c.name);
    BATTLEUNIT* u = Unit(c.maxHp);
    BTLCONDITIONLIST& list = u->GetConditions();
    std::vector<std::string> ticks;
    for (const Op& op : c.ops) {
      switch (op.kind) {
        // Added with no source unit; op.element stands in only where the extra is -1.
        case Op::kAdd: EXPECT_TRUE(list.Add(op.record, nullptr, op.element)); break;
        case Op::kRemove: list.Remove(op.record); break;
        case Op::kTick:
        case Op::kTickQuiet: {
          STAT_BUNDLE bundle;
          // A fresh bundle per tick, so each string records only what that tick added. The second
          // argument is the apply flag, false for kQuiet.
          list.TickAll(&bundle, op.kind == Op::kTick);
          ticks.push_back(Describe(bundle));
          break;
        }
        case Op::kHit: {
          // The unit's own status is the target of a landed hit whose flags and element come from
          // the op, so ResultAll can end kind 4 on damage and kind 9 on its own element.
          COMMAND_RESULT result(u->GetStatus(), nullptr, RESULT_ROLE_TARGET);
          result.hit = HIT_YES;
          result.flags = op.flags;
          result.element = op.element;
          list.ResultAll(nullptr, result);
          break;
        }
      }
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(Left(list), c.left);
    // The status word is expected to mirror the list's mask after every case.
    EXPECT_EQ(u->GetStatus()->GetStatusBits(), c.statusWord);
    EXPECT_EQ(list.GetMask(), c.statusWord);
    std::vector<int32_t> icons;
    list.CollectIcons(icons);
    EXPECT_EQ(icons, c.icons);
  }
}

TEST_F(ConditionTest, MessagesFindAndClear) {
  BATTLEUNIT* u = Unit();
  BTLCONDITIONLIST& list = u->GetConditions();
  // The parameter words are kind, param, value, rate, count and extra, as in Add. Extra -1 takes
  // the element 4 passed below, which is why Find(16, 4) matches and Find(16, 3) does not.
  BtAffect message = ZeroRecord<BtAffect>();
  message.type = BTLCONDITION_MESSAGE_ADD;
  const int32_t words[6] = {16, 1, 100, 0, 0, -1};
  std::memcpy(message.parameter, words, sizeof words);
  EXPECT_TRUE(list.HandleMessage(&message, nullptr, 4));
  ASSERT_NE(list.Find(16, 4), nullptr);
  EXPECT_EQ(list.Find(16, 3), nullptr);
  EXPECT_EQ(list.Find(15, 4), nullptr);
  // An unknown message type and a null message are both refused.
  message.type = 42;
  EXPECT_FALSE(list.HandleMessage(&message, nullptr, 4));
  EXPECT_FALSE(list.HandleMessage(nullptr, nullptr, 4));
  message.type = BTLCONDITION_MESSAGE_REMOVE;
  // The remove message keys on extra 3, which matches no condition; 4 matches the one added.
  message.parameter[5] = 3;
  EXPECT_FALSE(list.HandleMessage(&message, nullptr, 4));  // another key: nothing removed
  message.parameter[5] = 4;
  EXPECT_TRUE(list.HandleMessage(&message, nullptr, 4));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(list.Insert(nullptr));
  // A silent clear leaves the status word as it was; a loud one refreshes it.
  list.Add({2, 0, 100, 0, 0, 0}, nullptr, 0);
  EXPECT_EQ(u->GetStatus()->GetStatusBits(), 0x4u);
  // Clear(true) empties the mask but leaves the status word at 0x4; Clear(false) writes the empty
  // mask through to 0.
  list.Clear(true);
  EXPECT_EQ(u->GetStatus()->GetStatusBits(), 0x4u);
  EXPECT_EQ(list.GetMask(), 0u);
  list.Add({2, 0, 100, 0, 0, 0}, nullptr, 0);
  list.Clear(false);
  EXPECT_EQ(u->GetStatus()->GetStatusBits(), 0u);
}

TEST_F(ConditionTest, TheChanceOfKind16) {
  // From the source member's level of the gem named by the extra.
  PlayerData& party = GetPlayerData();
  ASSERT_TRUE(party.Initialize(false));
  PLAYER_UNIT* member = party.GetUnit(1);
  ASSERT_NE(member, nullptr);
  BATTLEUNIT* target = Unit();
  struct GemCase {
    int32_t level;
    float chance;
  } gems[] = {{1, 0.6f}, {2, 0.4f}, {3, 0.2f}};
  for (const GemCase& g : gems) {
    member->GetGemLevels().SetValue(FindBtGem(3), (float)g.level, false);
    // Extra 3 names the gem whose level on the source member sets the chance; the target's own
    // stats play no part here.
    BTLUNITCONDITION* c = CreateBattleCondition(target->GetStatus(), member, 16, 1, 100, 0, 0, 3, 0);
    EXPECT_NEAR(c->GetValue(), g.chance, 1e-6f) << g.level;
    // Each created condition is released before the next level is tried.
    c->Release();
  }
  // Without a party member's gem (no source, or an extra outside 1 to 5), from the owner's
  // stat 1: 1.0 up to about 992, 0.3 from 999.
  struct StatCase {
    float stat;
    UNIT_STATUS* source;
    int32_t extra;
    float chance;
  } stats[] = {{0.0f, nullptr, 3, 1.0f},       {900.0f, nullptr, 3, 1.0f},
               {991.0f, nullptr, 3, 1.0f},     {995.0f, nullptr, 3, 99.5f - 99.2f * 995.0f / 999.0f},
               {999.0f, nullptr, 3, 0.3f},     {5000.0f, nullptr, 3, 0.3f},
               {999.0f, member, 6, 0.3f}};
  for (const StatCase& s : stats) {
    records_.push_back(TestStatus::Record(111, 0));
    records_.back().head.baseStats[1] = s.stat;
    statuses_.push_back(std::make_unique<TestStatus>(&records_.back()));
    BTLUNITCONDITION* c = CreateBattleCondition(statuses_.back().get(), s.source, 16, 1, 100, 0, 0, s.extra, 0);
    EXPECT_NEAR(c->GetValue(), s.chance, 1e-4f) << s.stat;
    // Value 100 reads back as raw 1.0, while GetValue reports the chance.
    EXPECT_EQ(c->GetRawValue(), 1.0f);  // the value still drives the condition's life
    c->Release();
  }
  // Clears the party so that later tests do not find this member and its gem levels.
  party.Clear();
}

TEST(BtlCondition, ThePlainTimedValue) {
  // In hundredths, 250 is a value of 2.5 and 10 is a rate of 0.1. A count of -3 reads back as -1.
  BTLCONDITION c(250, 10, -3);
  EXPECT_EQ(c.GetCount(), -1);
  EXPECT_FLOAT_EQ(c.GetValue(), 2.5f);
  EXPECT_FLOAT_EQ(c.GetRate(), 0.1f);
  // One tick grows the value by the rate: 2.5 * 1.1 = 2.75. The count stays at -1.
  EXPECT_FALSE(c.Tick(true));  // the base applies nothing
  EXPECT_FLOAT_EQ(c.GetValue(), 2.75f);
  EXPECT_EQ(c.GetCount(), -1);
  BTLCONDITION small(5, 0, 1);
  // A condition too small to be active does not count down when ticked; its count stays at 1.
  EXPECT_FALSE(small.IsActive());  // 0.05 is not above 0.05
  EXPECT_FALSE(small.Tick(true));
  EXPECT_EQ(small.GetCount(), 1);
  // -6 is active by its size, 0.06 below zero. After one tick with a count of 1 it is no longer
  // active.
  BTLCONDITION negative(-6, 0, 1);
  EXPECT_TRUE(negative.IsActive());
  negative.Tick(true);
  EXPECT_FALSE(negative.IsActive());
}

}  // namespace
