// Whole numbers kept as doubles that carry a random fraction, the clamped counter built on
// them, and the change-detecting assignments.
//
// The fraction (0.1 to 0.8, away from zero, for magnitudes below 100000) hides the plain
// integer from memory scanners; every reader truncates toward zero and gets the integer back.
#pragma once
#include <cstdint>

// n + r for 0 <= n < 100000, n - r for -100000 < n < 0, r drawn from [0.1, 0.8)
// (RandomBetween); any other n exactly.
double AddRandomFraction(const int32_t& n);
// The same in single precision (r from RandomBetween of the floats 0.1 and 0.8).
float AddRandomFractionFloat(const int32_t& n);

// {min, max, value}: value holds an integer with a random fraction and is clamped into the
// range by its integer part on every store. A clamped value is the bound plus a fresh
// fraction, so it can lie up to 0.8 beyond the bound as a double; read as an integer it is the
// bound.
struct CLAMPED_VALUE {
  double min = 0.0;
  double max = 0.0;
  double value = 0.0;

  CLAMPED_VALUE() = default;
  // Stores both bounds, then sets the value (stored and clamped).
  CLAMPED_VALUE(double lo, double hi, double v);

  // StoreValue, then Clamp.
  void Set(const double& v);
  // Stores both bounds and clamps the value.
  void SetRange(const double& lo, const double& hi);
  // value = AddRandomFraction (DoubleToInt (v)), unless v is the value itself.
  void StoreValue(const double& v);
  // Brings the value into [min, max] comparing integer parts; only a value outside the range
  // is stored again (with a fresh fraction).
  void Clamp();
  bool NotEqualAsInt(const double& v) const;
  int32_t GetInt() const;
};

// When dst differs from src (a NaN on either side counts as different) dst = src and true;
// otherwise flag (setters pass their dirty flag, so the result is the new dirty state).
bool AssignIfChanged(float& dst, const float& src, bool flag);
// When the integer part of dst differs from src, dst.Set (src) and true; otherwise flag.
bool AssignIfChanged(CLAMPED_VALUE& dst, const int32_t& src, bool flag);
