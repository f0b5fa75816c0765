/*
 * Turns a motion request into an animation label by looking up the id's row, reading out-of-range
 * ids as STAND, and printing the row's pattern with the variant.
 */
#include "battleview/objects/motion_name.h"

#include <cstdio>

namespace {

// Row 0 is never returned.
const MOTIONNAMEINFO kMotionNames[kMotionNameCount] = {
    {nullptr, 0, 1, 0, 1},
    {"STAND", 0, 1, 0, 1},
    {"STAND2", 1, 1, 0, 1},
    {"STAND", 1, 0, 0, 0},
    {"FAINT", 1, 1, 0, 1},
    {"FAINTEX", 4, 1, 0, 1},
    {"DAMAGE", 1, 1, 0, 1},
    {"DEFENSE", 1, 1, 0, 1},
    {"RUN", 1, 1, 0, 1},
    {"DASH", 10, 1, 0, 1},
    {"BACK", 1, 1, 0, 1},
    {"RETURN", 1, 1, 0, 1},
    {"ACTION%03d", 1, 1, 0, 1},
    {"STEP", 0, 0, 0, 1},
    {"ARROW", 0, 0, 0, 1},
    {"FLY%02d", 0, 0, 0, 1},
};

}  // namespace

const MOTIONNAMEINFO* GetMotionNameInfo(int32_t* id) {
  // Ids 0 and 16 both become 1, written back so the caller formats and reports the same id.
  if (*id < 1 || *id >= kMotionNameCount) *id = 1;
  return &kMotionNames[*id];
}

const MOTIONNAMEINFO* FormatMotionLabel(const MOTIONREQUEST& request, int32_t* id, char* out, size_t size) {
  *id = request.id;
  const MOTIONNAMEINFO* info = GetMotionNameInfo(id);
  // With a zero size the buffer is left untouched and only the row is answered.
  if (size == 0) return info;
  // Every pattern holds at most one integer conversion; those without one ignore the variant.
  std::snprintf(out, size, info->name, request.variant);
  return info;
}
