/*
 * Keeps at most one condition per slot and mirrors the filled slots in mask_, with slot s setting
 * bit 1 << s. Set builds the new condition before releasing the old one, so a failed allocation
 * leaves the slot unchanged.
 */
#include "battle/btl_global_conditions.h"

#include <new>

namespace {
bool IsSlot(int32_t slot) { return slot >= 0 && slot < kBtlGlobalConditionSlots; }
}  // namespace

BTLGLOBALCONDITIONS::~BTLGLOBALCONDITIONS() {
  for (int32_t slot = 0; slot < kBtlGlobalConditionSlots; ++slot) Remove(slot);
}

bool BTLGLOBALCONDITIONS::Set(int32_t slot, int32_t value, int32_t rate, int32_t count) {
  if (!IsSlot(slot)) return false;
  BTLGLOBALCONDITION* made = new (std::nothrow) BTLGLOBALCONDITION(battle_, slot, value, rate, count);
  if (!made) return false;
  Remove(slot);
  slots_[slot] = made;
  mask_ |= 1u << slot;
  return true;
}

bool BTLGLOBALCONDITIONS::Remove(int32_t slot) {
  if (!IsSlot(slot)) return false;
  if (BTLGLOBALCONDITION* old = slots_[slot]) {
    slots_[slot] = nullptr;
    old->Release();
  }
  // The bit is cleared even for a slot that was already empty.
  mask_ &= ~(1u << slot);
  return true;
}

bool BTLGLOBALCONDITIONS::IsSet(int32_t slot) const { return IsSlot(slot) && (mask_ & (1u << slot)) != 0; }

BTLGLOBALCONDITION* BTLGLOBALCONDITIONS::Get(int32_t slot) const { return IsSlot(slot) ? slots_[slot] : nullptr; }

bool BTLGLOBALCONDITIONS::TickAll(bool apply) {
  bool any = false;
  for (int32_t slot = 0; slot < kBtlGlobalConditionSlots; ++slot) {
    BTLGLOBALCONDITION* c = slots_[slot];
    // A condition that is already inactive is skipped and stays in its slot with its bit set; Set
    // with value 0 makes one.
    if (!c || !c->IsActive()) continue;
    if (c->Tick(apply)) any = true;
    if (!c->IsActive()) Remove(slot);
  }
  return any;
}
