#include "battle/battle_turn.h"

#include "battle/action_phase.h"
#include "battle/after_effect_phase.h"
#include "battle/battle_main.h"
#include "battle/battle_phase.h"
#include "battle/input_phase.h"
#include "battle/battle_unit.h"
#include "battle/begin_phase.h"
#include "battle/end_phase.h"
#include "battle/event_phase.h"
#include "battleview/objects/motion_name.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"

namespace {

// The queries of the outcome: no reference unit, relative (without effect here), any unit.
TARGET_SPEC OutcomeQuery(uint32_t mask) { return TARGET_SPEC(nullptr, mask, false, true, false); }

bool IsKeyEnemy(UNIT_STATUS* status) { return status && status->HasUnitFlagA(); }

template <class T>
void SafeReleasePhase(T*& phase) {
  if (phase) {
    T* p = phase;
    phase = nullptr;
    p->Release();
  }
}

}  // namespace

BATTLETURN::BATTLETURN(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {}

BATTLETURN::~BATTLETURN() { SafeReleasePhase(phase_); }

const char* BATTLETURN::GetClassName() const { return "BATTLETURN"; }

bool BATTLETURN::OnStart() { return NextPhase(); }

void BATTLETURN::OnStop(int) { SafeReleasePhase(phase_); }

void BATTLETURN::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }

void BATTLETURN::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool BATTLETURN::OnUpdate(const FRAMETIME& t) {
  if (timer_ > 0.0) timer_ -= t.step;
  if (!phase_ || phase_->IsDone()) NextPhase();
  return true;
}

void BATTLETURN::SetVictoryFromOutcome() { GetBattle()->SetVictory(outcome_ == BATTLE_OUTCOME_VICTORY); }

bool BATTLETURN::NextPhase() {
  BATTLEMAIN* battle = GetBattle();
  BATTLEPHASE* next = nullptr;
  if (!phase_) {
    next = new BEGINPHASE(battle, this);
  } else if (phase_->GetPhaseId() == PHASE_END) {
    // The result display is over: the battle finishes with its outcome. No phase follows.
    SetVictoryFromOutcome();
    battle->Finish(outcome_, false);
    return false;
  } else if (JudgeOutcome()) {
    switch (phase_->GetPhaseId()) {
      case PHASE_BEGIN: next = new EVENTPHASE(battle, this); break;
      case PHASE_EVENT:
        next = new INPUTPHASE(battle, this);
        ++turnCount_;
        break;
      case PHASE_INPUT: next = new ACTIONPHASE(battle, this); break;
      case PHASE_ACTION: next = new AFTEREFFECTPHASE(battle, this, false); break;
      case PHASE_AFTEREFFECT:
        next = new INPUTPHASE(battle, this);
        ++turnCount_;
        break;
      default: break;
    }
  } else if (phase_->GetPhaseId() == PHASE_AFTEREFFECT) {
    SetVictoryFromOutcome();
    battle->ComputeResults();
    next = new ENDPHASE(battle, this, outcome_);
  } else {
    // A decided battle passes one final after-effect phase before its end.
    next = new AFTEREFFECTPHASE(battle, this, true);
  }

  if (next && next->Start()) {
    SafeReleasePhase(phase_);
    phase_ = next;
    return true;
  }
  SafeReleasePhase(next);
  battle->Finish(BATTLE_OUTCOME_ABORT, true);
  return false;
}

bool BATTLETURN::JudgeOutcome() {
  BATTLEMAIN* battle = GetBattle();
  if (outcome_ == BATTLE_OUTCOME_UNDECIDED) {
    // Defeat, or escape when a party member who can no longer act left the field alive.
    battle->CollectParticipantsIf(work_, OutcomeQuery(TARGET_ABLE_PLAYERS));
    if (work_.Size() == 0) {
      outcome_ = BATTLE_OUTCOME_DEFEAT;
      battle->CollectParticipantsIf(work_, OutcomeQuery(TARGET_FALLEN_PLAYERS));
      for (UNIT_STATUS* status : work_) {
        if (status && status->IsEscaped() && !status->GetVitals().IsHPBelowOne()) {
          outcome_ = BATTLE_OUTCOME_ESCAPE;
          break;
        }
      }
    }
    // Victory: no enemy can act.
    if (outcome_ == BATTLE_OUTCOME_UNDECIDED) {
      battle->CollectParticipantsIf(work_, OutcomeQuery(TARGET_ABLE_ENEMIES));
      if (work_.Size() == 0) outcome_ = BATTLE_OUTCOME_VICTORY;
    }
    // Victory by key enemies: every one of them is out of action.
    if (outcome_ == BATTLE_OUTCOME_UNDECIDED) {
      battle->CollectParticipantsIf(work_, IsKeyEnemy);
      bool anyStands = false;
      for (UNIT_STATUS* status : work_)
        if (!status->IsOutOfAction()) anyStands = true;
      if (work_.Size() > 0 && !anyStands) outcome_ = BATTLE_OUTCOME_VICTORY;
    }
  }

  // The fallen leave: enemies shift out of the scene, party members without HP faint.
  battle->CollectParticipantsIf(work_, OutcomeQuery(TARGET_FALLEN_PLAYERS | TARGET_SIDE_B));
  for (UNIT_STATUS* status : work_) {
    BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr;
    if (!unit) continue;
    if (status->IsEnemy()) {
      if (!unit->IsShiftedOut()) unit->ShiftOut(0);
    } else if (status->GetVitals().IsHPBelowOne()) {
      unit->RequestStance(MOTIONREQUEST{MOTION_FAINT, 0});
    }
  }
  return outcome_ == BATTLE_OUTCOME_UNDECIDED;
}
