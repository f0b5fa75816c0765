// The record a scene hands to every Update of its update manager, once per fixed step.
#pragma once
#include <cstdint>

struct FRAMETIME {
  double frameTime = 0.0;   // the frame's time in seconds, at most 1.0
  double step = 0.0;        // the fixed step, 1/60 s
  double sinceStep = 0.0;   // the scene's time since its last step, before the frame's first step
  int32_t stepIndex = 0;    // 0 for the frame's first step
  bool lastStep = false;    // true for the frame's last step
  // Switch 0 lets the scene advance its camera and field map; 1 and 2 are read by the battle.
  bool advance[3] = {false, false, false};
};
