// The predicate object that selects units from a unit list (CollectIf). The game rules derive
// their target query from it and carry its data (two 32-bit words and three flag bytes); the
// engine only calls the test. Queries are small values copied as a whole.
#pragma once

class UNIT_STATUS;

class UNIT_PREDICATE {
 public:
  // True keeps the unit. The first (and only) virtual operation.
  virtual bool Matches(UNIT_STATUS* unit) const = 0;

 protected:
  UNIT_PREDICATE() = default;
  UNIT_PREDICATE(const UNIT_PREDICATE&) = default;
  UNIT_PREDICATE& operator=(const UNIT_PREDICATE&) = default;
  // Queries are values, never deleted through this interface.
  ~UNIT_PREDICATE() = default;
};
