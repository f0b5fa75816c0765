// BATTLERESULT: what the party had before and after the rewards of one battle (money, the gem
// and item stocks of the ids that dropped, and each player unit's level, experience, base
// values and usable techniques). The battle computes it once (BATTLEMAIN::ComputeResults) and
// the result display reads it.
#pragma once
#include <cstdint>
#include <map>

class UNIT_STATUS;

// Player unit record ids 1 to 6 have a line; line 0 stays empty.
constexpr int32_t kResultUnitLines = 7;
constexpr int32_t kResultTechniqueFlags = 64;
// Technique records below this id are never listed.
constexpr int32_t kResultFirstTechnique = 10;
// The context of a technique usable in battle.
constexpr uint32_t kResultTechniqueContext = 3;
// A unit at this level or above takes no experience.
constexpr int32_t kRewardLevelCap = 99;

// One player unit at one moment.
struct UNITRESULT {
  int32_t level = 0;       // truncated
  int32_t experience = 0;
  float baseVitals[2] = {};  // HP, MP of the base stat bundle
  float baseStats[7] = {};   // the seven stats of the base stat bundle
  // Flag k (10 to 63): technique record k exists and the unit may use it in battle.
  uint8_t techniques[kResultTechniqueFlags] = {};

  // Fills the line from a player unit's status (a null status leaves it zero).
  void Record(UNIT_STATUS* status);
};

// The counts of the ids that dropped in one battle, by id.
using RESULTCOUNTS = std::map<int32_t, int32_t>;

struct RESULTSNAPSHOT {
  int32_t money = 0;
  RESULTCOUNTS gems0;  // gem list 0
  RESULTCOUNTS gems1;  // gem list 1
  RESULTCOUNTS items;
  UNITRESULT units[kResultUnitLines];
};

struct BATTLERESULT {
  bool computed = false;
  RESULTSNAPSHOT before;
  RESULTSNAPSHOT after;

  // Everything zero, the maps empty, not computed.
  void Reset() { *this = BATTLERESULT(); }
};

// True for a null status or a unit at level 99 or higher: it takes no share of experience.
bool IsRewardCapped(UNIT_STATUS* status);
