// The battle's two advance flags. The battle scene gates its motions, character objects, camera
// and HUD clocks with two switches of the frame-time record: the first ("the advance flag",
// also the camera's) is the scene's advance switch 0, the second is its switch 1.
#pragma once
#include "engine/frametime.h"

constexpr int kBattleAdvanceFirst = 0;
constexpr int kBattleAdvanceSecond = 1;

inline bool IsBattleAdvanceFirst(const FRAMETIME& t) { return t.advance[kBattleAdvanceFirst]; }
inline bool IsBattleAdvanceSecond(const FRAMETIME& t) { return t.advance[kBattleAdvanceSecond]; }
// Both flags set: the battle's motions and models act.
inline bool IsBattleAdvance(const FRAMETIME& t) { return IsBattleAdvanceFirst(t) && IsBattleAdvanceSecond(t); }
