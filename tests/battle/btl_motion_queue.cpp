// A unit's motion scheduler with motions that record what is done to them: posting and its
// refusals, the waiting list served in order, the newest reaction begun, each CompareWith
// answer carried out (wait, drop, suspend to the front of the waiting list, replace), finished
// motions ended and released, and clearing.
#include "battle/btl_motion_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battleview/motions/motion_data.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

// Shared record of what happened, by motion name.
struct Journal {
  std::vector<std::string> lines;
  std::string Text() const {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : " ") + l;
    return s;
  }
};

class NamedMotion : public FINFLGMOTION {
 public:
  NamedMotion(BATTLEMAIN* battle, const char* name, Journal* journal, int32_t answer = MOTION_COMPARE_WAIT)
      : FINFLGMOTION(battle, nullptr), name_(name), journal_(journal), answer_(answer) {}
  ~NamedMotion() override { journal_->lines.push_back("free:" + name_); }
  const char* GetClassName() const override { return "NAMEDMOTION"; }
  int32_t CompareWith(MOTIONDATA* other) override { return other ? answer_ : MOTION_COMPARE_WAIT; }
  bool OnBegin(bool interrupt) override {
    journal_->lines.push_back(std::string(interrupt ? "begin!" : "begin:") + name_);
    return FINFLGMOTION::OnBegin(interrupt);
  }
  void OnEnd(bool replaced, int32_t reason) override {
    journal_->lines.push_back(std::string(replaced ? "replaced:" : "end:") + name_ + std::to_string(reason));
  }
  void OnSuspend() override { journal_->lines.push_back("suspend:" + name_); }

 private:
  std::string name_;
  Journal* journal_;
  int32_t answer_;
};

class QueueTest : public BattleBodyEnv {
 protected:
  NamedMotion* M(const char* name, int32_t answer = MOTION_COMPARE_WAIT) {
    return new NamedMotion(battle_, name, &journal_, answer);
  }
  std::string Take() {
    std::string t = journal_.Text();
    journal_.lines.clear();
    return t;
  }
  Journal journal_;
};

TEST_F(QueueTest, PostingAndItsRefusals) {
  BTLMOTIONQUEUE q;
  NamedMotion* a = M("a");
  EXPECT_FALSE(q.Post(nullptr));
  EXPECT_TRUE(q.Post(a));
  EXPECT_FALSE(q.Post(a));          // already waiting
  EXPECT_TRUE(q.PostInterrupt(a));  // the other list is another matter
  EXPECT_TRUE(q.WithdrawInterrupt(a, false));
  NamedMotion* running = M("r");
  running->Begin(false);
  EXPECT_FALSE(q.Post(running));
  EXPECT_FALSE(q.PostInterrupt(running));
  EXPECT_FALSE(q.Withdraw(running, true));
  running->Release();
  EXPECT_FALSE(q.Withdraw(nullptr, true));
  EXPECT_FALSE(q.WithdrawInterrupt(a, true));  // not in that list any more
  EXPECT_TRUE(q.Withdraw(a, true));
  EXPECT_EQ(q.GetWaitingCount(), 0u);
  EXPECT_EQ(Take(), "begin:r end:r1 free:r free:a");
  EXPECT_FALSE(q.Step());
}

TEST_F(QueueTest, WaitingMotionsRunInOrderAndFinishedOnesLeave) {
  BTLMOTIONQUEUE q;
  NamedMotion* a = M("a");
  NamedMotion* b = M("b");
  q.Post(a);
  q.Post(b);
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(q.GetCurrent(), a);
  EXPECT_FALSE(q.Step());  // a runs
  a->SetFinished(true);
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(q.GetCurrent(), b);
  EXPECT_EQ(Take(), "begin:a end:a0 free:a begin:b");
  b->SetFinished(true);
  EXPECT_FALSE(q.Step());
  EXPECT_EQ(q.GetCurrent(), nullptr);
  EXPECT_EQ(Take(), "end:b0 free:b");
}

TEST_F(QueueTest, TheNewestReactionIsOfferedAndBegun) {
  BTLMOTIONQUEUE q;
  q.PostInterrupt(M("r1", MOTION_COMPARE_REPLACE));
  q.PostInterrupt(M("r2", MOTION_COMPARE_REPLACE));
  q.Post(M("w"));
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(Take(), "begin!r2");
  // The older reaction stays queued until the current one's answer lets it in.
  EXPECT_EQ(q.GetInterruptCount(), 1u);
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(Take(), "replaced:r20 free:r2 begin!r1");
  EXPECT_EQ(q.GetInterruptCount(), 0u);
  EXPECT_EQ(q.GetWaitingCount(), 1u);
}

TEST_F(QueueTest, EachAnswerIsCarriedOut) {
  BTLMOTIONQUEUE q;
  // Wait.
  q.Post(M("cmd", MOTION_COMPARE_WAIT));
  q.Step();
  q.PostInterrupt(M("hit"));
  EXPECT_FALSE(q.Step());
  EXPECT_EQ(q.GetInterruptCount(), 1u);
  EXPECT_EQ(Take(), "begin:cmd");
  q.Clear();
  EXPECT_EQ(Take(), "end:cmd1 free:cmd free:hit");
  // Drop.
  q.Post(M("cmd", MOTION_COMPARE_DROP));
  q.Step();
  q.PostInterrupt(M("hit"));
  EXPECT_FALSE(q.Step());
  EXPECT_EQ(q.GetInterruptCount(), 0u);
  EXPECT_EQ(Take(), "begin:cmd free:hit");
  q.Clear();
  Take();
  // Suspend: the current motion waits at the front and resumes with a plain begin.
  NamedMotion* cmd = M("cmd", MOTION_COMPARE_SUSPEND);
  q.Post(cmd);
  q.Post(M("next"));
  q.Step();
  NamedMotion* hit = M("hit");
  q.PostInterrupt(hit);
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(q.GetCurrent(), hit);
  EXPECT_EQ(q.GetWaitingCount(), 2u);
  hit->SetFinished(true);
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(q.GetCurrent(), cmd);
  EXPECT_EQ(Take(), "begin:cmd suspend:cmd begin!hit end:hit0 free:hit begin:cmd");
  q.Clear();
  EXPECT_EQ(Take(), "end:cmd1 free:cmd free:next");
  // Replace.
  q.Post(M("cmd", MOTION_COMPARE_REPLACE));
  q.Step();
  q.PostInterrupt(M("hit"));
  EXPECT_TRUE(q.Step());
  EXPECT_EQ(Take(), "begin:cmd replaced:cmd0 free:cmd begin!hit");
}

}  // namespace
