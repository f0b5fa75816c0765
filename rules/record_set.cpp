// Expansion of set records into their leaf records.
#include "rules/record_set.h"

#include <algorithm>
#include <cstring>

#include "engine/log.h"

// Reads the 32-bit word at byte 8 + 4 × index, so index 3 sits at byte 20. memcpy avoids any
// alignment requirement on record.
uint32_t GetRecordSetWord(const void* record, int index) {
  uint32_t word;
  std::memcpy(&word, static_cast<const unsigned char*>(record) + 8 + 4 * index, sizeof word);
  return word;
}

namespace {

// The record type is the 32-bit word at byte 4.
int32_t GetRecordType(const void* record) {
  int32_t type;
  std::memcpy(&type, static_cast<const unsigned char*>(record) + 4, sizeof type);
  return type;
}

// Expands one root id depth-first into leaf records appended to m_list. The expansion is bounded
// by a total lookup budget, a path of set ids that catches a set naming itself, and a nesting
// limit. Each ExpandRecordSet call uses a fresh expander.
template <class R>
class RECORD_SET_EXPANDER {
 public:
  RECORD_SET_EXPANDER(std::vector<const R*>& list, const R* (*lookup)(int32_t), int element)
      : m_list(list), m_lookup(lookup), m_element(element) {}

  // True when at least one leaf was reached, even if every leaf was already in the list.
  bool Run(uint32_t id) {
    Expand(id, 0);
    return m_reached;
  }

 private:
  void Expand(uint32_t id, int depth) {
    // Once the budget is exhausted, every pending call returns at once.
    if (m_stopped) return;
    if (m_lookups >= RECORD_SET_MAX_LOOKUPS) {
      m_stopped = true;
      WriteLog("ExpandRecordSet: more than %u lookups from set %u; expansion stopped.",
               RECORD_SET_MAX_LOOKUPS, m_root);
      return;
    }
    ++m_lookups;
    // A missing lookup function or an unknown id still uses up one lookup but adds nothing.
    const R* record = m_lookup ? m_lookup(static_cast<int32_t>(id)) : nullptr;
    if (!record) return;
    int32_t type = GetRecordType(record);
    // Types outside RECORD_SET_RANGES..RECORD_SET_BY_ELEMENT are leaves. A leaf already in the
    // list is not added twice.
    if (type < RECORD_SET_RANGES || type > RECORD_SET_BY_ELEMENT) {
      m_reached = true;
      if (std::find(m_list.begin(), m_list.end(), record) == m_list.end()) m_list.push_back(record);
      return;
    }
    // A set: refuse one that is already being expanded further up, and deep nesting.
    for (int i = 0; i < depth; ++i) {
      if (m_path[i] == id) {
        WriteLog("ExpandRecordSet: set %u names itself (through set %u); skipped.", id,
                 m_path[depth - 1]);
        return;
      }
    }
    if (depth >= RECORD_SET_MAX_DEPTH) {
      WriteLog("ExpandRecordSet: set %u nested deeper than %d; skipped.", id,
               RECORD_SET_MAX_DEPTH);
      return;
    }
    // Sibling sets at the same depth overwrite m_path[depth], so only the current chain of sets is
    // checked for self-reference.
    m_path[depth] = id;
    constexpr int kRanges = RECORD_SET_SHAPE<R>::ranges;
    constexpr int kIds = RECORD_SET_SHAPE<R>::ids;
    switch (type) {
      case RECORD_SET_RANGES:
        for (int r = 0; r < kRanges && !m_stopped; ++r) {
          uint32_t first = GetRecordSetWord(record, 2 * r);
          uint32_t end = GetRecordSetWord(record, 2 * r + 1);
          // Ranges are half-open [first, end), and an empty or reversed range is skipped.
          if (end <= first) continue;
          // Checked before any lookup, so a range too large for the remaining budget is skipped
          // whole. For example, first 10 and end 15 need 5 lookups.
          if (end - first > RECORD_SET_MAX_LOOKUPS - m_lookups) {
            WriteLog("ExpandRecordSet: range %u..%u of set %u asks for too many lookups; skipped.",
                     first, end, id);
            continue;
          }
          for (uint32_t leaf = first; leaf != end && !m_stopped; ++leaf) Expand(leaf, depth + 1);
        }
        break;
      case RECORD_SET_LIST:
        for (int i = 0; i < kIds && !m_stopped; ++i)
          Expand(GetRecordSetWord(record, i), depth + 1);
        break;
      case RECORD_SET_BY_ELEMENT:
        // Only element indices 0..5 select a word, and any other index expands nothing.
        if (m_element >= 0 && m_element < 6) Expand(GetRecordSetWord(record, m_element), depth + 1);
        break;
    }
  }

 public:
  // Used only in the budget log message.
  uint32_t m_root = 0;

 private:
  std::vector<const R*>& m_list;
  const R* (*m_lookup)(int32_t);
  int m_element;
  uint32_t m_path[RECORD_SET_MAX_DEPTH] = {};
  uint32_t m_lookups = 0;
  bool m_reached = false;
  bool m_stopped = false;
};

}  // namespace

template <class R>
bool ExpandRecordSet(std::vector<const R*>& list, uint32_t id, const R* (*lookup)(int32_t),
                     int elementIndex) {
  // list is not cleared, so entries already in it also count when leaves are deduplicated.
  RECORD_SET_EXPANDER<R> expander(list, lookup, elementIndex);
  expander.m_root = id;
  return expander.Run(id);
}

// Explicit instantiations for the three record types used with set expansion.
template bool ExpandRecordSet<BtAction>(std::vector<const BtAction*>&, uint32_t,
                                        const BtAction* (*)(int32_t), int);
template bool ExpandRecordSet<BtAffect>(std::vector<const BtAffect*>&, uint32_t,
                                        const BtAffect* (*)(int32_t), int);
template bool ExpandRecordSet<BtVisual>(std::vector<const BtVisual*>&, uint32_t,
                                        const BtVisual* (*)(int32_t), int);
