#include "engine/system_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/system_base.h"

namespace {

using Order = std::vector<std::string>;

// A system that records its updates under its name and can run an action when updated.
class Node : public SYSTEM_BASE {
 public:
  Node(Order* order, const char* name, int policy = 0) : order_(order), policy_(policy) { SetName(name); }
  int32_t GetReleasePolicy() const override { return policy_; }
  bool OnUpdate(const FRAMETIME&) override {
    order_->push_back(GetName());
    if (action) action(this);
    return answer;
  }
  bool OnDraw(int pass, bool) override {
    order_->push_back(std::string(GetName()) + std::to_string(pass));
    return true;
  }

  std::function<void(Node*)> action;
  bool answer = true;

 private:
  Order* order_;
  int policy_;
};

const FRAMETIME kStep{};

}  // namespace

TEST(SystemManager, WalksByAscendingPriorityStableAmongEquals) {
  Order order;
  SYSTEM_MANAGER m("mainSystem");
  Node a(&order, "a"), b(&order, "b"), c(&order, "c"), d(&order, "d");
  m.Connect(&a, 5);
  m.Connect(&b, 3);
  m.Connect(&c, 3);
  m.Connect(&d, 7);
  EXPECT_TRUE(m.Update(kStep));
  EXPECT_EQ(order, (Order{"b", "c", "a", "d"}));
  order.clear();
  EXPECT_TRUE(m.Draw(2, false));
  EXPECT_EQ(order, (Order{"b2", "c2", "a2", "d2"}));

  // Same priority again: no re-sort, no change.
  const uint32_t changes = m.GetChangeCount();
  EXPECT_TRUE(m.SetPriority(&a, 5));
  order.clear();
  m.Update(kStep);
  EXPECT_EQ(m.GetChangeCount(), changes);
  // A new priority is stored in place and the entries are stably re-sorted: b (first in the
  // array) stays ahead of d among the entries of priority 7.
  EXPECT_TRUE(m.SetPriority(&b, 7));
  order.clear();
  m.Update(kStep);
  EXPECT_EQ(order, (Order{"c", "a", "b", "d"}));
  m.AllDisconnect();
}

TEST(SystemManager, ChangesDuringAWalk) {
  Order order;
  SYSTEM_MANAGER m("mainSystem");
  Node a(&order, "a"), b(&order, "b"), c(&order, "c"), late(&order, "late");
  m.Connect(&a, 1);
  m.Connect(&b, 2);
  m.Connect(&c, 3);

  // A system disconnecting itself: every remaining system still runs exactly once.
  a.action = [&](Node* self) { m.Disconnect(self); };
  m.Update(kStep);
  EXPECT_EQ(order, (Order{"a", "b", "c"}));
  EXPECT_FALSE(m.IsConnected(&a));

  // A system connecting a new one (before itself in priority): updated in the same walk.
  order.clear();
  b.action = [&](Node*) {
    if (!m.IsConnected(&late)) m.Connect(&late, 0);
  };
  m.Update(kStep);
  EXPECT_EQ(order, (Order{"b", "late", "c"}));

  // A system disconnecting one that has not run yet: that one is not called.
  order.clear();
  b.action = [&](Node*) { m.Disconnect(&c); };
  m.Update(kStep);
  EXPECT_EQ(order, (Order{"late", "b"}));

  // A false answer ends the walk; the next walk starts from the front again.
  order.clear();
  b.action = nullptr;
  m.Connect(&c, 3);
  late.answer = false;
  EXPECT_FALSE(m.Update(kStep));
  EXPECT_EQ(order, (Order{"late"}));
  late.answer = true;
  order.clear();
  EXPECT_TRUE(m.Update(kStep));
  EXPECT_EQ(order, (Order{"late", "b", "c"}));
  m.AllDisconnect();
}

TEST(SystemManager, DoubleConnectionsAndEdgeCases) {
  Order order;
  SYSTEM_MANAGER m("m");
  Node a(&order, "a"), b(&order, "b");
  // An empty walk returns true and leaves the pass value alone.
  EXPECT_TRUE(m.Update(kStep));
  EXPECT_EQ(m.GetPass(), 0u);

  EXPECT_FALSE(m.Connect(nullptr, 1));
  m.Connect(&a, 1);
  m.Connect(&b, 2);
  m.Connect(&a, 3);
  m.Update(kStep);
  EXPECT_EQ(order, (Order{"a", "b", "a"}));
  EXPECT_EQ(m.Count(&a), 2);
  EXPECT_TRUE(m.Disconnect(&a));  // the last entry (priority 3) goes
  EXPECT_EQ(m.GetPriority(&a), 1);
  EXPECT_EQ(a.GetManagers().size(), 1u);
  EXPECT_TRUE(m.Disconnect(&a));
  EXPECT_FALSE(m.Disconnect(&a));
  EXPECT_FALSE(m.SetPriority(&a, 3));

  // The pass value and the change counter step from 0xFFFFFFFF to 1; b, stamped with pass 1
  // long ago, is still called in the walk after the wrap.
  m.SetCountersForTest(0xFFFFFFFFu, 0xFFFFFFFFu);
  order.clear();
  m.Update(kStep);
  EXPECT_EQ(m.GetPass(), 1u);
  EXPECT_EQ(order, (Order{"b"}));
  m.Connect(&a, 0);
  EXPECT_EQ(m.GetChangeCount(), 1u);
  m.AllDisconnect();
}

TEST(SystemManager, AllDisconnectReleasesOrReports) {
  setenv("KARVO_DEBUG_OUTPUT", "1", 1);
  Order order;
  Node* owned = new Node(&order, "owned", 2);
  owned->AddRef();
  owned->AddRef();  // three references
  Node keep1(&order, ""), keep2(&order, "keeper");
  Node odd(&order, "odd", 7);
  {
    SYSTEM_MANAGER m("mainSystem");
    m.Connect(&keep1, 0);
    m.Connect(&odd, 1);
    m.Connect(owned, 2);
    m.Connect(&keep2, 3);
    testing::internal::CaptureStderr();
    m.AllDisconnect();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m.IsEmpty());
    // The heading once, one line per system of policy 0 (class name when unnamed); nothing
    // for other policies; the policy-2 system was released three times (destroyed).
    size_t heading = out.find("zrSystem::SYSTEM_MANAGER::AllDisconnect: mainSystem");
    EXPECT_NE(heading, std::string::npos) << out;
    EXPECT_EQ(out.find("zrSystem::", heading + 1), std::string::npos) << out;
    EXPECT_NE(out.find("  The system to be released is not released manually. ("), std::string::npos);
    EXPECT_NE(out.find(":keeper)"), std::string::npos) << out;
    EXPECT_NE(out.find(":SYSTEM_BASE)"), std::string::npos) << out;
    EXPECT_EQ(out.find("odd"), std::string::npos) << out;
  }
  EXPECT_TRUE(keep1.GetManagers().empty());
  EXPECT_TRUE(keep2.GetManagers().empty());
}
