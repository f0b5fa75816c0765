/*
 * Adds sounds, camera shakes and hit effects to existing missile and effect motions. The magic
 * motion counts timer_ down until its effect starts. Each time the timer expires it spawns a
 * charge burst at a random offset from the unit and draws a new wait, and RequestEffect bursts at
 * each target point. The full attack restarts timer_ at each launch and counts it up while it is
 * positive; past 5 s it plays a closing sound and shake and stops. Each update ends in the base
 * class update.
 */
#include "battleview/motions/rafuresia_motion.h"

#include <cfloat>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battleview/hud/oscillator.h"
#include "engine/file.h"
#include "engine/random.h"
#include "rules/visual_records.h"

namespace {

constexpr int32_t kMagicChargeEffect = 10;
constexpr int32_t kMagicTargetEffect = 11;
constexpr int32_t kStrikeEffect = 9;
// Where the charge bursts go up, from the flower: (8 + a, 10 + b, c), a and b in [-3, 3), c in
// [-9, 9).
constexpr int32_t kChargeX = 8;
constexpr int32_t kChargeY = 10;
constexpr int32_t kChargeSpread = 3;
constexpr int32_t kChargeDepth = 9;
const D3DXVECTOR2 kShakeControl(1.0f, 1.0f);

// Plays the named file from the sound path.
void PlaySound(BATTLEMAIN* battle, const char* name) { battle->GetSounds().Play(MakePath(PATH_SOUND, name), nullptr); }

}  // namespace

// ---------------------------------------------------------------------------------------
// RAFURESIASINGLEATTACKMOTION

RAFURESIASINGLEATTACKMOTION::RAFURESIASINGLEATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command)
    : RISINGMISSILEMOTION(battle, command) {}

const char* RAFURESIASINGLEATTACKMOTION::GetClassName() const { return "RAFURESIASINGLEATTACKMOTION"; }

bool RAFURESIASINGLEATTACKMOTION::OnBegin(bool interrupt) {
  if (!RISINGMISSILEMOTION::OnBegin(interrupt)) return false;
  PlaySound(GetBattle(), "sx000");
  ShakeBattleCameraXY(1.5, 0.1f, 1, kShakeControl);
  return true;
}

// ---------------------------------------------------------------------------------------
// RAFURESIAMAGICMOTION

RAFURESIAMAGICMOTION::RAFURESIAMAGICMOTION(BATTLEMAIN* battle, BTLCMD* command) : BASEEFFECTMOTION(battle, command) {}

const char* RAFURESIAMAGICMOTION::GetClassName() const { return "RAFURESIAMAGICMOTION"; }

bool RAFURESIAMAGICMOTION::RequestEffect() {
  // The effects are always spawned, but the answer is false once the motion has finished.
  for (const D3DXVECTOR3& p : targetPoints_) GetBattle()->SpawnHitEffect(kMagicTargetEffect, p, 0.0f);
  return !IsFinished();
}

bool RAFURESIAMAGICMOTION::OnUpdate(const FRAMETIME& t) {
  if (!effectStarted_ && IsBattleAdvance(t)) {
    timer_ -= t.step;
    if (timer_ <= 0.0) {
      // The first burst comes 0.3 s in. After that, the wait and all three offsets are drawn on
      // every burst, even without a unit, so four random draws are used each time.
      timer_ = RandomBetween(kChargeWaitLow, kChargeWaitHigh);
      // One draw each, in this order.
      const int32_t a = RandomBetween(-kChargeSpread, kChargeSpread);
      const int32_t b = RandomBetween(-kChargeSpread, kChargeSpread);
      const int32_t c = RandomBetween(-kChargeDepth, kChargeDepth);
      if (unit_) {
        // For example, a = −3, b = 2 and c = 5 give a burst at the unit plus (5, 12, 5).
        const D3DXVECTOR3 at = unit_->GetPosition() +
                               D3DXVECTOR3((float)(kChargeX + a), (float)(kChargeY + b), (float)c);
        GetBattle()->SpawnHitEffect(kMagicChargeEffect, at, 0.0f);
      }
    }
  }
  return BASEEFFECTMOTION::OnUpdate(t);
}

// ---------------------------------------------------------------------------------------
// RAFURESIAFULLATTACKMOTION

RAFURESIAFULLATTACKMOTION::RAFURESIAFULLATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command)
    : STANDINGMISSILEMOTION(battle, command) {}

const char* RAFURESIAFULLATTACKMOTION::GetClassName() const { return "RAFURESIAFULLATTACKMOTION"; }

bool RAFURESIAFULLATTACKMOTION::OnBegin(bool interrupt) {
  if (!STANDINGMISSILEMOTION::OnBegin(interrupt)) return false;
  PlaySound(GetBattle(), "sx000");
  ShakeBattleCameraXY(kFullAttackRumble, 0.1f, 1, kShakeControl);
  return true;
}

bool RAFURESIAFULLATTACKMOTION::LaunchFor(COMMAND_RESULT* result) {
  // The smallest positive value: the timer runs.
  timer_ = DBL_MIN;
  // The timer restarts before the projectile is created, so even a failed launch starts the 5 s
  // count again.
  MISSILEOBJ* projectile = CreateProjectile(result);
  if (!projectile) return false;
  // A projectile that fails to start is deleted and never added. Only added projectiles get the
  // burst, sound and shake.
  if (!projectile->Start(*visual_)) {
    delete projectile;
    return false;
  }
  AddProjectile(projectile);
  GetBattle()->SpawnHitEffect(kStrikeEffect, projectile->GetPosition(), 0.0f);
  PlaySound(GetBattle(), "sx000");
  ShakeBattleCameraXY(0.5, 1.0f, 1, kShakeControl);
  return true;
}

bool RAFURESIAFULLATTACKMOTION::OnUpdate(const FRAMETIME& t) {
  // A positive timer counts up and zero means idle. For example, a last launch at time 3 gives
  // "sx002" on the first step after time 8, and the timer then returns to zero.
  if (timer_ > 0.0 && IsBattleAdvance(t)) {
    timer_ += t.step;
    if (timer_ > kFullAttackRumble) {
      timer_ = 0.0;
      PlaySound(GetBattle(), "sx002");
      ShakeBattleCameraXY(0.5, 0.5f, 1, kShakeControl);
    }
  }
  return STANDINGMISSILEMOTION::OnUpdate(t);
}
