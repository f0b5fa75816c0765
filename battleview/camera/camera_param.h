// CAMERAPARAM: one eased binding of a battle camera or view parameter. The binding drives one
// value of the battle scene's orbit camera (yaw, pitch, distance, target x, y, z) or of its
// perspective view (near, far, field of view, aspect) through a value curve: BTLCAMERASYSTEM
// sets a target, the curve eases toward it each fixed step, and the binding writes the curve's
// value to the camera or view. Angle bindings (yaw, pitch) turn the short way and measure what
// remains as an angle; the others measure it relative to the value.
#pragma once

#include "engine/value_curve.h"

class BATTLEMAIN;

class CAMERAPARAM {
 public:
  explicit CAMERAPARAM(BATTLEMAIN* battle) : m_pBattle(battle) {}
  virtual ~CAMERAPARAM() = default;
  CAMERAPARAM(const CAMERAPARAM&) = delete;
  CAMERAPARAM& operator=(const CAMERAPARAM&) = delete;

  // What the camera or view shows now.
  virtual float GetCurrent() const = 0;
  // What was last given to the camera or view.
  virtual float GetSet() const = 0;
  virtual void Set(float v) = 0;
  // A change's delta as the easing should run it.
  virtual float Normalise(float delta) const = 0;
  // What remains between the curve's value and the target.
  virtual float Remaining() = 0;
  virtual float Tolerance(bool coarse) const = 0;

  VALUE_CURVE& Curve() { return m_Curve; }
  float GetTarget() const { return m_Target; }
  void SetTarget(float v) { m_Target = v; }

 protected:
  BATTLEMAIN* m_pBattle;
  VALUE_CURVE m_Curve;
  float m_Target = 0.0f;
};

// Yaw and pitch: deltas wrapped into [-pi, pi), the remainder an angle difference, tolerances
// of 0.4 degrees (coarse) and 0.02 degrees (fine).
class CAMERAANGLEPARAM : public CAMERAPARAM {
 public:
  using CAMERAPARAM::CAMERAPARAM;
  float Normalise(float delta) const override;
  float Remaining() override;
  float Tolerance(bool coarse) const override;
};

// The other eight: deltas unchanged, the remainder (target - value) / value, tolerances of
// 0.02 (coarse) and 0.001 (fine). A value nearer 0 than 1 is measured against 1 instead: the
// curve's value settles only to within a few float steps of its start value's size, so a
// target at or near 0 could never come within a relative tolerance and the easing would never
// end.
class CAMERALINEARPARAM : public CAMERAPARAM {
 public:
  using CAMERAPARAM::CAMERAPARAM;
  float Normalise(float delta) const override { return delta; }
  float Remaining() override;
  float Tolerance(bool coarse) const override;
};

class CAMERAYAWPARAM : public CAMERAANGLEPARAM {
 public:
  using CAMERAANGLEPARAM::CAMERAANGLEPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};

class CAMERAPITCHPARAM : public CAMERAANGLEPARAM {
 public:
  using CAMERAANGLEPARAM::CAMERAANGLEPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};

class CAMERADISTANCEPARAM : public CAMERALINEARPARAM {
 public:
  using CAMERALINEARPARAM::CAMERALINEARPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};

// One coordinate (0 x, 1 y, 2 z) of the camera's target point.
class CAMERATARGETPARAM : public CAMERALINEARPARAM {
 public:
  CAMERATARGETPARAM(BATTLEMAIN* battle, int axis) : CAMERALINEARPARAM(battle), m_Axis(axis) {}
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;

 private:
  int m_Axis;
};

class CAMERANEARPARAM : public CAMERALINEARPARAM {
 public:
  using CAMERALINEARPARAM::CAMERALINEARPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};

class CAMERAFARPARAM : public CAMERALINEARPARAM {
 public:
  using CAMERALINEARPARAM::CAMERALINEARPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};

// The vertical field of view.
class CAMERAFOVPARAM : public CAMERALINEARPARAM {
 public:
  using CAMERALINEARPARAM::CAMERALINEARPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};

class CAMERAASPECTPARAM : public CAMERALINEARPARAM {
 public:
  using CAMERALINEARPARAM::CAMERALINEARPARAM;
  float GetCurrent() const override;
  float GetSet() const override;
  void Set(float v) override;
};
