#include "battle/event_phase.h"

#include <cstdio>

#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "engine/log.h"
#include "rules/target_spec.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"

const char* EVENTPHASE::GetClassName() const { return "EVENTPHASE"; }

void EVENTPHASE::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }

void EVENTPHASE::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool EVENTPHASE::OnUpdate(const FRAMETIME& t) {
  if (!started_) {
    started_ = true;
    char label[32];
    std::snprintf(label, sizeof label, "BtG%05d%s", GetBattle()->GetGroupNumber(), "");
    SetVar(STORY_VAR_RESULT, 1);
    // With the label the story takes over and the battle waits; without it (or without a
    // running script) there is no event.
    if (!ExecScript(nullptr, label, 1)) SetDone(true);
    return true;
  }
  // The first step of a battle frame after the event script handed control back.
  if (!IsDone() && t.stepIndex == 0) {
    WriteLog("returned event");
    SetDone(true);
    if (GetVar(STORY_VAR_RESULT) == 0) voiceDone_ = true;
  }
  return true;
}

void EVENTPHASE::OnStop(int) {
  BATTLEMAIN* battle = GetBattle();
  if (!voiceDone_) {
    voiceDone_ = true;
    BTLUNIT_LIST speakers;
    battle->CollectParticipantsIf(speakers, TARGET_SPEC(nullptr, TARGET_ABLE_ENEMIES, false, true, false));
    if (!battle->GetVoiceManager().PlayForAny(kBattleStartVoice, speakers, nullptr)) {
      battle->CollectParticipantsIf(speakers, TARGET_SPEC(nullptr, TARGET_ABLE_PLAYERS, false, true, false));
      battle->GetVoiceManager().PlayForAny(kBattleStartVoice, speakers, nullptr);
    }
  }
  battle->GetCameraSystem().FitAll(true);
  SetVar(STORY_VAR_RESULT, BATTLE_OUTCOME_UNDECIDED);
}
