/*
 * Keeps a vector of unit pointers ordered by each status's creation sequence. Add finds its place
 * by binary search on GetSequence and refuses a unit already present, while Remove and IndexOf
 * scan the vector. Every call that changes the list, and each collect into out, raises the change
 * counter. Deleting units goes through ClearEntries, which the destructor also runs for an owning
 * list.
 */
#include "rules/unit_list.h"

#include <algorithm>

#include "engine/pointer_list.h"
#include "engine/safe_release.h"
#include "rules/unit_status.h"

namespace {

// Strict order on sequence. Each status takes a new sequence in its constructor, so two entries
// compare equal only when they are the same status, and Add's duplicate test needs to look only at
// the lower_bound position.
bool EarlierCreated(const UNIT_STATUS* a, const UNIT_STATUS* b) { return a->GetSequence() < b->GetSequence(); }

}  // namespace

UNIT_LIST::~UNIT_LIST() {
  if (m_owning) ClearEntries(true);
}

bool UNIT_LIST::ClearEntries(bool deleteUnits) {
  const bool had = !m_entries.empty();
  if (deleteUnits) {
    // Take the entries out first: a unit's destructor must not see itself in the list.
    Entries doomed;
    doomed.swap(m_entries);
    DeleteAll(doomed.begin(), doomed.end());
  }
  // Needed for the non-deleting path; after the swap it finds the vector already empty.
  m_entries.clear();
  ++m_changeCount;
  return had;
}

bool UNIT_LIST::Clear(bool deleteUnits) { return ClearEntries(deleteUnits); }

bool UNIT_LIST::Reset() {
  Clear(false);
  return true;
}

bool UNIT_LIST::Add(UNIT_STATUS* unit) {
  if (!unit) return false;
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), unit, EarlierCreated);
  if (it != m_entries.end() && *it == unit) return false;
  m_entries.insert(it, unit);
  ++m_changeCount;
  return true;
}

bool UNIT_LIST::Remove(UNIT_STATUS* unit, bool deleteUnit) {
  if (!unit) return false;
  m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), unit), m_entries.end());
  ++m_changeCount;
  if (deleteUnit) SafeDelete(unit);
  return true;
}

UNIT_STATUS* UNIT_LIST::RemoveAt(int32_t index, bool deleteUnit) {
  if (index < 0 || index >= Size()) return nullptr;
  UNIT_STATUS* unit = m_entries[(size_t)index];
  m_entries.erase(m_entries.begin() + index);
  ++m_changeCount;
  if (deleteUnit) {
    SafeDelete(unit);
    return nullptr;
  }
  return unit;
}

UNIT_STATUS* UNIT_LIST::GetAt(int32_t index) const {
  if (index < 0 || index >= Size()) return nullptr;
  return m_entries[(size_t)index];
}

int32_t UNIT_LIST::IndexOf(const UNIT_STATUS* unit) const {
  if (!unit) return -1;
  auto it = std::find(m_entries.begin(), m_entries.end(), unit);
  return it == m_entries.end() ? -1 : (int32_t)(it - m_entries.begin());
}

int32_t UNIT_LIST::FindById(int32_t id, int32_t start) const {
  if (id < UNIT_ID_MIN || id >= UNIT_ID_END) return -1;
  // A start of -1 scans from index 0. With 3 entries, start 2 gives start + 1 = 3 and the answer
  // is -1 without a scan.
  if (start < -1 || start + 1 >= Size()) return -1;
  for (int32_t i = start + 1; i < Size(); ++i)
    if (UNIT_STATUS::HasId(m_entries[(size_t)i], id)) return i;
  return -1;
}

bool UNIT_LIST::CollectIf(const TARGET_SPEC& query, UNIT_LIST& out) const {
  // An owning out would delete units owned by another list when it is cleared or destroyed, so it
  // is refused before anything changes.
  if (&out == this || out.m_owning) return false;
  ++out.m_changeCount;
  return ::CollectIf(m_entries, query, out.m_entries);
}

bool UNIT_LIST::CollectAll(UNIT_LIST& out) const {
  if (&out == this || out.m_owning) return false;
  ++out.m_changeCount;
  return ::CollectAll(m_entries, out.m_entries);
}
