// Game-data tables for the party-function, item-use and debug-command tests, written into a
// program folder that lives for the whole test program (tables load once per process).
//
//   players 1..6: "Ren", "Mio", "Kai", "Lia", "Tom", "Zed"; HP 100, MP 50, level 1; 1..5 party
//                 members, 6 not; 1 and 2 wear article 501, the others 504; all wear 503;
//   articles:     501 sword (slot 0, 2 fixed + 1 free socket), 502 vest (slot 1, no socket),
//                 503 ring (slot 2, 1 fixed socket), 504 dagger (slot 0, no socket), 505 staff
//                 (slot 0, 1 free socket);
//   gems:         1 "Fi" (magic 19, 21, 22), 2 "Bo" (magic 23), 5 "Ga", 6 "Gb", 7 "Gc" (encounter
//                 abilities of subtype 0, 1, 2 in every slot), 8 "Nx" (grows not);
//   affects:      100 heal 60 HP, 101 revive heal 30 HP, 102 level +1 of the user, 110 set
//                 {101, 102}, 900/901/902 encounter abilities;
//   magic:        19 "Cure" (gem 1, cost 5, able players), 20 battle only, 21 "Bolt" (enemies),
//                 22 type 9, 23 (gem 2, cost 200);
//   items:        400 "Potion", 401 battle only, 402 without affect, 403 "Raise" (any player,
//                 revive and level up the user), 404 type 9, 405 enemies, 10 and 11 plain;
//   technique:    300 (owner 1, level 5);
//   visuals:      1 only;
//   texts:        55 to 59 the debug reports.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rules/action_records.h"
#include "rules/unit_records.h"
#include "rules/visual_records.h"
#include "rules_test_util.h"
#include "support/game_folder.h"

namespace party_tables {

using rules_test::RecordBytes;
using rules_test::ZeroRecord;

inline BtPlayer Player(int32_t id, const char* name) {
  BtPlayer p = ZeroRecord<BtPlayer>();
  p.head.id = id;
  p.head.element = id % 5 + 1;
  std::snprintf(p.head.name, sizeof p.head.name, "%s", name);
  p.head.baseLevel = 1;
  p.head.baseVitals[0] = 100.0f;
  p.head.baseVitals[1] = 50.0f;
  for (int i = 0; i < 7; ++i) p.head.baseStats[i] = 10.0f;
  p.initialLevel = 1;
  p.deployRow = id <= 3 ? 0 : 1;
  p.partyFlag = id <= 5 ? 1 : 0;
  p.initialEquipment[0] = id <= 2 ? 501 : 504;
  p.initialEquipment[2] = 503;
  for (int g = 1; g <= 15; ++g) p.initialGemLevels[g] = 1.0f;
  return p;
}

inline BtEquip Equip(int32_t id, int32_t slot, int32_t fixed, int32_t free) {
  BtEquip e = ZeroRecord<BtEquip>();
  e.head.id = id;
  e.head.type = 10;
  e.head.element = -1;
  std::snprintf(e.head.name, sizeof e.head.name, "E%d", id);
  e.slotKind = slot;
  e.userMask = 0x7E;
  e.fixedSockets = fixed;
  e.freeSockets = free;
  return e;
}

inline BtGem Gem(int32_t id, const char* shortName, uint32_t ability) {
  BtGem g = ZeroRecord<BtGem>();
  g.id = id;
  g.listMask = 3;
  g.grows = 1;
  g.pointsToLevel2 = 10;
  g.pointsToLevel3 = 30;
  std::snprintf(g.shortName, sizeof g.shortName, "%s", shortName);
  std::snprintf(g.name, sizeof g.name, "%s Gem", shortName);
  for (int s = 0; s < 3; ++s)
    for (int l = 0; l < 3; ++l) g.abilities[s][l] = ability;
  return g;
}

inline BtAffect Affect(int32_t id, int32_t type, std::vector<int32_t> p) {
  BtAffect a = ZeroRecord<BtAffect>();
  a.id = id;
  a.type = type;
  for (size_t i = 0; i < p.size() && i < 6; ++i) a.parameter[i] = p[i];
  a.hitRule = 1;
  return a;
}

inline BtActionHead Head(int32_t id, const char* name, uint32_t mask, uint32_t affect, int32_t type = 10) {
  BtActionHead h;
  std::memset(&h, 0, sizeof h);
  h.id = id;
  h.type = type;
  std::snprintf(h.name, sizeof h.name, "%s", name);
  h.targetMask = mask;
  h.targetMode = 1;
  h.element = -1;
  h.affectSet = affect;
  return h;
}

inline BtMagic Magic(int32_t id, const char* name, uint32_t gem, float cost, uint32_t mask, uint32_t context = 3,
                     int32_t type = 10) {
  BtMagic m = ZeroRecord<BtMagic>();
  m.head = Head(id, name, mask, 100, type);
  m.contextMask = context;
  m.mpCost = cost;
  m.castsToLevel2 = 10;
  m.castsToLevel3 = 30;
  m.gemId = gem;
  return m;
}

inline BtItem Item(int32_t id, const char* name, uint32_t mask, uint32_t affect, uint32_t context = 3,
                   int32_t type = 10) {
  BtItem i = ZeroRecord<BtItem>();
  i.head = Head(id, name, mask, affect, type);
  i.contextMask = context;
  i.consumed = 1;
  return i;
}

inline void WriteTables(const GameFolder& folder) {
  const char* names[6] = {"Ren", "Mio", "Kai", "Lia", "Tom", "Zed"};
  std::vector<BtPlayer> players;
  for (int32_t id = 1; id <= 6; ++id) players.push_back(Player(id, names[id - 1]));
  folder.Write("data/BtPlayer.dat", RecordBytes(players));

  std::vector<BtEquip> equips = {Equip(501, 0, 2, 1), Equip(502, 1, 0, 0), Equip(503, 2, 1, 0), Equip(504, 0, 0, 0),
                                 Equip(505, 0, 0, 1)};
  folder.Write("data/BtEquip.dat", RecordBytes(equips));

  std::vector<BtGem> gems = {Gem(1, "Fi", 0), Gem(2, "Bo", 0), Gem(5, "Ga", 900), Gem(6, "Gb", 901),
                             Gem(7, "Gc", 902), Gem(8, "Nx", 0)};
  gems[0].magic[0] = 19;
  gems[0].magic[1] = 21;
  gems[0].magic[2] = 22;
  gems[1].magic[0] = 23;
  gems[5].grows = 0;
  folder.Write("data/BtGem.dat", RecordBytes(gems));

  BtAffect set = Affect(110, 2, {101, 102});
  set.hitRule = 0;
  std::vector<BtAffect> affects = {Affect(100, 30, {0, 0, 0, 60}), Affect(101, 30, {1, 0, 0, 30}),
                                   Affect(102, 52, {1, 0}),        set,
                                   Affect(900, 60, {22, 0}),       Affect(901, 60, {22, 1}),
                                   Affect(902, 60, {22, 2})};
  folder.Write("data/BtAffect.dat", RecordBytes(affects));

  std::vector<BtMagic> magics = {Magic(19, "Cure", 1, 5.0f, 0x101), Magic(20, "War", 1, 5.0f, 0x101, 1),
                                 Magic(21, "Bolt", 1, 5.0f, 0x102), Magic(22, "Odd", 1, 5.0f, 0x101, 3, 9),
                                 Magic(23, "Big", 2, 200.0f, 0x101)};
  folder.Write("data/BtMagic.dat", RecordBytes(magics));

  std::vector<BtItem> items = {Item(10, "Ten", 0x101, 100),       Item(11, "Eleven", 0x101, 100),
                               Item(400, "Potion", 0x101, 100),   Item(401, "Bomb", 0x101, 100, 1),
                               Item(402, "Dud", 0x101, 0),        Item(403, "Raise", 0x301, 110),
                               Item(404, "Odd", 0x101, 100, 3, 9), Item(405, "Dart", 0x102, 100)};
  folder.Write("data/BtItem.dat", RecordBytes(items));

  BtTechnique tech = ZeroRecord<BtTechnique>();
  tech.head = Head(300, "Slash", 0x102, 100);
  tech.contextMask = 1;
  tech.owner = 1;
  tech.requiredLevel = 5;
  folder.Write("data/BtTechnique.dat", RecordBytes(std::vector<BtTechnique>{tech}));

  BtVisual visual = ZeroRecord<BtVisual>();
  visual.id = 1;
  visual.type = 10;
  folder.Write("data/BtVisual.dat", RecordBytes(std::vector<BtVisual>{visual}));

  std::vector<BtText> texts(60);
  std::memset(texts.data(), 0, texts.size() * sizeof(BtText));
  const char* reports[5] = {"%s recovered.", "%s healed %s.", "%s is socketed already.", "%s was socketed.",
                            "%s replaced by %s."};
  for (int i = 0; i < 5; ++i) std::snprintf(texts[55 + i].text, sizeof texts[55 + i].text, "%s", reports[i]);
  folder.Write("data/BtText.dat", RecordBytes(texts));
}

// The program folder with the tables, for the whole test program.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder = new GameFolder();
    WriteTables(*folder);
  }
  void TearDown() override {
    delete folder;
    folder = nullptr;
  }
  static inline GameFolder* folder = nullptr;
};

}  // namespace party_tables
