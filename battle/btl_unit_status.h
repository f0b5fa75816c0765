// BTLUNIT_STATUS: the status of one enemy for one battle. Party members bring their persistent
// PLAYER_UNIT into a battle; an enemy gets this status, built from its BtEnemy record and its
// line of the battle group file and dropped with the battle. It answers the status queries the
// enemy way: always taking part, on the enemy side, key-enemy and no-counter flags from the
// group line, the record's sprite set, and an element that a battle may change. Its stats are
// held within the enemy limits (no MP at all).
#pragma once
#include <cstdint>

#include "rules/unit_records.h"
#include "rules/unit_status.h"

class BATTLEMAIN;

// The words of a group file's enemy line.
enum : int32_t {
  ENEMY_LINE_RECORD = 0,  // BtEnemy id
  ENEMY_LINE_FLAGS = 1,   // ENEMY_LINE_FLAG_*
  ENEMY_LINE_LEVEL = 2,
  ENEMY_LINE_ROW = 4,     // formation row: 0 front, 1 back
  ENEMY_LINE_X = 5,       // place across the formation, a float
  ENEMY_LINE_WORDS = 6,
};
enum : uint32_t {
  ENEMY_LINE_FLAG_KEY = 0x1,         // its fall alone can decide a victory
  ENEMY_LINE_FLAG_NO_COUNTER = 0x2,  // provokes no counters; notable when results are applied
  ENEMY_LINE_FLAG_HIDDEN = 0x8,      // starts hidden with 0 HP until it is revived
};
// Records 10000 + element hold the element values of enemies whose record leaves them empty.
constexpr int32_t kElementDefaultEnemyBase = 10000;

// The enemy stat limits: HP 0..9999999, MP 0..0, stats -999999..999999, element values
// -300..300.
const STAT_VALUES& EnemyStatLowerLimits();
const STAT_VALUES& EnemyStatUpperLimits();

class BTLUNIT_STATUS : public UNIT_STATUS {
 public:
  // line: the six words of the enemy's group line (copied). The record is not owned.
  BTLUNIT_STATUS(BATTLEMAIN* battle, const BtEnemy* record, const int32_t line[ENEMY_LINE_WORDS]);
  ~BTLUNIT_STATUS() override = default;

  // The record's stats at the line's level, the record's element, full HP and MP. False when
  // the record's stats cannot be loaded.
  bool Initialize();

  // UNIT_STATUS
  bool IsPartyMember() const override { return true; }
  int32_t GetSide() const override { return 1; }
  bool HasUnitFlagB() const override;
  bool HasUnitFlagA() const override;
  int32_t GetVisualId() const override;
  int32_t GetElement() const override;
  int32_t GetSecondElement() const override { return GetElement(); }
  // The record's own element clears the override. Element values the record leaves all zero
  // come from the default record of the (new) element, when there is one.
  void ChangeElement(int32_t element) override;

  BATTLEMAIN* GetBattle() const { return battle_; }
  const BtEnemy* GetEnemyRecord() const { return enemy_; }
  int32_t GetLineWord(int32_t index) const;
  uint32_t GetLineFlags() const { return (uint32_t)line_[ENEMY_LINE_FLAGS]; }
  int32_t GetFormationRow() const { return line_[ENEMY_LINE_ROW]; }
  float GetFormationX() const;
  int32_t GetElementOverride() const { return elementOverride_; }

 private:
  BATTLEMAIN* battle_;
  const BtEnemy* enemy_;
  int32_t line_[ENEMY_LINE_WORDS];
  int32_t elementOverride_ = -1;
};
