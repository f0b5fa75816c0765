// The container of every set of units: the party's unit registry, the battle's participants
// and enemy statuses, and the prospects, targets and further targets of one action.
//
// The entries stay sorted by the units' creation order (UNIT_STATUS::GetSequence), each unit
// at most once, so that walking a list, collecting from it and picking from it by index give
// the same results on every run. A change counter (only growing) goes up with every change
// the operations name. An owning list deletes its units when it is destroyed; a non-owning
// list only refers to units owned elsewhere, so a unit must leave every non-owning list before
// its owner deletes it.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/target_spec.h"

class UNIT_STATUS;

class UNIT_LIST {
 public:
  using Entries = std::vector<UNIT_STATUS*>;

  explicit UNIT_LIST(bool owning = false) : m_owning(owning) {}
  // An owning list deletes its units (through this class's own Clear).
  virtual ~UNIT_LIST();
  UNIT_LIST(const UNIT_LIST&) = delete;
  UNIT_LIST& operator=(const UNIT_LIST&) = delete;

  // Deletes every unit first when asked, empties the list, counts a change; true when the
  // list held at least one entry.
  virtual bool Clear(bool deleteUnits);

  // Clear (false); true.
  bool Reset();
  // False for null or a unit already present; else inserted at its place in creation order.
  bool Add(UNIT_STATUS* unit);
  bool AddUnit(UNIT_STATUS* unit) { return Add(unit); }
  // False for null; else removes every entry equal to the unit, counts a change, deletes the
  // unit when asked, and answers true whether or not it was present.
  bool Remove(UNIT_STATUS* unit, bool deleteUnit);
  // Removes entry index: the removed unit, or null when it was deleted or the index is out of
  // range (nothing changes then).
  UNIT_STATUS* RemoveAt(int32_t index, bool deleteUnit);
  UNIT_STATUS* GetAt(int32_t index) const;
  UNIT_STATUS* GetUnitAt(int32_t index) const { return GetAt(index); }
  const UNIT_STATUS* GetUnitAtConst(int32_t index) const { return GetAt(index); }
  // -1 for null or a unit not in the list.
  int32_t IndexOf(const UNIT_STATUS* unit) const;
  // The first entry after index start (-1: from the first) whose record id is id; -1 for an
  // id outside 1..503, a start + 1 outside [0, size), or no match.
  int32_t FindById(int32_t id, int32_t start) const;

  int32_t Size() const { return (int32_t)m_entries.size(); }
  bool TargetListEmpty() const { return m_entries.empty(); }
  Entries::const_iterator TargetListBegin() const { return m_entries.begin(); }
  Entries::const_iterator TargetListEnd() const { return m_entries.end(); }
  Entries::const_iterator begin() const { return m_entries.begin(); }
  Entries::const_iterator end() const { return m_entries.end(); }
  const Entries& GetEntries() const { return m_entries; }

  bool IsOwning() const { return m_owning; }
  uint32_t GetChangeCount() const { return m_changeCount; }

  // Empties out and appends, in list order, every unit the query matches (CollectIf) or every
  // unit (CollectAll); answers whether out is non-empty. out must be a non-owning list other
  // than this one; otherwise nothing happens and the answer is false.
  bool CollectIf(const TARGET_SPEC& query, UNIT_LIST& out) const;
  bool CollectAll(UNIT_LIST& out) const;

 protected:
  // The base clear, also what the destructor runs.
  bool ClearEntries(bool deleteUnits);

  Entries m_entries;
  bool m_owning;
  uint32_t m_changeCount = 0;
};

// The battle's kind of unit list (participants; an action's prospects, targets and further
// targets), all non-owning.
class BTLUNIT_LIST : public UNIT_LIST {
 public:
  explicit BTLUNIT_LIST(bool owning = false) : UNIT_LIST(owning) {}
};

// Unit record ids that a list can be searched for: 1 to 503.
constexpr int32_t UNIT_ID_MIN = 1;
constexpr int32_t UNIT_ID_END = 504;
