// WILLOWISPSDMOTION (visual kind 54): the will-o'-the-wisp's self-destruction. At each event,
// when the command's first result hits and carries the sacrifice flag, the wisp sinks into its
// faint stance (FAINTEX) before the hit shows.
#pragma once

#include "battleview/motions/attack_motion.h"

class WILLOWISPSDMOTION : public STDATTACKMOTION {
 public:
  WILLOWISPSDMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  bool OnEvent(int32_t channel) override;
};
