// Set records of "BtAction.dat", "BtAffect.dat" and "BtVisual.dat" and their expansion into
// the leaf records they stand for.
//
// A record of type 1, 2 or 3 names further records of its own table in the words from offset 8:
//   type 1: id ranges {first, end (excluded)}: three for actions and affects, four for visuals;
//   type 2: ids: six for actions and affects, eight for visuals;
//   type 3: six ids, one per element index 0 to 5.
// Expansion is depth-first in field order; a leaf reached twice stands once, at its first place.
//
// Record data is outside input, so expansion is bounded: a set that names itself (directly or
// through others) is not expanded again, nesting stops at RECORD_SET_MAX_DEPTH, and one
// expansion performs at most RECORD_SET_MAX_LOOKUPS lookups. Each stop writes a log line.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/action_records.h"
#include "rules/visual_records.h"

constexpr int RECORD_SET_MAX_DEPTH = 16;
constexpr uint32_t RECORD_SET_MAX_LOOKUPS = 16384;
// The element index that selects nothing from a type-3 set (no element).
constexpr int RECORD_SET_NO_ELEMENT = 6;

// How many ranges (type 1) and ids (type 2) a set record of a table holds.
template <class R>
struct RECORD_SET_SHAPE {
  static constexpr int ranges = 3;
  static constexpr int ids = 6;
};
template <>
struct RECORD_SET_SHAPE<BtVisual> {
  static constexpr int ranges = 4;
  static constexpr int ids = 8;
};

// Reads word i (0 to 7) of a set record: the 32-bit word at offset 8 + 4 i.
uint32_t GetRecordSetWord(const void* record, int index);

// Appends to list the leaf records that the record of the id stands for (the record itself
// when it is not a set). An id that lookup does not find adds nothing. Answers true when at
// least one leaf was reached. elementIndex selects the id of a type-3 set (0 to 5; any other
// value selects nothing). Instantiated for BtAction, BtAffect and BtVisual.
template <class R>
bool ExpandRecordSet(std::vector<const R*>& list, uint32_t id, const R* (*lookup)(int32_t),
                     int elementIndex);
