// The eater's motions, on the standing missile motion (visual kind 22): strikes come up out of
// the ground under the targets.
// - EATGROUNDMOTION (62): every unit it hits is dragged out of the scene (shift-out kind 1),
//   sinking to the ground at 2 units a second when it stood above it;
// - EATPOPUPMOTION (63): every unit it hits is tossed up into the eater (speed 200, arc 6) and
//   vanishes there (scale 0); the motion finishes when the last has landed and its steps are
//   done.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "battleview/motions/missile_motion.h"
#include "battleview/motions/thrown_unit.h"

// How fast a unit above the ground sinks, units a second.
constexpr float kEatSinkSpeed = 2.0f;

class EATGROUNDMOTION : public STANDINGMISSILEMOTION {
 public:
  EATGROUNDMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // The unit shifts out and stands; a unit above the ground sinks; then the damage.
  bool ApplyDamage(COMMAND_RESULT* result) override;
  // The sinking units lowered; then the missile update.
  bool OnUpdate(const FRAMETIME& t) override;
  size_t GetSinkingCount() const { return sinking_.size(); }

 private:
  std::vector<BATTLEUNIT*> sinking_;
};

class EATPOPUPMOTION : public STANDINGMISSILEMOTION {
 public:
  EATPOPUPMOTION(BATTLEMAIN* battle, BTLCMD* command);
  ~EATPOPUPMOTION() override;
  const char* GetClassName() const override;
  // The unit tossed to the eater's top; then the damage.
  bool ApplyDamage(COMMAND_RESULT* result) override;
  // The missile update; then the tosses, each unit vanishing where it lands; while popping,
  // finished once the last has landed and the steps are done.
  bool OnUpdate(const FRAMETIME& t) override;
  size_t GetThrowCount() const { return throws_.size(); }
  bool IsPopping() const { return popping_; }

 private:
  std::vector<std::unique_ptr<THROWNUNIT>> throws_;
  bool popping_ = false;
  bool stepsDone_ = false;
};
