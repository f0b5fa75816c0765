/*
 * Drives projectile specials that fly to points rather than to targets. On arrival, each target
 * result is struck in one pass through the base HitTarget. SAMIDAREMOTION fires one arrow per
 * event at a random point in a circle around the targets and bursts its hit effect where the arrow
 * lands. RAIJINMOTION fires one projectile per event at the enemy centre. Its arrival sends a bolt
 * effect and starts two timers, and OnUpdate strikes once, when the first timer runs out. idle_
 * and struck_ keep each launch to one bolt and one strike.
 */
#include "battleview/motions/asuka_special_motion.h"

#include <algorithm>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "engine/random.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"
#include "rules/visual_records.h"
#include "scene/view.h"

namespace {

// Null-tolerant: a missing result or unit status gives null.
BATTLEUNIT* UnitOf(const COMMAND_RESULT* r) { return r && r->unit ? r->unit->GetBattleUnit() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------
// ASUKASPECIALMOTION

ASUKASPECIALMOTION::ASUKASPECIALMOTION(BATTLEMAIN* battle, BTLCMD* command) : FLYINGMISSILEMOTION(battle, command) {}

const char* ASUKASPECIALMOTION::GetClassName() const { return "ASUKASPECIALMOTION"; }

bool ASUKASPECIALMOTION::GetTargetCentre(D3DXVECTOR3* out) {
  // Takes the mean of the target units' positions; targets at x=2 and x=6 give x=4.
  D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
  int32_t count = 0;
  if (command_)
    for (COMMAND_RESULT* r : command_->GetResults()) {
      BATTLEUNIT* u = r && r->HasRole(RESULT_ROLE_TARGET) ? UnitOf(r) : nullptr;
      if (!u) continue;
      sum += u->GetPosition();
      ++count;
    }
  if (count > 0) {
    *out = sum / (float)count;
    return true;
  }
  UNIT_STATUS* chosen = command_ ? command_->GetChosenTarget() : nullptr;
  UNIT_STATUS* user = User();
  // With neither a chosen target nor a user, side 1 is used. A user on side 0 aims at side 1; a
  // user on any other side aims at side 0.
  int32_t side = 1;
  if (chosen)
    side = chosen->GetSide();
  else if (user)
    side = user->GetSide() == 0 ? 1 : 0;
  *out = GetBattle()->GetCameraSystem().GetSideCentre(side);
  // Even on false, out holds a usable side centre.
  return false;
}

bool ASUKASPECIALMOTION::LaunchAt(const D3DXVECTOR3& point) {
  MISSILEOBJ* projectile = new FLYINGMISSILE(this, nullptr, point);
  // A projectile that fails to start is deleted here and never handed to AddProjectile.
  if (!projectile->Start(*visual_)) {
    delete projectile;
    return false;
  }
  AddProjectile(projectile);
  return true;
}

void ASUKASPECIALMOTION::HitTarget(MISSILEOBJ*) {
  if (!command_) return;
  // Walks a copy of the result list.
  const std::vector<COMMAND_RESULT*> results = command_->GetResults();
  for (COMMAND_RESULT* r : results) {
    // Unlike COMMANDMOTION::OnEvent, AcceptTarget is never consulted and no hit effect is spawned.
    if (!r || !r->HasRole(RESULT_ROLE_TARGET)) continue;
    PlayHitSound(r);
    ShakeCamera();
    PlayReactionVoices(r);
    // Outcomes other than HIT_YES and HIT_MISSED still get sound, shake and voices, but no
    // reaction.
    if (r->hit == HIT_YES)
      ApplyDamage(r);
    else if (r->hit == HIT_MISSED)
      ApplyOther(r);
  }
}

// ---------------------------------------------------------------------------------------
// SAMIDAREMOTION

SAMIDAREMOTION::SAMIDAREMOTION(BATTLEMAIN* battle, BTLCMD* command) : ASUKASPECIALMOTION(battle, command) {}

const char* SAMIDAREMOTION::GetClassName() const { return "SAMIDAREMOTION"; }

float SAMIDAREMOTION::GetRainRadius(D3DXVECTOR3* centre) {
  // Without targets, the rain covers the side centre with the wider radius.
  if (!GetTargetCentre(centre)) return kSamidareSideRadius;
  int32_t count = 0;
  float radius = 0.0f;
  for (COMMAND_RESULT* r : command_->GetResults()) {
    BATTLEUNIT* u = r && r->HasRole(RESULT_ROLE_TARGET) ? UnitOf(r) : nullptr;
    if (!u) continue;
    ++count;
    // Keeps the largest horizontal distance from the centre. Two targets 10 apart sit 5 from their
    // mean, giving radius max(5, 4) = 5.
    radius = std::max(radius, GetHorizontalLength(u->GetPosition() - *centre));
  }
  // A single target sits on the centre itself, so its radius is always kSamidareRadius.
  return count == 1 ? kSamidareRadius : std::max(radius, kSamidareRadius);
}

bool SAMIDAREMOTION::OnEvent(int32_t) {
  OnEventCount();
  D3DXVECTOR3 centre;
  const float radius = GetRainRadius(&centre);
  // One draw each, in this order.
  const float yaw = (float)RandomFloat(kTwoPi);
  const float distance = (float)RandomFloat(radius);
  LaunchAt(centre + SphericalToVector(D3DXVECTOR3(yaw, 0.0f, distance)));
  return !IsFinished();
}

void SAMIDAREMOTION::HitTarget(MISSILEOBJ* projectile) {
  // The burst appears at a random height up to kSamidareBurstHeight above the arrow's position,
  // before the shared strike.
  GetBattle()->SpawnHitEffect(visual_->hitEffect, projectile->GetPosition(), (float)RandomFloat(kSamidareBurstHeight));
  ASUKASPECIALMOTION::HitTarget(projectile);
}

// ---------------------------------------------------------------------------------------
// RAIJINMOTION

RAIJINMOTION::RAIJINMOTION(BATTLEMAIN* battle, BTLCMD* command) : ASUKASPECIALMOTION(battle, command) {}

const char* RAIJINMOTION::GetClassName() const { return "RAIJINMOTION"; }

bool RAIJINMOTION::OnEvent(int32_t) {
  OnEventCount();
  // A failed launch leaves idle_ true, so no arrival can trigger a bolt and IsFinished does not
  // wait on one.
  idle_ = !LaunchAt(GetBattle()->GetCameraSystem().GetEnemyCentre());
  return !IsFinished();
}

void RAIJINMOTION::HitTarget(MISSILEOBJ*) {
  // Only the first arrival after a successful launch acts; it sets idle_ again.
  if (idle_) return;
  D3DXVECTOR3 target;
  // The return value is ignored, because the fallback side centre is an acceptable bolt target.
  GetTargetCentre(&target);
  const D3DXVECTOR3 from = unit_ ? unit_->GetPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  bolt_.Send(kRaijinEffect, User(), from, nullptr, target);
  effectTimer_ = kRaijinBoltTime;
  fallbackTimer_ = kRaijinStrikeTime;
  idle_ = true;
  // Clearing struck_ arms the single strike that OnUpdate performs.
  struck_ = false;
}

bool RAIJINMOTION::OnUpdate(const FRAMETIME& t) {
  if (IsBattleAdvance(t)) {
    if (effectTimer_ > 0.0) effectTimer_ -= t.step;
    if (fallbackTimer_ > 0.0) fallbackTimer_ -= t.step;
    // The 0.5 s timer normally runs out first. With a step of 0.1, the strike comes on the fifth
    // advancing update after arrival. struck_ starts true, so nothing strikes before a bolt.
    if (idle_ && !struck_ && (effectTimer_ <= 0.0 || fallbackTimer_ <= 0.0)) {
      struck_ = true;
      // The projectile argument is unused by the base strike.
      ASUKASPECIALMOTION::HitTarget(nullptr);
    }
  }
  // The base update runs on every frame, advancing or not.
  return ASUKASPECIALMOTION::OnUpdate(t);
}

// Keeps the motion alive until the bolt's 2 s timer has run down.
bool RAIJINMOTION::IsFinished() { return ASUKASPECIALMOTION::IsFinished() && idle_ && effectTimer_ <= 0.0; }
