// ARROWCONTROLLER: the direction controller of flying arrows. Besides the base controller's
// four and eight directions it knows a third mode of 16 directions, for labels whose variant
// "<label>08" exists ("ARROW00" pointing up the screen to "ARROW08" pointing down, the other
// side drawn mirrored), picked from the arrow's own movement on the screen rather than from
// its facing, and tilted by up to 11.25 degrees between two drawings.
#pragma once
#include <cstdint>

#include "platform/d3dx9/math.h"
#include "sprite/direction_controller.h"

// The direction mode of 16 directions.
constexpr int32_t ARROW_MODE_SIXTEEN = 3;

class ARROWCONTROLLER : public DirectionController {
 public:
  ARROWCONTROLLER() = default;

  // 3 when "<label>08" exists, else the base's answer.
  int32_t GetDirectionMode(const char* label) override;
  // Mode 3: "%s%02d"; other modes the base's "%s%dA".
  const char* MakeLabel(const char* label, int32_t index, int32_t mode) override;
  // The first time records the arrow's screen point and asks the base; afterwards the
  // direction follows the screen movement since the recorded point (a movement shorter than
  // 1.1920929e-06 keeps the direction).
  int32_t UpdateDirection(BillExtendLabel* record, bool keep) override;
  // Mode 3: one of 160 steps of 2.25 degrees, ten to a drawing; drawings 9 to 15 are 7 to 1
  // mirrored; the billboard is tilted about z within the drawing's span.
  bool AngleToDirection(BillDirection* out, float angle) override;
  // Mode 3: drawings 5 to 12 take the angle offset the other way.
  void ApplyAngle() override;

 private:
  bool hasPoint_ = false;
  D3DXVECTOR3 point_{0.0f, 0.0f, 0.0f};  // client coordinates of the last recorded position
};
