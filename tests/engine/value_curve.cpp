#include "engine/value_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>

namespace {

FRAMETIME Step(double seconds = 1.0 / 60.0) {
  FRAMETIME t;
  t.step = seconds;
  return t;
}

// Counts destructions so that double deletes or leaks show.
struct CountedGauge : GAUGEVALUE_SCALED {
  static int alive;
  CountedGauge(float max, double d) : GAUGEVALUE_SCALED(max, d) { ++alive; }
  ~CountedGauge() override { --alive; }
};
int CountedGauge::alive = 0;

}  // namespace

static_assert(!std::is_copy_constructible_v<VALUE_CURVE> && std::is_move_constructible_v<VALUE_CURVE>);
static_assert(!std::is_copy_constructible_v<VALUE_CURVE3> && std::is_move_constructible_v<VALUE_CURVE3>);
static_assert(!std::is_copy_constructible_v<EASEDVALUE>);

TEST(ValueCurve, EasedGaugeTables) {
  // Speed 25 arrives in one step; the finished gauge is deleted.
  VALUE_CURVE c(5.0f);
  ASSERT_TRUE(c.AddModifier(new EASEDVALUE(10.0f, 25.0f)));
  EXPECT_FALSE(c.Update(Step()));
  EXPECT_EQ(c.GetValue(), 15.0f);
  EXPECT_EQ(c.ModifierCount(), 0u);
  EXPECT_FALSE(c.Update(Step()));
  EXPECT_EQ(c.GetValue(), 15.0f);

  // Speed 6.25 halves the distance each step: 4, 6, 7, 7.5.
  EASEDVALUE e(8.0f, 6.25f);
  const float expected[] = {4.0f, 6.0f, 7.0f, 7.5f};
  for (float v : expected) {
    EXPECT_TRUE(e.Advance(Step()));
    EXPECT_EQ(*e.GetValuePtr(), v);
  }
  // Two 1/60 steps at once move twice the fraction.
  EASEDVALUE twice(8.0f, 6.25f);
  twice.Advance(Step(2.0 / 60.0));
  EXPECT_EQ(*twice.GetValuePtr(), 8.0f);
  // A negative maximum keeps the speed's sign with it; a zero maximum finishes at once.
  EASEDVALUE neg(-8.0f, 6.25f);
  EXPECT_EQ(neg.GetSpeed(), -6.25f);
  neg.Advance(Step());
  EXPECT_EQ(*neg.GetValuePtr(), -4.0f);
  EASEDVALUE zero(0.0f, 3.0f);
  EXPECT_FALSE(zero.Advance(Step()));
}

TEST(ValueCurve, TimedGaugeTables) {
  GAUGEVALUE_SCALED s(30.0f, 0.5);
  const float expected[] = {7.5f, 15.0f, 22.5f};
  for (float v : expected) {
    EXPECT_TRUE(s.Advance(Step(0.125)));
    EXPECT_EQ(*s.GetValuePtr(), v);
  }
  EXPECT_FALSE(s.Advance(Step(0.125)));
  EXPECT_EQ(*s.GetValuePtr(), 30.0f);

  for (double d : {0.0, -1.0}) {
    GAUGEVALUE_SCALED z(4.0f, d);
    EXPECT_FALSE(z.Advance(Step()));
    EXPECT_EQ(*z.GetValuePtr(), 4.0f);
  }
}

TEST(ValueCurve, ArcGauges) {
  // Height 2 over 1 s: 2 at the half, 0 at the finish.
  VALUE_CURVE arcValue(0.0f);
  arcValue.AddModifier(new GAUGEVALUE_ARC_VALUE(10.0f, 2.0f, 1.0, 0.0f));
  EXPECT_TRUE(arcValue.Update(Step(0.25)));
  EXPECT_FLOAT_EQ(arcValue.GetValue(), 1.5f);  // 2 × (1 − (0.5 − 1)²)
  EXPECT_TRUE(arcValue.Update(Step(0.25)));
  EXPECT_FLOAT_EQ(arcValue.GetValue(), 2.0f);
  arcValue.Update(Step(0.25));
  EXPECT_FALSE(arcValue.Update(Step(0.25)));
  EXPECT_NEAR(arcValue.GetValue(), 0.0f, 1e-6f);  // the float parabola leaves a residue

  // The plain arc contributes its linear value while running and 0 when it finishes.
  VALUE_CURVE arc(1.0f);
  arc.AddModifier(new GAUGEVALUE_ARC(10.0f, 2.0f, 1.0, 0.0f));
  arc.Update(Step(0.5));
  EXPECT_FLOAT_EQ(arc.GetValue(), 6.0f);
  EXPECT_FALSE(arc.Update(Step(0.5)));
  EXPECT_NEAR(arc.GetValue(), 1.0f, 1e-6f);

  // Without a duration an arc finishes at once and leaves nothing behind (no 0 / 0).
  for (double d : {0.0, -0.5}) {
    VALUE_CURVE none(3.0f);
    none.AddModifier(new GAUGEVALUE_ARC_VALUE(10.0f, 2.0f, d, 2.0f));
    EXPECT_FALSE(none.Update(Step()));
    EXPECT_NEAR(none.GetValue(), 3.0f, 1e-6f) << d;
  }

  QUADRATIC_EASE q(4.0f, 10.0f);
  EXPECT_NEAR(q.Evaluate(0.0f), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(q.Evaluate(0.5f), 4.0f);
  EXPECT_FLOAT_EQ(q.Evaluate(0.25f), 3.0f);
}

TEST(ValueCurve, ModifiersAndBase) {
  CountedGauge::alive = 0;
  {
    VALUE_CURVE c(2.0f);
    auto* g = new CountedGauge(4.0f, 1.0);
    EXPECT_TRUE(c.AddModifier(g));
    EXPECT_TRUE(c.AddModifier(g));  // kept once
    EXPECT_EQ(c.ModifierCount(), 1u);
    EXPECT_FALSE(c.AddModifier(nullptr));
    EXPECT_TRUE(c.IsAnyActive());

    // Overlapping modifiers: the earlier one finishes and drops out of the sum afterwards.
    auto* longer = new CountedGauge(10.0f, 2.0);
    c.AddModifier(longer);
    c.Update(Step(1.0));  // g finishes with 4, longer at 5
    EXPECT_EQ(c.GetValue(), 2.0f + 4.0f + 5.0f);
    EXPECT_EQ(CountedGauge::alive, 1);
    c.Update(Step(0.5));
    EXPECT_EQ(c.GetValue(), 2.0f + 7.5f);

    // SetBase deletes running modifiers; to the present target it answers false.
    EXPECT_TRUE(c.SetBase(3.0f));
    EXPECT_EQ(CountedGauge::alive, 0);
    EXPECT_FALSE(c.SetBase(3.0f));

    // Remove gives the gauge back; Delete deletes it and clears the pointer.
    auto* r = new CountedGauge(1.0f, 1.0);
    c.AddModifier(r);
    EXPECT_TRUE(c.RemoveModifier(r));
    EXPECT_FALSE(c.RemoveModifier(r));
    GAUGEVALUE* d = r;
    c.AddModifier(d);
    EXPECT_TRUE(c.DeleteModifier(d));
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(CountedGauge::alive, 0);

    // A moved curve takes the gauges; the source deletes nothing.
    c.AddModifier(new CountedGauge(1.0f, 1.0));
    VALUE_CURVE moved(std::move(c));
    EXPECT_EQ(moved.ModifierCount(), 1u);
    EXPECT_EQ(c.ModifierCount(), 0u);
    EXPECT_EQ(CountedGauge::alive, 1);
  }
  EXPECT_EQ(CountedGauge::alive, 0);
}

TEST(ValueCurve, AngleFilters) {
  VALUE_CURVE a(0.0f, WrapAngle2Pi);
  a.SetBase(7.0f);
  EXPECT_EQ(a.GetValue(), 7.0f - 6.2831855f);
  VALUE_CURVE b(0.0f);
  b.SetFilter(WrapAnglePi, 0);
  b.SetBase(3.1415927f);
  EXPECT_EQ(b.GetValue(), -3.1415927f);
  EXPECT_EQ(b.GetTarget(), 3.1415927f);
}

TEST(ValueCurve, ThreeAxes) {
  VALUE_CURVE3 v(D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(v.GetValue(), D3DXVECTOR3(1, 2, 3));
  EXPECT_FALSE(v.Update(Step()));
  v.AddModifierY(new GAUGEVALUE_SCALED(6.0f, 1.0));
  EXPECT_TRUE(v.IsAnyActive());
  EXPECT_TRUE(v.Update(Step(0.5)));
  EXPECT_EQ(v.GetValue(), D3DXVECTOR3(1, 5, 3));
  EXPECT_FALSE(v.Update(Step(0.5)));
  EXPECT_EQ(v.GetValue(), D3DXVECTOR3(1, 8, 3));
  EXPECT_TRUE(v.SetBase(D3DXVECTOR3(0, 0, 0)));
  EXPECT_EQ(v.GetValue(), D3DXVECTOR3(0, 0, 0));
  EXPECT_FALSE(v.SetBase(D3DXVECTOR3(0, 0, 0)));
  v.AddModifierX(new EASEDVALUE(1.0f, 1.0f));
  EXPECT_TRUE(v.ClearAll());
  EXPECT_FALSE(v.ClearAll());
}
