// Oscillators: short-lived battle systems that shake the battle camera for a time with a
// strength that follows a curve: a linear decay (DAMPEDOSCILLATOR) or a decay along a
// quadratic Bezier curve (BSPLINEOSCILLATOR). An oscillator is made, started and let go at
// once: its start takes a held reference that keeps it alive while it runs, and it drops that
// reference itself when its time is up. The battle's camera shakes (ShakeBattleCamera) are
// oscillators of the Bezier kind.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "platform/d3dx9/math.h"

// Shake kinds: the direction records handed to the camera.
enum : uint32_t { SHAKE_KIND_BOTH = 0, SHAKE_KIND_VERTICAL = 1, SHAKE_KIND_HORIZONTAL = 2 };

// The bisection steps of the camera shakes' curve.
constexpr int32_t kShakeBisectionSteps = 20;

class OSCILLATOR : public BTLBASESYSTEM {
 public:
  // A kind other than 0 to 2 becomes 0.
  OSCILLATOR(BATTLEMAIN* battle, double duration, uint32_t kind);

  const char* GetClassName() const override;
  // The scene's managers release it when they are emptied.
  int32_t GetReleasePolicy() const override;
  // Elapsed time 0; refused for a duration that is not positive, else a held reference.
  bool OnStart() override;
  void OnStop(int reason) override;
  // "mainSystem" at priority 0.
  void OnActivate() override;
  void OnDeactivate() override;
  // Once per frame (its first step, with both advance flags): the frame's time passes; at the
  // end of the duration (or for a strength that is not a number) the held reference is
  // dropped; otherwise the camera shakes with a random share of the strength in a direction
  // of the kind whose x and y signs are drawn.
  bool OnUpdate(const FRAMETIME& t) override;

  // The current strength.
  virtual float Evaluate() = 0;

  uint32_t GetKind() const { return kind_; }
  double GetDuration() const { return duration_; }
  double GetElapsed() const { return elapsed_; }

 protected:
  uint32_t kind_;
  double duration_;
  double elapsed_ = 0.0;
};

class AMPLITUDEOSCILLATOR : public OSCILLATOR {
 public:
  AMPLITUDEOSCILLATOR(BATTLEMAIN* battle, double duration, float amplitude, uint32_t kind);
  const char* GetClassName() const override;
  float GetAmplitude() const { return amplitude_; }

 protected:
  float amplitude_;
};

// amplitude x (1 - elapsed / duration).
class DAMPEDOSCILLATOR : public AMPLITUDEOSCILLATOR {
 public:
  DAMPEDOSCILLATOR(BATTLEMAIN* battle, double duration, float amplitude, uint32_t kind);
  const char* GetClassName() const override;
  float Evaluate() override;
};

// The curve B(s) = (1 - s)^2 (0, 1) + 2 s (1 - s) control + s^2 (1, 0), read as y over x at
// x = elapsed / duration (found by bisection within 0.001), times the amplitude. A control
// point of (0.5, 0.5) is the straight line of the damped oscillator; one nearer (0, 0) dies
// off early, one nearer (1, 1) stays strong until late.
class BSPLINEOSCILLATOR : public AMPLITUDEOSCILLATOR {
 public:
  BSPLINEOSCILLATOR(BATTLEMAIN* battle, double duration, float amplitude, const D3DXVECTOR2& control,
                    uint32_t kind, int32_t steps);
  const char* GetClassName() const override;
  float Evaluate() override;

 protected:
  int32_t steps_;
  D3DXVECTOR2 control_;
};

// A camera shake of the running battle: a BSPLINEOSCILLATOR with the control point (0.5, 0.5)
// (or the caller's) and 20 bisection steps, started and let go. False, doing nothing, when no
// battle runs or the start is refused (a duration that is not positive).
bool ShakeBattleCamera(double duration, float amplitude, int32_t kind);
bool ShakeBattleCameraXY(double duration, float amplitude, int32_t kind, const D3DXVECTOR2& control);
