/*
 * Shakes the battle camera for a set time with a strength each subclass derives from elapsed over
 * duration. OnStart refuses a duration that is not positive and otherwise takes a hold, and
 * OnUpdate drops that hold when time runs out or Evaluate yields NaN. While it runs, each
 * battle-advancing first step picks the kind's direction record, flips its x and y signs at random
 * and passes the camera a random share of the strength. ShakeBattleCameraXY builds the Bezier
 * kind, starts it and drops its creation reference.
 */
#include "battleview/hud/oscillator.h"

#include <cmath>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "engine/random.h"
#include "scene/view.h"

namespace {

// The direction record of each kind, built once.
const D3DXVECTOR3& KindRecord(uint32_t kind) {
  // Kind 0 weights both axes equally; kind 1 makes y ten times x, kind 2 makes x ten times y.
  static const D3DXVECTOR3 records[3] = {
      D3DXVECTOR3(1000.0f, 1000.0f, 0.0f),
      D3DXVECTOR3(100.0f, 1000.0f, 0.0f),
      D3DXVECTOR3(1000.0f, 100.0f, 0.0f),
  };
  // Any index past the table reads kind 0.
  return records[kind < 3 ? kind : 0];
}

// The point of the curve from (0, 1) over the control point to (1, 0) at s.
D3DXVECTOR2 Bezier(float s, const D3DXVECTOR2& control) {
  // Quadratic Bernstein weights. With control (0.5, 0.5), x = s(1 - s) + s^2 = s and y = (1 - s)^2
  // + s(1 - s) = 1 - s, a straight decay.
  const float a = (1.0f - s) * (1.0f - s), b = 2.0f * s * (1.0f - s), c = s * s;
  return D3DXVECTOR2(b * control.x + c, a + b * control.y);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// OSCILLATOR

OSCILLATOR::OSCILLATOR(BATTLEMAIN* battle, double duration, uint32_t kind)
    : BTLBASESYSTEM(battle), kind_(kind <= SHAKE_KIND_HORIZONTAL ? kind : SHAKE_KIND_BOTH), duration_(duration) {}

const char* OSCILLATOR::GetClassName() const { return "OSCILLATOR"; }
int32_t OSCILLATOR::GetReleasePolicy() const { return SYSTEM_RELEASE_BY_MANAGER2; }

bool OSCILLATOR::OnStart() {
  elapsed_ = 0.0;
  // The negated test also refuses a NaN duration.
  if (!(duration_ > 0.0)) return false;
  AddHold();
  return true;
}

void OSCILLATOR::OnStop(int) {}
void OSCILLATOR::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void OSCILLATOR::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool OSCILLATOR::OnUpdate(const FRAMETIME& t) {
  // Time advances only once per frame, so several steps in a frame do not speed the shake up.
  if (t.stepIndex != 0 || !IsBattleAdvance(t)) return true;
  elapsed_ += t.frameTime;
  // Nothing shakes on the step the time runs out.
  if (elapsed_ >= duration_) {
    ReleaseHold();
    return true;
  }
  const float v = Evaluate();
  // A NaN strength stops the shake rather than reaching the camera.
  if (std::isnan(v)) {
    ReleaseHold();
    return true;
  }
  D3DXVECTOR3 direction = KindRecord(kind_);
  // Each sign flips with even odds.
  if (RandomIndex(100) < 50) direction.x = -direction.x;
  if (RandomIndex(100) < 50) direction.y = -direction.y;
  const float strength = static_cast<float>(RandomFloat(1.0f)) * v;
  GetBattle()->GetBattleCamera().Shake(direction, strength);
  return true;
}

// ---------------------------------------------------------------------------------------
// AMPLITUDEOSCILLATOR, DAMPEDOSCILLATOR, BSPLINEOSCILLATOR

AMPLITUDEOSCILLATOR::AMPLITUDEOSCILLATOR(BATTLEMAIN* battle, double duration, float amplitude, uint32_t kind)
    : OSCILLATOR(battle, duration, kind), amplitude_(amplitude) {}

const char* AMPLITUDEOSCILLATOR::GetClassName() const { return "AMPLITUDEOSCILLATOR"; }

DAMPEDOSCILLATOR::DAMPEDOSCILLATOR(BATTLEMAIN* battle, double duration, float amplitude, uint32_t kind)
    : AMPLITUDEOSCILLATOR(battle, duration, amplitude, kind) {}

const char* DAMPEDOSCILLATOR::GetClassName() const { return "DAMPEDOSCILLATOR"; }

// With amplitude 10 and duration 1, elapsed 0.25 gives 10 x 0.75 = 7.5.
float DAMPEDOSCILLATOR::Evaluate() { return static_cast<float>(amplitude_ * (1.0 - elapsed_ / duration_)); }

BSPLINEOSCILLATOR::BSPLINEOSCILLATOR(BATTLEMAIN* battle, double duration, float amplitude,
                                     const D3DXVECTOR2& control, uint32_t kind, int32_t steps)
    : AMPLITUDEOSCILLATOR(battle, duration, amplitude, kind), steps_(steps), control_(control) {}

const char* BSPLINEOSCILLATOR::GetClassName() const { return "BSPLINEOSCILLATOR"; }

float BSPLINEOSCILLATOR::Evaluate() {
  // u is the wanted curve x; s is searched so that Bezier(s).x lands within 0.001 of it, which
  // works because x rises with s for a control x between 0 and 1.
  const float u = static_cast<float>(elapsed_ / duration_);
  float lo = 0.0f, hi = 1.0f, s = 0.5f;
  for (int32_t i = 0; i < steps_; ++i) {
    const float x = Bezier(s, control_).x;
    // Example with control (0.5, 0.5) and u = 0.25: s = 0.5 gives x = 0.5 > u, so hi = 0.5 and s =
    // 0.25, whose x matches and stops the loop.
    if (u - 0.001f <= x && x < u + 0.001f) break;
    if (x <= u) {
      lo = s;
      // The undershoot moves s halfway toward hi.
      s = hi - (hi - s) / 2.0f;
    } else {
      hi = s;
      s = lo + (s - lo) / 2.0f;
    }
  }
  // After steps_ halvings without a match, the last s is used anyway.
  float y = Bezier(s, control_).y;
  // Clamped to 0..1 so a control point outside the unit square cannot push the strength past the
  // amplitude or below zero.
  if (y <= 0.0f) y = 0.0f;
  if (y >= 1.0f) y = 1.0f;
  return y * amplitude_;
}

// ---------------------------------------------------------------------------------------
// The battle's camera shakes

bool ShakeBattleCameraXY(double duration, float amplitude, int32_t kind, const D3DXVECTOR2& control) {
  BATTLEMAIN* battle = GetBattleMain();
  if (!battle) return false;
  BSPLINEOSCILLATOR* o =
      new BSPLINEOSCILLATOR(battle, duration, amplitude, control, static_cast<uint32_t>(kind), kShakeBisectionSteps);
  const bool started = o->Start();
  // The creation reference is dropped whether or not the start succeeded; a running shake stays
  // alive on its held reference.
  o->Release();
  return started;
}

bool ShakeBattleCamera(double duration, float amplitude, int32_t kind) {
  return ShakeBattleCameraXY(duration, amplitude, kind, D3DXVECTOR2(0.5f, 0.5f));
}
