/*
 * Looks up the element cycle in three tables indexed by element, so each successor is one array
 * read once the element is checked to be 1 to 5.
 */
#include "rules/element.h"

namespace {

// Indexed by element 0..5; index 0 is never looked up (every lookup checks 1 <= e < 6).
constexpr int32_t kNext[6] = {6, 2, 3, 4, 5, 1};
constexpr int32_t kTwoAfter[6] = {6, 3, 4, 5, 1, 2};
constexpr int32_t kThreeAfter[6] = {6, 4, 5, 1, 2, 3};

}  // namespace

int32_t GetNextElement(int32_t e) { return IsCycleElement(e) ? kNext[e] : ELEMENT_NONE; }

int32_t GetElementAfter(int32_t e, bool three) {
  if (!IsCycleElement(e)) return ELEMENT_NONE;
  return three ? kThreeAfter[e] : kTwoAfter[e];
}

bool IsNextElement(int32_t a, int32_t b) {
  const int32_t n = GetNextElement(b);
  return IsCycleElement(n) && n == a;
}

// Here a is the start and b the candidate, the reverse of IsNextElement: IsElementTwoAfter(4, 1)
// is true.
bool IsElementTwoAfter(int32_t a, int32_t b) {
  const int32_t n = GetElementAfter(a, false);
  return IsCycleElement(n) && n == b;
}

bool IsFollowingElement(int32_t a, int32_t b) { return IsNextElement(a, b); }
