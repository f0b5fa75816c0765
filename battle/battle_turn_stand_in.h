// Stand-in of the battle's turn machine (BATTLETURN) until the turn machine is built: the one
// operation the battle motions use, the turn's wait time that a motion can lengthen so that the
// turn does not move on while it plays. The turn machine replaces this header.
#pragma once

class BATTLETURN {
 public:
  // wait := max(wait, seconds).
  void ExtendWait(double seconds) {
    if (seconds > wait_) wait_ = seconds;
  }
  double GetWaitTime() const { return wait_; }
  void SetWaitTime(double seconds) { wait_ = seconds; }

 private:
  double wait_ = 0.0;
};
