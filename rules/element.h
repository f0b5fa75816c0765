// Elements of actions and units. 1 to 5 form a cycle (1 -> 2 -> 3 -> 4 -> 5 -> 1); 6 is no
// element; -1 in an action record stands for the user's own element and is resolved by the
// user (UNIT_STATUS::ResolveElement). The cycle decides the element modifier of damage and
// which command may follow another as a chain.
#pragma once
#include <cstdint>

constexpr int32_t ELEMENT_FIRST = 1;
constexpr int32_t ELEMENT_LAST = 5;
constexpr int32_t ELEMENT_NONE = 6;
constexpr int32_t ELEMENT_OWN = -1;

// True for the five elements of the cycle (1 to 5).
inline bool IsCycleElement(int32_t e) { return e >= ELEMENT_FIRST && e <= ELEMENT_LAST; }

// The element after e for 1 <= e <= 5, else 6.
int32_t GetNextElement(int32_t e);
// Three after e when `three`, else two after; 6 for e outside 1..5.
int32_t GetElementAfter(int32_t e, bool three);
// a follows b in the cycle (a = GetNextElement (b), and a is 1 to 5).
bool IsNextElement(int32_t a, int32_t b);
// b is two after a.
bool IsElementTwoAfter(int32_t a, int32_t b);
// The same answer as IsNextElement (a, b): a command of element a may follow one of element b.
bool IsFollowingElement(int32_t a, int32_t b);
