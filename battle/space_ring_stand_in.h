// Stand-in of the battle's space-ring effect (CSpaceRing) until the effects build it: an effect
// task that the battle places at its camera target (CreateSpaceRingEffect) and that lives in
// the effect task list until the effects are reset, with the one operation the battle calls on
// it, the fade that follows the scene's brightness, which here only records what was asked. It
// draws nothing. The space ring's own header replaces this one.
#pragma once
#include <cstdint>

#include "effects/framework/effect_task.h"
#include "platform/d3dx9/math.h"

class CSpaceRing : public CEffectTask {
 public:
  CSpaceRing(const D3DXVECTOR3& position, const D3DXVECTOR3& direction)
      : CEffectTask(kEffectLayerControl), position_(position), direction_(direction) {}
  // Runs until the effects are reset.
  bool Update(float) override { return true; }
  // Fades the ring's brightness to the target over the time.
  void FadeTo(float target, double seconds) {
    ++fadeCount_;
    lastTarget_ = target;
    lastSeconds_ = seconds;
  }
  const D3DXVECTOR3& GetPosition() const { return position_; }
  const D3DXVECTOR3& GetDirection() const { return direction_; }
  int32_t GetFadeCount() const { return fadeCount_; }
  float GetLastTarget() const { return lastTarget_; }
  double GetLastSeconds() const { return lastSeconds_; }

 private:
  D3DXVECTOR3 position_;
  D3DXVECTOR3 direction_;
  int32_t fadeCount_ = 0;
  float lastTarget_ = 0.0f;
  double lastSeconds_ = 0.0;
};

// The ring at the position, facing along the direction; owned by the effect task list.
inline CSpaceRing* CreateSpaceRingEffect(const D3DXVECTOR3* position, const D3DXVECTOR3* direction) {
  return new CSpaceRing(*position, *direction);
}
