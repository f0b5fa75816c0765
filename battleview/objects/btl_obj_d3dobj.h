// BTLOBJD3DOBJ: the battle character object drawn as an animated model (an X file whose
// animation sets are named "AnimationSet_<label>_1A"). It plays motions by cross-fading
// animation sets, feeds the motion bookkeeping from the animation's events (an event key counts
// on its channel, the end of a pass counts a loop; keys of kind 100 play the hit sound
// "sb%03d" instead) and draws itself in the battle's opaque pass (materials without '@') and
// alpha pass (materials whose texture name starts with '@').
//
// Every model stands in one registry, so that the battle can advance them all while a battle
// script event runs (AdvanceAll). Models are reference-counted systems started only by loading.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "battleview/objects/btl_obj.h"

class D3DObject;
struct D3DObjectEventData;

// The event kind of an animation key that plays a hit sound.
constexpr int32_t kModelSoundEvent = 100;

class BTLOBJD3DOBJ : public BTLOBJ, public BTLBASESYSTEM {
 public:
  // Joins the registry.
  explicit BTLOBJD3DOBJ(BATTLEMAIN* battle);
  // Leaves the registry.
  ~BTLOBJD3DOBJ() override;

  // SYSTEM_BASE
  const char* GetClassName() const override;
  bool Start() override;
  bool DoStart() override;
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnFirstUpdate(const FRAMETIME& t) override;
  bool OnUpdate(const FRAMETIME& t) override;
  bool OnDraw(int pass, bool flag) override;

  // BTLOBJ
  // Loads the model file (a game path) at a size; refused while loaded.
  bool Load(const char* path, float size) override;
  bool IsReady() override;
  bool PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) override;
  bool HasAnimation(const char* label) override;
  const D3DXVECTOR3* GetPosition() override;
  void SetPosition(const D3DXVECTOR3* position) override;
  float GetAngle() override;
  void SetAngle(float radians) override;
  const D3DXVECTOR2* GetScale() override;
  void SetScale(const D3DXVECTOR2* scale) override;
  void SetSize(float size) override;
  void OnMotionTimer(bool running, bool ruleRunning, bool holdRunning) override;
  void CountLoop() override;
  void OnEvent(int32_t kind, int32_t value) override;

  D3DObject* GetObject() const { return object_; }

  // Advances every registered model by the seconds, with both advance flags set.
  static void AdvanceAll(double seconds);

 private:
  static void EventHandler(D3DObject* object, const char* setName, const D3DObjectEventData* data, void* user);
  void ApplyScale();
  void ReleaseObject();

  D3DObject* object_ = nullptr;
  D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR2 scale_{1.0f, 1.0f};
  float angle_ = 0.0f;
};

// The registered models (tests and reports).
int32_t GetModelCount();
