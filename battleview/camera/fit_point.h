// FITPOINT: a camera fit request of the battle camera: a point to look at with a zoom, or a
// group of units to frame (BTLCAMERASYSTEM::ApplyRequest).
#pragma once
#include <cstdint>

#include "platform/d3dx9/math.h"

// Groups of a fit request.
enum : int32_t {
  FITPOINT_POINT = 0,    // the position and zoom
  FITPOINT_ALL = 1,      // every battle participant
  FITPOINT_PLAYERS = 2,  // the player side
  FITPOINT_ENEMIES = 3,  // the enemy side
};

struct FITPOINT {
  D3DXVECTOR3 position;  // world
  float zoom;            // the map's default camera distance is divided by it
  int32_t group;

  FITPOINT() : position(0.0f, 0.0f, 0.0f), zoom(1.0f), group(FITPOINT_POINT) {}
  FITPOINT(int32_t g, float z) : position(0.0f, 0.0f, 0.0f), zoom(z), group(g) {}
};
