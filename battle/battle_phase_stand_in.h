// Stand-ins of the four later phases of the turn machine until they are built: the input phase
// (INPUTPHASE), the action phase (ACTIONPHASE), the after-effect phase (AFTEREFFECTPHASE) and
// the result display (ENDPHASE). Each answers its class name and is done on its first update,
// so that a battle runs its begin and event phases, a turn, the final after-effect phase and
// the end. Without commands nobody fights: the action phase's stand-in has every party member
// that can act leave the field, so the battle ends escaped. The result display's stand-in
// waits for the turn's wait time (walks home) to run out. The phases' own headers replace
// this one.
#pragma once
#include <cstdint>

#include "battle/battle_main.h"
#include "battle/battle_phase.h"
#include "battle/battle_turn.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"

class INPUTPHASE : public BATTLEPHASE {
 public:
  INPUTPHASE(BATTLEMAIN* battle, BATTLETURN* turn) : BATTLEPHASE(battle, turn, PHASE_INPUT) {}
  const char* GetClassName() const override { return "INPUTPHASE"; }
  void OnActivate() override { GetBattle()->ConnectUpdate(this, 0); }
  void OnDeactivate() override { GetBattle()->DisconnectUpdate(this); }
  bool OnUpdate(const FRAMETIME&) override {
    SetDone(true);
    return true;
  }

  // What the script watchers tell the phase: a script starts (its windows close), a script
  // has ended (the unit's action menu is to open again), and a party unit moved in the
  // formation. The stand-in has no windows: it counts the calls and keeps the last values.
  void CloseWindows() { ++closeCalls_; }
  void ResumeAfterScript(int32_t unitId) { resumeRequest_ = unitId; }
  // The unit id of the current command window's unit; 0 without a window.
  int32_t GetWindowUnitId() const { return 0; }
  bool SetCursorUnit(UNIT_STATUS* unit, bool) {
    cursorUnit_ = unit;
    return unit != nullptr;
  }
  int32_t GetCloseCalls() const { return closeCalls_; }
  int32_t GetResumeRequest() const { return resumeRequest_; }
  UNIT_STATUS* GetCursorUnit() const { return cursorUnit_; }

 private:
  int32_t closeCalls_ = 0;
  int32_t resumeRequest_ = 0;
  UNIT_STATUS* cursorUnit_ = nullptr;
};

class ACTIONPHASE : public BATTLEPHASE {
 public:
  ACTIONPHASE(BATTLEMAIN* battle, BATTLETURN* turn) : BATTLEPHASE(battle, turn, PHASE_ACTION) {}
  const char* GetClassName() const override { return "ACTIONPHASE"; }
  void OnActivate() override { GetBattle()->ConnectUpdate(this, 0); }
  void OnDeactivate() override { GetBattle()->DisconnectUpdate(this); }
  bool OnUpdate(const FRAMETIME&) override {
    if (IsDone()) return true;
    BTLUNIT_LIST able;
    GetBattle()->CollectParticipantsIf(able, TARGET_SPEC(nullptr, TARGET_ABLE_PLAYERS, false, true, false));
    for (UNIT_STATUS* status : able)
      if (status) status->SetEscaped(true);
    SetDone(true);
    return true;
  }
};

class AFTEREFFECTPHASE : public BATTLEPHASE {
 public:
  AFTEREFFECTPHASE(BATTLEMAIN* battle, BATTLETURN* turn, bool final)
      : BATTLEPHASE(battle, turn, PHASE_AFTEREFFECT), final_(final) {}
  const char* GetClassName() const override { return "AFTEREFFECTPHASE"; }
  void OnActivate() override { GetBattle()->ConnectUpdate(this, 0); }
  void OnDeactivate() override { GetBattle()->DisconnectUpdate(this); }
  bool OnUpdate(const FRAMETIME&) override {
    SetDone(true);
    return true;
  }
  // The after-effect phase that a decided battle passes before its end.
  bool IsFinal() const { return final_; }

 private:
  bool final_;
};

class ENDPHASE : public BATTLEPHASE {
 public:
  ENDPHASE(BATTLEMAIN* battle, BATTLETURN* turn, int32_t outcome)
      : BATTLEPHASE(battle, turn, PHASE_END), outcome_(outcome) {}
  const char* GetClassName() const override { return "ENDPHASE"; }
  void OnActivate() override { GetBattle()->ConnectUpdate(this, 0); }
  void OnDeactivate() override { GetBattle()->DisconnectUpdate(this); }
  bool OnUpdate(const FRAMETIME&) override {
    if (!GetTurn()->IsTimerRunning()) SetDone(true);
    return true;
  }
  int32_t GetOutcome() const { return outcome_; }

 private:
  int32_t outcome_;
};
