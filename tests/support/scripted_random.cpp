/*
 * Stands in for the random generator with queued words while alive, and turns wanted draw results
 * back into the words that give them.
 */
#include "scripted_random.h"

#include <cmath>

// The previous source is saved here so the destructor can put it back.
ScriptedRandom::ScriptedRandom(std::initializer_list<uint32_t> words, uint32_t fallback)
    : words_(words), fallback_(fallback), previous_(SetRandomSource(this)) {}

ScriptedRandom::~ScriptedRandom() { SetRandomSource(previous_); }

uint32_t ScriptedRandom::NextWord() {
  ++drawn_;
  // Draws past the queue still count in drawn_.
  if (words_.empty()) return fallback_;
  const uint32_t w = words_.front();
  words_.pop_front();
  return w;
}

uint32_t ScriptedRandom::WordForInt(int32_t n, int32_t k) {
  // k = trunc (y / 4294967295 × n): the first y at or above k × 4294967295 / n.
  double y = std::ceil((double)k * 4294967295.0 / (double)n);
  // The double estimate can be off by rounding; the loops step it to the smallest word that
  // truncates to k.
  if (y < 0) y = 0;
  uint32_t w = (uint32_t)y;
  while (w > 0 && (int32_t)((double)(w - 1) / 4294967295.0 * (double)n) >= k) --w;
  while ((int32_t)((double)w / 4294967295.0 * (double)n) < k) ++w;
  return w;
}

uint32_t ScriptedRandom::WordForFraction(double f) {
  const double y = std::floor(f * 4294967296.0);
  // f = 0.5 gives 2147483648; f just below 1 can round to 4294967296, so it is held at the largest
  // word.
  return y >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)y;
}
