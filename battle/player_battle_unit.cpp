/*
 * Places and drives a party member's battle unit. Its formation row, column and world placement
 * come from the member's deploy cell, with columns spaced by the map's formation spacing and
 * turned into world space by the player-side camera. The equipped weapon supplies reach rules, hit
 * sound and the first candidate action, with the member's unarmed attack as the fallback. A faint
 * marker is kept only while a faint motion plays on a large enough object. When the member acts
 * alone, usable magic, techniques and items join its candidates, which are then sorted and pruned.
 */
#include "battle/player_battle_unit.h"

#include <cmath>
#include <new>

#include "battle/battle_main.h"
#include "battleview/hud/faint_debo.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"

namespace {

// Status bits: condition kinds 3 (no magic), 5 (acts on its own) and 6 (no own choice).
constexpr uint32_t kStatusNoMagic = 0x08;
constexpr uint32_t kStatusActsAlone = 0x20;
constexpr uint32_t kStatusNoChoice = 0x40;
// The battle context of the usability checks.
constexpr uint32_t kBattleContext = 1;
// The faint marker needs the object at least this large.
constexpr float kMarkerMinimumX = 0.5f;
constexpr float kMarkerMinimumY = 0.1f;

// The two further words a member's candidates must have: an action without affects or
// without a visual cannot be acted out.
bool IsComplete(const BtActionHead& head) { return head.affectSet != 0 && head.visualSet != 0; }

}  // namespace

float GetFormationSpacing(const BtMap& map) {
  const float spacing = map.formationSpacing;
  // A zero or non-finite spacing falls back to 1.0. For example, with spacing 0, column 3 lies at
  // 2.0.
  return spacing == 0.0f || !std::isfinite(spacing) ? 1.0f : spacing;
}

PLAYER_BATTLEUNIT::PLAYER_BATTLEUNIT(BATTLEMAIN* battle, PLAYER_UNIT* member)
    : BATTLEUNIT(battle, member), member_(member) {}

PLAYER_BATTLEUNIT::~PLAYER_BATTLEUNIT() {
  // The member's bonus stats are reset to zero when the unit goes away.
  if (member_) member_->SetBonusStats(ZeroStatBundle(), false);
  ReleaseFaintMarker();
}

const char* PLAYER_BATTLEUNIT::GetClassName() const { return "PLAYER_BATTLEUNIT"; }

void PLAYER_BATTLEUNIT::ReleaseFaintMarker() {
  // The pointer is cleared before Release, so it never refers to a released marker.
  if (!faintMarker_) return;
  FAINTDEBO* marker = faintMarker_;
  faintMarker_ = nullptr;
  marker->Release();
}

int32_t PLAYER_BATTLEUNIT::FormationRow() {
  // Returns -1 without a member.
  return member_ ? GetPlayerData().FindDeploy(member_->GetId()).row : -1;
}

float PLAYER_BATTLEUNIT::FormationX() {
  const DEPLOYCELL cell = member_ ? GetPlayerData().FindDeploy(member_->GetId()) : DEPLOYCELL{};
  // Column 1 lies at 0. For example, column 3 with spacing 1.5 gives 3.0.
  return (float)(cell.column - 1) * GetFormationSpacing(GetBattle()->GetMapInfo());
}

const BtActionHead* PLAYER_BATTLEUNIT::GetDefaultAction() const {
  const BtPlayer* record = member_ ? member_->GetPlayerRecord() : nullptr;
  // The unarmed attack id comes from the member's player record; the result is null without a
  // record or a matching action.
  const BtAction* action = record ? FindBtAction((int32_t)record->unarmedAttack) : nullptr;
  return action ? &action->head : nullptr;
}

int32_t PLAYER_BATTLEUNIT::ReachRuleFallback(int32_t coverState) {
  // Cover state 1 picks rule index 1, and every other state picks index 0.
  const int32_t state = coverState == 1 ? 1 : 0;
  const BtEquip* weapon = member_ ? member_->GetEquippedRecord(0) : nullptr;
  // The weapon's rule is used unless it equals 5. Otherwise the default action's rule is used, and
  // 3 when there is no default action.
  if (weapon && weapon->head.reachRules[state] != 5) return weapon->head.reachRules[state];
  const BtActionHead* action = GetDefaultAction();
  return action ? action->reachRules[state] : 3;
}

void PLAYER_BATTLEUNIT::OnEscaped(bool escaped) {
  // Escaping releases the marker; a marker that remains rearranges its icons.
  if (escaped) ReleaseFaintMarker();
  if (faintMarker_) faintMarker_->ArrangeIcons(true);
}

bool PLAYER_BATTLEUNIT::PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) {
  const D3DXVECTOR2 scale = ObjGetScale();
  const bool fainted = request && (request->id == MOTION_FAINT || request->id == MOTION_FAINTEX);
  // The marker appears only for faint motions on an object scaled at least 0.5 by 0.1. An existing
  // marker is rearranged instead of being made again.
  if (fainted && scale.x >= kMarkerMinimumX && scale.y >= kMarkerMinimumY) {
    if (faintMarker_) {
      faintMarker_->ArrangeIcons(true);
    } else {
      faintMarker_ = new (std::nothrow) FAINTDEBO(GetBattle(), this, kFaintMarkerCount);
      // The marker is allocated without throwing, and it is released if Start fails.
      if (faintMarker_ && !faintMarker_->Start()) ReleaseFaintMarker();
    }
  } else {
    ReleaseFaintMarker();
  }
  // The base motion plays whatever happened to the marker.
  return BATTLEUNIT::PlayMotion(request, rule, hold);
}

bool PLAYER_BATTLEUNIT::GetCandidates(ACTION_CANDIDATES& candidates) {
  // The list is emptied first. The weapon's head, or else the unarmed action, is always the first
  // candidate.
  candidates.clear();
  if (!member_) return false;
  if (const BtEquip* weapon = member_->GetEquippedRecord(0))
    candidates.push_back(&weapon->head);
  else if (const BtActionHead* action = GetDefaultAction())
    candidates.push_back(action);
  const uint32_t status = member_->GetStatusBits();
  // Extra candidates are added only when the member acts alone and still has its own choice; magic
  // is also skipped under the no-magic bit.
  if ((status & kStatusActsAlone) && !(status & kStatusNoChoice)) {
    if (!(status & kStatusNoMagic)) {
      BT_TABLE<BtMagic>& magic = GetBtMagicTable();
      for (const BtMagic* m = magic.Begin(); m && m != magic.End(); ++m)
        if (m->head.weight > 0 && IsComplete(m->head) && member_->CanUseMagic(m, kBattleContext, nullptr))
          candidates.push_back(&m->head);
    }
    BT_TABLE<BtTechnique>& techniques = GetBtTechniqueTable();
    for (const BtTechnique* t = techniques.Begin(); t && t != techniques.End(); ++t)
      if (t->head.weight > 0 && IsComplete(t->head) && member_->CanUseTechnique(t, kBattleContext))
        candidates.push_back(&t->head);
    BT_TABLE<BtItem>& items = GetBtItemTable();
    for (const BtItem* i = items.Begin(); i && i != items.End(); ++i)
      if (i->head.weight > 0 && IsComplete(i->head) && GetPlayerData().GetItemCount(i->head.id) > 0)
        candidates.push_back(&i->head);
  }
  SortCandidates(candidates);
  // The result is whatever PruneCandidates returns after sorting.
  return PruneCandidates(candidates);
}

int32_t PLAYER_BATTLEUNIT::GetHitSoundId() {
  const BtEquip* weapon = member_ ? member_->GetEquippedRecord(0) : nullptr;
  // Returns -1 without an equipped weapon.
  return weapon ? weapon->hitSound : -1;
}

void PLAYER_BATTLEUNIT::GetPlacement(D3DXVECTOR3* position, float* facing) {
  const DEPLOYCELL cell = member_ ? GetPlayerData().FindDeploy(member_->GetId()) : DEPLOYCELL{};
  D3DXVECTOR3 local(0.0f, 0.0f, 0.0f);
  // An invalid cell keeps the origin. A valid cell takes its row offset on x and its column on z;
  // for example, column 2 with spacing 1 puts z at 1 before the scale is applied.
  if (cell.IsValid())
    local = D3DXVECTOR3(kFormationRowOffset[cell.row], 0.0f,
                        (float)(cell.column - 1) * GetFormationSpacing(GetBattle()->GetMapInfo()));
  local *= kFormationScale;
  const BTLCAMERASYSTEM& camera = GetBattle()->GetCameraSystem();
  // The local point is turned into world space by the player-side camera, and the facing is that
  // camera's yaw.
  camera.PlayerSideToWorld(position, local);
  *facing = camera.GetPlayerYaw();
}
