// Visual, map and text records: "BtVisual.dat", "BtMap.dat" and "BtText.dat".
//
// Read in place from the loaded files (see unit_records.h for why the natural layout is the
// file layout). Angles are stored in degrees.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are read in place");

// One animation step of a visual.
struct BtVisualStep {
  uint32_t flags;                 // 0x10000000 skip, 0x8 keep number, 0x100 show results, 0x4 timed, ...
  int32_t value;                  // repeat count or hold in 1/100 s
};

// "BtVisual.dat": how a battle motion acts out one action.
struct BtVisual {
  int32_t id;                     // sets 85 and 86 are the fixed sets of affect type 11
  int32_t type;                   // 1, 2, 3 set record; otherwise the motion kind
  BtVisualStep steps[4];
  uint32_t visualFlags;           // 0x1 animation numbers one higher, 0x800 no first camera request, ...
  int32_t animationBase;
  uint32_t pointFlags;            // action-point flags
  float pointDistance;            // action-point distance
  int32_t hitEffect;              // hit effect for a damage result (1 becomes 2 when critical)
  uint32_t reserved60;
  int32_t otherHitEffect;         // hit effect for any other result
  uint32_t reserved68;
  int32_t hitSound;               // "sb%03d.wav"; -2 the actor's default; negative none
  int32_t voice;                  // action voice number; 0 none
  uint32_t motionFlags;           // 0x1 two variants, 0x2, 0x4 no voice at begin, 0x8 voice only
  float shakeStrength;
  float shakeTime;
  uint32_t shakeKind;
  float damageTime;               // seconds a hit unit shows its damage reaction
  int32_t effect;                 // effect id, or missile kind, by motion kind
  uint32_t effectWord;            // effect flags and level, or weapon sprite number
  int32_t motionParameter;        // duration, or two signed 16-bit halves
  uint32_t actionPointFlags;      // action point: flags
  float actionPointDistance;      // action point: distance
  float liftFactor;
  float hitTime;
  float endTime;
  char actionSound[32];           // "" or "*" none; third character 'b'/'B' a battle voice
};

// "BtMap.dat": a battle stage. Words 17 to 25 (yaw to up) are the nine floats of the battle
// camera, copied as one block.
struct BtMap {
  int32_t id;
  float angle;                    // degrees
  char fieldMap[32];              // field map loaded under the battle
  float firstEyeDistance;         // word 10, the player side
  float formationSpacing;         // word 11: distance between the party's columns; 0 gives 1
  uint32_t reserved48[2];
  float secondEyeDistance;        // word 14, the enemy side
  uint32_t reserved60[2];
  float cameraYaw;                // degrees
  float cameraPitch;              // degrees
  float cameraDistance;
  float cameraTarget[3];
  float cameraUp[3];
  float nearPlane;                // 0 or less keeps the scene's value
  float farPlane;                 // 0 or less keeps the scene's value
  float fieldOfView;              // degrees; 0 or less keeps the scene's value
  float aspect;                   // 0 or less keeps the scene's value
  float cameraOffset[3];          // words 30 to 32: yaw, pitch and distance added at the opening
  float openingEasing;            // word 33: camera easing while the opening view is fitted
  float fadeInTime;               // word 34: seconds
  float hudScale;                 // word 35: world heights to HUD pixels
};

// "BtText.dat": one interface text, addressed by its position in the file.
struct BtText {
  char text[32];                  // Shift-JIS, NUL-terminated
};

static_assert(sizeof(BtVisualStep) == 8);
static_assert(sizeof(BtVisual) == 164 && alignof(BtVisual) == 4);
static_assert(offsetof(BtVisual, steps) == 8 && offsetof(BtVisual, visualFlags) == 40);
static_assert(offsetof(BtVisual, animationBase) == 44 && offsetof(BtVisual, pointFlags) == 48);
static_assert(offsetof(BtVisual, pointDistance) == 52 && offsetof(BtVisual, hitEffect) == 56);
static_assert(offsetof(BtVisual, otherHitEffect) == 64 && offsetof(BtVisual, hitSound) == 72);
static_assert(offsetof(BtVisual, voice) == 76 && offsetof(BtVisual, motionFlags) == 80);
static_assert(offsetof(BtVisual, shakeStrength) == 84 && offsetof(BtVisual, shakeTime) == 88);
static_assert(offsetof(BtVisual, shakeKind) == 92 && offsetof(BtVisual, damageTime) == 96);
static_assert(offsetof(BtVisual, effect) == 100 && offsetof(BtVisual, effectWord) == 104);
static_assert(offsetof(BtVisual, motionParameter) == 108);
static_assert(offsetof(BtVisual, actionPointFlags) == 112);
static_assert(offsetof(BtVisual, liftFactor) == 120 && offsetof(BtVisual, hitTime) == 124);
static_assert(offsetof(BtVisual, endTime) == 128 && offsetof(BtVisual, actionSound) == 132);

static_assert(sizeof(BtMap) == 144 && alignof(BtMap) == 4);
static_assert(offsetof(BtMap, angle) == 4 && offsetof(BtMap, fieldMap) == 8);
static_assert(offsetof(BtMap, firstEyeDistance) == 40 && offsetof(BtMap, secondEyeDistance) == 56);
static_assert(offsetof(BtMap, formationSpacing) == 44);
static_assert(offsetof(BtMap, cameraYaw) == 68 && offsetof(BtMap, cameraPitch) == 72);
static_assert(offsetof(BtMap, cameraDistance) == 76 && offsetof(BtMap, cameraTarget) == 80);
static_assert(offsetof(BtMap, cameraUp) == 92 && offsetof(BtMap, nearPlane) == 104);
static_assert(offsetof(BtMap, farPlane) == 108 && offsetof(BtMap, fieldOfView) == 112);
static_assert(offsetof(BtMap, aspect) == 116 && offsetof(BtMap, cameraOffset) == 120);
static_assert(offsetof(BtMap, openingEasing) == 132 && offsetof(BtMap, fadeInTime) == 136);
static_assert(offsetof(BtMap, hudScale) == 140);

static_assert(sizeof(BtText) == 32);
