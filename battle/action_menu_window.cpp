/*
 * Builds the battle action menu for the acting unit and turns a choice into the next step. Build
 * clears the command's action and adds one row per entry from ACTIONMENU_ATTACK to
 * ACTIONMENU_FORMATION except the item entry, with each row's id being the entry id. Rows are
 * marked enabled and usable according to the unit, the battle-wide conditions and the group's
 * flags. Build also picks the attack record into attack_, which OnDecide and OnFocus read.
 * OnDecide either sets an action and goes to target choice, opens a list, or posts an equip or
 * formation request and returns to this menu.
 */
#include "battle/action_menu_window.h"

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/input_phase.h"
#include "battleview/hud/status_panel.h"
#include "rules/action_records.h"
#include "rules/battle_group_file.h"
#include "rules/bt_table.h"
#include "rules/unit_status.h"

namespace {

// The battle-wide condition that bars attacks.
constexpr int32_t kGlobalNoAttack = 1;
// Condition kind 3 (status word bit 8): no magic.
constexpr uint32_t kStatusNoMagic = 0x8;
constexpr int32_t kPartyCells = 6;
constexpr double kComboHold = 1.0;

}  // namespace

ACTIONMENUWINDOW::ACTIONMENUWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase)
    : COMMANDWINDOW(battle, phase, CMDWINDOW_ACTIONMENU, kCmdWindowNoMinimum) {}

bool ACTIONMENUWINDOW::Build(bool*) {
  BTLCMD* command = GetCommand();
  UNIT_STATUS* unit = GetActingUnit();
  BATTLEMAIN* battle = GetBattle();
  if (!command || !unit || !battle) return false;
  command->ClearAction();
  SetTitle(unit->GetName());
  BATTLEUNIT* battleUnit = unit->GetBattleUnit();
  // A unit that cannot take commands still gets every row, but no row is usable.
  const bool canTake = unit->CanTakeCommand();

  for (int32_t id = ACTIONMENU_ATTACK; id <= ACTIONMENU_FORMATION; ++id) {
    // The item entry gets no row, although OnDecide still maps its id.
    if (id == ACTIONMENU_ITEM) continue;
    COMMANDWINDOWROW* row = AddRow();
    bool enabled = true;
    bool usable = canTake;
    switch (id) {
      case ACTIONMENU_ATTACK:
        if (battle->GetGlobalConditions().IsSet(kGlobalNoAttack)) usable = false;
        // Drawn again at every build.
        attack_ = battleUnit ? battleUnit->ChooseCommand() : nullptr;
        // Without an attack record the row is disabled and its element icon is skipped, and
        // OnDecide refuses the entry.
        enabled = attack_ != nullptr;
        if (attack_) SetElementIcon(row, 0, unit->ResolveElement(attack_->element));
        break;
      case ACTIONMENU_MAGIC:
        if (unit->GetStatusBits() & kStatusNoMagic) usable = false;
        break;
      case ACTIONMENU_ESCAPE:
        // A group header carrying the no-escape flag bars escape.
        if (battle->GetGroupHeader()[BATTLE_GROUP_FLAGS] & BATTLE_GROUP_FLAG_NO_ESCAPE) usable = false;
        break;
      case ACTIONMENU_FORMATION:
        // Formation is enabled only while no command is waiting.
        enabled = battle->GetCommandManager().IsEmpty(BTLCMD_GROUP_WAITING);
        break;
      default: break;
    }
    row->SetText(0, GetBtText(id));
    row->Mark(enabled, usable);
    row->SetId(id);
  }

  if (battleUnit) {
    const BTLUNITBODY body = battleUnit->GetBody();
    battle->GetCameraSystem().FocusUnit(&body, 1.0f, true, 0.0f);
  }
  battle->GetFormationWatcher().SetFocusUnit(unit->GetId());
  // Opening the menu resets the combo counter and clears all six party cells, so no element from
  // an earlier list stays shown.
  battle->GetComboCounter().Reset(kComboHold);
  for (int32_t id = 1; id <= kPartyCells; ++id) battle->GetStatusPanel().SetCellValue(id, 0.0f);
  return true;
}

bool ACTIONMENUWINDOW::OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t) {
  BTLCMD* command = GetCommand();
  UNIT_STATUS* unit = GetActingUnit();
  BATTLEMAIN* battle = GetBattle();
  if (!row || !choosable || !command || !unit || !battle) return false;
  // An entry that sets a fixed action: refused when the record is missing or not taken.
  auto setFixed = [command](int32_t actionId) {
    const BtAction* record = FindBtAction(actionId);
    return record && command->SetAction(&record->head);
  };
  int32_t result;
  switch ((int32_t)row->GetId()) {
    case ACTIONMENU_ATTACK:
      if (!attack_ || !command->SetAction(attack_)) return false;
      result = CMDRESULT_TARGET;
      break;
    case ACTIONMENU_MAGIC: result = CMDRESULT_MAGICLIST; break;
    case ACTIONMENU_TECHNIQUE: result = CMDRESULT_TECHNIQUELIST; break;
    // Items give CMDRESULT_NOLIST, although Build adds no row for them.
    case ACTIONMENU_ITEM: result = CMDRESULT_NOLIST; break;
    case ACTIONMENU_GUARD:
      if (!setFixed(kGuardAction)) return false;
      result = CMDRESULT_TARGET;
      break;
    case ACTIONMENU_ESCAPE:
      if (!setFixed(kEscapeAction)) return false;
      result = CMDRESULT_TARGET;
      break;
    case ACTIONMENU_EQUIP:
      // Equip and formation post a request for the unit and come back to this menu instead of
      // ending its command.
      battle->GetEquipWatcher().Post(unit->GetId());
      result = CMDRESULT_ACTIONMENU;
      break;
    case ACTIONMENU_FORMATION:
      battle->GetFormationWatcher().Post(unit->GetId());
      result = CMDRESULT_ACTIONMENU;
      break;
    default: return false;
  }
  Finish(result);
  PlayDecide();
  return true;
}

bool ACTIONMENUWINDOW::OnFocus(COMMANDWINDOWROW* row, int32_t index) {
  UNIT_STATUS* unit = GetActingUnit();
  if (unit && GetBattle()) {
    // Only the attack row, and only with an attack record, shows an element; any other row sets
    // the unit's cell to 0.
    const bool attack = row && row->GetId() == ACTIONMENU_ATTACK && attack_;
    GetBattle()->GetStatusPanel().SetCellValue(unit->GetId(),
                                               attack ? (float)unit->ResolveElement(attack_->element) : 0.0f);
  }
  return COMMANDWINDOW::OnFocus(row, index);
}
