// BTLBASESYSTEM: the base of every battle object (the turn machine and its phases, the command
// manager, the units, the camera system, the HUD and the motions): a system that knows the
// battle it belongs to.
#pragma once

#include "engine/system_base.h"

class BATTLEMAIN;

class BTLBASESYSTEM : public SYSTEM_BASE {
 public:
  // The battle is never null for a live object.
  explicit BTLBASESYSTEM(BATTLEMAIN* battle) : battle_(battle) {}
  ~BTLBASESYSTEM() override = default;

  const char* GetClassName() const override;

  BATTLEMAIN* GetBattle() const { return battle_; }

 private:
  BATTLEMAIN* battle_;
};
