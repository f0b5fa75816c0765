// The party on the demo data: the new-game grid, stocks, money, the second play-through, and
// the save data: a round trip, every missing-chunk fallback, and truncated, corrupted and
// hostile archives.
#include "rules/player_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "engine/chunk_archive.h"
#include "rules/bt_table.h"
#include "rules/player_unit.h"
#include "rules_test_util.h"
#include "demo_data.h"
#include "support/game_folder.h"

namespace {

// Each socket is a gem id and a list index; list index 2 is refused below.
const GEM_SOCKET kFire0{1, 0}, kHeal1{2, 1}, kPower0{3, 0};

// Compares all six cells of the 2×3 deployment grid and names the row and column of any mismatch.
void ExpectGrid(const PlayerData& party, const int32_t (&expected)[2][3]) {
  int32_t grid[2][3];
  party.GetDeploy(grid);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(grid[r][c], expected[r][c]) << r << "," << c;
}

// This grid comes from Initialize on the demo data. ModifyFor2nd restores it, and a load without a
// deploy chunk falls back to it.
const int32_t kNewGameGrid[2][3] = {{2, 3, 1}, {5, 4, 6}};

// A party changed in every part that the save data holds.
void Play(PlayerData& party) {
  party.SetMoney(123456, false);
  party.SetItemCount(400, 7, false);
  party.SetItemCount(401, 99, false);
  party.SetItemCount(520, 2, false);
  party.SetGemCount(kFire0, 3, false);
  party.SetGemCount(kHeal1, 12, false);
  party.SetGemCount(kPower0, 2, false);
  PLAYER_UNIT* ren = party.GetUnit(1);
  GEM_SOCKET previous;
  // Both gems leave the stocks just set: Ren's slot 0 gets kPower0 in its first fixed socket and
  // kHeal1 in its first free socket.
  ASSERT_TRUE(ren->PutGem(kPower0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  ASSERT_TRUE(ren->PutGem(kHeal1, 0, 0, SOCKET_GROUP_FREE, &previous));
  // EquipById returns the slot it filled; article 520 goes into slot 2.
  ASSERT_EQ(ren->EquipById(520, nullptr), 2);
  // A fractional gem level, so the save has to keep a value that is not a whole number.
  ren->GetGemLevels().SetValue(FindBtGem(1), 2.5f, false);
  // 150000 experience, checked later as the exact double in the unit's head chunk.
  ren->SetExp(150000, true, false);
  PLAYER_UNIT* mio = party.GetUnit(2);
  mio->SetExp(700, true, false);
  mio->SetHp(33.0f, false);
  mio->SetPartyFlag(false, false);
  // Units 4 and 5 are left off the grid and 0 marks an empty cell; the round trip compares this
  // grid as it stands.
  const int32_t grid[2][3] = {{6, 0, 2}, {1, 3, 0}};
  party.SetDeploy(grid);
}

// Compares every part the save holds: money, each item id below ITEM_ID_END, gems 1 to 23 in both
// lists, the grid byte for byte, and each unit's level, experience, membership, stats, current
// vitals, equipment, sockets and gem levels. ASSERT on counts stops at the first stock that
// differs.
void ExpectSameParty(PlayerData& a, PlayerData& b) {
  EXPECT_EQ(a.GetMoney(), b.GetMoney());
  for (int32_t id = 0; id < ITEM_ID_END; ++id) ASSERT_EQ(a.GetItemCount(id), b.GetItemCount(id)) << id;
  for (uint32_t g = 1; g < 24; ++g)
    for (uint32_t l = 0; l < 2; ++l) ASSERT_EQ(a.GetGemCount({g, l}), b.GetGemCount({g, l})) << g << "/" << l;
  int32_t ga[2][3], gb[2][3];
  a.GetDeploy(ga);
  b.GetDeploy(gb);
  EXPECT_EQ(0, std::memcmp(ga, gb, sizeof ga));
  for (int32_t id = 1; id <= 6; ++id) {
    PLAYER_UNIT* ua = a.GetUnit(id);
    PLAYER_UNIT* ub = b.GetUnit(id);
    ASSERT_TRUE(ua && ub) << id;
    EXPECT_EQ(ua->GetLevelInt(), ub->GetLevelInt()) << id;
    EXPECT_EQ(ua->GetExperienceInt(), ub->GetExperienceInt()) << id;
    EXPECT_EQ(ua->IsPartyMember(), ub->IsPartyMember()) << id;
    // Effective stats are compared rather than base and bonus apart, because a load folds the
    // bonus into the base.
    float fa[STAT_VALUES_FLOAT_COUNT], fb[STAT_VALUES_FLOAT_COUNT];
    ua->GetEffectiveStats().GetValues().ToFloats(fa);
    ub->GetEffectiveStats().GetValues().ToFloats(fb);
    for (int i = 0; i < STAT_VALUES_FLOAT_COUNT; ++i) EXPECT_EQ(fa[i], fb[i]) << id << " stat " << i;
    EXPECT_EQ(ua->GetHp().current, ub->GetHp().current) << id;
    EXPECT_EQ(ua->GetMp().current, ub->GetMp().current) << id;
    for (int32_t s = 0; s < 3; ++s) {
      EXPECT_EQ(ua->GetEquipment(s)->GetEquippedId(), ub->GetEquipment(s)->GetEquippedId()) << id << " slot " << s;
      // The socket counts must match before sockets are read by index up to them.
      ASSERT_EQ(ua->GetSocketCount(s, -1), ub->GetSocketCount(s, -1)) << id;
      for (int32_t i = 0; i < ua->GetSocketCount(s, -1); ++i)
        EXPECT_EQ(ua->GetSocket(s, i, -1), ub->GetSocket(s, i, -1)) << id << " slot " << s << " socket " << i;
    }
    for (int32_t g = 1; g < 24; ++g) {
      const BtGem* gem = FindBtGem(g);
      EXPECT_EQ(ua->GetGemLevels().GetValue(gem), ub->GetGemLevels().GetValue(gem)) << id << " gem " << g;
    }
  }
}

// The chunks of an archive, to rebuild it with changes.
std::vector<CHUNK_READER::IndexEntry> Chunks(const std::vector<uint8_t>& bytes) {
  // Walks the chunks after the archive header. Each chunk is a 4-byte size, a 4-byte id and then
  // size bytes, so a 24-byte chunk moves p on by 32. The entries point into bytes, which must
  // outlive them.
  std::vector<CHUNK_READER::IndexEntry> out;
  const uint8_t* p = bytes.data() + kChunkArchiveHeaderSize;
  const uint8_t* end = bytes.data() + bytes.size();
  // The walk stops once fewer than 8 bytes, one chunk header, remain.
  while (p + 8 <= end) {
    uint32_t size, id;
    std::memcpy(&size, p, 4);
    std::memcpy(&id, p + 4, 4);
    out.push_back({id, size, p + 8});
    p += 8 + size;
  }
  return out;
}

// The archive with one chunk left out (id) or replaced (a non-null replacement).
std::vector<uint8_t> Rebuild(const std::vector<uint8_t>& bytes, uint32_t id, const std::vector<uint8_t>* replacement) {
  // The chunks are re-added in their original order, and Serialize writes a new header for the
  // changed length. A unit chunk is itself an archive, so this also edits a unit's inner chunks.
  CHUNK_ARCHIVE archive;
  for (const auto& c : Chunks(bytes)) {
    if (c.id != id) archive.Add(c.id, c.data, c.size);
    else if (replacement) archive.Add(id, replacement->data(), (uint32_t)replacement->size());
  }
  std::vector<uint8_t> out;
  archive.Serialize(out);
  return out;
}

std::vector<uint8_t> ChunkBytes(const std::vector<uint8_t>& bytes, uint32_t id) {
  // Returns a copy of the first chunk with the id, or an empty vector when there is none.
  for (const auto& c : Chunks(bytes))
    if (c.id == id) return std::vector<uint8_t>(c.data, c.data + c.size);
  return {};
}

bool LoadBytes(PlayerData& party, const std::vector<uint8_t>& bytes) {
  const uint8_t* p = bytes.data();
  // Load moves p forward; this helper discards the new position.
  return party.Load(&p, bytes.size());
}

// Every unit is there and the grid names each of them once.
void ExpectWholeParty(PlayerData& party) {
  // Holds after any load, successful or not. seen[0] counts empty cells and is not checked, and
  // the bounds are asserted before seen is indexed.
  ASSERT_EQ(party.Units().Size(), 6);
  int32_t grid[2][3];
  party.GetDeploy(grid);
  int seen[7] = {};
  for (auto& row : grid)
    for (int32_t id : row) {
      ASSERT_GE(id, 0);
      ASSERT_LE(id, 6);
      ++seen[id];
    }
  for (int id = 1; id <= 6; ++id) EXPECT_EQ(seen[id], 1) << id;
}

}  // namespace

TEST(PlayerData, NewGameOnTheDemoData) {
  PlayerData party;
  EXPECT_FALSE(party.IsInitialized());
  ASSERT_TRUE(party.Initialize(false));
  EXPECT_TRUE(party.IsInitialized());
  ExpectGrid(party, kNewGameGrid);
  // Unit 3 sits at row 0, column 1 of kNewGameGrid.
  EXPECT_EQ(party.FindDeploy(3).row, 0);
  EXPECT_EQ(party.FindDeploy(3).column, 1);
  // A unit not on the grid gives row -1.
  EXPECT_EQ(party.FindDeploy(9).row, -1);
  for (int32_t id = 1; id <= 6; ++id) {
    PLAYER_UNIT* u = party.GetUnit(id);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetLevelInt(), 1);
    EXPECT_TRUE(u->IsPartyMember());
    // The demo data equips article 500 + id in slot 0, from 501 to 506.
    EXPECT_EQ(u->GetEquipment(0)->GetEquippedId(), (uint32_t)(500 + id));
    EXPECT_EQ(u->GetEquipment(1)->GetEquippedId(), 510u);
    EXPECT_EQ(u->GetHp().current, u->GetHp().maximum);
    EXPECT_EQ(u->GetGemLevels().GetLevel(FindBtGem(1)), 1);
  }
  EXPECT_EQ(party.GetItemCount(501), 0);
  EXPECT_EQ(party.GetMoney(), 0);
  EXPECT_EQ(party.GetUnit(7), nullptr);
}

TEST(PlayerData, StocksMoneyAndGrid) {
  PlayerData party;
  ASSERT_TRUE(party.Initialize(false));
  // 150 is clamped to the cap of 99. The call returns true because the count changed, and the same
  // call again returns false because nothing changes.
  EXPECT_TRUE(party.SetItemCount(5, 150, false));
  EXPECT_EQ(party.GetItemCount(5), 99);
  EXPECT_FALSE(party.SetItemCount(5, 150, false));
  // -200 is clamped to 0.
  EXPECT_TRUE(party.AddItemCount(5, -200, false));
  EXPECT_EQ(party.GetItemCount(5), 0);
  // Ids 1024 and -1 read as 0. For id 1024 the result of SetItemCount depends on its last
  // argument.
  EXPECT_EQ(party.GetItemCount(1024), 0);
  EXPECT_EQ(party.GetItemCount(-1), 0);
  EXPECT_TRUE(party.SetItemCount(1024, 1, true));
  EXPECT_FALSE(party.SetItemCount(1024, 1, false));
  // No wrap-around at the ends of the integers.
  party.SetItemCount(6, 50, false);
  // 50 + INT32_MAX clamps to 99 and 99 + INT32_MIN clamps to 0, with no wrap-around either way.
  EXPECT_TRUE(party.AddItemCount(6, INT32_MAX, false));
  EXPECT_EQ(party.GetItemCount(6), 99);
  EXPECT_TRUE(party.AddItemCount(6, INT32_MIN, false));
  EXPECT_EQ(party.GetItemCount(6), 0);
  party.SetGemCount(kFire0, 500, false);
  // Gem stocks cap at 999.
  EXPECT_TRUE(party.AddGemCount(kFire0, INT32_MAX, false));
  EXPECT_EQ(party.GetGemCount(kFire0), 999);

  // Socketed copies in party members lower the cap of the stock.
  GEM_SOCKET previous;
  ASSERT_TRUE(party.GetUnit(1)->PutGem(kFire0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  ASSERT_TRUE(party.GetUnit(2)->PutGem(kFire0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  // Two copies of kFire0 now sit in party members' sockets.
  EXPECT_EQ(party.CountSocketedGems(kFire0), 2);
  party.SetGemCount(kFire0, 999, false);
  // The cap drops to 999 - 2 = 997.
  EXPECT_EQ(party.GetGemCount(kFire0), 997);
  // These are refused: gem 0, gem 24 (past gem 23) and list index 2.
  for (GEM_SOCKET bad : {GEM_SOCKET{0, 0}, GEM_SOCKET{24, 0}, GEM_SOCKET{3, 2}}) {
    EXPECT_EQ(party.GetGemCount(bad), 0);
    EXPECT_FALSE(party.SetGemCount(bad, 5, false));
  }

  // Money caps at 999999 and has a floor of 0. Setting 0 when the money is already 0 returns false
  // because nothing changes.
  EXPECT_TRUE(party.SetMoney(1000000, false));
  EXPECT_EQ(party.GetMoney(), 999999);
  EXPECT_TRUE(party.SetMoney(-5, false));
  EXPECT_EQ(party.GetMoney(), 0);
  EXPECT_FALSE(party.SetMoney(0, false));

  // Unit 7 does not exist and unit 1 appears twice. After SetDeploy every unit is on the grid
  // exactly once, and the 1 at column 1 is the one kept.
  const int32_t grid[2][3] = {{7, 1, 1}, {0, 0, 0}};
  party.SetDeploy(grid);
  ExpectWholeParty(party);
  EXPECT_EQ(party.FindDeploy(1).column, 1);
  // Moving into an occupied cell swaps the two units.
  const int32_t other = party.GetDeployAt(DEPLOYCELL{1, 1});
  // MoveInDeploy returns the unit that was in the target cell.
  EXPECT_EQ(party.MoveInDeploy(1, DEPLOYCELL{1, 1}), other);
  EXPECT_EQ(party.FindDeploy(1).row, 1);
  // Row 2 is outside the grid, so nothing moves and 0 comes back.
  EXPECT_EQ(party.MoveInDeploy(1, DEPLOYCELL{2, 0}), 0);
  // ClearDeployCell returns the unit it took out, here unit 1 after the move above.
  EXPECT_EQ(party.ClearDeployCell(DEPLOYCELL{1, 1}), 1);
  // Unit 1 is already off the grid, so the result has row -1.
  EXPECT_EQ(party.RemoveFromDeploy(1).row, -1);
}

TEST(PlayerData, SecondPlayThroughResetsEquipmentStocksAndMoney) {
  PlayerData party;
  rules_test::LogCapture log;
  ASSERT_TRUE(party.ModifyFor2nd());  // never initialised: logs, initialises, continues
  EXPECT_TRUE(log.Contains("Error player data not initialize."));
  Play(party);
  // Level and gem level are taken before the reset because they must carry over unchanged.
  const int32_t level = party.GetUnit(1)->GetLevelInt();
  const float gem = party.GetUnit(1)->GetGemLevels().GetValue(FindBtGem(1));
  ASSERT_TRUE(party.ModifyFor2nd());
  EXPECT_EQ(party.GetMoney(), 0);
  EXPECT_EQ(party.GetItemCount(400), 0);
  EXPECT_EQ(party.GetItemCount(520), 0);
  EXPECT_EQ(party.GetGemCount(kHeal1), 0);
  PLAYER_UNIT* ren = party.GetUnit(1);
  // Slot 0 gets back its initial article 501, while slot 2 stays empty because article 520 was
  // never initial equipment.
  EXPECT_EQ(ren->GetEquipment(0)->GetEquippedId(), 501u);
  EXPECT_EQ(ren->GetEquipment(2)->GetEquippedId(), 0u);
  EXPECT_TRUE(ren->GetSocket(0, 0, SOCKET_GROUP_FIXED).IsEmpty());
  EXPECT_EQ(ren->GetLevelInt(), level);
  EXPECT_EQ(ren->GetGemLevels().GetValue(FindBtGem(1)), gem);
  EXPECT_TRUE(party.GetUnit(2)->IsPartyMember());
  // Mio's party flag and the whole grid return to the new-game state.
  ExpectGrid(party, kNewGameGrid);
}

// Full stocks refuse an everyday unequip, but not the second play-through's: its stocks are
// wiped right after, so every article and every socketed gem must come off first.
TEST(PlayerData, SecondPlayThroughTakesEverythingOffEvenWithFullStocks) {
  PlayerData party;
  ASSERT_TRUE(party.Initialize(false));
  PLAYER_UNIT* ren = party.GetUnit(1);
  PLAYER_UNIT* mio = party.GetUnit(2);
  party.SetGemCount(kPower0, 2, false);
  party.SetGemCount(kHeal1, 1, false);
  GEM_SOCKET previous;
  ASSERT_TRUE(ren->PutGem(kPower0, 0, 0, SOCKET_GROUP_FIXED, &previous));
  ASSERT_TRUE(mio->PutGem(kPower0, 0, 0, SOCKET_GROUP_FIXED, &previous));  // Mio's staff (502)
  ASSERT_TRUE(mio->PutGem(kHeal1, 0, 0, SOCKET_GROUP_FREE, &previous));
  party.SetItemCount(520, 1, false);
  ASSERT_EQ(ren->EquipById(520, nullptr), 2);
  ASSERT_TRUE(mio->SetPartyFlag(false, false));  // her gems now count against the caps
  // Every stock full: 99 of each article, 999 of each gem (less the copies members hold).
  for (int32_t id : {501, 502, 510, 520}) party.SetItemCount(id, 99, false);
  party.SetGemCount(kPower0, 999, false);
  party.SetGemCount(kHeal1, 999, false);
  ASSERT_EQ(party.GetGemCount(kPower0), 998);  // Ren's copy counts
  ASSERT_EQ(party.GetGemCount(kHeal1), 999);
  {
    rules_test::LogCapture log;
    // An everyday unequip is refused because the articles and gems it would return have no room in
    // full stocks.
    EXPECT_FALSE(ren->GetEquipment(2)->Unequip(false));  // the everyday refusal stays
    EXPECT_FALSE(mio->GetEquipment(0)->Unequip(false));
    EXPECT_TRUE(log.Contains("a stock is full"));
  }

  // The second play-through takes everything off regardless and then empties the stocks.
  ASSERT_TRUE(party.ModifyFor2nd());
  for (int32_t id : {501, 502, 510, 520}) EXPECT_EQ(party.GetItemCount(id), 0) << id;
  EXPECT_EQ(party.GetGemCount(kPower0), 0);
  EXPECT_EQ(party.GetGemCount(kHeal1), 0);
  // The initial articles are back on, with empty sockets; the charm did not carry over.
  EXPECT_EQ(ren->GetEquipment(0)->GetEquippedId(), 501u);
  EXPECT_EQ(ren->GetEquipment(2)->GetEquippedId(), 0u);
  EXPECT_EQ(mio->GetEquipment(0)->GetEquippedId(), 502u);
  EXPECT_EQ(mio->GetEquipment(1)->GetEquippedId(), 510u);
  // Every socket of every unit ends empty.
  for (int32_t id = 1; id <= 6; ++id)
    for (int32_t s = 0; s < 3; ++s)
      for (int32_t i = 0; i < party.GetUnit(id)->GetSocketCount(s, -1); ++i)
        EXPECT_TRUE(party.GetUnit(id)->GetSocket(s, i, -1).IsEmpty()) << id << " slot " << s << " socket " << i;
  EXPECT_TRUE(mio->IsPartyMember());
}

TEST(PlayerData, SaveThenLoadGivesBackTheSameParty) {
  PlayerData saved;
  ASSERT_TRUE(saved.Initialize(false));
  Play(saved);
  // Unit 3 gets a bonus of 5 on each vital and 2 on each stat, with no element bonus.
  saved.GetUnit(3)->SetBonusStats(STAT_VALUES(VITAL_FLOATS(5.0f).Data(), STAT_FLOATS(2.0f).Data(),
                                              ELEMENT_FLOATS(0.0f).Data(), ELEMENT_FLOATS(0.0f).Data()),
                                  false);
  std::vector<uint8_t> bytes = {0xEE};  // the archive is appended
  ASSERT_TRUE(saved.Save(bytes));
  bytes.push_back(0xAB);  // whatever follows in the save file

  PlayerData loaded;
  const uint8_t* p = bytes.data() + 1;
  // The length covers the archive and the trailing 0xAB but not the leading 0xEE.
  ASSERT_TRUE(loaded.Load(&p, bytes.size() - 1));
  EXPECT_TRUE(loaded.IsInitialized());
  // Load leaves p right after the archive, on the byte that follows it.
  EXPECT_EQ(*p, 0xAB);
  // Unit 3's bonus was folded into its base: the effective values are the same.
  ExpectSameParty(saved, loaded);
  EXPECT_EQ(loaded.GetUnit(3)->GetBonusStats().GetVitals().GetHp(), 0.0f);
  EXPECT_EQ(loaded.GetUnit(3)->GetBaseStats().GetVitals().GetHp(), saved.GetUnit(3)->GetBaseStats().GetVitals().GetHp() + 5.0f);
  EXPECT_EQ(loaded.GetUnit(1)->GetExperienceInt(), 150000);

  // No encoded whole number below 100000 is stored as a whole float; 150000 is exact.
  std::vector<uint8_t> archive(bytes.begin() + 1, bytes.end() - 1);
  const std::vector<uint8_t> items = ChunkBytes(archive, CHUNK_PARTY_ITEMS);
  // Three stocks (400, 401 and 520) of two 4-byte floats each: 3 × 8 = 24 bytes. Every float in
  // them is checked.
  ASSERT_EQ(items.size(), 3u * 8u);
  for (size_t i = 0; i < items.size(); i += 4) {
    float f;
    std::memcpy(&f, &items[i], 4);
    EXPECT_NE(f, std::trunc(f)) << i;
  }
  // CHUNK_PARTY_UNIT + id is the chunk of unit id, and it is itself an archive.
  const std::vector<uint8_t> unit = ChunkBytes(archive, CHUNK_PARTY_UNIT + 1);
  const std::vector<uint8_t> head = ChunkBytes(unit, CHUNK_UNIT_HEAD);
  // The head chunk is 28 bytes, and experience is the double at offset 12.
  ASSERT_EQ(head.size(), 28u);
  double exp;
  std::memcpy(&exp, &head[12], 8);
  EXPECT_EQ(exp, 150000.0);
}

TEST(PlayerData, MissingChunksFallBackAndSayWhy) {
  PlayerData saved;
  ASSERT_TRUE(saved.Initialize(false));
  Play(saved);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(saved.Save(bytes));

  struct Case {
    uint32_t chunk;
    const char* line;
  } cases[] = {
      {CHUNK_PARTY_DEPLOY, "PlayerData::Load The deploy was not loaded."},
      {CHUNK_PARTY_ITEMS, "PlayerData::Load The item list was not loaded."},
      {CHUNK_PARTY_GEMS, "PlayerData::Load The gem list was not loaded."},
      {CHUNK_PARTY_UNIT + 2, "PlayerData::Load A unit was not loaded in full. (Mio)"},
      {CHUNK_PARTY_MONEY, nullptr},
  };
  for (const Case& c : cases) {
    PlayerData loaded;
    rules_test::LogCapture log;
    // Dropping any one of these chunks makes Load return false and leaves the party uninitialised.
    // Every case has a log line except money. std::hex prints the chunk id.
    EXPECT_FALSE(LoadBytes(loaded, Rebuild(bytes, c.chunk, nullptr))) << std::hex << c.chunk;
    EXPECT_FALSE(loaded.IsInitialized());
    if (c.line) {
      EXPECT_TRUE(log.Contains(c.line)) << c.line << "\n" << log.Text();
    }
    // Even a failed load leaves six units on a complete grid.
    ExpectWholeParty(loaded);
  }
  {
    PlayerData loaded;
    // Without the deploy chunk the grid is the new-game grid, yet the item stocks are still read.
    LoadBytes(loaded, Rebuild(bytes, CHUNK_PARTY_DEPLOY, nullptr));
    ExpectGrid(loaded, kNewGameGrid);
    EXPECT_EQ(loaded.GetItemCount(400), 7);
  }
  {
    PlayerData loaded;  // the unit keeps its new-game state
    LoadBytes(loaded, Rebuild(bytes, CHUNK_PARTY_UNIT + 2, nullptr));
    EXPECT_EQ(loaded.GetUnit(2)->GetExperienceInt(), 0);
    EXPECT_TRUE(loaded.GetUnit(2)->IsPartyMember());
    EXPECT_EQ(loaded.GetUnit(1)->GetExperienceInt(), 150000);
  }
  {
    PlayerData loaded;
    LoadBytes(loaded, Rebuild(bytes, CHUNK_PARTY_MONEY, nullptr));
    EXPECT_EQ(loaded.GetMoney(), 0);
    EXPECT_EQ(loaded.GetItemCount(400), 0);  // no entry count: no items read
  }

  // Inside a unit: without its current vitals it loads at full HP and MP (the only chunk
  // whose absence is not a failure); without its bonus bundle the load reports it.
  const std::vector<uint8_t> unit = ChunkBytes(bytes, CHUNK_PARTY_UNIT + 2);
  // Unit 2's archive is rebuilt without its vitals chunk and put back into the party archive.
  const std::vector<uint8_t> noVitals = Rebuild(unit, CHUNK_UNIT_VITALS, nullptr);
  PlayerData loaded;
  EXPECT_TRUE(LoadBytes(loaded, Rebuild(bytes, CHUNK_PARTY_UNIT + 2, &noVitals)));
  EXPECT_EQ(loaded.GetUnit(2)->GetHp().current, loaded.GetUnit(2)->GetHp().maximum);
  EXPECT_EQ(loaded.GetUnit(2)->GetExperienceInt(), saved.GetUnit(2)->GetExperienceInt());
  // Dropping any of these inner chunks fails the load, but the party stays whole.
  for (uint32_t chunk : {CHUNK_UNIT_HEAD, CHUNK_UNIT_EQUIPMENT, CHUNK_UNIT_GEM_LEVELS, CHUNK_UNIT_BASE,
                         CHUNK_UNIT_BONUS}) {
    const std::vector<uint8_t> partial = Rebuild(unit, chunk, nullptr);
    PlayerData p;
    EXPECT_FALSE(LoadBytes(p, Rebuild(bytes, CHUNK_PARTY_UNIT + 2, &partial))) << std::hex << chunk;
    ExpectWholeParty(p);
  }

  // An item chunk longer than its entry count is read only up to the count.
  std::vector<uint8_t> money = ChunkBytes(bytes, CHUNK_PARTY_MONEY);
  // The money chunk holds the money as a double at offset 0 and the entry count as a float at
  // offset 8. With 1.5f written there, item 400 (the first entry) is kept and item 401 is dropped.
  const float one = 1.5f;
  std::memcpy(&money[8], &one, 4);
  PlayerData counted;
  EXPECT_TRUE(LoadBytes(counted, Rebuild(bytes, CHUNK_PARTY_MONEY, &money)));
  EXPECT_EQ(counted.GetItemCount(400), 7);
  EXPECT_EQ(counted.GetItemCount(401), 0);

  // No archive at all: a new game, reported as not loaded.
  PlayerData fresh;
  // A null pointer to the pointer and a pointer to null, both with size 0, fail and leave a
  // new-game party.
  EXPECT_FALSE(fresh.Load(nullptr, 0));
  const uint8_t* none = nullptr;
  EXPECT_FALSE(fresh.Load(&none, 0));
  ExpectWholeParty(fresh);
}

TEST(PlayerData, HostileNumbersAreRefusedOrClamped) {
  PlayerData saved;
  ASSERT_TRUE(saved.Initialize(false));
  Play(saved);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(saved.Save(bytes));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

  // The money chunk is 12 bytes: the money as a double (1e300), then the entry count as a float
  // (1e30). The money ends at its cap of 999999.
  std::vector<uint8_t> money(12);
  const double hugeMoney = 1e300;
  const float hugeCount = 1e30f;
  std::memcpy(&money[0], &hugeMoney, 8);
  std::memcpy(&money[8], &hugeCount, 4);
  // Six grid cells with NaN, out-of-range ids, a duplicate and a huge value; the party must still
  // come out whole.
  std::vector<float> deploy = {nan, 99.0f, -inf, 2.0f, 2.0f, 1e20f};
  std::vector<uint8_t> deployBytes(24);
  std::memcpy(deployBytes.data(), deploy.data(), 24);
  // Five pairs of floats: (400.5, 1e9), (NaN, 3), (5000, 1), (-3, 5), (401.2, -inf). Afterwards
  // item 400 is at the cap, and items 3 and 401 read 0.
  std::vector<float> items = {400.5f, 1e9f, nan, 3.0f, 5000.0f, 1.0f, -3.0f, 5.0f, 401.2f, -inf};
  std::vector<uint8_t> itemBytes(items.size() * 4);
  std::memcpy(itemBytes.data(), items.data(), itemBytes.size());
  // 192 bytes are 48 floats that cycle through NaN, 1e12 and -50. Each stock must end between 0
  // and 999, with socketed copies counted.
  std::vector<uint8_t> gems(192);
  const float gemValues[3] = {nan, 1e12f, -50.0f};
  for (int i = 0; i < 48; ++i) std::memcpy(&gems[(size_t)i * 4], &gemValues[i % 3], 4);

  std::vector<uint8_t> hostile = Rebuild(bytes, CHUNK_PARTY_MONEY, &money);
  hostile = Rebuild(hostile, CHUNK_PARTY_DEPLOY, &deployBytes);
  hostile = Rebuild(hostile, CHUNK_PARTY_ITEMS, &itemBytes);
  hostile = Rebuild(hostile, CHUNK_PARTY_GEMS, &gems);

  // Unit 1: NaN level, bad sockets and gem levels, infinite stats.
  const std::vector<uint8_t> unit = ChunkBytes(bytes, CHUNK_PARTY_UNIT + 1);
  std::vector<uint8_t> head = ChunkBytes(unit, CHUNK_UNIT_HEAD);
  // The NaN goes into the float at offset 8 of unit 1's head chunk.
  std::memcpy(&head[8], &nan, 4);
  std::vector<uint8_t> sockets(16);
  const float badSockets[4] = {3.0f, 1.0f, 99.0f, 0.0f};  // gem 3 has no list 1; 99 is no gem
  std::memcpy(sockets.data(), badSockets, 16);
  std::vector<uint8_t> base = ChunkBytes(unit, CHUNK_UNIT_BASE);
  // Infinity goes into the float at offset 8 of the base chunk; Ren's effective stat 0 must still
  // be finite.
  std::memcpy(&base[8], &inf, 4);
  std::vector<uint8_t> equipment = ChunkBytes(unit, CHUNK_UNIT_EQUIPMENT);
  const float hugeArticle = -7.0f;
  // -7 goes into the float at offset 4 of the equipment chunk; slot 1 ends up with nothing
  // equipped.
  std::memcpy(&equipment[4], &hugeArticle, 4);
  std::vector<uint8_t> hostileUnit = Rebuild(unit, CHUNK_UNIT_HEAD, &head);
  hostileUnit = Rebuild(hostileUnit, CHUNK_UNIT_SOCKETS + 0, &sockets);
  hostileUnit = Rebuild(hostileUnit, CHUNK_UNIT_BASE, &base);
  hostileUnit = Rebuild(hostileUnit, CHUNK_UNIT_EQUIPMENT, &equipment);
  hostile = Rebuild(hostile, CHUNK_PARTY_UNIT + 1, &hostileUnit);

  PlayerData loaded;
  rules_test::LogCapture log;
  // The load fails, yet every value ends in range, and the log names both kinds of problem.
  EXPECT_FALSE(LoadBytes(loaded, hostile));
  ExpectWholeParty(loaded);
  EXPECT_EQ(loaded.GetMoney(), 999999);
  EXPECT_EQ(loaded.GetItemCount(400), 99);
  EXPECT_EQ(loaded.GetItemCount(3), 0);
  EXPECT_EQ(loaded.GetItemCount(401), 0);
  for (uint32_t g = 1; g < 24; ++g)
    for (uint32_t l = 0; l < 2; ++l) {
      EXPECT_GE(loaded.GetGemCount({g, l}), 0);
      EXPECT_LE(loaded.GetGemCount({g, l}) + loaded.CountSocketedGems({g, l}), 999);
    }
  PLAYER_UNIT* ren = loaded.GetUnit(1);
  EXPECT_TRUE(ren->GetSocket(0, 0, SOCKET_GROUP_ALL).IsEmpty());
  EXPECT_TRUE(ren->GetSocket(0, 1, SOCKET_GROUP_ALL).IsEmpty());
  EXPECT_TRUE(std::isfinite(ren->GetEffectiveStats().GetStats().Get(0)));
  EXPECT_EQ(ren->GetEquipment(1)->GetEquippedId(), 0u);
  EXPECT_TRUE(log.Contains("not a number"));
  EXPECT_TRUE(log.Contains("out of range"));
}

TEST(PlayerData, TruncatedAndCorruptedArchivesNeverReadOutside) {
  PlayerData saved;
  ASSERT_TRUE(saved.Initialize(false));
  Play(saved);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(saved.Save(bytes));

  // Every prefix, each in a buffer of exactly that size (the sanitizer sees any overread).
  for (size_t n = 0; n < bytes.size(); n += (n < 64 ? 1 : 7)) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (ptrdiff_t)n);
    PlayerData loaded;
    rules_test::LogCapture log;
    // An empty prefix is passed as a null pointer.
    const uint8_t* p = cut.empty() ? nullptr : cut.data();
    // No strict prefix of the archive loads.
    EXPECT_FALSE(loaded.Load(&p, cut.size())) << n;
    ExpectWholeParty(loaded);
  }

  // Random corruption with a fixed seed: bytes flipped, sizes and counts among them.
  std::mt19937 rng(12345);
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> bad = bytes;
    // From 1 to 16 random byte writes per round, and the fixed seed repeats the same rounds each
    // run.
    const int flips = 1 + (int)(rng() % 16);
    for (int i = 0; i < flips; ++i) bad[rng() % bad.size()] = (uint8_t)rng();
    if (round % 3 == 0) {  // a header total beyond the buffer
      const uint32_t total = 0xFFFFFF00u;
      std::memcpy(bad.data(), &total, 4);
    }
    PlayerData loaded;
    rules_test::LogCapture log;
    const uint8_t* p = bad.data();
    // The result is not checked, since a corrupted archive may still load.
    loaded.Load(&p, bad.size());
    // Load must never move p past the end of the buffer.
    EXPECT_LE(p, bad.data() + bad.size()) << round;
    ExpectWholeParty(loaded);
  }
}
