// Missile motions: shots, throws and other projectile attacks (visual kinds 20, 21 and 22). The
// actor plays the steps of the command's visual record; each event launches one projectile
// (missile_obj.h) per target of the command, and each projectile tells the motion when it hits,
// which the motion shows and applies as any command motion does. The motion only finishes when
// its last projectile is gone, so the unit's scheduler does not end it while shots fly.
// - STDMISSILEMOTION holds the mechanics;
// - ABORTABLEMISSILEMOTION adds an abort flag that finishes the motion;
// - ABORTABLEMISSILEMOTIONEX finishes as soon as its last projectile is gone, even when steps
//   remain;
// - MISSILEMOTION<20>, <21> and <22> fly, fly there and back, or stand at the target;
//   RISINGMISSILEMOTION (on ABORTABLEMISSILEMOTIONEX) rises and falls at the target. All four
//   answer the class name "MISSILEMOTION".
#pragma once
#include <cstdint>
#include <vector>

#include "battleview/motions/missile_obj.h"
#include "battleview/motions/visually_motion.h"

class STDMISSILEMOTION : public VISUALLYMOTION {
 public:
  STDMISSILEMOTION(BATTLEMAIN* battle, BTLCMD* command);
  // Deletes every projectile.
  ~STDMISSILEMOTION() override;

  const char* GetClassName() const override;
  // The action sound; then one projectile per target. No hit is counted at the event.
  bool OnEvent(int32_t channel) override;
  // A model projectile (kind 2) plays no action sound: the action voice plays instead.
  bool PlayActionSound() override;
  // Finished, and no projectile left.
  bool IsFinished() override;
  // The projectiles, then the steps (while the finished flag is clear).
  bool OnUpdate(const FRAMETIME& t) override;

  // The operations of the missile motion, in slot order.
  // A projectile at the result, started and kept; false (deleted) when it does not start.
  virtual bool LaunchFor(COMMAND_RESULT* result);
  virtual MISSILEOBJ* CreateProjectile(COMMAND_RESULT* result) = 0;
  // When the projectile hits now: the hit counted, then HitTarget.
  virtual bool CheckHit(MISSILEOBJ* projectile, const FRAMETIME& t);
  // Every projectile checked, the arrived ones deleted; false when the last one went in this
  // update. True (nothing done) without projectiles or without both advance flags.
  virtual bool UpdateProjectiles(const FRAMETIME& t);
  // The projectile's target, when accepted: its effects, then its damage or defence.
  virtual void HitTarget(MISSILEOBJ* projectile);

  // Keeps a started projectile (taking it over).
  void AddProjectile(MISSILEOBJ* projectile) { projectiles_.push_back(projectile); }
  const std::vector<MISSILEOBJ*>& GetProjectiles() const { return projectiles_; }

 protected:
  std::vector<MISSILEOBJ*> projectiles_;
};

class ABORTABLEMISSILEMOTION : public STDMISSILEMOTION {
 public:
  ABORTABLEMISSILEMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDMISSILEMOTION(battle, command) {}
  const char* GetClassName() const override;
  // The missile update, then finished when aborted.
  bool OnUpdate(const FRAMETIME& t) override;
  bool IsAborted() const { return abort_; }
  void SetAborted(bool on) { abort_ = on; }

 protected:
  bool abort_ = false;
};

class ABORTABLEMISSILEMOTIONEX : public ABORTABLEMISSILEMOTION {
 public:
  ABORTABLEMISSILEMOTIONEX(BATTLEMAIN* battle, BTLCMD* command) : ABORTABLEMISSILEMOTION(battle, command) {}
  const char* GetClassName() const override;
  // Aborted in the update in which the last projectile goes.
  bool OnUpdate(const FRAMETIME& t) override;
};

// The visual kinds of the three missile motions.
enum : int32_t {
  VISUAL_KIND_MISSILE_FLY = 20,
  VISUAL_KIND_MISSILE_RETURN = 21,
  VISUAL_KIND_MISSILE_STAND = 22,
};

template <int32_t Kind>
class MISSILEMOTION : public ABORTABLEMISSILEMOTION {
  static_assert(Kind == VISUAL_KIND_MISSILE_FLY || Kind == VISUAL_KIND_MISSILE_RETURN ||
                Kind == VISUAL_KIND_MISSILE_STAND);

 public:
  MISSILEMOTION(BATTLEMAIN* battle, BTLCMD* command) : ABORTABLEMISSILEMOTION(battle, command) {}
  const char* GetClassName() const override { return "MISSILEMOTION"; }
  // A flying, returning or standing projectile by the kind.
  MISSILEOBJ* CreateProjectile(COMMAND_RESULT* result) override {
    if constexpr (Kind == VISUAL_KIND_MISSILE_FLY)
      return new FLYINGMISSILE(this, result);
    else if constexpr (Kind == VISUAL_KIND_MISSILE_RETURN)
      return new RETURNINGMISSILE(this, result);
    else
      return new STANDINGMISSILE(this, result);
  }
};

using FLYINGMISSILEMOTION = MISSILEMOTION<VISUAL_KIND_MISSILE_FLY>;
using RETURNINGMISSILEMOTION = MISSILEMOTION<VISUAL_KIND_MISSILE_RETURN>;
using STANDINGMISSILEMOTION = MISSILEMOTION<VISUAL_KIND_MISSILE_STAND>;

class RISINGMISSILEMOTION : public ABORTABLEMISSILEMOTIONEX {
 public:
  RISINGMISSILEMOTION(BATTLEMAIN* battle, BTLCMD* command) : ABORTABLEMISSILEMOTIONEX(battle, command) {}
  const char* GetClassName() const override;
  MISSILEOBJ* CreateProjectile(COMMAND_RESULT* result) override;
};
