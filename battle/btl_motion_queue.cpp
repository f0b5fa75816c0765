/*
 * Step drives the queue: it retires a finished current motion, starts the next one, or settles a
 * clash between the current motion and the newest interrupt by its CompareWith answer. Interrupts
 * leave from the back and waiting motions from the front.
 */
#include "battle/btl_motion_queue.h"

#include <algorithm>

#include "battleview/motions/motion_data.h"

namespace {

bool PostTo(std::deque<MOTIONDATA*>& list, MOTIONDATA* motion) {
  if (!motion || motion->IsStarted()) return false;
  // Duplicates are refused because Clear releases each entry once for every time it appears.
  if (std::find(list.begin(), list.end(), motion) != list.end()) return false;
  list.push_back(motion);
  return true;
}

bool WithdrawFrom(std::deque<MOTIONDATA*>& list, MOTIONDATA* motion, bool release) {
  if (!motion || motion->IsStarted()) return false;
  auto it = std::find(list.begin(), list.end(), motion);
  if (it == list.end()) return false;
  list.erase(it);
  if (release) motion->Release();
  return true;
}

}  // namespace

BTLMOTIONQUEUE::~BTLMOTIONQUEUE() { Clear(); }

bool BTLMOTIONQUEUE::Post(MOTIONDATA* motion) { return PostTo(waiting_, motion); }
bool BTLMOTIONQUEUE::PostInterrupt(MOTIONDATA* motion) { return PostTo(interrupts_, motion); }
bool BTLMOTIONQUEUE::Withdraw(MOTIONDATA* motion, bool release) { return WithdrawFrom(waiting_, motion, release); }
bool BTLMOTIONQUEUE::WithdrawInterrupt(MOTIONDATA* motion, bool release) {
  return WithdrawFrom(interrupts_, motion, release);
}

bool BTLMOTIONQUEUE::Step() {
  if (current_ && current_->IsFinished()) {
    MOTIONDATA* done = current_;
    done->End(false);
    current_ = nullptr;
    done->Release();
  }
  // When the current motion has just finished, this same step is free to begin the next one.
  if (!current_) {
    if (!interrupts_.empty()) {
      // The newest reaction is the one begun; older ones stay queued.
      current_ = interrupts_.back();
      interrupts_.pop_back();
      current_->Begin(true);
      return true;
    }
    if (!waiting_.empty()) {
      current_ = waiting_.front();
      waiting_.pop_front();
      current_->Begin(false);
      return true;
    }
    return false;
  }
  if (interrupts_.empty()) return false;
  MOTIONDATA* newcomer = interrupts_.back();
  // Only the newest interrupt is offered, one per step.
  switch (current_->CompareWith(newcomer)) {
    case MOTION_COMPARE_DROP:
      interrupts_.pop_back();
      newcomer->Release();
      return false;
    case MOTION_COMPARE_SUSPEND:
      // The suspended motion goes to the front of the waiting list, so it begins again, with
      // Begin(false), before the other waiting motions.
      current_->Suspend();
      waiting_.push_front(current_);
      interrupts_.pop_back();
      current_ = newcomer;
      current_->Begin(true);
      return true;
    case MOTION_COMPARE_REPLACE: {
      MOTIONDATA* old = current_;
      interrupts_.pop_back();
      // current_ already points at the newcomer before the old motion ends.
      current_ = newcomer;
      old->End(true);
      old->Release();
      current_->Begin(true);
      return true;
    }
    // Any other answer leaves the interrupt queued, so it is offered again on the next step.
    default:
      return false;
  }
}

void BTLMOTIONQUEUE::Clear() {
  // Taken out first: an ending motion may ask its unit to play its stance, which looks here.
  MOTIONDATA* current = current_;
  current_ = nullptr;
  std::deque<MOTIONDATA*> interrupts;
  std::deque<MOTIONDATA*> waiting;
  interrupts.swap(interrupts_);
  waiting.swap(waiting_);
  // The current motion is released without an End call.
  if (current) current->Release();
  for (MOTIONDATA* m : interrupts) m->Release();
  for (MOTIONDATA* m : waiting) m->Release();
}
