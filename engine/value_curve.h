// Value curves: an animated float made of a base value plus the contributions of running
// gauges, recomputed lazily and passed through an optional filter (angle wrapping), and the
// gauges themselves: an eased approach, a timed linear run and a timed parabolic arc. Curves
// and gauges advance once per fixed step with the scene's FRAMETIME.
//
// A curve owns its gauges: it deletes them when they finish, are cleared, or the curve dies.
// Curves and gauges therefore move but never copy (a copy would delete the gauges twice).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/frametime.h"
#include "platform/d3dx9/math.h"

// A contribution moving from 0 toward its maximum (which may be negative).
class GAUGEVALUE {
 public:
  explicit GAUGEVALUE(const float& maximum) : maximum_(maximum) {}
  virtual ~GAUGEVALUE() = default;
  GAUGEVALUE(const GAUGEVALUE&) = delete;
  GAUGEVALUE& operator=(const GAUGEVALUE&) = delete;

  virtual float GetRatio() const = 0;
  virtual float* GetValuePtr() { return &value_; }
  virtual float* GetMaxPtr() { return &maximum_; }
  // value = r × maximum
  virtual void SetRatio(float r);
  // Step; true while running, else SetRatio (1) and false.
  virtual bool Advance(const FRAMETIME& t);
  virtual void Step(const FRAMETIME& t) = 0;

  // GetRatio () < 1; a NaN ratio counts as finished.
  bool IsRunning() const;

 protected:
  float value_ = 0.0f;
  float maximum_;
};

// Eased approach: each 1/60 s step removes the fraction √|speed| / 5 of the remaining
// distance (speed 25 arrives in one step, more overshoots). Finishes when the value reaches
// the maximum exactly.
class EASEDVALUE : public GAUGEVALUE {
 public:
  EASEDVALUE(float maximum, float speed);
  float GetRatio() const override;
  void Step(const FRAMETIME& t) override;
  float GetSpeed() const { return speed_; }

 protected:
  float speed_;  // with the sign of the maximum
};

// A gauge that runs for a duration (a duration not above 0 finishes at the first Advance).
class GAUGEVALUE_TIMED : public GAUGEVALUE {
 public:
  GAUGEVALUE_TIMED(const float& maximum, double duration);
  // elapsed / duration; 1 without a duration (rather than 0 / 0, which an arc would turn into
  // a position that is not a number).
  float GetRatio() const override;
  // elapsed = r × duration, value = r × maximum
  void SetRatio(float r) override;
  // elapsed += the fixed step, then the gauge's advance.
  bool Advance(const FRAMETIME& t) override;

 protected:
  double elapsed_ = 0.0;
  double duration_;
};

// The timed linear gauge: value = ratio × maximum.
class GAUGEVALUE_SCALED : public GAUGEVALUE_TIMED {
 public:
  GAUGEVALUE_SCALED(const float& maximum, double duration) : GAUGEVALUE_TIMED(maximum, duration) {}
  void Step(const FRAMETIME& t) override;
};

// The parabola H × (1 − (2t − 1)²) over the ratio t: 0 at both ends, H in the middle.
class QUADRATIC_EASE {
 public:
  QUADRATIC_EASE(float height, float span);
  float Evaluate(float t);
  float* GetValuePtr() { return &value_; }
  float GetValue() const { return value_; }

 private:
  float value_ = 0.0f;
  float height_;
  float span_;
  float half_;
  float k_;
};

// A timed linear gauge with an arc beside it. It contributes its linear value while it runs;
// SetRatio (used at the finish) puts it back to the start, so a finished arc contributes 0.
class GAUGEVALUE_ARC : public GAUGEVALUE_SCALED {
 public:
  // A span of exactly 0 takes the maximum instead.
  GAUGEVALUE_ARC(const float& maximum, float height, double duration, float span);
  void SetRatio(float r) override;
  void Step(const FRAMETIME& t) override;
  float GetArcValue() const { return ease_.GetValue(); }

 protected:
  QUADRATIC_EASE ease_;
};

// The arc gauge that contributes the arc's value.
class GAUGEVALUE_ARC_VALUE : public GAUGEVALUE_ARC {
 public:
  using GAUGEVALUE_ARC::GAUGEVALUE_ARC;
  float* GetValuePtr() override { return ease_.GetValuePtr(); }
};

// The output filter of a curve: out from the target and the curve's user value.
typedef void (*CURVE_FILTER)(float& out, float in, uint32_t user);

// Angle filters: into [0, 2π) and into [−π, π).
void WrapAngle2Pi(float& out, float in, uint32_t user);
void WrapAnglePi(float& out, float in, uint32_t user);

class VALUE_CURVE {
 public:
  explicit VALUE_CURVE(float initial = 0.0f, CURVE_FILTER filter = nullptr, uint32_t user = 0);
  virtual ~VALUE_CURVE();
  VALUE_CURVE(const VALUE_CURVE&) = delete;
  VALUE_CURVE& operator=(const VALUE_CURVE&) = delete;
  // The source gives up its modifiers.
  VALUE_CURVE(VALUE_CURVE&& other) noexcept;
  VALUE_CURVE& operator=(VALUE_CURVE&& other) noexcept;

  // Advances every modifier; the finished ones are deleted after contributing their final
  // value once more. False (nothing changed) without modifiers, else whether any remain.
  virtual bool Update(const FRAMETIME& t);
  virtual void Recompute();

  void SetFilter(CURVE_FILTER filter, uint32_t user);
  // Recomputes when dirty; the filtered output.
  float GetValue();
  // Deletes the modifiers; when the target differs from v, target = v (dirty) and true.
  bool SetBase(float v);
  // Takes ownership. False for null; true without change when already held. The first
  // modifier of an empty curve takes the current value as the base.
  bool AddModifier(GAUGEVALUE* m);
  // Deletes every modifier; true when there were any.
  bool ClearModifiers();
  // Gives up every entry of m without deleting it; true when the count fell.
  bool RemoveModifier(GAUGEVALUE* m);
  // Removes m's entries, deletes m and sets it to null; false when m is null.
  bool DeleteModifier(GAUGEVALUE*& m);
  size_t ModifierCount() const { return modifiers_.size(); }
  bool IsAnyActive() const;

  bool IsDirty() const { return dirty_; }
  float GetTarget() const { return target_; }
  float GetBase() const { return base_; }

 private:
  bool dirty_ = true;
  float target_;
  float output_;
  float base_;
  std::vector<GAUGEVALUE*> modifiers_;
  CURVE_FILTER filter_ = nullptr;
  uint32_t user_ = 0;
};

class VALUE_CURVE3 {
 public:
  explicit VALUE_CURVE3(const D3DXVECTOR3& initial = D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  virtual ~VALUE_CURVE3() = default;
  VALUE_CURVE3(const VALUE_CURVE3&) = delete;
  VALUE_CURVE3& operator=(const VALUE_CURVE3&) = delete;
  VALUE_CURVE3(VALUE_CURVE3&&) noexcept = default;
  VALUE_CURVE3& operator=(VALUE_CURVE3&&) noexcept = default;

  // False when no axis has modifiers; otherwise all three advance and the result is whether
  // any still runs.
  virtual bool Update(const FRAMETIME& t);
  virtual void Recompute();

  const D3DXVECTOR3& GetValue();
  // SetBase on each axis; returns the vector's dirty flag.
  bool SetBase(const D3DXVECTOR3& v);
  bool AddModifierX(GAUGEVALUE* m) { return x_.AddModifier(m); }
  bool AddModifierY(GAUGEVALUE* m) { return y_.AddModifier(m); }
  bool AddModifierZ(GAUGEVALUE* m) { return z_.AddModifier(m); }
  bool ClearModifiersX() { return x_.ClearModifiers(); }
  bool ClearModifiersY() { return y_.ClearModifiers(); }
  bool ClearModifiersZ() { return z_.ClearModifiers(); }
  bool ClearAll();
  bool IsAnyActive() const;

  VALUE_CURVE& X() { return x_; }
  VALUE_CURVE& Y() { return y_; }
  VALUE_CURVE& Z() { return z_; }

 private:
  bool dirty_ = true;
  D3DXVECTOR3 cached_;
  // Destroyed z, y, x.
  VALUE_CURVE x_;
  VALUE_CURVE y_;
  VALUE_CURVE z_;
};
