#include "engine/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/log.h"
#include "platform/win32/timer.h"
#include "support/scripted_random.h"

TEST(Random, ReferenceSequenceFromSeed5489) {
  init_genrand(5489);
  // The first outputs of the reference code for its default seed.
  const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u,
                            4161255391u, 3922919429u, 949333985u, 2715962298u, 1323567403u};
  for (uint32_t w : first) EXPECT_EQ(genrand_int32(), w);
  // And far on, across many regenerations of the state: the 10000th word.
  init_genrand(5489);
  std::mt19937 reference(5489);
  for (int i = 0; i < 9999; ++i) ASSERT_EQ(genrand_int32(), reference()) << "word " << i;
  EXPECT_EQ(genrand_int32(), 4123659995u);
}

// A fixed seed replaces the clock for the seeding now and every seeding after: the reference
// words of seed 5489 come out at once and again after SeedRandomOnce is re-armed.
TEST(Random, FixedSeedReplacesTheClock) {
  SetFixedRandomSeed(5489);
  EXPECT_EQ(genrand_int32(), 3499211612u);
  EXPECT_EQ(genrand_int32(), 581869302u);
  ResetRandomSeedOnce();
  SeedRandomOnce();
  EXPECT_EQ(genrand_int32(), 3499211612u);
  // RandomInt seeds first when re-armed: 3499211612 / (2^32 - 1) * 10 = 8.147...
  ResetRandomSeedOnce();
  EXPECT_EQ(RandomInt(10), 8);
}

// The C runtime's generator behind Random (quakes, winks) follows the fixed seed too, however
// it was seeded before: seed 37 gives 37 * 214013 + 2531011 = 10449492, whose bits 16..30 are
// 159, then 12194 and 26852.
TEST(Random, FixedSeedAlsoSeedsTheRuntimeGenerator) {
  Random(1);
  SetFixedRandomSeed(37);
  EXPECT_EQ(Random(1000), 159);
  EXPECT_EQ(Random(100000), 12194);
  EXPECT_EQ(Random(100), 52);
}

// Reseeding from the calendar takes its whole seconds: at 1700000000 the runtime's state
// becomes 1700000000 x 214013 + 2531011 = 4012821443 (mod 2^32), whose bits 16..30 are 28462;
// the same second gives the same draw whatever came before, the next second 28466.
TEST(Random, TheRuntimeGeneratorReseedsFromTheCalendarsSecond) {
  FILETIME at = Win32_FileTimeFromUnix(1700000000, 0);
  Win32_PinCalendarClock(&at);
  SeedRandomWithCalendarTime();
  EXPECT_EQ(Random(32768), 28462);
  Random(100);
  Win32_AdvanceCalendarClock(0.9);  // still the same second
  SeedRandomWithCalendarTime();
  EXPECT_EQ(Random(32768), 28462);
  Win32_AdvanceCalendarClock(0.2);
  SeedRandomWithCalendarTime();
  EXPECT_EQ(Random(32768), 28466);
  Win32_PinCalendarClock(nullptr);
}

TEST(Random, RealAndRes53FormsUseTheirWords) {
  ScriptedRandom s({0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                    0xFFFFFFFFu, 0xFFFFFFFFu, 0x20u, 0x40u});
  EXPECT_EQ(genrand_real1(), 1.0);
  EXPECT_LT(genrand_real2(), 1.0);
  EXPECT_EQ(genrand_real3(), 0.5 / 4294967296.0);
  EXPECT_EQ(genrand_res53(), (double)((1ull << 53) - 1) / 9007199254740992.0);
  EXPECT_EQ(RandomRes53Closed(), 1.0);
  // (2^53 − 1 + 0.5) × 2^−53 rounds to 1.0 in double: the open form's one extreme draw.
  EXPECT_EQ(RandomRes53Open(), 1.0);
  // a (27 bits) comes from the first word, b (26 bits) from the second.
  EXPECT_EQ(genrand_res53(), (1.0 * 67108864.0 + 1.0) / 9007199254740992.0);
  EXPECT_EQ(s.Drawn(), 11u);
  ScriptedRandom t({0x7u});
  EXPECT_EQ(RandomNegativeInt(), (int32_t)0x80000007u);
}

TEST(Random, RandomIntKeepsItsBounds) {
  {
    ScriptedRandom s({0, 0xFFFFFFFFu, 0x7FFFFFFFu});
    EXPECT_EQ(RandomInt(10), 0);
    EXPECT_EQ(RandomInt(10), 9);  // the largest word still gives n − 1
    EXPECT_EQ(RandomInt(10), 4);
    // n <= 0: no draw.
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_EQ(s.Drawn(), 3u);
    EXPECT_EQ(RandomInt(1), 0);  // still draws
    EXPECT_EQ(s.Drawn(), 4u);
  }
  for (int32_t n : {1, 2, 3, 7, 100, 503}) {
    for (int32_t k : {0, n / 2, n - 1}) {
      ScriptedRandom s({ScriptedRandom::WordForInt(n, k)});
      EXPECT_EQ(RandomIndex(n), k) << n;
    }
  }
}

TEST(Random, RandomFloatNeverReachesItsBound) {
  ScriptedRandom s({0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0x80000000u});
  const double x = 3.0;
  const float xf = 1.0f;
  EXPECT_LT(RandomFloat(x), 3.0);
  EXPECT_LT(RandomFloat(xf), 1.0);
  EXPECT_EQ(RandomFloat(x), 0.0);
  EXPECT_NEAR(RandomFloat(x), 1.5, 1e-9);
  const double zero = 0.0, negative = -2.0;
  EXPECT_EQ(RandomFloat(zero), 0.0);
  EXPECT_EQ(RandomFloat(negative), 0.0);
  EXPECT_EQ(s.Drawn(), 4u);
}

TEST(Random, RandomBetweenTakesTheSmallerBoundFirst) {
  ScriptedRandom s({0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu});
  const int32_t five = 5, two = 2, three = 3;
  EXPECT_EQ(RandomBetween(five, two), 2);
  EXPECT_EQ(RandomBetween(two, five), 4);  // the larger bound is never drawn
  EXPECT_EQ(RandomBetween(three, three), 3);
  const double a = 0.1, b = 0.8;
  EXPECT_EQ(RandomBetween(b, a), 0.1);
  EXPECT_LT(RandomBetween(a, b), 0.8);
  const float f = 2.5f;
  EXPECT_EQ(RandomBetween(f, f), 2.5f);
  EXPECT_EQ(s.Drawn(), 4u);
}

TEST(Random, RangedIntegerDraws) {
  struct Case {
    const char* name;
    int32_t (*draw)(int32_t);
    int32_t n;
    uint32_t word;
    int32_t expected;
    size_t drawn;
  };
  // Signed forms take genrand_int31 (the word shifted right by one).
  const Case cases[] = {
      {"IntClosed 0", RandomIntClosed, 0, 99, 0, 0},
      {"IntClosed 4", RandomIntClosed, 4, 2 * 7, 2, 1},
      {"IntClosed max", RandomIntClosed, INT32_MAX, 0xFFFFFFFEu, INT32_MAX, 1},
      {"IntBelow 4", RandomIntBelow, 4, 2 * 7, 3, 1},
      {"IntBelow -4", RandomIntBelow, -4, 2 * 7, -3, 1},
      {"IntBelow -4 zero", RandomIntBelow, -4, 2 * 8, 0, 1},
      {"IntOpen 1", RandomIntOpen, 1, 99, 0, 0},
      {"IntOpen -7", RandomIntOpen, -7, 99, 0, 0},
      {"IntOpen 5", RandomIntOpen, 5, 2 * 7, 4, 1},
  };
  for (const Case& c : cases) {
    ScriptedRandom s({c.word});
    EXPECT_EQ(c.draw(c.n), c.expected) << c.name;
    EXPECT_EQ(s.Drawn(), c.drawn) << c.name;
  }
  {
    ScriptedRandom s({2 * 7, 2 * 7, 2 * 7});
    EXPECT_EQ(RandomIntRangeClosed(9, 5), 5 + 7 % 5);
    EXPECT_EQ(RandomIntRange(5, 9), 5 + 7 % 4);
    EXPECT_EQ(RandomIntRangeOpen(4, 5), 4);  // no draw
    EXPECT_EQ(RandomIntRangeOpen(-10, 10), -10 + 1 + 7 % 19);
    EXPECT_EQ(s.Drawn(), 3u);
  }
  {
    ScriptedRandom s({0xDEADBEEFu, 10, 10, 10});
    EXPECT_EQ(RandomUIntClosed(0xFFFFFFFFu), 0xDEADBEEFu);  // the raw word
    EXPECT_EQ(RandomUIntClosed(3), 10u % 4);
    EXPECT_EQ(RandomUInt(3), 10u % 3);
    EXPECT_EQ(RandomUIntRangeOpen(100, 90), 91u + 10u % 9);
    EXPECT_EQ(RandomUIntRange(7, 7), 7u);
  }
  // Real generator: bounds hold over many draws.
  SetRandomSource(nullptr);
  init_genrand(1234);
  for (int i = 0; i < 2000; ++i) {
    const int32_t below = RandomIntBelow(-4);
    ASSERT_TRUE(below > -4 && below <= 0);
    const int32_t closed = RandomIntRangeClosed(-3, 3);
    ASSERT_TRUE(closed >= -3 && closed <= 3);
    const float open = RandomRangeOpen(2.0f, 3.0f);
    ASSERT_TRUE(open >= 2.0f && open <= 3.0f);
    const double half = RandomUnitHalfOpenDouble();
    ASSERT_TRUE(half >= 0.0 && half < 1.0);
  }
}

TEST(Random, RangedFloatDrawsAndDirections) {
  ScriptedRandom s({0xFFFFFFFFu, 0, 0x80000000u, 0x40000000u});
  EXPECT_EQ(RandomUnit(), 1.0f);                 // closed: the largest word gives 1
  EXPECT_EQ(RandomRange(2.0f, 6.0f), 2.0f);
  EXPECT_EQ(RandomUnitHalfOpenScaled(4.0f), 2.0f);
  EXPECT_FLOAT_EQ(RandomRangeHalfOpen(-1.0f, 1.0f), -0.5f);

  const D3DXVECTOR3 d = DirectionFromAngles(0.0f, 1.5707964f);
  EXPECT_NEAR(d.y, 1.0f, 1e-6f);
  const D3DXVECTOR3 xz = DirectionFromAngleXZ(1.5707964f);
  EXPECT_NEAR(xz.z, 1.0f, 1e-6f);
  // RandomVector draws the length first, then the two angles (a, then b).
  ScriptedRandom v({0x80000000u, 0x40000000u, 0});
  const D3DXVECTOR3 r = RandomVector(10.0f);
  // length ≈ 5, a = π/2, b = 0: (0, 0, 5)
  EXPECT_NEAR(r.x, 0.0f, 1e-5f);
  EXPECT_NEAR(r.y, 0.0f, 1e-5f);
  EXPECT_NEAR(r.z, 5.0f, 1e-5f);
  EXPECT_EQ(v.Drawn(), 3u);
}

TEST(Random, SeamRestoresTheGenerator) {
  init_genrand(5489);
  {
    ScriptedRandom s({1, 2});
    EXPECT_EQ(genrand_int32(), 1u);
  }
  EXPECT_EQ(GetRandomSource(), nullptr);
  EXPECT_EQ(genrand_int32(), 3499211612u);  // the generator was not touched
}
