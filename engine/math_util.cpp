/*
 * Holds the shared numeric helpers and the keyboard and mouse readers. The float, conversion,
 * special-value, rounding and comparison functions work on their arguments alone. The key-edge
 * functions share three static arrays of armed flags, one array per detector, indexed by
 * virtual-key code. IsKeyPressed and GetInputModifiers pass codes through MapMouseButton before
 * GetAsyncKeyState is read, so they follow the swapped-buttons setting; KeyPressed, KeyReleased
 * and GetInputModifiersRaw do not. Debug text goes either straight to the debugger through
 * OutputDebugStringA or through WriteLog.
 */
#include "engine/math_util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/log.h"
#include "platform/win32/debug.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"

namespace {

// Steps of the plain wrapping loop before the remainder shortcut takes over. Every ordinary
// caller (angles a few turns away) is answered by the loop itself.
constexpr int kWrapLoopLimit = 4096;

constexpr int kKeyCount = 256;
// One armed flag per virtual-key code for each detector; separate arrays keep IsKeyPressed and
// KeyPressed from consuming each other's edges on the same key.
uint8_t g_IsKeyPressedArmed[kKeyCount] = {};
uint8_t g_KeyPressedArmed[kKeyCount] = {};
uint8_t g_KeyReleasedArmed[kKeyCount] = {};

bool AsyncDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// One edge detector: `fire` is the state that answers true once the flag is armed.
bool Edge(uint8_t* armed, int vk, bool fire) {
  // A code outside the table answers false and touches no flag.
  if (vk < 0 || vk >= kKeyCount) return false;
  bool down = AsyncDown(vk);
  // Reading the state opposite to `fire` arms the flag, so a true answer needs that state to have
  // been seen since the last true.
  if (down != fire) {
    armed[vk] = 1;
    return false;
  }
  if (!armed[vk]) return false;
  armed[vk] = 0;
  return true;
}

// Each bit is read from its own GetAsyncKeyState call, so the five readings are not taken at one
// instant.
uint32_t Modifiers(int primaryVk, int secondaryVk) {
  uint32_t bits = 0;
  if (AsyncDown(VK_CONTROL)) bits |= INPUT_MOD_CONTROL;
  if (AsyncDown(VK_SHIFT)) bits |= INPUT_MOD_SHIFT;
  if (AsyncDown(VK_MBUTTON)) bits |= INPUT_MOD_MIDDLE;
  if (AsyncDown(primaryVk)) bits |= INPUT_MOD_PRIMARY;
  if (AsyncDown(secondaryVk)) bits |= INPUT_MOD_SECONDARY;
  return bits;
}

}  // namespace

float WrapFloat(float v, float lo, float hi) {
  // NaN is returned before any comparison, because every comparison against it is false.
  if (std::isnan(v)) return v;
  if (hi < lo) {
    const float t = lo;
    lo = hi;
    hi = t;
  }
  // The common case, v already inside [lo, hi), returns unchanged and exactly.
  if (v >= lo && v < hi) return v;
  const float range = hi - lo;
  if (!(range > 0.0f) || !std::isfinite(range) || !std::isfinite(v)) return lo;

  int steps = 0;
  // Example: v = 370 with [0, 360) leaves the loop after one step at 10; v = -10 goes through the
  // rising loop below and gives 350.
  while (v >= hi && steps < kWrapLoopLimit) {
    v -= range;
    ++steps;
  }
  if (v >= hi) {
    // Far above: one remainder step, then the loop finishes the rounding cases.
    v = (float)((double)lo + std::fmod((double)v - (double)lo, (double)range));
    steps = 0;
    while (v >= hi && steps < 2) {
      v -= range;
      ++steps;
    }
  }
  steps = 0;
  while (v < lo && steps < kWrapLoopLimit) {
    v += range;
    ++steps;
  }
  if (v < lo) {
    // Mirror of the upper case, measured down from hi, so the value lands at or below hi before
    // the final steps.
    v = (float)((double)hi - std::fmod((double)hi - (double)v, (double)range));
    steps = 0;
    while (v < lo && steps < 2) {
      v += range;
      ++steps;
    }
  }
  // A range too small to move v at float precision: answer the lower bound.
  if (!(v >= lo && v < hi)) return lo;
  return v;
}

bool InRange(const float& v, const float& lo, const float& hi) { return lo <= v && v < hi; }

int32_t DoubleToInt(const double& v) {
  // The bounds are the widest values whose truncation fits int32; NaN fails both comparisons and
  // also gives INT32_MIN.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return (int32_t)v;
}

int32_t FloatToInt(float v) { return DoubleToInt((double)v); }

float SquareRoot(float v) { return sqrtf(v); }

float Fmodf(float a, float b) { return (float)std::fmod((double)a, (double)b); }

namespace {
double ComputeNaN() {
  // volatile forces fmod(0, 0) to be evaluated at run time; the standard makes it NaN, and fabs
  // clears the sign bit.
  volatile double zero = 0.0;
  return std::fabs(std::fmod(zero, zero));
}
double ComputeInfinity() {
  volatile double zero = 0.0;
  // log(0) is negative infinity by the standard; fabs turns it into positive infinity.
  return std::fabs(std::log(zero));
}
}  // namespace

double GetNaNDouble() {
  static const double nan = ComputeNaN();
  return nan;
}
float GetNaN() {
  static const float nan = (float)GetNaNDouble();
  return nan;
}
double GetInfinity() {
  static const double inf = ComputeInfinity();
  return inf;
}
float GetInfinityFloat() { return (float)GetInfinity(); }
double GetNegativeInfinity() { return -GetInfinity(); }
float GetNegativeInfinityFloat() { return (float)GetNegativeInfinity(); }

bool IsPositiveInfinity(double v) { return std::isinf(v) && v > 0.0; }
bool IsNegativeInfinity(double v) { return std::isinf(v) && v < 0.0; }
bool IsInfinity(double v) { return std::isinf(v); }

double RoundToDigits(double v, int digits) {
  if (!std::isfinite(v)) return v;
  double p = 1.0;
  const int n = digits < 0 ? -digits : digits;
  // The loop stops once p overflows to infinity, so a huge digit count cannot loop on past that
  // point.
  for (int i = 0; i < n && std::isfinite(p); ++i) p *= 10.0;
  // Example: 1.25 at 1 digit gives 12.5 + 0.5 = 13, then 1.3; 1234 at -2 digits gives 12.34 + 0.5
  // = 12.84, cut to 12, then 1200.
  const double scaled = digits >= 1 ? v * p + 0.5 : v / p + 0.5;
  // Cutting toward zero; through a 32-bit integer where it fits, as the rule is stated, and
  // with the same cut in double beyond it.
  double cut;
  if (scaled > -2147483648.0 && scaled < 2147483648.0) {
    cut = (double)(int32_t)scaled;
  } else {
    cut = std::trunc(scaled);
  }
  return digits >= 1 ? cut / p : cut * p;
}

int32_t CompareU32(uint32_t a, uint32_t b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}
int32_t CompareU32Ptr(uint32_t a, const uint32_t& b) { return CompareU32(a, b); }

int32_t Sign(const int32_t& v) {
  if (v == 0) return 0;
  return v > 0 ? 1 : -1;
}

int CompareNoCase(const char* a, const char* b) {
  // A null pointer compares as an empty text.
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a ? a : ""),
                  reinterpret_cast<const unsigned char*>(b ? b : ""));
}

// ---------------------------------------------------------------------------------------

namespace VECTOR2 {
void Sum(const D3DXVECTOR2& a, D3DXVECTOR2& out, const D3DXVECTOR2& b) {
  out = D3DXVECTOR2(a.x + b.x, a.y + b.y);
}
D3DXVECTOR2& Subtract(D3DXVECTOR2& a, const D3DXVECTOR2& b) {
  a.x -= b.x;
  a.y -= b.y;
  return a;
}
}  // namespace VECTOR2

namespace VECTOR3 {
D3DXVECTOR3& DivideBy(D3DXVECTOR3& v, float s) {
  const float f = 1.0f / s;
  v.x *= f;
  v.y *= f;
  v.z *= f;
  return v;
}
}  // namespace VECTOR3

D3DXVECTOR2& DivideComponents(D3DXVECTOR2& a, const D3DXVECTOR2& b) {
  a.x = a.x / b.x;
  a.y = a.y / b.y;
  return a;
}

void Vector3Copy(D3DXVECTOR3& dst, const D3DXVECTOR3& src) {
  dst.x = src.x;
  dst.y = src.y;
  dst.z = src.z;
}

const D3DXVECTOR2 g_ZeroVector2(0.0f, 0.0f);
const D3DXVECTOR3 g_ZeroVector3(0.0f, 0.0f, 0.0f);
const D3DXVECTOR2 g_OneVector2(1.0f, 1.0f);
const D3DXVECTOR3 g_OneVector3(1.0f, 1.0f, 1.0f);
const D3DXMATRIX g_IdentityMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const D3DXVECTOR3 g_UpVector(0.0f, 1.0f, 0.0f);

// ---------------------------------------------------------------------------------------

int MapMouseButton(int vk) {
  // A non-zero SM_SWAPBUTTON means the user swapped the buttons; only the two main buttons are
  // exchanged.
  if (GetSystemMetrics(SM_SWAPBUTTON)) {
    if (vk == VK_LBUTTON) return VK_RBUTTON;
    if (vk == VK_RBUTTON) return VK_LBUTTON;
  }
  return vk;
}

bool IsKeyPressed(int vk) { return Edge(g_IsKeyPressedArmed, MapMouseButton(vk), true); }
bool KeyPressed(int vk) { return Edge(g_KeyPressedArmed, vk, true); }
bool KeyReleased(int vk) { return Edge(g_KeyReleasedArmed, vk, false); }

uint32_t GetInputModifiers() { return Modifiers(MapMouseButton(VK_LBUTTON), MapMouseButton(VK_RBUTTON)); }
uint32_t GetInputModifiersRaw() { return Modifiers(VK_LBUTTON, VK_RBUTTON); }

void DebugPrintf(const char* format, ...) {
  char line[4096 + 2];
  va_list ap;
  va_start(ap, format);
  // vsnprintf is limited to 4096 bytes, so at most 4095 characters are written; n is clamped to
  // that, leaving room for "\r\n" and the NUL inside the 4098-byte buffer.
  int n = std::vsnprintf(line, 4096, format, ap);
  va_end(ap);
  // A formatting error yields only the line break.
  if (n < 0) n = 0;
  if (n > 4095) n = 4095;
  line[n] = '\r';
  line[n + 1] = '\n';
  line[n + 2] = '\0';
  OutputDebugStringA(line);
}

void LogPrintf(const char* format, ...) {
  char line[4096];
  va_list ap;
  va_start(ap, format);
  // Output longer than the buffer is cut at 4095 characters.
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  // Passing the text through "%s" keeps WriteLog from reading a '%' in it as a format.
  WriteLog("%s", line);
}
