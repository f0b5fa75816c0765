/*
 * Implements CLAMPED_VALUE, a double held between min and max by comparing integer parts. Stored
 * values within ±100000 get a random fraction of 0.1 to 0.8 added away from zero. Also defines the
 * AssignIfChanged helpers, which report whether a value changed.
 */
#include "engine/clamped_value.h"

#include "engine/math_util.h"
#include "engine/random.h"

namespace {
constexpr int32_t kFractionLimit = 100000;
}  // namespace

double AddRandomFraction(const int32_t& n) {
  // Values at or beyond ±100000 are stored without a fraction.
  if (n <= -kFractionLimit || n >= kFractionLimit) return (double)n;
  const double lo = 0.1, hi = 0.8;
  const double r = RandomBetween(lo, hi);
  // For example, 5 becomes a value in 5.1 to 5.8, and -5 one in -5.8 to -5.1; 0 takes a positive
  // fraction.
  return n >= 0 ? (double)n + r : (double)n - r;
}

float AddRandomFractionFloat(const int32_t& n) {
  if (n <= -kFractionLimit || n >= kFractionLimit) return (float)n;
  const float lo = 0.1f, hi = 0.8f;
  const float r = RandomBetween(lo, hi);
  return n >= 0 ? (float)n + r : (float)n - r;
}

CLAMPED_VALUE::CLAMPED_VALUE(double lo, double hi, double v) : min(lo), max(hi) { Set(v); }

void CLAMPED_VALUE::Set(const double& v) {
  StoreValue(v);
  Clamp();
}

void CLAMPED_VALUE::SetRange(const double& lo, const double& hi) {
  min = lo;
  max = hi;
  Clamp();
}

void CLAMPED_VALUE::StoreValue(const double& v) {
  // When Clamp keeps the value, this self-check stops it from drawing a new fraction.
  if (&v == &value) return;
  value = AddRandomFraction(DoubleToInt(v));
}

void CLAMPED_VALUE::Clamp() {
  // max (value, min), then min (that, max), each on the integer parts; the result is a
  // reference to one of the three fields.
  const double* r = DoubleToInt(value) < DoubleToInt(min) ? &min : &value;
  // For example, with min 0, max 10 and value 12.4, r becomes &max, and the value becomes 10 plus
  // a new fraction.
  if (DoubleToInt(max) < DoubleToInt(*r)) r = &max;
  StoreValue(*r);
}

bool CLAMPED_VALUE::NotEqualAsInt(const double& v) const { return DoubleToInt(value) != DoubleToInt(v); }

int32_t CLAMPED_VALUE::GetInt() const { return DoubleToInt(value); }

// Passing the flag through lets callers collect several changes into one result.
bool AssignIfChanged(float& dst, const float& src, bool flag) {
  if (dst != src) {  // also true when either is NaN
    dst = src;
    return true;
  }
  return flag;
}

bool AssignIfChanged(CLAMPED_VALUE& dst, const int32_t& src, bool flag) {
  if (DoubleToInt(dst.value) != src) {
    // Set clamps, so the stored value can end up with an integer part other than src.
    dst.Set((double)src);
    return true;
  }
  return flag;
}
