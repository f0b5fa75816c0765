// A plain unit for the rules tests: a UNIT_STATUS with a side, a party flag, an element and
// ability lists set by the test, counting the gems it is asked to use.
#pragma once
#include <cstring>
#include <map>

#include "rules/stat_bundle.h"
#include "rules/unit_status.h"

namespace unit_test {

// Limits wide enough not to matter unless a test wants them to.
inline const STAT_VALUES& WideLower() {
  static const STAT_VALUES v(VITAL_FLOATS(0.0f).Data(), STAT_FLOATS(0.0f).Data(), ELEMENT_FLOATS(-300.0f).Data(),
                             ELEMENT_FLOATS(-300.0f).Data());
  return v;
}
inline const STAT_VALUES& WideUpper() {
  static const STAT_VALUES v(VITAL_FLOATS(99999.0f).Data(), STAT_FLOATS(9999.0f).Data(), ELEMENT_FLOATS(300.0f).Data(),
                             ELEMENT_FLOATS(300.0f).Data());
  return v;
}

inline BtUnitHead Head(int32_t id, float hp = 100.0f, float mp = 50.0f) {
  BtUnitHead h;
  std::memset(&h, 0, sizeof h);
  h.id = id;
  h.element = 3;
  h.baseLevel = 1;
  h.baseVitals[0] = hp;
  h.baseVitals[1] = mp;
  for (int i = 0; i < 7; ++i) h.baseStats[i] = 10.0f + (float)i;
  return h;
}

inline BtAffect Ability(int32_t kind, int32_t parameter, int32_t percent, bool usesUp = false, int32_t minimum = 0) {
  BtAffect a;
  std::memset(&a, 0, sizeof a);
  a.type = AFFECT_TYPE_ABILITY;
  a.parameter[0] = kind;
  a.parameter[1] = parameter;
  a.parameter[2] = usesUp ? 1 : 0;
  a.parameter[3] = percent;
  a.parameter[4] = minimum;
  return a;
}

class TestUnit : public UNIT_STATUS {
 public:
  explicit TestUnit(const BtUnitHead* head, int32_t side = 0, bool member = true, bool* deleted = nullptr)
      : UNIT_STATUS(head, &WideLower(), &WideUpper()), side(side), member(member), deleted(deleted) {}
  ~TestUnit() override {
    if (deleted) *deleted = true;
  }

  bool IsPartyMember() const override { return member; }
  int32_t GetSide() const override { return side; }
  int32_t GetVisualId() const override { return 0; }
  int32_t GetElement() const override { return GetRecord() ? GetRecord()->element : 6; }
  int32_t GetSecondElement() const override { return GetElement(); }
  const CONDITION_LIST* GetConditions(int32_t kind) override {
    auto it = conditions.find(kind);
    return it == conditions.end() || it->second.empty() ? nullptr : &it->second;
  }
  bool UseGem(int32_t gemId, int32_t slot, int32_t, int32_t* outSlot) override {
    if (outSlot) *outSlot = -1;
    usedGems.push_back({gemId, slot});
    return true;
  }
  void AddCondition(const BtAffect* ability, int32_t slot = 0) {
    CONDITION_ENTRY e;
    e.ability = ability;
    e.slot = slot;
    conditions[AbilityKind(ability)].push_back(e);
  }

  int32_t side;
  bool member;
  bool* deleted;
  std::map<int32_t, CONDITION_LIST> conditions;
  std::vector<std::pair<int32_t, int32_t>> usedGems;
};

// A unit reset from its head with full vitals.
inline void FillFromHead(UNIT_STATUS& unit) {
  unit.ResetStats(0);
  const VITALS max = unit.GetMaxVitals();
  unit.SetVitals(max.GetData(), false);
}

}  // namespace unit_test
