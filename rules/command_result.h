// The outcome of one command for one unit: whether the action hit it, what it does to its HP
// and MP (changes, or absolute values), the status affects to add or remove, and the flags the
// battle reads to show the outcome. The command builds one result for its user, one per target
// and one per further target; nothing reaches the unit until COMMAND::Apply writes it.
#pragma once
#include <cstdint>
#include <vector>

struct BtAffect;
class COMMAND;
class UNIT_STATUS;

// Roles of a result. With RESULT_ROLE_ALL in a mask, HasRole asks for every other bit.
enum : uint32_t {
  RESULT_ROLE_USER = 0x1,
  RESULT_ROLE_TARGET = 0x2,
  RESULT_ROLE_FURTHER = 0x4,
  RESULT_ROLE_ALL = 0x10000000,
};

// Answers of the hit test and values of a result's hit.
enum : int32_t {
  HIT_UNTESTED = 0,
  HIT_YES = 1,
  HIT_MISSED = 2,
  HIT_NOT_APPLICABLE = 3,  // the affect is skipped for this unit
};

// The sixteen one-bit flags of a result.
enum : uint16_t {
  RESULT_FLAG_GUARD = 0x0001,      // affect 10: the unit starts guarding
  RESULT_FLAG_SPECIAL = 0x0002,    // affects 11 and 52
  RESULT_FLAG_HIT_TEST = 0x0004,   // affect 12: the unit's hit-test flag
  RESULT_FLAG_DEFER = 0x0008,      // affect 12: the unit's deferred flag
  RESULT_FLAG_DAMAGED = 0x0010,    // damage affects, a status that passed immunity, reflect
  RESULT_FLAG_CRITICAL = 0x0020,
  RESULT_FLAG_CHAIN = 0x0040,      // damage affects: the hit counts for the chain
  RESULT_FLAG_CONTACT = 0x0080,    // action reaction flag 0x1
  RESULT_FLAG_ELEMENTAL = 0x0100,  // action reaction flag 0x2
  RESULT_FLAG_RECOVERY = 0x0200,
  RESULT_FLAG_DRAINED = 0x0400,
  RESULT_FLAG_REVIVE = 0x0800,     // may raise a unit out of action
  RESULT_FLAG_STATUS = 0x1000,
  RESULT_FLAG_BLOCKED = 0x2000,    // nothing of the vitals is written
  RESULT_FLAG_SACRIFICE = 0x4000,
  RESULT_FLAG_LEVEL_UP = 0x8000,
};

class COMMAND_RESULT {
 public:
  // All four state bools take the unit's state now (alive: not out of action).
  COMMAND_RESULT(UNIT_STATUS* unit, COMMAND* command, uint32_t role);
  virtual ~COMMAND_RESULT() = default;
  COMMAND_RESULT(const COMMAND_RESULT&) = delete;
  COMMAND_RESULT& operator=(const COMMAND_RESULT&) = delete;

  // With RESULT_ROLE_ALL in the mask: the role holds every other bit of it; else any bit.
  bool HasRole(uint32_t mask) const;
  bool HasFlag(uint16_t flag) const { return (flags & flag) != 0; }
  void SetFlag(uint16_t flag) { flags = (uint16_t)(flags | flag); }
  void ClearFlag(uint16_t flag) { flags = (uint16_t)(flags & ~flag); }
  bool IsHit() const { return hit == HIT_YES; }
  bool IsBlocked() const { return HasFlag(RESULT_FLAG_BLOCKED); }

  UNIT_STATUS* unit;
  COMMAND* command;
  uint32_t role;
  int32_t hit = HIT_UNTESTED;
  uint16_t flags = 0;
  int32_t element = 0;
  int32_t chainCount = 0;
  bool chained = false;
  float change[2] = {0.0f, 0.0f};     // HP, MP; negative is a loss
  float absolute[2] = {0.0f, 0.0f};   // HP, MP set instead of the change when flagged
  bool absoluteSet[2] = {false, false};
  std::vector<const BtAffect*> statusAffects;
  bool aliveBefore;
  bool pinchBefore;
  bool aliveAfter;
  bool pinchAfter;
};
