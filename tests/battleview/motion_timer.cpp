// End rules: the time and loop rules with their edges (equal time ends, NaN never runs,
// +infinity runs for ever), other kinds that never run, the shared rules and the factories.
#include "battleview/objects/motion_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(MotionTimer, RunningByKind) {
  struct Case {
    MOTIONTIMER rule;
    double elapsed;
    int32_t loops;
    bool running;
  } cases[] = {
      {{0, 0.0, 0}, 0.0, 0, false},      // a time of 0 is over before it starts
      {{0, 1.0, 0}, 0.999, 0, true},
      {{0, 1.0, 0}, 1.0, 0, false},      // reaching the time ends it
      {{0, 1.0, 5}, 0.5, 99, true},      // loops do not matter to a time rule
      {{0, kInf, 0}, 1e300, 0, true},
      {{0, kInf, 0}, kInf, 0, true},
      {{0, kNaN, 0}, 0.0, 0, false},
      {{1, 0.0, 0}, 0.0, 0, false},      // no loops to run
      {{1, 0.0, 2}, 99.0, 1, true},      // time does not matter to a loop rule
      {{1, 0.0, 2}, 0.0, 2, false},
      {{1, 0.0, -1}, 0.0, -3, true},     // signed comparison
      {{2, kInf, 5}, 0.0, 0, false},
      {{-1, kInf, 5}, 0.0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rule.IsRunning(c.elapsed, c.loops), c.running)
        << c.rule.kind << " " << c.rule.time << " " << c.rule.count << " at " << c.elapsed << "/" << c.loops;
}

TEST(MotionTimer, SharedRulesAndFactories) {
  EXPECT_EQ(g_EndAtOnceTimer, MOTIONTIMER(0, 0.0, 0));
  EXPECT_EQ(g_PlayOnceTimer, MOTIONTIMER(1, 0.0, 1));
  EXPECT_EQ(g_ForeverTimer.kind, 0);
  EXPECT_EQ(g_ForeverTimer.time, kInf);
  EXPECT_EQ(g_ForeverTimer.count, 0);
  EXPECT_EQ(MOTIONTIMER(), g_EndAtOnceTimer);

  MOTIONTIMER t(7, 7.0, 7);
  EXPECT_EQ(MakeOneShotTimer(&t, kInf), &t);
  EXPECT_EQ(t, g_ForeverTimer);
  MakeOneShotTimer(&t, 0.25);
  EXPECT_EQ(t, MOTIONTIMER(0, 0.25, 0));
  EXPECT_EQ(MakeRepeatTimer(&t, 3), &t);
  EXPECT_EQ(t, MOTIONTIMER(1, 0.0, 3));
  EXPECT_TRUE(t.IsRunning(0.0, 2));
  EXPECT_FALSE(t.IsRunning(0.0, 3));
}

TEST(MotionTimer, RulesCompareWhole) {
  EXPECT_NE(g_ForeverTimer, g_EndAtOnceTimer);  // same kind and count, other time
  EXPECT_NE(MOTIONTIMER(1, 0.0, 1), MOTIONTIMER(1, 0.5, 1));
  EXPECT_NE(MOTIONTIMER(0, 1.0, 0), MOTIONTIMER(1, 1.0, 0));
  EXPECT_EQ(MOTIONTIMER(5, 1.0, 2), MOTIONTIMER(5, 1.0, 2));
}

}  // namespace
