/*
 * Keeps ten camera and view parameters as eased bindings, reached through m_Bindings in the order
 * of the binding enum. OnStart reads the map record to place the map centre and the two side
 * centres, then frames all units at once. OnUpdate steps each easing binding only while the
 * frame's first advance switch is on. SetBindingTarget starts an easing from the value last set,
 * UpdateBinding steps the curve and writes its value back, and IsSettled decides when a change
 * counts as finished.
 */
#include "battleview/camera/btl_camera_system.h"

#include <cmath>

#include "battle/battle_main.h"
#include "engine/math_util.h"
#include "scene/view.h"

BTLCAMERASYSTEM::BTLCAMERASYSTEM(BATTLEMAIN* battle)
    : BTLBASESYSTEM(battle),
      m_Yaw(battle),
      m_Pitch(battle),
      m_Distance(battle),
      m_TargetX(battle, 0),
      m_TargetY(battle, 1),
      m_TargetZ(battle, 2),
      m_Near(battle),
      m_Far(battle),
      m_Fov(battle),
      m_Aspect(battle),
      m_Bindings{&m_Yaw, &m_Pitch, &m_Distance, &m_TargetX, &m_TargetY, &m_TargetZ, &m_Near, &m_Far, &m_Fov, &m_Aspect} {}

BTLCAMERASYSTEM::~BTLCAMERASYSTEM() = default;

const char* BTLCAMERASYSTEM::GetClassName() const { return "BTLCAMERASYSTEM"; }

bool BTLCAMERASYSTEM::OnStart() {
  if (!BTLBASESYSTEM::OnStart()) return false;
  const BtMap& map = GetBattle()->GetMapInfo();
  const float a = map.angle;  // radians in the battle's copy
  const D3DXVECTOR3 c(map.cameraTarget[0], map.cameraTarget[1], map.cameraTarget[2]);
  m_MapAngle = a;
  m_Centre = c;
  // Each side centre lies level with the map centre, at that side's eye distance in the direction
  // of minus the map angle. The side yaws below then face back toward the centre.
  m_PlayerCentre = c + SphericalToVector(D3DXVECTOR3(-a, 0.0f, map.firstEyeDistance));
  m_EnemyCentre = c + SphericalToVector(D3DXVECTOR3(-a, 0.0f, map.secondEyeDistance));
  m_PlayerYaw = GetYaw(c - m_PlayerCentre);
  m_EnemyYaw = GetYaw(c - m_EnemyCentre);
  // It is not animated, so the battle opens already framed on all units rather than easing in from
  // the camera's earlier state.
  FitAll(false);
  return true;
}

void BTLCAMERASYSTEM::OnActivate() { GetBattle()->ConnectUpdate(this, kBattleCameraPriority); }
void BTLCAMERASYSTEM::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool BTLCAMERASYSTEM::OnUpdate(const FRAMETIME& t) {
  // The first advance switch also moves the scene's camera.
  if (t.advance[0])
    for (int32_t b = 0; b < BTLCAMERA_BINDING_COUNT; ++b) UpdateBinding(b, t);
  return true;
}

float BTLCAMERASYSTEM::GetBindingValue(int32_t binding, bool wantTarget) {
  CAMERAPARAM* p = m_Bindings[binding];
  if (p->Curve().IsAnyActive()) return wantTarget ? p->GetTarget() : p->Curve().GetValue();
  return p->GetSet();
}

void BTLCAMERASYSTEM::SetBindingTarget(int32_t binding, float value, bool animated) {
  CAMERAPARAM* p = m_Bindings[binding];
  VALUE_CURVE& curve = p->Curve();
  if (!animated) {
    // A direct set drops any running easing, so a later update cannot overwrite the value just
    // written.
    curve.ClearModifiers();
    p->SetTarget(value);
    p->Set(value);
    return;
  }
  // Aiming a running change again at the same target is ignored, so the easing keeps its progress
  // instead of restarting.
  if (curve.IsAnyActive() && p->GetTarget() == value) return;
  p->SetTarget(value);
  const float start = p->GetSet();
  // An angle turns the short way.
  const float delta = p->Normalise(value - start);
  curve.SetBase(start);
  curve.AddModifier(new EASEDVALUE(delta, m_EaseFactor));
}

bool BTLCAMERASYSTEM::IsSettled(int32_t binding, bool coarse) {
  CAMERAPARAM* p = m_Bindings[binding];
  if (!p->Curve().IsAnyActive()) return true;
  return p->Tolerance(coarse) > std::fabs(p->Remaining());
}

void BTLCAMERASYSTEM::UpdateBinding(int32_t binding, const FRAMETIME& t) {
  CAMERAPARAM* p = m_Bindings[binding];
  VALUE_CURVE& curve = p->Curve();
  if (!curve.IsAnyActive()) return;
  curve.Update(t);
  // Close enough: end the change exactly on the target.
  if (IsSettled(binding, false)) curve.SetBase(p->GetTarget());
  p->Set(curve.GetValue());
}

D3DXVECTOR3* BTLCAMERASYSTEM::SideToWorld(D3DXVECTOR3* out, const D3DXVECTOR3& local, float sideDistance) const {
  D3DXVECTOR3 s = VectorToSpherical(local);
  s.x -= m_MapAngle;
  const D3DXVECTOR3 v = SphericalToVector(s);
  *out = v + SphericalToVector(D3DXVECTOR3(-m_MapAngle, 0.0f, sideDistance)) + m_Centre;
  return out;
}

D3DXVECTOR3* BTLCAMERASYSTEM::PlayerSideToWorld(D3DXVECTOR3* out, const D3DXVECTOR3& local) const {
  return SideToWorld(out, local, GetBattle()->GetMapInfo().firstEyeDistance);
}

D3DXVECTOR3* BTLCAMERASYSTEM::EnemySideToWorld(D3DXVECTOR3* out, const D3DXVECTOR3& local) const {
  return SideToWorld(out, local, GetBattle()->GetMapInfo().secondEyeDistance);
}
