// The command manager: its three groups and their masks, the enumeration orders, queuing and
// withdrawing, taking commands out, the running switch and the brightness it restores once the
// queue has run dry. Commands here are owned by the manager, so each counts its own deletion
// and is known by its user's record id.
#include "battle/btl_cmd_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "battleview/command_test_env.h"
#include "rules/action_records.h"

using namespace battletest;

namespace {

// A command that counts its deletion.
class CountedCommand : public TestCommand {
 public:
  CountedCommand(BATTLEMAIN* battle, UNIT_LIST* pool, UNIT_STATUS* user, int* deleted)
      : TestCommand(battle, pool, user), deleted_(deleted) {}
  ~CountedCommand() override { ++*deleted_; }

 private:
  int* deleted_;
};

class ManagerTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> set = FullSet();
    // An action of 0.6 s: 36 fixed steps.
    set.push_back({"ACTION010_1A", "S300P0 1 2"});
    WriteCharacter(11, set);
    ASSERT_TRUE(manager().Start());
  }
  void TearDown() override {
    manager().Stop();
    CommandEnv::TearDown();
  }
  BTLCMDMANAGER& manager() { return battle_->GetCommandManager(); }

  // A command of a new user with that record id, owned by whoever it is given to; without a
  // visual record it cannot begin.
  CountedCommand* Make(int32_t id, const BtVisual* visual = nullptr) {
    UNIT_STATUS* user = MakeStatus(id, 0);
    CountedCommand* c = new CountedCommand(battle_, &pool_, user, &deleted_);
    c->SetVisualRecord(visual);
    return c;
  }
  // A command of a unit standing on the field that plays the long action against a target.
  CountedCommand* Playing(int32_t id, uint32_t visualFlags = 0) {
    CountedCommand* c = Make(id, Visual(10));
    const_cast<BtVisual*>(c->GetVisual())->visualFlags = visualFlags;
    Place(11, c->GetUser(), D3DXVECTOR3((float)(id % 10) * 2.0f, 0, 0));
    c->AddResult(c->GetUser(), RESULT_ROLE_USER, HIT_UNTESTED, 0);
    return c;
  }
  static int32_t IdOf(BTLCMD* c) { return c ? c->GetUser()->GetId() : 0; }
  std::string Walk(uint32_t mask, bool reverse) {
    std::string s;
    for (int32_t i = 0;; ++i) {
      BTLCMD* c = manager().GetAt(i, mask, reverse);
      if (!c) break;
      s += (s.empty() ? "" : " ") + std::to_string(IdOf(c));
    }
    return s;
  }

  int deleted_ = 0;
};

TEST_F(ManagerTest, GroupsMasksAndTheirOrders) {
  BTLCMDMANAGER& m = manager();
  EXPECT_STREQ("BTLCMDMANAGER", m.GetClassName());
  EXPECT_EQ(nullptr, m.GetAt(0, BTLCMD_GROUP_DONE, true));
  EXPECT_TRUE(m.IsEmpty(BTLCMD_GROUP_ALL));

  // Two commands that cannot begin are filed as done, in their order, in one step.
  ASSERT_TRUE(m.Enqueue(Make(101)));
  ASSERT_TRUE(m.Enqueue(Make(102)));
  Step();
  EXPECT_EQ(2, m.Count(BTLCMD_GROUP_WAITING)) << "the switch is off: nothing is taken";
  m.SetRunning(true);
  Step();
  EXPECT_EQ(2, m.Count(BTLCMD_GROUP_DONE));
  EXPECT_EQ(0, m.Count(BTLCMD_GROUP_WAITING));
  // One plays; two more wait behind it.
  CountedCommand* playing = Playing(103);
  ASSERT_TRUE(m.Enqueue(playing));
  Step();
  ASSERT_EQ(playing, m.GetCurrent());
  CountedCommand* d = Make(104);
  CountedCommand* e = Make(105);
  ASSERT_TRUE(m.Enqueue(d));
  ASSERT_TRUE(m.Enqueue(e));

  EXPECT_EQ(2, m.Count(BTLCMD_GROUP_DONE));
  EXPECT_EQ(1, m.Count(BTLCMD_GROUP_CURRENT));
  EXPECT_EQ(2, m.Count(BTLCMD_GROUP_WAITING));
  EXPECT_EQ(3, m.Count(6));
  EXPECT_EQ(5, m.Count(BTLCMD_GROUP_ALL));
  EXPECT_FALSE(m.IsEmpty(6));
  EXPECT_EQ("101 102 103 104 105", Walk(BTLCMD_GROUP_ALL, false));
  EXPECT_EQ("105 104 103 102 101", Walk(BTLCMD_GROUP_ALL, true));
  EXPECT_EQ("101 102 104 105", Walk(5, false));
  EXPECT_EQ("105 104 103", Walk(6, true));
  // The chain rules' question: the most recently finished command.
  EXPECT_EQ(102, IdOf(m.GetAt(0, BTLCMD_GROUP_DONE, true)));
  EXPECT_EQ(nullptr, m.GetAt(-1, BTLCMD_GROUP_ALL, false));
  EXPECT_EQ(nullptr, m.GetAt(5, BTLCMD_GROUP_ALL, false));

  // Finding by the acting unit.
  EXPECT_EQ(d, m.FindByUser(d->GetUser(), BTLCMD_GROUP_ALL, false));
  EXPECT_EQ(nullptr, m.FindByUser(d->GetUser(), BTLCMD_GROUP_DONE, false));
  EXPECT_EQ(nullptr, m.FindByUser(nullptr, BTLCMD_GROUP_ALL, false));
  EXPECT_EQ(2, m.IndexOfUser(playing->GetUser(), BTLCMD_GROUP_ALL, false));
  EXPECT_EQ(0, m.IndexOfUser(e->GetUser(), BTLCMD_GROUP_ALL, true));
  EXPECT_EQ(2, m.IndexOfUser(e->GetUser(), 6, false));
  EXPECT_EQ(-1, m.IndexOfUser(e->GetUser(), BTLCMD_GROUP_DONE, false));
  EXPECT_EQ(-1, m.IndexOfUser(nullptr, BTLCMD_GROUP_ALL, false));

  // Queuing twice keeps one entry; null is refused.
  EXPECT_FALSE(m.Enqueue(d));
  EXPECT_FALSE(m.Enqueue(nullptr));
  EXPECT_EQ("104 105", Walk(BTLCMD_GROUP_WAITING, false));

  // Magic commands counted by gem: two of gem 3, one of gem 5, in any group.
  BtMagic gem3{};
  gem3.gemId = 3;
  BtMagic gem5{};
  gem5.gemId = 5;
  static_cast<TestCommand*>(m.GetAt(0, BTLCMD_GROUP_DONE, false))->SetMagicRecord(&gem3);
  d->SetMagicRecord(&gem3);
  e->SetMagicRecord(&gem5);
  std::map<int32_t, int32_t> gems{{5, 1}};
  EXPECT_TRUE(m.CountByGem(gems, BTLCMD_GROUP_ALL));
  EXPECT_EQ((std::map<int32_t, int32_t>{{3, 2}, {5, 2}}), gems);
  gems.clear();
  EXPECT_TRUE(m.CountByGem(gems, BTLCMD_GROUP_DONE));
  EXPECT_EQ((std::map<int32_t, int32_t>{{3, 1}}), gems);

  // Withdrawing the most recent input deletes it; a command not queued is no error.
  EXPECT_TRUE(m.RemoveQueued(m.GetAt(0, BTLCMD_GROUP_WAITING, true), true));
  EXPECT_EQ(1, deleted_);
  EXPECT_EQ("104", Walk(BTLCMD_GROUP_WAITING, false));
  EXPECT_TRUE(m.RemoveQueued(playing, false));
  EXPECT_FALSE(m.RemoveQueued(nullptr, true));
  EXPECT_EQ("101 102 103 104", Walk(BTLCMD_GROUP_ALL, false));

  // Taken out, the done and waiting commands pass to the caller, in forward order.
  std::vector<BTLCMD*> taken;
  EXPECT_TRUE(m.TakeCommands(taken, 5, true));
  ASSERT_EQ(3u, taken.size());
  EXPECT_EQ(101, IdOf(taken[0]));
  EXPECT_EQ(102, IdOf(taken[1]));
  EXPECT_EQ(104, IdOf(taken[2]));
  EXPECT_EQ(1, deleted_);
  EXPECT_EQ("103", Walk(BTLCMD_GROUP_ALL, false));
  // Without take they stay.
  std::vector<BTLCMD*> peek;
  EXPECT_TRUE(m.TakeCommands(peek, BTLCMD_GROUP_ALL, false));
  EXPECT_EQ(1u, peek.size());
  EXPECT_EQ(1, m.Count(BTLCMD_GROUP_ALL));
  std::vector<BTLCMD*> none;
  EXPECT_FALSE(m.TakeCommands(none, BTLCMD_GROUP_DONE, true));
  for (BTLCMD* c : taken) delete c;
  EXPECT_EQ(4, deleted_);

  // Clearing the current group deletes the playing command.
  m.Clear(BTLCMD_GROUP_CURRENT);
  EXPECT_EQ(5, deleted_);
  EXPECT_EQ(nullptr, m.GetCurrent());
  EXPECT_TRUE(m.IsEmpty(BTLCMD_GROUP_ALL));
}

TEST_F(ManagerTest, StartingAndStoppingEmptyEveryGroup) {
  BTLCMDMANAGER& m = manager();
  m.SetRunning(true);
  ASSERT_TRUE(m.Enqueue(Make(101)));
  Step();
  ASSERT_TRUE(m.Enqueue(Playing(102)));
  Step();
  ASSERT_TRUE(m.Enqueue(Make(103)));
  ASSERT_EQ(3, m.Count(BTLCMD_GROUP_ALL));
  m.Stop();
  EXPECT_EQ(3, deleted_);
  EXPECT_TRUE(m.IsEmpty(BTLCMD_GROUP_ALL));
  ASSERT_TRUE(m.Start());
  EXPECT_FALSE(m.IsRunning());
  EXPECT_FALSE(m.Start()) << "already started";
  ASSERT_TRUE(m.Enqueue(Make(104)));
  m.SetRunning(true);
  m.Stop();
  EXPECT_EQ(4, deleted_);
  ASSERT_TRUE(m.Start());
  EXPECT_FALSE(m.IsRunning());
}

TEST_F(ManagerTest, ASwitchedOffManagerFinishesTheCurrentCommandAndHoldsTheRest) {
  BTLCMDMANAGER& m = manager();
  CountedCommand* first = Playing(101);
  CountedCommand* second = Playing(102);
  ASSERT_TRUE(m.Enqueue(first));
  ASSERT_TRUE(m.Enqueue(second));
  m.SetRunning(true);
  Step();
  ASSERT_EQ(first, m.GetCurrent());
  EXPECT_EQ(BTLCMD_AFTER_MOTION, first->GetState());
  m.SetRunning(false);
  // The first goes on and is applied (its actor stands again); the second keeps waiting.
  const int steps = StepUntil([&] { return m.GetCurrent() == nullptr; }, 200);
  ASSERT_GT(steps, 30);
  EXPECT_EQ(BTLCMD_FINISHED, first->GetState());
  EXPECT_TRUE(first->IsResultsShown()) << "applied";
  EXPECT_EQ("101", Walk(BTLCMD_GROUP_DONE, false));
  Step(10);
  EXPECT_EQ("102", Walk(BTLCMD_GROUP_WAITING, false));
  EXPECT_EQ(BTLCMD_NOT_BEGUN, second->GetState());
  // Switched on again, it begins in the next step.
  m.SetRunning(true);
  Step();
  EXPECT_EQ(second, m.GetCurrent());
  EXPECT_EQ(BTLCMD_AFTER_MOTION, second->GetState());
}

TEST_F(ManagerTest, TheBrightnessComesBackOnlyWhenNothingWaits) {
  BTLCMDMANAGER& m = manager();
  CountedCommand* first = Playing(101, BTLCMD_VISUAL_DIM);
  CountedCommand* second = Playing(102, BTLCMD_VISUAL_DIM);
  ASSERT_TRUE(m.Enqueue(first));
  ASSERT_TRUE(m.Enqueue(second));
  m.SetRunning(true);
  // The first dims the battle to 0.5 over 30 steps, then plays on.
  ASSERT_GT(StepUntil([&] { return m.GetCurrent() != first; }, 200), 30);
  EXPECT_FLOAT_EQ(0.5f, battle_->GetBrightness());
  // While the second waits and then plays, the battle stays dim.
  bool stayedDim = true;
  const int steps = StepUntil(
      [&] {
        if (m.GetCurrent() == nullptr && m.IsEmpty(6)) return true;
        stayedDim = stayedDim && battle_->GetBrightness() == 0.5f;
        return false;
      },
      200);
  ASSERT_GT(steps, 30);
  EXPECT_TRUE(stayedDim);
  EXPECT_TRUE(second->IsResultsShown()) << "applied";
  // The last one applied: back to 1.0 over 0.5 s (30 steps).
  Step(14);
  EXPECT_NEAR(0.75f, battle_->GetBrightness(), 0.02f);
  Step(16);
  EXPECT_FLOAT_EQ(1.0f, battle_->GetBrightness());
}

TEST_F(ManagerTest, TheCameraSwitchIsOffWhileTheCurrentVisualHoldsTheCamera) {
  BTLCMDMANAGER& m = manager();
  EXPECT_TRUE(m.IsCameraSwitchOn());
  EXPECT_TRUE(IsBattleCameraSwitchOn(nullptr));
  CountedCommand* holding = Playing(101, kVisualFlagHoldCamera);
  ASSERT_TRUE(m.Enqueue(holding));
  m.SetRunning(true);
  Step();
  ASSERT_EQ(holding, m.GetCurrent());
  EXPECT_FALSE(m.IsCameraSwitchOn());
  EXPECT_FALSE(IsBattleCameraSwitchOn(battle_));
  StepUntil([&] { return m.GetCurrent() == nullptr; }, 200);
  EXPECT_TRUE(IsBattleCameraSwitchOn(battle_));
}

}  // namespace
