// BATTLEPHASE: the base of the six phases of a battle's turn machine (BATTLETURN). A phase is
// a battle system that the turn creates, starts and releases; it carries its id and a done
// flag that the turn polls once per fixed step.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"

class BATTLETURN;

// Phase ids.
enum : int32_t {
  PHASE_BEGIN = 1,
  PHASE_EVENT = 2,
  PHASE_INPUT = 3,
  PHASE_ACTION = 4,
  PHASE_AFTEREFFECT = 5,
  PHASE_END = 6,
};

class BATTLEPHASE : public BTLBASESYSTEM {
 public:
  BATTLEPHASE(BATTLEMAIN* battle, BATTLETURN* turn, int32_t id) : BTLBASESYSTEM(battle), turn_(turn), id_(id) {}
  ~BATTLEPHASE() override = default;

  const char* GetClassName() const override { return "BATTLEPHASE"; }

  BATTLETURN* GetTurn() const { return turn_; }
  int32_t GetPhaseId() const { return id_; }
  bool IsDone() const { return done_; }

 protected:
  void SetDone(bool done) { done_ = done; }

 private:
  BATTLETURN* turn_;
  int32_t id_;
  bool done_ = false;
};
