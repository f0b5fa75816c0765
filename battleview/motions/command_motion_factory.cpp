/*
 * Maps a visual kind number to a function that allocates the matching motion class with new.
 * kKinds holds one row per kind, in ascending order. FindCommandMotionKind scans it, and both
 * CreateCommandMotion overloads go through that lookup; the two-argument overload first reads the
 * kind from the command's visual record. An unknown kind, a null command or a command without a
 * visual record yields null instead of a motion.
 */
#include "battleview/motions/command_motion_factory.h"

#include <iterator>

#include "battle/btl_cmd.h"
#include "battleview/motions/asuka_special_motion.h"
#include "battleview/motions/attack_motion.h"
#include "battleview/motions/eat_motion.h"
#include "battleview/motions/effect_motion.h"
#include "battleview/motions/inazuma_motion.h"
#include "battleview/motions/mimic_eat_motion.h"
#include "battleview/motions/missile_motion.h"
#include "battleview/motions/niwasizume_motion.h"
#include "battleview/motions/rafuresia_motion.h"
#include "battleview/motions/shadow_rebirth_motion.h"
#include "battleview/motions/syura_motion.h"
#include "battleview/motions/turtle_orbit_motion.h"
#include "battleview/motions/willowisp_motion.h"
#include "battleview/motions/zedeve_motion.h"
#include "rules/visual_records.h"

namespace {

// Make<T> gives every row a creator of the same pointer type, so the table can hold plain function
// pointers. Each call allocates a fresh T.
template <class T>
COMMANDMOTION* Make(BATTLEMAIN* battle, BTLCMD* command) {
  return new T(battle, command);
}

// Rows stay ascending by kind. If a kind were listed twice, only its first row would ever be
// found, because the lookup stops at the first match.
const COMMANDMOTIONKIND kKinds[] = {
    {10, Make<STDATTACKMOTION>},
    {11, Make<ESCAPEMOTION>},
    {20, Make<FLYINGMISSILEMOTION>},
    {21, Make<RETURNINGMISSILEMOTION>},
    {22, Make<STANDINGMISSILEMOTION>},
    {30, Make<STDEFFECTMOTION>},
    {40, Make<ZEDEVEATTACKMOTION>},
    {41, Make<ZEDEVEEFFECTMOTION>},
    {50, Make<RAFURESIASINGLEATTACKMOTION>},
    {51, Make<RAFURESIAMAGICMOTION>},
    {52, Make<TURTLEORBITMOTION>},
    {53, Make<MIMICEATMOTION>},
    {54, Make<WILLOWISPSDMOTION>},
    {55, Make<SAMIDAREMOTION>},
    {56, Make<RAIJINMOTION>},
    {57, Make<INAZUMAMOTION>},
    {58, Make<SANGEMOTION>},
    {59, Make<NIWASIZUMEMOTION>},
    {60, Make<SYURAMOTION>},
    {61, Make<SHADOWREBIRTHMOTION>},
    {62, Make<EATGROUNDMOTION>},
    {63, Make<EATPOPUPMOTION>},
    {64, Make<MIMICEAT2MOTION>},
    {65, Make<RAFURESIAFULLATTACKMOTION>},
};

}  // namespace

// count may be null when only the table's start is wanted. std::size gives the row count at
// compile time, 24 here.
const COMMANDMOTIONKIND* GetCommandMotionKinds(size_t* count) {
  if (count) *count = std::size(kKinds);
  return kKinds;
}

// Linear scan over the 24 rows. An absent kind such as 12 falls through to null.
const COMMANDMOTIONKIND* FindCommandMotionKind(int32_t kind) {
  for (const COMMANDMOTIONKIND& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

COMMANDMOTION* CreateCommandMotion(BATTLEMAIN* battle, BTLCMD* command, int32_t kind) {
  const COMMANDMOTIONKIND* row = FindCommandMotionKind(kind);
  // For example, kind 22 finds its row and builds a STANDINGMISSILEMOTION, while kind 12 builds
  // nothing.
  return row ? row->create(battle, command) : nullptr;
}

COMMANDMOTION* CreateCommandMotion(BATTLEMAIN* battle, BTLCMD* command) {
  const BtVisual* visual = command ? command->GetVisual() : nullptr;
  return visual ? CreateCommandMotion(battle, command, visual->type) : nullptr;
}
