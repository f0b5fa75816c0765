/*
 * Builds the unit list window. It has one row per party participant. Members still needing a
 * command come first, arranged to continue the element chain from the newest waiting command.
 * Status panel marks show the chain already queued. Choosing a member starts a new BTLCMD for them
 * and opens the action menu. When nobody needs a command and nothing waits, a single end entry
 * ends input instead.
 */
#include "battle/unit_list_window.h"

#include <algorithm>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/input_phase.h"
#include "battleview/hud/status_panel.h"
#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/element.h"
#include "rules/unit_status.h"

namespace {

// The end entry's text.
constexpr int kEndEntryText = 19;
constexpr int32_t kPartyCells = 6;
// Marks of the status panel's element entries.
constexpr uint32_t kMarkNone = 0;
constexpr uint32_t kMarkBlink = 1;
constexpr uint32_t kMarkSteady = 2;

}  // namespace

// Members needing a command sort by unit id, and the rest by queue position. Members that cannot
// act carry kInputEntryCannotAct as their queue position.
bool InputEntryOrder(const INPUTENTRY& a, const INPUTENTRY& b) {
  if (a.needsCommand != b.needsCommand) return a.needsCommand;
  if (a.needsCommand) return a.status->GetId() < b.status->GetId();
  return a.queuePosition < b.queuePosition;
}

void OrderInputEntries(std::vector<INPUTENTRY>& entries, int32_t newestElement) {
  const size_t n = entries.size();
  if (n >= 2) std::stable_sort(entries.begin(), entries.end(), InputEntryOrder);
  if (n < 2) return;

  // For example, if the newest element is 2, entry C follows 2, and entry A follows C's element,
  // the order becomes C, A, then the rest in sorted order.
  if (n >= 3 && newestElement >= 1 && newestElement <= 6) {
    // The chain that follows the newest command: the first entry whose element follows, then
    // the first that follows that one, and so on; the rest in their order.
    std::vector<INPUTENTRY> rest = entries, result;
    int32_t e = newestElement;
    for (;;) {
      auto next = std::find_if(rest.begin(), rest.end(),
                               [e](const INPUTENTRY& x) { return IsFollowingElement(x.element, e); });
      if (next == rest.end()) break;
      e = next->element;
      result.push_back(*next);
      rest.erase(next);
    }
    result.insert(result.end(), rest.begin(), rest.end());
    entries.swap(result);
    return;
  }

  // The length of the chain each entry would start.
  std::vector<int32_t> keys(n, 1);
  for (size_t i = 0; i < n; ++i) {
    if (!entries[i].needsCommand || entries[i].element == 0) continue;
    std::vector<size_t> chain{i};
    size_t last = i;
    // Each round can extend the chain by any entry that follows the current last one. n rounds let
    // the chain grow as far as it can. The membership check below stops cycles.
    for (size_t round = 0; round < n; ++round)
      for (size_t j = 0; j < n; ++j) {
        if (!entries[j].needsCommand || j == i || j == last) continue;
        if (std::find(chain.begin(), chain.end(), j) != chain.end()) continue;
        if (!IsFollowingElement(entries[j].element, entries[last].element)) continue;
        chain.push_back(j);
        last = j;
      }
    // A lone entry scores 1, the same as entries not needing a command, so those keep their sorted
    // order. For example, if Y follows X and X does not follow Y, the scores are X 2 and Y 1, so X
    // comes first.
    keys[i] = chain.size() >= 2 ? (int32_t)chain.size() : 1;
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // The stable sort keeps the earlier order among equal chain lengths.
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] > keys[b]; });
  std::vector<INPUTENTRY> result;
  for (size_t i : order) result.push_back(entries[i]);
  entries.swap(result);
}

UNITLISTWINDOW::UNITLISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase)
    : COMMANDWINDOW(battle, phase, CMDWINDOW_UNITLIST, kCmdWindowNoMinimum) {}

bool UNITLISTWINDOW::Build(bool*) {
  BATTLEMAIN* battle = GetBattle();
  if (!battle) return false;
  BTLCMDMANAGER& manager = battle->GetCommandManager();

  std::vector<INPUTENTRY> entries;
  for (UNIT_STATUS* status : battle->GetParticipants()) {
    if (!status || status->IsEnemy()) continue;
    INPUTENTRY e;
    e.status = status;
    BATTLEUNIT* unit = status->GetBattleUnit();
    e.canAct = unit && status->CanTakeCommand();
    // A negative index means the unit has no waiting command, so it needs one.
    e.queuePosition = e.canAct ? manager.IndexOfUser(status, BTLCMD_GROUP_WAITING, false) : kInputEntryCannotAct;
    e.needsCommand = e.canAct && e.queuePosition < 0;
    if (e.needsCommand) {
      // The element is resolved from the command the unit would choose.
      const BtActionHead* attack = unit->ChooseCommand();
      e.element = attack ? status->ResolveElement(attack->element) : 0;
    }
    entries.push_back(e);
  }
  BTLCMD* newest = manager.GetAt(0, BTLCMD_GROUP_WAITING, true);
  const int32_t newestElement = newest && newest->GetAction() ? newest->GetElement() : 0;
  OrderInputEntries(entries, newestElement);

  bool anyNeeds = false;
  for (const INPUTENTRY& e : entries) {
    COMMANDWINDOWROW* row = AddRow();
    row->SetText(0, e.status->GetName());
    row->Mark(e.canAct, e.needsCommand);
    row->SetId(reinterpret_cast<intptr_t>(e.status));
    anyNeeds = anyNeeds || e.needsCommand;
  }
  bool endEntry = false;
  // The end entry replaces every row only when nobody needs a command and the waiting queue is
  // empty.
  if (!anyNeeds && manager.IsEmpty(BTLCMD_GROUP_WAITING)) {
    ClearRows();
    COMMANDWINDOWROW* row = AddRow();
    row->SetText(0, GetBtText(kEndEntryText));
    row->Mark(true, true);
    row->SetId(0);
    endEntry = true;
  }

  if (GetPhase()) GetPhase()->SetCursorUnit(nullptr, false);
  STATUSPANEL& panel = battle->GetStatusPanel();
  // All cells and marks are cleared first so that ShowChainMarks marks only the current queue.
  for (int32_t id = 1; id <= kPartyCells; ++id) panel.SetCellValue(id, 0.0f);
  for (int32_t element = 1; element <= kStatusElementCount; ++element) {
    panel.SetEntryIcon(element, kMarkNone);
    panel.SetEntryHighlight(element, kMarkNone);
  }
  ShowChainMarks(manager);

  battle->GetCameraSystem().FitAll(true);
  battle->GetFormationWatcher().SetFocusUnit(0);
  // Build answers false when members are listed, none needs a command, and commands still wait.
  return anyNeeds || endEntry;
}

void UNITLISTWINDOW::ShowChainMarks(BTLCMDMANAGER& manager) {
  STATUSPANEL& panel = GetBattle()->GetStatusPanel();
  const int32_t count = manager.Count(BTLCMD_GROUP_WAITING);
  // The links of the queue, from the newest back to the first command that does not link.
  for (int32_t k = 1; k < count; ++k) {
    BTLCMD* older = manager.GetAt(k, BTLCMD_GROUP_WAITING, true);
    BTLCMD* newer = manager.GetAt(k - 1, BTLCMD_GROUP_WAITING, true);
    if (!older || !newer || !older->MeetsNextElementCommand(newer)) break;
    panel.SetEntryIcon(older->GetElement(), kMarkSteady);
    panel.SetEntryHighlight(older->GetElement(), kMarkSteady);
    panel.SetEntryHighlight(newer->GetElement(), kMarkSteady);
  }
  BTLCMD* newest = manager.GetAt(0, BTLCMD_GROUP_WAITING, true);
  const int32_t e = newest ? newest->GetElement() : 0;
  // The newest element blinks, and the element that would continue the chain gets a blinking
  // highlight.
  if (e >= 1 && e <= 6) {
    panel.SetEntryIcon(e, kMarkBlink);
    panel.SetEntryHighlight(e, kMarkSteady);
    panel.SetEntryHighlight(GetNextElement(e), kMarkBlink);
  }
}

bool UNITLISTWINDOW::OnFocus(COMMANDWINDOWROW* row, int32_t index) {
  UNIT_STATUS* status = row ? reinterpret_cast<UNIT_STATUS*>(row->GetId()) : nullptr;
  if (GetPhase()) GetPhase()->SetCursorUnit(status, true);
  return COMMANDWINDOW::OnFocus(row, index);
}

bool UNITLISTWINDOW::OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t) {
  INPUTPHASE* phase = GetPhase();
  if (!row || !choosable || !phase) return false;
  // Id 0 is the end entry. It drops the phase's command and ends input.
  if (row->GetId() == 0) {
    phase->DeleteCommand();
    Finish(CMDRESULT_ENDINPUT);
    PlayDecide();
    return true;
  }
  UNIT_STATUS* status = reinterpret_cast<UNIT_STATUS*>(row->GetId());
  BATTLEMAIN* battle = GetBattle();
  // Each chosen member gets a fresh command over the battle's participants.
  phase->SetCommand(new BTLCMD(battle, &battle->GetParticipants(), status));
  Finish(CMDRESULT_ACTIONMENU);
  PlayDecide();
  return true;
}
