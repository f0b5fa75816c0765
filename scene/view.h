// Views, projections and cameras of the 3D scenes. A view keeps its projection parameters,
// builds the matrix only after a setter changed one, hands it to the device holder and can keep
// the device's projection to put it back later. The orbit camera turns yaw, pitch and distance
// around a target into an eye point, adds a shake offset and sets the device's camera. Beside
// them: angle and spherical-coordinate functions (the third spherical component is the length
// in the XZ plane, so a vector's y is h x tan(pitch)), picking a point on a plane under a
// client position, and the default records.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/math.h"

class BBRenderParam;

// Angles are radians in floats.
constexpr float kTwoPi = 6.2831855f;  // 0x40C90FDB
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// The smallest camera distance, 2^-14.
constexpr float kMinCameraDistance = 6.1035156e-5f;

struct PERSPECTIVE_PARAMS {
  float zNear, zFar, fov, aspect;  // fov: the vertical field of view
};

struct ORTHO_PARAMS {
  float zNear, zFar, width, height;
};

// {yaw, pitch, distance, target x, y, z, up x, y, z}.
struct CAMERA_PARAMS {
  float yaw, pitch, distance;
  D3DXVECTOR3 target;
  D3DXVECTOR3 up;
};
static_assert(sizeof(CAMERA_PARAMS) == 9 * sizeof(float));

// The defaults, fixed for the whole run.
extern const float g_DefaultNearFar[2];                  // 1, 1000
extern const ORTHO_PARAMS g_OrthoDefaults[2];            // 1, 1000, 800 x 600
extern const PERSPECTIVE_PARAMS g_PerspectiveDefaults;   // 1, 1000, pi/16, 4/3
extern const CAMERA_PARAMS g_CameraDefaults;             // yaw 0, pitch 20 degrees, 300, (0,0,0), up +Y

class VIEW_BASE {
 public:
  // pair: the {near, far} pair at the head of the subclass's parameter record.
  VIEW_BASE(float* pair, const float initial[2]);
  // Puts a saved device projection back.
  virtual ~VIEW_BASE();
  VIEW_BASE(const VIEW_BASE&) = delete;
  VIEW_BASE& operator=(const VIEW_BASE&) = delete;

  // A value not greater than 0 is stored as 0; only a change marks the matrix dirty.
  void SetNearFar(const float v[2]);
  void SetNear(float v);
  void SetFar(float v);
  float GetNear() const { return m_pParams[0]; }
  float GetFar() const { return m_pParams[1]; }
  bool IsDirty() const { return m_Dirty; }
  const D3DXMATRIX& GetMatrix();
  // The projection onto the device holder.
  void Apply();
  // Keeps the device's projection; false when one is kept already, without a device, or when
  // it cannot be read.
  bool SaveDeviceProjection();
  // Puts the kept projection back; false when none is kept or there is no device.
  bool RestoreDeviceProjection();
  bool HasSavedProjection() const { return m_Saved; }
  const D3DXMATRIX& GetSavedProjection() const { return m_SavedProjection; }

 protected:
  virtual void BuildMatrix() = 0;
  // The rule of every parameter setter.
  void SetParam(float* field, float v);

  float* m_pParams;
  bool m_Dirty = true;
  D3DXMATRIX m_Projection;
  bool m_Saved = false;
  D3DXMATRIX m_SavedProjection;
};

class PERSPECTIVE_VIEW : public VIEW_BASE {
 public:
  PERSPECTIVE_VIEW();
  explicit PERSPECTIVE_VIEW(const PERSPECTIVE_PARAMS& params);

  void SetFov(float fov) { SetParam(&m_Params.fov, fov); }
  void SetAspect(float aspect) { SetParam(&m_Params.aspect, aspect); }
  // Fov, aspect, then near and far.
  void SetParams(const PERSPECTIVE_PARAMS& params);
  void SetDefaults(const PERSPECTIVE_PARAMS& params) { m_Defaults = params; }
  const PERSPECTIVE_PARAMS& GetParams() const { return m_Params; }
  const PERSPECTIVE_PARAMS& GetDefaults() const { return m_Defaults; }

 protected:
  void BuildMatrix() override;

  PERSPECTIVE_PARAMS m_Params;
  PERSPECTIVE_PARAMS m_Defaults;
};

// An orthographic view's parameters; the game never makes one. A subclass picks its matrix with
// one of the two builders.
class ORTHO_VIEW : public VIEW_BASE {
 public:
  explicit ORTHO_VIEW(const ORTHO_PARAMS& params);

  // Width and height, each by the near rule.
  void SetSize(const float v[2]);
  void SetParams(const ORTHO_PARAMS& params);
  const ORTHO_PARAMS& GetParams() const { return m_Params; }

 protected:
  void BuildOrthoMatrix();
  void BuildPerspectiveMatrix();

  ORTHO_PARAMS m_Params;
};

class CAMERA {
 public:
  CAMERA();
  CAMERA(const CAMERA_PARAMS& current, const CAMERA_PARAMS& defaults);
  virtual ~CAMERA() = default;
  CAMERA(const CAMERA&) = delete;
  CAMERA& operator=(const CAMERA&) = delete;

  // Shake offset (when an update came since the last one), then the device's camera.
  virtual void Apply();
  // Counts one update of the owner; the step is not read.
  virtual bool Update(double step, uint32_t flags);

  // Nine floats: changed only when they differ byte for byte.
  void SetParams(const float p[9]);
  void SetYaw(float yaw);
  void SetPitch(float pitch);
  void SetDistance(float distance);
  void SetTarget(const D3DXVECTOR3& target);
  void SetUp(const D3DXVECTOR3& up);
  const CAMERA_PARAMS& GetParams() const { return m_Params; }
  const CAMERA_PARAMS& GetDefaults() const { return m_Defaults; }
  const D3DXVECTOR3& GetEye();
  const D3DXMATRIX& GetViewMatrix();
  // Asks for a shake around point (client space) of at most the largest strength asked for.
  bool Shake(const D3DXVECTOR3& point, float strength);
  const D3DXVECTOR3& GetShakeOffset() const { return m_ShakeOffset; }
  float GetShakeStrength() const { return m_ShakeStrength; }
  size_t GetShakeCount() const { return m_ShakePoints.size(); }
  bool IsEyeDirty() const { return m_EyeDirty; }

 protected:
  void ComputeShake();

  CAMERA_PARAMS m_Defaults;
  CAMERA_PARAMS m_Params;
  bool m_EyeDirty = true;
  D3DXVECTOR3 m_Eye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXMATRIX m_View;
  uint32_t m_AppliedUpdate = 0;
  uint32_t m_UpdateCount = 0;
  std::vector<D3DXVECTOR3> m_ShakePoints;
  D3DXVECTOR3 m_ShakeOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  float m_ShakeStrength = 0.0f;
};

// A 2D move from one point to another over a time; a from of (NaN, NaN) starts at the current
// value.
struct VEC2_TRANSITION {
  D3DXVECTOR2 from;
  D3DXVECTOR2 to;
  double time;

  VEC2_TRANSITION();
  VEC2_TRANSITION(const D3DXVECTOR2& to_, double time_);
  VEC2_TRANSITION(const D3DXVECTOR2& from_, const D3DXVECTOR2& to_, double time_);
};

// atan2(z, x) in [0, 2pi).
float GetYaw(const D3DXVECTOR3& v);
// hypot(z, x).
float GetHorizontalLength(const D3DXVECTOR3& v);
// atan2(y, horizontal length) in [-pi, pi).
float GetPitch(const D3DXVECTOR3& v);
// (yaw, pitch, horizontal length); straight up or down: (0, +-pi/2, |y|).
D3DXVECTOR3& VectorToSpherical(const D3DXVECTOR3& v, D3DXVECTOR3& out);
D3DXVECTOR3 VectorToSpherical(const D3DXVECTOR3& v);
// The three values, then y.
float* VectorToSpherical4(const D3DXVECTOR3& v, float out[4]);
D3DXVECTOR4 VectorToSpherical4(const D3DXVECTOR3& v);
D3DXVECTOR3& SphericalToVector(const D3DXVECTOR3& s, D3DXVECTOR3& out);
D3DXVECTOR3 SphericalToVector(const D3DXVECTOR3& s);
// a - b in [-pi, pi).
float AngleDifference(float a, float b);
// The point of the plane under a client position (params null: the device's present state);
// false and NaN when the line of sight does not meet the plane.
bool PickPlanePoint(D3DXVECTOR3& out, const D3DXVECTOR2& screen, const D3DXPLANE& plane, BBRenderParam* params);
// The same for the horizontal plane y = height.
bool PickGroundPoint(D3DXVECTOR3& out, const D3DXVECTOR2& screen, float height, BBRenderParam* params);
