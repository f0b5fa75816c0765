// The cursor's glide toward a target point, one frame at a time.
#pragma once

// Moves (*glideX, *glideY) toward the target by 1/speed of the distance plus (speed - 1)/speed
// pixel; false when the step no longer changes the position (the glide ends).
bool StepCursorGlide(double* glideX, double* glideY, int targetX, int targetY, int speed);
