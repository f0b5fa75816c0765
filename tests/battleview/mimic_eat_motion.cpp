// The mimic: channel 0 swallows the targets it hits (hidden, moved into it, as many rounds as
// they take to hide) and channel 2 gives them back (home, shown as before); an end by the last
// release keeps them swallowed, any other end gives them back; the second mimic spits them out
// in an arc and finishes when the last has landed, or, ended before its spit, gives them back
// at once.
#include "battleview/motions/mimic_eat_motion.h"

#include <gtest/gtest.h>

#include "battleview/objects/btl_obj.h"
#include "special_motion_env.h"

using namespace battletest;

namespace {

class MimicTest : public SpecialEnv {
 protected:
  void SetUp() override {
    SpecialEnv::SetUp();
    actor_->SetHome(D3DXVECTOR3(-4, 0, 0), 0.0f);
    actor_->SetPosition(D3DXVECTOR3(-4, 0, 0));
    eaten_ = Target(6, 0);
    missed_ = Target(6, 4);
  }
  TestCommand* Bite(int32_t kind, int32_t base) {
    TestCommand* c = Command(actorStatus_, Record(kind, base));
    c->AddResult(actorStatus_, RESULT_ROLE_USER, HIT_YES, 0);
    c->AddResult(eaten_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    c->AddResult(missed_, RESULT_ROLE_TARGET, HIT_MISSED, 0);
    return c;
  }
  BATTLEUNIT* Eaten() { return UnitOf(eaten_); }

  TestStatus* eaten_ = nullptr;
  TestStatus* missed_ = nullptr;
};

TEST_F(MimicTest, SwallowedAndGivenBack) {
  // Shown twice over: two rounds to hide.
  Eaten()->ObjSetVisible(true);
  MIMICEATMOTION* m = Post<MIMICEATMOTION>(Bite(53, 12));
  ASSERT_GT(StepUntil([&] { return !Eaten()->ObjIsVisible(); }, 60), 0);
  EXPECT_EQ(m->GetDepth(), 2);
  EXPECT_NEAR(Eaten()->GetPosition().x, -4.0f, 1e-4f);
  // The user and the missed target are not swallowed; the bite hits as usual.
  EXPECT_TRUE(actor_->ObjIsVisible());
  EXPECT_TRUE(UnitOf(missed_)->ObjIsVisible());
  EXPECT_EQ(GetHitEffectCalls().size(), 3u);
  ASSERT_GT(StepUntil([&] { return Eaten()->ObjIsVisible(); }, 60), 0);
  EXPECT_EQ(m->GetDepth(), 0);
  EXPECT_EQ(Eaten()->GetCharacterObject()->GetVisibilityCount(), 2);
  EXPECT_NEAR(Eaten()->GetPosition().x, 6.0f, 1e-4f);
  ASSERT_GT(RunOut(), 0);
}

TEST_F(MimicTest, OnlyTheLastReleaseKeepsThemSwallowed) {
  for (bool byRelease : {true, false}) {
    SCOPED_TRACE(byRelease);
    MIMICEATMOTION* m = new MIMICEATMOTION(battle_, Bite(53, 10));
    ASSERT_TRUE(m->Begin(false));
    m->OnEvent(0);
    ASSERT_FALSE(Eaten()->ObjIsVisible());
    if (!byRelease) m->End(false);
    m->Release();
    EXPECT_EQ(Eaten()->ObjIsVisible(), !byRelease);
    // Shown again for the next round.
    while (!Eaten()->ObjIsVisible()) Eaten()->ObjSetVisible(true);
  }
}

TEST_F(MimicTest, ASpitEndedWithThemStillSwallowedPutsThemHomeAtOnce) {
  // Ended before its spit: no update is left to fly them, so they are put home and shown at
  // once, as the first mimic gives them back; none is thrown (a throw dropped unfinished would
  // leave its unit shrunk to nothing).
  MIMICEAT2MOTION* m = Keep(new MIMICEAT2MOTION(battle_, Bite(64, 12)));
  ASSERT_TRUE(m->Begin(false));
  m->OnEvent(0);
  ASSERT_FALSE(Eaten()->ObjIsVisible());
  ASSERT_NEAR(Eaten()->GetPosition().x, -4.0f, 1e-4f);
  m->End(false);
  EXPECT_TRUE(Eaten()->ObjIsVisible());
  EXPECT_NEAR(Eaten()->GetPosition().x, 6.0f, 1e-4f);
  EXPECT_EQ(m->GetThrowCount(), 0u);
  EXPECT_EQ(m->GetDepth(), 0);
  Step(3);
  EXPECT_EQ(Eaten()->ObjGetScale(), D3DXVECTOR2(1, 1));
}

TEST_F(MimicTest, TheSecondMimicSpitsThemOut) {
  MIMICEAT2MOTION* m = Post<MIMICEAT2MOTION>(Bite(64, 12));
  ASSERT_GT(StepUntil([&] { return m->IsReleasing(); }, 60), 0);
  // Shown again at once, flying home from inside the mimic in an arc of 2.
  EXPECT_TRUE(Eaten()->ObjIsVisible());
  EXPECT_EQ(m->GetThrowCount(), 1u);
  float top = 0.0f;
  const int flight = StepUntil(
      [&] {
        top = std::max(top, Eaten()->GetElevation() + Eaten()->GetPosition().y);
        return m->GetThrowCount() == 0;
      },
      60);
  // 10 units at 200 / 300 of 50 a second: 0.3 s.
  EXPECT_NEAR(flight, 18, 1);
  EXPECT_GT(top, 1.5f);
  EXPECT_NEAR(Eaten()->GetPosition().x, 6.0f, 1e-4f);
  EXPECT_EQ(Eaten()->ObjGetScale(), D3DXVECTOR2(1, 1));
  ASSERT_GE(RunOut(), 0);
}

}  // namespace
