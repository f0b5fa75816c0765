// The direction controller of an extended billboard: picks the variant of an animation label
// for the direction in which the billboard's character is seen on the screen. The character's
// facing in the world (the billboard's view angle) is turned into a short step in render space,
// both ends are projected with the draw parameters captured for the frame, and the angle of
// the step on the screen picks one of eight directions ("walk0A" down the screen to "walk4A" up,
// the other three drawn mirrored) or of four ("walk1A", "walk3A"). The direction is computed at
// most once per captured frame unless the view angle changes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3dx9/math.h"
#include "sprite/bill_extend.h"

struct BillDirection {
  int32_t index = 0;
  uint8_t mirror = 0;
  bool operator==(const BillDirection& o) const { return index == o.index && mirror == o.mirror; }
};

class DirectionController : public ExtendController {
 public:
  DirectionController();

  int32_t GetDirectionMode(const char* label) override;
  const char* GetCurrentLabel(const char* label, int32_t mode) override;
  int32_t UpdateDirection(BillExtendLabel* record, bool keep) override;
  const char* GetDirectedLabel(BillExtendLabel* record, bool keep, uint32_t flags, double start) override;
  void ApplyAngle() override;
  void SetAngles(float angle, float offset) override;
  void OnSetAnime(const char* label, uint32_t flags, double start) override;

  // "%s%dA" of the label and the direction index, in the controller's buffer; empty without a
  // billboard. A negative mode is taken from the billboard (it does not change the text).
  virtual const char* MakeLabel(const char* label, int32_t index, int32_t mode);
  // The direction of a screen angle (radians, y downward) in the billboard's direction mode;
  // (-1, 0) and false without a billboard or outside the modes 1 and 2. An angle that is not
  // finite (no frame captured yet) is taken as 0.
  virtual bool AngleToDirection(BillDirection* out, float angle);

  const BillDirection& GetCurrentDirection() const { return m_Current; }
  const BillDirection& GetAppliedDirection() const { return m_Applied; }

 protected:
  std::string m_Buffer;
  BillDirection m_Current;
  BillDirection m_Applied{-1, 0};
  float m_SeenViewAngle;
  float m_Angle = 0;
  float m_AngleOffset = 0;
  D3DXMATRIX m_View;
  uint32_t m_FrameSeen;
};
