/*
 * The state is one relaxed atomic word; crt_srand overwrites it, and crt_rand advances it with a
 * separate load and store.
 */
#include "platform/win32/crt.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint32_t> g_state{1};
}

void crt_srand(unsigned int seed) { g_state.store(seed, std::memory_order_relaxed); }

int crt_rand() {
  // From the initial state 1, the new state is 2745024, and bits 16 to 30 give the first value,
  // 41.
  uint32_t s = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_state.store(s, std::memory_order_relaxed);
  return (int)((s >> 16) & 0x7fff);
}
