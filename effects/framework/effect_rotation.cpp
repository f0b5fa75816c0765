#include "effects/framework/effect_rotation.h"

#include <cmath>

#include "effects/framework/d3dx_info.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTiny = 0.000001f;

}  // namespace

void AxisAngleBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVec3Cross(axis, &a, &b);
  const float length = D3DXVec3Length(axis);
  if (length >= kTiny) {
    // Rounding can leave the sine of two unit vectors a hair above 1.
    *angle = std::asin(std::fmin(length, 1.0f));
  } else {
    const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    D3DXVec3Cross(axis, &a, &y);
    if (D3DXVec3Length(axis) < kTiny) D3DXVec3Cross(axis, &a, &z);
    *angle = 0.0f;
  }
  if (D3DXVec3Dot(&a, &b) < 0.0f) *angle = kPi - *angle;
}

void RotationBetween(D3DXMATRIX* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 axis;
  float angle;
  AxisAngleBetween(&axis, &angle, a, b);
  D3DXMatrixRotationAxis(out, &axis, angle);
}

void QuaternionBetween(D3DXQUATERNION* out, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 axis;
  float angle;
  AxisAngleBetween(&axis, &angle, a, b);
  D3DXQuaternionRotationAxis(out, &axis, angle);
}

HRESULT FrameFromDirection(D3DXVECTOR3* outDirection, D3DXVECTOR3* outUp, const D3DXVECTOR3& direction,
                           const D3DXVECTOR3& up) {
  const float length = D3DXVec3Length(&direction);
  if (!(length >= kTiny)) return E_INVALIDARG;
  const D3DXVECTOR3 d = direction / length;
  D3DXVECTOR3 u = up - d * D3DXVec3Dot(&up, &d);
  if (D3DXVec3Length(&u) < kTiny) {
    u = D3DXVECTOR3(0.0f, 1.0f, 0.0f) - d * d.y;
    if (D3DXVec3Length(&u) < kTiny) u = D3DXVECTOR3(0.0f, 0.0f, 1.0f) - d * d.z;
  }
  *outDirection = d;
  D3DXVec3Normalize(outUp, &u);
  return S_OK;
}

HRESULT RotationBetweenFrames(D3DXMATRIX* out, const D3DXVECTOR3& directionA, const D3DXVECTOR3& upA,
                              const D3DXVECTOR3& directionB, const D3DXVECTOR3& upB) {
  D3DXVECTOR3 da, ua, db, ub;
  if (FAILED(FrameFromDirection(&da, &ua, directionA, upA)) || FAILED(FrameFromDirection(&db, &ub, directionB, upB)))
    return E_INVALIDARG;
  D3DXMATRIX turn;
  RotationBetween(&turn, da, db);
  // The turned up vector is square to the new direction, as is b's: what is left is a turn
  // about that direction.
  D3DXVECTOR3 turnedUp;
  D3DXVec3TransformNormal(&turnedUp, &ua, &turn);
  D3DXVec3Normalize(&turnedUp, &turnedUp);
  // The spin about the new direction: the axis across the two up vectors is that direction
  // (or its opposite); parallel up vectors turn by 0 or by half a turn about it.
  D3DXVECTOR3 axis;
  float angle;
  AxisAngleBetween(&axis, &angle, turnedUp, ub);
  D3DXVECTOR3 crossed;
  D3DXVec3Cross(&crossed, &turnedUp, &ub);
  if (D3DXVec3Length(&crossed) < kTiny) axis = db;
  D3DXMATRIX spin;
  D3DXMatrixRotationAxis(&spin, &axis, angle);
  D3DXMatrixMultiply(out, &turn, &spin);
  return S_OK;
}

float ClipW(const D3DXVECTOR3& point) {
  D3DXVECTOR4 c;
  D3DXVec3Transform(&c, &point, &CD3DXInfo::Instance()->GetViewProjection());
  return c.w;
}

float InverseClipW(const D3DXVECTOR3& point) { return 1.0f / ClipW(point); }
