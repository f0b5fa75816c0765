// EVENTPHASE: the second phase of a battle. It gives the story a chance to stage a battle-start
// event for the group: it starts the label "BtG%05d" (the group number) in the running script
// with variable 9 set to 1 and waits until the battle frames again; an event that leaves
// variable 9 at 0 silences the battle-start voice. When the phase ends a unit calls out the
// battle-start voice (an enemy if any has one, else a party member), the camera fits every
// unit and variable 9 is set to the undecided outcome.
#pragma once
#include "battle/battle_phase.h"

// The voice kind of the battle start.
constexpr int32_t kBattleStartVoice = 1;

class EVENTPHASE : public BATTLEPHASE {
 public:
  EVENTPHASE(BATTLEMAIN* battle, BATTLETURN* turn) : BATTLEPHASE(battle, turn, PHASE_EVENT) {}
  ~EVENTPHASE() override = default;

  const char* GetClassName() const override;
  bool OnStart() override { return true; }
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnUpdate(const FRAMETIME& t) override;

  bool IsStarted() const { return started_; }
  bool IsVoiceDone() const { return voiceDone_; }

 private:
  bool started_ = false;
  bool voiceDone_ = false;
};
