// The balance record: the 31 floats that tune the rules (experience curve, hit chances and
// their bounds, damage and random factors, turn-order noise, a few battle probabilities),
// read once from "BtBalancer.dat" over built-in defaults.
#pragma once
#include <cstdint>

constexpr int BALANCER_VALUE_COUNT = 31;
constexpr uint32_t BALANCER_FILE_SIZE = BALANCER_VALUE_COUNT * 4;

// Indices of the values.
enum BALANCER_INDEX {
  BAL_EXP_CURVE = 0,               // experience of level L: (L - 1)^2 x this
  BAL_HIT_TEST_FLAG_FACTOR = 1,
  BAL_SPECIAL_ACTION_INTERVAL = 2, // turns, truncated to an integer divisor
  BAL_PAIR_RULE_CHANCE = 3,
  BAL_MARKED_TARGET_CHANCE = 4,
  BAL_CHAIN_MP_RECOVERY = 5,
  BAL_TURN_ORDER_MIN = 6,
  BAL_TURN_ORDER_MAX = 7,
  BAL_FURTHER_TARGET_MIN = 8,
  BAL_FURTHER_TARGET_MAX = 9,
  BAL_CRITICAL_FACTOR = 10,
  BAL_GUARD_FACTOR = 11,
  BAL_CHAIN_BONUS = 12,
  BAL_ACCESSORY_GUARD_A = 13,
  BAL_ACCESSORY_GUARD_B = 14,
  BAL_PHYSICAL_HIT = 15,
  BAL_MAGICAL_HIT = 16,
  BAL_TECHNIQUE_HIT = 17,
  BAL_PHYSICAL_HIT_MIN = 18,
  BAL_MAGICAL_HIT_MIN = 19,
  BAL_TECHNIQUE_HIT_MIN = 20,
  BAL_PHYSICAL_HIT_MAX = 21,
  BAL_MAGICAL_HIT_MAX = 22,
  BAL_TECHNIQUE_HIT_MAX = 23,
  BAL_PHYSICAL_ATTACKER_4 = 24,
  BAL_PHYSICAL_TARGET_4 = 25,
  BAL_MAGICAL_ATTACKER_4 = 26,
  BAL_MAGICAL_TARGET_4 = 27,
  BAL_TECHNIQUE_ATTACKER_4 = 28,
  BAL_TECHNIQUE_TARGET_4 = 29,
  BAL_TECHNIQUE_TARGET_10000 = 30,
};

struct BalancerData {
  float value[BALANCER_VALUE_COUNT];

  float operator[](int index) const { return value[index]; }

  // Fills every value with its default.
  void SetDefaults();
  // Copies the floats of a balance file of size bytes over the start of the record: a short
  // file replaces only its whole floats, a long file's excess is ignored (a size other than
  // 124 is logged). A value that the rules could not use (not a number, an infinity, an
  // experience curve not above 0, a turn interval below 1) keeps its default and is logged.
  void Apply(const void* bytes, uint32_t size);
};

static_assert(sizeof(BalancerData) == BALANCER_FILE_SIZE);

// The default of value i (0 to 30).
float GetBalancerDefault(int index);

// The one balance record of the run, read from "data\BtBalancer.dat" on the first call.
const BalancerData* Balancer();
