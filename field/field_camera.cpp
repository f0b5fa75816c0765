#include "field/field_camera.h"

#include <cmath>

#include "field/field_mode.h"

namespace {
constexpr float kDegree = 0.017453292f;        // pi / 180
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kStartPitch = 0.34906587f;     // 20 degrees
constexpr float kStartPitchMax = 0.6981317f;   // 40 degrees
constexpr float kStartDistance = 80.0f;
constexpr double kKeyPitchRate = 0.4363323;    // 25 degrees per second
constexpr double kZoomRate = 256.0;
constexpr float kDragTurnDivisor = 4.0f;
constexpr float kDragPitchDivisor = 8.0f;
constexpr float kDragZoomFactor = 64.0f;
// A yaw more than this many turns from where the whole-turn loops stop is first brought near by
// one remainder step, so that the loops end at once for any finite yaw (script command 0x99
// reads its angles as float bit patterns, so any value can arrive).
constexpr double kFarTurns = 1000.0;

CAMERA_RECORD g_desired(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, kStartPitch, kStartDistance);
FIELD_CAMERA_SPEED g_speed;
FIELD_CAMERA_RANGE g_zoomRange = {kStartDistance, kStartDistance};
FIELD_CAMERA_RANGE g_axisRange = {0.0f, kTwoPi};
FIELD_CAMERA_RANGE g_angleRange = {kStartPitch, kStartPitchMax};

CAMERA_RECORD* SceneCamera() { return GetSceneEnvironment()->GetCamera(); }

// yaw within a turn of `bound` by a remainder when it lies more than kFarTurns turns away;
// otherwise unchanged, so that ordinary yaws get exactly what adding turns one by one gives.
float NearBound(float yaw, float bound) {
  const double d = (double)yaw - (double)bound;
  if (std::fabs(d) <= kFarTurns * kTwoPi) return yaw;
  return (float)((double)bound + std::fmod(d, (double)kTwoPi));
}

// A yaw that is not finite is refused: it becomes 0.
float FiniteYaw(float yaw) { return std::isfinite(yaw) ? yaw : 0.0f; }

// The desired target takes each coordinate that is finite and keeps its own for the others
// (command 0x75 reads them as float bit patterns; a target that is not a number would pass the
// follow and leave the field without a picture).
void SetDesiredTarget(float x, float y, float z) {
  if (std::isfinite(x)) g_desired.x = x;
  if (std::isfinite(y)) g_desired.y = y;
  if (std::isfinite(z)) g_desired.z = z;
}

float Clamp(float v, float lo, float hi) {
  // max (lo, min (v, hi))
  const float m = hi < v ? hi : v;
  return m < lo ? lo : m;
}
}  // namespace

CAMERA_RECORD* Field_GetDesiredCamera() { return &g_desired; }
FIELD_CAMERA_SPEED* Field_GetCameraSpeed() { return &g_speed; }
FIELD_CAMERA_RANGE* Field_GetCameraZoomRange() { return &g_zoomRange; }
FIELD_CAMERA_RANGE* Field_GetCameraAxisRange() { return &g_axisRange; }
FIELD_CAMERA_RANGE* Field_GetCameraAngleRange() { return &g_angleRange; }

void Field_ResetCamera() {
  GetSceneEnvironment()->SetCamera(CAMERA_RECORD(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, kStartPitch, kStartDistance));
  g_desired = *SceneCamera();
  g_speed = FIELD_CAMERA_SPEED();
  g_zoomRange = {kStartDistance, kStartDistance};
  g_axisRange = {0.0f, kTwoPi};
  g_angleRange = {kStartPitch, kStartPitchMax};
}

void Field_ClampCamera(bool clampYaw, bool clampPitch, bool clampDistance) {
  CAMERA_RECORD& c = g_desired;
  if (clampYaw) {
    const float lo = g_axisRange.min, hi = g_axisRange.max;
    float yaw = FiniteYaw(c.yaw);
    // The upward loop stops at the first yaw at or above min (lo, hi - 2pi), the downward one at
    // the first at or below max (hi, lo + 2pi): far yaws are brought near those first.
    if (yaw < lo) yaw = NearBound(yaw, std::fmin(lo, hi - kTwoPi));
    while (yaw < lo && yaw + kTwoPi < hi) yaw += kTwoPi;
    if (yaw > hi) yaw = NearBound(yaw, std::fmax(hi, lo + kTwoPi));
    while (yaw > hi && yaw - kTwoPi > lo) yaw -= kTwoPi;
    c.yaw = Clamp(yaw, lo, hi);
  }
  if (clampPitch) c.pitch = Clamp(c.pitch, g_angleRange.min, g_angleRange.max);
  if (clampDistance) c.distance = Clamp(c.distance, g_zoomRange.min, g_zoomRange.max);
}

void Field_SetCamera(float x, float y, float z, float yaw, float pitch, float distance, int keep) {
  Field_DropPendingState();
  SetDesiredTarget(x, y, z);
  // Within half a turn of the scene camera's yaw, so that the follow turns the short way.
  const float s = SceneCamera()->yaw;
  yaw = FiniteYaw(yaw);
  if (std::isfinite(s)) {
    if (yaw < s - kPi) yaw = NearBound(yaw, s - kPi);
    while (yaw < s - kPi) yaw += kTwoPi;
    if (yaw > s + kPi) yaw = NearBound(yaw, s + kPi);
    while (yaw > s + kPi) yaw -= kTwoPi;
  }
  g_desired.yaw = yaw;
  // Like the yaw, a pitch or distance that is not finite is refused (command 0x99 reads them as
  // float bit patterns): the desired camera keeps its own, as it does for a distance of 0.
  if (std::isfinite(pitch)) g_desired.pitch = pitch;
  if (distance > 0.0f && std::isfinite(distance)) g_desired.distance = distance;
  if (!keep) GetSceneEnvironment()->SetCamera(g_desired);
}

void Field_SetCameraTarget(float x, float y, float z, int keep) {
  Field_DropPendingState();
  SetDesiredTarget(x, y, z);
  if (!keep) GetSceneEnvironment()->SetCamera(g_desired);
}

void Field_SetCameraSpeed(float target, float yaw, float pitch, float distance) {
  if (target != 0.0f) g_speed.target = target;
  if (yaw != 0.0f) g_speed.yaw = yaw;
  if (pitch != 0.0f) g_speed.pitch = pitch;
  if (distance != 0.0f) g_speed.distance = distance;
}

void Field_SetCameraZoomRange(float min, float max) { g_zoomRange = {min, max}; }

void Field_SetCameraAxisRange(int min, int max) { g_axisRange = {(float)min * kDegree, (float)max * kDegree}; }

void Field_SetCameraAngleRange(int min, int max) { g_angleRange = {(float)min * kDegree, (float)max * kDegree}; }

void Field_SetPerspective(float fov, float zNear, float zFar, float aspect) {
  GetSceneEnvironment()->SetProjection(PROJECTION_RECORD{fov, aspect, zNear, zFar});
}

void Field_TurnCameraByDrag(int dx, int dy) {
  g_desired.yaw += (float)dx * kDegree / kDragTurnDivisor;
  g_desired.pitch += (float)dy * kDegree / kDragPitchDivisor;
}

void Field_ZoomCameraByDrag(int dy) { g_desired.distance += (float)dy * kDegree * kDragZoomFactor; }

void Field_TurnCameraByKeys(double dt, bool up, bool down, bool left, bool right) {
  if (down) g_desired.pitch = (float)(g_desired.pitch - kKeyPitchRate * dt);
  if (up) g_desired.pitch = (float)(g_desired.pitch + kKeyPitchRate * dt);
  if (right) g_desired.yaw = (float)(g_desired.yaw - kHalfPi * dt);
  if (left) g_desired.yaw = (float)(g_desired.yaw + kHalfPi * dt);
}

void Field_ZoomCameraByKeys(double dt, bool nearer, bool farther) {
  if (nearer) g_desired.distance = (float)(g_desired.distance - kZoomRate * dt);
  if (farther) g_desired.distance = (float)(g_desired.distance + kZoomRate * dt);
}

void Field_TurnCameraByStick(double dt, int lX, int lY) {
  g_desired.yaw = (float)(g_desired.yaw - kHalfPi * dt * lX / 1000.0);
  g_desired.pitch = (float)(g_desired.pitch - kKeyPitchRate * dt * lY / 1000.0);
}

void Field_FollowCamera(const D3DXVECTOR3* playerPosition) {
  CAMERA_RECORD c = *SceneCamera();
  if (playerPosition) {  // only while the player may act: a script's target holds otherwise
    g_desired.x = playerPosition->x;
    g_desired.y = playerPosition->y;
    g_desired.z = playerPosition->z;
  }
  c.x += (g_desired.x - c.x) / g_speed.target;
  c.y += (g_desired.y - c.y) / g_speed.target;
  c.z += (g_desired.z - c.z) / g_speed.target;
  c.yaw += (g_desired.yaw - c.yaw) / g_speed.yaw;
  c.pitch += (g_desired.pitch - c.pitch) / g_speed.pitch;
  c.distance += (g_desired.distance - c.distance) / g_speed.distance;
  GetSceneEnvironment()->SetCamera(c);
}
