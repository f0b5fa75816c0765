// Random numbers: one process-wide MT19937 generator (32-bit, the reference algorithm with its
// `left` counter and `next` pointer), the game-rule draws seeded once from the clock, and the
// ranged draws and random directions of the visual effects.
//
// Every draw of every layer takes its 32-bit words from genrand_int32, which is the one seam
// for tests: SetRandomSource installs a scripted source of words in place of the generator
// (null restores the generator). Seeding still reaches the generator underneath, so a scripted
// source sees exactly the words the game would consume and nothing else.
//
// Main thread only: the generator has no lock.
//
// Callers draw each number in a statement of its own (or in separate declarators, which are
// sequenced): the order in which one expression evaluates its operands or a call its arguments
// is unspecified and differs between compilers, so two draws in one expression would hand the
// words out in another order under another build, and a seeded run would not replay.
#pragma once
#include <cstdint>

#include "platform/d3dx9/math.h"

// A replacement source of the generator's 32-bit words.
class RANDOM_SOURCE {
 public:
  virtual ~RANDOM_SOURCE() = default;
  virtual uint32_t NextWord() = 0;
};

// Installs the source (not owned) and returns the previous one; null restores the generator.
RANDOM_SOURCE* SetRandomSource(RANDOM_SOURCE* source);
RANDOM_SOURCE* GetRandomSource();

// ---------------------------------------------------------------------------------------
// The generator. A draw before any seeding seeds it with the millisecond time.
void init_genrand(uint32_t seed);
uint32_t genrand_int32();                 // [0, 2^32 - 1]
int32_t genrand_int31();                  // [0, 2^31 - 1]
double genrand_real1();                   // [0, 1]
double genrand_real2();                   // [0, 1)
double genrand_real3();                   // (0, 1)
double genrand_res53();                   // [0, 1), 53 bits from two words
double RandomRes53Closed();               // [0, 1], 53 bits from two words
double RandomRes53Open();                 // (0, 1), 53 bits from two words
int32_t RandomNegativeInt();              // [-2^31, -1]

// ---------------------------------------------------------------------------------------
// The game-rule draws.

// Seeds the generator from the calendar time once per process (the first call only).
void SeedRandomOnce();
// Tests: makes the next SeedRandomOnce seed again.
void ResetRandomSeedOnce();
// Replayable runs: seeds the generator with `seed` now, and every later seeding (the clock's
// first draw, SeedRandomOnce) uses `seed` in place of the time; the C runtime's generator
// behind Random is seeded with `seed` too.
void SetFixedRandomSeed(uint32_t seed);
// Seeds the C runtime's generator behind Random (engine/log.h) with the calendar time in whole
// seconds (Win32_CalendarTime, the runtime's time ()), as effects that restart that generator do;
// a replayable run's pinned calendar makes the seed, and so the draws, repeat. Two seedings in
// the same second give the same sequence.
void SeedRandomWithCalendarTime();

// [0, n - 1]; 0 without a draw for n <= 0.
int32_t RandomInt(int32_t n);
// [0, x); 0.0 without a draw for x <= 0.
double RandomFloat(const double& x);
double RandomFloat(const float& x);
// RandomInt (n); also the generator handed to the archive's shuffle.
int32_t RandomIndex(const int32_t& n);
// From the smaller bound (included) toward the larger (excluded); equal bounds give the bound.
float RandomBetween(const float& a, const float& b);
double RandomBetween(const double& a, const double& b);
int32_t RandomBetween(const int32_t& a, const int32_t& b);

// ---------------------------------------------------------------------------------------
// The ranged draws. The integer forms order their two bounds themselves; their differences are
// taken in 32-bit arithmetic. The float forms compute in double.

// signed, closed
int32_t RandomInt31();
int32_t RandomIntClosed(int32_t n);                    // [0, n]; n < 0 gives [n, 0]
int32_t RandomIntRangeClosed(int32_t a, int32_t b);    // [min, max]
// unsigned, closed
uint32_t RandomUInt32();
uint32_t RandomUIntClosed(uint32_t n);                 // [0, n]
uint32_t RandomUIntRangeClosed(uint32_t a, uint32_t b);
// float and double, closed
float RandomUnit();                                    // [0, 1]
float RandomUnitScaled(float v);                       // u × v
float RandomRange(float a, float b);                   // a + u × (b − a)
double RandomUnitDouble();
double RandomUnitScaledDouble(double v);
double RandomRangeDouble(double a, double b);
// signed and unsigned, half-open
int32_t RandomIntBelow(int32_t n);                     // [0, n) for n > 0, (n, 0] for n < 0
int32_t RandomIntRange(int32_t a, int32_t b);          // [min, max)
uint32_t RandomUInt(uint32_t n);                       // [0, n)
uint32_t RandomUIntRange(uint32_t a, uint32_t b);
// float and double, half-open
float RandomUnitHalfOpen();
float RandomUnitHalfOpenScaled(float v);
float RandomRangeHalfOpen(float a, float b);
double RandomUnitHalfOpenDouble();
double RandomUnitHalfOpenScaledDouble(double v);
double RandomRangeHalfOpenDouble(double a, double b);
// signed and unsigned, open
int32_t RandomIntOpen(int32_t n);                      // (0, n); 0 for n <= 1
int32_t RandomIntRangeOpen(int32_t a, int32_t b);      // (min, max); min when max − min <= 1
uint32_t RandomUIntOpen(uint32_t n);
uint32_t RandomUIntRangeOpen(uint32_t a, uint32_t b);
// float and double, open
float RandomUnitOpen();
float RandomUnitOpenScaled(float v);
float RandomRangeOpen(float a, float b);
double RandomUnitOpenDouble();
double RandomUnitOpenScaledDouble(double v);
double RandomRangeOpenDouble(double a, double b);

// ---------------------------------------------------------------------------------------
// Directions (radians). a turns about the Y axis, b is the elevation.
D3DXVECTOR3 DirectionFromAngles(float a, float b);     // (cos a cos b, sin b, sin a cos b)
D3DXVECTOR3 DirectionFromAngleXZ(float a);             // (cos a, 0, sin a)
D3DXVECTOR3 DirectionFromAngleXY(float a);             // (sin a, cos a, 0)
D3DXVECTOR3 DirectionFromAngleYZ(float a);             // (0, sin a, cos a)
// Two independent uniform angles: not uniform over the sphere, as the effects expect.
D3DXVECTOR3 RandomDirection();
D3DXVECTOR3 RandomDirectionXZ();
D3DXVECTOR3 RandomDirectionXY();
D3DXVECTOR3 RandomDirectionYZ();
// A random direction times a random length; the length is drawn first.
D3DXVECTOR3 RandomVector(float max);
D3DXVECTOR3 RandomVector(float min, float max);
D3DXVECTOR3 RandomVectorXZ(float max);
D3DXVECTOR3 RandomVectorXZ(float min, float max);
D3DXVECTOR3 RandomVectorXY(float max);
D3DXVECTOR3 RandomVectorXY(float min, float max);
D3DXVECTOR3 RandomVectorYZ(float max);
D3DXVECTOR3 RandomVectorYZ(float min, float max);
