/*
 * Fills one unit's result line from its status: enemies give only level and base values, player
 * units also experience and usable technique flags. IsRewardCapped marks the units that take no
 * experience.
 */
#include "battle/battle_result.h"

#include "rules/bt_table.h"
#include "rules/player_unit.h"
#include "rules/unit_status.h"

void UNITRESULT::Record(UNIT_STATUS* status) {
  *this = UNITRESULT();
  if (!status) return;
  level = status->GetLevelInt();
  if (!status->IsEnemy()) experience = static_cast<PLAYER_UNIT*>(status)->GetExperienceInt();
  const STAT_BUNDLE& base = status->GetBaseStats();
  for (int i = 0; i < 2; ++i) baseVitals[i] = base.GetVitals().Get(i);
  for (int i = 0; i < 7; ++i) baseStats[i] = base.GetStats().Get(i);
  if (status->IsEnemy()) return;
  const PLAYER_UNIT* player = static_cast<const PLAYER_UNIT*>(status);
  for (int32_t k = kResultFirstTechnique; k < kResultTechniqueFlags; ++k) {
    const BtTechnique* technique = FindBtTechnique(k);
    if (technique && player->IsTechniqueAvailable(technique, kResultTechniqueContext)) techniques[k] = 1;
  }
}

bool IsRewardCapped(UNIT_STATUS* status) { return !status || status->GetLevelInt() >= kRewardLevelCap; }
