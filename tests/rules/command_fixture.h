// Shared pieces of the command tests: a command whose action, affects and results a test sets
// directly, units with chosen stats, and the scripted words that make a draw land just below
// or at a chance.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/random.h"
#include "rules/command.h"
#include "support/scripted_random.h"
#include "unit_test_util.h"

namespace command_test {

// A command that lets a test set what SetAction and the selection would set, and override the
// three decisions the battle makes.
class TestCommand : public COMMAND {
 public:
  using COMMAND::COMMAND;

  void Use(const BtActionHead* action, std::vector<const BtAffect*> affects) {
    m_action = action;
    m_affects = std::move(affects);
  }
  void UseMagic(const BtMagic* m) { m_magic = m; }
  void UseTechnique(const BtTechnique* t) { m_technique = t; }
  void UseItem(const BtItem* i) { m_item = i; }
  COMMAND_RESULT* AddResult(UNIT_STATUS* unit, uint32_t role) {
    COMMAND_RESULT* r = MakeResult(unit, role);
    m_results.push_back(r);
    return r;
  }
  void Choose(UNIT_STATUS* chosen, std::vector<UNIT_STATUS*> targets) {
    m_chosen = chosen;
    m_targets.Clear(false);
    for (UNIT_STATUS* u : targets) m_targets.Add(u);
  }

  bool IsCritical(COMMAND_RESULT*) override { return critical; }
  bool AdjustAffect(const BtAffect*, COMMAND_RESULT*, float& scale) override {
    scale = scaleTo;
    return !block;
  }
  bool MayAffect(const BtAffect*, COMMAND_RESULT*) override { return mayAffect; }

  bool critical = false;
  bool block = false;
  bool mayAffect = true;
  float scaleTo = 1.0f;
};

inline BtActionHead Action(int32_t id, uint32_t mask, int32_t mode, int32_t element = 6) {
  BtActionHead h;
  std::memset(&h, 0, sizeof h);
  h.id = id;
  h.type = ACTION_TYPE_ACTION;
  std::snprintf(h.name, sizeof h.name, "A%d", id);
  h.targetMask = mask;
  h.targetMode = mode;
  h.element = element;
  return h;
}

inline BtAffect Affect(int32_t type, std::array<int32_t, 6> p, int32_t rule = 1, float f = 1.0f, float a = 0.0f) {
  BtAffect r;
  std::memset(&r, 0, sizeof r);
  r.type = type;
  for (int i = 0; i < 6; ++i) r.parameter[i] = p[i];
  r.hitRule = rule;
  r.accuracyFactor = f;
  r.accuracyAddend = a;
  return r;
}

// Stats in index order: strength, spirit, speed, accuracy, evasion, physical and magic defence.
inline void SetStats(UNIT_STATUS& unit, std::array<float, 7> s) {
  STAT_VALUES v = unit.GetBaseStats().GetValues();
  v.stats.Assign(s.data(), false);
  unit.SetBaseStats(v, false);
  unit.GetEffectiveStats();
}

inline void SetElements(UNIT_STATUS& unit, std::array<float, 6> attack, std::array<float, 6> resist) {
  STAT_VALUES v = unit.GetBaseStats().GetValues();
  v.elementAttack.Assign(attack.data(), false);
  v.elementResist.Assign(resist.data(), false);
  unit.SetBaseStats(v, false);
}

// The value of a draw of RandomFloat (100) made from one word, in single precision.
inline float Draw100(uint32_t word) {
  ScriptedRandom r({word});
  const float hundred = 100.0f;
  return (float)RandomFloat(hundred);
}
// The smallest word whose draw is not below the chance.
inline uint32_t WordAt(float chance) {
  uint64_t lo = 0, hi = 0x100000000ull;
  while (lo < hi) {
    const uint64_t mid = (lo + hi) / 2;
    if (Draw100((uint32_t)mid) >= chance)
      hi = mid;
    else
      lo = mid + 1;
  }
  return (uint32_t)lo;
}
// The largest word whose draw is below the chance.
inline uint32_t WordBelow(float chance) { return WordAt(chance) - 1; }

// The spread a word gives: RandomBetween (-2, 2).
inline float Spread(uint32_t word) {
  ScriptedRandom r({word});
  const float lo = -2.0f, hi = 2.0f;
  return RandomBetween(lo, hi);
}

}  // namespace command_test
