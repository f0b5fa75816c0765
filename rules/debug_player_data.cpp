/*
 * Runs the debugging sub-commands. DebugPlayerData filters the number and logs it, and Run
 * switches on it to call the party, stock, gem and level helpers. The overview helpers fill up to
 * four fixed-size text lines with Append, and ShowLines then sends each non-empty line. Answers
 * for scripts go into the result variable through Party_SetVar, and several of them are bit masks
 * that UnitMask builds over unit ids 1 to 6.
 */
#include "rules/debug_player_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/log.h"
#include "engine/random.h"
#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/party_functions.h"
#include "rules/party_script_hooks.h"
#include "rules/player_unit.h"
#include "rules/text_format.h"
#include "rules/use_item.h"

namespace {

constexpr int32_t kLastCommand = 21;
constexpr int kLineCount = 4;
constexpr size_t kLineSize = 256;  // 255 characters and the end
// FillStocks sets every item id from 1 up to, but not including, this bound.
constexpr int32_t kItemEnd = 1024;
constexpr int32_t kGemOverviewLast = 15;
// GemLevelOverview puts this many gem entries on each line.
constexpr int32_t kGemsPerLine = 7;

// Texts of "BtText.dat" that the reports format.
enum : int {
  TEXT_RECOVERED = 55,
  TEXT_HEALED = 56,
  TEXT_ALREADY_SOCKETED = 57,
  TEXT_SOCKETED = 58,
  TEXT_REPLACED = 59,
};

using Line = char[kLineSize];

// Appends a program format to a line, cut at the line's end.
void Append(Line& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(Line& line, const char* format, ...) {
  const size_t used = std::strlen(line);
  // When 255 characters are already used, nothing is appended; otherwise vsnprintf writes at most
  // the remaining room and keeps the terminator.
  if (used + 1 >= kLineSize) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + used, kLineSize - used, format, args);
  va_end(args);
}

void ShowLines(Line (&lines)[kLineCount]) {
  // Empty lines are skipped, so a short report sends fewer messages.
  for (Line& l : lines)
    if (l[0]) Party_ShowMessageText(l);
}

// A data text of "BtText.dat" formatted with the given arguments, shown as one line.
void ShowText(int index, const TEXT_ARG* args, int count) {
  Line line;
  FormatDataText(line, GetBtText(index), args, count);
  Party_ShowMessageText(line);
}

// A bit per unit id 1 to 6 for which the test holds.
template <class F>
uint32_t UnitMask(F test) {
  uint32_t mask = 0;
  // Example: if the test holds only for ids 1 and 3, the mask is 0b101 = 5.
  for (int32_t id = 1; id <= 6; ++id)
    if (test(id)) mask |= 1u << (id - 1);
  return mask;
}

void FillStocks() {
  // Every item id below kItemEnd gets ITEM_STOCK_CAP, each gem id gets two SetGemCount calls, and
  // every existing player unit is then set to its maximum vitals.
  for (int32_t id = 1; id < kItemEnd; ++id) SetItemCount(id, ITEM_STOCK_CAP, 1);
  for (int32_t gem = GEM_ID_MIN; gem < GEM_ID_END; ++gem) {
    SetGemCount(gem, 0, GEM_STOCK_CAP, 1);
    SetGemCount(gem, 1, 6, 1);
  }
  for (int32_t id = UNIT_ID_MIN; id < UNIT_ID_END; ++id) {
    if (PLAYER_UNIT* unit = GetPlayerData().GetUnit(id)) {
      const VITALS max(unit->GetMaxVitals());
      unit->SetVitals(max.GetData(), false);
    }
  }
}

void PartyOverview(int32_t a) {
  Line lines[kLineCount] = {};
  int k = 0;
  for (int32_t id = 1; id <= 6; ++id) {
    UNIT_INFO info;
    if (!GetUnitInfo(id, &info)) continue;
    // The first two bytes of the name: one double-byte character.
    char initial[3] = {};
    // strncpy leaves a two-byte copy unterminated, but the zeroed third byte ends the string.
    std::strncpy(initial, info.name, 2);
    Append(lines[k / 2], "%-2s%2d %4d/%4d %4d/%4d ", initial, info.level, SaturatingToInt(info.vitals[0]),
           SaturatingToInt(info.maxVitals[0]), SaturatingToInt(info.vitals[1]), SaturatingToInt(info.maxVitals[1]));
    ++k;
  }
  // Only a positive argument adds the encounter text, and a normal modifier adds nothing.
  if (a > 0) {
    const char* text = nullptr;
    switch (GetEncounterModifier()) {
      case ENCOUNTER_NORMAL: break;
      case ENCOUNTER_FEWER: text = "down encount"; break;
      case ENCOUNTER_NONE: text = "no encount"; break;
      case ENCOUNTER_MORE: text = "up encount"; break;
      default: text = "??? encount"; break;
    }
    if (text) Append(lines[k / 2], "%s", text);
  }
  ShowLines(lines);
}

void GemStockOverview(int32_t a, int32_t b, int32_t c) {
  Line line = {};
  // Unknown gem ids are skipped; each found gem adds its name and two counts, followed by two
  // spaces.
  for (int32_t id : {a, b, c}) {
    const BtGem* gem = FindBtGem(id);
    if (!gem) continue;
    char piece[kLineSize];
    std::snprintf(piece, sizeof piece, "%-4s %3d/%3d", GetGemName(gem, 0), GetGemCount(id, 0, 0), GetGemCount(id, 0, 1));
    if (piece[0]) Append(line, "%s  ", piece);
  }
  Party_ShowMessageText(line);
}

// Tries three ways in order: a gem already in any socket of the slot is only reported, else the
// first empty socket is filled, else a randomly chosen socket is overwritten and the replaced gem
// is named.
void SocketGem(int32_t unitId, int32_t slot, int32_t gemId) {
  const int32_t n = GetSocketCount(unitId, slot, SOCKET_GROUP_ALL);
  const BtGem* gem = FindBtGem(gemId);
  if (n <= 0 || !gem) return;
  for (int32_t i = 0; i < n; ++i) {
    const GEM_SOCKET s = GetSocketInfo(unitId, slot, SOCKET_GROUP_ALL, i);
    if ((int32_t)s.gemId == gemId) {
      const TEXT_ARG args[] = {GetGemName(gem, (int32_t)s.gemList)};
      ShowText(TEXT_ALREADY_SOCKETED, args, 1);
      return;
    }
  }
  const GEM_SOCKET wanted((uint32_t)gemId, 0);
  for (int32_t i = 0; i < n; ++i) {
    if (!GetSocketInfo(unitId, slot, SOCKET_GROUP_ALL, i).IsEmpty()) continue;
    if (SetSocketGem(unitId, slot, SOCKET_GROUP_ALL, i, wanted, nullptr)) {
      const TEXT_ARG args[] = {GetGemName(gem, 0)};
      ShowText(TEXT_SOCKETED, args, 1);
    }
    // The function returns after the first empty socket even when SetSocketGem fails, so a failed
    // fill never falls through to replacing.
    return;
  }
  GEM_SOCKET previous;
  if (!SetSocketGem(unitId, slot, SOCKET_GROUP_ALL, RandomIndex(n), wanted, &previous)) return;
  // If the previous content was empty or has no gem record, the report reads as a plain socketing.
  if (const BtGem* old = FindBtGem((int32_t)previous.gemId)) {
    const TEXT_ARG args[] = {GetGemName(old, (int32_t)previous.gemList), GetGemName(gem, 0)};
    ShowText(TEXT_REPLACED, args, 2);
  } else {
    const TEXT_ARG args[] = {GetGemName(gem, 0)};
    ShowText(TEXT_SOCKETED, args, 1);
  }
}

void GemLevelOverview(PLAYER_UNIT* unit) {
  Line lines[kLineCount] = {};
  int j = 0;
  // Entry j goes to line j / 7: entries 0 to 6 on the first line, 7 to 13 on the second.
  for (int32_t id = GEM_ID_MIN; id <= kGemOverviewLast; ++id) {
    const BtGem* gem = FindBtGem(id);
    if (!gem) continue;
    Append(lines[j / kGemsPerLine], "%4s%2d ", GetGemName(gem, 0), unit->GetGemLevels().GetLevel(gem));
    ++j;
  }
  ShowLines(lines);
}

void Run(int32_t command, int32_t a, int32_t b, int32_t c) {
  switch (command) {
    case 1:
      FillStocks();
      break;
    case 2:
      // Bit id-1 of a decides unit id: a = 5 keeps units 1 and 3 in the party and removes 2, 4, 5
      // and 6.
      for (int32_t id = 1; id <= 6; ++id) SetPartyMember(id, ((uint32_t)a >> (id - 1)) & 1u);
      break;
    case 3: {
      DEBUG_PLAYER_FLAGS& flags = GetDebugPlayerFlags();
      // One argument switches all three free-use flags together; any nonzero value turns them on.
      flags.flags[0] = flags.flags[1] = flags.flags[2] = a != 0 ? 1 : 0;
      break;
    }
    case 4:
      RestorePartyUnits(0);
      break;
    case 5:
      // Toggles unit 3's membership and reports the new state, 1 meaning member.
      SetPartyMember(3, !IsPartyMember(3));
      Party_SetVar(SCRIPT_VAR_RESULT, IsPartyMember(3) ? 1u : 0u);
      break;
    case 6:
      for (int32_t id : {10, 11})
        if (GetItemCount(id, 1) < 1) SetItemCount(id, 1, 1);
      break;
    case 7: {
      // Only HP and MP can be read; any other index reads 0.
      float vitals[2];
      const bool member = GetUnitVitals(a, vitals);
      const int32_t value = member && IsVitalIndex(b) ? SaturatingToInt(vitals[b]) : 0;
      Party_SetVar(SCRIPT_VAR_RESULT, (uint32_t)value);
      break;
    }
    case 8:
      PartyOverview(a);
      break;
    case 9:
      Party_SetVar(SCRIPT_VAR_RESULT, UnitMask([](int32_t id) { return CanUnitUseMagic(id, DEBUG_MAGIC_ID); }));
      break;
    case 10:
      Party_SetVar(SCRIPT_VAR_RESULT, UnitMask([](int32_t id) { return IsPartyMember(id); }));
      break;
    case 11: {
      UNIT_INFO user, target;
      // The heal text appears only when the magic was used and both units' info could be read.
      if (UsePlayerMagic(a, DEBUG_MAGIC_ID, b) && GetUnitInfo(a, &user) && GetUnitInfo(b, &target)) {
        const TEXT_ARG args[] = {user.name, target.name};
        ShowText(TEXT_HEALED, args, 2);
      }
      break;
    }
    case 12: {
      UNIT_INFO info;
      if (GetUnitInfo(a, &info)) {
        const TEXT_ARG args[] = {info.name};
        ShowText(TEXT_RECOVERED, args, 1);
      }
      break;
    }
    case 13:
      GemStockOverview(a, b, c);
      break;
    case 14: {
      const int32_t lo = 3, hi = 6;
      AddGemCount(7, 0, RandomBetween(lo, hi));
      break;
    }
    case 15:
      Party_SetVar(SCRIPT_VAR_RESULT, UnitMask([](int32_t id) {
                     // A unit counts when any of its equipment slots has at least one socket.
                     for (int32_t slot = 0; slot < EQUIP_SLOT_COUNT; ++slot)
                       if (GetSocketCount(id, slot, SOCKET_GROUP_ALL) > 0) return true;
                     return false;
                   }));
      break;
    case 16: {
      const BtEquip* record = GetUnitEquipped(a, b);
      // Answers 1 when the equipped record has any fixed or free socket, and 0 when nothing is
      // equipped.
      Party_SetVar(SCRIPT_VAR_RESULT, record && (record->freeSockets > 0 || record->fixedSockets > 0) ? 1u : 0u);
      break;
    }
    case 17:
      SocketGem(a, b, c);
      break;
    case 18:
      if (PLAYER_UNIT* unit = FindPartyMember(a)) {
        // Arguments come from scripts: the sum saturates (the level is clamped to 1..99).
        const int64_t level = b != 0 ? (int64_t)b : (int64_t)unit->GetLevelInt() + (int64_t)c;
        unit->SetLevel(SaturatingToInt((double)level), false, false);
      }
      break;
    case 19:
      if (PLAYER_UNIT* unit = FindPartyMember(a)) {
        // Out-of-range gem ids or missing records change nothing; SetWholeLevel keeps the gem's
        // fractional progress.
        if (const BtGem* gem = IsGemId(b) ? FindBtGem(b) : nullptr) unit->GetGemLevels().SetWholeLevel(gem, c, false);
      }
      break;
    case 20:
      if (PLAYER_UNIT* unit = FindPartyMember(a)) GemLevelOverview(unit);
      break;
    case 21:
      ModifyPlayerDataFor2nd();
      break;
    default:
      break;
  }
}

}  // namespace

bool DebugPlayerData(int32_t command, int32_t a, int32_t b, int32_t c) {
  if (command == 0) return false;
  // The unsigned cast turns negative commands into huge values, so they are logged as strange
  // along with numbers above 21.
  if ((uint32_t)command > (uint32_t)kLastCommand) {
    WriteLog("%s%s A strange debugging command. %u(%d %d %d)", "Player::", "DebugPlayerData:", (uint32_t)command, a,
             b, c);
    return false;
  }
  // The processed log follows Run whatever the sub-command achieved.
  Run(command, a, b, c);
  WriteLog("%s%s The debugging command was processed. %u(%d %d %d)", "Player::", "DebugPlayerData:", (uint32_t)command,
           a, b, c);
  return true;
}
