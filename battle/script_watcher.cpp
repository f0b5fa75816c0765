/*
 * Runs the battle's script watchers through their cycle. Post stores a value. Fire moves that
 * value to running, closes the input phase's windows, starts the watcher's script label with the
 * story result variable set to the value, and hides the sprite boards. Finish shows the boards
 * again, lets the subclass refresh, and hands the value to the input phase. The equipment and
 * formation watchers take a snapshot when the script begins. They compare it with the live data on
 * every poll and at the end, and they reload sprites or move the party only when something
 * differs.
 */
#include "battle/script_watcher.h"

#include <cstring>

#include "battle/battle_main.h"
#include "battle/battle_phase.h"
#include "battle/input_phase.h"
#include "battle/battle_unit.h"
#include "battleview/objects/btl_obj_board.h"
#include "engine/file.h"
#include "rules/party_functions.h"
#include "rules/unit_status.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"
#include "sprite/billboard_texture_cache.h"

namespace {

// The party's record ids.
constexpr int32_t kPartyFirst = 1;
// FORMATIONWATCHER::Refresh scans ids 1 through 6 inclusive.
constexpr int32_t kPartyLast = 6;

// The phase is cast only when its id is PHASE_INPUT. A null battle or any other phase gives null,
// so callers skip their input-phase steps.
INPUTPHASE* InputPhaseOf(BATTLEMAIN* battle) {
  BATTLEPHASE* phase = battle ? battle->GetTurn().GetPhase() : nullptr;
  return phase && phase->GetPhaseId() == PHASE_INPUT ? static_cast<INPUTPHASE*>(phase) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SCRIPTWATCHER

SCRIPTWATCHER::SCRIPTWATCHER(BATTLEMAIN* battle, const char* script, const char* label)
    : battle_(battle), script_(script), label_(label) {}

void SCRIPTWATCHER::Poll(double) {}
void SCRIPTWATCHER::PostPoll(double) {}
void SCRIPTWATCHER::OnScriptBegin() {}
void SCRIPTWATCHER::OnScriptEnd() {}

bool SCRIPTWATCHER::IsInputPhase() const { return InputPhaseOf(battle_) != nullptr; }

void SCRIPTWATCHER::Reset() { pending_ = running_ = 0; }

bool SCRIPTWATCHER::Post(int32_t value) {
  pending_ = value;
  return true;
}

bool SCRIPTWATCHER::Fire() {
  // A pending 0 means nothing was posted, so a posted 0 never starts a script.
  if (pending_ == 0) return false;
  // A watch that was never finished ends here.
  Abort();
  running_ = pending_;
  // Clearing the pending value means a second Fire in the same frame answers false.
  pending_ = 0;
  if (INPUTPHASE* input = InputPhaseOf(battle_)) input->CloseWindows();
  OnScriptBegin();
  // The variable is set before the script runs so the script can read the unit id from its first
  // line.
  SetVar(STORY_VAR_RESULT, (uint32_t)running_);
  ExecScript(MakePath(PATH_SCRIPT, script_), label_, 1);
  // The script screen shows instead of the battle's sprite boards; textures no board holds any
  // more may go meanwhile.
  BillboardTextureCache::Instance()->Purge(false);
  SetGlobalHide(true, true);
  return true;
}

int32_t SCRIPTWATCHER::Finish() {
  // With nothing running, Finish changes nothing and returns 0.
  if (running_ == 0) return 0;
  ClearGlobalHide(true, true);
  OnScriptEnd();
  // The input phase receives the value before running_ is cleared.
  if (INPUTPHASE* input = InputPhaseOf(battle_)) input->ResumeAfterScript(running_);
  const int32_t value = running_;
  running_ = 0;
  return value;
}

void SCRIPTWATCHER::Abort() {
  // Unlike Finish, Abort calls no OnScriptEnd and does not tell the input phase.
  if (running_ == 0) return;
  ClearGlobalHide(true, true);
  running_ = 0;
}

// ---------------------------------------------------------------------------------------
// EQUIPWATCHER

EQUIPWATCHER::EQUIPWATCHER(BATTLEMAIN* battle) : SCRIPTWATCHER(battle, "util", "equip") {}

BATTLEUNIT* EQUIPWATCHER::WatchedUnit() const {
  BATTLEMAIN* battle = GetBattle();
  if (!battle || GetRunning() == 0) return nullptr;
  // The search from -1 finds the first participant with that id.
  const int32_t index = battle->GetParticipants().FindById(GetRunning(), -1);
  return index < 0 ? nullptr : battle->GetParticipantUnit(index);
}

void EQUIPWATCHER::OnScriptBegin() {
  BATTLEUNIT* unit = WatchedUnit();
  // The snapshot is -1 when there is no unit or status. A later Refresh that does find one then
  // reloads its sprites unless its visual id is also -1.
  appearance_ = unit && unit->GetStatus() ? unit->GetStatus()->GetVisualId() : -1;
}

void EQUIPWATCHER::Poll(double) { Refresh(); }
void EQUIPWATCHER::OnScriptEnd() { Refresh(); }

void EQUIPWATCHER::Refresh() {
  BATTLEUNIT* unit = WatchedUnit();
  if (!unit || !unit->GetStatus()) return;
  const int32_t appearance = unit->GetStatus()->GetVisualId();
  if (appearance == appearance_) return;
  appearance_ = appearance;
  unit->ReloadSpriteSet();
}

// ---------------------------------------------------------------------------------------
// FORMATIONWATCHER

FORMATIONWATCHER::FORMATIONWATCHER(BATTLEMAIN* battle) : SCRIPTWATCHER(battle, "BtlScript", "formation") {}

// This snapshot is the grid that Refresh compares against.
void FORMATIONWATCHER::OnScriptBegin() { GetDeploy(grid_); }
void FORMATIONWATCHER::Poll(double) { Refresh(); }
void FORMATIONWATCHER::OnScriptEnd() { Refresh(); }

bool FORMATIONWATCHER::Refresh() {
  int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {};
  GetDeploy(grid);
  // An unchanged grid moves nothing. A changed grid is copied in, so the next poll compares
  // against the new layout.
  if (std::memcmp(grid, grid_, sizeof grid) == 0) return false;
  std::memcpy(grid_, grid, sizeof grid);
  BATTLEMAIN* battle = GetBattle();
  if (!battle) return true;
  INPUTPHASE* input = InputPhaseOf(battle);
  // windowUnit is 0 when there is no input phase, and 0 matches no party id.
  const int32_t windowUnit = input ? input->GetWindowUnitId() : 0;
  BTLUNIT_LIST& participants = battle->GetParticipants();
  for (int32_t id = kPartyFirst; id <= kPartyLast; ++id) {
    // Each search resumes after the previous hit, so every participant entry with this id is
    // placed.
    for (int32_t i = participants.FindById(id, -1); i >= 0; i = participants.FindById(id, i)) {
      BATTLEUNIT* unit = battle->GetParticipantUnit(i);
      if (!unit) continue;
      unit->TakeFormationPlace();
      // The target and unit list windows reset focusUnit_ to 0. That matches no party id, so the
      // camera does not move.
      if (id == focusUnit_) {
        const BTLUNITBODY body = unit->GetBody();
        battle->GetCameraSystem().FocusUnit(&body, 1.0f, true, 0.0f);
      }
      if (id == windowUnit && input) input->SetCursorUnit(unit->GetStatus(), true);
    }
  }
  // The party panel shows the members in their new places.
  battle->GetStatusPanel().RefreshParty(true);
  return true;
}
