// Unit and battle-object records: "BtPlayer.dat", "BtEnemy.dat" and "BtObject.dat".
//
// The records are read in place from the loaded file: every field is a 4-byte little-endian
// integer or IEEE single float, or a fixed Shift-JIS text field, and every field starts on a
// multiple of 4 in the file. The natural layout of these structs is therefore exactly the file
// layout; the static_asserts below hold every offset to the file's.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are read in place");

// The head shared by `BtPlayer` and `BtEnemy` (bytes 0 to 199). The unit status reads stats,
// growth, element and flags through a pointer to it, whichever kind of unit it is.
struct BtUnitHead {
  int32_t id;                     // unit id, unique over both files (players 1 to 6)
  int32_t iconPart;               // part id of the unit's icon on the status panel's wheel
  int32_t element;                // own element 1 to 5, 6 none
  uint32_t unitFlags;             // UNIT_FLAG_*
  char name[32];                  // Shift-JIS, NUL-terminated
  int32_t visualId;               // battle sprite set "ch%04d.qja"
  int32_t baseLevel;              // level at which the base values apply
  float baseVitals[2];            // HP, MP
  float baseStats[7];             // strength, spirit, speed, accuracy, evasion, phys./magic defence
  float vitalGrowth[2];           // added per level gained
  float statGrowth[7];            // added per level gained
  float elementAttack[6];         // first element set
  float elementResistance[6];     // second element set
  float radius;                   // battle radius = radius x scale
  float size;                     // battle size = size x scale
  float scale;                    // scale of the character object
  float centreOffset[3];          // x, y, z of the unit's centre
};

// Unit flags (offset 12).
enum : uint32_t {
  UNIT_FLAG_ANIMATION_4 = 0x1,        // fixed variants start with billboard animation flag 0x4
  UNIT_FLAG_COLLAPSES = 0x2,          // record 36: its fall out of the scene is a collapse
  UNIT_FLAG_NO_DEFENCE = 0x4,         // no DEFENSE reaction in battle
  UNIT_FLAG_FIXED_DIRECTION = 0x8,    // always the fixed direction variant of a motion
  UNIT_FLAG_PREFERS_DASH = 0x10,      // dashes in battle even when it could run
  UNIT_FLAG_DEPTH_OFFSET = 0x20,      // sprite board: depth offset on blend level 3
  UNIT_FLAG_RANDOM_ELEMENT = 0x40,    // random element 1 to 5 at every input phase
  UNIT_FLAG_AFFECT24_ATTACK = 0x80,   // affect type 24 applies to attack and damage
  UNIT_FLAG_GUARDED_A = 0x100,        // bounded by accessories with article flag 0x10000
  UNIT_FLAG_GUARDED_B = 0x200,        // with 0x80: bounded by article flag 0x20000
};

// "BtPlayer.dat": the six player units.
struct BtPlayer {
  BtUnitHead head;
  int32_t initialLevel;           // a new unit's level when above 0
  float initialGemLevels[16];     // element i (1 to 15): starting level of gem i; 0 unused
  uint32_t initialEquipment[3];   // `BtEquip` ids for slots 0, 1, 2 (0 none)
  uint32_t unarmedAttack;         // `BtAction` id of the attack without a weapon
  int32_t deployRow;              // preferred row 0 or 1 of the deploy grid
  uint32_t partyFlag;             // not 0: a party member at the start
};

// One possible drop of an enemy.
struct BtDrop {
  uint32_t id;                    // gem, item or article id; 0 none
  int32_t kind;                   // 0 gem list 0, 1 gem list 1, 2 item or article
  int32_t count;                  // copies
  float probability;              // percent; 100 or more always
};

// "BtEnemy.dat": enemies and guest units.
struct BtEnemy {
  BtUnitHead head;
  float elevation;                // height above the ground in battle
  uint32_t actionSources[4];      // `BtAction` ids or set records, in order
  int32_t hitSound;               // default hit sound "sb%03d.wav"; negative none
  int32_t experience;             // given when defeated (above 0)
  float experiencePerLevel;       // added per level above (or below) the base level
  int32_t money;                  // given when defeated (above 0)
  BtDrop drops[4];
};

// "BtObject.dat": a unit shown as a 3D model in battle.
struct BtObject {
  int32_t id;                     // the unit id
  char modelName[32];             // "mesh\enemy\%s" ".x"
};

// Record sizes and offsets as the files hold them.
static_assert(sizeof(BtUnitHead) == 200 && alignof(BtUnitHead) == 4);
static_assert(offsetof(BtUnitHead, element) == 8 && offsetof(BtUnitHead, unitFlags) == 12);
static_assert(offsetof(BtUnitHead, name) == 16 && offsetof(BtUnitHead, visualId) == 48);
static_assert(offsetof(BtUnitHead, baseLevel) == 52 && offsetof(BtUnitHead, baseVitals) == 56);
static_assert(offsetof(BtUnitHead, baseStats) == 64 && offsetof(BtUnitHead, vitalGrowth) == 92);
static_assert(offsetof(BtUnitHead, statGrowth) == 100);
static_assert(offsetof(BtUnitHead, elementAttack) == 128);
static_assert(offsetof(BtUnitHead, elementResistance) == 152);
static_assert(offsetof(BtUnitHead, radius) == 176 && offsetof(BtUnitHead, size) == 180);
static_assert(offsetof(BtUnitHead, scale) == 184 && offsetof(BtUnitHead, centreOffset) == 188);

static_assert(sizeof(BtPlayer) == 292);
static_assert(offsetof(BtPlayer, initialLevel) == 200);
static_assert(offsetof(BtPlayer, initialGemLevels) == 204);
static_assert(offsetof(BtPlayer, initialEquipment) == 268);
static_assert(offsetof(BtPlayer, unarmedAttack) == 280);
static_assert(offsetof(BtPlayer, deployRow) == 284 && offsetof(BtPlayer, partyFlag) == 288);

static_assert(sizeof(BtDrop) == 16);
static_assert(sizeof(BtEnemy) == 300);
static_assert(offsetof(BtEnemy, elevation) == 200 && offsetof(BtEnemy, actionSources) == 204);
static_assert(offsetof(BtEnemy, hitSound) == 220 && offsetof(BtEnemy, experience) == 224);
static_assert(offsetof(BtEnemy, experiencePerLevel) == 228);
static_assert(offsetof(BtEnemy, money) == 232 && offsetof(BtEnemy, drops) == 236);

static_assert(sizeof(BtObject) == 36 && offsetof(BtObject, modelName) == 4);
