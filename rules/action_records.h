// Action records: "BtAction.dat", "BtMagic.dat", "BtTechnique.dat", "BtItem.dat",
// "BtEquip.dat", "BtGem.dat" and "BtAffect.dat".
//
// Read in place from the loaded files (see unit_records.h for why the natural layout is the
// file layout). The five action kinds share one 100-byte head, which the action resolution
// reads through a single pointer; a weapon's `BtEquip` record serves as its bearer's attack.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are read in place");

// Record types (offset 4) shared by actions, affects and visuals: 1 to 3 make a set record
// (record_set.h); actions proper are type 10.
enum : int32_t {
  RECORD_SET_RANGES = 1,
  RECORD_SET_LIST = 2,
  RECORD_SET_BY_ELEMENT = 3,
  ACTION_TYPE_ACTION = 10,
};

// Bytes 0 to 99 of `BtAction`, `BtMagic`, `BtTechnique`, `BtItem` and `BtEquip`.
struct BtActionHead {
  int32_t id;
  int32_t type;                   // 10 an action; 1, 2, 3 a set record
  uint32_t actionFlags;           // 0x2 may widen, 0x8 usable under field effect 2; equip 0x10000/0x20000
  uint32_t reserved12;
  char name[32];
  float speedModifier;            // percent added to the user's turn-order speed next turn
  int32_t reachRules[2];          // for a user in cover state 0 and 1
  uint32_t targetMask;            // TARGET_SPEC mask; an id in the high 16 bits
  int32_t targetMode;             // 0 to 5
  uint32_t damageFlags;           // 0x200 random factor on further targets
  float spreadRange;
  int32_t element;                // 1 to 5, 6 none, -1 the user's (equip: -1 no element)
  uint32_t reactionFlags;         // 0x1 contact, 0x2 elemental, 0x10 single target, ...
  int32_t order;                  // signed order value
  int32_t weight;                 // weight of a random choice among candidates
  uint32_t affectSet;             // `BtAffect` id (single or set)
  uint32_t visualSet;             // `BtVisual` id (single or set)
};

// Action flags (offset 8).
enum : uint32_t {
  ACTION_FLAG_WIDEN = 0x2,
  ACTION_FLAG_FIELD_EFFECT2_OK = 0x8,
  ACTION_FLAG_GUARD_A = 0x10000,  // `BtEquip`: bounds damage from attackers with unit flag 0x100
  ACTION_FLAG_GUARD_B = 0x20000,  // `BtEquip`: the same against unit flags 0x280
};

// "BtAction.dat": the head alone (enemy actions, unarmed attacks, fixed battle actions).
struct BtAction {
  BtActionHead head;
};

// "BtMagic.dat".
struct BtMagic {
  BtActionHead head;
  uint32_t contextMask;           // 1 battle, 2 outside battle
  float mpCost;
  int32_t castsToLevel2;
  int32_t castsToLevel3;
  int32_t battleEvent;            // not 0: "BtlScript" "used_magic" with this value
  uint32_t gemId;
  char description[128];
};

// "BtTechnique.dat".
struct BtTechnique {
  BtActionHead head;
  uint32_t contextMask;
  float mpCost;
  int32_t owner;                  // the player id that owns it
  int32_t requiredLevel;
  char description[128];
};

// "BtItem.dat". Item ids lie in 0 to 1023 and are disjoint from equipment ids.
struct BtItem {
  BtActionHead head;
  uint8_t reserved100[132];
  uint32_t contextMask;
  uint32_t consumed;              // not 0: using takes one from the stock
};

// "BtEquip.dat": an article; its head is the weapon's attack.
struct BtEquip {
  BtActionHead head;
  int32_t slotKind;               // equipment slot 0, 1 or 2; others not wearable
  char description[128];
  uint32_t userMask;              // bit (player id & 31): that player may wear it
  uint32_t visualId;              // sprite set it gives its bearer (0 none)
  int32_t fixedSockets;           // gem sockets of kind 0 (negative counts as 0)
  int32_t freeSockets;            // gem sockets of kind 1 (negative counts as 0)
  float vitalBonus[2];
  float statBonus[7];
  float elementAttackBonus[6];
  float elementResistanceBonus[6];
  int32_t hitSound;               // the weapon's hit sound "sb%03d.wav"; negative none
};

// "BtGem.dat".
struct BtGem {
  int32_t id;                     // 1 to 23
  uint32_t listMask;              // 0x1 exists in gem list 0, 0x2 in gem list 1
  uint32_t reserved8;
  char shortName[8];              // empty or "*..." counts as none
  char name[48];
  uint32_t grows;                 // 0: level stays 1.0
  int32_t pointsToLevel2;
  int32_t pointsToLevel3;
  uint32_t magic[3];              // `BtMagic` ids unlocked at levels 1, 2, 3
  uint32_t abilities[3][3];       // `BtAffect` ids by slot kind 0..2 and level 1..3
  char description[512];
};

// "BtAffect.dat".
struct BtAffect {
  int32_t id;
  int32_t type;                   // 1, 2, 3 set; 0 none; leaf kinds; 60 an ability
  int32_t parameter[6];           // parameters 1 to 6 (offsets 8 to 28)
  int32_t hitRule;
  float accuracyFactor;
  float accuracyAddend;
};

enum : int32_t { AFFECT_TYPE_ABILITY = 60 };

static_assert(sizeof(BtActionHead) == 100 && alignof(BtActionHead) == 4);
static_assert(offsetof(BtActionHead, type) == 4 && offsetof(BtActionHead, actionFlags) == 8);
static_assert(offsetof(BtActionHead, name) == 16 && offsetof(BtActionHead, speedModifier) == 48);
static_assert(offsetof(BtActionHead, reachRules) == 52 && offsetof(BtActionHead, targetMask) == 60);
static_assert(offsetof(BtActionHead, targetMode) == 64 && offsetof(BtActionHead, damageFlags) == 68);
static_assert(offsetof(BtActionHead, spreadRange) == 72 && offsetof(BtActionHead, element) == 76);
static_assert(offsetof(BtActionHead, reactionFlags) == 80 && offsetof(BtActionHead, order) == 84);
static_assert(offsetof(BtActionHead, weight) == 88 && offsetof(BtActionHead, affectSet) == 92);
static_assert(offsetof(BtActionHead, visualSet) == 96);

static_assert(sizeof(BtAction) == 100);

static_assert(sizeof(BtMagic) == 252);
static_assert(offsetof(BtMagic, contextMask) == 100 && offsetof(BtMagic, mpCost) == 104);
static_assert(offsetof(BtMagic, castsToLevel2) == 108 && offsetof(BtMagic, castsToLevel3) == 112);
static_assert(offsetof(BtMagic, battleEvent) == 116 && offsetof(BtMagic, gemId) == 120);
static_assert(offsetof(BtMagic, description) == 124);

static_assert(sizeof(BtTechnique) == 244);
static_assert(offsetof(BtTechnique, contextMask) == 100 && offsetof(BtTechnique, mpCost) == 104);
static_assert(offsetof(BtTechnique, owner) == 108 && offsetof(BtTechnique, requiredLevel) == 112);
static_assert(offsetof(BtTechnique, description) == 116);

static_assert(sizeof(BtItem) == 240);
static_assert(offsetof(BtItem, contextMask) == 232 && offsetof(BtItem, consumed) == 236);

static_assert(sizeof(BtEquip) == 336);
static_assert(offsetof(BtEquip, slotKind) == 100 && offsetof(BtEquip, description) == 104);
static_assert(offsetof(BtEquip, userMask) == 232 && offsetof(BtEquip, visualId) == 236);
static_assert(offsetof(BtEquip, fixedSockets) == 240 && offsetof(BtEquip, freeSockets) == 244);
static_assert(offsetof(BtEquip, vitalBonus) == 248 && offsetof(BtEquip, statBonus) == 256);
static_assert(offsetof(BtEquip, elementAttackBonus) == 284);
static_assert(offsetof(BtEquip, elementResistanceBonus) == 308);
static_assert(offsetof(BtEquip, hitSound) == 332);

static_assert(sizeof(BtGem) == 640);
static_assert(offsetof(BtGem, listMask) == 4 && offsetof(BtGem, shortName) == 12);
static_assert(offsetof(BtGem, name) == 20 && offsetof(BtGem, grows) == 68);
static_assert(offsetof(BtGem, pointsToLevel2) == 72 && offsetof(BtGem, pointsToLevel3) == 76);
static_assert(offsetof(BtGem, magic) == 80 && offsetof(BtGem, abilities) == 92);
static_assert(offsetof(BtGem, description) == 128);

static_assert(sizeof(BtAffect) == 44);
static_assert(offsetof(BtAffect, parameter) == 8 && offsetof(BtAffect, hitRule) == 32);
static_assert(offsetof(BtAffect, accuracyFactor) == 36 && offsetof(BtAffect, accuracyAddend) == 40);
