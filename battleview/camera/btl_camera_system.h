// BTLCAMERASYSTEM: the battle's view. It drives the battle scene's orbit camera and perspective
// view through ten eased bindings (yaw, pitch, distance, target x, y, z, near, far, field of
// view, aspect), knows the battle map's geometry (its centre, its angle and the two sides'
// centres and facings) and turns formation positions of either side into world positions. Turn
// phases, commands and motions either set single bindings (at once or eased) or frame a point
// or a set of units with a fit request (FITPOINT): a set of units becomes a point and a zoom by
// enclosing their bodies in spheres and taking the widest pair, and a request becomes targets
// for six bindings measured against the battle map's default view.
//
// A member of the battle scene, updated first of all battle systems (priority -10000 on
// "mainSystem") and only while the frame's first advance switch is on. Units reach it through
// bodies the battle fills in (btl_unit_body.h); whole groups through the battle's
// BTLCAMERAUNITS, which the battle installs with SetUnitSource.
#pragma once
#include <cstdint>
#include <vector>

#include "battle/btl_base_system.h"
#include "battleview/camera/btl_unit_body.h"
#include "battleview/camera/camera_param.h"
#include "battleview/camera/fit_point.h"
#include "platform/d3dx9/math.h"

// The bindings, in their update order.
enum BTLCAMERA_BINDING : int32_t {
  BTLCAMERA_YAW,
  BTLCAMERA_PITCH,
  BTLCAMERA_DISTANCE,
  BTLCAMERA_TARGET_X,
  BTLCAMERA_TARGET_Y,
  BTLCAMERA_TARGET_Z,
  BTLCAMERA_NEAR,
  BTLCAMERA_FAR,
  BTLCAMERA_FOV,
  BTLCAMERA_ASPECT,
  BTLCAMERA_BINDING_COUNT
};

// The speed every eased change starts with.
constexpr float kBattleCameraEaseFactor = 0.18f;
// The update priority: before every other battle system.
constexpr int32_t kBattleCameraPriority = -10000;

class BTLCAMERASYSTEM : public BTLBASESYSTEM {
 public:
  explicit BTLCAMERASYSTEM(BATTLEMAIN* battle);
  ~BTLCAMERASYSTEM() override;

  const char* GetClassName() const override;
  // Reads the battle's map record (its copy: angles in radians), places the sides and fits the
  // camera to all units at once.
  bool OnStart() override;
  void OnActivate() override;
  void OnDeactivate() override;
  // With the first advance switch on, every binding takes its step.
  bool OnUpdate(const FRAMETIME& t) override;

  // --- Bindings
  // While the binding eases: its target (wantTarget) or the curve's value; otherwise what the
  // camera or view was last given.
  float GetBindingValue(int32_t binding, bool wantTarget);
  // At once (animated false) or eased from the value last given; an eased change to the target
  // a running change already aims at changes nothing.
  void SetBindingTarget(int32_t binding, float value, bool animated);
  // No easing runs, or what remains is below the coarse or fine tolerance.
  bool IsSettled(int32_t binding, bool coarse);
  CAMERAPARAM* GetBinding(int32_t binding) { return m_Bindings[binding]; }

  // The speed given to eased changes (0.18); phases raise it around some fits.
  float GetEaseFactor() const { return m_EaseFactor; }
  void SetEaseFactor(float factor) { m_EaseFactor = factor; }

  // --- Map geometry
  // Formation space to world: the point turned by minus the map angle about Y and placed at
  // that side's place from the map centre.
  D3DXVECTOR3* PlayerSideToWorld(D3DXVECTOR3* out, const D3DXVECTOR3& local) const;
  D3DXVECTOR3* EnemySideToWorld(D3DXVECTOR3* out, const D3DXVECTOR3& local) const;
  float GetMapAngle() const { return m_MapAngle; }
  float GetPlayerYaw() const { return m_PlayerYaw; }
  float GetEnemyYaw() const { return m_EnemyYaw; }
  const D3DXVECTOR3& GetCentre() const { return m_Centre; }
  const D3DXVECTOR3& GetPlayerCentre() const { return m_PlayerCentre; }
  const D3DXVECTOR3& GetEnemyCentre() const { return m_EnemyCentre; }
  // The centre of a side: 0 the party's, any other the enemies'.
  const D3DXVECTOR3& GetSideCentre(int32_t side) const { return side == 0 ? m_PlayerCentre : m_EnemyCentre; }

  // --- Fit requests
  // The battle's units for group requests; null (the default) frames no units.
  void SetUnitSource(BTLCAMERAUNITS* source) { m_pUnits = source; }
  BTLCAMERAUNITS* GetUnitSource() const { return m_pUnits; }
  // Position and zoom that frame the units (null entries are skipped); the map centre at zoom
  // 1 when there are none. A scale of 0 counts as 1. The group stays as the caller made it.
  FITPOINT* MakeRequest(FITPOINT* out, const std::vector<const BTLUNITBODY*>& units, float scale);
  // The same for bodies held by value.
  FITPOINT* MakeListRequest(FITPOINT* out, const std::vector<BTLUNITBODY>& units, float scale);
  FITPOINT* MakeUnitRequest(FITPOINT* out, const BTLUNITBODY* unit, float scale);
  // Sets the targets of target x, y, z, yaw, pitch and distance; groups 1 to 3 frame the
  // participants of that group. False only for a group outside 0 to 3.
  bool ApplyRequest(const FITPOINT& request, bool animated, float extraPitch);
  bool FocusUnit(const BTLUNITBODY* unit, float scale, bool animated, float extraPitch);
  bool FocusList(const std::vector<BTLUNITBODY>& units, float scale, bool animated, float extraPitch);
  bool FocusUnits(const std::vector<const BTLUNITBODY*>& units, float scale, bool animated, float extraPitch);
  // Frames group 1 (all), 2 (players) or 3 (enemies) at zoom 1; the battle's "FocusPoint".
  bool FocusGroup(int32_t group, bool animated, float extraPitch);
  // Holds the projection where it is (stopping any easing of it) and frames all units.
  bool FitAll(bool animated);

 private:
  void UpdateBinding(int32_t binding, const FRAMETIME& t);
  D3DXVECTOR3* SideToWorld(D3DXVECTOR3* out, const D3DXVECTOR3& local, float sideDistance) const;

  // Fields, in order.
  float m_MapAngle = 0.0f;
  float m_PlayerYaw = 0.0f;
  float m_EnemyYaw = 0.0f;
  D3DXVECTOR3 m_Centre{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_PlayerCentre{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_EnemyCentre{0.0f, 0.0f, 0.0f};
  float m_EaseFactor = kBattleCameraEaseFactor;
  CAMERAYAWPARAM m_Yaw;
  CAMERAPITCHPARAM m_Pitch;
  CAMERADISTANCEPARAM m_Distance;
  CAMERATARGETPARAM m_TargetX;
  CAMERATARGETPARAM m_TargetY;
  CAMERATARGETPARAM m_TargetZ;
  CAMERANEARPARAM m_Near;
  CAMERAFARPARAM m_Far;
  CAMERAFOVPARAM m_Fov;
  CAMERAASPECTPARAM m_Aspect;
  CAMERAPARAM* m_Bindings[BTLCAMERA_BINDING_COUNT];
  BTLCAMERAUNITS* m_pUnits = nullptr;
  // The bodies of the last group request, kept between requests.
  std::vector<BTLUNITBODY> m_GroupBodies;
};
