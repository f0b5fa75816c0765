/*
 * Keeps projection parameters and an orbit camera, turns them into Direct3D matrices and camera
 * settings on the device holder, and supplies angle, spherical-coordinate and picking helpers. A
 * view's setters only store clamped values and raise a dirty flag; GetMatrix rebuilds through the
 * subclass's BuildMatrix, and Apply hands the result to g_D3DApplication. The camera caches its
 * eye point the same way. Shake requests pile up until the first Apply after an Update folds them
 * into one offset. Picking maps a client position to render space through a BBRenderParam and cuts
 * the resulting line with a plane.
 */
#include "scene/view.h"

#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "engine/math_util.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/bbrender_param.h"

const float g_DefaultNearFar[2] = {1.0f, 1000.0f};
const ORTHO_PARAMS g_OrthoDefaults[2] = {{1.0f, 1000.0f, 800.0f, 600.0f}, {1.0f, 1000.0f, 800.0f, 600.0f}};
const PERSPECTIVE_PARAMS g_PerspectiveDefaults = {1.0f, 1000.0f, 0.19634955f, 1.3333334f};
const CAMERA_PARAMS g_CameraDefaults = {0.0f, 0.34906587f, 300.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                        D3DXVECTOR3(0.0f, 1.0f, 0.0f)};

namespace {

bool HaveDevice() { return g_D3DApplication && g_D3DApplication->m_pDevice; }

}  // namespace

// ---------------------------------------------------------------------------------------
// VIEW_BASE

VIEW_BASE::VIEW_BASE(float* pair, const float initial[2]) : m_pParams(pair) {
  // These writes land in the subclass's parameter record; the subclass's own member initializer
  // runs afterwards and copies the same near and far over them.
  m_pParams[0] = initial[0];
  m_pParams[1] = initial[1];
  D3DXMatrixIdentity(&m_Projection);
  D3DXMatrixIdentity(&m_SavedProjection);
}

// Runs in the base destructor, so a projection kept by SaveDeviceProjection goes back to the
// device when the view dies; without a device it is not written back.
VIEW_BASE::~VIEW_BASE() { RestoreDeviceProjection(); }

void VIEW_BASE::SetParam(float* field, float v) {
  // NaN on either side compares unequal, so it counts as a change.
  if (*field != v) {
    *field = v > 0.0f ? v : 0.0f;
    m_Dirty = true;
  }
}

void VIEW_BASE::SetNearFar(const float v[2]) {
  SetParam(&m_pParams[0], v[0]);
  SetParam(&m_pParams[1], v[1]);
}

void VIEW_BASE::SetNear(float v) { SetParam(&m_pParams[0], v); }
void VIEW_BASE::SetFar(float v) { SetParam(&m_pParams[1], v); }

const D3DXMATRIX& VIEW_BASE::GetMatrix() {
  if (m_Dirty) BuildMatrix();
  return m_Projection;
}

void VIEW_BASE::Apply() {
  if (g_D3DApplication) g_D3DApplication->SetTransform(D3DTS_PROJECTION, &GetMatrix());
}

bool VIEW_BASE::SaveDeviceProjection() {
  // A second save while one is kept is refused, so the first kept projection is the one restored;
  // m_Saved stays false when GetTransform fails.
  if (m_Saved || !HaveDevice()) return false;
  m_Saved = SUCCEEDED(g_D3DApplication->GetTransform(D3DTS_PROJECTION, &m_SavedProjection));
  return m_Saved;
}

bool VIEW_BASE::RestoreDeviceProjection() {
  if (!m_Saved || !HaveDevice()) return false;
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &m_SavedProjection);
  m_Saved = false;
  return true;
}

// ---------------------------------------------------------------------------------------
// PERSPECTIVE_VIEW and ORTHO_VIEW

PERSPECTIVE_VIEW::PERSPECTIVE_VIEW() : PERSPECTIVE_VIEW(g_PerspectiveDefaults) {}

PERSPECTIVE_VIEW::PERSPECTIVE_VIEW(const PERSPECTIVE_PARAMS& params)
    : VIEW_BASE(&m_Params.zNear, &params.zNear), m_Params(params), m_Defaults(g_PerspectiveDefaults) {}

void PERSPECTIVE_VIEW::SetParams(const PERSPECTIVE_PARAMS& params) {
  // Each field goes through SetParam, so the matrix is marked dirty only when at least one value
  // differs, and a fov or aspect not above 0 becomes 0.
  SetFov(params.fov);
  SetAspect(params.aspect);
  SetNearFar(&params.zNear);
}

void PERSPECTIVE_VIEW::BuildMatrix() {
  D3DXMatrixPerspectiveFovLH(&m_Projection, m_Params.fov, m_Params.aspect, m_Params.zNear, m_Params.zFar);
  m_Dirty = false;
}

ORTHO_VIEW::ORTHO_VIEW(const ORTHO_PARAMS& params) : VIEW_BASE(&m_Params.zNear, &params.zNear), m_Params(params) {}

void ORTHO_VIEW::SetSize(const float v[2]) {
  SetParam(&m_Params.width, v[0]);
  SetParam(&m_Params.height, v[1]);
}

void ORTHO_VIEW::SetParams(const ORTHO_PARAMS& params) {
  SetSize(&params.width);
  SetNearFar(&params.zNear);
}

void ORTHO_VIEW::BuildOrthoMatrix() {
  D3DXMatrixOrthoLH(&m_Projection, m_Params.width, m_Params.height, m_Params.zNear, m_Params.zFar);
  m_Dirty = false;
}

void ORTHO_VIEW::BuildPerspectiveMatrix() {
  D3DXMatrixPerspectiveLH(&m_Projection, m_Params.width, m_Params.height, m_Params.zNear, m_Params.zFar);
  m_Dirty = false;
}

// ---------------------------------------------------------------------------------------
// CAMERA

CAMERA::CAMERA() : CAMERA(g_CameraDefaults, g_CameraDefaults) {}

CAMERA::CAMERA(const CAMERA_PARAMS& current, const CAMERA_PARAMS& defaults) : m_Defaults(defaults), m_Params(current) {
  D3DXMatrixIdentity(&m_View);
}

void CAMERA::SetParams(const float p[9]) {
  if (std::memcmp(&m_Params, p, sizeof(m_Params)) == 0) return;
  std::memcpy(&m_Params, p, sizeof(m_Params));
  m_Params.yaw = WrapFloat(m_Params.yaw, 0.0f, kTwoPi);
  m_Params.pitch = WrapFloat(m_Params.pitch, 0.0f, kTwoPi);
  // Clamping to a positive distance keeps the eye off the target, so the look-at matrix always has
  // a direction.
  if (m_Params.distance <= kMinCameraDistance) m_Params.distance = kMinCameraDistance;
  m_EyeDirty = true;
}

void CAMERA::SetYaw(float yaw) {
  if (m_Params.yaw == yaw) return;
  m_Params.yaw = WrapFloat(yaw, 0.0f, kTwoPi);
  m_EyeDirty = true;
}

void CAMERA::SetPitch(float pitch) {
  if (m_Params.pitch == pitch) return;
  m_Params.pitch = WrapFloat(pitch, 0.0f, kTwoPi);
  m_EyeDirty = true;
}

void CAMERA::SetDistance(float distance) {
  if (m_Params.distance == distance) return;
  m_Params.distance = distance <= kMinCameraDistance ? kMinCameraDistance : distance;
  m_EyeDirty = true;
}

void CAMERA::SetTarget(const D3DXVECTOR3& target) {
  if (m_Params.target.x == target.x && m_Params.target.y == target.y && m_Params.target.z == target.z) return;
  m_Params.target = target;
  m_EyeDirty = true;
}

// Up takes no part in GetEye, so the eye flag is left alone; GetViewMatrix rebuilds its matrix on
// every call and so picks up the new up vector anyway.
void CAMERA::SetUp(const D3DXVECTOR3& up) {
  if (m_Params.up.x == up.x && m_Params.up.y == up.y && m_Params.up.z == up.z) return;
  m_Params.up = up;
}

const D3DXVECTOR3& CAMERA::GetEye() {
  if (m_EyeDirty) {
    // Back along -Z by the distance, tilted up by the pitch, turned by the yaw, moved onto the
    // target (row vectors: the leftmost matrix acts first).
    D3DXMATRIX back, pitch, yaw, target, m;
    // Example: yaw 0, pitch 0, distance 300, target (10, 0, 0) gives the eye (10, 0, -300); a
    // positive pitch raises the eye to y = 300 sin(pitch), and the yaw turn about Y leaves that y
    // unchanged.
    D3DXMatrixTranslation(&back, 0.0f, 0.0f, -m_Params.distance);
    D3DXMatrixRotationX(&pitch, m_Params.pitch);
    D3DXMatrixRotationY(&yaw, m_Params.yaw);
    D3DXMatrixTranslation(&target, m_Params.target.x, m_Params.target.y, m_Params.target.z);
    D3DXMatrixMultiply(&m, &back, &pitch);
    D3DXMatrixMultiply(&m, &m, &yaw);
    D3DXMatrixMultiply(&m, &m, &target);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&m_Eye, &origin, &m);
    m_EyeDirty = false;
  }
  return m_Eye;
}

const D3DXMATRIX& CAMERA::GetViewMatrix() {
  const D3DXVECTOR3 eye = GetEye();
  D3DXMatrixLookAtLH(&m_View, &eye, &m_Params.target, &m_Params.up);
  return m_View;
}

bool CAMERA::Shake(const D3DXVECTOR3& point, float strength) {
  // Points queue until ComputeShake; only the largest strength asked for since then survives, and
  // the call always returns true.
  m_ShakePoints.push_back(point);
  if (strength > m_ShakeStrength) m_ShakeStrength = strength;
  return true;
}

bool CAMERA::Update(double, uint32_t) {
  // Apply compares this counter with m_AppliedUpdate, so shake is recomputed at most once per
  // update, however often Apply runs.
  ++m_UpdateCount;
  return true;
}

void CAMERA::ComputeShake() {
  m_AppliedUpdate = m_UpdateCount;
  // With no pending points the offset returns to zero, so one shake lasts from one update's Apply
  // until the next update's.
  if (m_ShakePoints.empty()) {
    m_ShakeOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else {
    BBControl_Body* manager = BBControl_Body::Instance();
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 origin;
    manager->ClientToRender(&origin, &zero);
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (const D3DXVECTOR3& p : m_ShakePoints) {
      D3DXVECTOR3 q;
      manager->ClientToRender(&q, &p);
      D3DXVECTOR3 s;
      VectorToSpherical(q - origin, s);
      sum += s;
    }
    // The pitch is averaged; the yaws stay summed.
    sum.y /= static_cast<float>(m_ShakePoints.size());
    // The summed lengths are replaced by the largest strength. Example: one point lying along +X
    // from the render origin, strength 5: the sum is (0, 0, a), the pitch stays 0, z becomes 5,
    // and the offset is (5, 0, 0).
    sum.z = m_ShakeStrength;
    SphericalToVector(sum, m_ShakeOffset);
    m_ShakePoints.clear();
  }
  m_ShakeStrength = 0.0f;
}

void CAMERA::Apply() {
  if (m_UpdateCount != m_AppliedUpdate) ComputeShake();
  if (!g_D3DApplication) return;
  // The same offset moves eye and target, so the camera shifts without turning.
  const D3DXVECTOR3 eye = GetEye() + m_ShakeOffset;
  const D3DXVECTOR3 target = m_Params.target + m_ShakeOffset;
  g_D3DApplication->SetCamera(&eye, &target, &m_Params.up);
}

// ---------------------------------------------------------------------------------------
// VEC2_TRANSITION

VEC2_TRANSITION::VEC2_TRANSITION() : from(0.0f, 0.0f), to(0.0f, 0.0f), time(0.0) {}
VEC2_TRANSITION::VEC2_TRANSITION(const D3DXVECTOR2& to_, double time_)
    : from(GetNaN(), GetNaN()), to(to_), time(time_) {}
VEC2_TRANSITION::VEC2_TRANSITION(const D3DXVECTOR2& from_, const D3DXVECTOR2& to_, double time_)
    : from(from_), to(to_), time(time_) {}

// ---------------------------------------------------------------------------------------
// Angles and spherical coordinates

float GetYaw(const D3DXVECTOR3& v) {
  return WrapFloat(static_cast<float>(std::atan2(static_cast<double>(v.z), static_cast<double>(v.x))), 0.0f, kTwoPi);
}

float GetHorizontalLength(const D3DXVECTOR3& v) {
  return static_cast<float>(std::hypot(static_cast<double>(v.z), static_cast<double>(v.x)));
}

float GetPitch(const D3DXVECTOR3& v) {
  const double h = GetHorizontalLength(v);
  return WrapFloat(static_cast<float>(std::atan2(static_cast<double>(v.y), h)), -kPi, kPi);
}

D3DXVECTOR3& VectorToSpherical(const D3DXVECTOR3& v, D3DXVECTOR3& out) {
  // Ten times the float epsilon: closer to the vertical the yaw means nothing.
  constexpr float kVertical = 1.1920929e-6f;
  // Example: (0, -5, 0) gives (0, -pi/2, 5); the length slot holds |y| here, which
  // SphericalToVector's vertical branches read back as the height.
  if (std::fabs(v.x) < kVertical && std::fabs(v.z) < kVertical)
    out = D3DXVECTOR3(0.0f, v.y > 0.0f ? kHalfPi : -kHalfPi, std::fabs(v.y));
  else
    out = D3DXVECTOR3(GetYaw(v), GetPitch(v), GetHorizontalLength(v));
  return out;
}

D3DXVECTOR3 VectorToSpherical(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  return VectorToSpherical(v, out);
}

float* VectorToSpherical4(const D3DXVECTOR3& v, float out[4]) {
  D3DXVECTOR3 s;
  VectorToSpherical(v, s);
  out[0] = s.x;
  out[1] = s.y;
  out[2] = s.z;
  out[3] = v.y;
  return out;
}

D3DXVECTOR4 VectorToSpherical4(const D3DXVECTOR3& v) {
  float f[4];
  VectorToSpherical4(v, f);
  return D3DXVECTOR4(f[0], f[1], f[2], f[3]);
}

D3DXVECTOR3& SphericalToVector(const D3DXVECTOR3& s, D3DXVECTOR3& out) {
  const float yaw = WrapFloat(s.x, 0.0f, kTwoPi);
  const float pitch = WrapFloat(s.y, -kPi, kPi);
  const float h = s.z;
  // Exact comparison: only a pitch of exactly plus or minus kHalfPi, as VectorToSpherical writes
  // for vertical vectors, takes these branches.
  if (pitch == kHalfPi) {
    out = D3DXVECTOR3(0.0f, h, 0.0f);
  } else if (pitch == -kHalfPi) {
    out = D3DXVECTOR3(0.0f, -h, 0.0f);
  } else {
    const float cy = static_cast<float>(std::cos(static_cast<double>(yaw)));
    const float sy = static_cast<float>(std::sin(static_cast<double>(yaw)));
    const float sp = static_cast<float>(std::sin(static_cast<double>(pitch)));
    const float cp = static_cast<float>(std::cos(static_cast<double>(pitch)));
    // y is h times tan(pitch), written as sin over cos; example: (0, 0.927, 3) gives about (3, 4,
    // 0), reversing VectorToSpherical of (3, 4, 0).
    out = D3DXVECTOR3(cy * h, sp * (h / cp), sy * h);
  }
  return out;
}

D3DXVECTOR3 SphericalToVector(const D3DXVECTOR3& s) {
  D3DXVECTOR3 out;
  return SphericalToVector(s, out);
}

float AngleDifference(float a, float b) {
  float a1 = WrapFloat(a, 0.0f, kTwoPi);
  const float b1 = WrapFloat(b, 0.0f, kTwoPi);
  // Adding 2pi puts a1 - b1 in [0, 2pi) before the final wrap; example: a = 0.1, b = 6.2 gives
  // 6.3832 - 6.2, about 0.183, and a = 6.2, b = 0.1 gives 6.1, wrapped to about -0.183.
  if (a1 < b1) a1 += kTwoPi;
  return WrapFloat(a1 - b1, -kPi, kPi);
}

// ---------------------------------------------------------------------------------------
// Picking

bool PickPlanePoint(D3DXVECTOR3& out, const D3DXVECTOR2& screen, const D3DXPLANE& plane, BBRenderParam* params) {
  BBRenderParam local;
  if (!params) {
    local.Capture();
    params = &local;
  }
  // Depth 0 and 1 are the near and far ends of the sight line under the client position; both go
  // to render space, and the line through them is cut with the plane.
  const D3DXVECTOR3 nearPoint(screen.x, screen.y, 0.0f), farPoint(screen.x, screen.y, 1.0f);
  D3DXVECTOR3 a, b;
  params->ClientToRender(&a, &nearPoint);
  params->ClientToRender(&b, &farPoint);
  if (!D3DXPlaneIntersectLine(&out, &plane, &a, &b)) {
    out = D3DXVECTOR3(GetNaN(), GetNaN(), GetNaN());
    return false;
  }
  return true;
}

bool PickGroundPoint(D3DXVECTOR3& out, const D3DXVECTOR2& screen, float height, BBRenderParam* params) {
  // Function-local statics shared by every caller: the plane is rebuilt only when the height
  // differs from the last one, and the NaN start makes the first call always build it.
  static D3DXPLANE plane(0.0f, 0.0f, 0.0f, 0.0f);
  static float planeHeight = GetNaN();
  if (planeHeight != height) {
    const D3DXVECTOR3 p0(0.0f, height, 0.0f), p1(10.0f, height, 0.0f), p2(0.0f, height, 10.0f);
    D3DXPlaneFromPoints(&plane, &p0, &p1, &p2);
    planeHeight = height;
  }
  return PickPlanePoint(out, screen, plane, params);
}
