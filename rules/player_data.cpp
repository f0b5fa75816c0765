/*
 * Keeps the party state behind the one PlayerData that GetPlayerData returns. That state is an
 * owning unit list, a 2x3 grid of unit ids where 0 marks an empty cell, one item stock and two gem
 * stocks (all STOCK_LIST) and a money value. Initialize builds one PLAYER_UNIT for each BtPlayer
 * record with id 1 to 6 and succeeds only when all six register; it then rebuilds the grid through
 * NormalizeDeploy and swaps cells (0,1) and (0,2). ModifyFor2nd keeps the units, strips their
 * equipment, empties the stocks and money, and re-equips each unit's initial articles. A gem
 * stock's count is capped at 999 less the copies socketed in party members.
 */
#include "rules/player_data.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"
#include "engine/math_util.h"
#include "rules/bt_table.h"
#include "rules/player_unit.h"

namespace {

// Placement tries the columns in this order.
constexpr int32_t kColumnOrder[DEPLOY_COLUMNS] = {1, 0, 2};

}  // namespace

// ---------------------------------------------------------------------------------------

bool STOCK_LIST::Clear() {
  // Resizes to m_size entries (a negative size gives none) and zeroes every count.
  m_counts.assign((size_t)std::max(m_size, 0), 0.0f);
  return true;
}

int32_t STOCK_LIST::Get(int64_t id) const {
  // Ids outside the array read as 0, which also covers a stock whose vector was never sized, since
  // it starts empty.
  if (id < 0 || id >= (int64_t)m_counts.size()) return 0;
  // Truncates the stored float, so a stored 5.37 reads as 5.
  return FloatToInt(m_counts[(size_t)id]);
}

bool STOCK_LIST::Set(int64_t id, int64_t value, int64_t extra, bool flag) {
  // The bound is m_size, not the vector's length, so a write to an unsized stock still passes and
  // is sized just below.
  if (id < 0 || id >= (int64_t)m_size) return false;
  // Sizes the array lazily; this zeroes every other count too, which happens only while the array
  // is not yet at its size.
  if (m_counts.size() != (size_t)m_size) Clear();
  // The upper bound is cap plus extra, never below 0. With cap 999 and extra -10, the range is [0,
  // 989], so a request of 1000 stores 989 and a request of -3 stores 0.
  const int64_t hi = std::max<int64_t>((int64_t)m_cap + extra, 0);
  const int32_t v = (int32_t)std::clamp<int64_t>(value, 0, hi);
  float& stored = m_counts[(size_t)id];
  // An unchanged count keeps its stored fraction and answers the caller's flag instead of true.
  if (FloatToInt(stored) == v) return flag;
  // Stores v with a random fraction added; Get truncates it back to v.
  stored = AddRandomFractionFloat(v);
  return true;
}

bool STOCK_LIST::Add(int64_t id, int64_t delta, int64_t extra, bool flag) {
  if (id < 0 || id >= (int64_t)m_size) return false;
  // Adds in 64 bits to the current whole count so a large delta cannot wrap, and Set clamps the
  // sum: count 98, cap 99 and delta 5 give 99.
  return Set(id, (int64_t)Get(id) + delta, extra, flag);
}

// ---------------------------------------------------------------------------------------

bool PLAYER_UNIT_LIST::Clear(bool) { return ClearEntries(true); }

PlayerData::PlayerData() {
  // Before a new game or a load, the money may hold any int32 value; ResetMoney later narrows it
  // to [0, MONEY_MAX].
  m_money.SetRange(-2147483648.0, 2147483647.0);
  m_money.Set(0.0);
  // Sizes and zeroes all three stocks so they can be read before any Initialize.
  ClearStocks();
}

PlayerData::~PlayerData() { Clear(); }

PlayerData& GetPlayerData() {
  // A function-local static, built on the first call and destroyed at program exit, which runs
  // Clear.
  static PlayerData party;
  return party;
}

void PlayerData::ResetMoney() {
  // Limits the money to [0, MONEY_MAX] before zeroing it.
  m_money.SetRange(0.0, (double)MONEY_MAX);
  m_money.Set(0.0);
}

bool PlayerData::ClearStocks() {
  bool ok = m_items.Clear();
  // Each Clear is evaluated before the && with the running result, so all three stocks are cleared
  // even when an earlier one fails.
  ok = m_gemList0.Clear() && ok;
  ok = m_gemList1.Clear() && ok;
  return ok;
}

void PlayerData::Clear() {
  // Deletes the units first, then empties the grid and stocks; the money is zeroed but keeps
  // whatever range it had.
  m_units.Clear(true);
  ClearDeploy();
  ClearStocks();
  m_money.Set(0.0);
  m_initialized = false;
}

// Exchanges the ids in row 0, columns 1 and 2; Initialize, ModifyFor2nd and a load without a saved
// grid call it after NormalizeDeploy.
void PlayerData::SwapFrontCells() { std::swap(m_deploy[0][1], m_deploy[0][2]); }

bool PlayerData::Initialize(bool flag) {
  static const char* const kWhere = "PlayerData::Initialize";
  // Cleared first so that a failure at any later step leaves the party reported uninitialised.
  m_initialized = false;
  ResetMoney();
  // A stock that cannot be cleared abandons the new game: Clear deletes whatever exists and the
  // call fails.
  if (!ClearStocks()) {
    Clear();
    WriteLog("%s Initialization went wrong.", kWhere);
    WriteLog("%s", "");
    return false;
  }
  // Resets the unit list, then builds units for ids 1 to 6; a missing record is only logged, but
  // it later makes the count check fail.
  m_units.Reset();
  for (int32_t id = 1; id <= PARTY_UNIT_COUNT; ++id) {
    const BtPlayer* record = FindBtPlayer(id);
    if (!record) {
      WriteLog("%s There is no unit information. (%d)", kWhere, id);
      continue;
    }
    PLAYER_UNIT* unit = nullptr;
    try {
      // A unit that fails to initialise or register is deleted here, because the list owns only
      // what Add accepted.
      unit = new PLAYER_UNIT(this, record);
      if (!unit->InitFromRecord(flag)) {
        delete unit;
        WriteLog("%s A unit has not been created. (%s) [%s]", kWhere, record->head.name, "not initialized");
        continue;
      }
      if (!m_units.Add(unit)) {
        delete unit;
        WriteLog("%s A unit has not been created. (%s) [%s]", kWhere, record->head.name, "not registered");
        continue;
      }
    } catch (...) {
      // An exception after a successful Add leaves the unit owned by the list, so it is deleted
      // only when unregistered; if new threw, unit is null and the delete does nothing.
      if (m_units.IndexOf(unit) < 0) delete unit;
      WriteLog("%s A unit has not been created. (%s) [%s]", kWhere, record->head.name, "unknown exception");
    }
  }
  // Succeeds only with all six units; the grid is rebuilt from empty, so each unit is placed by
  // its record's preferred row.
  if (m_units.Size() >= PARTY_UNIT_COUNT) {
    ClearDeploy();
    NormalizeDeploy();
    SwapFrontCells();
    m_initialized = true;
    return true;
  }
  // With fewer than six units, everything is cleared again and the party stays uninitialised.
  Clear();
  WriteLog("%s Initialization went wrong.", kWhere);
  WriteLog("%s", "");
  return false;
}

bool PlayerData::ModifyFor2nd() {
  static const char* const kWhere = "PlayerData::ModifyFor2nd";
  // A party that was never initialised first gets a new game, and the second play-through is
  // abandoned if that fails.
  if (!m_initialized) {
    WriteLog("%s", "");
    WriteLog("%s Error player data not initialize.", kWhere);
    if (!Initialize(false)) return false;
  }
  for (int32_t i = 0; i < m_units.Size(); ++i) {
    PLAYER_UNIT* unit = static_cast<PLAYER_UNIT*>(m_units.GetAt(i));
    // The stocks are emptied next, so a full stock must not keep an article on.
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) unit->GetEquipment(s)->UnequipUnchecked(false);
  }
  ResetMoney();
  if (!ClearStocks()) {
    WriteLog("%s Modify for 2nd went wrong.", kWhere);
    WriteLog("%s", "");
    // When the stocks cannot be cleared, the party falls back to a fresh new game, which also
    // discards the levels kept so far, and the call answers false.
    Initialize(false);
    return false;
  }
  for (int32_t i = 0; i < m_units.Size(); ++i) {
    PLAYER_UNIT* unit = static_cast<PLAYER_UNIT*>(m_units.GetAt(i));
    const BtPlayer* record = unit->GetPlayerRecord();
    if (!record) continue;
    for (int32_t s = 0; s < EQUIP_SLOT_COUNT; ++s) {
      // A zero id means the slot starts empty.
      const int32_t id = (int32_t)record->initialEquipment[s];
      if (id == 0) continue;
      // Lends one copy to the item stock so EquipById can take it, then forces the count back to 0
      // so no copy is left behind; for an id of 1024 or more SetItemCount does nothing.
      SetItemCount(id, 1, false);
      unit->EquipById(id, nullptr);
      SetItemCount(id, 0, false);
    }
    // Party membership returns to what the record says.
    unit->SetPartyFlag(record->partyFlag != 0, false);
  }
  ClearDeploy();
  NormalizeDeploy();
  SwapFrontCells();
  return true;
}

// ---------------------------------------------------------------------------------------

PLAYER_UNIT* PlayerData::GetUnit(int32_t id) {
  // Looks the id up in the unit list and returns the unit at that index; the cast holds because
  // this code adds only PLAYER_UNIT objects.
  return static_cast<PLAYER_UNIT*>(m_units.GetAt(m_units.FindById(id, -1)));
}

const PLAYER_UNIT* PlayerData::GetUnitConst(int32_t id) const {
  return static_cast<const PLAYER_UNIT*>(m_units.GetAt(m_units.FindById(id, -1)));
}

// ---------------------------------------------------------------------------------------

DEPLOYCELL PlayerData::FindDeploy(int32_t id) const {
  // Scans row by row, left to right, and returns the first match or the invalid default (-1, 0);
  // an id of 0 finds the first empty cell.
  for (int32_t r = 0; r < DEPLOY_ROWS; ++r)
    for (int32_t c = 0; c < DEPLOY_COLUMNS; ++c)
      if (m_deploy[r][c] == id) return DEPLOYCELL{r, c};
  return DEPLOYCELL{};
}

// A unit already on the grid keeps its cell; an id with no BtPlayer record, or a full grid, gives
// (-1, 0).
DEPLOYCELL PlayerData::PlaceInDeploy(int32_t id) {
  const BtPlayer* record = FindBtPlayer(id);
  if (!record) return DEPLOYCELL{};
  const DEPLOYCELL found = FindDeploy(id);
  if (found.IsValid()) return found;

  auto firstFree = [this](int32_t row) -> int32_t {
    // Columns are tried in the order 1, 0, 2, so the middle column fills first.
    for (int32_t c : kColumnOrder)
      if (m_deploy[row][c] == 0) return c;
    return -1;
  };
  // Example: a unit with row 1 whose row holds ids in columns 1 and 0 gets (1, 2); if all three
  // cells are taken, it falls back to row 0.
  int32_t preferred = record->deployRow;
  if (preferred != 0 && preferred != 1) {
    WriteLog("PlayerData::PlaceInDeploy The deploy row is not 0 or 1; the first free row is used. (%d) %d", id,
             preferred);
    // -1 matches no row, so the loop below tries every row from 0.
    preferred = -1;
  }
  DEPLOYCELL cell;
  if (preferred >= 0) {
    const int32_t c = firstFree(preferred);
    if (c >= 0) cell = DEPLOYCELL{preferred, c};
  }
  if (!cell.IsValid()) {
    for (int32_t r = 0; r < DEPLOY_ROWS && !cell.IsValid(); ++r) {
      // The preferred row was already tried above.
      if (r == preferred) continue;
      const int32_t c = firstFree(r);
      if (c >= 0) cell = DEPLOYCELL{r, c};
    }
  }
  if (!cell.IsValid()) return DEPLOYCELL{};
  m_deploy[cell.row][cell.column] = id;
  return cell;
}

int32_t PlayerData::MoveInDeploy(int32_t id, DEPLOYCELL target) {
  if (!target.IsValid() || !FindBtPlayer(id)) return 0;
  // Places the unit first if it is off the grid, then swaps its cell with the target. It answers
  // the id now in the unit's former cell: 0 when the target was empty, or the unit's own id when
  // the target is its own cell; an invalid target, unknown unit or full grid gives 0.
  const DEPLOYCELL from = PlaceInDeploy(id);
  if (!from.IsValid()) return 0;
  std::swap(m_deploy[from.row][from.column], m_deploy[target.row][target.column]);
  return m_deploy[from.row][from.column];
}

void PlayerData::ClearDeploy() {
  for (auto& row : m_deploy)
    for (int32_t& cell : row) cell = 0;
}

bool PlayerData::NormalizeDeploy() {
  // Indexed by id 1 to 6; index 0 is unused.
  bool seen[PARTY_UNIT_COUNT + 1] = {};
  for (auto& row : m_deploy)
    for (int32_t& cell : row) {
      // Empties cells holding an id outside 1 to 6 or repeating an earlier cell, keeping the first
      // in row-major order: {{3,3,9},{0,2,0}} becomes {{3,0,0},{0,2,0}}.
      if (cell < 1 || cell > PARTY_UNIT_COUNT || seen[cell]) {
        cell = 0;
        continue;
      }
      seen[cell] = true;
    }
  // Then each id with a record that has no cell is placed; ids 3 and 2 from the example stay where
  // they are.
  for (int32_t id = 1; id <= PARTY_UNIT_COUNT; ++id) PlaceInDeploy(id);
  return true;
}

bool PlayerData::GetDeploy(int32_t out[DEPLOY_ROWS][DEPLOY_COLUMNS]) const {
  for (int32_t r = 0; r < DEPLOY_ROWS; ++r)
    for (int32_t c = 0; c < DEPLOY_COLUMNS; ++c) out[r][c] = m_deploy[r][c];
  return true;
}

// Copies the grid as given and relies on NormalizeDeploy to drop bad or repeated ids and to place
// the missing units.
bool PlayerData::SetDeploy(const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS]) {
  for (int32_t r = 0; r < DEPLOY_ROWS; ++r)
    for (int32_t c = 0; c < DEPLOY_COLUMNS; ++c) m_deploy[r][c] = grid[r][c];
  return NormalizeDeploy();
}

int32_t PlayerData::GetDeployAt(DEPLOYCELL cell) const { return cell.IsValid() ? m_deploy[cell.row][cell.column] : 0; }

DEPLOYCELL PlayerData::RemoveFromDeploy(int32_t id) {
  const DEPLOYCELL cell = FindDeploy(id);
  if (cell.IsValid()) m_deploy[cell.row][cell.column] = 0;
  return cell;
}

int32_t PlayerData::ClearDeployCell(DEPLOYCELL cell) {
  if (!cell.IsValid()) return 0;
  const int32_t id = m_deploy[cell.row][cell.column];
  m_deploy[cell.row][cell.column] = 0;
  return id;
}

// ---------------------------------------------------------------------------------------

int32_t PlayerData::GetItemCount(int32_t id) const { return m_items.Get(id); }

bool PlayerData::SetItemCount(int32_t id, int32_t count, bool flag) {
  // Ids outside [0, 1024) change nothing and answer the caller's flag, whereas STOCK_LIST::Set
  // answers false for them.
  if (id < 0 || id >= ITEM_ID_END) return flag;
  // Items get no extra room, so counts clamp into [0, 99].
  return m_items.Set(id, count, 0, flag);
}

bool PlayerData::AddItemCount(int32_t id, int32_t delta, bool flag) {
  if (id < 0 || id >= ITEM_ID_END) return flag;
  return m_items.Add(id, delta, 0, flag);
}

STOCK_LIST* PlayerData::GemStock(const GEM_SOCKET& key) {
  // Null when IsValidKey rejects the key; otherwise m_gemStocks is indexed by gemList.
  return key.IsValidKey() ? m_gemStocks[key.gemList] : nullptr;
}

const STOCK_LIST* PlayerData::GemStock(const GEM_SOCKET& key) const {
  return key.IsValidKey() ? m_gemStocks[key.gemList] : nullptr;
}

int32_t PlayerData::GetGemCount(const GEM_SOCKET& key) const {
  const STOCK_LIST* stock = GemStock(key);
  return stock ? stock->Get(key.gemId) : 0;
}

// Counts only units marked as party members, across every socket group of each.
int32_t PlayerData::CountSocketedGems(const GEM_SOCKET& key) const {
  if (!key.IsValidKey()) return 0;
  int32_t n = 0;
  for (UNIT_STATUS* unit : m_units) {
    const PLAYER_UNIT* p = static_cast<const PLAYER_UNIT*>(unit);
    if (p->IsPartyMember()) n += p->CountSocketedGem(key, -1, SOCKET_GROUP_ALL);
  }
  return n;
}

bool PlayerData::SetGemCount(const GEM_SOCKET& key, int32_t count, bool flag) {
  STOCK_LIST* stock = GemStock(key);
  if (!stock) return flag;
  // The negative extra lowers the cap by the socketed copies: with 40 socketed, a request of 999
  // stores 959.
  return stock->Set(key.gemId, count, -(int64_t)CountSocketedGems(key), flag);
}

bool PlayerData::AddGemCount(const GEM_SOCKET& key, int32_t delta, bool flag) {
  STOCK_LIST* stock = GemStock(key);
  if (!stock) return flag;
  return stock->Add(key.gemId, delta, -(int64_t)CountSocketedGems(key), flag);
}

bool PlayerData::CanTakeBackGem(const GEM_SOCKET& key, bool fromPartyMember, int32_t copies) const {
  if (!key.IsValidKey()) return false;
  // Copies leaving a party member's sockets stop counting against the cap as they go.
  const int64_t room = (int64_t)GEM_STOCK_CAP - CountSocketedGems(key) - GetGemCount(key);
  // Example: 900 socketed and 95 in stock give room 4, so 5 copies from a unit outside the party
  // are refused, while a party member's copy fits whenever room is not negative.
  return room >= (fromPartyMember ? 0 : (int64_t)copies);
}

bool PlayerData::SetMoney(int32_t value, bool flag) { return AssignIfChanged(m_money, value, flag); }
