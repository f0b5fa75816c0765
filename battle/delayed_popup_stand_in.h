// Stand-in of the battle's delayed pop-ups (DELAYEDPOPUP) until they are built: a pop-up that
// waits out its delay, step by step, and is then shown (Fire; here it shows nothing) and done.
// The battle scene keeps them in its list and ticks them. The pop-ups' own header replaces
// this one.
#pragma once
#include "engine/frametime.h"

class BATTLEMAIN;
class UNIT_STATUS;

class DELAYEDPOPUP {
 public:
  DELAYEDPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, double delay) : battle_(battle), unit_(unit), delay_(delay) {}
  virtual ~DELAYEDPOPUP() = default;
  DELAYEDPOPUP(const DELAYEDPOPUP&) = delete;
  DELAYEDPOPUP& operator=(const DELAYEDPOPUP&) = delete;

  // Counts the delay down by the fixed step and shows the pop-up when it has run out; true
  // once it has been shown.
  bool Tick(const FRAMETIME& t) {
    delay_ -= t.step;
    if (delay_ <= 0.0) {
      Fire();
      unit_ = nullptr;
    }
    return unit_ == nullptr;
  }
  virtual void Fire() {}

  BATTLEMAIN* GetBattle() const { return battle_; }
  double GetDelay() const { return delay_; }

 private:
  BATTLEMAIN* battle_;
  UNIT_STATUS* unit_;
  double delay_;
};
