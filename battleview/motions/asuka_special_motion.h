// Asuka's special motions, on the flying missile motion (visual kind 20): projectiles that fly
// to points rather than at targets, and whose arrival strikes every target at once (hit sound,
// shake, reaction voices, damage or defence; no hit effect and no target test).
// - ASUKASPECIALMOTION holds the mechanics (no visual kind builds it directly);
// - SAMIDAREMOTION (55), the rain of arrows: each event shoots one arrow at a random point
//   around the targets, which bursts where it lands (the record's hit effect) and strikes;
// - RAIJINMOTION (56), the thunder god: each event shoots one projectile to the enemy side's
//   centre; its arrival calls down the lightning (effect 56) over the targets, which strike
//   0.5 s later, the motion lasting while the bolt does (2 s).
#pragma once
#include <cstdint>

#include "battleview/motions/effect_motion.h"
#include "battleview/motions/missile_motion.h"

class ASUKASPECIALMOTION : public FLYINGMISSILEMOTION {
 public:
  ASUKASPECIALMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // Every target struck at once.
  void HitTarget(MISSILEOBJ* projectile) override;
  // A projectile without a target flying to the point, started and kept; false when it does
  // not start.
  virtual bool LaunchAt(const D3DXVECTOR3& point);

  // The mean position of the targets (true); without one the centre of the chosen target's
  // side, or of the side opposite the user's (false).
  bool GetTargetCentre(D3DXVECTOR3* out);
};

// The rain's radius around one target, or at least around several; around a side without
// targets.
constexpr float kSamidareRadius = 4.0f;
constexpr float kSamidareSideRadius = 12.0f;
// The burst's greatest height above the landing point.
constexpr float kSamidareBurstHeight = 3.0f;

class SAMIDAREMOTION : public ASUKASPECIALMOTION {
 public:
  SAMIDAREMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // One arrow at a random point of the circle around the targets.
  bool OnEvent(int32_t channel) override;
  // The record's hit effect where the arrow lands, then the strike.
  void HitTarget(MISSILEOBJ* projectile) override;
  // The rain's circle (centre and radius) as the next event sees it.
  float GetRainRadius(D3DXVECTOR3* centre);
};

// The lightning's effect id, how long it lasts and when it strikes.
constexpr uint32_t kRaijinEffect = 56;
constexpr double kRaijinBoltTime = 2.0;
constexpr double kRaijinStrikeTime = 0.5;

class RAIJINMOTION : public ASUKASPECIALMOTION {
 public:
  RAIJINMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // One projectile to the enemy side's centre.
  bool OnEvent(int32_t channel) override;
  // The arrival calls down the lightning over the targets.
  void HitTarget(MISSILEOBJ* projectile) override;
  // The timers; the strike once the first runs out after the lightning; then the missile
  // update.
  bool OnUpdate(const FRAMETIME& t) override;
  // Also waits for the lightning.
  bool IsFinished() override;

  bool IsIdle() const { return idle_; }
  bool IsStruck() const { return struck_; }
  double GetEffectTimer() const { return effectTimer_; }
  const SINGLEEFFECTREQUEST& GetBolt() const { return bolt_; }

 private:
  bool idle_ = true;
  bool struck_ = true;
  double effectTimer_ = 0.0;
  double fallbackTimer_ = 0.0;
  SINGLEEFFECTREQUEST bolt_;
};
