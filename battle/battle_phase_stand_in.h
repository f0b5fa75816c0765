// Stand-in of the input phase (INPUTPHASE) until it is built: it answers its class name and
// is done on its first update, queuing no command, so that the action phase gives every unit
// able to act an empty command and the units choose their actions themselves. The phase's own
// header replaces this one.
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
