// One member of the party: a unit status with experience, a party flag, three equipment slots
// and its gem levels. It turns the gems in fixed sockets into abilities (lists per condition
// kind, rebuilt when a gem level or a slot changes), decides which techniques and magics it
// may use and what a magic costs, and sums its articles and abilities into the equipment
// bundle.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/chunk_archive.h"
#include "rules/equipment.h"
#include "rules/stat_bundle.h"
#include "rules/unit_records.h"
#include "rules/unit_status.h"

class PlayerData;

// Limits of every player unit: HP 0..9999, MP 0..999, stats 0..999, element values -300..300.
const STAT_VALUES& PlayerStatLowerLimits();
const STAT_VALUES& PlayerStatUpperLimits();

// Debug switches: byte 0 items without stock, byte 1 techniques without level and MP, byte 2
// magic without gem level, socket and MP; bytes 3 and 4 unused. All 0 at first use.
struct DEBUG_PLAYER_FLAGS {
  uint8_t flags[5] = {};
  bool FreeItems() const { return flags[0] != 0; }
  bool FreeTechniques() const { return flags[1] != 0; }
  bool FreeMagic() const { return flags[2] != 0; }
};
DEBUG_PLAYER_FLAGS& GetDebugPlayerFlags();

// Chunk ids of a party archive and of a unit archive.
constexpr uint32_t CHUNK_PARTY_MONEY = 0x01010000;
constexpr uint32_t CHUNK_PARTY_ITEMS = 0x02010000;
constexpr uint32_t CHUNK_PARTY_GEMS = 0x03010000;
constexpr uint32_t CHUNK_PARTY_DEPLOY = 0x04010000;
constexpr uint32_t CHUNK_PARTY_UNIT = 0x05010000;  // + record id
constexpr uint32_t CHUNK_UNIT_HEAD = 0x11010000;
constexpr uint32_t CHUNK_UNIT_EQUIPMENT = 0x12010000;
// CHUNK_UNIT_SOCKETS (0x13010000) + slot: equipment.h
constexpr uint32_t CHUNK_UNIT_GEM_LEVELS = 0x14010000;
constexpr uint32_t CHUNK_UNIT_BASE = 0x15010000;
constexpr uint32_t CHUNK_UNIT_BONUS = 0x16010000;
constexpr uint32_t CHUNK_UNIT_VITALS = 0x17010000;

class PLAYER_UNIT : public UNIT_STATUS {
 public:
  // party: the stocks equipment and gems move to and from (not owned).
  PLAYER_UNIT(PlayerData* party, const BtPlayer* record);
  ~PLAYER_UNIT() override;

  // ---- overrides (slot order of UNIT_STATUS)
  bool SetLevel(int32_t level, bool withGrowth, bool flag) override;
  bool GrowSocketedGems(int32_t amount) override;
  bool IsPartyMember() const override { return m_partyFlag != 0; }
  int32_t GetSide() const override { return 0; }
  int32_t GetVisualId() const override;
  int32_t GetElement() const override;
  int32_t GetSecondElement() const override { return GetElement(); }
  const CONDITION_LIST* GetConditions(int32_t kind) override;
  bool UseGem(int32_t gemId, int32_t slot, int32_t group, int32_t* outSlot) override;
  bool ApplyRevive(float* outHp) override;
  bool RecomputeEquipStats() override;
  int32_t GetEquipNumber() const override;

  // ---- set-up from the record: the new-game state
  bool InitFromRecord(bool flag);

  PlayerData* GetParty() const { return m_party; }
  const BtPlayer* GetPlayerRecord() const { return m_player; }
  GEM_LEVELS& GetGemLevels() { return m_gemLevels; }
  const GEM_LEVELS& GetGemLevels() const { return m_gemLevels; }
  EQUIPMENT* GetEquipment(int32_t slot) { return IsEquipSlot(slot) ? m_slots[slot] : nullptr; }
  const EQUIPMENT* GetEquipment(int32_t slot) const { return IsEquipSlot(slot) ? m_slots[slot] : nullptr; }

  // ---- experience and level
  int32_t GetExperienceInt() const { return m_experience.GetInt(); }
  // total (not below 0) and the level it gives.
  bool SetExp(int32_t total, bool withGrowth, bool flag);
  // The battle's reward: SetExp (total, with growth, false).
  bool AddExp(int32_t total) { return SetExp(total, true, false); }
  bool SetPartyFlag(bool member, bool flag);
  // The unit's level of gem id (0 for an unknown gem).
  int32_t GetGemLevel(int32_t gemId) const;

  // ---- techniques and magic (context: 1 battle, 2 outside battle)
  bool IsTechniqueAvailable(const BtTechnique* technique, uint32_t context) const;
  bool CanUseTechnique(const BtTechnique* technique, uint32_t context);
  bool IsMagicInContext(const BtMagic* magic, uint32_t context, const BtGem* gem) const;
  bool IsMagicAvailable(const BtMagic* magic, uint32_t context, const BtGem* gemHint) const;
  bool CanUseMagic(const BtMagic* magic, uint32_t context, const BtGem* gemHint);
  // The MP cost after the kind-8 abilities: at least 1 unless the record's cost is 0.
  float GetMagicCost(const BtMagic* magic, bool useGems);

  // ---- equipment (slot arguments outside 0..2 give -1, null, 0 or false)
  const BtEquip* FindEquipRecord(int32_t id) const;
  int32_t GetEquipSlotForId(int32_t id, bool checkStock) const;
  int32_t GetEquipSlotForRecord(const BtEquip* record, bool checkStock) const;
  bool ListEquipable(int32_t slotKind, std::vector<const BtEquip*>& out, bool checkStock) const;
  const BtEquip* GetEquippedRecord(int32_t slot) const;
  int32_t FindEquippedSlot(int32_t id) const;
  int32_t CountEquipped(int32_t id) const;
  // The slot kind it went to, or -1; the article that was there goes to previous.
  int32_t EquipById(int32_t id, const BtEquip** previous);
  const BtEquip* UnequipSlot(int32_t slot);
  int32_t UnequipById(int32_t id);

  // ---- sockets (slot -1: over slots 0, 1, 2)
  int32_t GetSocketCount(int32_t slot, int32_t group) const;
  const GEM_SOCKET& GetSocket(int32_t slot, int32_t index, int32_t group) const;
  bool PutGem(const GEM_SOCKET& socket, int32_t slot, int32_t index, int32_t group, GEM_SOCKET* previous);
  bool RemoveGem(GEM_SOCKET* removed, int32_t slot, int32_t index, int32_t group);
  bool HasSocket(const GEM_SOCKET& socket, int32_t slot, int32_t group) const;
  int32_t FindGemState(int32_t gemId, int32_t slot, int32_t group) const;
  int32_t CountSocketedGem(const GEM_SOCKET& socket, int32_t slot, int32_t group) const;
  int32_t CountGemId(int32_t gemId, int32_t slot, int32_t group) const;
  bool TakeSocketedGem(const GEM_SOCKET& socket, int32_t slot, int32_t group);
  bool TakeGem(int32_t gemId, int32_t slot, int32_t group);
  // One copy used up: from the stock when it holds one, else out of a socket.
  bool ConsumeGem(const GEM_SOCKET& socket, int32_t slot, int32_t group, int32_t* outSlot);

  // ---- save data
  // Writes the unit archive; answers its chunk id (CHUNK_PARTY_UNIT + record id), 0 on failure.
  uint32_t SaveToArchive(std::vector<uint8_t>& out);
  // Restores the unit from its chunk of the party archive over its new-game state. False when
  // anything was missing or refused (what was missing keeps the new-game state).
  bool LoadFromArchive(const CHUNK_READER& party);

 private:
  bool LoadUnitChunks(const CHUNK_READER& unit);
  void ClampExperience();
  bool TakeSocketedGemInSlot(const GEM_SOCKET& socket, int32_t slot, int32_t group);
  bool ConsumeGemInSlot(const GEM_SOCKET& socket, int32_t slot, int32_t group);

  GEM_LEVELS m_gemLevels;
  PlayerData* m_party;
  const BtPlayer* m_player;
  EncodedDouble m_experience;
  uint8_t m_partyFlag = 0;
  EQUIPMENT m_equipment[EQUIP_SLOT_COUNT];
  EQUIPMENT* m_slots[EQUIP_SLOT_COUNT];
  uint32_t m_stampGemLevels = 0;
  uint32_t m_stampEquipment[EQUIP_SLOT_COUNT] = {};
  CONDITION_LIST m_conditions[CONDITION_KIND_COUNT];
};
