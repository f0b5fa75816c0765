/*
 * Checks the numeric helpers against worked cases. WrapFloat is compared with a plain stepping
 * loop and given inputs that such a loop could never finish. The file also covers RoundToDigits,
 * the NaN and infinity builders, the checked int conversions, the unsigned and case-free
 * comparisons, the vector helpers and shared constants, swapped mouse buttons, and the
 * reference-count and log-print helpers. Tests that change the swap setting or the debug-output
 * variable set them back before they end.
 */
#include "engine/math_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/win32/sysparams.h"
#include "support/game_folder.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The plain loop the wrapping keeps for ordinary inputs.
float LoopWrap(float v, float lo, float hi) {
  // Reversed bounds are swapped first, so (kPi, -kPi) wraps like (-kPi, kPi); the loops then step
  // by one range until v lies in [lo, hi).
  if (hi < lo) std::swap(lo, hi);
  const float range = hi - lo;
  while (v >= hi) v -= range;
  while (v < lo) v += range;
  return v;
}
}  // namespace

TEST(MathUtil, WrapFloatMatchesTheLoopForOrdinaryInputs) {
  EXPECT_EQ(WrapFloat(7.0f, 0.0f, kTwoPi), 7.0f - kTwoPi);
  EXPECT_EQ(WrapFloat(-0.5f, kPi, -kPi), -0.5f);
  // hi is excluded, so kPi itself wraps down to -kPi.
  EXPECT_EQ(WrapFloat(kPi, -kPi, kPi), -kPi);
  for (float v = -40.0f; v <= 40.0f; v += 0.37f) {
    ASSERT_EQ(WrapFloat(v, 0.0f, kTwoPi), LoopWrap(v, 0.0f, kTwoPi)) << v;
    ASSERT_EQ(WrapFloat(v, -kPi, kPi), LoopWrap(v, -kPi, kPi)) << v;
  }
  EXPECT_TRUE(std::isnan(WrapFloat(NAN, 0.0f, 1.0f)));
}

TEST(MathUtil, WrapFloatEndsForEveryInput) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float v, lo, hi;
  } cases[] = {
      {5.0f, 2.0f, 2.0f}, {inf, 0.0f, 1.0f}, {-inf, 0.0f, 1.0f}, {1e30f, 0.0f, kTwoPi},
      {-1e30f, -kPi, kPi}, {3.0f, -inf, 0.0f}, {1e8f, 0.0f, 1e-3f}, {2.0f, 0.0f, NAN},
  };
  for (const Case& c : cases) {
    const float r = WrapFloat(c.v, c.lo, c.hi);
    const float lo = std::isnan(c.hi) ? c.lo : std::min(c.lo, c.hi);
    // A zero range, an infinite v, or a range that overflows or is NaN yields the lower bound: {3,
    // -inf, 0} gives -inf, and {2, 0, NaN} gives 0 because the NaN bound is ignored.
    if (c.lo == c.hi || std::isinf(c.v) || !std::isfinite(c.hi - c.lo)) {
      EXPECT_EQ(r, lo) << c.v;
    } else {
      EXPECT_GE(r, c.lo) << c.v;
      EXPECT_LT(r, c.hi) << c.v;
    }
  }
  // A value a few million turns away is reduced by remainder, not by millions of steps.
  const float far = WrapFloat(1.0e7f + 0.5f, 0.0f, 1.0f);
  EXPECT_GE(far, 0.0f);
  EXPECT_LT(far, 1.0f);
}

TEST(MathUtil, RoundToDigits) {
  struct Case {
    double v;
    int digits;
    double expected;
  } cases[] = {
      {2.375, 2, 2.38}, {1234, -2, 1200}, {-2.7, 0, -2}, {1250, -2, 1300}, {0.5, 0, 1},
      // Beyond the 32-bit range the same rule holds without overflow.
      {5.0e12, 0, 5.0e12}, {123456789.126, 2, 123456789.13}, {-3.0e15, -3, -2999999999999000.0}, {7.25e20, -20, 7.0e20},
  };
  // The expected values follow adding one half at the kept digit and truncating toward zero: -2.7
  // becomes -2.2 and then -2. Likewise -3.0e15 at -3 digits scales to -3.0e12, plus a half is
  // -2999999999999.5, and truncated and scaled back that is -2999999999999000.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundToDigits(c.v, c.digits), c.expected) << c.v << " " << c.digits;
  EXPECT_TRUE(std::isinf(RoundToDigits(INFINITY, 2)));
  EXPECT_TRUE(std::isnan(RoundToDigits(NAN, 2)));
}

TEST(MathUtil, SpecialValuesAndConversions) {
  EXPECT_TRUE(std::isnan(GetNaN()));
  EXPECT_TRUE(std::isnan(GetNaNDouble()));
  EXPECT_TRUE(IsPositiveInfinity(GetInfinity()));
  EXPECT_TRUE(IsNegativeInfinity(GetNegativeInfinity()));
  EXPECT_TRUE(IsInfinity(GetNegativeInfinityFloat()));
  EXPECT_FALSE(IsInfinity(1e308));
  EXPECT_TRUE(std::isinf(GetInfinityFloat()));

  EXPECT_TRUE(InRange(1.0f, 1.0f, 2.0f));
  EXPECT_FALSE(InRange(2.0f, 1.0f, 2.0f));
  EXPECT_FALSE(InRange(GetNaN(), 1.0f, 2.0f));

  // Conversion truncates toward zero; values outside the 32-bit range and NaN come back as
  // INT32_MIN.
  EXPECT_EQ(DoubleToInt(-2.9), -2);
  EXPECT_EQ(DoubleToInt(2147483647.9), 2147483647);
  EXPECT_EQ(DoubleToInt(3.0e10), INT32_MIN);  // no undefined conversion
  EXPECT_EQ(DoubleToInt(GetNaNDouble()), INT32_MIN);
  EXPECT_EQ(FloatToInt(99999.7f), 99999);
  EXPECT_EQ(Fmodf(7.5f, 2.0f), 1.5f);
  EXPECT_EQ(SquareRoot(6.25f), 2.5f);

  // 0xFFFFFFFF is compared as unsigned, so it ranks above 1 instead of reading as -1.
  EXPECT_EQ(CompareU32(0xFFFFFFFFu, 1), 1);
  EXPECT_EQ(CompareU32Ptr(1, 0xFFFFFFFFu), -1);
  EXPECT_EQ(CompareU32(4, 4), 0);
  EXPECT_EQ(Sign(-7), -1);
  EXPECT_EQ(Sign(0), 0);
  EXPECT_EQ(CompareNoCase("Start", "START"), 0);
  EXPECT_NE(CompareNoCase("start", "stop"), 0);

  Pair32 a{1, 2}, b{1, 3};
  EXPECT_TRUE(a != b);
  b = a;
  EXPECT_TRUE(a == b);
}

TEST(MathUtil, VectorAdditionsAndConstants) {
  D3DXVECTOR2 out, a(1, 2);
  VECTOR2::Sum(a, out, D3DXVECTOR2(3, 4));
  EXPECT_EQ(out, D3DXVECTOR2(4, 6));
  // Subtract leaves its difference (3,4) in out, which the next line divides: (3,4)/(2,8) =
  // (1.5,0.5).
  EXPECT_EQ(VECTOR2::Subtract(out, a), D3DXVECTOR2(3, 4));
  EXPECT_EQ(DivideComponents(out, D3DXVECTOR2(2, 8)), D3DXVECTOR2(1.5f, 0.5f));
  D3DXVECTOR3 v(3, 6, 9);
  VECTOR3::DivideBy(v, 3.0f);
  EXPECT_NEAR(v.y, 2.0f, 1e-6f);
  D3DXVECTOR3 c;
  Vector3Copy(c, g_UpVector);
  EXPECT_EQ(c, D3DXVECTOR3(0, 1, 0));
  EXPECT_TRUE(D3DXMatrixIsIdentity(&g_IdentityMatrix));
  EXPECT_EQ(g_OneVector3, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(g_ZeroVector2, D3DXVECTOR2(0, 0));
}

TEST(MathUtil, MouseButtonsFollowTheSwapSetting) {
  EXPECT_EQ(MapMouseButton(VK_LBUTTON), VK_LBUTTON);
  Win32_SetSwapButtons(true);
  EXPECT_EQ(MapMouseButton(VK_LBUTTON), VK_RBUTTON);
  EXPECT_EQ(MapMouseButton(VK_RBUTTON), VK_LBUTTON);
  // Codes other than the two buttons pass through unchanged even with the swap on.
  EXPECT_EQ(MapMouseButton(0x41), 0x41);
  Win32_SetSwapButtons(false);
}

namespace {
// Only AddRef and Release are given; Release returns the count left after its decrement.
struct Counted {
  int refs = 1;
  void AddRef() { ++refs; }
  int Release() { return --refs; }
};
}  // namespace

TEST(MathUtil, ComRefCountAndLogText) {
  Counted c;
  c.refs = 3;
  EXPECT_EQ(GetComRefCount(&c), 3);
  // A null pointer gives -2 instead of a count.
  EXPECT_EQ(GetComRefCount<Counted>(nullptr), -2);
  GameFolder folder;
  // The variable is set before stderr is captured, where the DebugPrintf text is expected; the log
  // file itself must hold only the three LogPrintf lines.
  setenv("KARVO_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  // A formatted argument holding '%' is logged as text (no second formatting).
  LogPrintf("%s", "100%s done %n");
  LogPrintf("%d-%s", 42, "x");
  // A long line meets the log's own limit: its first 1025 characters are written.
  LogPrintf("%s", std::string(5000, 'a').c_str());
  DebugPrintf("%d", 7);
  const std::string debug = testing::internal::GetCapturedStderr();
  unsetenv("KARVO_DEBUG_OUTPUT");
  EXPECT_EQ(folder.Log(), "100%s done %n\r\n42-x\r\n" + std::string(1025, 'a') + "\r\n");
  EXPECT_NE(debug.find("7\r\n"), std::string::npos) << "DebugPrintf goes to the debugger output only";
}
