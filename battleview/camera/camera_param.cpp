/*
 * Defines how each binding measures and writes its value. Angle bindings wrap a delta into the
 * range from -pi to pi and measure the remainder as an angle difference. Linear bindings keep
 * deltas unchanged and measure the remainder relative to the curve's value. Each concrete binding
 * reads and writes one field of the battle's orbit camera or perspective view.
 */
#include "battleview/camera/camera_param.h"

#include <cmath>

#include "battle/battle_main.h"
#include "engine/math_util.h"
#include "scene/view.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kAngleCoarse = 0.4f * kDegree;
constexpr float kAngleFine = 0.02f * kDegree;
constexpr float kLinearCoarse = 0.02f;
constexpr float kLinearFine = 0.001f;
// The smallest magnitude a linear remainder is measured against.
constexpr float kLinearFloor = 1.0f;

}  // namespace

// Example: going from 170 to -170 degrees gives a delta of -340 degrees, which wraps to +20, so
// the camera turns 20 degrees.
float CAMERAANGLEPARAM::Normalise(float delta) const { return WrapFloat(delta, -kPi, kPi); }
float CAMERAANGLEPARAM::Remaining() { return AngleDifference(m_Target, m_Curve.GetValue()); }
float CAMERAANGLEPARAM::Tolerance(bool coarse) const { return coarse ? kAngleCoarse : kAngleFine; }

float CAMERALINEARPARAM::Remaining() {
  const float v = m_Curve.GetValue();
  // Example: target 10 and value 8 give 0.25. Target 0.1 and value 0.2 give -0.1 / 1 = -0.1.
  // IsSettled compares the absolute value, so the sign that a negative divisor adds does not
  // matter.
  return (m_Target - v) / (std::fabs(v) < kLinearFloor ? kLinearFloor : v);
}
float CAMERALINEARPARAM::Tolerance(bool coarse) const { return coarse ? kLinearCoarse : kLinearFine; }

// The orbit camera keeps one parameter block: what was last set is what it shows.
float CAMERAYAWPARAM::GetCurrent() const { return m_pBattle->GetBattleCamera().GetParams().yaw; }
float CAMERAYAWPARAM::GetSet() const { return m_pBattle->GetBattleCamera().GetParams().yaw; }
void CAMERAYAWPARAM::Set(float v) { m_pBattle->GetBattleCamera().SetYaw(v); }

float CAMERAPITCHPARAM::GetCurrent() const { return m_pBattle->GetBattleCamera().GetParams().pitch; }
float CAMERAPITCHPARAM::GetSet() const { return m_pBattle->GetBattleCamera().GetParams().pitch; }
void CAMERAPITCHPARAM::Set(float v) { m_pBattle->GetBattleCamera().SetPitch(v); }

float CAMERADISTANCEPARAM::GetCurrent() const { return m_pBattle->GetBattleCamera().GetParams().distance; }
float CAMERADISTANCEPARAM::GetSet() const { return m_pBattle->GetBattleCamera().GetParams().distance; }
void CAMERADISTANCEPARAM::Set(float v) { m_pBattle->GetBattleCamera().SetDistance(v); }

float CAMERATARGETPARAM::GetCurrent() const { return m_pBattle->GetBattleCamera().GetParams().target[m_Axis]; }
float CAMERATARGETPARAM::GetSet() const { return m_pBattle->GetBattleCamera().GetParams().target[m_Axis]; }
// Only this axis changes. The other two coordinates are read back from the camera's target, so the
// x, y and z updates within a step do not undo each other.
void CAMERATARGETPARAM::Set(float v) {
  CAMERA& camera = m_pBattle->GetBattleCamera();
  D3DXVECTOR3 target = camera.GetParams().target;
  target[m_Axis] = v;
  camera.SetTarget(target);
}

// The near, far, field-of-view and aspect bindings use the battle's perspective view instead of
// the orbit camera.
float CAMERANEARPARAM::GetCurrent() const { return m_pBattle->GetView().GetNear(); }
float CAMERANEARPARAM::GetSet() const { return m_pBattle->GetView().GetNear(); }
void CAMERANEARPARAM::Set(float v) { m_pBattle->GetView().SetNear(v); }

float CAMERAFARPARAM::GetCurrent() const { return m_pBattle->GetView().GetFar(); }
float CAMERAFARPARAM::GetSet() const { return m_pBattle->GetView().GetFar(); }
void CAMERAFARPARAM::Set(float v) { m_pBattle->GetView().SetFar(v); }

float CAMERAFOVPARAM::GetCurrent() const { return m_pBattle->GetView().GetParams().fov; }
float CAMERAFOVPARAM::GetSet() const { return m_pBattle->GetView().GetParams().fov; }
void CAMERAFOVPARAM::Set(float v) { m_pBattle->GetView().SetFov(v); }

float CAMERAASPECTPARAM::GetCurrent() const { return m_pBattle->GetView().GetParams().aspect; }
float CAMERAASPECTPARAM::GetSet() const { return m_pBattle->GetView().GetParams().aspect; }
void CAMERAASPECTPARAM::Set(float v) { m_pBattle->GetView().SetAspect(v); }
