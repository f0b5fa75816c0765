// The target query: tests one unit by side (players or enemies, or the same or the other side
// than a reference unit), by record id or id range, and by state (able to act, out of
// action). Actions select the units they may reach with it, and the battle decides its
// outcome with it (0x101 able players, 0x201 players out of action, 0x102 able enemies).
#pragma once
#include <cstdint>

#include "engine/unit_predicate.h"

class UNIT_STATUS;

// Mask bits.
enum : uint32_t {
  TARGET_SIDE_A = 0x1,         // players, or the reference unit's side (relative)
  TARGET_SIDE_B = 0x2,         // enemies, or the other side (relative)
  TARGET_ID = 0x4,             // record id equals the high 16 bits
  TARGET_ID_RANGE = 0x8,       // record id in [high 16 bits, high 16 bits + 5)
  TARGET_ABLE = 0x100,         // not out of action
  TARGET_OUT_OF_ACTION = 0x200,
  TARGET_ALL_PLAYERS = 0x301,
  TARGET_ABLE_PLAYERS = 0x101,
  TARGET_FALLEN_PLAYERS = 0x201,
  TARGET_ABLE_ENEMIES = 0x102,
  TARGET_FALLEN_ENEMIES = 0x202,
};
constexpr int32_t TARGET_ID_RANGE_SIZE = 5;

class TARGET_SPEC : public UNIT_PREDICATE {
 public:
  // relative is kept only when a reference unit is given. A mask whose low byte is 0 matches
  // only the reference unit itself (the state bits still apply).
  TARGET_SPEC(UNIT_STATUS* reference, uint32_t mask, bool inverted, bool relative, bool participantsOnly)
      : m_reference(reference),
        m_mask(mask),
        m_relative(reference != nullptr && relative),
        m_inverted(inverted),
        m_participantsOnly(participantsOnly) {}
  TARGET_SPEC(const TARGET_SPEC&) = default;
  TARGET_SPEC& operator=(const TARGET_SPEC&) = default;
  ~TARGET_SPEC() = default;

  bool Matches(UNIT_STATUS* unit) const override;

  UNIT_STATUS* GetReference() const { return m_reference; }
  uint32_t GetMask() const { return m_mask; }
  bool IsRelative() const { return m_relative; }
  bool IsInverted() const { return m_inverted; }
  bool IsParticipantsOnly() const { return m_participantsOnly; }

 private:
  UNIT_STATUS* m_reference;
  uint32_t m_mask;
  bool m_relative;
  bool m_inverted;
  bool m_participantsOnly;
};
