// BTLMOTIONQUEUE: a battle unit's motion scheduler. It runs one motion at a time (the current
// one), keeps the motions posted to run in turn (the waiting list, with motions suspended by a
// reaction at its front) and the hit reactions waiting to interrupt (the interrupt list). Each
// step ends and releases a finished current motion, begins the next one when none is current,
// and otherwise offers the newest waiting reaction to the current motion through CompareWith.
// The queue owns one reference of every motion it holds.
#pragma once
#include <cstdint>
#include <cstddef>
#include <deque>

class MOTIONDATA;

class BTLMOTIONQUEUE {
 public:
  BTLMOTIONQUEUE() = default;
  // Clear.
  ~BTLMOTIONQUEUE();
  BTLMOTIONQUEUE(const BTLMOTIONQUEUE&) = delete;
  BTLMOTIONQUEUE& operator=(const BTLMOTIONQUEUE&) = delete;

  // Appends to the waiting (interrupt) list, taking over the caller's reference; refused for
  // null, for a running motion and for one already in that list.
  bool Post(MOTIONDATA* motion);
  bool PostInterrupt(MOTIONDATA* motion);
  // Takes a motion off the list, releasing it when asked; false for null, a running motion or
  // one not in the list.
  bool Withdraw(MOTIONDATA* motion, bool release);
  bool WithdrawInterrupt(MOTIONDATA* motion, bool release);
  // One scheduling step; true when it began a motion.
  bool Step();
  // Releases the current motion, every reaction and every waiting motion.
  void Clear();

  MOTIONDATA* GetCurrent() const { return current_; }
  size_t GetWaitingCount() const { return waiting_.size(); }
  size_t GetInterruptCount() const { return interrupts_.size(); }

 private:
  MOTIONDATA* current_ = nullptr;
  std::deque<MOTIONDATA*> waiting_;
  std::deque<MOTIONDATA*> interrupts_;
};
