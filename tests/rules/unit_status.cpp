// Unit status: lazy bundles and the rescale of the current vitals, levels with random growth
// (draw count and order with the scripted random source), the level curve, state tests and
// the ability percents.
#include "rules/unit_status.h"

#include <gtest/gtest.h>

#include "rules/unit_list.h"
#include "support/scripted_random.h"
#include "unit_test_util.h"

using namespace unit_test;

namespace {

// Base values hold the maximum vitals, so changing their HP slot changes only the maximum HP and
// keeps every other value.
STAT_VALUES WithHp(const STAT_VALUES& v, float hp) {
  STAT_VALUES out(v);
  out.vitals.SetHp(hp, false);
  return out;
}

}  // namespace

// Until ResetStats runs, level, vitals and the change count are all zero. Reset loads the head:
// level 7, HP 120, and 16.0, the seventh head stat (10 + 6), the only one with that value.
TEST(UnitStatus, ANewStatusIsZeroAndResetFillsItFromTheRecord) {
  BtUnitHead head = Head(11, 120.0f, 30.0f);
  head.baseLevel = 7;
  head.elementAttack[2] = 25.0f;
  TestUnit unit(&head);
  EXPECT_EQ(unit.GetLevelRaw(), 0.0f);
  EXPECT_EQ(unit.GetEffectiveStats().GetVitals().GetHp(), 0.0f);
  EXPECT_EQ(unit.GetBaseStats().GetChangeCount(), 0u);

  ASSERT_TRUE(unit.ResetStats(0));
  EXPECT_EQ(unit.GetLevelInt(), 7);
  EXPECT_EQ(unit.GetEffectiveStats().GetVitals().GetHp(), 120.0f);
  EXPECT_EQ(unit.GetEffectiveStats().GetStats().Get(STAT_MAGIC_DEFENCE), 16.0f);
  EXPECT_EQ(unit.GetEffectiveStats().GetElementAttack().Get(2), 25.0f);
  // The current vitals came from 0 with an old maximum of 0: kept below 1.
  EXPECT_EQ(unit.GetVitals().GetHp(), VITAL_BELOW_ONE);
  // That below-one HP is what makes the freshly reset unit count as out of action.
  EXPECT_TRUE(unit.IsOutOfAction());

  // A second reset rebuilds the derived bundles instead of leaving them zero.
  unit.SetHp(60.0f, false);
  // SetHp between the resets touches only the current vitals, so the rebuilt effective maximum
  // still reads 120.
  ASSERT_TRUE(unit.ResetStats(0));
  EXPECT_EQ(unit.GetEffectiveStats().GetVitals().GetHp(), 120.0f);
}

// Bounded swaps in its own limits after construction, replacing the wide ones TestUnit passes. The
// effective values are therefore clamped to 150 per vital and 30 per stat.
TEST(UnitStatus, EffectiveStatsAreBaseEquipmentAndBonusClampedToTheLimits) {
  BtUnitHead head = Head(1, 100.0f, 20.0f);
  STAT_VALUES lower = unit_test::WideLower();
  STAT_VALUES upper(VITAL_FLOATS(150.0f).Data(), STAT_FLOATS(30.0f).Data(), ELEMENT_FLOATS(300.0f).Data(),
                    ELEMENT_FLOATS(300.0f).Data());
  struct Bounded : TestUnit {
    Bounded(const BtUnitHead* h, const STAT_VALUES* lo, const STAT_VALUES* hi) : TestUnit(h) {
      m_lower = lo;
      m_upper = hi;
    }
  } unit(&head, &lower, &upper);
  FillFromHead(unit);

  STAT_VALUES equip(VITAL_FLOATS(30.0f).Data(), STAT_FLOATS(5.0f).Data(), ELEMENT_FLOATS(0.0f).Data(),
                    ELEMENT_FLOATS(0.0f).Data());
  EXPECT_TRUE(unit.SetEquipStats(equip, false));
  STAT_VALUES bonus(VITAL_FLOATS(40.0f).Data(), STAT_FLOATS(20.0f).Data(), ELEMENT_FLOATS(0.0f).Data(),
                    ELEMENT_FLOATS(0.0f).Data());
  EXPECT_TRUE(unit.SetBonusStats(bonus, false));
  const STAT_BUNDLE& eff = unit.GetEffectiveStats();
  EXPECT_EQ(eff.GetVitals().GetHp(), 150.0f);                   // 170 clamped
  EXPECT_EQ(eff.GetVitals().GetMp(), 90.0f);                    // 20 + 30 + 40
  EXPECT_EQ(eff.GetStats().Get(STAT_STRENGTH), 30.0f);          // 10 + 5 + 20 = 35, clamped
  // The summed strength is 15, base 10 plus equipment 5, so the bonus is not part of the sum.
  EXPECT_EQ(unit.GetSummedStats().GetStats().Get(STAT_STRENGTH), 15.0f);

  // Nothing changed: reading again moves no counter.
  const uint32_t count = eff.GetChangeCount();
  unit.GetEffectiveStats();
  unit.GetVitals();
  EXPECT_EQ(unit.GetEffectiveStats().GetChangeCount(), count);
}

TEST(UnitStatus, ChangedMaximaRescaleTheCurrentVitals) {
  struct Case {
    float oldMax, current, newMax, expected;
  } cases[] = {
      {100, 50, 200, 100},          // the same share
      {100, 100, 80, 80},           // full stays full
      {100, 100, 150, 150},
      {100, 0.5f, 200, VITAL_BELOW_ONE},  // a fallen unit stays below 1
      {100, 0.0f, 200, 0.0f},
      {100, 1, 50, 1},              // a living unit keeps at least 1
      {100, 30, 10, 3},
  };
  // Each case builds a fresh unit with full vitals, sets the HP under test and then replaces only
  // the base maximum HP, which triggers the rescale.
  for (const Case& c : cases) {
    BtUnitHead head = Head(1, c.oldMax, 10.0f);
    TestUnit unit(&head);
    FillFromHead(unit);
    unit.SetHp(c.current, false);
    ASSERT_EQ(unit.GetHp().current, c.current);
    unit.SetBaseStats(WithHp(unit.GetBaseStats().GetValues(), c.newMax), false);
    EXPECT_FLOAT_EQ(unit.GetHp().current, c.expected) << c.oldMax << " " << c.current << " " << c.newMax;
    EXPECT_EQ(unit.GetHp().maximum, c.newMax);
    EXPECT_EQ(unit.GetMp().current, 10.0f);  // MP's maximum did not change
  }
}

TEST(UnitStatus, SetVitalsClampsAndChecksTheVitalIndex) {
  BtUnitHead head = Head(1, 100.0f, 40.0f);
  TestUnit unit(&head);
  FillFromHead(unit);
  // SetHp clamps into 0 to the maximum, so 500 stores 100. A call that stores the same value again
  // returns false.
  EXPECT_TRUE(unit.SetHp(500.0f, false));
  EXPECT_EQ(unit.GetHp().current, 100.0f);
  EXPECT_FALSE(unit.SetHp(100.0f, false));
  EXPECT_TRUE(unit.SetMp(-5.0f, false));
  EXPECT_EQ(unit.GetMp().current, 0.0f);
  EXPECT_FLOAT_EQ(unit.GetHpRatio(), 1.0f);

  // An index from data or a script selects HP or MP only.
  EXPECT_TRUE(unit.SetVitalAt(VITAL_MP, 12.0f, false));
  EXPECT_EQ(unit.GetVitalAt(VITAL_MP).current, 12.0f);
  EXPECT_EQ(unit.GetVitalAt(VITAL_HP).maximum, 100.0f);
  // Any index other than VITAL_HP and VITAL_MP is refused, INT32_MIN included. The set returns
  // false, the get returns a zeroed pair, and HP 100 and MP 12 stay as they were.
  for (int32_t bad : {2, -1, 1000, INT32_MIN}) {
    EXPECT_FALSE(unit.SetVitalAt(bad, 1.0f, true)) << bad;
    EXPECT_EQ(unit.GetVitalAt(bad).current, 0.0f) << bad;
    EXPECT_EQ(unit.GetVitalAt(bad).maximum, 0.0f) << bad;
  }
  EXPECT_EQ(unit.GetHp().current, 100.0f);
  EXPECT_EQ(unit.GetMp().current, 12.0f);
}

TEST(UnitStatus, TheDefaultEquipmentRecomputeEndsAndGivesZero) {
  BtUnitHead head = Head(1);
  TestUnit unit(&head);
  FillFromHead(unit);
  unit.SetEquipStats(STAT_VALUES(VITAL_FLOATS(5.0f).Data(), STAT_FLOATS(1.0f).Data(), ELEMENT_FLOATS(0.0f).Data(),
                                 ELEMENT_FLOATS(0.0f).Data()),
                     false);
  EXPECT_EQ(unit.GetEffectiveStats().GetVitals().GetHp(), 105.0f);
  // Equipment had raised HP from 100 to 105. Invalidating drops the cached equipment values, so
  // the next read recomputes them.
  unit.InvalidateEquipStats();
  // The recompute reads the effective stats itself; it must not come back to itself.
  EXPECT_EQ(unit.GetEffectiveStats().GetVitals().GetHp(), 100.0f);
  // The default recompute yields zero equipment, which is why effective HP fell back to the base
  // 100.
  EXPECT_EQ(unit.GetEquipStats().GetVitals().GetHp(), 0.0f);
}

TEST(UnitStatus, SetLevelClampsAndSameLevelDrawsNothing) {
  BtUnitHead head = Head(1);
  head.baseLevel = 5;
  TestUnit unit(&head);
  FillFromHead(unit);
  {
    ScriptedRandom random;
    // At the current level 5, SetLevel returns false unless its third argument is true. Neither
    // call draws from the scripted source.
    EXPECT_FALSE(unit.SetLevel(5, true, false));
    EXPECT_TRUE(unit.SetLevel(5, true, true));
    EXPECT_EQ(random.Drawn(), 0u);
  }
  // Levels clamp to 1 through 99: 0 and INT32_MIN give 1, and 150 gives 99.
  EXPECT_TRUE(unit.SetLevel(0, false, false));
  EXPECT_EQ(unit.GetLevelInt(), 1);
  EXPECT_TRUE(unit.SetLevel(150, false, false));
  EXPECT_EQ(unit.GetLevelInt(), 99);
  EXPECT_TRUE(unit.SetLevel(INT32_MIN, false, false));
  EXPECT_EQ(unit.GetLevelInt(), 1);
}

// Going from level 1 to 3 adds two levels. Each level takes nine RandomBetween(-2, 2) draws, HP
// and MP first and then the seven stats, and adds max(1, growth - draw): a growth of 10 with a
// draw of 2 adds 8.
TEST(UnitStatus, RaisingWithGrowthDrawsHpMpThenSevenStatsPerLevel) {
  BtUnitHead head = Head(1, 100.0f, 40.0f);
  head.baseLevel = 1;
  for (int i = 0; i < 2; ++i) head.vitalGrowth[i] = 10.0f + (float)i;
  for (int i = 0; i < 7; ++i) head.statGrowth[i] = 20.0f + 3.0f * (float)i;
  TestUnit unit(&head);
  FillFromHead(unit);
  const STAT_VALUES before = unit.GetBaseStats().GetValues();

  // 18 growth draws with distinct values, then the level's own encoding draw.
  std::vector<uint32_t> words;
  for (int k = 0; k < 18; ++k) words.push_back(ScriptedRandom::WordForFraction(0.05 * k));
  std::vector<float> draws;
  {
    // The same words are replayed once through RandomBetween to learn the exact floats SetLevel
    // will see. The expected sums then do not rest on how a word maps to a float.
    ScriptedRandom replay;
    for (uint32_t w : words) replay.Push(w);
    for (int k = 0; k < 18; ++k) draws.push_back(RandomBetween(-2.0f, 2.0f));
  }
  ScriptedRandom random;
  for (uint32_t w : words) random.Push(w);
  EXPECT_TRUE(unit.SetLevel(3, true, false));
  // 18 growth draws plus one for the level's encoding make 19.
  EXPECT_EQ(random.Drawn(), 19u);
  EXPECT_EQ(unit.GetLevelInt(), 3);

  const STAT_BUNDLE& base = unit.GetBaseStats();
  for (int i = 0; i < 2; ++i) {
    float expected = before.vitals.Get(i);
    for (int level = 0; level < 2; ++level) expected += std::max(1.0f, head.vitalGrowth[i] - draws[level * 9 + i]);
    EXPECT_EQ(base.GetVitals().Get(i), expected) << "vital " << i;
  }
  for (int i = 0; i < 7; ++i) {
    float expected = before.stats.Get(i);
    for (int level = 0; level < 2; ++level) expected += std::max(1.0f, head.statGrowth[i] - draws[level * 9 + 2 + i]);
    EXPECT_EQ(base.GetStats().Get(i), expected) << "stat " << i;
  }
  // The maxima grew and the full unit stayed full.
  EXPECT_EQ(unit.GetHp().current, unit.GetHp().maximum);
}

TEST(UnitStatus, LevelChangesWithoutGrowthUseAtLeastOnePerLevel) {
  BtUnitHead head = Head(1, 100.0f, 40.0f);
  head.baseLevel = 3;
  head.vitalGrowth[0] = 0.5f;   // counts as 1
  head.vitalGrowth[1] = 4.0f;
  head.statGrowth[0] = 2.5f;
  TestUnit unit(&head);
  FillFromHead(unit);
  ScriptedRandom random;
  EXPECT_TRUE(unit.SetLevel(1, true, false));  // lowering never draws growth
  EXPECT_EQ(random.Drawn(), 1u);               // the level's encoding
  // Dropping two levels subtracts max(1, growth) per level: HP 100 - 2×1 = 98, because 0.5 counts
  // as 1. MP is 40 - 2×4 = 32 and stat 0 is 10 - 2×2.5 = 5. Stat 1, with no growth set, is 11 -
  // 2×1 = 9.
  EXPECT_EQ(unit.GetBaseStats().GetVitals().GetHp(), 98.0f);
  EXPECT_EQ(unit.GetBaseStats().GetVitals().GetMp(), 32.0f);
  EXPECT_EQ(unit.GetBaseStats().GetStats().Get(0), 5.0f);
  EXPECT_EQ(unit.GetBaseStats().GetStats().Get(1), 9.0f);
  // Raising three levels without random growth adds the same amounts: MP 32 + 3×4 = 44 and stat 0
  // 5 + 3×2.5 = 12.5.
  EXPECT_TRUE(unit.SetLevel(4, false, false));  // raising without growth
  EXPECT_EQ(unit.GetBaseStats().GetVitals().GetMp(), 44.0f);
  EXPECT_EQ(unit.GetBaseStats().GetStats().Get(0), 12.5f);
}

TEST(UnitStatus, ExperienceCurve) {
  // Balance value 0 is 50 without a balance file.
  struct Case {
    int32_t level, exp;
  } curve[] = {{0, 0}, {-5, 0}, {1, 0}, {2, 50}, {3, 200}, {99, 98 * 98 * 50}, {100, 99 * 99 * 50}};
  // The table follows (level - 1)² × 50, with 0 for level 1 and below: level 3 needs 2 × 2 × 50 =
  // 200.
  for (const Case& c : curve) EXPECT_EQ(ExpForLevel(c.level), c.exp) << c.level;
  struct Back {
    int32_t exp, level;
  } levels[] = {{-50, 1}, {0, 1}, {49, 1}, {50, 2}, {199, 2}, {200, 3}};
  // LevelForExp returns the highest level whose threshold is reached: 199 is still level 2, 200 is
  // 3, and negative experience gives level 1.
  for (const Back& b : levels) EXPECT_EQ(LevelForExp(b.exp), b.level) << b.exp;
  // The two functions round-trip for every level from 1 to 100.
  for (int32_t level = 1; level <= 100; ++level) EXPECT_EQ(LevelForExp(ExpForLevel(level)), level) << level;
  EXPECT_EQ(ExpForLevel(INT32_MAX), INT32_MAX);  // saturates instead of wrapping
}

TEST(UnitStatus, StateTestsAndIcons) {
  BtUnitHead head = Head(1, 100.0f, 10.0f);
  TestUnit unit(&head);
  FillFromHead(unit);
  EXPECT_FALSE(unit.IsOutOfAction());
  EXPECT_TRUE(unit.CanAct());
  EXPECT_EQ(unit.GetStateIcon(), 0);

  struct Case {
    uint32_t bits;
    bool canAct, canTakeCommand;
    int32_t icon;
  } cases[] = {
      {0x02, true, true, 3},     {0x04, true, true, 4},      {0x08, true, true, 5},   {0x10, false, false, 6},
      {0x20, true, false, 7},    {0x40, true, false, 0},     {0x1000, false, false, 0}, {0x30, false, false, 7},
  };
  // Per the cases: 0x02, 0x04 and 0x08 show icons 3 to 5 and leave the unit able. 0x10 stops both
  // acting and commands, while 0x20 and 0x40 stop commands only. 0x1000 stops everything with no
  // icon, and 0x30 shows 0x20's icon 7.
  for (const Case& c : cases) {
    unit.SetStatusBits(c.bits);
    EXPECT_EQ(unit.CanAct(), c.canAct) << c.bits;
    EXPECT_EQ(unit.CanTakeCommand(), c.canTakeCommand) << c.bits;
    EXPECT_EQ(unit.GetStateIcon(), c.icon) << c.bits;
  }
  unit.SetStatusBits(0);

  // 19 of 100 HP counts as a pinch and shows icon 1. Below 1 HP the unit is out of action, cannot
  // act and shows icon 2.
  unit.SetHp(19.0f, false);
  EXPECT_TRUE(unit.IsInPinch());
  EXPECT_EQ(unit.GetStateIcon(), 1);
  unit.SetHp(0.99f, false);
  EXPECT_TRUE(unit.IsOutOfAction());
  EXPECT_FALSE(unit.CanAct());
  EXPECT_EQ(unit.GetStateIcon(), 2);

  unit.SetHp(100.0f, false);
  // Escaping at full HP still makes the unit out of action and in a pinch, with the same icon 2 as
  // a fallen unit.
  unit.SetEscaped(true);
  EXPECT_TRUE(unit.IsOutOfAction());
  EXPECT_TRUE(unit.IsInPinch());
  EXPECT_EQ(unit.GetStateIcon(), 2);

  BtUnitHead enemyHead = Head(101);
  TestUnit enemy(&enemyHead, 1);
  // IsOpponent is false for the unit itself and for null. The static HasId is false for null.
  EXPECT_TRUE(unit.IsOpponent(&enemy));
  EXPECT_FALSE(unit.IsOpponent(&unit));
  EXPECT_FALSE(unit.IsOpponent(nullptr));
  EXPECT_TRUE(UNIT_STATUS::HasId(&enemy, 101));
  EXPECT_FALSE(UNIT_STATUS::HasId(nullptr, 101));
  // Element -1 resolves to the unit's own element, 3 from Head, while 5 passes through unchanged.
  EXPECT_EQ(unit.ResolveElement(-1), 3);
  EXPECT_EQ(unit.ResolveElement(5), 5);
}

TEST(UnitStatus, ZeroMaximumGivesNoPinchButTheEscapedFlag) {
  BtUnitHead head = Head(1, 0.0f, 0.0f);
  TestUnit unit(&head);
  FillFromHead(unit);
  // With both maxima at 0 the HP test reports no pinch, and the escaped flag alone still does.
  EXPECT_FALSE(unit.IsInPinch());
  unit.SetEscaped(true);
  EXPECT_TRUE(unit.IsInPinch());
}

TEST(UnitStatus, AbilityPercentsAddUpOnTheValuePassedIn) {
  BtUnitHead head = Head(1);
  TestUnit unit(&head);
  const BtAffect a = Ability(17, 0, -20), b = Ability(17, 0, -30, true), c = Ability(5, 1, 50), d = Ability(5, 0, 10);
  unit.AddCondition(&a, 0);
  unit.AddCondition(&b, 2);
  unit.AddCondition(&c);
  unit.AddCondition(&d);
  // Percents of one kind add up before they are applied: -20 and -30 make -50, so 10 becomes 5.
  // The gem is used with the ability's slot, 2.
  EXPECT_FLOAT_EQ(unit.ApplyConditionPercent(17, 10.0f), 5.0f);
  ASSERT_EQ(unit.usedGems.size(), 1u);  // only the ability that uses up its gem
  EXPECT_EQ(unit.usedGems[0].second, 2);
  // Only abilities whose parameter equals the one given count: 1 picks c's +50, 0 picks d's +10,
  // and 3 picks none.
  EXPECT_FLOAT_EQ(unit.ApplyConditionPercentWith(5, 100.0f, 1), 150.0f);
  EXPECT_FLOAT_EQ(unit.ApplyConditionPercentWith(5, 100.0f, 0), 110.0f);
  EXPECT_FLOAT_EQ(unit.ApplyConditionPercentWith(5, 100.0f, 3), 100.0f);
  EXPECT_FLOAT_EQ(unit.ApplyConditionPercent(8, 7.0f), 7.0f);  // no list
  // FindCondition matches both kind and parameter and finds d. FindFirstCondition takes the first
  // entry of the kind in the order added, which is c.
  EXPECT_EQ(unit.FindCondition(5, 0)->ability, &d);
  EXPECT_EQ(unit.FindFirstCondition(5)->ability, &c);
  EXPECT_TRUE(unit.HasCondition(5, 1));
  EXPECT_FALSE(unit.HasCondition(5, 2));
  EXPECT_FALSE(unit.HasConditionKind(9));

  // Kind 15: the deferred flag alone, else the ability (its gem used when it uses up gems).
  EXPECT_FALSE(unit.HasKind15Ability());
  unit.SetDeferred(true);
  EXPECT_TRUE(unit.HasKind15Ability());
  unit.SetDeferred(false);
  const BtAffect e = Ability(15, 0, 0, true);
  unit.AddCondition(&e, 1);
  // The gem record is cleared so the count below shows only the use made by the kind-15 check.
  unit.usedGems.clear();
  EXPECT_TRUE(unit.HasKind15Ability());
  EXPECT_EQ(unit.usedGems.size(), 1u);
}

TEST(UnitStatus, ChooseTargetPicksUpToTenTimes) {
  BtUnitHead ha = Head(1), hb = Head(2);
  TestUnit a(&ha), b(&hb);
  UNIT_LIST list;
  // An empty list and a null list both give null.
  EXPECT_EQ(a.ChooseTarget(&list, 0), nullptr);
  EXPECT_EQ(a.ChooseTarget(nullptr, 0), nullptr);
  list.Add(&a);
  list.Add(&b);
  ScriptedRandom random({ScriptedRandom::WordForInt(2, 1)});
  // With a and b listed, the scripted word selects b, the second entry, after a single draw.
  EXPECT_EQ(a.ChooseTarget(&list, 0), &b);
  EXPECT_EQ(random.Drawn(), 1u);
}
