/*
 * Holds the three shared end rules and decides whether a rule still runs, from the elapsed seconds
 * or the completed loops.
 */
#include "battleview/objects/motion_timer.h"

#include <limits>

const MOTIONTIMER g_EndAtOnceTimer(MOTIONTIMER_TIME, 0.0, 0);
const MOTIONTIMER g_PlayOnceTimer(MOTIONTIMER_LOOPS, 0.0, 1);
const MOTIONTIMER g_ForeverTimer(MOTIONTIMER_TIME, std::numeric_limits<double>::infinity(), 0);

bool MOTIONTIMER::IsRunning(double elapsed, int32_t loops) const {
  switch (kind) {
    case MOTIONTIMER_TIME:
      // Checked first so that for ever holds even for an infinite elapsed time. A finite time of
      // 0.5 runs at 0.4 and ends at 0.5.
      if (time == std::numeric_limits<double>::infinity()) return true;
      return elapsed < time;
    case MOTIONTIMER_LOOPS:
      return loops < count;
    default:
      return false;
  }
}

bool MOTIONTIMER::operator==(const MOTIONTIMER& other) const {
  return kind == other.kind && time == other.time && count == other.count;
}

MOTIONTIMER* MakeOneShotTimer(MOTIONTIMER* out, double seconds) {
  *out = MOTIONTIMER(MOTIONTIMER_TIME, seconds, 0);
  return out;
}

MOTIONTIMER* MakeRepeatTimer(MOTIONTIMER* out, int32_t count) {
  *out = MOTIONTIMER(MOTIONTIMER_LOOPS, 0.0, count);
  return out;
}
