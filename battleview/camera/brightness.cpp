/*
 * Runs one self-owned fade of the battle scene's brightness. Create allocates the fade and starts
 * it, and OnStart takes the present brightness as the start, refusing when it already equals the
 * target. Each advancing update then interpolates linearly until the duration is reached, writes
 * the exact target, stops and releases itself.
 */
#include "battleview/camera/brightness.h"

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "effects/model_effects.h"

BRIGHTNESS::BRIGHTNESS(BATTLEMAIN* battle, float target, double seconds)
    : BTLBASESYSTEM(battle), duration_(seconds), start_(target), target_(target) {}

bool BRIGHTNESS::Create(BATTLEMAIN* battle, float target, double seconds) {
  if (!battle) return false;
  BRIGHTNESS* fade = new BRIGHTNESS(battle, target, seconds);
  if (fade->Start()) return true;
  // A refused start leaves nobody holding the fade, so it is released here.
  fade->Release();
  return false;
}

const char* BRIGHTNESS::GetClassName() const { return "BRIGHTNESS"; }
int32_t BRIGHTNESS::GetReleasePolicy() const { return SYSTEM_RELEASE_BY_MANAGER2; }

bool BRIGHTNESS::OnStart() {
  if (!BTLBASESYSTEM::OnStart()) return false;
  BATTLEMAIN* battle = GetBattle();
  start_ = battle->GetBrightness();
  if (start_ == target_) return false;
  if (CSpaceRing* ring = battle->GetSpaceRing()) CSpaceRing::FadeTo(ring, target_, static_cast<float>(duration_));
  return true;
}

void BRIGHTNESS::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void BRIGHTNESS::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool BRIGHTNESS::OnUpdate(const FRAMETIME& t) {
  if (!IsBattleAdvance(t) || !IsStarted()) return true;
  elapsed_ += t.step;
  float value;
  // A zero duration never enters this branch, so it sets the target at once without dividing by
  // zero.
  if (elapsed_ < duration_) {
    // Example: start 0.2, target 1.0, duration 2.0 and elapsed 0.5 give 0.2 + 0.8 * 0.25 = 0.4.
    value = static_cast<float>(start_ + (target_ - start_) * (elapsed_ / duration_));
  } else {
    elapsed_ = duration_;
    value = target_;
  }
  GetBattle()->SetBrightness(value);
  if (!(elapsed_ < duration_)) {
    Stop();
    Release();
  }
  return true;
}
