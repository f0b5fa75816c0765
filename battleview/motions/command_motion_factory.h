// The table from a command's visual kind (the visual record's kind word) to the motion class
// that acts the command out. The battle command's factory builds the motion of its record's
// kind with the battle and the command; kinds without a row build nothing.
#pragma once
#include <cstddef>
#include <cstdint>

class BATTLEMAIN;
class BTLCMD;
class COMMANDMOTION;

using COMMANDMOTION_CREATOR = COMMANDMOTION* (*)(BATTLEMAIN* battle, BTLCMD* command);

struct COMMANDMOTIONKIND {
  int32_t kind;
  COMMANDMOTION_CREATOR create;
};

// The rows, ascending by kind.
const COMMANDMOTIONKIND* GetCommandMotionKinds(size_t* count);
// The row of a kind, or null.
const COMMANDMOTIONKIND* FindCommandMotionKind(int32_t kind);
// A new motion of the kind (one reference, not begun), or null for a kind without a row.
COMMANDMOTION* CreateCommandMotion(BATTLEMAIN* battle, BTLCMD* command, int32_t kind);
// The same by the kind of the command's visual record; null without a record.
COMMANDMOTION* CreateCommandMotion(BATTLEMAIN* battle, BTLCMD* command);
