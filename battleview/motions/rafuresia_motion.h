// Rafuresia's motions (the giant flower):
// - RAFURESIASINGLEATTACKMOTION (visual kind 50): roots rise under each target and fall back
//   (rising projectiles), after a rumble and a long, faint shake; it finishes when its last
//   projectile is gone;
// - RAFURESIAMAGICMOTION (51): an effect motion that asks the dispatcher for nothing: while it
//   charges, small bursts (hit effect 10) go up beside the flower every 0.3 to 0.5 s; when the
//   effect starts, hit effect 11 bursts at every target;
// - RAFURESIAFULLATTACKMOTION (65): standing strikes at every target with a burst (hit effect 9),
//   a rumble and a shake each, the rumble of the whole attack running 5 s.
// Its fall out of the scene is DEATHRAFURESIAMOTION (death_rafuresia_motion.h).
#pragma once
#include <cstdint>

#include "battleview/motions/effect_motion.h"
#include "battleview/motions/missile_motion.h"

class RAFURESIASINGLEATTACKMOTION : public RISINGMISSILEMOTION {
 public:
  RAFURESIASINGLEATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // "sx000" and a shake of 1.5 s.
  bool OnBegin(bool interrupt) override;
};

// The charge bursts' first wait, and the range of the later ones.
constexpr double kCharge1stWait = 0.3;
constexpr double kChargeWaitLow = 0.3;
constexpr double kChargeWaitHigh = 0.5;

class RAFURESIAMAGICMOTION : public BASEEFFECTMOTION {
 public:
  RAFURESIAMAGICMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // Hit effect 11 at every target point.
  bool RequestEffect() override;
  // The charge bursts until the effect starts, then the effect motion's update.
  bool OnUpdate(const FRAMETIME& t) override;
  double GetTimer() const { return timer_; }

 private:
  double timer_ = kCharge1stWait;
};

// The rumble of the whole attack.
constexpr double kFullAttackRumble = 5.0;

class RAFURESIAFULLATTACKMOTION : public STANDINGMISSILEMOTION {
 public:
  RAFURESIAFULLATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // "sx000" and a shake of 5 s.
  bool OnBegin(bool interrupt) override;
  // Starts the rumble's timer; each started strike bursts with a sound and a shake.
  bool LaunchFor(COMMAND_RESULT* result) override;
  // 5 s after the last launch "sx002" and a last shake; then the missile update.
  bool OnUpdate(const FRAMETIME& t) override;
  double GetTimer() const { return timer_; }

 private:
  double timer_ = 0.0;
};
