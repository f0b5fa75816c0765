// Using items and casting magic outside battle, through the same COMMAND steps as in battle:
// set the action, collect the prospects, select the requested target, adjust, process, apply.
// The pool of every command is the party's unit registry; each failed step writes one log line
// and gives up, and nothing is written into a unit before the application.
//
// The operations of the party and of a player unit are free functions here that take the
// object, so that the party's class files stay with the party; their names are the party's.
#pragma once
#include <cstdint>

#include "rules/action_records.h"

class PlayerData;
class PLAYER_UNIT;

// Context masks of actions: 1 battle, 2 outside battle.
constexpr uint32_t ACTION_CONTEXT_BATTLE = 1;
constexpr uint32_t ACTION_CONTEXT_FIELD = 2;

// The item record exists, shares a bit with the context mask, has an affect, and (unless the
// free-items switch is on) the stock holds more than `minimum` copies.
bool CanUseItem(const PlayerData& party, const BtItem* item, uint32_t contextMask, int32_t minimum);
// Uses the item on the unit of unitId, which is also the user when it can act; otherwise the
// first party member 1 to 6 that can act uses it.
bool UseItem(PlayerData& party, const BtItem* item, int32_t unitId, uint32_t contextMask);
// The caster casts the magic on the party's unit of targetId.
bool UsePlayerMagic(PLAYER_UNIT& caster, const BtMagic* magic, int32_t targetId, uint32_t contextMask);

// By ids on the party singleton, outside battle.
bool UseItem(int32_t itemId, int32_t unitId);
bool UsePlayerMagic(int32_t userId, int32_t magicId, int32_t targetId);
