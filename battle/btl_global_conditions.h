// BTLGLOBALCONDITIONS: the battle-wide timed conditions, three slots of which each holds at
// most one BTLGLOBALCONDITION. A slot's condition acts only through its presence (and value):
// the battle command sets and removes them, the after-effect phase ticks them once per turn,
// and the input phase, the command windows and the units test them (slot 1 bars actions with
// usage flag 0x1, slot 2 those with usage flag 0x2 that lack action flag 0x8).
#pragma once
#include <cstdint>

#include "battle/btl_condition.h"

class BATTLEMAIN;

constexpr int32_t kBtlGlobalConditionSlots = 3;

class BTLGLOBALCONDITION : public BTLCONDITION {
 public:
  BTLGLOBALCONDITION(BATTLEMAIN* battle, int32_t slot, int32_t value, int32_t rate, int32_t count)
      : BTLCONDITION(value, rate, count), battle_(battle), slot_(slot) {}

  bool IsInSlot(int32_t slot) const { return slot_ == slot; }
  bool IsInSameSlot(const BTLGLOBALCONDITION& other) const { return slot_ == other.slot_; }
  BATTLEMAIN* GetBattle() const { return battle_; }

 private:
  BATTLEMAIN* battle_;
  int32_t slot_;
};

class BTLGLOBALCONDITIONS {
 public:
  explicit BTLGLOBALCONDITIONS(BATTLEMAIN* battle) : battle_(battle) {}
  ~BTLGLOBALCONDITIONS();
  BTLGLOBALCONDITIONS(const BTLGLOBALCONDITIONS&) = delete;
  BTLGLOBALCONDITIONS& operator=(const BTLGLOBALCONDITIONS&) = delete;

  // A new condition in the slot (value and rate in hundredths), replacing the slot's previous
  // one; false for a slot outside 0 to 2.
  bool Set(int32_t slot, int32_t value, int32_t rate, int32_t count);
  // Empties the slot; false for a slot outside 0 to 2.
  bool Remove(int32_t slot);
  bool IsSet(int32_t slot) const;
  // Ticks the active conditions of slots 0, 1, 2 in order; a condition no longer active
  // afterwards is removed. True when any tick answered true.
  bool TickAll(bool apply);

  uint32_t GetMask() const { return mask_; }
  BTLGLOBALCONDITION* Get(int32_t slot) const;

 private:
  BATTLEMAIN* battle_;
  uint32_t mask_ = 0;
  BTLGLOBALCONDITION* slots_[kBtlGlobalConditionSlots] = {nullptr, nullptr, nullptr};
};
