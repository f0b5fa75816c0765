// Stand-in of the battle's space-ring effect (CSpaceRing) until the effects build it: the one
// operation the battle calls on it, the fade that follows the scene's brightness, which here
// only records what was asked. The space ring's own header replaces this one.
#pragma once
#include <cstdint>

class CSpaceRing {
 public:
  virtual ~CSpaceRing() = default;
  // Fades the ring's brightness to the target over the time.
  void FadeTo(float target, double seconds) {
    ++fadeCount_;
    lastTarget_ = target;
    lastSeconds_ = seconds;
  }
  int32_t GetFadeCount() const { return fadeCount_; }
  float GetLastTarget() const { return lastTarget_; }
  double GetLastSeconds() const { return lastSeconds_; }

 private:
  int32_t fadeCount_ = 0;
  float lastTarget_ = 0.0f;
  double lastSeconds_ = 0.0;
};
