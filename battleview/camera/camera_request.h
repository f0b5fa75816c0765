// CAMERAREQUEST: a camera fit request held by value by a command or movement motion and
// applied once: BTLCAMERASYSTEM::ApplyRequest (fitPoint, true, angleOffset) while pending.
#pragma once

#include "battleview/camera/fit_point.h"

struct CAMERAREQUEST {
  FITPOINT fitPoint;
  bool pending;        // waits to be applied
  bool enabled = true; // the battle's "include actor" flag
  // Passed on as the extra pitch of ApplyRequest (radians).
  float angleOffset = 0.0f;

  explicit CAMERAREQUEST(bool isPending = false) : pending(isPending) {}
};
