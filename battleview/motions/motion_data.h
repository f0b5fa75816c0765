// MOTIONDATA and FINFLGMOTION: the base of every battle motion, everything a battle unit does
// on screen (acting out a command, flinching at a hit, entering or leaving the scene, walking
// back to its place). A motion is a battle system that runs on the battle's update manager
// "mainSystem" (priority 0, once per fixed step) while it is begun. It is never started through
// Start: its unit's motion scheduler begins, suspends, ends and releases it, and asks the
// current motion through CompareWith what to do with an arriving reaction:
//   0 wait (the newcomer stays queued), 1 drop the newcomer, 2 suspend this motion and begin
//   the newcomer, 3 end this motion and begin the newcomer.
// FINFLGMOTION adds the finished flag on which every concrete motion ends: the scheduler ends
// and releases a motion that reports it.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"

class BATTLEUNIT;

// CompareWith answers.
enum : int32_t {
  MOTION_COMPARE_WAIT = 0,
  MOTION_COMPARE_DROP = 1,
  MOTION_COMPARE_SUSPEND = 2,
  MOTION_COMPARE_REPLACE = 3,
};

// End reasons (those of SYSTEM_BASE's stop): 0 an end by the scheduler or the caller, 1 the
// last release, 2 a refused begin.
enum : int32_t {
  MOTION_END_CALLER = 0,
  MOTION_END_RELEASE = 1,
  MOTION_END_REFUSED = 2,
};

class MOTIONDATA : public BTLBASESYSTEM {
 public:
  MOTIONDATA(BATTLEMAIN* battle, BATTLEUNIT* unit);
  // Ends the motion (only the base hooks can run here; a release ends it before).
  ~MOTIONDATA() override;

  // SYSTEM_BASE: a motion never starts through these (false); Stop ends it.
  const char* GetClassName() const override;
  bool Start() override;
  bool Stop() override;
  bool DoStart() override;
  void DoStop(int reason) override;
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;

  // The motion's own virtual operations, in slot order.
  // While the current motion answers true its unit is busy (no further command starts).
  virtual bool IsBlocking();
  // DoBegin (interrupt): interrupt is true for a reaction begun over another motion.
  virtual bool Begin(bool interrupt);
  // DoEnd (replaced, 0); answers whether the motion was running.
  virtual bool End(bool replaced, int32_t reserved = 0);
  // DoSuspend; answers whether the motion was running.
  virtual bool Suspend();
  virtual bool IsInterrupt();
  virtual bool IsFinished() = 0;
  virtual int32_t CompareWith(MOTIONDATA* other);
  // Refused (false, no hook) while running; otherwise OnBegin, and on success running and
  // connected; a refused begin tells OnEnd (interrupt, 2) without touching the activation.
  virtual bool DoBegin(bool interrupt);
  // While running: stops, disconnects (unless the reason is 2) and tells OnEnd.
  virtual void DoEnd(bool replaced, int32_t reason);
  // While running: stops, disconnects and tells OnSuspend.
  virtual void DoSuspend();
  virtual bool OnBegin(bool interrupt);
  virtual void OnEnd(bool replaced, int32_t reason);
  virtual void OnSuspend();

  BATTLEUNIT* GetUnit() const { return unit_; }

 protected:
  BATTLEUNIT* unit_;
  bool interrupt_ = false;
};

class FINFLGMOTION : public MOTIONDATA {
 public:
  FINFLGMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit) : MOTIONDATA(battle, unit) {}

  const char* GetClassName() const override;
  bool IsFinished() override;
  // The base's hook, then the finished flag cleared (or set when the base refused).
  bool OnBegin(bool interrupt) override;
  // Any refused begin (a subclass's hook too) leaves the motion finished, so that the
  // scheduler ends and releases it instead of keeping it current for ever.
  bool DoBegin(bool interrupt) override;

  void SetFinished(bool on) { finished_ = on; }

 protected:
  bool finished_ = false;
};
