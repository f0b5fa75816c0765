// TURTLEORBITMOTION (visual kind 52): the turtle circles its chosen target twice, at the distance
// it stands from it, yaw decreasing, then stands where it started. The circles take 0.05 s per
// unit of way around one turn (a target 10 units away: pi seconds).
#pragma once

#include "battleview/motions/attack_motion.h"

class TURTLEORBITMOTION : public STDATTACKMOTION {
 public:
  TURTLEORBITMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // The centre (the chosen target's position), the start and the circle's duration.
  bool OnBegin(bool interrupt) override;
  // The steps, then the unit on the circle; at the end back on the start, finished.
  bool OnUpdate(const FRAMETIME& t) override;

  double GetElapsed() const { return elapsed_; }
  double GetDuration() const { return duration_; }
  const D3DXVECTOR3& GetCentre() const { return centre_; }
  const D3DXVECTOR3& GetStart() const { return start_; }

 private:
  double elapsed_ = 0.0;
  double duration_ = 0.0;
  D3DXVECTOR3 centre_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};  // yaw, pitch, horizontal length
};
