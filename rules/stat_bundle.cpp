/*
 * Implements the value bundle's clamping helpers, the conversion of STAT_VALUES to and from one
 * flat array of 21 floats, the STAT_BUNDLE operations, the shared zero values and whole numbers
 * held with a random fraction. Each bundle operation runs its part operations with a false flag
 * and hands the combined result to Counted, so one call raises the change counter at most once
 * however many floats it stored.
 */
#include "rules/stat_bundle.h"

#include "engine/clamped_value.h"
#include "engine/math_util.h"

// Both tests run in turn: with low 0 and high 10, a value of 12 becomes 10 and the answer is true,
// while 5 stays and the caller's flag comes back.
bool ClampValue(float& value, float low, float high, bool flag) {
  if (value > high) {
    value = high;
    flag = true;
  }
  if (value < low) {
    value = low;
    flag = true;
  }
  return flag;
}

bool IsBelowOne(float value) { return FloatToInt(value) < 1; }

// ---------------------------------------------------------------------------------------

void STAT_VALUES::ToFloats(float out[STAT_VALUES_FLOAT_COUNT]) const {
  // k walks the output: vitals fill slots 0 and 1, stats 2 to 8, element attack 9 to 14 and
  // element resistance 15 to 20.
  int k = 0;
  for (int i = 0; i < VITAL_COUNT; ++i) out[k++] = vitals.Get(i);
  for (int i = 0; i < STAT_COUNT; ++i) out[k++] = stats.Get(i);
  for (int i = 0; i < ELEMENT_SLOT_COUNT; ++i) out[k++] = elementAttack.Get(i);
  for (int i = 0; i < ELEMENT_SLOT_COUNT; ++i) out[k++] = elementResist.Get(i);
}

STAT_VALUES STAT_VALUES::FromFloats(const float in[STAT_VALUES_FLOAT_COUNT]) {
  // The four pointers use the same offsets that ToFloats writes: 0, 2, 9 and 15.
  return STAT_VALUES(in, in + VITAL_COUNT, in + VITAL_COUNT + STAT_COUNT,
                     in + VITAL_COUNT + STAT_COUNT + ELEMENT_SLOT_COUNT);
}

// ---------------------------------------------------------------------------------------

STAT_BUNDLE::STAT_BUNDLE() : STAT_BUNDLE_BASE(ZeroStatBundle()) {}

bool STAT_BUNDLE::Assign(const STAT_VALUES& values, bool flag) {
  // Copy first: the source may be this bundle's own values.
  const STAT_VALUES src(values);
  // The first part starts from false so that changed reflects only this call; each later part
  // receives the running result, so changed ends true when any part stored a float.
  bool changed = m_values.vitals.Assign(src.vitals.GetData(), false);
  changed = m_values.stats.Assign(src.stats.GetData(), changed);
  changed = m_values.elementAttack.Assign(src.elementAttack.GetData(), changed);
  changed = m_values.elementResist.Assign(src.elementResist.GetData(), changed);
  // Four changed parts still raise m_changeCount only once.
  return Counted(changed, flag);
}

bool STAT_BUNDLE::AssignVitals(const float* values, bool flag) {
  return Counted(m_values.vitals.Assign(values, false), flag);
}
bool STAT_BUNDLE::SetHp(float value, bool flag) { return Counted(m_values.vitals.SetHp(value, false), flag); }
bool STAT_BUNDLE::SetMp(float value, bool flag) { return Counted(m_values.vitals.SetMp(value, false), flag); }
bool STAT_BUNDLE::AssignStats(const float* values, bool flag) {
  return Counted(m_values.stats.Assign(values, false), flag);
}
bool STAT_BUNDLE::AssignElementAttack(const float* values, bool flag) {
  return Counted(m_values.elementAttack.Assign(values, false), flag);
}
bool STAT_BUNDLE::AssignElementResist(const float* values, bool flag) {
  return Counted(m_values.elementResist.Assign(values, false), flag);
}

bool STAT_BUNDLE::Add(const STAT_VALUES& values, bool flag) {
  // Copy first, as in Assign, so the deltas stay fixed while this bundle's own parts change.
  const STAT_VALUES src(values);
  bool changed = m_values.vitals.Add(src.vitals.GetData(), false);
  changed = m_values.stats.Add(src.stats.GetData(), changed);
  changed = m_values.elementAttack.Add(src.elementAttack.GetData(), changed);
  changed = m_values.elementResist.Add(src.elementResist.GetData(), changed);
  return Counted(changed, flag);
}

bool STAT_BUNDLE::AddVitals(const float* deltas, bool flag) {
  return Counted(m_values.vitals.Add(deltas, false), flag);
}
bool STAT_BUNDLE::AddHp(float delta, bool flag) { return Counted(m_values.vitals.AddHp(delta, false), flag); }
bool STAT_BUNDLE::AddMp(float delta, bool flag) { return Counted(m_values.vitals.AddMp(delta, false), flag); }
bool STAT_BUNDLE::AddStats(const float* deltas, bool flag) {
  return Counted(m_values.stats.Add(deltas, false), flag);
}
bool STAT_BUNDLE::AddElementAttack(const float* deltas, bool flag) {
  return Counted(m_values.elementAttack.Add(deltas, false), flag);
}
bool STAT_BUNDLE::AddElementResist(const float* deltas, bool flag) {
  return Counted(m_values.elementResist.Add(deltas, false), flag);
}

bool STAT_BUNDLE::Clamp(const STAT_VALUES& lows, const STAT_VALUES& highs, bool flag) {
  // Parts report through ClampValue rather than AssignIfChanged, so a NaN never counts as a change
  // here and the counter rises only when a float moved to a bound.
  bool changed = m_values.vitals.Clamp(lows.vitals.GetData(), highs.vitals.GetData(), false);
  changed = m_values.stats.Clamp(lows.stats.GetData(), highs.stats.GetData(), changed);
  changed = m_values.elementAttack.Clamp(lows.elementAttack.GetData(), highs.elementAttack.GetData(), changed);
  changed = m_values.elementResist.Clamp(lows.elementResist.GetData(), highs.elementResist.GetData(), changed);
  return Counted(changed, flag);
}

// ---------------------------------------------------------------------------------------

const VITALS& ZeroVitals() {
  // A function-local static is built on the first call, and the returned reference stays valid for
  // the rest of the program.
  static const VITALS zero(0.0f);
  return zero;
}
const STAT_VECTOR7& ZeroStatVector7() {
  static const STAT_VECTOR7 zero(0.0f);
  return zero;
}
const STAT_VECTOR6& ZeroStatVector6() {
  static const STAT_VECTOR6 zero(0.0f);
  return zero;
}
const STAT_VALUES& ZeroStatBundle() {
  // Both element sets start from the same six-zero vector.
  static const STAT_VALUES zero(ZeroVitals().GetData(), ZeroStatVector7().GetData(),
                                ZeroStatVector6().GetData(), ZeroStatVector6().GetData());
  return zero;
}

// ---------------------------------------------------------------------------------------

float EncodedFloatFromInt(int32_t value) { return AddRandomFractionFloat(value); }

int32_t EncodedDouble::GetInt() const { return DoubleToInt(m_value); }

// Each call draws a fresh fraction, so storing the same integer twice gives different raw doubles
// but the same GetInt.
void EncodedDouble::Set(int32_t value) { m_value = AddRandomFraction(value); }
