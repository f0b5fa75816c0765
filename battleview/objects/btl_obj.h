// BTLOBJ: the visual body of a battle unit, a projectile or a HUD sprite, drawn either as a
// sprite board (BTLOBJBOARD) or as an animated model (BTLOBJD3DOBJ). Units, motions, effects and
// the HUD place it, turn it, scale it, show or hide it and play its motions through this
// interface. Besides the visual operations it keeps the bookkeeping every motion relies on: the
// running request with its end rule and hold time, elapsed time and loops, a counter of ended
// motions and counters of animation events by channel (markers of sprite animations, keys of
// model animations).
//
// Show state is held in two counters, raised to show and lowered to hide (shown while above
// 0), so that a unit's own state, the battle's global hide switches and effects can freeze or
// hide one object independently and undo it in any order: the animation counter (the
// animation advances while it is above 0) and the visibility counter.
//
// Names the battle flow also uses for these: the "first show counter" (IsShown, Show) is the
// animation counter (IsAnimating, SetAnimating), the "second show counter" is the visibility
// counter (IsVisible, SetVisible), HasMotion is HasAnimation, SetDepthOffset is SetDepthBias.
//
// OBJECT_BASE is a virtual base, shared with the REFCOUNT_BASE in the implementation's
// BTLBASESYSTEM part: one root, one Release, one deleting destructor.
#pragma once
#include <cstdint>
#include <vector>

#include "battleview/objects/motion_name.h"
#include "battleview/objects/motion_timer.h"
#include "engine/refcount.h"
#include "platform/d3dx9/math.h"

// The motion bookkeeping of one object.
struct MOTIONSTATE {
  int32_t shownId = 0;        // the id actually started (the fallback's when one was shown); 0 until then
  int32_t variant = 0;        // the variant of the last request
  MOTIONREQUEST requested{0, 0};
  MOTIONTIMER endRule;
  MOTIONTIMER holdRule;       // {0, hold time, 0}
  bool playing = false;       // started and not yet ended
  bool ruleDone = false;      // the end rule has run out (the motion may still be held)
  double elapsed = 0.0;
  int32_t loops = 0;
};

// The depth bias that battle units with record flag 0x20 give their board at blend level 3.
constexpr int32_t kBtlObjDepthBiasLevel = 3;
constexpr float kBtlObjDepthBias = -1.0f / 1024.0f;

class BTLOBJ : public virtual OBJECT_BASE {
 public:
  BTLOBJ() = default;
  ~BTLOBJ() override = default;

  // The virtual operations, in slot order.
  // Loads the picture (a sprite file or a model) at a size; refused while already loaded.
  virtual bool Load(const char* name, float size) = 0;
  virtual bool IsReady();
  // Starts the request's animation (or its fallback's) under the end rule, held for hold
  // seconds after the rule has run out; false when nothing could be started.
  virtual bool PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) = 0;
  virtual MOTIONSTATE* GetMotionState();
  // Whether the character can show an animation of exactly that label.
  virtual bool HasAnimation(const char* label) = 0;
  virtual double GetMotionTime();
  virtual const D3DXVECTOR3* GetPosition() = 0;
  virtual void SetPosition(const D3DXVECTOR3* position) = 0;
  virtual float GetAngle() = 0;
  virtual void SetAngle(float radians) = 0;
  virtual bool IsMirrored();
  virtual void SetMirrored(bool mirrored);
  virtual const D3DXVECTOR2* GetScale() = 0;
  virtual void SetScale(const D3DXVECTOR2* scale) = 0;
  virtual void SetSize(float size);
  virtual float GetDepthBias(int32_t level);
  virtual void SetDepthBias(int32_t level, float offset);
  virtual int32_t GetAlpha();
  virtual void SetAlpha(int32_t alpha);
  virtual bool IsAnimating();
  virtual void SetAnimating(bool on);
  virtual bool IsVisible();
  virtual void SetVisible(bool on);
  virtual void SetEndCount(int32_t count);
  virtual int32_t GetEndCount();
  virtual void SetEventCount(int32_t channel, int32_t value);
  virtual int32_t GetEventCount(int32_t channel);
  virtual void SetEventTotal(int32_t total);
  virtual int32_t GetEventTotal();
  // End count and event total 0, every channel counter 0 (the channels stay).
  virtual void ClearEvents();
  // Told at every check of the rules while playing, and once with all false at the end.
  virtual void OnMotionTimer(bool running, bool ruleRunning, bool holdRunning) = 0;
  // While playing: ages the motion when animating, then checks the rules.
  virtual void AdvanceTime(double seconds);
  // While playing: counts one completed animation pass when animating, then checks the rules.
  virtual void CountLoop();
  // Counts an animation event (a negative channel counts only in the total).
  virtual void OnEvent(int32_t channel, int32_t value);

  // Starts the bookkeeping of a motion whose animation the implementation has just tried to
  // start (setting the playing flag from the result); answers the playing flag.
  bool StartTimers(const MOTIONTIMER* rule, double hold);
  // While playing: ends the motion when both rules have run out (counting one end).
  void CheckTimers();

  int32_t GetAnimationCount() const { return animationCount_; }
  int32_t GetVisibilityCount() const { return visibilityCount_; }
  float GetSize() const { return size_; }
  size_t GetEventChannelCount() const { return eventCounts_.size(); }

 protected:
  int32_t endCount_ = 0;
  int32_t eventTotal_ = 0;
  std::vector<int32_t> eventCounts_;
  MOTIONSTATE motion_;
  int32_t animationCount_ = 1;
  int32_t visibilityCount_ = 1;
  float size_ = 3.0f;
  bool mirrored_ = false;
};
