/*
 * Clamps a saved corner onto the screen; a window larger than the screen gets a negative
 * coordinate.
 */
#include <algorithm>

#include "engine/window_place.h"

POINT PlaceWindow(LONG left, LONG top, int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  LONG x = std::max<LONG>(left, 0);
  x = std::min<LONG>(x, screenWidth - windowWidth);
  LONG y = std::max<LONG>(top, 0);
  y = std::min<LONG>(y, screenHeight - windowHeight);
  return POINT{x, y};
}
