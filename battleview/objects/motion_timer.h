// MOTIONTIMER: the end rule of a motion on a battle character object: run for a time in
// seconds (+infinity: for ever), for a number of completed animation loops, or end at once.
// Three shared rules are made before the program starts and never change.
#pragma once
#include <cstdint>

enum : int32_t {
  MOTIONTIMER_TIME = 0,  // runs while the elapsed time is below the time
  MOTIONTIMER_LOOPS = 1, // runs while fewer loops than the count have completed
};

struct MOTIONTIMER {
  int32_t kind = MOTIONTIMER_TIME;
  double time = 0.0;
  int32_t count = 0;

  // Kind 0, time 0, count 0: ends at once.
  MOTIONTIMER() = default;
  MOTIONTIMER(int32_t kind_, double time_, int32_t count_) : kind(kind_), time(time_), count(count_) {}

  // Kind 0: for ever when the time is +infinity, else while elapsed < time (a NaN time never
  // runs). Kind 1: while loops < count. Any other kind: never.
  bool IsRunning(double elapsed, int32_t loops) const;

  // Compared whole: kind, time and count. (Battle units compare the running rule with a new
  // one so as not to restart a motion that already runs.)
  bool operator==(const MOTIONTIMER& other) const;
  bool operator!=(const MOTIONTIMER& other) const { return !(*this == other); }
};

// The shared rules: end at once (0, 0, 0); play once (1, 0, 1), one loop of an animation;
// forever (0, +infinity, 0), looping stances and other endless animations.
extern const MOTIONTIMER g_EndAtOnceTimer;
extern const MOTIONTIMER g_PlayOnceTimer;
extern const MOTIONTIMER g_ForeverTimer;

// Kind 0 with the time (the motion runs for that many seconds).
MOTIONTIMER* MakeOneShotTimer(MOTIONTIMER* out, double seconds);
// Kind 1 with the count (the motion runs for that many animation loops).
MOTIONTIMER* MakeRepeatTimer(MOTIONTIMER* out, int32_t count);
