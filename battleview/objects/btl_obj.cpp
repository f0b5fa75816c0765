/*
 * Gives BTLOBJ's default virtual operations and the motion bookkeeping shared by every
 * implementation. An implementation first tries to start an animation and sets motion_.playing,
 * then calls StartTimers to reset elapsed time and loops under the new end and hold rules.
 * AdvanceTime and CountLoop feed time and passes only while playing and animating. Each of them
 * then calls CheckTimers, which reports through OnMotionTimer and ends the motion once both rules
 * have run out.
 */
#include "battleview/objects/btl_obj.h"

// The base has nothing to load, so it never reports ready.
bool BTLOBJ::IsReady() { return false; }
MOTIONSTATE* BTLOBJ::GetMotionState() { return &motion_; }
double BTLOBJ::GetMotionTime() { return motion_.elapsed; }
bool BTLOBJ::IsMirrored() { return mirrored_; }
void BTLOBJ::SetMirrored(bool mirrored) { mirrored_ = mirrored; }
void BTLOBJ::SetSize(float size) { size_ = size; }
// The base keeps no depth bias or alpha; it answers 0 and fully opaque 255 and ignores the
// setters.
float BTLOBJ::GetDepthBias(int32_t) { return 0.0f; }
void BTLOBJ::SetDepthBias(int32_t, float) {}
int32_t BTLOBJ::GetAlpha() { return 255; }
void BTLOBJ::SetAlpha(int32_t) {}
bool BTLOBJ::IsAnimating() { return animationCount_ > 0; }

// The counter is not clamped, so an extra lower can take it to 0 or below; it starts at 1, so
// objects are shown by default.
void BTLOBJ::SetAnimating(bool on) {
  if (on)
    ++animationCount_;
  else
    --animationCount_;
}

bool BTLOBJ::IsVisible() { return visibilityCount_ > 0; }

void BTLOBJ::SetVisible(bool on) {
  if (on)
    ++visibilityCount_;
  else
    --visibilityCount_;
}

void BTLOBJ::SetEndCount(int32_t count) { endCount_ = count; }
int32_t BTLOBJ::GetEndCount() { return endCount_; }

void BTLOBJ::SetEventCount(int32_t channel, int32_t value) {
  if (channel < 0) return;
  if (eventCounts_.empty()) eventCounts_.reserve(8);
  // Grows the list with zeroed channels up to the one asked for; channel 5 on an empty list gives
  // 6 entries.
  if (eventCounts_.size() < (size_t)channel + 1) eventCounts_.resize((size_t)channel + 1, 0);
  eventCounts_[(size_t)channel] = value;
}

int32_t BTLOBJ::GetEventCount(int32_t channel) {
  if (channel < 0 || (size_t)channel >= eventCounts_.size()) return 0;
  return eventCounts_[(size_t)channel];
}

void BTLOBJ::SetEventTotal(int32_t total) { eventTotal_ = total; }
int32_t BTLOBJ::GetEventTotal() { return eventTotal_; }

void BTLOBJ::ClearEvents() {
  endCount_ = 0;
  eventTotal_ = 0;
  for (int32_t& c : eventCounts_) c = 0;
}

void BTLOBJ::AdvanceTime(double seconds) {
  if (!motion_.playing) return;
  if (IsAnimating()) motion_.elapsed += seconds;
  CheckTimers();
}

void BTLOBJ::CountLoop() {
  if (!motion_.playing) return;
  if (IsAnimating()) motion_.loops += 1;
  CheckTimers();
}

void BTLOBJ::OnEvent(int32_t channel, int32_t) {
  // The total counts every event, including those on a negative channel.
  eventTotal_ += 1;
  if (channel < 0) return;
  const size_t need = (size_t)channel + 1;
  // Reserves three channels beyond the one needed, so events on nearby higher channels do not
  // reallocate each time.
  if (eventCounts_.capacity() < need) eventCounts_.reserve((size_t)channel + 4);
  if (eventCounts_.size() < need) eventCounts_.resize(need, 0);
  eventCounts_[(size_t)channel] += 1;
}

bool BTLOBJ::StartTimers(const MOTIONTIMER* rule, double hold) {
  motion_.shownId = 0;
  motion_.endRule = *rule;
  motion_.holdRule = MOTIONTIMER(MOTIONTIMER_TIME, hold, 0);
  motion_.elapsed = 0.0;
  motion_.loops = 0;
  // When the implementation could not start anything, the rule counts as already done.
  motion_.ruleDone = !motion_.playing;
  return motion_.playing;
}

void BTLOBJ::CheckTimers() {
  if (!motion_.playing) return;
  const bool r = motion_.endRule.IsRunning(motion_.elapsed, motion_.loops);
  const bool h = motion_.holdRule.IsRunning(motion_.elapsed, motion_.loops);
  // While either rule runs, ruleDone follows the end rule alone, so a motion can stay playing
  // through its hold time after the end rule has stopped.
  if (r || h) {
    motion_.ruleDone = !r;
    OnMotionTimer(true, r, h);
    return;
  }
  // playing is cleared before OnMotionTimer, so overrides see a stopped motion; the end is counted
  // after the notification.
  motion_.playing = false;
  motion_.ruleDone = true;
  OnMotionTimer(false, r, h);
  endCount_ += 1;
}
