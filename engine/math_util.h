// Small math helpers shared by every subsystem: float wrapping and range tests, special float
// values, conversions, comparisons, the vector operations the program adds to the D3DX types,
// the constant vectors, and debug printing.
#pragma once
#include <cstdint>

#include "platform/d3dx9/math.h"

// ---------------------------------------------------------------------------------------
// Floats and numbers

// v wrapped into [lo, hi) by whole ranges (the bounds are ordered first). A NaN passes through.
// Ordinary inputs give exactly what repeated subtraction / addition of the range gives; every
// input ends: an empty range (lo = hi), an infinite value or non-finite bounds give lo, and a
// value many ranges away is reduced with one remainder step.
float WrapFloat(float v, float lo, float hi);
// lo <= v < hi; false for NaN.
bool InRange(const float& v, const float& lo, const float& hi);
// Truncation toward zero. A NaN or a value outside the 32-bit range gives INT32_MIN, the
// processor's "integer indefinite" answer, instead of undefined behaviour.
int32_t DoubleToInt(const double& v);
int32_t FloatToInt(float v);
float SquareRoot(float v);
// fmod on the values widened to double.
float Fmodf(float a, float b);
// A quiet NaN and the infinities, computed once and kept.
float GetNaN();
double GetNaNDouble();
double GetInfinity();
float GetInfinityFloat();
double GetNegativeInfinity();
float GetNegativeInfinityFloat();
bool IsPositiveInfinity(double v);
bool IsNegativeInfinity(double v);
bool IsInfinity(double v);
// v rounded half up at `digits` decimals (digits <= 0 rounds to tens, hundreds, ...), cutting
// toward zero after adding one half, so negative values move up (-2.7 at 0 digits gives -2).
// Large values keep the same rule without overflowing a 32-bit integer; NaN and infinities
// pass through.
double RoundToDigits(double v, int digits);
// 0 when equal, 1 when a > b, -1 otherwise.
int32_t CompareU32(uint32_t a, uint32_t b);
int32_t CompareU32Ptr(uint32_t a, const uint32_t& b);
int32_t Sign(const int32_t& v);
// Case-insensitive comparison of two Shift-JIS texts (a double-byte character is one unit);
// 0 when equal.
int CompareNoCase(const char* a, const char* b);

// ---------------------------------------------------------------------------------------
// Records

// Two 32-bit words compared as a whole.
struct Pair32 {
  uint32_t first;
  uint32_t second;

  Pair32& operator=(const Pair32& other) {
    first = other.first;
    second = other.second;
    return *this;
  }
  bool operator==(const Pair32& other) const { return first == other.first && second == other.second; }
  bool operator!=(const Pair32& other) const { return !(*this == other); }
};

// Two 2-vectors, left unset by the constructor.
struct PAIR_RECORD {
  D3DXVECTOR2 first;
  D3DXVECTOR2 second;
};

// ---------------------------------------------------------------------------------------
// Vector additions (the D3DX types keep their own operators)

namespace VECTOR2 {
// out = a + b
void Sum(const D3DXVECTOR2& a, D3DXVECTOR2& out, const D3DXVECTOR2& b);
// a -= b; returns a
D3DXVECTOR2& Subtract(D3DXVECTOR2& a, const D3DXVECTOR2& b);
}  // namespace VECTOR2

namespace VECTOR3 {
// Each component times the float 1 / s (a division by 0 gives infinities or NaN).
D3DXVECTOR3& DivideBy(D3DXVECTOR3& v, float s);
}  // namespace VECTOR3

// a = (a.x / b.x, a.y / b.y); returns a
D3DXVECTOR2& DivideComponents(D3DXVECTOR2& a, const D3DXVECTOR2& b);
void Vector3Copy(D3DXVECTOR3& dst, const D3DXVECTOR3& src);

// The program's constant vectors.
extern const D3DXVECTOR2 g_ZeroVector2;
extern const D3DXVECTOR3 g_ZeroVector3;
extern const D3DXVECTOR2 g_OneVector2;
extern const D3DXVECTOR3 g_OneVector3;
extern const D3DXMATRIX g_IdentityMatrix;
extern const D3DXVECTOR3 g_UpVector;

// ---------------------------------------------------------------------------------------
// Mouse buttons

#ifndef VK_LBUTTON
#define VK_LBUTTON 0x01
#endif
#ifndef VK_RBUTTON
#define VK_RBUTTON 0x02
#endif

// With the system's mouse buttons swapped, VK_LBUTTON and VK_RBUTTON trade places; any other
// code is returned unchanged.
int MapMouseButton(int vk);

// ---------------------------------------------------------------------------------------
// Key edges on the asynchronous key state (virtual-key codes; a key is down while the top bit
// of GetAsyncKeyState is set). Each detector keeps one armed flag per key: an up key arms it
// (a down key for KeyReleased), and the first reading of the other state with the flag armed
// clears it and answers true. So a key held since before the first call never counts as
// pressed until it has been released once.

// A press of the key after MapMouseButton (VK_LBUTTON is the primary button).
bool IsKeyPressed(int vk);
// A press of the raw key, with its own flags.
bool KeyPressed(int vk);
// A release of the raw key.
bool KeyReleased(int vk);

// Held modifiers and buttons as bits.
enum : uint32_t {
  INPUT_MOD_PRIMARY = 1,
  INPUT_MOD_SECONDARY = 2,
  INPUT_MOD_SHIFT = 4,
  INPUT_MOD_CONTROL = 8,
  INPUT_MOD_MIDDLE = 16,
};
// Ctrl, Shift, the middle button and the primary and secondary buttons, which follow the
// swapped-buttons setting.
uint32_t GetInputModifiers();
// The same with VK_LBUTTON as 1 and VK_RBUTTON as 2 whatever the setting.
uint32_t GetInputModifiersRaw();

// ---------------------------------------------------------------------------------------
// Debug output

// One formatted line (at most 4 KB) with "\r\n" to the debugger output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One formatted line (at most 4 KB) to the log. The text is written as text: a '%' in a
// formatted argument is not read as a format again.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The reference count of a COM-style object (AddRef, then what Release answers); -2 for a null
// object, -1 when the calls throw.
template <typename T>
int32_t GetComRefCount(T* object) {
  if (!object) return -2;
  try {
    object->AddRef();
    return (int32_t)object->Release();
  } catch (...) {
    return -1;
  }
}
