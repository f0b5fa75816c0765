#include "effects/framework/effect_task.h"

#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_table.h"

namespace {

EffectTaskList TaskList;
int32_t LayerCounts[kEffectLayerCount] = {};
float FrameTime = 0.0f;
int32_t DrawLayer = 0;
bool UpdateEnabled = true;
bool DrawEnabled = true;
// Update walks in progress: a walk run from inside another (an effect that pre-runs the
// system) must leave the slot array as the outer walk reads it.
int UpdateWalks = 0;

// Layer-1 tasks always take new slots, so while some task keeps the list from emptying (the
// space ring of a battle) the slots they leave behind pile up, and every walk visits them. Once
// the free slots are the greater part and more than this many, the outermost update walk
// squeezes them out at its end, keeping the order of the live tasks and so the draw order.
constexpr size_t kCompactAbove = 256;

void CompactEffectTasks() {
  if (TaskList.freeIndices.size() <= kCompactAbove || TaskList.freeIndices.size() * 2 <= TaskList.slots.size())
    return;
  size_t kept = 0;
  for (CEffectTask* task : TaskList.slots) {
    if (!task) continue;
    task->m_ListIndex = (uint32_t)kept;
    TaskList.slots[kept++] = task;
  }
  TaskList.slots.resize(kept);
  TaskList.freeIndices.clear();
}

}  // namespace

EffectTaskList& GetEffectTaskList() { return TaskList; }

int32_t GetEffectLayerCount(int32_t layer) {
  return layer >= 0 && layer < kEffectLayerCount ? LayerCounts[layer] : 0;
}

bool HasEffectTasks() { return !TaskList.slots.empty() && TaskList.slots.size() != TaskList.freeIndices.size(); }

float GetEffectFrameTime() { return FrameTime; }
int32_t GetEffectDrawLayer() { return DrawLayer; }
void SetEffectDrawLayer(int32_t layer) { DrawLayer = layer; }
bool IsEffectUpdateEnabled() { return UpdateEnabled; }
bool IsEffectDrawEnabled() { return DrawEnabled; }

EffectTable& GetEffectPreloadTextures() {
  static EffectTable table;
  return table;
}

CEffectTask::CEffectTask(int32_t layer, float elapsed, bool registerNow)
    : m_Flags(kEffectTaskNew), m_Layer(layer), m_Elapsed(elapsed) {
  if (registerNow) Register();
}

CEffectTask::~CEffectTask() { Unregister(); }

bool CEffectTask::Draw() { return true; }

uint32_t CEffectTask::WriteVertices(EffectVertex*) { return 1; }

void CEffectTask::Register() {
  if (IsRegistered()) return;
  m_Flags |= kEffectTaskRegistered;
  if (m_Layer != kEffectLayerOverlay && !TaskList.freeIndices.empty()) {
    m_ListIndex = TaskList.freeIndices.back();
    TaskList.freeIndices.pop_back();
    TaskList.slots[m_ListIndex] = this;
  } else {
    m_ListIndex = (uint32_t)TaskList.slots.size();
    TaskList.slots.push_back(this);
  }
  if (m_Layer >= 0 && m_Layer < kEffectLayerCount) ++LayerCounts[m_Layer];
}

void CEffectTask::Unregister() {
  if (!IsRegistered()) return;
  m_Flags &= ~kEffectTaskRegistered;
  if (m_ListIndex < TaskList.slots.size() && TaskList.slots[m_ListIndex] == this) {
    TaskList.slots[m_ListIndex] = nullptr;
    TaskList.freeIndices.push_back(m_ListIndex);
  }
  if (m_Layer >= 0 && m_Layer < kEffectLayerCount) --LayerCounts[m_Layer];
}

void UpdateEffectTask(CEffectTask* task) {
  if (!task) return;
  float step = FrameTime;
  if (task->m_Flags & kEffectTaskNew) {
    task->m_Flags &= ~kEffectTaskNew;
    step = 0.0f;
  }
  task->m_Flags |= kEffectTaskUpdated;
  task->m_Elapsed += step;
  if (!task->Update(step)) delete task;
}

bool UpdateEffectTasks() {
  // Tasks appended during the walk wait for the next walk; a task that lands in a freed slot
  // above the current index is updated in this one (with step 0, being new).
  const size_t count = TaskList.slots.size();
  ++UpdateWalks;
  for (size_t i = 0; i < count; ++i) UpdateEffectTask(TaskList.slots[i]);
  --UpdateWalks;
  if (UpdateWalks == 0) CompactEffectTasks();
  FrameTime = 0.0f;
  return true;
}

void DrawEffectTask(CEffectTask* task) {
  if (!task || task->m_Layer != DrawLayer) return;
  if (task->m_Flags & kEffectTaskNew) {
    // Made after this frame's update walk: its first update then gets the full step.
    task->m_Flags &= ~kEffectTaskNew;
    return;
  }
  if (task->m_Flags & kEffectTaskUpdated) task->Draw();
}

void DrawEffectLayer(int32_t layer) {
  DrawLayer = layer;
  // A draw may end or make tasks; the size is read at every step.
  for (size_t i = 0; i < TaskList.slots.size(); ++i) DrawEffectTask(TaskList.slots[i]);
}

void SetEffectFrameTime(float step) { FrameTime = step; }

void ResetEffectTasks() {
  // A task's destructor may end tasks it owns: every slot is read at its visit.
  for (size_t i = 0; i < TaskList.slots.size(); ++i) {
    CEffectTask* task = TaskList.slots[i];
    if (task) delete task;
  }
  TaskList.slots.clear();
  TaskList.freeIndices.clear();
  GetEffectPreloadTextures().ReleaseTextures();
  CD3DXInfo::Instance()->FreeTarget();
}

void InitEffectTasks() {
  ResetEffectTasks();
  UpdateEnabled = true;
  DrawEnabled = true;
}
