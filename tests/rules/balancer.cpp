// The balance record: defaults, short, exact and long files, unusable values, and the record
// of the run without a file.
#include "rules/balancer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "rules_test_util.h"

using namespace rules_test;

namespace {

// These are the defaults in index order. 33.333332f, 66.666664f and 83.333336f are the floats
// nearest 100/3, 200/3 and 250/3, so the divisions in the first test compare equal.
const float kExpected[BALANCER_VALUE_COUNT] = {
    50.0f, 0.5f, 3.0f, 33.333332f, 66.666664f, 0.02f, 0.975f, 1.025f, 0.25f, 0.5f, 2.0f,
    0.5f, 0.25f, 0.5f, 0.5f, 85.0f, 90.0f, 60.0f, 66.666664f, 66.666664f, 33.333332f, 100.0f,
    100.0f, 83.333336f, 0.5f, 1.5f, 0.5f, 1.5f, 0.5f, 1.5f, 0.5f,
};

// The values run 1000, 1001, and so on, all far above every default, so a slot taken from the file
// can never be mistaken for a kept default.
std::vector<float> Series(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = 1000.0f + static_cast<float>(i);
  return v;
}

BalancerData Defaults() {
  BalancerData d;
  d.SetDefaults();
  return d;
}

}  // namespace

TEST(Balancer, DefaultsAreTheTunedValues) {
  BalancerData d = Defaults();
  for (int i = 0; i < BALANCER_VALUE_COUNT; ++i) {
    EXPECT_EQ(d[i], kExpected[i]) << i;
    EXPECT_EQ(GetBalancerDefault(i), kExpected[i]) << i;
  }
  EXPECT_EQ(d[BAL_PAIR_RULE_CHANCE], 100.0f / 3.0f);
  EXPECT_EQ(d[BAL_TECHNIQUE_HIT_MAX], 250.0f / 3.0f);
}

// 124 bytes is 31 floats. A file replaces only the whole floats it holds, up to 31: 10 bytes gives
// 2, 3 bytes gives none, and 200 bytes gives all 31. Any size other than 124 logs the actual and
// expected sizes.
TEST(Balancer, FilesOfEverySizeReplaceTheirWholeFloats) {
  struct Case {
    uint32_t size;      // bytes of the file
    int replaced;       // leading values taken from it
    const char* log;    // expected size line, or null
  };
  const Case cases[] = {
      {124, 31, nullptr},
      {10, 2, "Player::Balancer:: Error! BtBalancer.dat sizes differ. (10,124)"},
      {200, 31, "Player::Balancer:: Error! BtBalancer.dat sizes differ. (200,124)"},
      {3, 0, "(3,124)"},
      {0, 0, "(0,124)"},
  };
  for (const Case& c : cases) {
    // 64 floats (256 bytes) covers the largest size in the table, so Apply never reads past the
    // buffer.
    std::vector<float> values = Series(64);
    BalancerData d = Defaults();
    LogCapture log;
    d.Apply(values.data(), c.size);
    for (int i = 0; i < BALANCER_VALUE_COUNT; ++i)
      EXPECT_EQ(d[i], i < c.replaced ? values[i] : kExpected[i]) << c.size << " index " << i;
    if (c.log)
      EXPECT_TRUE(log.Contains(c.log)) << c.size << ": " << log.Text();
    else
      EXPECT_EQ(log.Text().find("sizes differ"), std::string::npos) << log.Text();
  }
}

TEST(Balancer, UnusableValuesKeepTheirDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int index;
    float value;
    bool kept;
  };
  // Every non-finite value shown is rejected. BAL_EXP_CURVE must also be above 0 and
  // BAL_SPECIAL_ACTION_INTERVAL at least 1, while BAL_CRITICAL_FACTOR accepts 0 and
  // BAL_TECHNIQUE_TARGET_10000 accepts -1.
  const Case cases[] = {
      {BAL_EXP_CURVE, 0.0f, true},       {BAL_EXP_CURVE, -50.0f, true},
      {BAL_EXP_CURVE, nan, true},        {BAL_EXP_CURVE, inf, true},
      {BAL_EXP_CURVE, 0.001f, false},    {BAL_SPECIAL_ACTION_INTERVAL, 0.0f, true},
      {BAL_SPECIAL_ACTION_INTERVAL, 0.99f, true},
      {BAL_SPECIAL_ACTION_INTERVAL, -3.0f, true},
      {BAL_SPECIAL_ACTION_INTERVAL, 1.0f, false},
      {BAL_CHAIN_MP_RECOVERY, nan, true}, {BAL_CRITICAL_FACTOR, -inf, true},
      {BAL_CRITICAL_FACTOR, 0.0f, false}, {BAL_TECHNIQUE_TARGET_10000, -1.0f, false},
  };
  for (const Case& c : cases) {
    std::vector<float> values(kExpected, kExpected + BALANCER_VALUE_COUNT);
    values[c.index] = c.value;
    values[BAL_GUARD_FACTOR] = 0.75f;  // a good value beside it still loads
    BalancerData d = Defaults();
    LogCapture log;
    // The exact file size is used, so only the bad value can cause a log line, never a size
    // mismatch.
    d.Apply(values.data(), BALANCER_FILE_SIZE);
    EXPECT_EQ(d[BAL_GUARD_FACTOR], 0.75f);
    if (c.kept) {
      EXPECT_EQ(d[c.index], kExpected[c.index]) << c.index << " " << c.value;
      // A rejected value is logged with its index and keeps its default.
      EXPECT_TRUE(log.Contains("BtBalancer.dat value " + std::to_string(c.index)))
          << log.Text();
    } else {
      EXPECT_EQ(d[c.index], c.value) << c.index;
      EXPECT_EQ(log.Text().find("not usable"), std::string::npos) << log.Text();
    }
  }
}

TEST(Balancer, TheRunsRecordFallsBackToTheDefaultsWithoutAFile) {
  GameFolder folder;  // an empty program folder: no "data\BtBalancer.dat"
  LogCapture log;
  // The first call tries to read the file, logs that it cannot load it, and keeps the defaults.
  const BalancerData* b = Balancer();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(log.Contains("Player::Balancer:: Error! Cannot load BtBalancer.dat")) << log.Text();
  for (int i = 0; i < BALANCER_VALUE_COUNT; ++i) EXPECT_EQ((*b)[i], kExpected[i]) << i;
  EXPECT_EQ(Balancer(), b);  // one record for the run, read once
}
