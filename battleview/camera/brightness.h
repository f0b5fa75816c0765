// BRIGHTNESS: a short-lived battle system that moves the battle scene's brightness linearly
// from its present value to a target over a time, then stops and releases itself. When the
// battle's group header has flag 4, the battle's space ring fades along with the scene.
// Several fades may run at once; each writes the brightness every step.
#pragma once

#include "battle/btl_base_system.h"

class BRIGHTNESS : public BTLBASESYSTEM {
 public:
  BRIGHTNESS(BATTLEMAIN* battle, float target, double seconds);

  // Makes a fade and starts it; the fade owns itself. False (nothing left behind) when the
  // start is refused: the brightness already is the target.
  static bool Create(BATTLEMAIN* battle, float target, double seconds);

  const char* GetClassName() const override;
  // Released by the scene's managers when the battle ends before the fade does.
  int32_t GetReleasePolicy() const override;
  // Starts from the scene's brightness; refused when that is the target.
  bool OnStart() override;
  void OnActivate() override;
  void OnDeactivate() override;
  // With both advance flags: one fixed step of the fade; at the end the target exactly, then
  // the fade stops and releases itself.
  bool OnUpdate(const FRAMETIME& t) override;

  double GetDuration() const { return duration_; }
  double GetElapsed() const { return elapsed_; }
  float GetStart() const { return start_; }
  float GetTarget() const { return target_; }

 private:
  double duration_;
  double elapsed_ = 0.0;
  float start_;
  float target_;
};
