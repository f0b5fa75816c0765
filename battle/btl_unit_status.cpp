/*
 * Builds the shared stat limits for enemies and the battle status of one enemy. The status is made
 * from a BtEnemy record and the enemy's line of the group file. Initialize must run before use: it
 * loads the stats, applies the line's level and the record's element, and fills HP and MP.
 * ChangeElement keeps an element override, and it borrows element values from the element's
 * default record when the enemy's own tables are all zero.
 */
#include "battle/btl_unit_status.h"

#include <cstring>

#include "rules/bt_table.h"

namespace {

// Fills each vitals, stats and element table from the given values, and uses the same element
// value for attack and resistance.
STAT_VALUES MakeLimits(float hp, float mp, float stat, float element) {
  STAT_VALUES v;
  const float vitals[VITAL_COUNT] = {hp, mp};
  v.vitals.Assign(vitals, false);
  const FLOAT_ARRAY<STAT_COUNT> stats(stat);
  v.stats.Assign(stats.Data(), false);
  const FLOAT_ARRAY<ELEMENT_SLOT_COUNT> elements(element);
  v.elementAttack.Assign(elements.Data(), false);
  v.elementResist.Assign(elements.Data(), false);
  return v;
}

bool AllZero(const float (&values)[ELEMENT_SLOT_COUNT]) {
  for (float f : values)
    if (f != 0.0f) return false;
  return true;
}

}  // namespace

// Built once, on the first call, as a function-local static; the reference stays valid for the
// rest of the program.
const STAT_VALUES& EnemyStatLowerLimits() {
  static const STAT_VALUES limits = MakeLimits(0.0f, 0.0f, -999999.0f, -300.0f);
  return limits;
}

const STAT_VALUES& EnemyStatUpperLimits() {
  static const STAT_VALUES limits = MakeLimits(9999999.0f, 0.0f, 999999.0f, 300.0f);
  return limits;
}

BTLUNIT_STATUS::BTLUNIT_STATUS(BATTLEMAIN* battle, const BtEnemy* record, const int32_t line[ENEMY_LINE_WORDS])
    : UNIT_STATUS(record ? &record->head : nullptr, &EnemyStatLowerLimits(), &EnemyStatUpperLimits()),
      battle_(battle),
      enemy_(record) {
  // The line is copied, so the caller's array may go away once construction ends.
  std::memcpy(line_, line, sizeof line_);
}

bool BTLUNIT_STATUS::Initialize() {
  // The stats are loaded before the level and element are applied. HP and MP are read from the
  // effective stats only after both, so the unit starts full at its final level and element.
  if (!ResetStats(0)) return false;
  SetLevel(line_[ENEMY_LINE_LEVEL], false, false);
  ChangeElement(enemy_->head.element);
  const STAT_BUNDLE& effective = GetEffectiveStats();
  SetHp(effective.GetVitals().GetHp(), false);
  SetMp(effective.GetVitals().GetMp(), false);
  return true;
}

bool BTLUNIT_STATUS::HasUnitFlagB() const { return (GetLineFlags() & ENEMY_LINE_FLAG_NO_COUNTER) != 0; }
bool BTLUNIT_STATUS::HasUnitFlagA() const { return (GetLineFlags() & ENEMY_LINE_FLAG_KEY) != 0; }

int32_t BTLUNIT_STATUS::GetVisualId() const { return enemy_ ? enemy_->head.visualId : 0; }

int32_t BTLUNIT_STATUS::GetElement() const {
  // -1 means no override, so the record's element applies.
  if (elementOverride_ != -1) return elementOverride_;
  return enemy_ ? enemy_->head.element : -1;
}

void BTLUNIT_STATUS::ChangeElement(int32_t element) {
  if (!enemy_) return;
  // Changing to the record's own element clears the override. For a record with element 3,
  // ChangeElement(3) stores -1 and ChangeElement(5) stores 5.
  elementOverride_ = element == enemy_->head.element ? -1 : element;
  const bool attackEmpty = AllZero(enemy_->head.elementAttack);
  const bool resistEmpty = AllZero(enemy_->head.elementResistance);
  // Only tables that are entirely zero are replaced. When both have values, only the override
  // changes.
  if (!attackEmpty && !resistEmpty) return;
  // For element 5 this looks up record 10005.
  const BtEnemy* defaults = FindBtEnemy(kElementDefaultEnemyBase + GetElement());
  if (!defaults) return;
  STAT_VALUES base = GetBaseStats().GetValues();
  if (attackEmpty) base.elementAttack.Assign(defaults->head.elementAttack, false);
  if (resistEmpty) base.elementResist.Assign(defaults->head.elementResistance, false);
  SetBaseStats(base, false);
}

int32_t BTLUNIT_STATUS::GetLineWord(int32_t index) const {
  return index >= 0 && index < ENEMY_LINE_WORDS ? line_[index] : 0;
}

float BTLUNIT_STATUS::GetFormationX() const {
  float x;
  // Copies the word's bits into a float, which reads the float stored in the int line.
  std::memcpy(&x, &line_[ENEMY_LINE_X], sizeof x);
  return x;
}
