// SHIFTMOTION: brings a unit into the scene or takes it out of it by animating the 2D scale of
// its character object through a fixed table of at most two keys per kind (1,1 is the normal
// size): kinds 0 and 1 go out (to (0, 5) or (0, 0)), kinds 2 to 4 come in (to (1, 1)). Each
// step covers its share of the key's remaining time, so a key reaches its value exactly; an end
// in the middle snaps to the value of the current key. A shift-in makes the unit present; a
// finished shift-out makes it absent and asks for its idle stance.
#pragma once
#include <cstdint>

#include "battleview/motions/motion_data.h"
#include "scene/view.h"

constexpr int32_t kShiftKinds = 5;

class SHIFTMOTION : public FINFLGMOTION {
 public:
  SHIFTMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t kind);

  const char* GetClassName() const override;
  bool OnUpdate(const FRAMETIME& t) override;
  bool IsBlocking() override;
  int32_t CompareWith(MOTIONDATA* other) override;
  // Refuses a kind outside 0 to 4; applies the first key's start value.
  bool OnBegin(bool interrupt) override;
  void OnEnd(bool replaced, int32_t reason) override;

  int32_t GetKind() const { return kind_; }
  int32_t GetKeyIndex() const { return keyIndex_; }

  // The key of a kind (0 to 4) and index (0 or 1); a from x of NaN starts at the current scale.
  static const VEC2_TRANSITION& GetKey(int32_t kind, int32_t index);

 private:
  int32_t kind_;
  int32_t keyIndex_ = 0;
  double elapsed_ = 0.0;
};
