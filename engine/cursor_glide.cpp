/*
 * Moves the glide point one frame toward the target by (distance + speed - 1) / speed on each
 * axis, and reports whether either coordinate changed.
 */
#include "engine/cursor_glide.h"

bool StepCursorGlide(double* glideX, double* glideY, int targetX, int targetY, int speed) {
  if (speed < 1) speed = 1;
  double stepX = ((double)targetX - *glideX + speed - 1) / speed;
  double stepY = ((double)targetY - *glideY + speed - 1) / speed;
  bool moved = (*glideX + stepX != *glideX) || (*glideY + stepY != *glideY);
  *glideX += stepX;
  *glideY += stepY;
  return moved;
}
