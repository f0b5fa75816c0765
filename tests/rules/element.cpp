// The element cycle and its lookups.
#include "rules/element.h"

#include <gtest/gtest.h>

// Elements 1 to 5 form a cycle in which 1 follows 5. GetElementAfter steps two ahead with false
// and three with true, so from 3 it gives 5 and 1.
TEST(Element, NextAndLaterElementsFollowTheCycle) {
  const int32_t next[] = {2, 3, 4, 5, 1};
  const int32_t two[] = {3, 4, 5, 1, 2};
  const int32_t three[] = {4, 5, 1, 2, 3};
  for (int32_t e = 1; e <= 5; ++e) {
    EXPECT_EQ(GetNextElement(e), next[e - 1]) << e;
    EXPECT_EQ(GetElementAfter(e, false), two[e - 1]) << e;
    EXPECT_EQ(GetElementAfter(e, true), three[e - 1]) << e;
  }
  // Every value outside 1 to 5, including the int32 extremes, maps to 6 in all three lookups.
  for (int32_t e : {0, 6, -1, 7, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(GetNextElement(e), 6) << e;
    EXPECT_EQ(GetElementAfter(e, true), 6) << e;
    EXPECT_EQ(GetElementAfter(e, false), 6) << e;
  }
  EXPECT_EQ(GetElementAfter(3, true), 1);
  EXPECT_EQ(GetElementAfter(3, false), 5);
}

// IsFollowingElement matches IsNextElement in every case. 6 and negative values never follow, and
// the pair (4, 1) counts as two after while (1, 4) does not.
TEST(Element, FollowingTests) {
  struct Case {
    int32_t a, b;
    bool next, twoAfter;
  } cases[] = {
      {1, 5, true, false}, {2, 1, true, false}, {6, 5, false, false}, {2, 6, false, false},
      {6, 6, false, false}, {4, 1, false, true}, {1, 4, false, false}, {-1, 5, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNextElement(c.a, c.b), c.next) << c.a << "," << c.b;
    EXPECT_EQ(IsFollowingElement(c.a, c.b), c.next) << c.a << "," << c.b;
    EXPECT_EQ(IsElementTwoAfter(c.a, c.b), c.twoAfter) << c.a << "," << c.b;
  }
}
