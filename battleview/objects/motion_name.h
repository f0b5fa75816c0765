// Motion requests and the motion-name table: what a battle character is told to show (a motion
// id and a variant number) and how an id becomes an animation label. Sprite boards and models
// add their own facing suffixes to the label (btl_obj_board.h, btl_obj_d3dobj.h); both fall back
// along the table's fallback ids when the animation of an id cannot be started.
#pragma once
#include <cstddef>
#include <cstdint>

// Motion ids of the table.
enum : int32_t {
  MOTION_STAND = 1,
  MOTION_STAND2 = 2,
  MOTION_STAND_PLAIN = 3,  // a stand joined to its facing suffix without "_" (STAND1A)
  MOTION_FAINT = 4,
  MOTION_FAINTEX = 5,
  MOTION_DAMAGE = 6,
  MOTION_DEFENSE = 7,
  MOTION_RUN = 8,
  MOTION_DASH = 9,
  MOTION_BACK = 10,
  MOTION_RETURN = 11,
  MOTION_ACTION = 12,
  MOTION_STEP = 13,
  MOTION_ARROW = 14,
  MOTION_FLY = 15,
};

// The table has rows 0 to 15; ids outside [1, 16) are read as STAND.
constexpr int32_t kMotionNameCount = 16;

// A request to a battle character object: the motion id and the number formatted into the
// label (action number, flight frame; 0 when the pattern takes none).
struct MOTIONREQUEST {
  int32_t id;
  int32_t variant;
};

// One row of the table.
struct MOTIONNAMEINFO {
  const char* name;   // printf pattern with at most one integer conversion
  int32_t fallback;   // id tried when the animation cannot be started; 0 none
  uint8_t facing;     // 1: the label always gets a facing suffix; 0: a directional board shows it bare
  uint8_t unused;     // 0 in every row
  uint8_t separator;  // 1: the facing suffix is joined with "_"
};

// The row of *id; an id outside [1, 16) is first set to 1 in the caller's variable.
const MOTIONNAMEINFO* GetMotionNameInfo(int32_t* id);

// The label of a request: the row's pattern formatted with the variant into out (size bytes,
// always terminated). Answers the row; *id receives the corrected id.
const MOTIONNAMEINFO* FormatMotionLabel(const MOTIONREQUEST& request, int32_t* id, char* out, size_t size);
