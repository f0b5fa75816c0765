/*
 * Decides whether one unit passes the query: first identity, id or side, then state, then optional
 * party membership; the first test that fails answers false.
 */
#include "rules/target_spec.h"

#include "rules/unit_status.h"

bool TARGET_SPEC::Matches(UNIT_STATUS* unit) const {
  if (!unit) return false;

  // Identity or side.
  if ((m_mask & 0xFF) == 0) {
    if (unit != m_reference) return false;
  } else if (m_mask & (TARGET_ID | TARGET_ID_RANGE)) {
    const int32_t id = (int32_t)((m_mask >> 16) & 0xFFFF);
    const int32_t r = unit->GetId();
    if (m_mask & TARGET_ID_RANGE) {
      if (!(id <= r && r < id + TARGET_ID_RANGE_SIZE)) return false;
    } else if (r != id) {
      return false;
    }
  } else {
    const bool t = m_relative ? unit->IsOpponent(m_reference) : unit->GetSide() != 0;
    // With relative set, t means the unit opposes the reference; inverted swaps which side bit is
    // needed.
    const uint32_t needed = (t != m_inverted) ? TARGET_SIDE_B : TARGET_SIDE_A;
    if (!(m_mask & needed)) return false;
  }

  // State.
  const uint32_t state = unit->IsOutOfAction() ? TARGET_OUT_OF_ACTION : TARGET_ABLE;
  if (!(m_mask & state)) return false;

  return !m_participantsOnly || unit->IsPartyMember();
}
