#include "engine/clamped_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math_util.h"
#include "support/scripted_random.h"

TEST(ClampedValue, AddRandomFractionMovesAwayFromZeroBelowTheLimit) {
  ScriptedRandom s({0, 0xFFFFFFFFu, 0, 0, 0});
  EXPECT_DOUBLE_EQ(AddRandomFraction(7), 7.1);
  const double top = AddRandomFraction(99999);
  EXPECT_GE(top, 99999.1);
  EXPECT_LE(top, 99999.8);  // r < 0.8; the sum may round to the literal 99999.8
  EXPECT_EQ(DoubleToInt(top), 99999);
  EXPECT_DOUBLE_EQ(AddRandomFraction(-3), -3.1);
  EXPECT_EQ(AddRandomFraction(100000), 100000.0);
  EXPECT_EQ(AddRandomFraction(-100000), -100000.0);
  EXPECT_EQ(s.Drawn(), 3u);  // the limits draw nothing
  const float f = AddRandomFractionFloat(5);
  EXPECT_NEAR(f, 5.1f, 1e-6f);
  EXPECT_EQ(FloatToInt(AddRandomFractionFloat(-99999)), -99999);
}

TEST(ClampedValue, SetStoresAnIntegerWithAFractionAndClamps) {
  CLAMPED_VALUE v;
  v.min = 0;
  v.max = 99;
  {
    // Set (150): stored as 150.x (one draw), then clamped to 99 with a fresh fraction.
    ScriptedRandom s({0, 0x80000000u});
    v.Set(150);
    EXPECT_EQ(s.Drawn(), 2u);
    EXPECT_EQ(v.GetInt(), 99);
    EXPECT_NEAR(v.value, 99.45, 1e-6);
  }
  // Following the clamping algorithm, -3 in [0, 99] becomes 0 plus a fraction; in a range
  // that holds it, -3 is stored as -3 minus a fraction and reads back as -3.
  v.Set(-3);
  EXPECT_EQ(v.GetInt(), 0);
  EXPECT_GE(v.value, 0.1);
  CLAMPED_VALUE w(-10, 10, -3);
  EXPECT_EQ(w.GetInt(), -3);
  EXPECT_LE(w.value, -3.1);
  EXPECT_GT(w.value, -3.8);
  {
    // A value inside the range is not stored again by the clamp: one draw only.
    ScriptedRandom s({0});
    w.Set(4);
    EXPECT_EQ(s.Drawn(), 1u);
    EXPECT_DOUBLE_EQ(w.value, 4.1);
  }
  w.SetRange(-2, 2);
  EXPECT_EQ(w.GetInt(), 2);
  EXPECT_TRUE(w.NotEqualAsInt(3.9));
  EXPECT_FALSE(w.NotEqualAsInt(2.7));
}

TEST(ClampedValue, AssignIfChanged) {
  float x = 1.0f;
  EXPECT_FALSE(AssignIfChanged(x, 1.0f, false));
  EXPECT_TRUE(AssignIfChanged(x, 1.0f, true));
  EXPECT_TRUE(AssignIfChanged(x, 2.0f, false));
  EXPECT_EQ(x, 2.0f);
  float n = NAN;
  EXPECT_TRUE(AssignIfChanged(n, n, false));  // NaN always counts as changed

  CLAMPED_VALUE money(0, 9999999, 500);
  ScriptedRandom s({0});
  EXPECT_FALSE(AssignIfChanged(money, 500, false));
  EXPECT_EQ(s.Drawn(), 0u);
  EXPECT_TRUE(AssignIfChanged(money, 501, false));
  EXPECT_EQ(money.GetInt(), 501);
}
