/*
 * Builds a result whose before and after states start equal, and answers role queries against its
 * role bits.
 */
#include "rules/command_result.h"

#include "rules/unit_status.h"

COMMAND_RESULT::COMMAND_RESULT(UNIT_STATUS* unit, COMMAND* command, uint32_t role)
    : unit(unit), command(command), role(role) {
  const bool alive = unit && !unit->IsOutOfAction();
  const bool pinch = unit && unit->IsInPinch();
  aliveBefore = aliveAfter = alive;
  pinchBefore = pinchAfter = pinch;
}

bool COMMAND_RESULT::HasRole(uint32_t mask) const {
  // Example: a mask of ALL|USER|TARGET holds only for role 0x3, while USER|TARGET alone holds for
  // 0x1, 0x2 or 0x3.
  if (mask & RESULT_ROLE_ALL) {
    const uint32_t wanted = mask & ~RESULT_ROLE_ALL;
    return (role & wanted) == wanted;
  }
  return (role & mask) != 0;
}
