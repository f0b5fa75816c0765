// Effect tasks: the small heap objects every visual effect is made of. A task registers itself
// in the one program-wide task list when it is built, is advanced once per frame by the frame's
// step, is drawn in one of seven fixed layers, and is deleted by the update walk when its
// Update answers false. Battles and the field share the list; the render pass
// (RenderEffectTasks, effect_render.h) runs it.
//
// Slot policy: a task of layer 1 always takes a new slot at the end (so layer 1 draws in
// creation order); tasks of the other layers reuse the slot freed last. A freed slot holds
// null until it is reused, or until the update walk squeezes the free slots out once they are
// the greater part of a long list (the live tasks keep their order, the free stack empties).
#pragma once
#include <cstdint>
#include <vector>

#include "effects/effect_tasks.h"

struct EffectVertex;

// The layers. The render pass draws them in the order 4, 0, 1, 3, 2, 5 (effect_render.h).
constexpr int32_t kEffectLayerDepth = 0;     // depth test and write on, back faces culled, scene light and fog
constexpr int32_t kEffectLayerOverlay = 1;   // depth off, no culling, scene light and fog; creation order
constexpr int32_t kEffectLayerAdd = 2;       // additive (source alpha, one), doubled texture modulation
constexpr int32_t kEffectLayerDarken = 3;    // darkening (zero, inverse source colour), premultiplied colours
constexpr int32_t kEffectLayerUnlit = 4;     // as layer 0 without specular, fog and lighting; drawn first
constexpr int32_t kEffectLayerLast = 5;      // drawn last with the blend the layers before it left
constexpr int32_t kEffectLayerControl = 6;   // never drawn: lights, controllers, composite effects
constexpr int32_t kEffectLayerCount = 7;
constexpr int32_t kEffectDrawLayerCount = 6;  // layers that can hold drawn sprites (0 to 5)

// Task flags.
constexpr uint32_t kEffectTaskNew = 1u;            // not yet updated or passed over by a draw walk
constexpr uint32_t kEffectTaskUpdated = 2u;        // updated at least once: may be drawn
constexpr uint32_t kEffectTaskRegistered = 1u << 31;

class CEffectTask {
 public:
  // Every effect passes elapsed 0 and registerNow true.
  explicit CEffectTask(int32_t layer, float elapsed = 0.0f, bool registerNow = true);
  // Unregisters the task.
  virtual ~CEffectTask();
  CEffectTask(const CEffectTask&) = delete;
  CEffectTask& operator=(const CEffectTask&) = delete;

  // Advances the task by dt seconds; false asks the update walk to delete it.
  virtual bool Update(float dt) = 0;
  // Draws the task in its layer; the base draws nothing.
  virtual bool Draw();
  // Batched sprites write their vertices here; the base writes nothing and answers 1.
  virtual uint32_t WriteVertices(EffectVertex* out);

  void Register();
  void Unregister();
  bool IsRegistered() const { return (m_Flags & kEffectTaskRegistered) != 0; }

  uint32_t m_ListIndex = 0;
  uint32_t m_Flags = 0;
  int32_t m_Layer = 0;
  float m_Elapsed = 0.0f;  // the sum of the steps the update walk handed over
};

// The task list: the slot array (null = free) and the stack of free indices (last freed on top).
struct EffectTaskList {
  std::vector<CEffectTask*> slots;
  std::vector<uint32_t> freeIndices;
};
EffectTaskList& GetEffectTaskList();
// The number of registered tasks per layer.
int32_t GetEffectLayerCount(int32_t layer);
// True while the list holds a registered task.
bool HasEffectTasks();

// The step for the next update walk (SetEffectFrameTime stores it; the walk sets it back to 0).
float GetEffectFrameTime();
// The layer the current draw walk draws.
int32_t GetEffectDrawLayer();
void SetEffectDrawLayer(int32_t layer);
bool IsEffectUpdateEnabled();
bool IsEffectDrawEnabled();

// One task's update with the stored frame step (step 0 for a new task); deletes the task when
// it answers false. Null does nothing.
void UpdateEffectTask(CEffectTask* task);
// The update walk over the slots present at its start; sets the frame step back to 0. The
// outermost walk then squeezes out the free slots when they are the greater part of a long list.
bool UpdateEffectTasks();
// One task's draw for the current draw layer: a new task only loses its new bit.
void DrawEffectTask(CEffectTask* task);
// The draw walk of one layer over every slot.
void DrawEffectLayer(int32_t layer);

class EffectTable;
// The textures kept alive for a whole battle (preloaded effect pictures); released by
// ResetEffectTasks.
EffectTable& GetEffectPreloadTextures();
