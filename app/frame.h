// The one per-frame function: time step, device check, updates, the mode's frame, the common
// 2D layers, FPS overlay, cursor and present.
#pragma once
#include <cstdint>

// 1 from the main loop; 0 for a repaint (draws the current state without advancing time).
void RunFrame(uint32_t runGame);
// The step (seconds) that the last RunFrame handed to the mode's frame function; -1 when it
// returned before the updates (tests and the automation log).
double GetLastFrameStep();
