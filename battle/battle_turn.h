// BATTLETURN: the state machine of one battle, a member of the battle scene started by its
// set-up. It owns one phase at a time: a begin phase and an event phase once, then cycles of
// input, action and after-effect phases while the battle is undecided, and finally the result
// display. Whenever a phase is done it judges the outcome (defeat before victory, so a battle
// in which both sides fall is lost or escaped), takes fallen units off the field and creates
// the next phase; a decided battle always passes one after-effect phase before the result
// display, and the result display's end finishes the battle.
//
// It also keeps the turn's wait time: motions that must finish before the battle moves on (a
// walk home, a collapse) lengthen it, and it runs down by the fixed step.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "rules/unit_list.h"

class BATTLEPHASE;

// Battle outcomes.
enum : int32_t {
  BATTLE_OUTCOME_VICTORY = 0,
  BATTLE_OUTCOME_DEFEAT = 1,
  BATTLE_OUTCOME_ESCAPE = 2,
  BATTLE_OUTCOME_UNDECIDED = 3,
  BATTLE_OUTCOME_ABORT = 4,  // passed to BATTLEMAIN::Finish; stored as undecided
};

class BATTLETURN : public BTLBASESYSTEM {
 public:
  explicit BATTLETURN(BATTLEMAIN* battle);
  ~BATTLETURN() override;

  const char* GetClassName() const override;
  // Runs NextPhase: the begin phase.
  bool OnStart() override;
  // Releases the current phase.
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // Runs the wait time down; the next phase when there is none or the current one is done.
  bool OnUpdate(const FRAMETIME& t) override;

  BATTLEPHASE* GetPhase() const { return phase_; }
  int32_t GetOutcome() const { return outcome_; }
  // The number of input phases created so far (1 from the first input phase on).
  int32_t GetTurnCount() const { return turnCount_; }

  // wait := max(wait, seconds).
  void ExtendWait(double seconds) {
    if (seconds > timer_) timer_ = seconds;
  }
  double GetWaitTime() const { return timer_; }
  void SetWaitTime(double seconds) { timer_ = seconds; }
  bool IsTimerRunning() const { return timer_ > 0.0; }

  // Creates and starts the phase that follows the current one; true when a new phase runs.
  // After the result display it finishes the battle; a phase that cannot be made or started
  // ends it undecided.
  bool NextPhase();
  // Decides the outcome while it is undecided and takes the fallen off the field; true while
  // the battle stays undecided.
  bool JudgeOutcome();

 private:
  // Sets the battle's victory flag from the outcome.
  void SetVictoryFromOutcome();

  int32_t turnCount_ = 0;
  BATTLEPHASE* phase_ = nullptr;
  int32_t outcome_ = BATTLE_OUTCOME_UNDECIDED;
  double timer_ = 0.0;
  // The one working list of the outcome's queries.
  BTLUNIT_LIST work_;
};
