/*
 * Gives an enemy's battle unit its start-up, placement, elevation, hit sound and action choices
 * from its status and its enemy record. Each query falls back to a neutral value (row 0, x 0.0,
 * elevation 0.0, hit sound -1, no candidates) when the status or the record is missing. The
 * battle's camera system turns the enemy-side formation position into a world position and facing,
 * and start-up runs the base unit's start first and may then hide the unit.
 */
#include "battle/enemy_battle_unit.h"

#include "battle/battle_main.h"
#include "battle/btl_unit_status.h"
#include "rules/bt_table.h"
#include "rules/record_set.h"

namespace {
// Status bit of condition kind 6: the enemy keeps to its first usable action set.
constexpr uint32_t kStatusFirstSetOnly = 0x40;
// Reach rule 5 of an enemy: none.
constexpr int32_t kEnemyReachFallback = 3;
}  // namespace

ENEMY_BATTLEUNIT::ENEMY_BATTLEUNIT(BATTLEMAIN* battle, BTLUNIT_STATUS* status)
    : BATTLEUNIT(battle, status), enemy_(status) {}

const char* ENEMY_BATTLEUNIT::GetClassName() const { return "ENEMY_BATTLEUNIT"; }

// Returns false, and skips the hiding, when the base start fails.
bool ENEMY_BATTLEUNIT::OnStart() {
  if (!BATTLEUNIT::OnStart()) return false;
  if (enemy_ && (enemy_->GetLineFlags() & ENEMY_LINE_FLAG_HIDDEN)) {
    enemy_->SetHp(0.0f, false);
    // Scaling to zero hides the unit while it stays in the scene.
    ObjSetScale(D3DXVECTOR2(0.0f, 0.0f));
  }
  return true;
}

int32_t ENEMY_BATTLEUNIT::FormationRow() { return enemy_ ? enemy_->GetFormationRow() : 0; }

// Every cover state gets the same rule.
int32_t ENEMY_BATTLEUNIT::ReachRuleFallback(int32_t) { return kEnemyReachFallback; }

float ENEMY_BATTLEUNIT::FormationX() { return enemy_ ? enemy_->GetFormationX() : 0.0f; }

float ENEMY_BATTLEUNIT::GetBaseElevation() {
  const BtEnemy* record = enemy_ ? enemy_->GetEnemyRecord() : nullptr;
  return record ? record->elevation : 0.0f;
}

// Candidates accumulate across the record's sets. With the first-set-only bit, every set after the
// first non-empty one sorts and prunes the list so far, and the first prune that returns true ends
// the search. Without the bit, all sets are gathered, then sorted and pruned once.
bool ENEMY_BATTLEUNIT::GetCandidates(ACTION_CANDIDATES& candidates) {
  candidates.clear();
  const BtEnemy* record = enemy_ ? enemy_->GetEnemyRecord() : nullptr;
  if (!record) return false;
  const bool firstSetOnly = (enemy_->GetStatusBits() & kStatusFirstSetOnly) != 0;
  std::vector<const BtAction*> expanded;
  for (uint32_t source : record->actionSources) {
    expanded.clear();
    ExpandRecordSet<BtAction>(expanded, source, FindBtAction, enemy_->GetElement());
    for (const BtAction* a : expanded) candidates.push_back(&a->head);
    // The list is not cleared between sets, so a prune that fails leaves its survivors to be
    // joined by the next set's actions.
    if (!candidates.empty() && firstSetOnly) {
      SortCandidates(candidates);
      if (PruneCandidates(candidates)) return true;
    }
  }
  SortCandidates(candidates);
  return PruneCandidates(candidates);
}

int32_t ENEMY_BATTLEUNIT::GetHitSoundId() {
  const BtEnemy* record = enemy_ ? enemy_->GetEnemyRecord() : nullptr;
  return record ? record->hitSound : -1;
}

// Local z comes from the formation x; only rows 0 and 1 get a row offset on x, and any other row
// stays at x 0 before scaling.
void ENEMY_BATTLEUNIT::GetPlacement(D3DXVECTOR3* position, float* facing) {
  D3DXVECTOR3 local(0.0f, 0.0f, enemy_ ? enemy_->GetFormationX() : 0.0f);
  const int32_t row = FormationRow();
  if (row == 0 || row == 1) local.x = -kFormationRowOffset[row];
  local *= kFormationScale;
  const BTLCAMERASYSTEM& camera = GetBattle()->GetCameraSystem();
  // The enemy-side point becomes a world position, and the facing is the camera's enemy yaw,
  // whatever the row.
  camera.EnemySideToWorld(position, local);
  *facing = camera.GetEnemyYaw();
}
