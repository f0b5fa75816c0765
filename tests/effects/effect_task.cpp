// The effect task list: registration and slot policies, the update walk's steps, the draw walk's
// treatment of new tasks, and the resets.
#include <algorithm>
#include <functional>
#include <vector>

#include "effect_fixture.h"

namespace {

// What a probe task saw; owned by the test, so it outlives the probe.
struct Record {
  std::vector<float> steps;  // every Update's dt
  int draws = 0;
  int deleted = 0;
};

class Probe : public CEffectTask {
 public:
  Probe(int32_t layer, Record* record, int updates = 1000) : CEffectTask(layer), m_Record(record), m_Left(updates) {}
  ~Probe() override { ++m_Record->deleted; }
  bool Update(float dt) override {
    m_Record->steps.push_back(dt);
    if (onUpdate) onUpdate();
    return --m_Left > 0;
  }
  bool Draw() override {
    ++m_Record->draws;
    if (onDraw) onDraw();
    return true;
  }
  std::function<void()> onUpdate, onDraw;

 private:
  Record* m_Record;
  int m_Left;
};

class EffectTaskTest : public EffectTest {};

TEST_F(EffectTaskTest, ATaskMadeBeforeTheFrameIsUpdatedWithStepZeroAndDrawnInThatFrame) {
  Record r;
  Probe* p = new Probe(kEffectLayerDepth, &r);
  EXPECT_EQ(p->m_Flags & (kEffectTaskNew | kEffectTaskRegistered), kEffectTaskNew | kEffectTaskRegistered);
  EffectsFrame(0.25f);
  EXPECT_EQ(r.steps, std::vector<float>{0.0f});
  EXPECT_EQ(r.draws, 1);
  EffectsFrame(0.5f);
  EXPECT_EQ(r.steps, (std::vector<float>{0.0f, 0.5f}));
  EXPECT_FLOAT_EQ(p->m_Elapsed, 0.5f);  // the first step counts 0
  EXPECT_EQ(r.draws, 2);
  EXPECT_EQ(GetEffectFrameTime(), 0.0f);  // the walk used the step up
}

TEST_F(EffectTaskTest, ATaskMadeDuringTheDrawIsDrawnFromTheNextFrameWithTheFullStep) {
  Record first, late;
  Probe* maker = new Probe(kEffectLayerDepth, &first);
  maker->onDraw = [&] {
    if (first.draws == 1) new Probe(kEffectLayerDepth, &late);
  };
  EffectsFrame(0.1f);
  EXPECT_TRUE(late.steps.empty());
  EXPECT_EQ(late.draws, 0);
  EffectsFrame(0.2f);
  // Its new bit went in the draw walk, so its first update has the full step.
  EXPECT_EQ(late.steps, std::vector<float>{0.2f});
  EXPECT_EQ(late.draws, 1);
}

TEST_F(EffectTaskTest, WhilePausedTasksAreDrawnAndNewOnesWaitForTheFirstRealStep) {
  Record old, fresh;
  new Probe(kEffectLayerDepth, &old);
  EffectsFrame(0.1f);
  new Probe(kEffectLayerDepth, &fresh);
  EffectsFrame(0.0f);
  EffectsFrame(0.0f);
  EXPECT_EQ(old.steps.size(), 1u);  // no walk while paused
  EXPECT_EQ(old.draws, 3);
  EXPECT_EQ(fresh.draws, 0);  // never updated: never drawn
  EffectsFrame(0.3f);
  EXPECT_EQ(fresh.steps, std::vector<float>{0.3f});
  EXPECT_EQ(fresh.draws, 1);
}

TEST_F(EffectTaskTest, FreedSlotsAreReusedLastFreedFirstExceptByLayerOne) {
  Record r;
  Probe* a = new Probe(kEffectLayerAdd, &r);
  Probe* b = new Probe(kEffectLayerAdd, &r);
  new Probe(kEffectLayerAdd, &r);
  const uint32_t ia = a->m_ListIndex, ib = b->m_ListIndex;
  delete a;
  delete b;
  EXPECT_EQ(r.deleted, 2);
  // Layer 1 always appends and leaves the free stack alone.
  Probe* overlay = new Probe(kEffectLayerOverlay, &r);
  EXPECT_EQ(overlay->m_ListIndex, 3u);
  Probe* c = new Probe(kEffectLayerControl, &r);
  Probe* d = new Probe(kEffectLayerDarken, &r);
  EXPECT_EQ(c->m_ListIndex, ib);
  EXPECT_EQ(d->m_ListIndex, ia);
  Probe* e = new Probe(kEffectLayerDepth, &r);
  EXPECT_EQ(e->m_ListIndex, 4u);
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerAdd), 1);
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerOverlay), 1);
  EXPECT_EQ(GetEffectTaskList().slots.size(), 5u);
}

TEST_F(EffectTaskTest, TheUpdateWalkDeletesATaskThatAnswersFalse) {
  Record r;
  new Probe(kEffectLayerDepth, &r, 2);
  EffectsFrame(0.1f);
  EXPECT_EQ(r.deleted, 0);
  EffectsFrame(0.1f);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_EQ(r.draws, 1);  // not drawn in the frame it ended
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerDepth), 0);
  EXPECT_FALSE(HasEffectTasks());
}

TEST_F(EffectTaskTest, TheUpdateWalkVisitsOnlyWhatLandsAheadOfIt) {
  Record spawner, ahead, appended;
  Probe* s = new Probe(kEffectLayerControl, &spawner);        // slot 0
  Probe* filler = new Probe(kEffectLayerControl, &spawner);   // slot 1, freed below
  delete filler;
  s->onUpdate = [&] {
    if (spawner.steps.size() == 1) {
      new Probe(kEffectLayerControl, &ahead);     // takes the freed slot 1, ahead of the walk
      new Probe(kEffectLayerControl, &appended);  // appended past the walk's end
    }
  };
  UpdateEffectTasks();
  EXPECT_EQ(ahead.steps, std::vector<float>{0.0f});
  EXPECT_TRUE(appended.steps.empty());
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerControl), 3);
  SetEffectFrameTime(0.5f);
  UpdateEffectTasks();
  EXPECT_EQ(appended.steps, std::vector<float>{0.0f});  // its own first update, step 0
  EXPECT_EQ(ahead.steps, (std::vector<float>{0.0f, 0.5f}));
  // A second walk in the same frame advances nothing.
  UpdateEffectTasks();
  EXPECT_EQ(ahead.steps.back(), 0.0f);
}

TEST_F(EffectTaskTest, ResetDeletesEveryTaskAndEmptiesTheList) {
  ResetEffectTasks();
  EXPECT_TRUE(GetEffectTaskList().slots.empty());
  for (int layer = 0; layer < kEffectLayerCount; ++layer) EXPECT_EQ(GetEffectLayerCount(layer), 0);
  Record r;
  for (int layer = 0; layer < kEffectLayerCount; ++layer) new Probe(layer, &r);
  EXPECT_TRUE(HasEffectTasks());
  InitEffectTasks();
  EXPECT_EQ(r.deleted, kEffectLayerCount);
  EXPECT_FALSE(HasEffectTasks());
  EXPECT_TRUE(GetEffectTaskList().slots.empty());
  EXPECT_TRUE(GetEffectTaskList().freeIndices.empty());
  for (int layer = 0; layer < kEffectLayerCount; ++layer) EXPECT_EQ(GetEffectLayerCount(layer), 0);
  EXPECT_TRUE(IsEffectUpdateEnabled());
  EXPECT_TRUE(IsEffectDrawEnabled());
}

TEST_F(EffectTaskTest, ATaskThatEndsItsOwnedTasksInItsDestructorIsResetSafely) {
  // A composite effect deletes the tasks it owns; the reset must not visit them again.
  Record owned;
  struct Owner : Probe {
    Owner(Record* r, Probe* child) : Probe(kEffectLayerControl, r), m_Child(child) {}
    ~Owner() override { delete m_Child; }
    Probe* m_Child;
  };
  Record ownerRecord;
  Probe* child = nullptr;
  Owner* owner = new Owner(&ownerRecord, nullptr);
  child = new Probe(kEffectLayerDepth, &owned);
  owner->m_Child = child;
  ResetEffectTasks();
  EXPECT_EQ(ownerRecord.deleted, 1);
  EXPECT_EQ(owned.deleted, 1);
}

TEST_F(EffectTaskTest, LayerSixTasksAreUpdatedButNeverDrawn) {
  Record r;
  new Probe(kEffectLayerControl, &r);
  EffectsFrame(0.1f);
  EffectsFrame(0.1f);
  EXPECT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.draws, 0);
}

// A task that lives a given number of updates and notes its serial number when it is drawn.
class Serial : public CEffectTask {
 public:
  Serial(int32_t layer, int serial, int updates, std::vector<int>* drawn)
      : CEffectTask(layer), m_Serial(serial), m_Left(updates), m_Drawn(drawn) {}
  bool Update(float) override { return m_Left < 0 || --m_Left > 0; }
  bool Draw() override {
    m_Drawn->push_back(m_Serial);
    return true;
  }
  int m_Serial;

 private:
  int m_Left;
  std::vector<int>* m_Drawn;
};

// The serial numbers of the live tasks in slot order (1000 for a task of another kind).
std::vector<int> LiveOrder() {
  std::vector<int> order;
  for (CEffectTask* task : GetEffectTaskList().slots) {
    if (!task) continue;
    const Serial* serial = dynamic_cast<const Serial*>(task);
    order.push_back(serial ? serial->m_Serial : 1000);
  }
  return order;
}

// With an endless task keeping the list from emptying (the space ring of a battle), every
// request leaves its layer-1 slots behind. 1000 requests of seven layer-1 and three layer-2
// tasks, each living a few frames: the free slots are squeezed out as they pile up, the array
// stays bounded, and the live tasks keep their order (layer 1 draws in creation order).
TEST_F(EffectTaskTest, AThousandRequestsKeepTheSlotArrayBoundedAndTheDrawOrder) {
  std::vector<int> drawn;
  int serial = 0;
  new Serial(kEffectLayerControl, serial++, -1, &drawn);  // endless
  size_t largest = 0;
  int squeezes = 0;
  for (int request = 0; request < 1000; ++request) {
    for (int i = 0; i < 7; ++i) new Serial(kEffectLayerOverlay, serial++, 2 + (request + i) % 9, &drawn);
    for (int i = 0; i < 3; ++i) new Serial(kEffectLayerAdd, serial++, 3 + (request + i) % 5, &drawn);
    const std::vector<int> before = LiveOrder();
    const size_t slotsBefore = GetEffectTaskList().slots.size();
    drawn.clear();
    EffectsFrame(1.0f / 60.0f);
    largest = std::max(largest, GetEffectTaskList().slots.size());
    if (GetEffectTaskList().slots.size() < slotsBefore) ++squeezes;
    // The tasks still alive stand in the order they stood before the frame.
    const std::vector<int> after = LiveOrder();
    std::vector<int> survivors;
    for (int n : before)
      if (std::find(after.begin(), after.end(), n) != after.end()) survivors.push_back(n);
    ASSERT_EQ(after, survivors) << request;
    // Layer 1 (drawn before layer 2) in creation order.
    std::vector<int> overlay;
    for (int n : drawn) {
      if (n >= 1 && (n - 1) % 10 < 7) overlay.push_back(n);
    }
    ASSERT_TRUE(std::is_sorted(overlay.begin(), overlay.end())) << request;
    for (size_t i = 0; i < GetEffectTaskList().slots.size(); ++i)
      if (CEffectTask* t = GetEffectTaskList().slots[i]) ASSERT_EQ(t->m_ListIndex, i);
  }
  // About 65 tasks live at a time; the array never holds much more than twice the squeeze mark.
  EXPECT_LT(largest, 2u * 256u + 20u);
  EXPECT_GT(squeezes, 10);
  EXPECT_EQ(GetEffectLayerCount(kEffectLayerControl), 1);
}

// An update walk run from inside another (an effect that pre-runs the system) leaves the slots
// as the outer walk reads them, however many stand free; the outer walk squeezes them at its
// end.
TEST_F(EffectTaskTest, AWalkInsideAWalkLeavesTheSlotsToTheOuterOne) {
  std::vector<int> drawn;
  new Serial(kEffectLayerControl, 0, -1, &drawn);                                 // slot 0, endless
  for (int i = 1; i <= 600; ++i) new Serial(kEffectLayerOverlay, i, 1, &drawn);  // end at their first update
  Record r;
  Probe* runner = new Probe(kEffectLayerControl, &r);  // slot 601
  new Serial(kEffectLayerControl, 602, -1, &drawn);    // slot 602, endless
  size_t inside = 0;
  runner->onUpdate = [&] {
    if (r.steps.size() != 1) return;
    UpdateEffectTasks();
    inside = GetEffectTaskList().slots.size();
  };
  EffectsFrame(0.1f);
  EXPECT_EQ(inside, 603u);
  EXPECT_EQ(GetEffectTaskList().slots.size(), 3u);
  EXPECT_TRUE(GetEffectTaskList().freeIndices.empty());
  EXPECT_EQ(runner->m_ListIndex, 1u);
  EXPECT_EQ(LiveOrder(), (std::vector<int>{0, 1000, 602}));
}

}  // namespace
