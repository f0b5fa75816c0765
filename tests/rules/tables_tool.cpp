// The table builder and dump (tools/tables): text sources round-trip unchanged, odd binary
// records survive dump and build byte for byte, and the demo data set is consistent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "rules/balancer.h"
#include "rules/battle_group_file.h"
#include "rules/bt_table.h"
#include "rules/record_set.h"
#include "rules_test_util.h"

using namespace rules_test;
namespace fs = std::filesystem;

namespace {

std::string ToolPath() {
  const char* tools = std::getenv("KARVO_TOOLS");
  return std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/tables";
}

int RunTool(const std::string& args) {
  std::string cmd = "\"" + ToolPath() + "\" " + args + " 2>/dev/null";
  return std::system(cmd.c_str());
}

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string DemoTables() { return std::string(KARVO_SOURCE_DIR) + "/tools/demo/tables"; }

// A table over a built file.
template <class T>
class FILE_TABLE : public BT_TABLE<T> {
 public:
  explicit FILE_TABLE(std::string path) : BT_TABLE<T>("demo"), m_path(std::move(path)) {}
  bool Load() override { return this->m_records.Read(m_path.c_str()); }

 private:
  std::string m_path;
};

FILE_TABLE<BtAction>* g_actions;
FILE_TABLE<BtAffect>* g_affects;
FILE_TABLE<BtVisual>* g_visuals;
const BtAction* LookupAction(int32_t id) { return g_actions->Find(id); }
const BtAffect* LookupAffect(int32_t id) { return g_affects->Find(id); }
const BtVisual* LookupVisual(int32_t id) { return g_visuals->Find(id); }

class TablesTool : public testing::Test {
 protected:
  // The demo sources built once and dumped back once for the whole suite.
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    fs::create_directories(*s_dir / "data");
    fs::create_directories(*s_dir / "back");
    if (!fs::exists(ToolPath())) return;
    s_built = RunTool("build-dir \"" + DemoTables() + "\" \"" + (*s_dir / "data") + "\"") == 0;
    s_dumped = RunTool("dump-dir \"" + (*s_dir / "data") + "\" \"" + (*s_dir / "back") + "\"") == 0;
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  void SetUp() override {
    if (!fs::exists(ToolPath())) GTEST_SKIP() << "build the tables tool first: " << ToolPath();
  }
  static std::string Data() { return *s_dir / "data"; }
  static std::string Back() { return *s_dir / "back"; }

  static TempDir* s_dir;
  static bool s_built;
  static bool s_dumped;
  TempDir dir;
};

TempDir* TablesTool::s_dir = nullptr;
bool TablesTool::s_built = false;
bool TablesTool::s_dumped = false;

}  // namespace

TEST_F(TablesTool, DemoSourcesRoundTripUnchanged) {
  ASSERT_TRUE(s_built);
  ASSERT_TRUE(s_dumped);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(DemoTables())) {
    if (entry.path().extension() != ".json") continue;
    std::string name = entry.path().stem().string();
    EXPECT_EQ(ReadText(Back() + "/" + name + ".json"), ReadText(entry.path().string())) << name;
    ++count;
  }
  EXPECT_EQ(count, 14);  // twelve tables with records, the balance record and a battle group file
}

TEST_F(TablesTool, OddRecordsSurviveDumpAndBuild) {
  struct File {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<File> files;

  // Actions: unterminated name, a NaN, bytes no field names, a set record in its short form,
  // and a set record whose other bytes are not zero.
  BtAction plain = ZeroRecord<BtAction>();
  plain.head.id = -5;
  plain.head.type = ACTION_TYPE_ACTION;
  std::memset(plain.head.name, 'n', sizeof plain.head.name);
  plain.head.speedModifier = std::numeric_limits<float>::quiet_NaN();
  plain.head.spreadRange = -0.0f;
  plain.head.reserved12 = 0xDEADBEEF;
  plain.head.targetMask = 0x80000102;
  BtAction set = ZeroRecord<BtAction>();
  set.head.id = 1000;
  set.head.type = RECORD_SET_RANGES;
  uint32_t ranges[6] = {10, 14, 0, 0, 4000000000u, 4000000001u};
  std::memcpy(reinterpret_cast<uint8_t*>(&set) + 8, ranges, sizeof ranges);
  BtAction setWithName = set;
  setWithName.head.id = 1001;
  setWithName.head.weight = 9;
  files.push_back({"BtAction", RecordBytes(std::vector<BtAction>{plain, set, setWithName})});

  // Items: the unnamed middle of the record.
  BtItem item = ZeroRecord<BtItem>();
  item.head.id = 400;
  item.reserved100[0] = 1;
  item.reserved100[131] = 0xFF;
  files.push_back({"BtItem", RecordBytes(std::vector<BtItem>{item})});

  // Texts: Shift-JIS text, and bytes after the NUL.
  BtText a = ZeroRecord<BtText>(), b = ZeroRecord<BtText>();
  std::memcpy(a.text, "\x83\x65\x83\x58\x83\x67 %s", 10);
  std::memcpy(b.text, "ab\0cd", 5);
  files.push_back({"BtText", RecordBytes(std::vector<BtText>{a, b})});

  // A battle group file: a group without enemy lines, the unused header words, an enemy line's
  // unused word and an x that is not a number.
  BATTLE_GROUP first;
  first.header.words[1] = 7;
  first.header.words[2] = 0xC;
  first.header.words[3] = 1;
  first.header.words[5] = 0xFFFFFFFFu;
  BATTLE_GROUP_RECORD line;
  line.words[0] = 101;
  line.words[1] = 0x9;
  line.words[2] = (uint32_t)-3;
  line.words[3] = 0x80;
  line.words[4] = 1;
  line.words[5] = 0x7FC00001u;
  first.enemies = {line};
  BATTLE_GROUP empty;
  empty.header.words[1] = 8;
  BATTLE_GROUP last;
  last.header.words[1] = 9;
  files.push_back({"BtG00042", WriteBattleGroupFile({empty, first, last})});

  // A short balance file.
  float two[2] = {1.5f, -0.0f};
  files.push_back({"BtBalancer", std::vector<uint8_t>(reinterpret_cast<uint8_t*>(two),
                                                      reinterpret_cast<uint8_t*>(two) + 8)});

  fs::create_directories(dir / "odd");
  fs::create_directories(dir / "json");
  fs::create_directories(dir / "again");
  for (const File& f : files) WriteBytes(dir / ("odd/" + f.name + ".dat"), f.bytes.data(), f.bytes.size());
  ASSERT_EQ(RunTool("dump-dir \"" + (dir / "odd") + "\" \"" + (dir / "json") + "\""), 0);
  ASSERT_EQ(RunTool("build-dir \"" + (dir / "json") + "\" \"" + (dir / "again") + "\""), 0);
  for (const File& f : files) {
    std::string rebuilt = ReadText(dir / ("again/" + f.name + ".dat"));
    EXPECT_EQ(rebuilt, std::string(f.bytes.begin(), f.bytes.end()))
        << f.name << "\n" << ReadText(dir / ("json/" + f.name + ".json"));
  }
  // The plain set record is written in its short form.
  std::string actions = ReadText(dir / "json/BtAction.json");
  EXPECT_NE(actions.find("\"ranges\": [[10, 14], [0, 0], [4000000000, 4000000001]]"),
            std::string::npos)
      << actions;
}

TEST_F(TablesTool, RejectsSourcesThatDoNotFit) {
  const char* bad[] = {
      R"({"table": "BtPlayer", "records": [{"id": 1, "nmae": "typo"}]})",
      R"({"table": "BtPlayer", "records": [{"name": "0123456789012345678901234567890123"}]})",
      R"({"table": "BtPlayer", "records": [{"id": 4294967296}]})",
      R"({"table": "BtPlayer", "records": [{"base stats": [1, 2, 3, 4, 5, 6, 7, 8]}]})",
      R"({"table": "BtPlayer", "records": [{"ids": [1]}]})",
      R"({"table": "BtAffect", "records": [{"type": 20, "ids": [1]}]})",
      R"({"table": "BtVisual", "records": [{"type": 1, "ranges": [[1, 2], [3, 4], [5, 6], [7, 8], [9, 10]]}]})",
      R"({"table": "BtNothing", "records": []})",
      R"({"table": "BtPlayer", "records": [}")",
      R"({"table": "BtGroup", "records": []})",
      R"({"table": "BtGroup", "groups": [{"map": 1, "enemy": []}]})",
      R"({"table": "BtGroup", "groups": [{"map": 1, "enemies": [{"id": "0xFFFFFFFF"}]}]})",
      R"({"table": "BtGroup", "groups": [{"map": 1, "enemies": [{"id": 1, "x": "far"}]}]})",
  };
  int i = 0;
  for (const char* source : bad) {
    std::string json = dir / ("bad" + std::to_string(i++) + ".json");
    WriteBytes(json, source, std::strlen(source));
    EXPECT_NE(RunTool("build \"" + json + "\" \"" + (dir / "out.dat") + "\""), 0) << source;
  }
}

TEST_F(TablesTool, DemoDataIsConsistent) {
  ASSERT_TRUE(s_built);
  std::string data = Data();
  FILE_TABLE<BtPlayer> players(data + "/BtPlayer.dat");
  FILE_TABLE<BtEnemy> enemies(data + "/BtEnemy.dat");
  FILE_TABLE<BtEquip> equips(data + "/BtEquip.dat");
  FILE_TABLE<BtGem> gems(data + "/BtGem.dat");
  FILE_TABLE<BtMagic> magic(data + "/BtMagic.dat");
  FILE_TABLE<BtTechnique> techniques(data + "/BtTechnique.dat");
  FILE_TABLE<BtItem> items(data + "/BtItem.dat");
  FILE_TABLE<BtMap> maps(data + "/BtMap.dat");
  FILE_TABLE<BtAction> actions(data + "/BtAction.dat");
  FILE_TABLE<BtAffect> affects(data + "/BtAffect.dat");
  FILE_TABLE<BtVisual> visuals(data + "/BtVisual.dat");
  g_actions = &actions;
  g_affects = &affects;
  g_visuals = &visuals;

  // An action kind record must lead to affects and visuals.
  auto usable = [&](const BtActionHead& h, const char* what) {
    std::vector<const BtAffect*> a;
    std::vector<const BtVisual*> v;
    EXPECT_EQ(h.type, ACTION_TYPE_ACTION) << what << " " << h.id;
    EXPECT_TRUE(ExpandRecordSet(a, h.affectSet, &LookupAffect, 0)) << what << " " << h.id;
    EXPECT_TRUE(ExpandRecordSet(v, h.visualSet, &LookupVisual, 0)) << what << " " << h.id;
    for (const BtVisual* x : v) EXPECT_GE(x->type, 10) << what << " " << h.id;
  };

  // Six player units, ids 1 to 6, with their equipment and unarmed attack.
  ASSERT_EQ(players.Count(), 6u);
  for (int32_t id = 1; id <= 6; ++id) {
    const BtPlayer* p = players.Find(id);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_NE(p->head.name[0], 0);
    ASSERT_NE(actions.Find(p->unarmedAttack), nullptr);
    usable(actions.Find(p->unarmedAttack)->head, "unarmed attack");
    for (int slot = 0; slot < 3; ++slot) {
      if (!p->initialEquipment[slot]) continue;
      const BtEquip* e = equips.Find(p->initialEquipment[slot]);
      ASSERT_NE(e, nullptr) << id << " slot " << slot;
      EXPECT_EQ(e->slotKind, slot);
      EXPECT_TRUE(e->userMask & (1u << (id & 31))) << e->head.name;
    }
  }
  ASSERT_GE(enemies.Count(), 2u);
  for (const BtEnemy* e = enemies.Begin(); e != enemies.End(); ++e) {
    EXPECT_EQ(players.Find(e->head.id), nullptr) << "unit ids are disjoint";
    std::vector<const BtAction*> candidates;
    for (uint32_t source : e->actionSources)
      if (source) ExpandRecordSet(candidates, source, &LookupAction, RECORD_SET_NO_ELEMENT);
    EXPECT_FALSE(candidates.empty()) << e->head.name;
    for (const BtAction* a : candidates) usable(a->head, e->head.name);
  }
  for (const BtMagic* m = magic.Begin(); m != magic.End(); ++m) {
    usable(m->head, "magic");
    EXPECT_NE(gems.Find(m->gemId), nullptr) << m->head.name;
  }
  for (const BtTechnique* t = techniques.Begin(); t != techniques.End(); ++t) {
    usable(t->head, "technique");
    EXPECT_NE(players.Find(t->owner), nullptr);
  }
  for (const BtItem* i = items.Begin(); i != items.End(); ++i) {
    usable(i->head, "item");
    EXPECT_EQ(equips.Find(i->head.id), nullptr) << "item and equipment ids are disjoint";
  }
  for (const BtEquip* e = equips.Begin(); e != equips.End(); ++e)
    if (e->slotKind == 0) usable(e->head, "weapon");
  for (const BtGem* g = gems.Begin(); g != gems.End(); ++g) {
    EXPECT_TRUE(g->id >= 1 && g->id <= 23);
    for (uint32_t m : g->magic)
      if (m) {
        EXPECT_NE(magic.Find(m), nullptr) << g->name;
      }
  }
  for (int32_t fixedSet : {85, 86}) {
    std::vector<const BtVisual*> v;
    EXPECT_TRUE(ExpandRecordSet(v, fixedSet, &LookupVisual, 0)) << fixedSet;
  }
  EXPECT_EQ(maps.Count(), 2u);

  // The plaza's encounter: group file 1, every group on a map record with its enemies.
  const std::string groupFile = ReadText(data + "/BtG00001.dat");
  std::vector<BATTLE_GROUP> groups;
  ASSERT_TRUE(ReadBattleGroups(groupFile.data(), groupFile.size(), &groups));
  for (const BATTLE_GROUP& g : groups) {
    const BtMap* map = maps.Find((int32_t)g.header.words[BATTLE_GROUP_MAP]);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->fieldMap, "plaza");
    EXPECT_LT(map->firstEyeDistance * map->secondEyeDistance, 0.0f) << "the sides face each other";
    EXPECT_FALSE(g.enemies.empty());
    for (const BATTLE_GROUP_RECORD& e : g.enemies) EXPECT_NE(enemies.Find((int32_t)e.words[0]), nullptr);
    // Where the battle places the units on the plaza: the sides lie along x through the camera
    // target, in the direction s (1 at map angle 0, -1 at 180, which turns the whole layout
    // round the target); each side's rows 4.5 before and behind its place, its places across 3
    // apart for each unit of its x; the party's columns 3 x the spacing apart. Every unit stands
    // on the plaza's floor (x -10 to 10, z -10 to 6), and the enemies' front stands well clear of
    // the party's front row.
    ASSERT_TRUE(map->angle == 0.0f || map->angle == 180.0f) << map->angle;
    const float s = map->angle == 0.0f ? 1.0f : -1.0f;
    const float cx = map->cameraTarget[0], cz = map->cameraTarget[2];
    const float partyFront = cx + s * (map->firstEyeDistance - 4.5f);
    const float partyBack = cx + s * (map->firstEyeDistance + 4.5f);
    for (float x : {partyFront, partyBack}) {
      EXPECT_GE(x, -10.0f);
      EXPECT_LE(x, 10.0f);
    }
    for (float z : {cz - 3.0f * map->formationSpacing, cz + 3.0f * map->formationSpacing}) {
      EXPECT_GE(z, -10.0f);
      EXPECT_LE(z, 6.0f);
    }
    for (const BATTLE_GROUP_RECORD& e : g.enemies) {
      float place = 0.0f;
      std::memcpy(&place, &e.words[5], sizeof place);
      const float x = cx + s * (map->secondEyeDistance + (e.words[4] == 1 ? -4.5f : 4.5f));
      const float z = cz + s * 3.0f * place;
      EXPECT_GE(x, -10.0f);
      EXPECT_LE(x, 10.0f);
      EXPECT_GE(s * (partyFront - x), 4.0f) << "the enemy stands clear of the party";
      EXPECT_GE(z, -10.0f);
      EXPECT_LE(z, 6.0f);
    }
  }

  BT_TEXT_TABLE texts;
  ASSERT_TRUE(texts.Read((data + "/BtText.dat").c_str()));
  EXPECT_EQ(texts.Count(), 60u);
  EXPECT_EQ(fs::file_size(data + "/BtBalancer.dat"), BALANCER_FILE_SIZE);
  std::string balance = ReadText(data + "/BtBalancer.dat");
  BalancerData b;
  b.SetDefaults();
  BalancerData fromFile = b;
  fromFile.Apply(balance.data(), static_cast<uint32_t>(balance.size()));
  EXPECT_EQ(std::memcmp(&b, &fromFile, sizeof b), 0) << "the demo keeps the default balance";
}
