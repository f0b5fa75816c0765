// The field camera: an orbit camera around a target point kept twice, as the desired camera
// that input and scripts change and as the scene camera of the field's SCENE_ENVIRONMENT from
// which the view is built. Each frame the scene camera moves 1/divisor of the remaining way
// toward the desired one (divisor 1 jumps). The user turns and zooms within ranges that the
// map's environment file and scripts set; the ranges take effect at the next clamp.
#pragma once
#include "field/scene_environment.h"

// Follow divisors of the four parts.
struct FIELD_CAMERA_SPEED {
  float target = 1.0f;
  float yaw = 1.0f;
  float pitch = 1.0f;
  float distance = 1.0f;
};

// A range of one camera value.
struct FIELD_CAMERA_RANGE {
  float min;
  float max;
};

// The field's camera state.
CAMERA_RECORD* Field_GetDesiredCamera();
FIELD_CAMERA_SPEED* Field_GetCameraSpeed();
FIELD_CAMERA_RANGE* Field_GetCameraZoomRange();   // distance
FIELD_CAMERA_RANGE* Field_GetCameraAxisRange();   // yaw, radians
FIELD_CAMERA_RANGE* Field_GetCameraAngleRange();  // pitch, radians

// The camera part of a field start: scene camera at the origin, yaw 0, pitch 20 degrees,
// distance 80, the desired camera copied from it, divisors 1, distance 80..80, yaw 0..2 pi,
// pitch 20..40 degrees.
void Field_ResetCamera();

// Yaw by whole turns into the yaw range, then each asked part clamped to its range. A yaw that
// is not finite becomes 0; a yaw many turns away wraps by a remainder.
void Field_ClampCamera(bool clampYaw, bool clampPitch, bool clampDistance);
// Desired target (each coordinate when finite), yaw (moved by whole turns to within pi of the
// scene camera's yaw, so that the follow turns the short way; not finite, it becomes 0), pitch
// when finite and distance when finite and above 0 (else the desired camera keeps its own);
// the scene camera jumps there unless keep is set. Drops a pending field state.
void Field_SetCamera(float x, float y, float z, float yaw, float pitch, float distance, int keep);
// Desired target only (each coordinate when finite, else the desired camera keeps its own); the
// scene camera jumps to the whole desired camera unless keep is set.
void Field_SetCameraTarget(float x, float y, float z, int keep);
// Each value that is not 0 replaces that follow divisor.
void Field_SetCameraSpeed(float target, float yaw, float pitch, float distance);
void Field_SetCameraZoomRange(float min, float max);
// Whole degrees.
void Field_SetCameraAxisRange(int min, int max);
void Field_SetCameraAngleRange(int min, int max);
// The field's projection: vertical field of view in radians, near, far, aspect.
void Field_SetPerspective(float fov, float zNear, float zFar, float aspect);

// User input on the desired camera (rates per second of the time step dt).
// Mouse drag with button 1: dx, dy pixels since the last remembered cursor position.
void Field_TurnCameraByDrag(int dx, int dy);
// Mouse drag with button 2.
void Field_ZoomCameraByDrag(int dy);
// Shift with the arrow keys.
void Field_TurnCameraByKeys(double dt, bool up, bool down, bool left, bool right);
// Page Up (or pad button 6) nearer, Page Down (or pad button 7) farther.
void Field_ZoomCameraByKeys(double dt, bool nearer, bool farther);
// Pad button 1 held with the stick at lX, lY (-1000..1000).
void Field_TurnCameraByStick(double dt, int lX, int lY);
// The camera follow of a frame: with a player position (given only while the player may act) the
// desired target becomes it; then the scene camera moves toward the desired camera by the
// divisors (the yaw difference unwrapped).
void Field_FollowCamera(const D3DXVECTOR3* playerPosition);
