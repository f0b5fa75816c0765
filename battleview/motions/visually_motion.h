// VISUALLYMOTION: the command motion that acts a command out on the acting unit's character
// object by the steps of the command's visual record: up to four animations ("ACTION%03d")
// played one after the other, each with its own end rule, while the keyframe events of the
// playing animation are collected on four event channels and delivered as OnEvent (channel),
// the hits. Every motion a battle command builds derives from it.
//
// A channel that received several events within one update delivers one per delivery; the
// rest wait for the next update with new events or the end of the animation. Counts left when
// the next step starts are dropped.
#pragma once
#include <cstdint>

#include "battleview/motions/command_motion.h"

struct BtVisualStep;

// Step flags of the visual record.
enum : uint32_t {
  VISUAL_STEP_LOOPS = 0x1,          // with 0x4: the value is a loop count
  VISUAL_STEP_HOLD = 0x2,           // without 0x4: the value is a hold in 1/100 s
  VISUAL_STEP_TIMED = 0x4,          // the value sets the end rule
  VISUAL_STEP_SAME_NUMBER = 0x8,    // keep the previous step's animation number
  VISUAL_STEP_SHOW_RESULTS = 0x100, // the result pop-ups when the step starts
  VISUAL_STEP_END_EVENT0 = 0x10000, // the animation's end is an event on channel 0 (1, 2, 3 above)
  VISUAL_STEP_VOICE_EVENT1 = 0x200000,  // a keyframe event on channel 1 is a voice, not a hit
  VISUAL_STEP_SKIP = 0x10000000,
};

constexpr int32_t kVisualSteps = 4;
constexpr int32_t kEventChannels = 4;
// The start effect at the actor: hit effect 4 this much larger than the actor is wide.
constexpr float kStartEffectExtraSize = 1.75f;

struct EVENTCHANNEL {
  bool pending;
  int32_t count;
};

class VISUALLYMOTION : public COMMANDMOTION {
 public:
  VISUALLYMOTION(BATTLEMAIN* battle, BTLCMD* command);

  const char* GetClassName() const override;
  // From the first step again (after the start effect when the record asks for one); refused
  // when no step can be played.
  bool OnBegin(bool interrupt) override;
  // With both advance flags and while not finished: collects the object's keyframe events,
  // and at the end of the step's animation adds its end events, delivers and starts the next
  // step (or finishes).
  bool OnUpdate(const FRAMETIME& t) override;

  // The next playable step; false (the actor frozen in its last pose) when none is left.
  virtual bool NextStep();
  // At most one event per channel; false when the motion finished during delivery.
  virtual bool FireEvents(bool endOfAnimation);

  const BtVisualStep* GetCurrentStep() const { return step_; }
  int32_t GetAnimationNumber() const { return animation_; }
  int32_t GetNextStepIndex() const { return nextStep_; }
  const EVENTCHANNEL& GetChannel(int32_t channel) const { return channels_[channel]; }
  bool AreEventsSeen() const { return eventsSeen_; }

 protected:
  void ClearChannels();

  const BtVisualStep* step_ = nullptr;
  int32_t animation_ = -1;
  int32_t nextStep_ = 0;
  EVENTCHANNEL channels_[kEventChannels] = {};
  bool eventsSeen_ = false;
};
