// The party: six player units, the 2x3 deploy grid they stand in for battle, the item stock,
// the two gem stocks and the money. There is one, reached through GetPlayerData. A new game
// fills it from the BtPlayer records; a second play-through keeps the units but resets their
// equipment, the stocks and the money; the game reset empties it; save games store it as one
// chunk archive (Save / Load).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/clamped_value.h"
#include "rules/equipment.h"
#include "rules/unit_list.h"

class PLAYER_UNIT;

// Counts of one kind of piece, by id: each count held with a random fraction and read back by
// truncation. Arithmetic is done in 64 bits and clamped, so no count ever wraps.
class STOCK_LIST {
 public:
  STOCK_LIST(int32_t size, int32_t cap) : m_size(size), m_cap(cap) {}

  // The array at its full size, every count 0.
  bool Clear();
  int32_t Get(int64_t id) const;
  // value clamped into [0, cap + extra]; true when the stored count changed, else the flag.
  // An id outside [0, size) answers false.
  bool Set(int64_t id, int64_t value, int64_t extra, bool flag);
  bool Add(int64_t id, int64_t delta, int64_t extra, bool flag);
  int32_t Size() const { return m_size; }
  int32_t Cap() const { return m_cap; }

 private:
  int32_t m_size;
  int32_t m_cap;
  std::vector<float> m_counts;
};

struct DEPLOYCELL {
  int32_t row = -1;
  int32_t column = 0;
  bool IsValid() const { return row >= 0 && row < 2 && column >= 0 && column < 3; }
};

constexpr int32_t DEPLOY_ROWS = 2;
constexpr int32_t DEPLOY_COLUMNS = 3;
constexpr int32_t PARTY_UNIT_COUNT = 6;
constexpr int32_t ITEM_ID_END = 1024;
constexpr int32_t ITEM_STOCK_CAP = 99;
constexpr int32_t GEM_STOCK_CAP = 999;
constexpr int32_t MONEY_MAX = 999999;

// The party's unit registry: owning, and every clear deletes the units.
class PLAYER_UNIT_LIST : public UNIT_LIST {
 public:
  PLAYER_UNIT_LIST() : UNIT_LIST(true) {}
  bool Clear(bool deleteUnits) override;
};

class PlayerData {
 public:
  PlayerData();
  ~PlayerData();
  PlayerData(const PlayerData&) = delete;
  PlayerData& operator=(const PlayerData&) = delete;

  // A new game. The flag is handed on to the resets (every caller passes false).
  bool Initialize(bool flag);
  // A second play-through: equipment, stocks and money reset; levels and gems kept.
  bool ModifyFor2nd();
  // Empties everything and clears the initialised flag (the money's range stays).
  void Clear();
  bool IsInitialized() const { return m_initialized; }

  // Appends the party archive.
  bool Save(std::vector<uint8_t>& out);
  // Reads the party archive at *position, of at most `length` bytes, and moves *position to
  // its end. A null position initialises a new game and answers false. Nothing outside
  // [*position, *position + length) is read. The answer is also the initialised flag.
  bool Load(const uint8_t** position, size_t length);

  // ---- units
  PLAYER_UNIT* GetUnit(int32_t id);
  const PLAYER_UNIT* GetUnitConst(int32_t id) const;
  UNIT_LIST& Units() { return m_units; }
  const UNIT_LIST& Units() const { return m_units; }

  // ---- deploy grid
  DEPLOYCELL FindDeploy(int32_t id) const;
  DEPLOYCELL PlaceInDeploy(int32_t id);
  int32_t MoveInDeploy(int32_t id, DEPLOYCELL target);
  void ClearDeploy();
  bool NormalizeDeploy();
  bool GetDeploy(int32_t out[DEPLOY_ROWS][DEPLOY_COLUMNS]) const;
  bool SetDeploy(const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS]);
  // The id at a valid cell, 0 otherwise.
  int32_t GetDeployAt(DEPLOYCELL cell) const;
  // Removes the id from the grid: its former cell, or (-1, 0).
  DEPLOYCELL RemoveFromDeploy(int32_t id);
  // Empties a valid cell: the id that stood there (0 for an invalid cell).
  int32_t ClearDeployCell(DEPLOYCELL cell);

  // ---- items (ids 0 to 1023, counts 0 to 99)
  int32_t GetItemCount(int32_t id) const;
  bool SetItemCount(int32_t id, int32_t count, bool flag);
  bool AddItemCount(int32_t id, int32_t delta, bool flag);

  // ---- gems (a stock holds at most 999 less the copies socketed in party members)
  int32_t GetGemCount(const GEM_SOCKET& key) const;
  int32_t CountSocketedGems(const GEM_SOCKET& key) const;
  bool SetGemCount(const GEM_SOCKET& key, int32_t count, bool flag);
  bool AddGemCount(const GEM_SOCKET& key, int32_t delta, bool flag);
  // Whether one copy of the gem leaving a socket of a unit (a party member or not) fits into
  // its stock.
  bool CanTakeBackGem(const GEM_SOCKET& key, bool fromPartyMember, int32_t copies) const;

  // ---- money
  int32_t GetMoney() const { return m_money.GetInt(); }
  bool SetMoney(int32_t value, bool flag);
  const CLAMPED_VALUE& GetMoneyValue() const { return m_money; }

 private:
  void SwapFrontCells();
  bool ClearStocks();
  STOCK_LIST* GemStock(const GEM_SOCKET& key);
  const STOCK_LIST* GemStock(const GEM_SOCKET& key) const;
  void ResetMoney();

  bool m_initialized = false;
  PLAYER_UNIT_LIST m_units;
  int32_t m_deploy[DEPLOY_ROWS][DEPLOY_COLUMNS] = {};
  STOCK_LIST m_items{ITEM_ID_END, ITEM_STOCK_CAP};
  STOCK_LIST m_gemList0{GEM_ID_END, GEM_STOCK_CAP};
  STOCK_LIST m_gemList1{GEM_ID_END, GEM_STOCK_CAP};
  STOCK_LIST* m_gemStocks[GEM_LIST_COUNT] = {&m_gemList0, &m_gemList1};
  CLAMPED_VALUE m_money;
};

// The party singleton, made on first use.
PlayerData& GetPlayerData();
