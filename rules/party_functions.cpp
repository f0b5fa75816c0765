/*
 * Flat wrappers over the single PlayerData reached through GetPlayerData(). The unit-facing
 * functions look the unit up afresh on each call, mostly through FindPartyMember, and return a
 * fixed failure value (false, 0, -1, null or the empty socket) when it yields null. Slot indexes,
 * gem ids, gem lists and vital indexes are range-checked here before they reach PLAYER_UNIT or the
 * stocks. The stock functions convert between a stock count alone and the total including pieces
 * that members carry, add in 64 bits and narrow with Clamp32, leaving the final clamp to the
 * stocks.
 */
#include "rules/party_functions.h"

#include <algorithm>
#include <cmath>

#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/player_unit.h"
#include "rules/use_item.h"

namespace {

// Units 1 to 6 are scanned by the gem searches and the encounter modifier; RestorePartyUnits with
// id 0 scans up to 503 instead.
constexpr int32_t kPartyFirst = 1;
constexpr int32_t kPartyLast = 6;
constexpr int32_t kRegistryLast = 503;
// Context values passed to the technique, magic and item checks: availability queries use
// kContextAny, the field-use checks kContextField.
constexpr uint32_t kContextAny = 3;
constexpr uint32_t kContextField = 2;

// Ids outside 1..23 give null without ever calling FindBtGem.
const BtGem* GemInRange(int32_t gemId) { return IsGemId(gemId) ? FindBtGem(gemId) : nullptr; }

// An int64 difference brought back into the 32-bit range (the stocks clamp further).
int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

}  // namespace

// Both conditions are required, so an existing unit whose party flag is off is treated exactly
// like a missing one.
PLAYER_UNIT* FindPartyMember(int32_t id) {
  PLAYER_UNIT* unit = GetPlayerData().GetUnit(id);
  return unit && unit->IsPartyMember() ? unit : nullptr;
}

// A null gem gives an empty string rather than null, so the result can always be printed; any list
// value other than 1 gets the short name.
const char* GetGemName(const BtGem* gem, int32_t list) {
  if (!gem) return "";
  return list == 1 ? gem->name : gem->shortName;
}

// ---------------------------------------------------------------------------------------
// Life cycle

bool InitializePlayerData() { return GetPlayerData().Initialize(false); }
bool ModifyPlayerDataFor2nd() { return GetPlayerData().ModifyFor2nd(); }

// Always succeeds; whatever Clear does is not reported.
bool ClearPlayerData() {
  GetPlayerData().Clear();
  return true;
}

bool LoadPlayerData(const uint8_t** position, size_t length) {
  // No read position (no address, or an address holding none): nothing is called.
  if (!position || !*position) return false;
  return GetPlayerData().Load(position, length);
}

bool SavePlayerData(std::vector<uint8_t>& out) { return GetPlayerData().Save(out); }

// ---------------------------------------------------------------------------------------
// Membership, level and recovery

bool IsPartyMember(int32_t id) { return FindPartyMember(id) != nullptr; }

// Uses GetUnit instead of FindPartyMember so that a unit outside the party can be added; any
// nonzero flag counts as true.
bool SetPartyMember(int32_t id, int32_t flag) {
  PLAYER_UNIT* unit = GetPlayerData().GetUnit(id);
  return unit && unit->SetPartyFlag(flag != 0, false);
}

// Only raises: a unit at level 30 asked for 20 is left alone and the call still returns true.
bool RaiseUnitLevel(int32_t id, int32_t level) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit) return false;
  if (unit->GetLevelInt() < level) unit->SetLevel(level, true, false);
  return true;
}

namespace {

// The maximum vitals are written as the current ones, refilling both HP and MP.
void RestoreVitals(PLAYER_UNIT* unit) {
  const VITALS max(unit->GetMaxVitals());
  unit->SetVitals(max.GetData(), false);
}

}  // namespace

// A nonzero id restores that member alone; id 0 scans ids 1 to 503, skipping non-members, and
// returns false only when none was restored.
bool RestorePartyUnits(int32_t id) {
  if (id != 0) {
    PLAYER_UNIT* unit = FindPartyMember(id);
    if (!unit) return false;
    RestoreVitals(unit);
    return true;
  }
  bool any = false;
  for (int32_t i = kPartyFirst; i <= kRegistryLast; ++i) {
    if (PLAYER_UNIT* unit = FindPartyMember(i)) {
      RestoreVitals(unit);
      any = true;
    }
  }
  return any;
}

// ---------------------------------------------------------------------------------------
// Snapshot and vitals

bool GetUnitInfo(int32_t id, UNIT_INFO* out) {
  // The constructor leaves every field unset, so the failure branch fills each one by hand; the
  // snapshot is copied out even on failure, with state icon 2.
  UNIT_INFO info;
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit) {
    info.id = 0;
    info.name = "";
    info.level = info.experience = info.nextExperience = 0;
    info.stateIcon = 2;
    info.baseElement = info.element = 0;
    std::fill(std::begin(info.vitals), std::end(info.vitals), 0.0f);
    std::fill(std::begin(info.maxVitals), std::end(info.maxVitals), 0.0f);
    std::fill(std::begin(info.stats), std::end(info.stats), 0.0f);
    std::fill(std::begin(info.elementAttack), std::end(info.elementAttack), 0.0f);
    std::fill(std::begin(info.elementResist), std::end(info.elementResist), 0.0f);
    if (out) *out = info;
    return false;
  }
  const STAT_BUNDLE& stats = unit->GetEffectiveStats();
  info.id = unit->GetId();
  info.name = unit->GetName();
  info.level = unit->GetLevelInt();
  info.experience = unit->GetExperienceInt();
  // Below the cap this is the next level's threshold (level 10 gives ExpForLevel(11)); at the cap
  // it equals the current experience, so the remaining gap reads 0.
  info.nextExperience = info.level < UNIT_LEVEL_MAX ? ExpForLevel(info.level + 1) : info.experience;
  info.stateIcon = unit->GetStateIcon();
  // The record's element is kept beside the unit's current one so that a change of element can be
  // seen.
  info.baseElement = unit->GetRecord() ? unit->GetRecord()->element : 0;
  info.element = unit->GetElement();
  const VITALS& current = unit->GetVitals();
  // Current vitals come from the unit, while their maximums come from the effective stat bundle,
  // like the seven stats and the six element values below.
  for (int i = 0; i < 2; ++i) {
    info.vitals[i] = current.Get(i);
    info.maxVitals[i] = stats.GetVitals().Get(i);
  }
  for (int i = 0; i < 7; ++i) info.stats[i] = stats.GetStats().Get(i);
  for (int i = 0; i < 6; ++i) {
    info.elementAttack[i] = stats.GetElementAttack().Get(i);
    info.elementResist[i] = stats.GetElementResist().Get(i);
  }
  if (out) *out = info;
  return true;
}

// On failure both outputs are zeroed, so a caller that ignores the result reads 0 HP and 0 MP.
bool GetUnitVitals(int32_t id, float out[2]) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit) {
    if (out) out[0] = out[1] = 0.0f;
    return false;
  }
  const VITALS& v = unit->GetVitals();
  if (out) {
    out[0] = v.GetHp();
    out[1] = v.GetMp();
  }
  return true;
}

bool SetUnitVitals(int32_t id, const float values[2]) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !values) return false;
  unit->SetVitals(values, false);
  return true;
}

// The check is made after SaturatingToInt, so any current value that converts below 1 counts as
// empty.
bool IsUnitVitalEmpty(int32_t id, int32_t vital) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !IsVitalIndex(vital)) return false;
  return SaturatingToInt(unit->GetVitalAt(vital).current) < 1;
}

bool IsUnitVitalLow(int32_t id, int32_t vital) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !IsVitalIndex(vital)) return false;
  const UNIT_STATUS::VITAL_PAIR v = unit->GetVitalAt(vital);
  const int32_t current = SaturatingToInt(v.current);
  const int32_t maximum = SaturatingToInt(v.maximum);
  // Divided in single precision, so that 20 of 100 is exactly the limit and not below it;
  // 0 / 0 is not a number and x / 0 infinite, neither of them below.
  if (maximum < 1) return false;
  // With 19 of 100 the ratio is 0.19, so the vital is low; with 20 of 100 it is 0.2 and it is not.
  const float ratio = (float)current / (float)maximum;
  return std::isfinite(ratio) && ratio < 0.2f;
}

// Compared after integer conversion, so a vital whose maximum is 0 reads as full even when its
// current value is 0.
bool IsUnitVitalFull(int32_t id, int32_t vital) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !IsVitalIndex(vital)) return false;
  const UNIT_STATUS::VITAL_PAIR v = unit->GetVitalAt(vital);
  return SaturatingToInt(v.current) >= SaturatingToInt(v.maximum);
}

// ---------------------------------------------------------------------------------------
// Gems, techniques and magic

float GetUnitGemLevel(int32_t id, int32_t gemId) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const BtGem* gem = GemInRange(gemId);
  return unit && gem ? unit->GetGemLevels().GetValue(gem) : 0.0f;
}

// A gem id outside 1..23 fails before SetValue, which applies its own clamping and refusal; its
// result is returned.
bool SetUnitGemLevel(int32_t id, int32_t gemId, float level) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const BtGem* gem = GemInRange(gemId);
  return unit && gem && unit->GetGemLevels().SetValue(gem, level, false);
}

float GetUnitMagicCost(int32_t id, int32_t magicId) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const BtMagic* magic = FindBtMagic(magicId);
  return unit && magic ? unit->GetMagicCost(magic, false) : 0.0f;
}

bool IsUnitTechniqueAvailable(int32_t id, int32_t techniqueId) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const BtTechnique* technique = FindBtTechnique(techniqueId);
  return unit && technique && unit->IsTechniqueAvailable(technique, kContextAny);
}

// Availability asks IsMagicInContext in any context, whereas CanUnitUseMagic below asks
// CanUseMagic for the field.
bool IsUnitMagicAvailable(int32_t id, int32_t magicId) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const BtMagic* magic = FindBtMagic(magicId);
  return unit && magic && unit->IsMagicInContext(magic, kContextAny, nullptr);
}

bool CanUnitUseMagic(int32_t id, int32_t magicId) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const BtMagic* magic = FindBtMagic(magicId);
  return unit && magic && unit->CanUseMagic(magic, kContextField, nullptr);
}

// ---------------------------------------------------------------------------------------
// Equipment and sockets

const BtEquip* GetUnitEquipped(int32_t id, int32_t slot) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  return unit ? unit->GetEquippedRecord(slot) : nullptr;
}

// 0 covers both a missing member and an empty slot.
int32_t GetUnitEquippedId(int32_t id, int32_t slot) {
  const BtEquip* record = GetUnitEquipped(id, slot);
  return record ? record->head.id : 0;
}

// Outputs are reset first, so every failure leaves slot -1 and previous id 0.
bool EquipUnitById(int32_t id, int32_t equipId, int32_t* slotOut, int32_t* previousIdOut) {
  if (slotOut) *slotOut = -1;
  if (previousIdOut) *previousIdOut = 0;
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit) return false;
  // With the stock required, this yields the slot kind that would take the article, or a negative
  // value when none can.
  const int32_t kind = unit->GetEquipSlotForId(equipId, true);
  if (kind < 0) return false;
  // The article already worn stays where it is: nothing moves.
  const BtEquip* worn = unit->GetEquippedRecord(kind);
  // Re-equipping the worn article reports its own id as the previous one and moves nothing in the
  // stocks.
  if (worn && worn->head.id == equipId) {
    if (slotOut) *slotOut = kind;
    if (previousIdOut) *previousIdOut = equipId;
    return true;
  }
  const BtEquip* previous = nullptr;
  // EquipById returns the slot actually used and reports the article it displaced, or null for an
  // empty slot.
  const int32_t slot = unit->EquipById(equipId, &previous);
  if (slot < 0) return false;
  if (slotOut) *slotOut = slot;
  if (previousIdOut) *previousIdOut = previous ? previous->head.id : 0;
  return true;
}

bool GetEquipSlotFor(int32_t id, int32_t equipId, int32_t* slotOut, bool requireStock) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const int32_t slot = unit ? unit->GetEquipSlotForId(equipId, requireStock) : -1;
  if (slotOut) *slotOut = slot;
  return slot >= 0;
}

bool FindEquippedSlot(int32_t id, int32_t equipId, int32_t* slotOut) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  const int32_t slot = unit ? unit->FindEquippedSlot(equipId) : -1;
  if (slotOut) *slotOut = slot;
  return slot >= 0;
}

// The list is cleared before the member check, and a null list still returns true for a member.
bool GetEquippableList(int32_t id, int32_t slotKind, std::vector<int32_t>* out, bool requireStock) {
  if (out) out->clear();
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit) return false;
  std::vector<const BtEquip*> records;
  unit->ListEquipable(slotKind, records, requireStock);
  if (out)
    for (const BtEquip* r : records) out->push_back(r->head.id);
  return true;
}

// The slot is checked here; the group value is passed on unchecked.
int32_t GetSocketCount(int32_t id, int32_t slot, int32_t group) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  return unit && IsEquipSlot(slot) ? unit->GetSocketCount(slot, group) : 0;
}

GEM_SOCKET GetSocketInfo(int32_t id, int32_t slot, int32_t group, int32_t index) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !IsEquipSlot(slot)) return EmptyGemSocket();
  return unit->GetSocket(slot, index, group);
}

// The previous socket is reset to empty, so a failure reports nothing displaced.
bool SetSocketGem(int32_t id, int32_t slot, int32_t group, int32_t index, const GEM_SOCKET& socket,
                  GEM_SOCKET* previous) {
  if (previous) *previous = EmptyGemSocket();
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !IsEquipSlot(slot)) return false;
  return unit->PutGem(socket, slot, index, group, previous);
}

bool HasSocketedGem(int32_t id, int32_t slot, int32_t group, const GEM_SOCKET& socket) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  return unit && unit->HasSocket(socket, slot, group);
}

int32_t FindSocketedGem(int32_t id, int32_t slot, int32_t group, int32_t gemId) {
  PLAYER_UNIT* unit = FindPartyMember(id);
  if (!unit || !IsGemId(gemId)) return -1;
  return unit->FindGemState(gemId, slot, group);
}

// Searches every existing unit 1 to 6, members or not, in either gem list; the first hit answers
// true.
bool AnyUnitHasGem(int32_t gemId, int32_t slot, int32_t group) {
  if (!IsGemId(gemId)) return false;
  for (int32_t i = kPartyFirst; i <= kPartyLast; ++i) {
    PLAYER_UNIT* unit = GetPlayerData().GetUnit(i);
    if (unit && unit->FindGemState(gemId, slot, group) != -1) return true;
  }
  return false;
}

// First pass: if any existing unit 1 to 6 already holds the gem in list 1, the answer is false
// before anything is used.
bool FindGemUser(int32_t gemId, int32_t slot, int32_t group) {
  const GEM_SOCKET permanent((uint32_t)gemId, 1);
  for (int32_t i = kPartyFirst; i <= kPartyLast; ++i) {
    PLAYER_UNIT* unit = GetPlayerData().GetUnit(i);
    if (unit && unit->HasSocket(permanent, slot, group)) return false;
  }
  // Second pass covers members only and stops at the first UseGem that succeeds with a valid slot
  // kind, so at most one unit uses the gem.
  for (int32_t i = kPartyFirst; i <= kPartyLast; ++i) {
    PLAYER_UNIT* unit = FindPartyMember(i);
    if (!unit) continue;
    int32_t kind = -1;
    if (unit->UseGem(gemId, slot, group, &kind) && IsEquipSlot(kind)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Deploy grid

bool GetDeploy(int32_t out[DEPLOY_ROWS][DEPLOY_COLUMNS]) { return GetPlayerData().GetDeploy(out); }
bool SetDeploy(const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS]) { return GetPlayerData().SetDeploy(grid); }

// ---------------------------------------------------------------------------------------
// Stocks

int32_t CountSocketedGems(const GEM_SOCKET& socket) {
  // Sums across the whole unit registry, skipping units that are not PLAYER_UNIT or not in the
  // party.
  int64_t n = 0;
  for (UNIT_STATUS* u : GetPlayerData().Units()) {
    PLAYER_UNIT* unit = dynamic_cast<PLAYER_UNIT*>(u);
    if (unit && unit->IsPartyMember()) n += unit->CountSocketedGem(socket, -1, -1);
  }
  return Clamp32(n);
}

// For example, 3 in stock and 2 socketed gives 5 with socketed counting on and 3 without.
int32_t GetGemCount(int32_t gemId, int32_t list, int32_t withSocketed) {
  if (!IsGemId(gemId) || list < 0 || list >= GEM_LIST_COUNT) return 0;
  const GEM_SOCKET key((uint32_t)gemId, (uint32_t)list);
  int64_t n = GetPlayerData().GetGemCount(key);
  if (withSocketed) n += CountSocketedGems(key);
  return Clamp32(n);
}

bool SetGemCount(int32_t gemId, int32_t list, int32_t count, int32_t withSocketed) {
  if (!IsGemId(gemId) || list < 0 || list >= GEM_LIST_COUNT) return false;
  const GEM_SOCKET key((uint32_t)gemId, (uint32_t)list);
  int64_t n = count;
  // The count is taken as the total, so asking for 5 with 2 socketed leaves 3 in stock; asking for
  // 1 hands -1 to SetGemCount to clamp.
  if (withSocketed) n -= CountSocketedGems(key);
  GetPlayerData().SetGemCount(key, Clamp32(n), false);
  return true;
}

// Only an invalid id or list fails; the stock's own handling of the amount is not reported.
bool AddGemCount(int32_t gemId, int32_t list, int32_t amount) {
  if (!IsGemId(gemId) || list < 0 || list >= GEM_LIST_COUNT) return false;
  GetPlayerData().AddGemCount(GEM_SOCKET((uint32_t)gemId, (uint32_t)list), amount, false);
  return true;
}

// Same pattern as CountSocketedGems, counting worn articles of the id across the registry.
int32_t CountEquippedItems(int32_t equipId) {
  int64_t n = 0;
  for (UNIT_STATUS* u : GetPlayerData().Units()) {
    PLAYER_UNIT* unit = dynamic_cast<PLAYER_UNIT*>(u);
    if (unit && unit->IsPartyMember()) n += unit->CountEquipped(equipId);
  }
  return Clamp32(n);
}

int32_t GetItemCount(int32_t itemId, int32_t withEquipped) {
  int64_t n = GetPlayerData().GetItemCount(itemId);
  if (withEquipped) n += CountEquippedItems(itemId);
  return Clamp32(n);
}

// Like SetGemCount: asking for 4 with 1 equipped leaves 3 in stock.
bool SetItemCount(int32_t itemId, int32_t count, int32_t withEquipped) {
  int64_t n = count;
  if (withEquipped) n -= CountEquippedItems(itemId);
  GetPlayerData().SetItemCount(itemId, Clamp32(n), false);
  return true;
}

bool AddItemCount(int32_t itemId, int32_t amount) {
  GetPlayerData().AddItemCount(itemId, amount, false);
  return true;
}

// Uses the field context, passing 0 as the last argument.
bool CanUseItemInField(int32_t itemId) { return CanUseItem(GetPlayerData(), FindBtItem(itemId), kContextField, 0); }

// ---------------------------------------------------------------------------------------
// Party-wide ability

int32_t GetEncounterModifier() {
  // Ability parameter 1 on any member ends the scan with ENCOUNTER_NONE; 0 counts one down and 2
  // one up, so one 0 and two 2s give +1, ENCOUNTER_MORE.
  int32_t sum = 0;
  for (int32_t i = kPartyFirst; i <= kPartyLast; ++i) {
    PLAYER_UNIT* unit = FindPartyMember(i);
    if (!unit) continue;
    const CONDITION_LIST* list = unit->GetConditions(CONDITION_ENCOUNTER);
    if (!list) continue;
    for (const CONDITION_ENTRY& e : *list) {
      if (!e.ability) continue;
      switch (AbilityParameter(e.ability)) {
        case 0: --sum; break;
        case 1: return ENCOUNTER_NONE;
        case 2: ++sum; break;
        default: break;
      }
    }
  }
  if (sum == 0) return ENCOUNTER_NORMAL;
  return sum < 0 ? ENCOUNTER_FEWER : ENCOUNTER_MORE;
}
