// The balance record and its file.
#include "rules/balancer.h"

#include <cmath>
#include <cstring>

#include "engine/file.h"
#include "engine/log.h"
#include "platform/win32/memory.h"

namespace {

// These two are joined at the head of every log line below, giving "Player::Balancer::".
const char* const kModule = "Player::";
const char* const kClass = "Balancer::";

// The thirds are 100/3, 200/3 and 250/3 rounded to the nearest float.
constexpr float kDefaults[BALANCER_VALUE_COUNT] = {
    50.0f,  0.5f,   3.0f,   100.0f / 3.0f, 200.0f / 3.0f, 0.02f,  0.975f, 1.025f,
    0.25f,  0.5f,   2.0f,   0.5f,          0.25f,         0.5f,   0.5f,   85.0f,
    90.0f,  60.0f,  200.0f / 3.0f, 200.0f / 3.0f, 100.0f / 3.0f, 100.0f, 100.0f, 250.0f / 3.0f,
    0.5f,   1.5f,   0.5f,   1.5f,          0.5f,          1.5f,   0.5f,
};

// Whether the rules can use v at index i: the experience curve is a divisor under a square
// root, and the special-action interval an integer divisor.
bool IsUsable(int i, float v) {
  // NaN and infinities fail at every index.
  if (!std::isfinite(v)) return false;
  // A curve of 0 or below fails.
  if (i == BAL_EXP_CURVE) return v > 0.0f;
  // An interval of 0.5 fails, because truncated it would be a divisor of 0.
  if (i == BAL_SPECIAL_ACTION_INTERVAL) return v >= 1.0f;
  return true;
}

}  // namespace

float GetBalancerDefault(int index) {
  // Any index outside 0 to 30 gives 0 instead of reading past the table.
  return (index >= 0 && index < BALANCER_VALUE_COUNT) ? kDefaults[index] : 0.0f;
}

void BalancerData::SetDefaults() { std::memcpy(value, kDefaults, sizeof value); }

void BalancerData::Apply(const void* bytes, uint32_t size) {
  // A wrong size is only logged; the floats that fit are still read below.
  if (size != BALANCER_FILE_SIZE)
    WriteLog("%s%s Error! BtBalancer.dat sizes differ. (%d,%d)", kModule, kClass,
             static_cast<int>(size), static_cast<int>(BALANCER_FILE_SIZE));
  // With null bytes, the record keeps the values it already held; called from Balancer(), those
  // are the defaults.
  if (!bytes) return;
  // A 10-byte file gives 10 / 4 = 2 floats, and its last 2 bytes are dropped. A 200-byte file is
  // cut to 124 bytes, which is 31 floats.
  uint32_t count = (size < BALANCER_FILE_SIZE ? size : BALANCER_FILE_SIZE) / 4;
  for (uint32_t i = 0; i < count; ++i) {
    float v;
    // The value is copied byte by byte, so the buffer needs no float alignment. The bytes are
    // taken in the host's order.
    std::memcpy(&v, static_cast<const unsigned char*>(bytes) + 4 * i, sizeof v);
    if (!IsUsable(static_cast<int>(i), v)) {
      WriteLog("%s%s Error! BtBalancer.dat value %u is not usable (%g); default %g kept.", kModule,
               kClass, i, static_cast<double>(v), static_cast<double>(kDefaults[i]));
      continue;
    }
    value[i] = v;
  }
}

const BalancerData* Balancer() {
  // The record is built on the first call only; C++ initialises a local static once, even when
  // several threads call at the same time.
  static BalancerData data = [] {
    BalancerData d;
    d.SetDefaults();
    const char* path = MakePath(PATH_DATA, "BtBalancer.dat");
    uint32_t size = 0;
    // A null or empty path skips loading. The defaults stay, and the failure is logged as a failed
    // load.
    void* buffer = (path && *path) ? LoadFile(path, &size, 0) : nullptr;
    if (buffer) {
      d.Apply(buffer, size);
      // The buffer is freed only after Apply has copied the floats into d.
      LocalFree(buffer);
    } else {
      WriteLog("%s%s Error! Cannot load BtBalancer.dat", kModule, kClass);
    }
    return d;
  }();
  return &data;
}
