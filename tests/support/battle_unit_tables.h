// The game-data tables of the battle unit tests, written into a program folder as the data
// files hold them and loaded at once (the tables live for the whole test program, so each
// program writes them once, from a global environment, before any test looks one up).
//
// Party (BtPlayer): 1 "Ren" (sprite set 1, sword 501, unarmed attack 10, gem 1 at level 1),
// 2 "Mio" (sprite set 2, no weapon, unarmed attack 10), 3 "Kai" (sprite set 3, unarmed attack
// 99, which does not exist); all members, width 1 and height 2; 4 to 6 are not members.
// Enemies (BtEnemy): 101 "Slime" (element 2, sprite set 101, sets {20}, hit sound 5, width 3,
// height 2), 102 "Bat" (elevation 2.5, sets {21, 22}, record flag 0x20), 103 "Golem" (a model,
// "golem"), 300 (element 2, its first element set all zero), 301 (element 3, both sets zero),
// 10002 (the element values of element 2).
// Actions (BtAction): 10 weight 1, 11 weight 3, 12 weight 2 with usage flag 0x1, 13 weight 1
// with usage flag 0x2, 14 weight 1; sets 20 {11, 12}, 21 {13}, 22 {14}.
// Article 501 "Sword" (reach rules {0, 5}, hit sound 7); magic 200 (weight 2), 201 (weight 0),
// 202 (no visual); technique 300 (Ren's); items 400 and 401; gems 1 to 5.
// For the battle scene's rewards: enemies 110 "Imp" (base level 10, experience 50, 7.5 per
// level, money 30; drops gem 6 of list 1 twice surely, then item 400 surely), 111 "Wisp"
// (experience 35, money 12; drops item 401 never (probability 0), then item 400 three times at
// 50 per cent), 112 "Ghost" (experience 40, money 5, drops gem 7 of list 0, which only list 1
// holds); all shown as sprite set 101. Gem 6 lies in list 1, gem 7 in list 1 only, gem 8 in
// both. Techniques 10 (Ren's from level 1) and 11 (Ren's from level 2), listed in results only
// (context 2).
// Battle maps: 1 (no field, camera yaw 10, pitch 20, distance 40, target (1, 2, 3), map angle
// 30, no projection), 2 (field of view 30, near 0.25, far 0 and aspect -1).
#pragma once
#include <cstring>
#include <vector>

#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/unit_records.h"
#include "support/game_folder.h"

namespace battletest {

template <class T>
T ZeroRecord() {
  T r;
  std::memset(&r, 0, sizeof r);
  return r;
}

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& records) {
  std::vector<uint8_t> bytes(records.size() * sizeof(T));
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

inline BtUnitHead UnitHead(int32_t id, const char* name, int32_t visual, float width, float height, float scale) {
  BtUnitHead h = ZeroRecord<BtUnitHead>();
  h.id = id;
  std::strncpy(h.name, name, sizeof h.name - 1);
  h.visualId = visual;
  h.element = 6;
  h.baseLevel = 1;
  h.baseVitals[0] = 100.0f;
  h.baseVitals[1] = 20.0f;
  for (int i = 0; i < 7; ++i) h.baseStats[i] = 50.0f;
  h.radius = width / scale;
  h.size = height / scale;
  h.scale = scale;
  return h;
}

inline BtActionHead ActionHead(int32_t id, int32_t weight, uint32_t usage = 0) {
  BtActionHead h = ZeroRecord<BtActionHead>();
  h.id = id;
  h.type = ACTION_TYPE_ACTION;
  h.weight = weight;
  h.reactionFlags = usage;
  h.reachRules[0] = 4;
  h.reachRules[1] = 4;
  h.affectSet = 1;
  h.visualSet = 1;
  return h;
}

inline BtAction SetOf(int32_t id, std::vector<uint32_t> ids) {
  BtAction a = ZeroRecord<BtAction>();
  a.head.id = id;
  a.head.type = RECORD_SET_LIST;
  std::memcpy(reinterpret_cast<uint8_t*>(&a) + 8, ids.data(), ids.size() * 4);
  return a;
}

inline void WriteBattleUnitTables(const GameFolder& folder) {
  std::vector<BtPlayer> players;
  const char* names[6] = {"Ren", "Mio", "Kai", "Four", "Five", "Six"};
  for (int32_t id = 1; id <= 6; ++id) {
    BtPlayer p = ZeroRecord<BtPlayer>();
    p.head = UnitHead(id, names[id - 1], id, 1.0f, 2.0f, 1.0f);
    p.initialLevel = 1;
    p.partyFlag = id <= 3 ? 1 : 0;
    p.deployRow = 0;
    p.unarmedAttack = id == 3 ? 99 : 10;
    players.push_back(p);
  }
  players[0].initialEquipment[0] = 501;
  players[0].initialGemLevels[1] = 1.0f;
  folder.Write("data/BtPlayer.dat", Bytes(players));

  std::vector<BtEnemy> enemies;
  BtEnemy slime = ZeroRecord<BtEnemy>();
  slime.head = UnitHead(101, "Slime", 101, 3.0f, 2.0f, 2.0f);
  slime.head.element = 2;
  slime.actionSources[0] = 20;
  slime.hitSound = 5;
  enemies.push_back(slime);
  BtEnemy bat = ZeroRecord<BtEnemy>();
  bat.head = UnitHead(102, "Bat", 102, 1.0f, 1.0f, 1.0f);
  bat.head.unitFlags = UNIT_FLAG_DEPTH_OFFSET;
  bat.elevation = 2.5f;
  bat.actionSources[0] = 21;
  bat.actionSources[1] = 22;
  bat.hitSound = -1;
  enemies.push_back(bat);
  BtEnemy golem = ZeroRecord<BtEnemy>();
  golem.head = UnitHead(103, "Golem", 0, 2.0f, 4.0f, 2.0f);
  golem.actionSources[0] = 10;
  enemies.push_back(golem);
  BtEnemy plain = ZeroRecord<BtEnemy>();
  plain.head = UnitHead(300, "Plain", 0, 1.0f, 1.0f, 1.0f);
  plain.head.element = 2;
  for (int i = 0; i < 6; ++i) plain.head.elementResistance[i] = 5.0f;
  plain.head.vitalGrowth[0] = 200000.0f;
  plain.head.vitalGrowth[1] = 50.0f;
  enemies.push_back(plain);
  BtEnemy bare = ZeroRecord<BtEnemy>();
  bare.head = UnitHead(301, "Bare", 0, 1.0f, 1.0f, 1.0f);
  bare.head.element = 3;
  enemies.push_back(bare);
  BtEnemy earth = ZeroRecord<BtEnemy>();
  earth.head = UnitHead(10002, "Earth", 0, 1.0f, 1.0f, 1.0f);
  for (int i = 0; i < 6; ++i) {
    earth.head.elementAttack[i] = 10.0f + (float)i;
    earth.head.elementResistance[i] = 20.0f + (float)i;
  }
  enemies.push_back(earth);
  BtEnemy imp = ZeroRecord<BtEnemy>();
  imp.head = UnitHead(110, "Imp", 101, 1.0f, 2.0f, 1.0f);
  imp.head.baseLevel = 10;
  imp.experience = 50;
  imp.experiencePerLevel = 7.5f;
  imp.money = 30;
  imp.drops[0] = BtDrop{6, 1, 2, 100.0f};
  imp.drops[1] = BtDrop{400, 2, 1, 100.0f};
  enemies.push_back(imp);
  BtEnemy wisp = ZeroRecord<BtEnemy>();
  wisp.head = UnitHead(111, "Wisp", 101, 1.0f, 2.0f, 1.0f);
  wisp.experience = 35;
  wisp.money = 12;
  wisp.drops[0] = BtDrop{401, 2, 1, 0.0f};
  wisp.drops[1] = BtDrop{400, 2, 3, 50.0f};
  enemies.push_back(wisp);
  BtEnemy ghost = ZeroRecord<BtEnemy>();
  ghost.head = UnitHead(112, "Ghost", 101, 1.0f, 2.0f, 1.0f);
  ghost.experience = 40;
  ghost.money = 5;
  ghost.drops[0] = BtDrop{7, 0, 1, 100.0f};
  enemies.push_back(ghost);
  folder.Write("data/BtEnemy.dat", Bytes(enemies));

  BtObject model = ZeroRecord<BtObject>();
  model.id = 103;
  std::strncpy(model.modelName, "golem", sizeof model.modelName - 1);
  folder.Write("data/BtObject.dat", Bytes(std::vector<BtObject>{model}));

  std::vector<BtAction> actions(5);
  actions[0].head = ActionHead(10, 1);
  actions[1].head = ActionHead(11, 3);
  actions[2].head = ActionHead(12, 2, 0x1);
  actions[3].head = ActionHead(13, 1, 0x2);
  actions[4].head = ActionHead(14, 1);
  actions.push_back(SetOf(20, {11, 12}));
  actions.push_back(SetOf(21, {13}));
  actions.push_back(SetOf(22, {14}));
  folder.Write("data/BtAction.dat", Bytes(actions));

  BtEquip sword = ZeroRecord<BtEquip>();
  sword.head = ActionHead(501, 1);
  sword.head.reachRules[0] = 0;
  sword.head.reachRules[1] = 5;
  sword.slotKind = 0;
  sword.userMask = 0xFFFFFFFFu;
  sword.hitSound = 7;
  folder.Write("data/BtEquip.dat", Bytes(std::vector<BtEquip>{sword}));

  std::vector<BtMagic> magic(3, ZeroRecord<BtMagic>());
  const int32_t magicWeights[3] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    magic[i].head = ActionHead(200 + i, magicWeights[i]);
    magic[i].contextMask = 1;
    magic[i].gemId = 1;
  }
  magic[2].head.visualSet = 0;
  folder.Write("data/BtMagic.dat", Bytes(magic));

  BtTechnique technique = ZeroRecord<BtTechnique>();
  technique.head = ActionHead(300, 1);
  technique.contextMask = 1;
  technique.owner = 1;
  std::vector<BtTechnique> techniques(2, ZeroRecord<BtTechnique>());
  for (int i = 0; i < 2; ++i) {
    techniques[i].head = ActionHead(10 + i, 1);
    techniques[i].contextMask = 2;
    techniques[i].owner = 1;
    techniques[i].requiredLevel = 1 + i;
  }
  techniques.push_back(technique);
  folder.Write("data/BtTechnique.dat", Bytes(techniques));

  std::vector<BtItem> items(2, ZeroRecord<BtItem>());
  items[0].head = ActionHead(400, 1);
  items[1].head = ActionHead(401, 1);
  for (BtItem& i : items) i.contextMask = 1;
  folder.Write("data/BtItem.dat", Bytes(items));

  std::vector<BtGem> gems;
  for (int32_t id = 1; id <= 5; ++id) {
    BtGem g = ZeroRecord<BtGem>();
    g.id = id;
    g.listMask = 1;
    g.grows = 1;
    g.magic[0] = id == 1 ? 200 : 0;
    gems.push_back(g);
  }
  for (int32_t id = 6; id <= 8; ++id) {
    BtGem g = ZeroRecord<BtGem>();
    g.id = id;
    g.listMask = id == 8 ? 3 : 2;
    gems.push_back(g);
  }
  folder.Write("data/BtGem.dat", Bytes(gems));

  std::vector<BtMap> maps(2, ZeroRecord<BtMap>());
  maps[0].id = 1;
  maps[0].angle = 30.0f;
  maps[0].firstEyeDistance = -10.0f;
  maps[0].secondEyeDistance = 10.0f;
  maps[0].formationSpacing = 2.0f;
  maps[0].cameraYaw = 10.0f;
  maps[0].cameraPitch = 20.0f;
  maps[0].cameraDistance = 40.0f;
  maps[0].cameraTarget[0] = 1.0f;
  maps[0].cameraTarget[1] = 2.0f;
  maps[0].cameraTarget[2] = 3.0f;
  maps[0].cameraUp[1] = 1.0f;
  maps[0].fadeInTime = 0.5f;
  maps[1] = maps[0];
  maps[1].id = 2;
  maps[1].fieldOfView = 30.0f;
  maps[1].nearPlane = 0.25f;
  maps[1].aspect = -1.0f;
  folder.Write("data/BtMap.dat", Bytes(maps));

  // Loaded now, from this folder, for the rest of the program.
  GetBtPlayerTable().Count();
  GetBtEnemyTable().Count();
  GetBtObjectTable().Count();
  GetBtActionTable().Count();
  GetBtEquipTable().Count();
  GetBtMagicTable().Count();
  GetBtTechniqueTable().Count();
  GetBtItemTable().Count();
  GetBtGemTable().Count();
  GetBtMapTable().Count();
}

}  // namespace battletest
