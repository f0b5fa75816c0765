/*
 * Builds the battle lists of magic and techniques for the acting unit. Build clears the command's
 * action and lets the subclass's Populate add one row per record the unit may see. It then titles
 * the window with the unit's name, and adds a single id-0 row with the empty text when no rows
 * were added. Each row's id holds the address of its record's action head, so OnDecide and OnFocus
 * turn the row back into that record. Deciding sets it as the command's action and finishes toward
 * target choice; focusing shows the record's resolved element in the status panel.
 */
#include "battle/action_list_window.h"

#include <cstring>
#include <map>
#include <string>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/input_phase.h"
#include "battleview/hud/status_panel.h"
#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/command.h"
#include "rules/equipment.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules/unit_status.h"

namespace {

// Ids of battle texts that are fetched through GetBtText.
constexpr int kSeparatorText = 15;
constexpr int kNoTitleText = 60;
constexpr int kMagicTitleText = 1;
constexpr int kTechniqueTitleText = 2;
constexpr int kNoMagicText = 16;
constexpr int kNoTechniqueText = 17;
constexpr int kHeaderName = 37;
constexpr int kHeaderCost = 13;
constexpr int kHeaderStock = 12;
constexpr int kHeaderGem = 38;
// The battle context of the records' availability.
constexpr uint32_t kBattleContext = 1;
// Condition kind 3 (status word bit 8): no magic.
constexpr uint32_t kStatusNoMagic = 0x8;
// Usage flags of a record barred by the battle-wide conditions 1 and 2, and the action flag
// that keeps a record usable under condition 2.
constexpr uint32_t kUsageA = 0x1;
constexpr uint32_t kUsageB = 0x2;
// Condition numbers that are tested with GetGlobalConditions().IsSet.
constexpr int32_t kGlobalA = 1;
constexpr int32_t kGlobalB = 2;

// A fixed-size text of a record as a string (it need not end in a zero).
template <size_t N>
std::string RecordText(const char (&text)[N]) {
  // strnlen stops at N, so a full array with no zero yields exactly N characters.
  return std::string(text, strnlen(text, N));
}

// An empty label or one that begins with "*" counts as none.
bool IsNoLabel(const std::string& s) { return s.empty() || s[0] == '*'; }

}  // namespace

ACTIONLISTWINDOW::ACTIONLISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase, int32_t kind)
    : COMMANDWINDOW(battle, phase, kind, kActionListMinimumWidth) {}

bool ACTIONLISTWINDOW::Build(bool*) {
  BTLCMD* command = GetCommand();
  UNIT_STATUS* unit = GetActingUnit();
  BATTLEMAIN* battle = GetBattle();
  if (!command || !unit || !battle) return false;
  command->ClearAction();
  // Only column 0 carries icons (the element icon); columns 1 and 2 hold text.
  SetIconColumn(0, true);
  SetIconColumn(1, false);
  SetIconColumn(2, false);
  int32_t titleText = kNoTitleText;
  int32_t emptyText = kNoMagicText;
  if (!Populate(unit, &titleText, &emptyText)) return false;
  SetTitle(unit->GetName());
  AppendTitle(GetBtText(kSeparatorText));
  AppendTitle(GetBtText(titleText));
  // With no rows the list still gets one row: the empty text with id 0, which OnDecide treats as
  // cancel. Its icon column is turned off because the row has no element.
  if (GetRows().empty()) {
    COMMANDWINDOWROW* row = AddRow();
    row->SetText(0, GetBtText(emptyText));
    row->Mark(true, true);
    row->SetId(0);
    SetIconColumn(0, false);
  }
  if (BATTLEUNIT* battleUnit = unit->GetBattleUnit()) {
    const BTLUNITBODY body = battleUnit->GetBody();
    battle->GetCameraSystem().FocusUnit(&body, 1.0f, true, 0.0f);
  }
  battle->GetFormationWatcher().SetFocusUnit(unit->GetId());
  return true;
}

bool ACTIONLISTWINDOW::ApplyChoice(BTLCMD* command, const BtActionHead* record) {
  return command && record && command->SetAction(record);
}

bool ACTIONLISTWINDOW::OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t) {
  if (!row) return false;
  // Id 0 is the placeholder row, so deciding it cancels the list even though it is marked usable.
  if (row->GetId() == 0) return OnCancel();
  if (!choosable) return false;
  // The id is the address of the record's action head that Populate stored, so the table records
  // must stay where they are while the window is open.
  const BtActionHead* record = reinterpret_cast<const BtActionHead*>(row->GetId());
  if (!ApplyChoice(GetCommand(), record)) return false;
  // Only after the command accepts the record does the window finish toward target choice and call
  // PlayDecide.
  Finish(CMDRESULT_TARGET);
  PlayDecide();
  return true;
}

bool ACTIONLISTWINDOW::OnFocus(COMMANDWINDOWROW* row, int32_t index) {
  UNIT_STATUS* unit = GetActingUnit();
  if (unit && GetBattle()) {
    // A null row or the id-0 placeholder gives no record, and the unit's cell is set to 0.
    const BtActionHead* record = row ? reinterpret_cast<const BtActionHead*>(row->GetId()) : nullptr;
    GetBattle()->GetStatusPanel().SetCellValue(unit->GetId(),
                                               record ? (float)unit->ResolveElement(record->element) : 0.0f);
  }
  return COMMANDWINDOW::OnFocus(row, index);
}

// ---------------------------------------------------------------------------------------

MAGICLISTWINDOW::MAGICLISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase)
    : ACTIONLISTWINDOW(battle, phase, CMDWINDOW_MAGICLIST) {}

bool MAGICLISTWINDOW::Populate(UNIT_STATUS* unit, int32_t* titleText, int32_t* emptyText) {
  PLAYER_UNIT* player = dynamic_cast<PLAYER_UNIT*>(unit);
  BATTLEMAIN* battle = GetBattle();
  *titleText = kMagicTitleText;
  *emptyText = kNoMagicText;
  // Non-player units, and units whose status word has kStatusNoMagic, get no rows and so show the
  // empty text.
  if (player && !(unit->GetStatusBits() & kStatusNoMagic)) {
    const bool globalA = battle->GetGlobalConditions().IsSet(kGlobalA);
    const bool globalB = battle->GetGlobalConditions().IsSet(kGlobalB);
    // The gems the commands queued this turn will use.
    std::map<int32_t, int32_t> queued;
    // Counts, per gem id, the gems used by commands already waiting this turn, so that the stock
    // column can subtract them.
    battle->GetCommandManager().CountByGem(queued, BTLCMD_GROUP_WAITING);
    BT_TABLE<BtMagic>& table = GetBtMagicTable();
    for (const BtMagic* m = table.Begin(); m && m != table.End(); ++m) {
      // Unavailable records get no row at all. Available but unusable records are listed with
      // usable set to false.
      if (!player->IsMagicAvailable(m, kBattleContext, nullptr)) continue;
      bool usable = player->CanUseMagic(m, kBattleContext, nullptr);
      if ((m->head.reactionFlags & kUsageA) && globalA) usable = false;
      // Condition 2 bars a kUsageB record unless the record's action flags include
      // ACTION_FLAG_FIELD_EFFECT2_OK; condition 1 bars kUsageA records without exception.
      if ((m->head.reactionFlags & kUsageB) && globalB && !(m->head.actionFlags & ACTION_FLAG_FIELD_EFFECT2_OK))
        usable = false;
      COMMANDWINDOWROW* row = AddRow();
      SetElementIcon(row, 0, unit->ResolveElement(m->head.element));
      row->SetText(0, RecordText(m->head.name));
      row->SetTextFormat(1, "%4d", SaturatingToInt(player->GetMagicCost(m, false)));
      row->Mark(true, usable);
      row->SetHelp(RecordText(m->description).c_str());
      row->SetId(reinterpret_cast<intptr_t>(&m->head));

      const int32_t gemId = (int32_t)m->gemId;
      const BtGem* gem = FindBtGem(gemId);
      const std::string labelA = gem ? RecordText(gem->shortName) : std::string();
      const std::string labelB = gem ? RecordText(gem->name) : std::string();
      // When mastered is positive, the stock column shows dashes and the label prefers the gem's
      // long name, falling back to the short one.
      const int32_t mastered = player->CountSocketedGem(GEM_SOCKET((uint32_t)gemId, 1), -1, -1);
      if (mastered > 0) {
        row->SetText(2, " ---");
        row->SetText(3, IsNoLabel(labelB) ? labelA : labelB);
      } else {
        const int32_t socketed = player->CountSocketedGem(GEM_SOCKET((uint32_t)gemId, 0), -1, -1);
        const auto used = queued.find(gemId);
        const int32_t stock = GetPlayerData().GetGemCount(GEM_SOCKET((uint32_t)gemId, 0)) -
                              (used != queued.end() ? used->second : 0);
        // Stock shows only when the gem is socketed, as socketed plus the remaining stock.
        // Example: 1 socketed, 3 held and 1 queued give a stock of 2 and show 3. With nothing
        // socketed the column shows 0 whatever is held.
        const int32_t shown = socketed != 0 ? socketed + stock : 0;
        row->SetTextFormat(2, "%4d", shown);
        row->SetText(3, IsNoLabel(labelA) ? labelB : labelA);
        // A usable row that shows 0 or has no stock left is tinted pale yellow.
        if ((shown == 0 || stock <= 0) && usable) row->SetColor(kCmdColourPaleYellow);
      }
    }
  }
  // Headers are set only when rows exist, so the empty text stands alone.
  if (!GetRows().empty()) {
    SetHeader(0, GetBtText(kHeaderName));
    SetHeader(1, GetBtText(kHeaderCost));
    SetHeader(2, GetBtText(kHeaderStock));
    SetHeader(3, GetBtText(kHeaderGem));
  }
  SetColumnPosition(1, -34);
  SetColumnPosition(2, -68);
  SetColumnPosition(3, -102);
  SetHeaderOffset(1, 8);
  return true;
}

// ---------------------------------------------------------------------------------------

TECHNIQUELISTWINDOW::TECHNIQUELISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase)
    : ACTIONLISTWINDOW(battle, phase, CMDWINDOW_TECHNIQUELIST) {}

bool TECHNIQUELISTWINDOW::Populate(UNIT_STATUS* unit, int32_t* titleText, int32_t* emptyText) {
  PLAYER_UNIT* player = dynamic_cast<PLAYER_UNIT*>(unit);
  BATTLEMAIN* battle = GetBattle();
  *titleText = kTechniqueTitleText;
  *emptyText = kNoTechniqueText;
  // Unlike magic there is no status-bit check here; non-players get only the empty text.
  if (player) {
    const bool globalA = battle->GetGlobalConditions().IsSet(kGlobalA);
    const bool globalB = battle->GetGlobalConditions().IsSet(kGlobalB);
    BT_TABLE<BtTechnique>& table = GetBtTechniqueTable();
    for (const BtTechnique* t = table.Begin(); t && t != table.End(); ++t) {
      if (!player->IsTechniqueAvailable(t, kBattleContext)) continue;
      bool usable = true;
      // Conditions 1 and 2 bar a technique outright, with no field-effect exception as for magic,
      // and CanUseTechnique is asked only when neither condition applies.
      if (((t->head.reactionFlags & kUsageA) && globalA) || ((t->head.reactionFlags & kUsageB) && globalB))
        usable = false;
      if (usable) usable = player->CanUseTechnique(t, kBattleContext);
      COMMANDWINDOWROW* row = AddRow();
      SetElementIcon(row, 0, unit->ResolveElement(t->head.element));
      row->SetText(0, RecordText(t->head.name));
      // The cost is the record's own mpCost, not a per-player cost as for magic.
      row->SetTextFormat(1, "%4d", SaturatingToInt(t->mpCost));
      row->Mark(true, usable);
      row->SetHelp(RecordText(t->description).c_str());
      row->SetId(reinterpret_cast<intptr_t>(&t->head));
    }
  }
  if (!GetRows().empty()) {
    SetHeader(0, GetBtText(kHeaderName));
    SetHeader(1, GetBtText(kHeaderCost));
  }
  SetColumnPosition(1, -34);
  SetHeaderOffset(1, 2);
  return true;
}
