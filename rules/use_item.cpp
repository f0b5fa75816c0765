/*
 * Runs field use of items and player magic through one COMMAND pipeline whose pool is the party's
 * unit registry: SetAction, Prospect, Select on the requested unit, AdjustTarget, Process, Apply.
 * The first step that fails writes one log line with the record's id and name and ends the call
 * with false. The id-based overloads look up the record, and for items the party singleton, then
 * call the pointer-based versions with the field context. Before the pipeline, UseItem checks the
 * item with CanUseItem at minimum 0, so at least one copy must be in stock, and then picks who
 * uses it.
 */
#include "rules/use_item.h"

#include "engine/log.h"
#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"

namespace {

constexpr int32_t kPartyFirst = 1;
constexpr int32_t kPartyLast = 6;

// A unit can act only when it exists, is not out of action and is a party member; a null unit
// gives false, so a missed GetUnit needs no separate check.
bool CanUseNow(PLAYER_UNIT* unit) { return unit && !unit->IsOutOfAction() && unit->IsPartyMember(); }

}  // namespace

bool CanUseItem(const PlayerData& party, const BtItem* item, uint32_t contextMask, int32_t minimum) {
  // A missing record, no shared context bit (an item with mask 1 asked with mask 2 fails) or an
  // empty affect set refuses the item before the stock is counted.
  if (!item || !(item->contextMask & contextMask) || item->head.affectSet == 0) return false;
  if (GetDebugPlayerFlags().FreeItems()) return true;
  // Strictly greater: with minimum 0 one copy is enough, with minimum 1 two are needed.
  return party.GetItemCount(item->head.id) > minimum;
}

bool UseItem(PlayerData& party, const BtItem* item, int32_t unitId, uint32_t contextMask) {
  // Taken before the check so a null item can still be logged, as -1 and "*".
  const int32_t id = item ? item->head.id : -1;
  const char* name = item ? item->head.name : "*";
  if (!CanUseItem(party, item, contextMask, 0)) {
    WriteLog("UseItem can't use item. (%d:%s)", id, name);
    return false;
  }
  PLAYER_UNIT* user = party.GetUnit(unitId);
  // When the requested unit cannot act, the first unit 1 to 6 that can act becomes the user; the
  // loop ends at the first fit through the !user condition.
  if (!CanUseNow(user)) {
    user = nullptr;
    for (int32_t i = kPartyFirst; i <= kPartyLast && !user; ++i)
      if (CanUseNow(party.GetUnit(i))) user = party.GetUnit(i);
  }
  if (!user) {
    WriteLog("UseItem no user. (%d:%s)", id, name);
    return false;
  }
  COMMAND cmd(&party.Units(), user);
  if (!cmd.SetAction(&item->head)) {
    WriteLog("UseItem invalid info. (%d:%s)", id, name);
    return false;
  }
  if (!cmd.Prospect()) {
    WriteLog("UseItem no prospect. (%d:%s)", id, name);
    return false;
  }
  // The target is always the unit of unitId, even when another member became the user.
  if (!cmd.Select(party.GetUnit(unitId))) {
    WriteLog("UseItem Select failure. (%d:%s)", id, name);
    return false;
  }
  if (!cmd.AdjustTarget()) {
    WriteLog("UseItem adjust target failure. (%d:%s)", id, name);
    return false;
  }
  if (!cmd.Process()) {
    WriteLog("UseItem process failure. (%d:%s)", id, name);
    return false;
  }
  if (!cmd.Apply()) {
    WriteLog("UseItem apply failure. (%d:%s)", id, name);
    return false;
  }
  return true;
}

bool UsePlayerMagic(PLAYER_UNIT& caster, const BtMagic* magic, int32_t targetId, uint32_t contextMask) {
  // The log name prefers the player record's name and falls back to the unit's own name.
  const char* who = caster.GetPlayerRecord() ? caster.GetPlayerRecord()->head.name : caster.GetName();
  const int32_t id = magic ? magic->head.id : -1;
  const char* name = magic ? magic->head.name : "*";
  if (!caster.CanUseMagic(magic, contextMask, nullptr)) {
    WriteLog("UsePlayerMagic . %s(%d:%s)", who, id, name);
    return false;
  }
  // The caster's party supplies both the command's pool and the target lookup, so without a party
  // nothing is cast.
  PlayerData* party = caster.GetParty();
  if (!party) {
    WriteLog("UsePlayerMagic no prospect. %s(%d:%s)", who, id, name);
    return false;
  }
  COMMAND cmd(&party->Units(), &caster);
  if (!cmd.SetAction(&magic->head)) {
    WriteLog("UsePlayerMagic invalid info. %s(%d:%s)", who, id, name);
    return false;
  }
  if (!cmd.Prospect()) {
    WriteLog("UsePlayerMagic no prospect. %s(%d:%s)", who, id, name);
    return false;
  }
  if (!cmd.Select(party->GetUnit(targetId))) {
    WriteLog("UsePlayerMagic Select failure. %s(%d:%s)", who, id, name);
    return false;
  }
  if (!cmd.AdjustTarget()) {
    WriteLog("UsePlayerMagic adjust target failure. %s(%d:%s)", who, id, name);
    return false;
  }
  if (!cmd.Process()) {
    WriteLog("UsePlayerMagic process failure. %s(%d:%s)", who, id, name);
    return false;
  }
  if (!cmd.Apply()) {
    WriteLog("UsePlayerMagic apply failure. %s(%d:%s)", who, id, name);
    return false;
  }
  return true;
}

// A missing record is logged with the raw id; otherwise the item goes to the party singleton in
// the field context.
bool UseItem(int32_t itemId, int32_t unitId) {
  const BtItem* item = FindBtItem(itemId);
  if (!item) {
    WriteLog("UseItem info not found. (%d)", itemId);
    return false;
  }
  return UseItem(GetPlayerData(), item, unitId, ACTION_CONTEXT_FIELD);
}

bool UsePlayerMagic(int32_t userId, int32_t magicId, int32_t targetId) {
  PLAYER_UNIT* user = GetPlayerData().GetUnit(userId);
  // The caster must itself be a party member; unlike UseItem, no other member stands in for it.
  if (!user || !user->IsPartyMember()) {
    WriteLog("UsePlayerMagic no user. (%d %d %d)", userId, magicId, targetId);
    return false;
  }
  const BtMagic* magic = FindBtMagic(magicId);
  if (!magic) {
    WriteLog("UsePlayerMagic info not found. (%d %d %d)", userId, magicId, targetId);
    return false;
  }
  return UsePlayerMagic(*user, magic, targetId, ACTION_CONTEXT_FIELD);
}
