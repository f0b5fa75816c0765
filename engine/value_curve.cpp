/*
 * Implements the gauges and the curves that sum them. Each frame a curve's Update advances its
 * gauges, adds their values to the base taken when the first gauge was added, and marks the curve
 * dirty when that sum (the target) changes; GetValue then runs the filter lazily. Finished gauges
 * give their final value once more and are deleted, and VALUE_CURVE3 drives three independent axis
 * curves and caches their vector.
 */
#include "engine/value_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/math_util.h"

namespace {
// Gauge speeds are given per 1/60 s step; Step scales by t.step / kFixedStep, so a step of 1/30 s
// counts as two ticks.
constexpr double kFixedStep = 1.0 / 60.0;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

// ---------------------------------------------------------------------------------------
// Gauges

void GAUGEVALUE::SetRatio(float r) { value_ = r * maximum_; }

bool GAUGEVALUE::Advance(const FRAMETIME& t) {
  Step(t);
  if (IsRunning()) return true;
  // A finished gauge is pinned to its full value, so its last contribution is exactly the maximum
  // (an arc overrides SetRatio and rewinds instead).
  SetRatio(1.0f);
  return false;
}

bool GAUGEVALUE::IsRunning() const { return GetRatio() < 1.0f; }

EASEDVALUE::EASEDVALUE(float maximum, float speed) : GAUGEVALUE(maximum), speed_(maximum < 0.0f ? -speed : speed) {}

float EASEDVALUE::GetRatio() const { return value_ / maximum_; }

void EASEDVALUE::Step(const FRAMETIME& t) {
  const double ticks = t.step / kFixedStep;
  // The fraction of the remaining distance removed per tick; e.g. speed 4 gives 0.4, so from 0
  // toward 10 the value goes 4, 6.4, 7.84.
  const float rate = sqrtf(fabsf(speed_)) / 5.0f;
  // The tick count scales the step linearly rather than compounding, so a long frame can
  // overshoot: 3 ticks at rate 0.4 move 1.2 times the remaining distance.
  value_ = (float)((double)value_ + (double)((maximum_ - value_) * rate) * ticks);
}

GAUGEVALUE_TIMED::GAUGEVALUE_TIMED(const float& maximum, double duration)
    : GAUGEVALUE(maximum), duration_(duration > 0.0 ? duration : 0.0) {}

float GAUGEVALUE_TIMED::GetRatio() const { return duration_ > 0.0 ? (float)(elapsed_ / duration_) : 1.0f; }

void GAUGEVALUE_TIMED::SetRatio(float r) {
  // Elapsed time and value are set together, so a later Advance continues from the set ratio.
  elapsed_ = (double)r * duration_;
  value_ = r * maximum_;
}

bool GAUGEVALUE_TIMED::Advance(const FRAMETIME& t) {
  // Elapsed grows before the base Advance, so Step and the finish test both see this frame's
  // ratio.
  elapsed_ += t.step;
  return GAUGEVALUE::Advance(t);
}

// Recomputed from the ratio rather than accumulated, so the value is exact for each elapsed time.
void GAUGEVALUE_SCALED::Step(const FRAMETIME&) { value_ = GetRatio() * maximum_; }

// k is −height / half², so Evaluate gives height at the middle and 0 at both ends; e.g. height 4,
// span 2: half 1, k −4, and t 0.25 gives u −0.5 and 3.
QUADRATIC_EASE::QUADRATIC_EASE(float height, float span)
    : height_(height), span_(span), half_(span / 2.0f), k_(-height / (half_ * half_)) {}

float QUADRATIC_EASE::Evaluate(float t) {
  const float u = t * span_ - half_;
  value_ = u * k_ * u + height_;
  return value_;
}

GAUGEVALUE_ARC::GAUGEVALUE_ARC(const float& maximum, float height, double duration, float span)
    : GAUGEVALUE_SCALED(maximum, duration), ease_(height, span == 0.0f ? maximum : span) {}

// The ratio argument is ignored: every SetRatio, including the one Advance makes at the finish,
// rewinds the timer, and the arc is re-evaluated there, giving 0 (at ratio 1 without a duration it
// is also 0).
void GAUGEVALUE_ARC::SetRatio(float) {
  GAUGEVALUE_TIMED::SetRatio(0.0f);
  ease_.Evaluate(GetRatio());
}

void GAUGEVALUE_ARC::Step(const FRAMETIME& t) {
  // The linear value is updated first, then the arc at the same ratio.
  GAUGEVALUE_SCALED::Step(t);
  ease_.Evaluate(GetRatio());
}

// ---------------------------------------------------------------------------------------
// Filters

void WrapAngle2Pi(float& out, float in, uint32_t) { out = WrapFloat(in, 0.0f, kTwoPi); }
void WrapAnglePi(float& out, float in, uint32_t) { out = WrapFloat(in, -kPi, kPi); }

// ---------------------------------------------------------------------------------------
// VALUE_CURVE

VALUE_CURVE::VALUE_CURVE(float initial, CURVE_FILTER filter, uint32_t user)
    : target_(initial), output_(initial), base_(initial), filter_(filter), user_(user) {}

// The curve owns its gauges, so destruction deletes them.
VALUE_CURVE::~VALUE_CURVE() { ClearModifiers(); }

VALUE_CURVE::VALUE_CURVE(VALUE_CURVE&& other) noexcept
    : dirty_(other.dirty_),
      target_(other.target_),
      output_(other.output_),
      base_(other.base_),
      modifiers_(std::move(other.modifiers_)),
      filter_(other.filter_),
      user_(other.user_) {
  // Clearing makes sure the source's destructor deletes none of the gauges now held here.
  other.modifiers_.clear();
}

VALUE_CURVE& VALUE_CURVE::operator=(VALUE_CURVE&& other) noexcept {
  if (this != &other) {
    // Deletes the gauges this curve held before taking the source's.
    ClearModifiers();
    dirty_ = other.dirty_;
    target_ = other.target_;
    output_ = other.output_;
    base_ = other.base_;
    modifiers_ = std::move(other.modifiers_);
    other.modifiers_.clear();
    filter_ = other.filter_;
    user_ = other.user_;
  }
  return *this;
}

bool VALUE_CURVE::Update(const FRAMETIME& t) {
  if (modifiers_.empty()) return false;
  float sum = 0.0f;
  bool compact = false;
  // By reference, so a finished gauge can be deleted and its slot nulled in place; all null slots
  // are removed in one pass after the loop.
  for (GAUGEVALUE*& m : modifiers_) {
    if (!m) {
      compact = true;
      continue;
    }
    const bool running = m->Advance(t);
    // Added even when the gauge has just finished, so its final value enters the target once more
    // before deletion.
    sum += *m->GetValuePtr();
    if (!running) {
      delete m;
      m = nullptr;
      compact = true;
    }
  }
  // e.g. base 5 with one gauge at 2 gives target 7.
  sum += base_;
  if (target_ != sum) {
    target_ = sum;
    dirty_ = true;
  }
  if (compact) modifiers_.erase(std::remove(modifiers_.begin(), modifiers_.end(), nullptr), modifiers_.end());
  // Once the last gauge is gone later Updates return before summing, so its final value stays in
  // the target.
  return !modifiers_.empty();
}

void VALUE_CURVE::Recompute() {
  dirty_ = false;
  if (filter_) {
    filter_(output_, target_, user_);
  } else {
    output_ = target_;
  }
}

void VALUE_CURVE::SetFilter(CURVE_FILTER filter, uint32_t user) {
  filter_ = filter;
  user_ = user;
}

float VALUE_CURVE::GetValue() {
  if (dirty_) Recompute();
  return output_;
}

// base_ itself is not changed here; it is taken afresh from GetValue when the next gauge is added.
bool VALUE_CURVE::SetBase(float v) {
  ClearModifiers();
  if (target_ != v) {
    target_ = v;
    dirty_ = true;
    return true;
  }
  return false;
}

bool VALUE_CURVE::AddModifier(GAUGEVALUE* m) {
  if (!m) return false;
  // Pushing a pointer already held would advance it twice per Update and delete it twice.
  if (std::find(modifiers_.begin(), modifiers_.end(), m) != modifiers_.end()) return true;
  // GetValue is the filtered output, so a wrapped angle enters the base already wrapped.
  if (modifiers_.empty()) base_ = GetValue();
  modifiers_.push_back(m);
  return true;
}

bool VALUE_CURVE::ClearModifiers() {
  if (modifiers_.empty()) return false;
  for (GAUGEVALUE* m : modifiers_) delete m;
  modifiers_.clear();
  return true;
}

// The caller takes back ownership; the curve will no longer delete it.
bool VALUE_CURVE::RemoveModifier(GAUGEVALUE* m) {
  if (!m || modifiers_.empty()) return false;
  const size_t before = modifiers_.size();
  modifiers_.erase(std::remove(modifiers_.begin(), modifiers_.end(), m), modifiers_.end());
  return modifiers_.size() < before;
}

// m is deleted even when this curve did not hold it.
bool VALUE_CURVE::DeleteModifier(GAUGEVALUE*& m) {
  if (!m) return false;
  modifiers_.erase(std::remove(modifiers_.begin(), modifiers_.end(), m), modifiers_.end());
  delete m;
  m = nullptr;
  return true;
}

// Null slots appear only inside Update's loop and are skipped here.
bool VALUE_CURVE::IsAnyActive() const {
  for (const GAUGEVALUE* m : modifiers_)
    if (m && m->IsRunning()) return true;
  return false;
}

// ---------------------------------------------------------------------------------------
// VALUE_CURVE3

VALUE_CURVE3::VALUE_CURVE3(const D3DXVECTOR3& initial)
    : cached_(initial), x_(initial.x), y_(initial.y), z_(initial.z) {}

bool VALUE_CURVE3::Update(const FRAMETIME& t) {
  // With no gauges on any axis nothing advances and the dirty flag is left alone.
  if (x_.ModifierCount() == 0 && y_.ModifierCount() == 0 && z_.ModifierCount() == 0) return false;
  const bool rx = x_.Update(t);
  const bool ry = y_.Update(t);
  const bool rz = z_.Update(t);
  // The vector's flag is cleared only by Recompute, which reads each axis's filtered value.
  if (!dirty_ && (x_.IsDirty() || y_.IsDirty() || z_.IsDirty())) dirty_ = true;
  return rx || ry || rz;
}

void VALUE_CURVE3::Recompute() {
  dirty_ = false;
  const float x = x_.GetValue();
  const float y = y_.GetValue();
  const float z = z_.GetValue();
  cached_ = D3DXVECTOR3(x, y, z);
}

const D3DXVECTOR3& VALUE_CURVE3::GetValue() {
  if (dirty_) Recompute();
  return cached_;
}

bool VALUE_CURVE3::SetBase(const D3DXVECTOR3& v) {
  const bool cx = x_.SetBase(v.x);
  const bool cy = y_.SetBase(v.y);
  const bool cz = z_.SetBase(v.z);
  // Each axis's SetBase deletes its gauges whatever the result.
  if (cx || cy || cz) dirty_ = true;
  return dirty_;
}

bool VALUE_CURVE3::ClearAll() {
  const bool cx = x_.ClearModifiers();
  const bool cy = y_.ClearModifiers();
  const bool cz = z_.ClearModifiers();
  return cx || cy || cz;
}

bool VALUE_CURVE3::IsAnyActive() const { return x_.IsAnyActive() || y_.IsAnyActive() || z_.IsAnyActive(); }
