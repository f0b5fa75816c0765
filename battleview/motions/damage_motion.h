// DAMAGEMOTION: the reaction of a hit unit, queued on its reaction queue. Kind 0 flinches
// (DAMAGE) for at least its length and until the animation has ended once; kind 1 (DEFENSE)
// is knocked straight back from its home facing by 1.5 at 24 per second and returns home
// covering 8 times the step of the remaining distance each step, snapping home below 0.01. A
// unit standing in FAINTEX reacts with FAINTEX. Reactions never hold up the next command, and a
// running reaction is replaced by a newer one (kind 0 by any reaction).
//
// A flinch whose animation the character cannot play at all (no DAMAGE and no STAND to fall
// back on, or no character object) counts that refusal as its animation's end: waiting for an
// end that never comes would keep the reaction current for ever, and the next command against
// the unit would wait on it.
#pragma once
#include <cstdint>

#include "battleview/motions/motion_data.h"

enum : int32_t {
  DAMAGEMOTION_DAMAGE = 0,
  DAMAGEMOTION_DEFENSE = 1,
};

class DAMAGEMOTION : public FINFLGMOTION {
 public:
  DAMAGEMOTION(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t kind, double length);

  const char* GetClassName() const override;
  bool OnUpdate(const FRAMETIME& t) override;
  bool IsBlocking() override;
  int32_t CompareWith(MOTIONDATA* other) override;
  bool OnBegin(bool interrupt) override;
  // An end by the scheduler (reason 0) puts a displaced unit back home.
  void OnEnd(bool replaced, int32_t reason) override;

  int32_t GetKind() const { return kind_; }
  int32_t GetMotionId() const { return motionId_; }
  bool IsTurnedBack() const { return turnedBack_; }
  bool IsDisplaced() const { return displaced_; }
  double GetElapsed() const { return elapsed_; }

 private:
  void PutHome();

  int32_t kind_;
  int32_t motionId_;
  bool turnedBack_ = false;
  double elapsed_ = 0.0;
  double length_;
  bool displaced_ = false;
  bool refused_ = false;
};
