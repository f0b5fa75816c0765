// Unit lists (creation order, change counter, lookups, ownership) and the target query masks.
#include "rules/unit_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "rules/target_spec.h"
#include "unit_test_util.h"

using namespace unit_test;

// Units are added as C, A, B yet read back as A, B, C, the order in which the test constructed
// them, so position follows creation and not the order of the calls.
TEST(UnitList, KeepsCreationOrderAndEachUnitOnce) {
  BtUnitHead ha = Head(1), hb = Head(2), hc = Head(3);
  TestUnit a(&ha), b(&hb), c(&hc);  // created A, B, C
  UNIT_LIST list;
  EXPECT_TRUE(list.Add(&c));
  // Add and AddUnit both accept a new unit, and each accepted add moves the change counter once.
  EXPECT_TRUE(list.AddUnit(&a));
  EXPECT_TRUE(list.Add(&b));
  ASSERT_EQ(list.Size(), 3);
  EXPECT_EQ(list.GetAt(0), &a);
  EXPECT_EQ(list.GetAt(1), &b);
  EXPECT_EQ(list.GetAt(2), &c);
  // A new list starts the counter at 0, so three accepted adds give exactly 3. A duplicate or a
  // null add returns false and leaves the count alone.
  const uint32_t count = list.GetChangeCount();
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(list.Add(&a));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_EQ(list.GetChangeCount(), count);
  EXPECT_EQ(list.IndexOf(&c), 2);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // An index equal to the size and a negative index both return null instead of reading outside
  // the entries.
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
}

// The ids are 5, 7, 5, 503. A search starts at the entry after the given start, so a start of -1
// covers index 0. FindById(5, 0) skips index 0 and finds 2, and FindById(5, 2) finds nothing after
// it.
TEST(UnitList, FindByIdSearchesAfterStartWithinTheIdRange) {
  BtUnitHead h1 = Head(5), h2 = Head(7), h3 = Head(5), h4 = Head(503);
  TestUnit u1(&h1), u2(&h2), u3(&h3), u4(&h4);
  UNIT_LIST list;
  for (TestUnit* u : {&u1, &u2, &u3, &u4}) list.Add(u);
  EXPECT_EQ(list.FindById(5, -1), 0);
  EXPECT_EQ(list.FindById(5, 0), 2);
  EXPECT_EQ(list.FindById(5, 2), -1);
  EXPECT_EQ(list.FindById(503, -1), 3);
  EXPECT_EQ(list.FindById(7, 3), -1);    // start = size - 1
  EXPECT_EQ(list.FindById(0, -1), -1);
  EXPECT_EQ(list.FindById(504, -1), -1);
  // A start of -2 returns -1 although id 5 is at index 0, so it is refused rather than searched
  // from the front.
  EXPECT_EQ(list.FindById(5, -2), -1);
  EXPECT_EQ(list.FindById(9, -1), -1);
}

TEST(UnitList, RemovingAndClearingCountChangesAndDeleteWhenAsked) {
  BtUnitHead ha = Head(1), hb = Head(2);
  bool aDeleted = false, bDeleted = false;
  TestUnit* a = new TestUnit(&ha, 0, true, &aDeleted);
  TestUnit* b = new TestUnit(&hb, 0, true, &bDeleted);
  // The outsider shares a's head but is a different object, so Remove finds nothing for it.
  TestUnit outsider(&ha);
  UNIT_LIST list;
  list.Add(a);
  list.Add(b);
  uint32_t count = list.GetChangeCount();
  EXPECT_TRUE(list.Remove(&outsider, false));  // not present: still true and counted
  EXPECT_EQ(list.GetChangeCount(), ++count);
  // A null unit is refused and, like the out-of-range RemoveAt below, leaves the change counter
  // where it was.
  EXPECT_FALSE(list.Remove(nullptr, false));
  EXPECT_EQ(list.RemoveAt(5, true), nullptr);
  EXPECT_EQ(list.GetChangeCount(), count);
  EXPECT_EQ(list.RemoveAt(1, true), nullptr);  // deleted: null
  EXPECT_TRUE(bDeleted);
  // Without deletion, RemoveAt hands the unit back and the caller owns it, which is why the test
  // deletes it next.
  EXPECT_EQ(list.RemoveAt(0, false), a);
  EXPECT_FALSE(aDeleted);
  delete a;
  count = list.GetChangeCount();
  EXPECT_FALSE(list.Clear(false));  // empty: false, counted
  EXPECT_EQ(list.GetChangeCount(), count + 1);
  // Reset returns true on the already empty list, where Clear just returned false.
  EXPECT_TRUE(list.Reset());

  // An owning list deletes what it holds when it goes.
  bool cDeleted = false;
  {
    // A list built with true owns its entries. Leaving the block destroys the list and the unit
    // with it, which the deleted flag records.
    UNIT_LIST owning(true);
    owning.Add(new TestUnit(&ha, 0, true, &cDeleted));
  }
  EXPECT_TRUE(cDeleted);
}

namespace {

// Six units: side 0 holds two party members and the non-member guest, and side 1 holds ids 30, 34
// and 35. Every unit starts with full vitals.
struct Field {
  BtUnitHead h1 = Head(1), h2 = Head(2), h3 = Head(3), e30 = Head(30), e34 = Head(34), e35 = Head(35);
  TestUnit player{&h1, 0}, fallenPlayer{&h2, 0}, guest{&h3, 0, false};
  TestUnit enemy30{&e30, 1}, fallenEnemy34{&e34, 1}, enemy35{&e35, 1};
  UNIT_LIST all;
  Field() {
    for (TestUnit* u : {&player, &fallenPlayer, &guest, &enemy30, &fallenEnemy34, &enemy35}) {
      FillFromHead(*u);
      all.Add(u);
    }
    // HP is set to 0 after FillFromHead, because that call refills the vitals to their maxima.
    fallenPlayer.SetHp(0.0f, false);
    fallenEnemy34.SetHp(0.0f, false);
  }
};

}  // namespace

// Read from the cases: 0x1 picks side 0, 0x2 side 1, 0x100 able and 0x200 fallen units, and with
// neither state bit nothing matches. 0x4 and 0x8 test the id in the top 16 bits. With a reference
// and no side bit, only the reference itself is tested. Relative sides count from the reference's
// side, so 0x101 relative to enemy30 gives enemies.
TEST(TargetSpec, MasksSelectBySideIdAndState) {
  Field f;
  struct Case {
    const char* what;
    UNIT_STATUS* reference;
    uint32_t mask;
    bool inverted, relative, participantsOnly;
    std::vector<UNIT_STATUS*> expected;
  } cases[] = {
      {"able players", nullptr, 0x101, false, false, false, {&f.player, &f.guest}},
      {"able party members", nullptr, 0x101, false, false, true, {&f.player}},
      {"fallen players", nullptr, 0x201, false, false, false, {&f.fallenPlayer}},
      {"all players", nullptr, 0x301, false, false, false, {&f.player, &f.fallenPlayer, &f.guest}},
      {"able enemies", nullptr, 0x102, false, false, false, {&f.enemy30, &f.enemy35}},
      {"fallen enemies", nullptr, 0x202, false, false, false, {&f.fallenEnemy34}},
      {"inverted sides", nullptr, 0x101, true, false, false, {&f.enemy30, &f.enemy35}},
      {"own side, relative to an enemy", &f.enemy30, 0x101, false, true, false, {&f.enemy30, &f.enemy35}},
      {"opponents of a player", &f.player, 0x102, false, true, false, {&f.enemy30, &f.enemy35}},
      {"inverted relative side A: opponents", &f.player, 0x101, true, true, false, {&f.enemy30, &f.enemy35}},
      {"relative without reference is absolute", nullptr, 0x102, false, true, false, {&f.enemy30, &f.enemy35}},
      {"only the reference, able", &f.player, 0x100, false, false, false, {&f.player}},
      {"only the reference, fallen", &f.fallenPlayer, 0x100, false, false, false, {}},
      {"fallen reference", &f.fallenPlayer, 0x200, false, false, false, {&f.fallenPlayer}},
      {"id range 30..34", nullptr, (30u << 16) | 0x308, false, false, false, {&f.enemy30, &f.fallenEnemy34}},
      {"one id", nullptr, (35u << 16) | 0x104, false, false, false, {&f.enemy35}},
      {"one id, wrong state", nullptr, (34u << 16) | 0x104, false, false, false, {}},
      {"no state bits", nullptr, 0x3, false, false, false, {}},
  };
  for (const Case& c : cases) {
    TARGET_SPEC query(c.reference, c.mask, c.inverted, c.relative, c.participantsOnly);
    UNIT_LIST out;
    const bool any = f.all.CollectIf(query, out);
    EXPECT_EQ(any, !c.expected.empty()) << c.what;
    EXPECT_EQ(out.GetEntries(), c.expected) << c.what;
    // Every query refuses a null unit, whatever its mask.
    EXPECT_FALSE(query.Matches(nullptr)) << c.what;
  }
  // With no reference IsRelative reports false, which is why a relative query without a reference
  // behaves as absolute above.
  TARGET_SPEC rel(nullptr, 0x101, false, true, false);
  EXPECT_FALSE(rel.IsRelative());
}

// Collecting empties the out list first: the second query matches nothing and leaves 0 entries
// instead of 6. Both an owning list and the source list itself are refused, so the owning list
// stays empty and f.all keeps its six units.
TEST(TargetSpec, CollectingEmptiesTheOutListAndRefusesOwningOnes) {
  Field f;
  UNIT_LIST out;
  EXPECT_TRUE(f.all.CollectAll(out));
  EXPECT_EQ(out.Size(), 6);
  EXPECT_FALSE(f.all.CollectIf(TARGET_SPEC(nullptr, 0x3, false, false, false), out));
  EXPECT_EQ(out.Size(), 0);
  UNIT_LIST owning(true);
  EXPECT_FALSE(f.all.CollectAll(owning));
  EXPECT_EQ(owning.Size(), 0);
  EXPECT_FALSE(f.all.CollectAll(f.all));
  EXPECT_EQ(f.all.Size(), 6);
}
