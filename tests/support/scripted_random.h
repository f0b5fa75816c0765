// A scripted source of random words for tests: installs itself in place of the generator for
// its lifetime, hands out the queued words in order (then the fallback word), and counts what
// was drawn. Helpers give the word that makes a draw come out as wanted.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>

#include "engine/random.h"

class ScriptedRandom : public RANDOM_SOURCE {
 public:
  explicit ScriptedRandom(std::initializer_list<uint32_t> words = {}, uint32_t fallback = 0);
  ~ScriptedRandom() override;
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  uint32_t NextWord() override;
  void Push(uint32_t word) { words_.push_back(word); }
  size_t Drawn() const { return drawn_; }
  size_t Left() const { return words_.size(); }

  // The smallest word for which RandomInt (n) gives k (0 <= k < n).
  static uint32_t WordForInt(int32_t n, int32_t k);
  // The word whose RandomFloat (x) / x is closest to f below it (0 <= f < 1).
  static uint32_t WordForFraction(double f);

 private:
  std::deque<uint32_t> words_;
  uint32_t fallback_;
  size_t drawn_ = 0;
  RANDOM_SOURCE* previous_;
};
