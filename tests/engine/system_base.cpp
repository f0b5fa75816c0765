/*
 * Drives SYSTEM_BASE through its lifecycle with Probe, a subclass that appends each hook call to a
 * shared log so tests compare exact hook sequences. Tests cover start and stop, activation
 * counting, the first update and first draw, references and holds, naming, the last release, and
 * connection calls forwarded to SYSTEM_MANAGER, null managers included.
 */
#include "engine/system_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system_manager.h"

namespace {

// Records its hooks; connects itself to a manager while active.
class Probe : public SYSTEM_BASE {
 public:
  // The log is borrowed and must outlive the probe, since the destructor still writes to it; with
  // a manager, activation connects the probe at priority 0 and deactivation disconnects it.
  explicit Probe(std::vector<std::string>* log, SYSTEM_MANAGER* m = nullptr) : log_(log), manager_(m) {}
  ~Probe() override { log_->push_back("dtor"); }
  const char* GetClassName() const override { return "PROBE"; }
  bool OnStart() override {
    log_->push_back("OnStart");
    return startAnswer;
  }
  void OnStop(int reason) override { log_->push_back("OnStop" + std::to_string(reason)); }
  void OnActivate() override {
    log_->push_back("OnActivate");
    if (manager_) ConnectTo(manager_, 0);
  }
  void OnDeactivate() override {
    log_->push_back("OnDeactivate");
    if (manager_) DisconnectFrom(manager_);
  }
  bool OnFirstUpdate(const FRAMETIME&) override {
    log_->push_back("OnFirstUpdate");
    return firstAnswer;
  }
  bool OnUpdate(const FRAMETIME&) override {
    log_->push_back("OnUpdate");
    return true;
  }
  bool OnFirstDraw(int pass, bool flag) override {
    log_->push_back("OnFirstDraw" + std::to_string(pass) + (flag ? "t" : "f"));
    return true;
  }
  bool OnDraw(int, bool) override {
    log_->push_back("OnDraw");
    return true;
  }

  // Returned by OnStart and OnFirstUpdate, so a test can refuse a start or a first update.
  bool startAnswer = true;
  bool firstAnswer = true;

 private:
  std::vector<std::string>* log_;
  SYSTEM_MANAGER* manager_;
};

using Log = std::vector<std::string>;

}  // namespace

TEST(SystemBase, StartStopAndActivation) {
  Log log;
  Probe* p = new Probe(&log);
  EXPECT_FALSE(p->Stop());  // never started: no hook
  EXPECT_TRUE(log.empty());

  EXPECT_TRUE(p->Start());
  EXPECT_FALSE(p->Start());  // second start changes nothing
  EXPECT_EQ(log, (Log{"OnStart", "OnActivate"}));
  EXPECT_EQ(p->GetActivationCount(), 1);

  log.clear();
  EXPECT_TRUE(p->Stop());
  EXPECT_EQ(log, (Log{"OnDeactivate", "OnStop0"}));
  EXPECT_FALSE(p->IsActive());

  // A refused start: OnStop (2), neither started nor active.
  log.clear();
  p->startAnswer = false;
  EXPECT_FALSE(p->Start());
  EXPECT_EQ(log, (Log{"OnStart", "OnStop2"}));
  EXPECT_FALSE(p->IsStarted());
  EXPECT_EQ(p->GetActivationCount(), 0);

  // Activation counts: at 0 a decrement does nothing; a negative count jumps to 1.
  log.clear();
  EXPECT_EQ(p->DecActivation(), 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p->IncActivation(), 1);
  EXPECT_EQ(p->IncActivation(), 2);
  EXPECT_EQ(p->DecActivation(), 1);
  // Only the rise from 0 to 1 fired OnActivate; 1 to 2 and back to 1 fired nothing.
  EXPECT_EQ(log, (Log{"OnActivate"}));
  p->DecActivation();
  // The count is back at 0; Release drops the single reference and deletes p.
  p->Release();
}

TEST(SystemBase, FirstUpdateAndFirstDrawRunOncePerKind) {
  Log log;
  Probe* p = new Probe(&log);
  FRAMETIME t;
  p->firstAnswer = false;
  // With firstAnswer false the first Update returns false after OnFirstUpdate and skips OnUpdate;
  // the second skips OnFirstUpdate and calls OnUpdate.
  EXPECT_FALSE(p->Update(t));
  EXPECT_TRUE(p->Update(t));
  EXPECT_EQ(log, (Log{"OnFirstUpdate", "OnUpdate"}));

  log.clear();
  p->Draw(0, false);
  p->Draw(0, true);
  p->Draw(0, false);
  p->Draw(3, true);
  // Each pass and flag pair not seen before gets OnFirstDraw before OnDraw; the repeated (0,
  // false) draw gets only OnDraw.
  EXPECT_EQ(log, (Log{"OnFirstDraw0f", "OnDraw", "OnFirstDraw0t", "OnDraw", "OnDraw", "OnFirstDraw3t", "OnDraw"}));
  p->Release();
}

TEST(SystemBase, ReferencesHoldsAndNames) {
  Log log;
  Probe* p = new Probe(&log);
  EXPECT_EQ(p->ReleaseHold(), 1);  // no hold: nothing released
  // A new object starts at one reference; a hold adds both a hold and a reference, and releasing
  // the hold takes both back.
  EXPECT_EQ(p->AddHold(), 2);
  EXPECT_EQ(p->AddRef(), 3);
  EXPECT_EQ(p->ReleaseHold(), 2);
  EXPECT_EQ(p->GetHoldCount(), 0);
  EXPECT_EQ(p->Release(), 1);

  p->SetName("hero");
  EXPECT_STREQ(p->GetName(), "hero");
  p->SetName(nullptr);
  EXPECT_STREQ(p->GetName(), "");
  SYSTEM_BASE plain;
  EXPECT_STREQ(plain.GetClassName(), "SYSTEM_BASE");
  EXPECT_EQ(plain.GetReleasePolicy(), 0);
  EXPECT_EQ(p->Release(), 0);
  EXPECT_EQ(log.back(), "dtor");
}

TEST(SystemBase, LastReleaseStopsDeactivatesAndDisconnects) {
  Log log;
  SYSTEM_MANAGER m("mainSystem");
  SYSTEM_MANAGER other("other");
  Probe* p = new Probe(&log, &m);
  p->Start();
  // The probe is now in m at priority 0, through OnActivate, and in other at priority 5.
  p->ConnectTo(&other, 5);
  EXPECT_TRUE(m.IsConnected(p));
  EXPECT_EQ(p->GetManagers().size(), 2u);
  log.clear();
  EXPECT_EQ(p->Release(), 0);
  // DoStop (1) lowers the activation (OnDeactivate), then OnStop (1); then destruction.
  EXPECT_EQ(log, (Log{"OnDeactivate", "OnStop1", "dtor"}));
  // Both managers end up empty, so the last release removes every connection, not only the one
  // OnDeactivate drops.
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_TRUE(other.IsEmpty());
}

TEST(SystemBase, ForwardingOverNullManagers) {
  SYSTEM_BASE s;
  // Each forwarding call given a null manager fails, returning false or 0.
  EXPECT_FALSE(s.ConnectTo(nullptr, 1));
  EXPECT_FALSE(s.DisconnectFrom(nullptr));
  EXPECT_FALSE(s.IsConnectedTo(nullptr));
  EXPECT_EQ(s.CountIn(nullptr), 0);
  EXPECT_EQ(s.GetPriorityIn(nullptr), 0);
  EXPECT_FALSE(s.SetPriorityIn(nullptr, 3));
  SYSTEM_MANAGER m("m");
  s.ConnectTo(&m, 4);
  // A second connect to the same manager adds a second entry; GetPriorityIn reports the first
  // one's priority, 4.
  s.ConnectTo(&m, 6);
  EXPECT_EQ(s.CountIn(&m), 2);
  EXPECT_EQ(s.GetPriorityIn(&m), 4);
  s.DisconnectAll();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_TRUE(s.GetManagers().empty());
}
