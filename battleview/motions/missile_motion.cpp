/*
 * Drives projectile attacks: each keyframe event launches one projectile per target result, each
 * update moves the projectiles, and a projectile's hit applies its result. projectiles_ owns raw
 * MISSILEOBJ pointers from LaunchFor or AddProjectile until they arrive or the motion is
 * destroyed. IsFinished needs both finished_ and an empty list, and the abortable variants set
 * finished_ from abort_ after each update.
 */
#include "battleview/motions/missile_motion.h"

#include "battle/battle_advance.h"
#include "battle/btl_cmd.h"
#include "rules/command_result.h"
#include "rules/visual_records.h"

STDMISSILEMOTION::STDMISSILEMOTION(BATTLEMAIN* battle, BTLCMD* command) : VISUALLYMOTION(battle, command) {}

STDMISSILEMOTION::~STDMISSILEMOTION() {
  // The member is emptied first, so projectiles_ holds none of the pointers while they are
  // deleted.
  std::vector<MISSILEOBJ*> projectiles;
  projectiles.swap(projectiles_);
  for (MISSILEOBJ* p : projectiles) delete p;
}

const char* STDMISSILEMOTION::GetClassName() const { return "STDMISSILEMOTION"; }

bool STDMISSILEMOTION::OnEvent(int32_t) {
  // The channel is ignored: every event launches again for all targets.
  OnEventCount();
  if (command_) {
    // Works on a copy of the results; only results in the target role get a projectile.
    const std::vector<COMMAND_RESULT*> results = command_->GetResults();
    for (COMMAND_RESULT* result : results)
      if (result && result->HasRole(RESULT_ROLE_TARGET)) LaunchFor(result);
  }
  return !IsFinished();
}

bool STDMISSILEMOTION::PlayActionSound() {
  if (visual_->effect == MISSILE_KIND_MODEL) return false;
  return VISUALLYMOTION::PlayActionSound();
}

bool STDMISSILEMOTION::IsFinished() { return finished_ && projectiles_.empty(); }

bool STDMISSILEMOTION::LaunchFor(COMMAND_RESULT* result) {
  MISSILEOBJ* projectile = CreateProjectile(result);
  if (!projectile) return false;
  // A projectile that fails to start is deleted here; a started one is owned by projectiles_.
  if (!projectile->Start(*visual_)) {
    delete projectile;
    return false;
  }
  projectiles_.push_back(projectile);
  return true;
}

bool STDMISSILEMOTION::CheckHit(MISSILEOBJ* projectile, const FRAMETIME& t) {
  // MISSILEOBJ::Update is true only in the update in which it hits, so each hit is counted once.
  if (!projectile->Update(t)) return false;
  CountHit();
  HitTarget(projectile);
  return true;
}

void STDMISSILEMOTION::HitTarget(MISSILEOBJ* projectile) {
  COMMAND_RESULT* result = projectile->GetTarget();
  // Channel 1 asks whether the result is accepted; a rejected or missing result gets nothing. Hit
  // values other than HIT_YES and HIT_MISSED show effects only.
  if (!result || !AcceptTarget(1, result)) return;
  ShowResultEffects(result);
  if (result->hit == HIT_YES)
    ApplyDamage(result);
  else if (result->hit == HIT_MISSED)
    ApplyOther(result);
}

bool STDMISSILEMOTION::UpdateProjectiles(const FRAMETIME& t) {
  if (projectiles_.empty() || !IsBattleAdvance(t)) return true;
  // By index: a hit may launch further projectiles behind the ones walked here.
  for (size_t i = 0; i < projectiles_.size(); ++i) {
    MISSILEOBJ* projectile = projectiles_[i];
    if (!projectile) continue;
    CheckHit(projectile, t);
    // Arrived projectiles are nulled in place so the index walk stays valid; the pass below closes
    // the gaps and keeps the order.
    if (projectile->IsArrived()) {
      projectiles_[i] = nullptr;
      delete projectile;
    }
  }
  size_t kept = 0;
  for (MISSILEOBJ* p : projectiles_)
    if (p) projectiles_[kept++] = p;
  projectiles_.resize(kept);
  // Example: a single projectile that arrives now gives false; with no projectiles before the
  // call, the early return gives true.
  return !projectiles_.empty();
}

bool STDMISSILEMOTION::OnUpdate(const FRAMETIME& t) {
  UpdateProjectiles(t);
  // The steps stop with the finished flag (the actor frozen once in its last pose); the
  // projectiles keep the motion unfinished.
  if (!finished_) VISUALLYMOTION::OnUpdate(t);
  return true;
}

const char* ABORTABLEMISSILEMOTION::GetClassName() const { return "ABORTABLEMISSILEMOTION"; }

bool ABORTABLEMISSILEMOTION::OnUpdate(const FRAMETIME& t) {
  STDMISSILEMOTION::OnUpdate(t);
  // Abort only sets finished_; IsFinished still waits for projectiles in flight.
  if (abort_) finished_ = true;
  return true;
}

const char* ABORTABLEMISSILEMOTIONEX::GetClassName() const { return "ABORTABLEMISSILEMOTIONEX"; }

bool ABORTABLEMISSILEMOTIONEX::OnUpdate(const FRAMETIME& t) {
  // Before the first launch, or while the battle does not advance, UpdateProjectiles returns true,
  // so the abort comes only in the update in which the last projectile goes.
  if (!UpdateProjectiles(t)) abort_ = true;
  if (!finished_) VISUALLYMOTION::OnUpdate(t);
  if (abort_) finished_ = true;
  return true;
}

const char* RISINGMISSILEMOTION::GetClassName() const { return "MISSILEMOTION"; }

MISSILEOBJ* RISINGMISSILEMOTION::CreateProjectile(COMMAND_RESULT* result) { return new RISINGMISSILE(this, result); }
