// ENEMY_BATTLEUNIT: the battle unit of an enemy. It stands where its group line puts it (the
// enemies' front row at +4.5, their back row at -4.5 in the enemy formation space), flies at
// its record's elevation, picks from its record's four action sets, and may start hidden with
// 0 HP until it is revived.
#pragma once
#include <cstdint>

#include "battle/battle_unit.h"

class BTLUNIT_STATUS;

class ENEMY_BATTLEUNIT : public BATTLEUNIT {
 public:
  ENEMY_BATTLEUNIT(BATTLEMAIN* battle, BTLUNIT_STATUS* status);

  const char* GetClassName() const override;
  // The base start; an enemy whose group line has flag 8 then waits hidden with 0 HP.
  bool OnStart() override;
  // Group-line word 4.
  int32_t FormationRow() override;
  // Rule 5 never reaches.
  int32_t ReachRuleFallback(int32_t coverState) override;
  // Group-line word 5.
  float FormationX() override;
  // The record's elevation.
  float GetBaseElevation() override;
  // The actions of the record's four sets; under condition kind 6 only the first set that has
  // a usable action.
  bool GetCandidates(ACTION_CANDIDATES& candidates) override;
  int32_t GetHitSoundId() override;
  void GetPlacement(D3DXVECTOR3* position, float* facing) override;

  BTLUNIT_STATUS* GetEnemyStatus() const { return enemy_; }

 private:
  BTLUNIT_STATUS* enemy_;
};
