/*
 * Clamps a frame's time step into the range the engine accepts.
 */
#include "engine/frame_step.h"

double ClampFrameStep(double step) {
  if (step > kLargestFrameStep) step = kLargestFrameStep;
  if (step <= kSmallestFrameStep) step = kSmallestFrameStep;
  return step;
}
