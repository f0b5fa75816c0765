/*
 * Opens a battle by placing the camera and fading the picture in. OnStart shifts the battle camera
 * by the map record's opening offsets, fits it to the units under the record's easing, and creates
 * a full-screen panel. Each update advances the fade time and lowers the panel's alpha across the
 * map's fade time, then marks the phase done. OnStop fits the camera again and releases the panel.
 * The panel is drawn only in the 2D pass.
 */
#include "battle/begin_phase.h"

#include <cmath>

#include "battle/battle_main.h"
#include "battle/board.h"
#include "device/input.h"

namespace {
// The 2D pass, where the fade panel is drawn.
constexpr int kFadePass = 3;
constexpr uint32_t kFadeColour = 0xFF000000u;
}  // namespace

BEGINPHASE::BEGINPHASE(BATTLEMAIN* battle, BATTLETURN* turn) : BATTLEPHASE(battle, turn, PHASE_BEGIN) {}

BEGINPHASE::~BEGINPHASE() {
  if (panel_) panel_->Release();
}

const char* BEGINPHASE::GetClassName() const { return "BEGINPHASE"; }

bool BEGINPHASE::OnStart() {
  BATTLEMAIN* battle = GetBattle();
  const BtMap& map = battle->GetMapInfo();
  BTLCAMERASYSTEM& cameraSystem = battle->GetCameraSystem();
  // The current easing is kept so that only this fit uses the map's opening easing; it is put back
  // at once, so later fits ease as before.
  const float easing = cameraSystem.GetEaseFactor();
  cameraSystem.SetEaseFactor(map.openingEasing);
  CAMERA& camera = battle->GetBattleCamera();
  const CAMERA_PARAMS& params = camera.GetParams();
  camera.SetYaw(params.yaw + map.cameraOffset[0]);
  camera.SetPitch(params.pitch + map.cameraOffset[1]);
  camera.SetDistance(params.distance + map.cameraOffset[2]);
  cameraSystem.FitAll(true);
  cameraSystem.SetEaseFactor(easing);

  fadeTime_ = 0.0;
  // A restart releases the panel of the earlier start, so only one panel exists at a time.
  if (panel_) panel_->Release();
  panel_ = new PANEL(battle, FRECT(0.0f, 0.0f, 800.0f, 600.0f), kFadeColour);
  return true;
}

void BEGINPHASE::OnStop(int) {
  GetBattle()->GetCameraSystem().FitAll(true);
  if (panel_) {
    panel_->Release();
    panel_ = nullptr;
  }
}

void BEGINPHASE::OnActivate() {
  GetBattle()->ConnectUpdate(this, 0);
  GetBattle()->Connect2D(this, kBeginFadePriority);
}

void BEGINPHASE::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->Disconnect2D(this);
}

bool BEGINPHASE::OnUpdate(const FRAMETIME& t) {
  // A fade time that is not a number (or below 0) would never be reached and the battle would
  // never start: it counts as no fade.
  double duration = GetBattle()->GetMapInfo().fadeInTime;
  if (!std::isfinite(duration) || duration < 0.0) duration = 0.0;
  fadeTime_ += t.step;
  if (IsKeyDown(kOpeningSkipKey)) {
    // The skip jumps the time to the duration, so this same update makes the panel see-through and
    // ends the phase.
    fadeTime_ = duration;
    GetBattle()->GetCameraSystem().FitAll(false);
  }
  if (panel_) {
    double a = 255.0;
    // For example, with a duration of 2.0 and a time of 0.5, a = trunc(0.25 x 255) = 63 and the
    // panel's alpha becomes 192. A duration of 0 is never divided by, because the time is not
    // below it.
    if (fadeTime_ < duration) a = std::trunc(fadeTime_ / duration * 255.0);
    const uint32_t alpha = a <= 0.0 ? 0u : (a >= 255.0 ? 255u : (uint32_t)a);
    panel_->SetAlpha(255u - alpha);
  }
  // The phase reports done only once the time reaches the duration, so the battle waits for the
  // full fade.
  if (fadeTime_ >= duration) SetDone(true);
  return true;
}

bool BEGINPHASE::OnDraw(int pass, bool flag) {
  if (pass == kFadePass && !flag && panel_) panel_->Draw(pass, flag);
  return true;
}
