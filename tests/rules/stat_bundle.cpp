// Stat values: change detection on every value class and the bundle's change counter, the
// index checks, the clamp rule and the shared zero values.
#include "rules/stat_bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A quiet NaN compares unequal to every value, itself included.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets every vital, every stat, every element attack and every element resist to the one given
// value; the temporary arrays live until the end of the return statement.
STAT_VALUES Values(float vital, float stat, float attack, float resist) {
  return STAT_VALUES(VITAL_FLOATS(vital).Data(), STAT_FLOATS(stat).Data(), ELEMENT_FLOATS(attack).Data(),
                     ELEMENT_FLOATS(resist).Data());
}

}  // namespace

// Assign returns the flag passed in when every value matches, and true when any value differs;
// AddAt with 0 changes nothing, so it returns the flag.
TEST(StatValues, EqualAssignmentsAnswerTheFlagAndOneChangeAnswersTrue) {
  const float values[7] = {1, 2, 3, 4, 5, 6, 7};
  STAT_VECTOR7 s(values);
  EXPECT_FALSE(s.Assign(values, false));
  EXPECT_TRUE(s.Assign(values, true));  // the flag passes through
  float other[7] = {1, 2, 3, 4, 5, 6, 7};
  other[6] = 8;
  EXPECT_TRUE(s.Assign(other, false));
  EXPECT_EQ(s.Get(6), 8.0f);
  EXPECT_FALSE(s.AddAt(2, 0.0f, false));
  EXPECT_TRUE(s.AddAt(2, 0.5f, false));
  EXPECT_EQ(s.Get(2), 3.5f);
}

// The arrays hold two vitals (index 1 is MP), seven stats and six elements. Each out-of-range call
// must return false and leave every value at 5.
TEST(StatValues, IndexesOutsideTheClassAnswerFalseEvenWithATrueFlag) {
  VITALS v(5.0f);
  STAT_VECTOR7 s(5.0f);
  STAT_VECTOR6 e(5.0f);
  struct Case {
    const char* what;
    bool result;
  } cases[] = {
      {"vitals SetAt 2", v.SetAt(2, 1.0f, true)},   {"vitals AddAt -1", v.AddAt(-1, 1.0f, true)},
      {"stats SetAt 7", s.SetAt(7, 1.0f, true)},    {"stats AddAt -1", s.AddAt(-1, 1.0f, true)},
      {"elements SetAt 6", e.SetAt(6, 1.0f, true)}, {"elements AddAt 6", e.AddAt(6, 1.0f, true)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.what;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(v.Get(i), 5.0f);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.Get(i), 5.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e.Get(i), 5.0f);
  EXPECT_TRUE(v.SetAt(1, 2.0f, false));
  EXPECT_EQ(v.GetMp(), 2.0f);
}

// Because NaN != NaN, storing NaN over NaN still counts as a change, and the bundle's counter
// moves on each store.
TEST(StatValues, NaNAlwaysCountsAsAChange) {
  VITALS v(1.0f);
  EXPECT_TRUE(v.SetHp(kNaN, false));
  EXPECT_TRUE(std::isnan(v.GetHp()));
  EXPECT_TRUE(v.SetHp(kNaN, false));  // already NaN: still a change
  EXPECT_TRUE(v.SetHp(3.0f, false));
  EXPECT_EQ(v.GetHp(), 3.0f);

  STAT_BUNDLE b;
  EXPECT_TRUE(b.SetMp(kNaN, false));
  EXPECT_TRUE(b.SetMp(kNaN, false));
  EXPECT_EQ(b.GetChangeCount(), 2u);
}

// The high bound is applied before the low one. For example, 4 with low 5 and high 3 becomes 3,
// then 5. A NaN compares false with both bounds, so it stays as it is and the flag comes back.
TEST(StatValues, ClampValueTakesHighThenLow) {
  struct Case {
    float value, low, high, expected;
    bool flagIn, result;
  } cases[] = {
      {4, 5, 3, 5, false, true},    // low above high: low wins
      {10, 0, 5, 5, false, true},   {-1, 0, 5, 0, false, true},
      {3, 0, 5, 3, false, false},   {3, 0, 5, 3, true, true},
  };
  for (const Case& c : cases) {
    float v = c.value;
    EXPECT_EQ(ClampValue(v, c.low, c.high, c.flagIn), c.result) << c.value;
    EXPECT_EQ(v, c.expected) << c.value;
  }
  float nan = kNaN;
  EXPECT_FALSE(ClampValue(nan, 0, 5, false));
  EXPECT_TRUE(std::isnan(nan));
}

// The counter moves only when values change: an equal Assign with a true flag returns true but
// leaves the counter at 0.
TEST(StatBundle, CountsOneChangePerChangingOperationAndNoneForEqualStores) {
  STAT_BUNDLE b(ZeroStatBundle());
  EXPECT_EQ(b.GetChangeCount(), 0u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(b.GetVitals().Get(i), 0.0f);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b.GetStats().Get(i), 0.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.GetElementAttack().Get(i) + b.GetElementResist().Get(i), 0.0f);

  EXPECT_FALSE(b.Assign(ZeroStatBundle(), false));
  EXPECT_TRUE(b.Assign(ZeroStatBundle(), true));
  EXPECT_EQ(b.GetChangeCount(), 0u);

  // Many floats change, the counter moves by one.
  EXPECT_TRUE(b.Assign(Values(1, 2, 3, 4), false));
  EXPECT_EQ(b.GetChangeCount(), 1u);
  EXPECT_TRUE(b.Add(Values(1, 0, 0, 0), false));
  EXPECT_EQ(b.GetVitals().GetHp(), 2.0f);
  EXPECT_EQ(b.GetChangeCount(), 2u);
  EXPECT_FALSE(b.Add(Values(0, 0, 0, 0), false));
  EXPECT_FALSE(b.AddHp(0.0f, false));
  EXPECT_EQ(b.GetChangeCount(), 2u);

  const float stats[7] = {2, 2, 2, 2, 2, 2, 9};
  // Stat 6 becomes 9 and each resist goes from 4 to 5, one count per call, which brings the
  // counter to 4.
  EXPECT_TRUE(b.AssignStats(stats, false));
  EXPECT_TRUE(b.AddElementResist(ELEMENT_FLOATS(1.0f).Data(), false));
  EXPECT_EQ(b.GetElementResist().Get(5), 5.0f);
  EXPECT_EQ(b.GetChangeCount(), 4u);

  // Clamping counts once, and only when something moved.
  const STAT_VALUES lows = Values(0, 0, 0, 0), highs = Values(100, 5, 100, 100);
  // Stat 6 is clamped from 9 down to the high of 5; later equal clamps leave the counter alone.
  EXPECT_TRUE(b.Clamp(lows, highs, false));
  EXPECT_EQ(b.GetStats().Get(6), 5.0f);
  EXPECT_EQ(b.GetChangeCount(), 5u);
  EXPECT_FALSE(b.Clamp(lows, highs, false));
  EXPECT_EQ(b.GetChangeCount(), 5u);

  // A copy takes the values, not the counter.
  STAT_BUNDLE copy(b);
  EXPECT_EQ(copy.GetChangeCount(), 0u);
  EXPECT_EQ(copy.GetStats().Get(0), 2.0f);
  copy = b;  // equal values: no change
  EXPECT_EQ(copy.GetChangeCount(), 0u);
}

// Each whole number must read back through truncation and GetInt. Values from 1 to 99999 are
// stored with a fraction, while 150000 is stored exactly.
TEST(StatValues, EncodedWholeNumbersReadBackExactly) {
  for (int32_t v : {0, 1, 57, 99, 99999, 100000, 150000, -1, -99999, -100000}) {
    const float f = EncodedFloatFromInt(v);
    EXPECT_EQ((int32_t)std::trunc(f), v) << v;
    EncodedDouble d;
    EXPECT_EQ(d.GetInt(), 0);
    d.Set(v);
    EXPECT_EQ(d.GetInt(), v) << v;
    if (v > 0 && v < 100000) {
      EXPECT_NE(d.GetRaw(), (double)v) << v;  // carries a fraction
    }
  }
  EncodedDouble big;
  big.Set(150000);
  EXPECT_EQ(big.GetRaw(), 150000.0);
}
