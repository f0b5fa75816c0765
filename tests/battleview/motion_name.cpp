// The motion-name table row by row, ids outside the table read as STAND in the caller's
// variable, and labels formatted from their patterns with the variant.
#include "battleview/objects/motion_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expected table entry: the id, its name or printf pattern, its fallback id and the two flag
// values the table holds for it.
struct Row {
  int32_t id;
  const char* name;
  int32_t fallback;
  int facing;
  int separator;
};

TEST(MotionName, EveryRowOfTheTable) {
  const Row rows[] = {
      {1, "STAND", 0, 1, 1},       {2, "STAND2", 1, 1, 1},  {3, "STAND", 1, 0, 0},      {4, "FAINT", 1, 1, 1},
      {5, "FAINTEX", 4, 1, 1},     {6, "DAMAGE", 1, 1, 1},  {7, "DEFENSE", 1, 1, 1},    {8, "RUN", 1, 1, 1},
      {9, "DASH", 10, 1, 1},       {10, "BACK", 1, 1, 1},   {11, "RETURN", 1, 1, 1},    {12, "ACTION%03d", 1, 1, 1},
      {13, "STEP", 0, 0, 1},       {14, "ARROW", 0, 0, 1},  {15, "FLY%02d", 0, 0, 1},
  };
  for (const Row& r : rows) {
    int32_t id = r.id;
    // The id goes in by address because the lookup may rewrite it; for the ids 1 to 15 it must
    // stay as passed.
    const MOTIONNAMEINFO* info = GetMotionNameInfo(&id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(id, r.id);
    EXPECT_STREQ(info->name, r.name) << r.id;
    EXPECT_EQ(info->fallback, r.fallback) << r.id;
    EXPECT_EQ(info->facing, r.facing) << r.id;
    EXPECT_EQ(info->unused, 0) << r.id;
    EXPECT_EQ(info->separator, r.separator) << r.id;
  }
}

TEST(MotionName, IdsOutsideTheTableAreStand) {
  int32_t one = 1;
  const MOTIONNAMEINFO* stand = GetMotionNameInfo(&one);
  // 0 and 16 sit just outside the table's range 1 to 15; -1 and 1000 check both far sides.
  for (int32_t bad : {0, 16, -1, 1000}) {
    int32_t id = bad;
    EXPECT_EQ(GetMotionNameInfo(&id), stand) << bad;
    EXPECT_EQ(id, 1) << bad;
  }
}

TEST(MotionName, LabelsFormatTheVariant) {
  struct Case {
    MOTIONREQUEST request;
    const char* label;
    int32_t id;
  } cases[] = {
      {{12, 7}, "ACTION007", 12},  {{12, 123}, "ACTION123", 12}, {{12, 1234}, "ACTION1234", 12},
      {{15, 3}, "FLY03", 15},      {{1, 99}, "STAND", 1},        {{0, 5}, "STAND", 1},
      {{16, 5}, "STAND", 1},       {{9, 0}, "DASH", 9},
  };
  for (const Case& c : cases) {
    char label[64];
    // Seeded with -5, which no row uses, so the check below shows the call always writes the
    // resolved id.
    int32_t id = -5;
    FormatMotionLabel(c.request, &id, label, sizeof label);
    EXPECT_STREQ(label, c.label);
    EXPECT_EQ(id, c.id);
  }
  // A short buffer is cut and still terminated.
  char small[4];
  int32_t id = 0;
  // Four bytes hold three characters plus the terminator, so "ACTION007" comes back as "ACT".
  FormatMotionLabel(MOTIONREQUEST{12, 7}, &id, small, sizeof small);
  EXPECT_EQ(std::string(small), "ACT");
}

}  // namespace
