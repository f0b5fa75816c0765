// Zedeve's song: a channel-2 event chooses the song by the last digit of her equipment number
// (7 none, 13 "sb096") and hits nobody while channel 0 hits; the setting switches it off; a
// motion that ends before the song keeps her in STAND2 for the rest of it, measured on the
// pinned calendar clock across the millisecond counter's wrap; the effect motion's channel 2
// starts no effect.
#include "battleview/motions/zedeve_motion.h"

#include <gtest/gtest.h>

#include "engine/settings.h"
#include "platform/win32/timer.h"
#include "special_motion_env.h"

using namespace battletest;

namespace {

class ZedeveTest : public SpecialEnv {
 protected:
  void SetUp() override {
    SpecialEnv::SetUp();
    // Her equipment number is her record's sprite set number.
    records_.back().head.visualId = 13;
    target_ = Target(6, 0);
    // 200 ms before the song clock's 32 bits wrap.
    const uint64_t ms = ((uint64_t)3000 << 32) + 0xFFFFFFFFu - 199u;
    const uint64_t ticks = ms * 10000u;
    const FILETIME start{(DWORD)ticks, (DWORD)(ticks >> 32)};
    Win32_PinCalendarClock(&start);
  }
  void TearDown() override {
    Win32_PinCalendarClock(nullptr);
    g_Main.ExtraSePlay = 1;
    SpecialEnv::TearDown();
  }
  // An attack whose animation hits on channel 0 and sings on channel 2.
  TestCommand* Song() {
    TestCommand* c = Command(actorStatus_, Record(40, 12));
    c->AddResult(target_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    return c;
  }

  TestStatus* target_ = nullptr;
};

TEST_F(ZedeveTest, TheSongGoesByTheEquipmentNumber) {
  EXPECT_STREQ(GetSongName(13), "sb096");
  EXPECT_STREQ(GetSongName(20), "sb093");
  EXPECT_EQ(GetSongName(7), nullptr);
  EXPECT_EQ(GetSongName(-3), nullptr);
  struct Case {
    int32_t number;
    bool setting;
    bool sings;
  } cases[] = {{13, true, true}, {7, true, false}, {13, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.number);
    battle_->GetSounds().Clear();
    ClearHitEffectCalls();
    records_.front().head.visualId = k.number;
    g_Main.ExtraSePlay = k.setting ? 1 : 0;
    ZEDEVEATTACKMOTION* m = Post<ZEDEVEATTACKMOTION>(Song());
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(Played("sb096"), k.sings);
    EXPECT_EQ(m->GetSong().length > 0.0, k.sings);
    // Channel 0 hit the target; channel 2 nobody.
    EXPECT_EQ(GetHitEffectCalls().size(), 1u);
  }
}

TEST_F(ZedeveTest, SheKeepsStand2ForTheRestOfTheSong) {
  records_.front().head.visualId = 13;
  ZEDEVEATTACKMOTION* m = Post<ZEDEVEATTACKMOTION>(Song());
  ASSERT_GT(StepUntil([&] { return m->GetSong().length > 0.0; }, 60), 0);
  EXPECT_NEAR(m->GetSong().length, 1.8, 1e-3);
  // Half a second passes on the calendar clock, across the counter's wrap.
  Win32_AdvanceCalendarClock(0.5);
  ASSERT_GT(RunOut(), 0);
  EXPECT_EQ(actor_->GetStancePair().id, MOTION_STAND2);
  EXPECT_NEAR(actor_->GetStanceTime(), 1.3, 1.0 / 60 + 1e-3);
}

TEST_F(ZedeveTest, ASongThatIsOverLeavesTheStance) {
  ZEDEVEATTACKMOTION* m = Post<ZEDEVEATTACKMOTION>(Song());
  ASSERT_GT(StepUntil([&] { return m->GetSong().length > 0.0; }, 60), 0);
  Win32_AdvanceCalendarClock(2.0);
  ASSERT_GT(RunOut(), 0);
  EXPECT_EQ(actor_->GetStancePair().id, MOTION_STAND);
}

TEST_F(ZedeveTest, TheEffectMotionsChannel2StartsNoEffect) {
  BtVisual* v = Record(41, 11);
  v->effect = 1;
  TestCommand* c = Command(actorStatus_, v);
  c->AddResult(target_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  ZEDEVEEFFECTMOTION* m = Post<ZEDEVEEFFECTMOTION>(c);
  ASSERT_GT(StepUntil([&] { return m->GetSong().length > 0.0; }, 60), 0);
  EXPECT_FALSE(m->IsEffectStarted());
  EXPECT_TRUE(m->IsFirstEventPending());
  EXPECT_TRUE(Played("sb096"));
  ASSERT_GT(RunOut(), 0);
}

}  // namespace
