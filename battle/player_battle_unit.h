// PLAYER_BATTLEUNIT: the battle unit of a party member. It stands at its cell of the party's
// deploy grid (the party's front row at -4.5, its back row at +4.5 in the party's formation
// space), attacks with its weapon (or its default action) and, acting on its own, may also
// pick magic, techniques and items; it keeps the faint marker over itself while it lies
// fainted.
#pragma once
#include <cstdint>

#include "battle/battle_unit.h"

class FAINTDEBO;
class PLAYER_UNIT;
struct BtMap;

// The sprites of the faint marker's ring.
constexpr int32_t kFaintMarkerCount = 5;

// The distance between the party's formation columns: the map record's spacing, 1.0 when it is
// 0 or not a finite number.
float GetFormationSpacing(const BtMap& map);

class PLAYER_BATTLEUNIT : public BATTLEUNIT {
 public:
  PLAYER_BATTLEUNIT(BATTLEMAIN* battle, PLAYER_UNIT* member);
  // The battle's bonuses end with the unit: the member's bonus stats become zero.
  ~PLAYER_BATTLEUNIT() override;

  const char* GetClassName() const override;
  // The row of the member's deploy cell.
  int32_t FormationRow() override;
  // The weapon's rule unless it is 5, else the default action's; 3 without that record.
  int32_t ReachRuleFallback(int32_t coverState) override;
  // (column - 1) x the map's formation spacing.
  float FormationX() override;
  // Escaping drops the faint marker; a remaining one is refreshed.
  void OnEscaped(bool escaped) override;
  // FAINT and FAINTEX at a visible size make (or refresh) the faint marker, anything else
  // drops it; then the motion plays.
  bool PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) override;
  // The weapon (or the default action); with condition kind 5 and not 6 also the magic (not
  // under kind 3), techniques and items the member can use now.
  bool GetCandidates(ACTION_CANDIDATES& candidates) override;
  // The weapon's hit sound; -1 without a weapon.
  int32_t GetHitSoundId() override;
  void GetPlacement(D3DXVECTOR3* position, float* facing) override;

  PLAYER_UNIT* GetMember() const { return member_; }
  FAINTDEBO* GetFaintMarker() const { return faintMarker_; }

 private:
  void ReleaseFaintMarker();
  // The default action record of the member (its unarmed attack), or null.
  const BtActionHead* GetDefaultAction() const;

  PLAYER_UNIT* member_;
  FAINTDEBO* faintMarker_ = nullptr;
};
