/*
 * Keeps one MT19937 state and turns its 32-bit words into every draw the game and its effects use.
 * genrand_int32 hands out a word from the state, tempered; it refills all 624 words in NextState
 * when the left count runs out, or it takes words from the installed RANDOM_SOURCE instead.
 * Seeding reaches the state through init_genrand, from SeedRandomOnce, SetFixedRandomSeed or the
 * first draw of an unseeded generator. The game-rule draws scale a word into a range, the ranged
 * draws mostly take a remainder, and the direction helpers turn drawn angles into vectors.
 */
#include "engine/random.h"

#include <cmath>

#include "engine/log.h"
#include "platform/win32/timer.h"

namespace {

// The reference algorithm's parameters: state length, middle offset, twist constant, and the masks
// for the top bit and the low 31 bits.
constexpr int kStateWords = 624;
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// 2π as the float the effects use.
constexpr float kTwoPi = 6.2831855f;

// left starts at 1, so the first genrand_int32 decrements it to 0 and triggers a full refill.
// initialised at 0 makes that refill seed first.
struct Generator {
  uint32_t state[kStateWords] = {};
  int32_t left = 1;
  uint32_t* next = nullptr;
  int32_t initialised = 0;
};

Generator g_generator;
bool g_seedPending = true;
bool g_fixedSeed = false;  // seeds come from g_seed rather than the clock
uint32_t g_seed = 0;
RANDOM_SOURCE* g_source = nullptr;

// Joins the top bit of u with the low 31 bits of v, shifts the result right by one, and mixes in
// kMatrixA when v is odd.
uint32_t Twist(uint32_t u, uint32_t v) {
  return (((u & kUpperMask) | (v & kLowerMask)) >> 1) ^ ((v & 1u) ? kMatrixA : 0u);
}

// Regenerates the 624 words in place. The first 227 words read s[i + 397]; the next 396 wrap back
// to s[i - 227]; the last pairs with s[0]. left = 624 together with the caller's read yields 624
// words per refill.
void NextState() {
  Generator& g = g_generator;
  // Unseeded: the millisecond clock, not a fixed seed, so that runs differ.
  if (!g.initialised) init_genrand(g_fixedSeed ? g_seed : timeGetTime());
  g.left = kStateWords;
  g.next = g.state;
  uint32_t* s = g.state;
  int i = 0;
  for (; i < kStateWords - kShift; ++i) s[i] = s[i + kShift] ^ Twist(s[i], s[i + 1]);
  for (; i < kStateWords - 1; ++i) s[i] = s[i + kShift - kStateWords] ^ Twist(s[i], s[i + 1]);
  s[i] = s[i + kShift - kStateWords] ^ Twist(s[i], s[0]);
}

// The two words of a 53-bit draw: a (27 bits) first, then b (26 bits).
double Res53Numerator() {
  // a * 2^26 + b is an integer in [0, 2^53 - 1]. The 2^53 and 2^53 - 1 divisors below turn it into
  // the half-open and closed forms.
  const uint32_t a = genrand_int32() >> 5;
  const uint32_t b = genrand_int32() >> 6;
  return (double)a * 67108864.0 + (double)b;
}

// The ordered bounds of the two-argument integer forms.
template <typename T>
void Order(T a, T b, T* lo, T* hi) {
  // Equal bounds take the else branch; both outputs are then the same value.
  if (a < b) {
    *lo = a;
    *hi = b;
  } else {
    *lo = b;
    *hi = a;
  }
}

// Adding in unsigned arithmetic keeps the sum defined where the signed sum would overflow: base
// -2147483648 with offset 4294967295 gives 2147483647.
int32_t AddWrapped(int32_t base, uint32_t offset) { return (int32_t)((uint32_t)base + offset); }

}  // namespace

RANDOM_SOURCE* SetRandomSource(RANDOM_SOURCE* source) {
  RANDOM_SOURCE* previous = g_source;
  g_source = source;
  return previous;
}

RANDOM_SOURCE* GetRandomSource() { return g_source; }

// Fills the state with the reference initialiser recurrence. left = 1 makes the next draw refill
// the state before using it.
void init_genrand(uint32_t seed) {
  Generator& g = g_generator;
  g.state[0] = seed;
  for (uint32_t i = 1; i < (uint32_t)kStateWords; ++i) {
    const uint32_t prev = g.state[i - 1];
    g.state[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  g.left = 1;
  g.initialised = 1;
}

uint32_t genrand_int32() {
  // With a source installed, the generator's state does not advance.
  if (g_source) return g_source->NextWord();
  Generator& g = g_generator;
  if (--g.left == 0) NextState();
  uint32_t y = *g.next++;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

int32_t genrand_int31() { return (int32_t)(genrand_int32() >> 1); }
int32_t RandomNegativeInt() { return (int32_t)(genrand_int32() | 0x80000000u); }
// Dividing by 2^32 - 1 lets the largest word reach 1.0. real2 divides by 2^32 and so stays below
// 1. real3 adds half a step and so reaches neither 0 nor 1.
double genrand_real1() { return (double)genrand_int32() * (1.0 / 4294967295.0); }
double genrand_real2() { return (double)genrand_int32() * (1.0 / 4294967296.0); }
double genrand_real3() { return ((double)genrand_int32() + 0.5) * (1.0 / 4294967296.0); }
double genrand_res53() { return Res53Numerator() * (1.0 / 9007199254740992.0); }
double RandomRes53Closed() { return Res53Numerator() * (1.0 / 9007199254740991.0); }
double RandomRes53Open() { return (Res53Numerator() + 0.5) * (1.0 / 9007199254740992.0); }

// ---------------------------------------------------------------------------------------

void SeedRandomOnce() {
  // The calendar time as 100-nanosecond FILETIME ticks, with its two halves XORed into one 32-bit
  // seed. It reseeds even when an earlier draw already seeded from the millisecond clock.
  if (!g_seedPending) return;
  g_seedPending = false;
  if (g_fixedSeed) {
    init_genrand(g_seed);
    return;
  }
  SYSTEMTIME st;
  FILETIME ft = {0, 0};
  GetSystemTime(&st);
  SystemTimeToFileTime(&st, &ft);
  init_genrand(ft.dwHighDateTime ^ ft.dwLowDateTime);
}

void ResetRandomSeedOnce() { g_seedPending = true; }

void SetFixedRandomSeed(uint32_t seed) {
  g_fixedSeed = true;
  g_seed = seed;
  init_genrand(seed);
  SeedRandom(seed);
}

void SeedRandomWithCalendarTime() { SeedRandom((uint32_t)Win32_CalendarTime()); }

// Scales the word by n / (2^32 - 1). For n = 6, word 0 gives 0 and the largest word gives exactly
// 6, which the clamp turns into 5.
int32_t RandomInt(int32_t n) {
  if (n <= 0) return 0;
  SeedRandomOnce();
  const uint32_t y = genrand_int32();
  int32_t k = (int32_t)((double)y / 4294967295.0 * (double)n);
  if (k < 0) k = 0;
  if (k > n - 1) k = n - 1;
  return k;
}

double RandomFloat(const double& x) {
  // The negated test also returns 0.0 for NaN.
  if (!(x > 0.0)) return 0.0;
  SeedRandomOnce();
  const uint32_t y = genrand_int32();
  // Dividing by the next double above 2^32 - 1 keeps the largest word below 1.
  static const double kDivisor = std::nextafter(4294967295.0, 4294967296.0);
  double v = (double)y / kDivisor * x;
  if (v < 0.0) v = 0.0;
  // Rounding in the multiply can land on x itself; clamping to the double just below x keeps the
  // result under x.
  const double below = std::nextafter(x, -INFINITY);
  if (v > below) v = below;
  return v;
}

double RandomFloat(const float& x) { return RandomFloat((double)x); }

int32_t RandomIndex(const int32_t& n) { return RandomInt(n); }

// Equal bounds give d = 0, so RandomFloat returns 0 without a draw: the result is b and no word is
// consumed.
float RandomBetween(const float& a, const float& b) {
  if (a < b) {
    const float d = b - a;
    return (float)(a + RandomFloat(d));
  }
  const float d = a - b;
  return (float)(b + RandomFloat(d));
}

double RandomBetween(const double& a, const double& b) {
  if (a < b) return a + RandomFloat(b - a);
  return b + RandomFloat(a - b);
}

int32_t RandomBetween(const int32_t& a, const int32_t& b) {
  if (a < b) return AddWrapped(a, (uint32_t)RandomInt((int32_t)((uint32_t)b - (uint32_t)a)));
  return AddWrapped(b, (uint32_t)RandomInt((int32_t)((uint32_t)a - (uint32_t)b)));
}

// ---------------------------------------------------------------------------------------
// signed and unsigned, closed

int32_t RandomInt31() { return genrand_int31(); }

// A 31-bit word, so n = INT32_MAX covers the whole word. For a negative n, span is taken in 64
// bits: n = -3 gives span 4 and a result in [-3, 0].
int32_t RandomIntClosed(int32_t n) {
  if (n == 0) return 0;
  const uint32_t u = (uint32_t)genrand_int31();
  if (n == INT32_MAX) return (int32_t)u;
  if (n > 0) return (int32_t)(u % ((uint32_t)n + 1u));
  // A negative bound mirrors the range: [n, 0].
  const uint64_t span = (uint64_t)(-(int64_t)n) + 1u;
  return (int32_t)(-(int64_t)(u % span));
}

int32_t RandomIntRangeClosed(int32_t a, int32_t b) {
  int32_t lo, hi;
  Order(a, b, &lo, &hi);
  const uint32_t d = (uint32_t)hi - (uint32_t)lo;
  if (d == 0) return lo;
  const uint32_t u = (uint32_t)genrand_int31();
  // A difference of 2^31 - 1 uses the whole 31-bit word.
  if (d == 0x7FFFFFFFu) return AddWrapped(lo, u);
  return AddWrapped(lo, u % (d + 1u));
}

uint32_t RandomUInt32() { return genrand_int32(); }

uint32_t RandomUIntClosed(uint32_t n) {
  if (n == 0) return 0;
  const uint32_t u = genrand_int32();
  // For n = 2^32 - 1, n + 1 would wrap to 0 and divide by zero, so the word is returned as it is.
  if (n == 0xFFFFFFFFu) return u;
  return u % (n + 1u);
}

uint32_t RandomUIntRangeClosed(uint32_t a, uint32_t b) {
  uint32_t lo, hi;
  Order(a, b, &lo, &hi);
  const uint32_t d = hi - lo;
  if (d == 0) return lo;
  const uint32_t u = genrand_int32();
  // Same wrap guard as RandomUIntClosed: d + 1 would be 0.
  if (d == 0xFFFFFFFFu) return lo + u;
  return lo + u % (d + 1u);
}

// float and double, closed
float RandomUnit() { return (float)genrand_real1(); }
float RandomUnitScaled(float v) { return (float)(genrand_real1() * (double)v); }
float RandomRange(float a, float b) { return (float)((double)a + genrand_real1() * ((double)b - (double)a)); }
double RandomUnitDouble() { return RandomRes53Closed(); }
double RandomUnitScaledDouble(double v) { return RandomRes53Closed() * v; }
double RandomRangeDouble(double a, double b) { return a + RandomRes53Closed() * (b - a); }

// ---------------------------------------------------------------------------------------
// signed and unsigned, half-open

int32_t RandomIntBelow(int32_t n) {
  if (n == 0) return 0;
  const uint32_t u = (uint32_t)genrand_int31();
  if (n > 0) return (int32_t)(u % (uint32_t)n);
  // m is taken in 64 bits so INT32_MIN negates. n = -4 gives -(u % 4), in [-3, 0].
  const uint64_t m = (uint64_t)(-(int64_t)n);
  return (int32_t)(-(int64_t)(u % m));
}

int32_t RandomIntRange(int32_t a, int32_t b) {
  int32_t lo, hi;
  Order(a, b, &lo, &hi);
  const uint32_t d = (uint32_t)hi - (uint32_t)lo;
  if (d == 0) return lo;
  return AddWrapped(lo, (uint32_t)genrand_int31() % d);
}

uint32_t RandomUInt(uint32_t n) {
  if (n == 0) return 0;
  return genrand_int32() % n;
}

uint32_t RandomUIntRange(uint32_t a, uint32_t b) {
  uint32_t lo, hi;
  Order(a, b, &lo, &hi);
  const uint32_t d = hi - lo;
  if (d == 0) return lo;
  return lo + genrand_int32() % d;
}

// float and double, half-open
float RandomUnitHalfOpen() { return (float)genrand_real2(); }
float RandomUnitHalfOpenScaled(float v) { return (float)(genrand_real2() * (double)v); }
float RandomRangeHalfOpen(float a, float b) {
  return (float)((double)a + genrand_real2() * ((double)b - (double)a));
}
double RandomUnitHalfOpenDouble() { return genrand_res53(); }
double RandomUnitHalfOpenScaledDouble(double v) { return genrand_res53() * v; }
double RandomRangeHalfOpenDouble(double a, double b) { return a + genrand_res53() * (b - a); }

// ---------------------------------------------------------------------------------------
// signed and unsigned, open

int32_t RandomIntOpen(int32_t n) {
  // Results run from 1 to n - 1: n = 5 gives 1 + u % 4, in [1, 4], and n = 2 always gives 1.
  if (n <= 1) return 0;
  return 1 + (int32_t)((uint32_t)genrand_int31() % (uint32_t)(n - 1));
}

int32_t RandomIntRangeOpen(int32_t a, int32_t b) {
  int32_t lo, hi;
  Order(a, b, &lo, &hi);
  const uint32_t d = (uint32_t)hi - (uint32_t)lo;
  // With a difference of 0 or 1 there is no integer strictly between the bounds, so lo is returned
  // without a draw.
  if (d <= 1) return lo;
  return AddWrapped(lo, 1u + (uint32_t)genrand_int31() % (d - 1u));
}

uint32_t RandomUIntOpen(uint32_t n) {
  if (n <= 1) return 0;
  return 1u + genrand_int32() % (n - 1u);
}

uint32_t RandomUIntRangeOpen(uint32_t a, uint32_t b) {
  uint32_t lo, hi;
  Order(a, b, &lo, &hi);
  const uint32_t d = hi - lo;
  if (d <= 1) return lo;
  return lo + 1u + genrand_int32() % (d - 1u);
}

// float and double, open
float RandomUnitOpen() { return (float)genrand_real3(); }
float RandomUnitOpenScaled(float v) { return (float)(genrand_real3() * (double)v); }
float RandomRangeOpen(float a, float b) { return (float)((double)a + genrand_real3() * ((double)b - (double)a)); }
double RandomUnitOpenDouble() { return RandomRes53Open(); }
double RandomUnitOpenScaledDouble(double v) { return RandomRes53Open() * v; }
double RandomRangeOpenDouble(double a, double b) { return a + RandomRes53Open() * (b - a); }

// ---------------------------------------------------------------------------------------
// Directions

D3DXVECTOR3 DirectionFromAngles(float a, float b) {
  // The result has unit length, since cos²b (cos²a + sin²a) + sin²b = 1.
  const float cb = cosf(b);
  return D3DXVECTOR3(cosf(a) * cb, sinf(b), sinf(a) * cb);
}
D3DXVECTOR3 DirectionFromAngleXZ(float a) { return D3DXVECTOR3(cosf(a), 0.0f, sinf(a)); }
D3DXVECTOR3 DirectionFromAngleXY(float a) { return D3DXVECTOR3(sinf(a), cosf(a), 0.0f); }
D3DXVECTOR3 DirectionFromAngleYZ(float a) { return D3DXVECTOR3(0.0f, sinf(a), cosf(a)); }

D3DXVECTOR3 RandomDirection() {
  // a is drawn before b, in separate statements. These draws skip SeedRandomOnce, so on an
  // unseeded generator the first word seeds from the millisecond clock.
  const float a = RandomUnitHalfOpenScaled(kTwoPi);
  const float b = RandomUnitHalfOpenScaled(kTwoPi);
  return DirectionFromAngles(a, b);
}
D3DXVECTOR3 RandomDirectionXZ() { return DirectionFromAngleXZ(RandomUnitHalfOpenScaled(kTwoPi)); }
D3DXVECTOR3 RandomDirectionXY() { return DirectionFromAngleXY(RandomUnitHalfOpenScaled(kTwoPi)); }
D3DXVECTOR3 RandomDirectionYZ() { return DirectionFromAngleYZ(RandomUnitHalfOpenScaled(kTwoPi)); }

D3DXVECTOR3 RandomVector(float max) {
  // A closed [0, max] length, drawn before the direction's words.
  const float len = RandomUnitScaled(max);
  return RandomDirection() * len;
}
D3DXVECTOR3 RandomVector(float min, float max) {
  // RandomRange works with either bound larger, so min above max still gives a length between
  // them.
  const float len = RandomRange(min, max);
  return RandomDirection() * len;
}
D3DXVECTOR3 RandomVectorXZ(float max) {
  const float len = RandomUnitScaled(max);
  return RandomDirectionXZ() * len;
}
D3DXVECTOR3 RandomVectorXZ(float min, float max) {
  const float len = RandomRange(min, max);
  return RandomDirectionXZ() * len;
}
D3DXVECTOR3 RandomVectorXY(float max) {
  const float len = RandomUnitScaled(max);
  return RandomDirectionXY() * len;
}
D3DXVECTOR3 RandomVectorXY(float min, float max) {
  const float len = RandomRange(min, max);
  return RandomDirectionXY() * len;
}
D3DXVECTOR3 RandomVectorYZ(float max) {
  const float len = RandomUnitScaled(max);
  return RandomDirectionYZ() * len;
}
D3DXVECTOR3 RandomVectorYZ(float min, float max) {
  const float len = RandomRange(min, max);
  return RandomDirectionYZ() * len;
}
