// The motion base: begin, suspend, end and release with their hooks and the connection to the
// battle's update manager, refused begins that leave the motion finished, and the policy
// matrix of CompareWith between the motion classes.
#include "battleview/motions/motion_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "battleview/motions/damage_motion.h"
#include "battleview/motions/death_rafuresia_motion.h"
#include "battleview/motions/move_motion.h"
#include "battleview/motions/shift_motion.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

// A motion that records its hooks; it refuses its begin when asked to.
class ProbeMotion : public FINFLGMOTION {
 public:
  ProbeMotion(BATTLEMAIN* battle, bool refuse = false, int* alive = nullptr)
      : FINFLGMOTION(battle, nullptr), refuse_(refuse), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~ProbeMotion() override {
    if (alive_) --*alive_;
  }
  const char* GetClassName() const override { return "PROBEMOTION"; }
  bool OnBegin(bool interrupt) override {
    ++begins;
    if (!FINFLGMOTION::OnBegin(interrupt)) return false;
    return !refuse_;
  }
  void OnEnd(bool replaced, int32_t reason) override { ends.push_back({replaced, reason}); }
  void OnSuspend() override { ++suspends; }
  bool OnUpdate(const FRAMETIME&) override {
    ++updates;
    return true;
  }
  struct EndCall {
    bool replaced;
    int32_t reason;
  };
  int begins = 0, suspends = 0, updates = 0;
  std::vector<EndCall> ends;

 private:
  bool refuse_;
  int* alive_;
};

class MotionDataTest : public BattleBodyEnv {
 protected:
  bool Connected(SYSTEM_BASE* s) { return s->IsConnectedTo(&battle_->UpdateManager()); }
};

TEST_F(MotionDataTest, BeginSuspendAndEnd) {
  ProbeMotion* m = new ProbeMotion(battle_);
  EXPECT_FALSE(m->Start());
  EXPECT_FALSE(m->IsStarted());
  EXPECT_STREQ(m->BTLBASESYSTEM::GetClassName(), "BTLBASESYSTEM");
  ASSERT_TRUE(m->Begin(true));
  EXPECT_TRUE(m->IsStarted());
  EXPECT_TRUE(m->IsInterrupt());
  EXPECT_TRUE(m->IsBlocking());
  EXPECT_TRUE(Connected(m));
  EXPECT_EQ(m->GetPriorityIn(&battle_->UpdateManager()), 0);
  // A running motion refuses a second begin without calling its hook.
  EXPECT_FALSE(m->Begin(false));
  EXPECT_EQ(m->begins, 1);
  Step(3);
  EXPECT_EQ(m->updates, 3);
  // Suspended: disconnected; begun again, its hook runs again and the finished flag clears.
  m->SetFinished(true);
  EXPECT_TRUE(m->Suspend());
  EXPECT_EQ(m->suspends, 1);
  EXPECT_FALSE(m->IsStarted());
  EXPECT_FALSE(Connected(m));
  EXPECT_FALSE(m->Suspend());
  Step(2);
  EXPECT_EQ(m->updates, 3);
  ASSERT_TRUE(m->Begin(false));
  EXPECT_EQ(m->begins, 2);
  EXPECT_FALSE(m->IsFinished());
  EXPECT_FALSE(m->IsInterrupt());
  // Ended by the scheduler with the replaced flag; a second end does nothing.
  EXPECT_TRUE(m->End(true));
  ASSERT_EQ(m->ends.size(), 1u);
  EXPECT_TRUE(m->ends[0].replaced);
  EXPECT_EQ(m->ends[0].reason, MOTION_END_CALLER);
  EXPECT_FALSE(Connected(m));
  EXPECT_FALSE(m->End(false));
  EXPECT_EQ(m->ends.size(), 1u);
  // Stop ends a running motion as an end by the caller.
  ASSERT_TRUE(m->Begin(false));
  EXPECT_TRUE(m->Stop());
  ASSERT_EQ(m->ends.size(), 2u);
  EXPECT_FALSE(m->ends[1].replaced);
  EXPECT_EQ(m->ends[1].reason, MOTION_END_CALLER);
  m->Release();
}

TEST_F(MotionDataTest, ARefusedBeginLeavesTheMotionFinishedAndUnconnected) {
  ProbeMotion* m = new ProbeMotion(battle_, true);
  EXPECT_FALSE(m->Begin(true));
  EXPECT_FALSE(m->IsStarted());
  EXPECT_FALSE(Connected(m));
  EXPECT_TRUE(m->IsFinished());
  EXPECT_EQ(m->GetActivationCount(), 0);
  ASSERT_EQ(m->ends.size(), 1u);
  EXPECT_TRUE(m->ends[0].replaced);  // the interrupt flag of the begin
  EXPECT_EQ(m->ends[0].reason, MOTION_END_REFUSED);
  m->Release();
  // A shift of an unknown kind refuses before the finished flag's own hook: it is finished too.
  SHIFTMOTION* s = new SHIFTMOTION(battle_, nullptr, 5);
  EXPECT_FALSE(s->Begin(false));
  EXPECT_TRUE(s->IsFinished());
  s->Release();
}

TEST_F(MotionDataTest, TheLastReleaseEndsARunningMotion) {
  int alive = 0;
  ProbeMotion* m = new ProbeMotion(battle_, false, &alive);
  ASSERT_TRUE(m->Begin(false));
  m->AddRef();
  EXPECT_EQ(m->Release(), 1);
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(Connected(m));
  EXPECT_EQ(m->Release(), 0);
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(battle_->UpdateManager().IsEmpty());
}

// Which motion the scheduler's current motion is, for the matrix.
enum Current { kProbe, kProbeInterrupt, kDamage, kDefense, kShift, kCollapse, kDash, kJump };

TEST_F(MotionDataTest, CompareWithMatrix) {
  // Newcomers: none, a DAMAGE reaction, a DEFENSE reaction, a shift, a plain motion.
  DAMAGEMOTION damage(battle_, nullptr, DAMAGEMOTION_DAMAGE, 0.3);
  DAMAGEMOTION defense(battle_, nullptr, DAMAGEMOTION_DEFENSE, 0.8);
  SHIFTMOTION shift(battle_, nullptr, 2);
  ProbeMotion plain(battle_);
  MOTIONDATA* newcomers[] = {nullptr, &damage, &defense, &shift, &plain};
  struct Row {
    Current current;
    int32_t codes[5];
  } rows[] = {
      {kProbe, {0, 2, 2, 2, 2}},          // a regular motion yields to any reaction
      {kProbeInterrupt, {0, 0, 0, 0, 0}},  // one begun as an interrupt does not
      {kDamage, {0, 3, 3, 3, 3}},         // DAMAGE is replaced by any reaction
      {kDefense, {0, 3, 3, 0, 0}},        // DEFENSE only by another damage motion
      {kShift, {0, 0, 0, 0, 0}},
      {kCollapse, {0, 0, 0, 0, 0}},
      {kDash, {0, 0, 0, 0, 0}},
      {kJump, {0, 0, 0, 0, 0}},
  };
  const D3DXVECTOR3 there(1, 0, 0);
  for (const Row& r : rows) {
    MOTIONDATA* current = nullptr;
    switch (r.current) {
      case kProbe:
      case kProbeInterrupt: {
        ProbeMotion* p = new ProbeMotion(battle_);
        p->OnBegin(r.current == kProbeInterrupt);
        current = p;
        break;
      }
      case kDamage: current = new DAMAGEMOTION(battle_, nullptr, DAMAGEMOTION_DAMAGE, 0.3); break;
      case kDefense: current = new DAMAGEMOTION(battle_, nullptr, DAMAGEMOTION_DEFENSE, 0.8); break;
      case kShift: current = new SHIFTMOTION(battle_, nullptr, 0); break;
      case kCollapse: current = new DEATHRAFURESIAMOTION(battle_, nullptr); break;
      case kDash: current = new DASHMOTION(battle_, nullptr, there, CAMERAREQUEST(), 5.0f, true); break;
      case kJump: current = new JUMPMOTION(battle_, nullptr, there, CAMERAREQUEST(), 5.0f, false, 6.0f); break;
    }
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(current->CompareWith(newcomers[i]), r.codes[i]) << current->GetClassName() << " row " << r.current
                                                                 << " newcomer " << i;
    current->Release();
  }
  // Reactions and shifts never hold up a command; moves answer their own flag.
  EXPECT_FALSE(damage.IsBlocking());
  EXPECT_FALSE(shift.IsBlocking());
  DEATHRAFURESIAMOTION collapse(battle_, nullptr);
  EXPECT_FALSE(collapse.IsBlocking());
  DASHMOTION approach(battle_, nullptr, there, CAMERAREQUEST(), 5.0f, true);
  DASHMOTION walk(battle_, nullptr, there, CAMERAREQUEST(), 5.0f, false);
  EXPECT_TRUE(approach.IsBlocking());
  EXPECT_FALSE(walk.IsBlocking());
  EXPECT_STREQ(approach.GetClassName(), "DASHMOTION");
  EXPECT_STREQ(collapse.GetClassName(), "DEATHRAFURESIAMOTION");
}

}  // namespace
