// The battle camera's fit requests: framing a point, a set of units or a group.
#include <cmath>
#include <initializer_list>

#include "battle/battle_main.h"
#include "battleview/camera/btl_camera_system.h"
#include "scene/view.h"

namespace {

// The zoom of one unit and of several: numerator / sqrt(1.5 sqrt(spread)).
constexpr float kSingleZoomNumerator = 3.0f;
constexpr float kMultiZoomNumerator = 3.0f;
constexpr float kSpreadFactor = 1.5f;
constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 5.5f;
// The reference eye stands at this part of the map's default distance.
constexpr float kReferenceEyeFactor = 0.5f;
// The smallest normal float.
constexpr float kSmallestNormal = 1.1754944e-38f;

struct Sphere {
  D3DXVECTOR3 centre;
  float radius;
};

}  // namespace

FITPOINT* BTLCAMERASYSTEM::MakeRequest(FITPOINT* out, const std::vector<const BTLUNITBODY*>& units, float scale) {
  const D3DXVECTOR3 mapTarget = m_Centre;
  const float aspect = GetBattle()->GetView().GetParams().aspect;
  // Each body becomes a sphere around its middle, as wide as its height or its width seen
  // through the view's aspect, whichever is larger (the height on a tie).
  Sphere first{};
  size_t count = 0;
  float spread = 0.0f;
  D3DXVECTOR3 best = mapTarget;
  float numerator = kSingleZoomNumerator;
  // Pairs are visited in order: i before j. The spheres are made on the way, so nothing is
  // allocated.
  auto sphereOf = [aspect](const BTLUNITBODY& u) {
    const float w = u.size.x / aspect;
    const float r = u.size.y >= w ? u.size.y : w;
    return Sphere{u.position + D3DXVECTOR3(0.0f, u.heightOffset + u.size.y / 2.0f, 0.0f), r / 2.0f};
  };
  for (size_t i = 0; i < units.size(); ++i) {
    if (!units[i]) continue;
    const Sphere a = sphereOf(*units[i]);
    if (count++ == 0) first = a;
    for (size_t j = i + 1; j < units.size(); ++j) {
      if (!units[j]) continue;
      const Sphere b = sphereOf(*units[j]);
      const D3DXVECTOR3 between = a.centre - b.centre;
      const float d = D3DXVec3Length(&between) + a.radius + b.radius;
      const D3DXVECTOR3 m = (a.centre + b.centre) / 2.0f;
      if (d > spread) {
        spread = d;
        best = m;
      } else if (d == spread) {
        best = (best + m) / 2.0f;
      }
    }
  }
  if (count == 0) {
    out->position = mapTarget;
    out->zoom = 1.0f;
    return out;
  }
  if (count == 1) {
    out->position = first.centre;
    spread = 2.0f * first.radius;
  } else {
    out->position = best;
    numerator = kMultiZoomNumerator;
  }
  float s = std::sqrt(kSpreadFactor * std::sqrt(spread));
  if (s <= kSmallestNormal) s = kSmallestNormal;
  const float f = scale == 0.0f ? 1.0f : scale;
  float zoom = numerator / s * f;
  if (!(zoom > kMinZoom)) zoom = kMinZoom;  // a NaN too
  if (zoom >= kMaxZoom) zoom = kMaxZoom;
  out->zoom = zoom;
  return out;
}

FITPOINT* BTLCAMERASYSTEM::MakeListRequest(FITPOINT* out, const std::vector<BTLUNITBODY>& units, float scale) {
  std::vector<const BTLUNITBODY*> pointers;
  pointers.reserve(units.size());
  for (const BTLUNITBODY& u : units) pointers.push_back(&u);
  return MakeRequest(out, pointers, scale);
}

FITPOINT* BTLCAMERASYSTEM::MakeUnitRequest(FITPOINT* out, const BTLUNITBODY* unit, float scale) {
  return MakeRequest(out, std::vector<const BTLUNITBODY*>{unit}, scale);
}

bool BTLCAMERASYSTEM::ApplyRequest(const FITPOINT& request, bool animated, float extraPitch) {
  if (request.group != FITPOINT_POINT) {
    uint32_t mask;
    switch (request.group) {
      case FITPOINT_ALL: mask = BTLCAMERA_MASK_ALL; break;
      case FITPOINT_PLAYERS: mask = BTLCAMERA_MASK_PLAYERS; break;
      case FITPOINT_ENEMIES: mask = BTLCAMERA_MASK_ENEMIES; break;
      default: return false;
    }
    m_GroupBodies.clear();
    if (m_pUnits) m_pUnits->CollectBodies(mask, m_GroupBodies);
    FITPOINT point;
    MakeListRequest(&point, m_GroupBodies, 1.0f);
    return ApplyRequest(point, animated, extraPitch);
  }
  const BtMap& map = GetBattle()->GetMapInfo();
  const float a = m_MapAngle;
  const float y0 = map.cameraYaw;    // radians in the battle's copy
  const float p0 = map.cameraPitch;  // radians in the battle's copy
  const float dist = map.cameraDistance;
  // The point relative to the map centre, turned by +a about Y.
  D3DXVECTOR3 s = VectorToSpherical(request.position - m_Centre);
  s.x += a;
  const D3DXVECTOR3 p = SphericalToVector(s);
  // The default view's eye at half its distance, seen from the point.
  const D3DXVECTOR3 e = SphericalToVector(D3DXVECTOR3(y0, p0, dist * kReferenceEyeFactor));
  const D3DXVECTOR3 q = VectorToSpherical(e - p);
  // The default yaw reflected about the direction toward the point, turned by the map angle.
  const float yaw = y0 - AngleDifference(q.x, y0) + a;
  const float pitch = q.y + extraPitch;
  const float distance = dist / request.zoom;
  SetBindingTarget(BTLCAMERA_TARGET_X, request.position.x, animated);
  SetBindingTarget(BTLCAMERA_TARGET_Y, request.position.y, animated);
  SetBindingTarget(BTLCAMERA_TARGET_Z, request.position.z, animated);
  SetBindingTarget(BTLCAMERA_YAW, yaw, animated);
  SetBindingTarget(BTLCAMERA_PITCH, pitch, animated);
  SetBindingTarget(BTLCAMERA_DISTANCE, distance, animated);
  return true;
}

bool BTLCAMERASYSTEM::FocusUnit(const BTLUNITBODY* unit, float scale, bool animated, float extraPitch) {
  FITPOINT point;
  MakeUnitRequest(&point, unit, scale);
  return ApplyRequest(point, animated, extraPitch);
}

bool BTLCAMERASYSTEM::FocusList(const std::vector<BTLUNITBODY>& units, float scale, bool animated, float extraPitch) {
  FITPOINT point;
  MakeListRequest(&point, units, scale);
  return ApplyRequest(point, animated, extraPitch);
}

bool BTLCAMERASYSTEM::FocusUnits(const std::vector<const BTLUNITBODY*>& units, float scale, bool animated,
                                 float extraPitch) {
  FITPOINT point;
  MakeRequest(&point, units, scale);
  return ApplyRequest(point, animated, extraPitch);
}

bool BTLCAMERASYSTEM::FocusGroup(int32_t group, bool animated, float extraPitch) {
  return ApplyRequest(FITPOINT(group, 1.0f), animated, extraPitch);
}

bool BTLCAMERASYSTEM::FitAll(bool animated) {
  for (int32_t b : {BTLCAMERA_NEAR, BTLCAMERA_FAR, BTLCAMERA_FOV, BTLCAMERA_ASPECT})
    SetBindingTarget(b, m_Bindings[b]->GetCurrent(), animated);
  return ApplyRequest(FITPOINT(FITPOINT_ALL, 1.0f), animated, 0.0f);
}
