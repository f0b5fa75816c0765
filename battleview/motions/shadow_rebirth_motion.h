// SHADOWREBIRTHMOTION (visual kind 61): the shadow calls its fallen back. Every unit the action
// hits appears again: it is marked present, shifts into the scene (kind 2) and stands.
#pragma once

#include "battleview/motions/attack_motion.h"

class SHADOWREBIRTHMOTION : public STDATTACKMOTION {
 public:
  SHADOWREBIRTHMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // The unit back in the scene, then the damage.
  bool ApplyDamage(COMMAND_RESULT* result) override;
};
