// DEATHRAFURESIAMOTION: the shift-out of one particular enemy. The unit collapses (FAINT, played
// once) and holds the turn (at least 0.5 s of wait) until its animation has ended or sent an
// event; from then on every update freezes the collapsed pose a little more. It never finishes:
// it stays the unit's current motion.
#pragma once
#include <cstdint>

#include "battleview/motions/motion_data.h"

class DEATHRAFURESIAMOTION : public FINFLGMOTION {
 public:
  DEATHRAFURESIAMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit);

  const char* GetClassName() const override;
  bool OnUpdate(const FRAMETIME& t) override;
  bool IsBlocking() override;
  int32_t CompareWith(MOTIONDATA* other) override;
  bool OnBegin(bool interrupt) override;
};
