// A small set of game-data tables for the equipment and player-unit tests, written into a
// temporary program folder before the first lookup (the tables are loaded once per process).
//
//   players 1..6: level 1, HP 200 / MP 50, 1 and 2 wear article 501 and 510, 6 is not a party
//                 member and prefers deploy row 7 (not a row);
//   articles:     501 sword (slot 0, 2 fixed + 1 free socket, +5 strength, +10 HP),
//                 502 fire blade (slot 0, element 4, visual 77, 1 fixed socket),
//                 503 greatsword (slot 0, 3 fixed + 2 free), 504 dagger (slot 0, no sockets),
//                 510 vest (slot 1, element 5, +20 HP, 1 free), 511 ring (slot 2, 1 fixed),
//                 520 only for player 2, 530 slot kind 5, 540 a million fixed sockets;
//   gems:         1 fire (lists 0 and 1, grows 10 / 30 points, magic 200 at level 1; ability
//                 kind 8 -25 % in slot 0), 2 life (list 0, no growth; revival 30 % min 100),
//                 3 power (list 0, grows 2 / 4; stat 0 +50 % at level 1, +100 % at level 2),
//                 4 ward (list 1 only), 5 thrift (kind 8 -150 %), 6 spent (kind 8 -25 %, uses up
//                 its gem), 7 fire too (kind 8 -25 %), 8 haste (no growth; kind 17 +100 %,
//                 uses up its gem);
//   magic:        200 fire (gem 1, cost 10, casts 2 / 4), 201 cheap (gem 1, cost 0),
//                 202 thrift (gem 5, cost 10).
#pragma once
#include <cstdio>
#include <cstring>
#include <vector>

#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/unit_records.h"
#include "rules_test_util.h"
#include "support/game_folder.h"

namespace party_fixture {

using rules_test::RecordBytes;
using rules_test::ZeroRecord;

inline BtPlayer Player(int32_t id, int32_t row, bool member) {
  BtPlayer p = ZeroRecord<BtPlayer>();
  p.head.id = id;
  p.head.element = id % 5 + 1;
  p.head.visualId = 10 + id;
  std::snprintf(p.head.name, sizeof p.head.name, "P%d", id);
  p.head.baseLevel = 1;
  p.head.baseVitals[0] = 200.0f;
  p.head.baseVitals[1] = 50.0f;
  for (int i = 0; i < 7; ++i) p.head.baseStats[i] = 10.0f;
  p.head.vitalGrowth[0] = 20.0f;
  p.head.vitalGrowth[1] = 5.0f;
  for (int i = 0; i < 7; ++i) p.head.statGrowth[i] = 1.5f;
  p.initialLevel = 1;
  p.deployRow = row;
  p.partyFlag = member ? 1 : 0;
  if (id <= 2) {
    p.initialEquipment[0] = 501;
    p.initialEquipment[1] = 510;
  }
  p.initialGemLevels[1] = 1.0f;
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

inline BtGem Gem(int32_t id, uint32_t lists, uint32_t grows, uint32_t abilitySlot0) {
  BtGem g = ZeroRecord<BtGem>();
  g.id = id;
  g.listMask = lists;
  g.grows = grows;
  g.pointsToLevel2 = 10;
  g.pointsToLevel3 = 30;
  std::snprintf(g.name, sizeof g.name, "G%d", id);
  for (int l = 0; l < 3; ++l) g.abilities[0][l] = abilitySlot0;
  return g;
}

inline BtAffect Ability(int32_t id, int32_t kind, int32_t parameter, int32_t percent, bool usesUp = false,
                        int32_t minimum = 0) {
  BtAffect a = ZeroRecord<BtAffect>();
  a.id = id;
  a.type = AFFECT_TYPE_ABILITY;
  a.parameter[0] = kind;
  a.parameter[1] = parameter;
  a.parameter[2] = usesUp ? 1 : 0;
  a.parameter[3] = percent;
  a.parameter[4] = minimum;
  return a;
}

inline BtMagic Magic(int32_t id, uint32_t gem, float cost) {
  BtMagic m = ZeroRecord<BtMagic>();
  m.head.id = id;
  m.head.type = 10;
  std::snprintf(m.head.name, sizeof m.head.name, "M%d", id);
  m.contextMask = 3;
  m.mpCost = cost;
  m.castsToLevel2 = 2;
  m.castsToLevel3 = 4;
  m.gemId = gem;
  return m;
}

inline void WriteTables(const GameFolder& folder) {
  std::vector<BtPlayer> players = {Player(1, 0, true), Player(2, 0, true), Player(3, 0, true),
                                   Player(4, 1, true), Player(5, 1, true), Player(6, 7, false)};
  folder.Write("data/BtPlayer.dat", RecordBytes(players));

  std::vector<BtEquip> equips;
  BtEquip sword = Equip(501, 0, 2, 1);
  sword.statBonus[0] = 5.0f;
  sword.vitalBonus[0] = 10.0f;
  equips.push_back(sword);
  BtEquip blade = Equip(502, 0, 1, 0);
  blade.head.element = 4;
  blade.visualId = 77;
  equips.push_back(blade);
  equips.push_back(Equip(503, 0, 3, 2));
  equips.push_back(Equip(504, 0, 0, 0));
  BtEquip vest = Equip(510, 1, 0, 1);
  vest.head.element = 5;
  vest.vitalBonus[0] = 20.0f;
  equips.push_back(vest);
  equips.push_back(Equip(511, 2, 1, 0));
  BtEquip own = Equip(520, 0, 0, 0);
  own.userMask = 0x4;
  equips.push_back(own);
  equips.push_back(Equip(530, 5, 0, 0));
  equips.push_back(Equip(540, 2, 1000000, 0));
  folder.Write("data/BtEquip.dat", RecordBytes(equips));

  std::vector<BtGem> gems = {Gem(1, 3, 1, 700), Gem(2, 1, 0, 710), Gem(3, 1, 1, 720), Gem(4, 2, 1, 0),
                             Gem(5, 3, 0, 730), Gem(6, 1, 0, 740), Gem(7, 3, 0, 700), Gem(8, 1, 0, 750)};
  gems[0].magic[0] = 200;
  gems[0].magic[1] = 201;
  gems[2].pointsToLevel2 = 2;
  gems[2].pointsToLevel3 = 4;
  gems[2].abilities[0][1] = 721;
  gems[4].magic[0] = 202;
  folder.Write("data/BtGem.dat", RecordBytes(gems));

  std::vector<BtAffect> affects = {Ability(700, 8, 0, -25),         Ability(710, 7, 0, 30, false, 100),
                                   Ability(720, 6, 0, 50),          Ability(721, 6, 0, 100),
                                   Ability(730, 8, 0, -150),        Ability(740, 8, 0, -25, true),
                                   Ability(750, 17, 0, 100, true)};
  folder.Write("data/BtAffect.dat", RecordBytes(affects));

  std::vector<BtMagic> magics = {Magic(200, 1, 10.0f), Magic(201, 1, 0.0f), Magic(202, 5, 10.0f)};
  folder.Write("data/BtMagic.dat", RecordBytes(magics));
}

// Writes the tables into a program folder that lives for the whole test program.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new GameFolder();
    WriteTables(*folder_);
  }
  void TearDown() override {
    delete folder_;
    folder_ = nullptr;
  }

 private:
  GameFolder* folder_ = nullptr;
};

}  // namespace party_fixture
