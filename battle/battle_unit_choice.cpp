// The battle unit's action choice: which of its candidate actions it may use now, and the
// weighted random draw among them.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "engine/random.h"
#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/unit_status.h"

namespace {

// Usage flags of an action (its reaction flag word): what battle-wide conditions and unit
// conditions bar.
constexpr uint32_t kUsageFlagA = 0x1;
constexpr uint32_t kUsageFlagB = 0x2;
// Status bits (condition kinds 3 and 7).
constexpr uint32_t kStatusNoUsageB = 0x08;
constexpr uint32_t kStatusNoUsageA = 0x80;
// Battle-wide condition slots that bar the usage flags.
constexpr int32_t kGlobalSlotA = 1;
constexpr int32_t kGlobalSlotB = 2;

// The rank of the table a record lies in; unknown records after them.
template <class T>
bool InTable(BT_TABLE<T>& table, const BtActionHead* record) {
  const T* first = table.Begin();
  const T* last = table.End();
  const void* p = record;
  return first && p >= (const void*)first && p < (const void*)last;
}

int32_t TableRank(const BtActionHead* record) {
  if (InTable(GetBtActionTable(), record)) return 0;
  if (InTable(GetBtEquipTable(), record)) return 1;
  if (InTable(GetBtMagicTable(), record)) return 2;
  if (InTable(GetBtTechniqueTable(), record)) return 3;
  if (InTable(GetBtItemTable(), record)) return 4;
  return 5;
}

}  // namespace

void SortCandidates(ACTION_CANDIDATES& candidates) {
  struct Keyed {
    int32_t rank;
    int32_t id;
    const BtActionHead* record;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(candidates.size());
  for (const BtActionHead* r : candidates) keyed.push_back({r ? TableRank(r) : -1, r ? r->id : 0, r});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.id < b.id;
  });
  candidates.clear();
  for (const Keyed& k : keyed)
    if (std::find(candidates.begin(), candidates.end(), k.record) == candidates.end()) candidates.push_back(k.record);
}

bool BATTLEUNIT::CanUseAction(const BtActionHead* action) {
  if (!action) return false;
  const uint32_t status = status_ ? status_->GetStatusBits() : 0u;
  BTLGLOBALCONDITIONS& global = GetBattle()->GetGlobalConditions();
  if (action->reactionFlags & kUsageFlagA) {
    if ((status & kStatusNoUsageA) || global.IsSet(kGlobalSlotA)) return false;
  }
  if (!(action->reactionFlags & kUsageFlagB)) return true;
  if (global.IsSet(kGlobalSlotB) && !(action->actionFlags & ACTION_FLAG_FIELD_EFFECT2_OK)) return false;
  const bool enemy = status_ && status_->IsEnemy();
  return !enemy || !(status & kStatusNoUsageB);
}

bool BATTLEUNIT::PruneCandidates(ACTION_CANDIDATES& candidates) {
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [this](const BtActionHead* a) { return !CanUseAction(a); }),
                   candidates.end());
  return !candidates.empty();
}

const BtActionHead* BATTLEUNIT::ChooseAction(const ACTION_CANDIDATES& candidates) {
  const int32_t n = (int32_t)candidates.size();
  if (n == 0) return nullptr;
  if (n == 1) return candidates[0];
  ACTION_CANDIDATES shuffled(candidates);
  for (int32_t i = 1; i < n; ++i) std::swap(shuffled[(size_t)i], shuffled[(size_t)RandomInt(i + 1)]);
  // Summed wide: weights come from data.
  int64_t total = 0;
  for (const BtActionHead* a : shuffled) total += a ? a->weight : 0;
  int64_t r = RandomInt((int32_t)std::min<int64_t>(total, INT32_MAX));
  for (const BtActionHead* a : shuffled) {
    const int32_t weight = a ? a->weight : 0;
    if (weight == 0) continue;
    if (r < weight) return a;
    r -= weight;
  }
  return shuffled[(size_t)RandomInt(n)];
}

const BtActionHead* BATTLEUNIT::ChooseCommand() {
  ACTION_CANDIDATES candidates;
  return GetCandidates(candidates) ? ChooseAction(candidates) : nullptr;
}
