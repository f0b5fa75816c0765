// The battle-wide condition slots: set, replaced, removed, ticked until they run out.
#include "battle/btl_global_conditions.h"

#include <gtest/gtest.h>

#include "battle/battle_main.h"

namespace {

TEST(BtlGlobalConditions, SlotsLiveByTheirCounts) {
  BATTLEMAIN battle;
  BTLGLOBALCONDITIONS& slots = battle.GetGlobalConditions();
  EXPECT_FALSE(slots.Set(3, 100, 0, 1));
  EXPECT_FALSE(slots.Set(-1, 100, 0, 1));
  EXPECT_FALSE(slots.Remove(3));
  EXPECT_TRUE(slots.Set(1, 100, 0, 2));
  EXPECT_TRUE(slots.Set(2, 100, 0, 0));  // without limit
  EXPECT_TRUE(slots.IsSet(1));
  EXPECT_FALSE(slots.IsSet(0));
  EXPECT_FALSE(slots.IsSet(5));
  EXPECT_EQ(slots.GetMask(), 0x6u);
  EXPECT_TRUE(slots.Get(1)->IsInSlot(1));
  EXPECT_FALSE(slots.Get(1)->IsInSameSlot(*slots.Get(2)));
  // A new condition replaces the slot's.
  EXPECT_TRUE(slots.Set(1, 50, 0, 2));
  EXPECT_FLOAT_EQ(slots.Get(1)->GetValue(), 0.5f);
  // Each tick counts down; slot 1 runs out after two, slot 2 stays.
  EXPECT_FALSE(slots.TickAll(true));  // they act by presence: no tick answers true
  EXPECT_TRUE(slots.IsSet(1));
  slots.TickAll(true);
  EXPECT_FALSE(slots.IsSet(1));
  EXPECT_EQ(slots.Get(1), nullptr);
  EXPECT_TRUE(slots.IsSet(2));
  // Ticks without the apply flag count nothing down.
  EXPECT_TRUE(slots.Set(0, 100, 0, 1));
  slots.TickAll(false);
  EXPECT_TRUE(slots.IsSet(0));
  EXPECT_TRUE(slots.Remove(0));
  EXPECT_FALSE(slots.IsSet(0));
  EXPECT_EQ(slots.GetMask(), 0x4u);
}

}  // namespace
