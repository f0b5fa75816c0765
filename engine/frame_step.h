// The frame's time step: the seconds since the previous frame, clamped.
#pragma once

constexpr double kLargestFrameStep = 1.0 / 15.0;
constexpr double kSmallestFrameStep = 0.002;
constexpr double kSingleFrameStep = 1.0 / 30.0;

// min(step, 1/15); a result of 0.002 or less becomes 0.002.
double ClampFrameStep(double step);
