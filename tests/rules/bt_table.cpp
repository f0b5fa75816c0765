// Game-data tables: loading once and lazily, signed sort, binary search, partial files, the
// text table, and the table singletons over a program folder.
#include "rules/bt_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_test_util.h"

using namespace rules_test;

namespace {

// A table that reads a given file instead of "data\<name>", counting its loads.
template <class T>
class FILE_TABLE : public BT_TABLE<T> {
 public:
  explicit FILE_TABLE(std::string path) : BT_TABLE<T>("test.dat"), m_path(std::move(path)) {}
  bool Load() override {
    ++loads;
    return this->m_records.Read(m_path.c_str());
  }
  int loads = 0;

 private:
  std::string m_path;
};

// The table's own Load over "data\<name>", counting how often it runs.
class COUNTING_TABLE : public BT_TABLE<BtPlayer> {
 public:
  explicit COUNTING_TABLE(const char* name) : BT_TABLE<BtPlayer>(name) {}
  bool Load() override {
    ++loads;
    return BT_TABLE<BtPlayer>::Load();
  }
  int loads = 0;
};

BtAffect Affect(int32_t id, int32_t type = 20) {
  BtAffect a = ZeroRecord<BtAffect>();
  a.id = id;
  a.type = type;
  return a;
}

BtPlayer Player(int32_t id, const char* name) {
  BtPlayer p = ZeroRecord<BtPlayer>();
  p.head.id = id;
  std::snprintf(p.head.name, sizeof p.head.name, "%s", name);
  return p;
}

}  // namespace

TEST(BtTable, SortsBySignedIdAndFindsEveryId) {
  TempDir dir;
  const std::vector<int32_t> ids = {5, -3, 100, 0, INT32_MIN, INT32_MAX, 42};
  std::vector<BtAffect> records;
  for (int32_t id : ids) records.push_back(Affect(id, id == 42 ? 7 : 20));
  auto bytes = RecordBytes(records);
  WriteBytes(dir / "BtAffect.dat", bytes.data(), bytes.size());

  FILE_TABLE<BtAffect> table(dir / "BtAffect.dat");
  EXPECT_FALSE(table.IsLoaded());
  ASSERT_EQ(table.Count(), ids.size());
  EXPECT_TRUE(table.IsLoaded());

  // Walking the table gives ascending signed ids: negative ids first.
  std::vector<int32_t> walked;
  for (const BtAffect* r = table.Begin(); r != table.End(); ++r) walked.push_back(r->id);
  EXPECT_EQ(walked, (std::vector<int32_t>{INT32_MIN, -3, 0, 5, 42, 100, INT32_MAX}));

  for (int32_t id : ids) {
    const BtAffect* r = table.Find(id);
    ASSERT_NE(r, nullptr) << id;
    EXPECT_EQ(r->id, id);
  }
  EXPECT_EQ(table.Find(42)->type, 7);  // the record travels whole with its id
  for (int32_t missing : {1, -1, 6, 99, 101, INT32_MIN + 1, INT32_MAX - 1})
    EXPECT_EQ(table.Find(missing), nullptr) << missing;
  EXPECT_EQ(table.loads, 1);
}

TEST(BtTable, KeepsWholeRecordsOfAFileWithTrailingBytes) {
  TempDir dir;
  // 600 bytes of "BtPlayer.dat": two whole records (584 bytes) and 16 bytes more.
  std::vector<uint8_t> bytes = RecordBytes(std::vector<BtPlayer>{Player(2, "B"), Player(1, "A")});
  bytes.resize(600, 0xEE);
  WriteBytes(dir / "BtPlayer.dat", bytes.data(), bytes.size());

  FILE_TABLE<BtPlayer> table(dir / "BtPlayer.dat");
  LogCapture log;
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_TRUE(log.Contains("16 bytes that do not fill a record")) << log.Text();
  EXPECT_STREQ(table.Find(1)->head.name, "A");
  EXPECT_STREQ(table.Find(2)->head.name, "B");
}

TEST(BtTable, AFileShorterThanOneRecordIsLikeAMissingOne) {
  TempDir dir;
  std::vector<uint8_t> bytes(sizeof(BtPlayer) - 1, 0);
  WriteBytes(dir / "BtPlayer.dat", bytes.data(), bytes.size());

  FILE_TABLE<BtPlayer> table(dir / "BtPlayer.dat");
  LogCapture log;
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Begin(), nullptr);
  EXPECT_EQ(table.End(), nullptr);
  EXPECT_TRUE(log.Contains("shorter than one record")) << log.Text();
  EXPECT_EQ(table.loads, 1);
}

TEST(BtTable, AMissingFileIsLookedForOnce) {
  COUNTING_TABLE table("NoSuchTable.dat");
  EXPECT_FALSE(table.IsLoaded());
  for (int32_t id : {0, 1, 2, -1}) EXPECT_EQ(table.Find(id), nullptr);
  EXPECT_EQ(table.Begin(), nullptr);
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.loads, 1);

  BT_TABLE<BtPlayer> unnamed(nullptr);
  EXPECT_FALSE(unnamed.Load());
  EXPECT_TRUE(unnamed.IsLoaded());
}

TEST(BtTable, CutsUnterminatedTextsAtTheirLastByte) {
  TempDir dir;
  BtPlayer p = Player(1, "");
  std::memset(p.head.name, 'x', sizeof p.head.name);  // no NUL in the field
  p.head.visualId = 77;                                 // the field after it
  auto bytes = RecordBytes(std::vector<BtPlayer>{p});
  WriteBytes(dir / "BtPlayer.dat", bytes.data(), bytes.size());

  FILE_TABLE<BtPlayer> table(dir / "BtPlayer.dat");
  const BtPlayer* r = table.Find(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->head.name), std::string(31, 'x'));
  EXPECT_EQ(r->head.visualId, 77);
}

TEST(BtTextTable, AnswersTextsByPositionAndEmptyOutsideTheRange) {
  TempDir dir;
  std::vector<BtText> texts(60, ZeroRecord<BtText>());
  for (int i = 0; i < 60; ++i) std::snprintf(texts[i].text, sizeof texts[i].text, "text %d", i);
  std::memset(texts[7].text, 'y', sizeof texts[7].text);  // unterminated
  auto bytes = RecordBytes(texts);
  WriteBytes(dir / "BtText.dat", bytes.data(), bytes.size());

  BT_TEXT_TABLE table;
  ASSERT_TRUE(table.Read((dir / "BtText.dat").c_str()));
  EXPECT_STREQ(table.Get(0), "text 0");
  EXPECT_STREQ(table.Get(59), "text 59");
  EXPECT_EQ(std::string(table.Get(7)), std::string(31, 'y'));
  for (int index : {60, 61, -1, INT32_MIN, INT32_MAX}) EXPECT_STREQ(table.Get(index), "") << index;

  // A file with fewer than 60 texts answers the empty text past its end.
  bytes.resize(3 * sizeof(BtText));
  WriteBytes(dir / "Short.dat", bytes.data(), bytes.size());
  BT_TEXT_TABLE shortTable;
  ASSERT_TRUE(shortTable.Read((dir / "Short.dat").c_str()));
  EXPECT_STREQ(shortTable.Get(2), "text 2");
  EXPECT_STREQ(shortTable.Get(3), "");
}

// The accessors and lookups over real data files in a program folder. They are statics of
// the whole run, so this is the only test of this program that touches them.
TEST(BtTableSingletons, FindThroughTheDataFolder) {
  GameFolder folder;

  auto players = RecordBytes(std::vector<BtPlayer>{Player(2, "Mio"), Player(1, "Ren")});
  folder.Write("data/BtPlayer.dat", players);
  BtEnemy guest = ZeroRecord<BtEnemy>();
  guest.head.id = 2;  // the same id as a player: the player record wins
  std::snprintf(guest.head.name, sizeof guest.head.name, "Guest");
  BtEnemy slime = ZeroRecord<BtEnemy>();
  slime.head.id = 101;
  std::snprintf(slime.head.name, sizeof slime.head.name, "Slime");
  auto enemies = RecordBytes(std::vector<BtEnemy>{slime, guest});
  folder.Write("data/BtEnemy.dat", enemies);
  BtItem potion = ZeroRecord<BtItem>();
  potion.head.id = 400;
  BtEquip sword = ZeroRecord<BtEquip>();
  sword.head.id = 501;
  auto items = RecordBytes(std::vector<BtItem>{potion});
  auto equips = RecordBytes(std::vector<BtEquip>{sword});
  folder.Write("data/BtItem.dat", items);
  folder.Write("data/BtEquip.dat", equips);
  std::vector<BtText> texts(60, ZeroRecord<BtText>());
  std::snprintf(texts[0].text, sizeof texts[0].text, "Attack");
  std::snprintf(texts[59].text, sizeof texts[59].text, "last");
  auto textBytes = RecordBytes(texts);
  folder.Write("data/BtText.dat", textBytes);

  EXPECT_FALSE(GetBtPlayerTable().IsLoaded());
  ASSERT_NE(FindBtPlayer(1), nullptr);
  EXPECT_TRUE(GetBtPlayerTable().IsLoaded());
  EXPECT_STREQ(FindBtPlayer(1)->head.name, "Ren");
  EXPECT_EQ(GetPlayerRecord(2), FindBtPlayer(2));

  EXPECT_EQ(FindUnitRecord(2), &FindBtPlayer(2)->head);
  EXPECT_STREQ(FindUnitRecord(2)->name, "Mio");
  EXPECT_STREQ(FindUnitRecord(101)->name, "Slime");
  EXPECT_EQ(FindUnitRecord(7), nullptr);
  EXPECT_EQ(GetUnitRecord(101), FindUnitRecord(101));

  EXPECT_EQ(FindEquipOrItem(501), &FindBtEquip(501)->head);
  EXPECT_EQ(FindEquipOrItem(400), &FindBtItem(400)->head);
  EXPECT_EQ(FindEquipOrItem(402), nullptr);
  EXPECT_EQ(GetEquipOrItemRecord(400), FindEquipOrItem(400));

  EXPECT_STREQ(GetBtText(0), "Attack");
  EXPECT_STREQ(GetBtText(59), "last");
  EXPECT_STREQ(GetBtText(60), "");
  EXPECT_STREQ(GetBtText(-1), "");

  // A table without a file answers null and is looked for once only.
  LogCapture log;
  EXPECT_EQ(FindBtMap(1), nullptr);
  EXPECT_EQ(FindBtMap(2), nullptr);
  EXPECT_EQ(GetBtMapTable().Begin(), nullptr);
  const std::string& text = log.Text();
  size_t mentions = 0;
  // Counted in the path as the game composed it (the line also gives the real path looked for).
  const std::string composed = "data\\BtMap.dat";
  for (size_t at = text.find(composed); at != std::string::npos; at = text.find(composed, at + 1)) ++mentions;
  EXPECT_EQ(mentions, 1u) << text;
}
