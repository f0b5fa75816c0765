// The party as scripts, screens, the save files and the developer commands see it: flat free
// functions over the one PlayerData. Each names a unit by its id (1 to 6), finds the unit
// afresh on every call, acts only on a party member unless its comment says otherwise, and
// answers a fixed failure value for an id without a unit or a unit outside the party. Nothing
// here writes to the log.
//
// Values that come from scripts are checked before they select anything: a vital index other
// than 0 or 1 fails, and stock arithmetic is done in 64 bits and clamped by the stocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/action_records.h"
#include "rules/equipment.h"
#include "rules/player_data.h"

class PLAYER_UNIT;

// A plain snapshot of one unit for the screens and the developer commands.
struct UNIT_INFO {
  int32_t id;
  const char* name;          // the record's name (Shift-JIS), not copied
  int32_t level;
  int32_t experience;
  int32_t nextExperience;    // experience of the next level; the experience itself at 99
  int32_t stateIcon;         // UNIT_STATUS::GetStateIcon
  int32_t baseElement;       // the record's element
  int32_t element;           // the unit's element now
  float vitals[2];
  float maxVitals[2];
  float stats[7];
  float elementAttack[6];
  float elementResist[6];

  UNIT_INFO() {}  // values left unset
  UNIT_INFO(const UNIT_INFO&) = default;
  UNIT_INFO& operator=(const UNIT_INFO&) = default;
};

// The member unit of the id, or null (a missing unit or one outside the party).
PLAYER_UNIT* FindPartyMember(int32_t id);

// ---- life cycle and save data
bool InitializePlayerData();
bool ModifyPlayerDataFor2nd();
bool ClearPlayerData();
// False without reading (and without touching the party) when position or the position it
// holds is null; otherwise reads at most `length` bytes.
bool LoadPlayerData(const uint8_t** position, size_t length);
bool SavePlayerData(std::vector<uint8_t>& out);

// ---- membership, level and recovery
bool IsPartyMember(int32_t id);
// The unit need only exist. True only when the flag changed.
bool SetPartyMember(int32_t id, int32_t flag);
bool RaiseUnitLevel(int32_t id, int32_t level);
// id 0: every member among ids 1 to 503; true when one was restored.
bool RestorePartyUnits(int32_t id);

// ---- snapshot and vitals (vital index 0 HP, 1 MP)
bool GetUnitInfo(int32_t id, UNIT_INFO* out);
bool GetUnitVitals(int32_t id, float out[2]);
bool SetUnitVitals(int32_t id, const float values[2]);
bool IsUnitVitalEmpty(int32_t id, int32_t vital);
bool IsUnitVitalLow(int32_t id, int32_t vital);
bool IsUnitVitalFull(int32_t id, int32_t vital);

// ---- gems, techniques and magic
float GetUnitGemLevel(int32_t id, int32_t gemId);
bool SetUnitGemLevel(int32_t id, int32_t gemId, float level);
float GetUnitMagicCost(int32_t id, int32_t magicId);
bool IsUnitTechniqueAvailable(int32_t id, int32_t techniqueId);
bool IsUnitMagicAvailable(int32_t id, int32_t magicId);
bool CanUnitUseMagic(int32_t id, int32_t magicId);

// ---- equipment and sockets (slot out parameters may be null)
const BtEquip* GetUnitEquipped(int32_t id, int32_t slot);
int32_t GetUnitEquippedId(int32_t id, int32_t slot);
bool EquipUnitById(int32_t id, int32_t equipId, int32_t* slotOut, int32_t* previousIdOut);
bool GetEquipSlotFor(int32_t id, int32_t equipId, int32_t* slotOut, bool requireStock);
bool FindEquippedSlot(int32_t id, int32_t equipId, int32_t* slotOut);
bool GetEquippableList(int32_t id, int32_t slotKind, std::vector<int32_t>* out, bool requireStock);
int32_t GetSocketCount(int32_t id, int32_t slot, int32_t group);
GEM_SOCKET GetSocketInfo(int32_t id, int32_t slot, int32_t group, int32_t index);
bool SetSocketGem(int32_t id, int32_t slot, int32_t group, int32_t index, const GEM_SOCKET& socket,
                  GEM_SOCKET* previous);
bool HasSocketedGem(int32_t id, int32_t slot, int32_t group, const GEM_SOCKET& socket);
// 1 for {gem, 1}, else 0 for {gem, 0}, else -1.
int32_t FindSocketedGem(int32_t id, int32_t slot, int32_t group, int32_t gemId);
// Units 1 to 6 that exist, members or not.
bool AnyUnitHasGem(int32_t gemId, int32_t slot, int32_t group);
bool FindGemUser(int32_t gemId, int32_t slot, int32_t group);

// ---- deploy grid
bool GetDeploy(int32_t out[DEPLOY_ROWS][DEPLOY_COLUMNS]);
bool SetDeploy(const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS]);

// ---- stocks ("with socketed" and "with equipped" count the pieces the members carry)
int32_t GetGemCount(int32_t gemId, int32_t list, int32_t withSocketed);
int32_t CountSocketedGems(const GEM_SOCKET& socket);
bool SetGemCount(int32_t gemId, int32_t list, int32_t count, int32_t withSocketed);
bool AddGemCount(int32_t gemId, int32_t list, int32_t amount);
int32_t GetItemCount(int32_t itemId, int32_t withEquipped);
int32_t CountEquippedItems(int32_t equipId);
bool SetItemCount(int32_t itemId, int32_t count, int32_t withEquipped);
bool AddItemCount(int32_t itemId, int32_t amount);
bool CanUseItemInField(int32_t itemId);

// ---- party-wide ability
enum : int32_t {
  ENCOUNTER_NORMAL = 0,
  ENCOUNTER_FEWER = 1,
  ENCOUNTER_NONE = 2,
  ENCOUNTER_MORE = 3,
};
int32_t GetEncounterModifier();

// A gem's name for a gem list: form 0 the short name, form 1 the long one.
const char* GetGemName(const BtGem* gem, int32_t list);
