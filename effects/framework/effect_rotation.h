// Rotations between directions and frames, for the oriented sprites and the mesh effect tasks,
// and the clip-space depth of a point under the frame's snapshot (CD3DXInfo).
#pragma once
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

// The axis and angle that turn the unit vector a onto the unit vector b. Parallel vectors take
// an axis across a (a x Y, or a x Z when a lies on Y) and angle 0, or pi when they point apart.
void AxisAngleBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The same rotation as a matrix and as a quaternion.
void RotationBetween(D3DXMATRIX* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
void QuaternionBetween(D3DXQUATERNION* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// A normalised direction and the up vector made square to it (Y, then Z, when the given up lies
// along the direction). E_INVALIDARG for a direction shorter than 0.000001.
HRESULT FrameFromDirection(D3DXVECTOR3* outDirection, D3DXVECTOR3* outUp, const D3DXVECTOR3& direction,
                           const D3DXVECTOR3& up);
// The rotation that takes frame a onto frame b: the direction first, then the up vector about
// the new direction. E_INVALIDARG when a direction is too short.
HRESULT RotationBetweenFrames(D3DXMATRIX* out, const D3DXVECTOR3& directionA, const D3DXVECTOR3& upA,
                              const D3DXVECTOR3& directionB, const D3DXVECTOR3& upB);
// The w of the point under the snapshot's view x projection, and its inverse.
float ClipW(const D3DXVECTOR3& point);
float InverseClipW(const D3DXVECTOR3& point);
