// The numbers that describe a unit's strength: the two vitals (HP, MP), the seven stats and
// the two sets of six element values, each a small class of floats with change-detecting
// operations, and the bundle of all four whose change counter lets derived values be rebuilt
// only when a source really changed.
//
// Change detection: every store compares the old and the new float (AssignIfChanged); an equal
// value stores nothing, a NaN on either side always counts as a change. Operations take a flag
// and answer true when they stored something, else the flag they were given, so a caller can
// chain several of them and learn whether anything changed.
//
// Values travel between the classes as plain arrays of floats (FLOAT_ARRAY, or any float
// pointer to N values). Nothing here allocates.
#pragma once
#include <cstdint>

#include "engine/clamped_value.h"

// Indexes of the seven stats.
enum STAT_INDEX : int {
  STAT_STRENGTH = 0,
  STAT_SPIRIT = 1,
  STAT_SPEED = 2,
  STAT_ACCURACY = 3,
  STAT_EVASION = 4,
  STAT_PHYSICAL_DEFENCE = 5,
  STAT_MAGIC_DEFENCE = 6,
};

// Indexes of the two vitals.
enum VITAL_INDEX : int {
  VITAL_HP = 0,
  VITAL_MP = 1,
};

constexpr int VITAL_COUNT = 2;
constexpr int STAT_COUNT = 7;
constexpr int ELEMENT_SLOT_COUNT = 6;
// Every float of a STAT_VALUES in the order vitals, stats, element attack, element resistance.
constexpr int STAT_VALUES_FLOAT_COUNT = VITAL_COUNT + STAT_COUNT + 2 * ELEMENT_SLOT_COUNT;

// True when index names a vital (0 HP, 1 MP). Indexes that come from data or scripts are
// checked with it before they select anything.
inline bool IsVitalIndex(int index) { return index >= 0 && index < VITAL_COUNT; }

// A plain array of N floats: filled with one value, copied, added to element-wise.
template <int N>
struct FLOAT_ARRAY {
  float v[N];

  explicit FLOAT_ARRAY(float fill = 0.0f) {
    for (int i = 0; i < N; ++i) v[i] = fill;
  }
  explicit FLOAT_ARRAY(const float* values) {
    for (int i = 0; i < N; ++i) v[i] = values[i];
  }
  // Element-wise in-place addition.
  FLOAT_ARRAY& AddArray(const float* deltas) {
    for (int i = 0; i < N; ++i) v[i] += deltas[i];
    return *this;
  }
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
  const float* Data() const { return v; }
  float* Data() { return v; }
};

using VITAL_FLOATS = FLOAT_ARRAY<VITAL_COUNT>;
using STAT_FLOATS = FLOAT_ARRAY<STAT_COUNT>;
using ELEMENT_FLOATS = FLOAT_ARRAY<ELEMENT_SLOT_COUNT>;

// value := high when above it, then low when below it; a NaN stays. True when either step
// stored, else flag. With low above high the result is low.
bool ClampValue(float& value, float low, float high, bool flag);
// The float truncated toward zero is below 1.
bool IsBelowOne(float value);

// ---------------------------------------------------------------------------------------
// The read-only base of a value class: N floats in index order.
template <int N>
class FLOAT_VALUES_BASE {
 public:
  static constexpr int kCount = N;

  // The plain array inside the object.
  virtual const float* GetData() const { return m_values; }
  // The caller keeps i within 0..N-1.
  virtual float Get(int i) const { return m_values[i]; }

 protected:
  explicit FLOAT_VALUES_BASE(float fill = 0.0f) {
    for (int i = 0; i < N; ++i) m_values[i] = fill;
  }
  explicit FLOAT_VALUES_BASE(const float* values) {
    for (int i = 0; i < N; ++i) m_values[i] = values[i];
  }
  FLOAT_VALUES_BASE(const FLOAT_VALUES_BASE&) = default;
  FLOAT_VALUES_BASE& operator=(const FLOAT_VALUES_BASE&) = default;
  ~FLOAT_VALUES_BASE() = default;

  float m_values[N];
};

// The change-detecting operations over a read-only base.
template <class Base>
class CHANGING_VALUES : public Base {
 public:
  static constexpr int N = Base::kCount;

  // Every float in index order; true when any changed, else flag.
  virtual bool Assign(const float* values, bool flag) {
    bool changed = false;
    for (int i = 0; i < N; ++i) changed = StoreAt(i, values[i], changed);
    return changed || flag;
  }
  // An index outside 0..N-1 answers false and changes nothing.
  virtual bool SetAt(int i, float value, bool flag) {
    if (i < 0 || i >= N) return false;
    return StoreAt(i, value, flag);
  }
  // Each float becomes float + delta, in index order.
  virtual bool Add(const float* deltas, bool flag) {
    bool changed = false;
    for (int i = 0; i < N; ++i) changed = StoreAt(i, this->m_values[i] + deltas[i], changed);
    return changed || flag;
  }
  virtual bool AddAt(int i, float delta, bool flag) {
    if (i < 0 || i >= N) return false;
    return StoreAt(i, this->m_values[i] + delta, flag);
  }
  // ClampValue on each float in index order against the matching low and high.
  bool Clamp(const float* lows, const float* highs, bool flag) {
    for (int i = 0; i < N; ++i) flag = ClampValue(this->m_values[i], lows[i], highs[i], flag);
    return flag;
  }
  // Every float equal (a NaN is equal to nothing).
  bool Equals(const float* values) const {
    for (int i = 0; i < N; ++i)
      if (!(this->m_values[i] == values[i])) return false;
    return true;
  }

 protected:
  explicit CHANGING_VALUES(float fill) : Base(fill) {}
  explicit CHANGING_VALUES(const float* values) : Base(values) {}
  CHANGING_VALUES(const CHANGING_VALUES&) = default;
  CHANGING_VALUES& operator=(const CHANGING_VALUES&) = default;
  ~CHANGING_VALUES() = default;

 private:
  bool StoreAt(int i, float value, bool flag);
};

class VALUE_PAIR : public FLOAT_VALUES_BASE<VITAL_COUNT> {
 protected:
  explicit VALUE_PAIR(float fill) : FLOAT_VALUES_BASE(fill) {}
  explicit VALUE_PAIR(const float* values) : FLOAT_VALUES_BASE(values) {}
};
class STAT_ARRAY7 : public FLOAT_VALUES_BASE<STAT_COUNT> {
 protected:
  explicit STAT_ARRAY7(float fill) : FLOAT_VALUES_BASE(fill) {}
  explicit STAT_ARRAY7(const float* values) : FLOAT_VALUES_BASE(values) {}
};
class SIX_VALUES : public FLOAT_VALUES_BASE<ELEMENT_SLOT_COUNT> {
 protected:
  explicit SIX_VALUES(float fill) : FLOAT_VALUES_BASE(fill) {}
  explicit SIX_VALUES(const float* values) : FLOAT_VALUES_BASE(values) {}
};

// HP and MP. AddHp also serves the battle's timed conditions (their "AddDelta" on the HP).
class VITALS : public CHANGING_VALUES<VALUE_PAIR> {
 public:
  VITALS() : CHANGING_VALUES(0.0f) {}
  explicit VITALS(float fill) : CHANGING_VALUES(fill) {}
  explicit VITALS(const float* values) : CHANGING_VALUES(values) {}
  VITALS(const VITALS&) = default;
  VITALS& operator=(const VITALS&) = default;
  ~VITALS() = default;

  float GetHp() const { return m_values[VITAL_HP]; }
  float GetMp() const { return m_values[VITAL_MP]; }
  bool SetHp(float value, bool flag) { return SetAt(VITAL_HP, value, flag); }
  bool SetMp(float value, bool flag) { return SetAt(VITAL_MP, value, flag); }
  bool AddHp(float delta, bool flag) { return AddAt(VITAL_HP, delta, flag); }
  bool AddMp(float delta, bool flag) { return AddAt(VITAL_MP, delta, flag); }
  bool AssignValues(const float* values, bool flag) { return Assign(values, flag); }
  // Assign with flag false; returns the object.
  VITALS& Set(const float* values) {
    Assign(values, false);
    return *this;
  }
  // The HP truncated toward zero is below 1.
  bool IsHPBelowOne() const { return IsBelowOne(GetHp()); }
};

class STAT_VECTOR7 : public CHANGING_VALUES<STAT_ARRAY7> {
 public:
  STAT_VECTOR7() : CHANGING_VALUES(0.0f) {}
  explicit STAT_VECTOR7(float fill) : CHANGING_VALUES(fill) {}
  explicit STAT_VECTOR7(const float* values) : CHANGING_VALUES(values) {}
  STAT_VECTOR7(const STAT_VECTOR7&) = default;
  STAT_VECTOR7& operator=(const STAT_VECTOR7&) = default;
  ~STAT_VECTOR7() = default;
};

class STAT_VECTOR6 : public CHANGING_VALUES<SIX_VALUES> {
 public:
  STAT_VECTOR6() : CHANGING_VALUES(0.0f) {}
  explicit STAT_VECTOR6(float fill) : CHANGING_VALUES(fill) {}
  explicit STAT_VECTOR6(const float* values) : CHANGING_VALUES(values) {}
  STAT_VECTOR6(const STAT_VECTOR6&) = default;
  STAT_VECTOR6& operator=(const STAT_VECTOR6&) = default;
  ~STAT_VECTOR6() = default;

  bool Equals(const STAT_VECTOR6& other) const { return CHANGING_VALUES::Equals(other.GetData()); }
};

// ---------------------------------------------------------------------------------------
// The four value classes together, without a change counter.
struct STAT_VALUES {
  VITALS vitals;
  STAT_VECTOR7 stats;
  STAT_VECTOR6 elementAttack;
  STAT_VECTOR6 elementResist;

  STAT_VALUES() = default;
  STAT_VALUES(const float* vitalValues, const float* statValues, const float* attackValues,
              const float* resistValues)
      : vitals(vitalValues), stats(statValues), elementAttack(attackValues), elementResist(resistValues) {}
  STAT_VALUES(const STAT_VALUES&) = default;
  STAT_VALUES& operator=(const STAT_VALUES&) = default;

  // All 21 floats in the order vitals, stats, attack set, resistance set (the save layout).
  void ToFloats(float out[STAT_VALUES_FLOAT_COUNT]) const;
  static STAT_VALUES FromFloats(const float in[STAT_VALUES_FLOAT_COUNT]);
};

// A STAT_VALUES with a change counter (starting at 0) and its read operations.
class STAT_BUNDLE_BASE {
 public:
  virtual const STAT_VALUES& GetValues() const { return m_values; }
  virtual const VITALS& GetVitals() const { return m_values.vitals; }
  virtual const STAT_VECTOR7& GetStats() const { return m_values.stats; }
  virtual const STAT_VECTOR6& GetElementAttack() const { return m_values.elementAttack; }
  virtual const STAT_VECTOR6& GetElementResist() const { return m_values.elementResist; }

  uint32_t GetChangeCount() const { return m_changeCount; }

 protected:
  STAT_BUNDLE_BASE() = default;
  explicit STAT_BUNDLE_BASE(const STAT_VALUES& values) : m_values(values) {}
  ~STAT_BUNDLE_BASE() = default;

  STAT_VALUES m_values;
  uint32_t m_changeCount = 0;
};

// The bundle with its change-reporting operations. Each runs the part operations with a flag
// of false; when any reports a change the counter goes up once and the answer is true, else
// the caller's flag. Counters only grow.
class STAT_BUNDLE : public STAT_BUNDLE_BASE {
 public:
  // A bundle of zeros (ZeroStatBundle).
  STAT_BUNDLE();
  explicit STAT_BUNDLE(const STAT_VALUES& values) : STAT_BUNDLE_BASE(values) {}
  // Copies the values only; the counter starts at 0.
  STAT_BUNDLE(const STAT_BUNDLE& other) : STAT_BUNDLE_BASE(other.m_values) {}
  virtual ~STAT_BUNDLE() = default;

  virtual bool Assign(const STAT_VALUES& values, bool flag);
  virtual bool AssignVitals(const float* values, bool flag);
  virtual bool SetHp(float value, bool flag);
  virtual bool SetMp(float value, bool flag);
  virtual bool AssignStats(const float* values, bool flag);
  virtual bool AssignElementAttack(const float* values, bool flag);
  virtual bool AssignElementResist(const float* values, bool flag);
  virtual bool Add(const STAT_VALUES& values, bool flag);
  virtual bool AddVitals(const float* deltas, bool flag);
  virtual bool AddHp(float delta, bool flag);
  virtual bool AddMp(float delta, bool flag);
  virtual bool AddStats(const float* deltas, bool flag);
  virtual bool AddElementAttack(const float* deltas, bool flag);
  virtual bool AddElementResist(const float* deltas, bool flag);

  // Clamps the four parts against the matching parts of lows and highs.
  bool Clamp(const STAT_VALUES& lows, const STAT_VALUES& highs, bool flag);
  bool AssignValues(const STAT_VALUES& values, bool flag) { return Assign(values, flag); }
  // Assign / Add with flag false.
  STAT_BUNDLE& operator=(const STAT_VALUES& values) {
    Assign(values, false);
    return *this;
  }
  STAT_BUNDLE& operator=(const STAT_BUNDLE& other) {
    if (this != &other) Assign(other.m_values, false);
    return *this;
  }
  STAT_BUNDLE& operator+=(const STAT_VALUES& values) {
    Add(values, false);
    return *this;
  }
  STAT_BUNDLE& operator+=(const STAT_BUNDLE& other) { return *this += other.GetValues(); }

 private:
  bool Counted(bool changed, bool flag) {
    if (!changed) return flag;
    ++m_changeCount;
    return true;
  }
};

// Shared zero values, built on first use and kept for the life of the program.
const VITALS& ZeroVitals();
const STAT_VECTOR7& ZeroStatVector7();
const STAT_VECTOR6& ZeroStatVector6();
const STAT_VALUES& ZeroStatBundle();

// ---------------------------------------------------------------------------------------
// Whole numbers held with a random fraction (AddRandomFraction): read back by truncation.

// The integer as a float with a random fraction (one random draw below magnitude 100000).
float EncodedFloatFromInt(int32_t value);

// A whole number held as a double with a random fraction. Constructed from 0 (plain 0.0).
class EncodedDouble {
 public:
  EncodedDouble() = default;
  int32_t GetInt() const;
  double GetRaw() const { return m_value; }
  // Stores the integer encoded afresh.
  void Set(int32_t value);
  // Reads the whole number and encodes it afresh.
  void Reencode() { Set(GetInt()); }

 private:
  double m_value = 0.0;
};

// ---------------------------------------------------------------------------------------
template <class Base>
bool CHANGING_VALUES<Base>::StoreAt(int i, float value, bool flag) {
  return AssignIfChanged(this->m_values[i], value, flag);
}
