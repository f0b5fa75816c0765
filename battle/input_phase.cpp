/*
 * Runs the player's command input for a turn. OnStart resets the status panel, the banner, the
 * waiting command group and each participant's guard and defer flags, then ComputeOrder ranks the
 * units by action speed. On each step OnUpdate checks typed debug words and eases the 3D cursor
 * toward its unit. It waits while an equipment or formation script is pending or running, then
 * acts on the current window's result. Windows sit in fixed slots, with slot 0 pointing at one of
 * them as the current window. The command in preparation stays owned here until the command
 * manager's Enqueue accepts it.
 */
#include "battle/input_phase.h"

#include <algorithm>
#include <vector>

#include "battle/action_list_window.h"
#include "battle/action_menu_window.h"
#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/command_window.h"
#include "battle/target_window.h"
#include "battle/unit_list_window.h"
#include "battleview/hud/draw_something.h"
#include "battleview/hud/draw_something_system.h"
#include "battleview/hud/status_panel.h"
#include "engine/file.h"
#include "engine/frametime.h"
#include "engine/random.h"
#include "engine/typed_keys.h"
#include "rules/action_records.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules/target_spec.h"
#include "rules/unit_records.h"
#include "rules/unit_status.h"

namespace {

// The cursor's part of the battle part table.
constexpr int32_t kCursorPart = 16;
// Banners of the battle-wide conditions 1 and 2.
constexpr int32_t kGlobalSlotA = 1;
constexpr int32_t kGlobalSlotB = 2;
constexpr int kBannerTextA = 50;
constexpr int kBannerTextB = 51;
constexpr int32_t kPartyCells = 6;
// Condition kind 11 (status word bit 0x800) stops a unit: speed 0.
constexpr uint32_t kStatusStopped = 0x800;
// Abilities of kind 20 make a unit act first.
constexpr int32_t kAbilityActsFirst = 20;
// This is added after the speed factor, so it is never scaled and puts the unit ahead of any
// ordinary speed.
constexpr float kActsFirstSpeed = 99999.0f;
// The curve's speed toward a new place of the cursor.
constexpr float kCursorSpeed = 1.0f;
// The debug words' sound.
constexpr const char* kDebugSound = "se072";
// The stocks the debug words fill.
constexpr int32_t kItemLast = 1023;
constexpr int32_t kItemStock = 99;
constexpr int32_t kGemLast = 23;
constexpr int32_t kGemSecondLast = 15;
constexpr int32_t kGemStock = 999;
// Target queries of the debug words: enemies or party members in either state.
constexpr uint32_t kAllEnemies = 0x302;
constexpr uint32_t kAllPlayers = 0x301;
// Debug switches: items, techniques, magic.
constexpr int kFreeItems = 0;
constexpr int kFreeTechniques = 1;
constexpr int kFreeMagic = 2;

// A target query with no user and the given mask; every debug word passes the same three flags.
TARGET_SPEC Query(uint32_t mask) { return TARGET_SPEC(nullptr, mask, false, true, false); }

// The point over the unit the cursor aims at: its feet, raised by its elevation and height.
D3DXVECTOR3 CursorPoint(BATTLEUNIT* unit) {
  D3DXVECTOR3 p = unit->GetPosition();
  p.y += unit->GetElevation() + unit->GetSize().y;
  return p;
}

}  // namespace

// Built once on first call as a function-local static, so the reference stays valid.
// CheckDebugWords indexes raise and lower by party slot 0 to 5.
const INPUT_DEBUG_WORDS& InputDebugWords() {
  static const INPUT_DEBUG_WORDS words = {
      "winfight",
      "giveup",
      {"levelupone", "uplvltwo", "upthreelv", "upfourl", "upfivelvls", "upsixlevel"},
      {"leveldnone", "dnlvltwo", "dnthreelv", "dnfourl", "dnfivelvls", "dnsixlevel"},
      "restoreenemys",
      "stockallitems",
      "stockeverygem",
      "firstgems",
      "freemagicswitch",
      "freetechniqueswitch",
      "freeitemswitches",
  };
  return words;
}

INPUTPHASE::INPUTPHASE(BATTLEMAIN* battle, BATTLETURN* turn) : BATTLEPHASE(battle, turn, PHASE_INPUT) {}

// Unlike OnStop, this clears the banner by showing null text, and only while the battle is still
// reachable. The windows are destroyed before the command is deleted.
INPUTPHASE::~INPUTPHASE() {
  ReleaseCursor();
  cursorUnit_ = nullptr;
  ReleaseIcons();
  if (bannerShown_ && GetBattle()) GetBattle()->GetNamePanel().Show(nullptr, 0, 0.0);
  bannerShown_ = false;
  DestroyStack();
  delete command_;
  command_ = nullptr;
}

void INPUTPHASE::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }

void INPUTPHASE::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

// The identity check keeps a command that is passed in again from being deleted. Passing null just
// deletes the held command.
void INPUTPHASE::SetCommand(BTLCMD* command) {
  if (command == command_) return;
  delete command_;
  command_ = command;
}

// Returns 0 when there is no current window, no command, or a command without a user.
int32_t INPUTPHASE::GetWindowUnitId() const {
  if (!GetCurrentWindow() || !command_ || !command_->GetUser()) return 0;
  return command_->GetUser()->GetId();
}

// ---------------------------------------------------------------------------------------
// The turn's preparation

bool INPUTPHASE::OnStart() {
  BATTLEMAIN* battle = GetBattle();
  STATUSPANEL& panel = battle->GetStatusPanel();
  // Party cells 1 to 6 are zeroed, and every status element's icon and highlight is cleared,
  // before the party is redrawn.
  for (int32_t id = 1; id <= kPartyCells; ++id) panel.SetCellValue(id, 0.0f);
  for (int32_t element = 1; element <= kStatusElementCount; ++element) {
    panel.SetEntryIcon(element, 0);
    panel.SetEntryHighlight(element, 0);
  }
  panel.ResetCells();
  panel.RefreshParty(false);
  panel.Show(true);

  BTLGLOBALCONDITIONS& global = battle->GetGlobalConditions();
  // Condition 1 wins: when both conditions are set, only text 50 is shown.
  if (global.IsSet(kGlobalSlotA))
    ShowBanner(kBannerTextA);
  else if (global.IsSet(kGlobalSlotB))
    ShowBanner(kBannerTextB);
  else
    HideBanner();

  BTLCMDMANAGER& manager = battle->GetCommandManager();
  // The manager is stopped and its waiting group emptied, so the turn begins with no queued
  // command.
  manager.SetRunning(false);
  manager.Clear(BTLCMD_GROUP_WAITING);

  const BalancerData& balance = *Balancer();
  for (UNIT_STATUS* status : battle->GetParticipants()) {
    if (!status) continue;
    status->SetGuarding(false);
    status->SetDeferred(false);
    BATTLEUNIT* unit = status->GetBattleUnit();
    if (!unit) continue;
    unit->UpdateCover();
    // A new factor is drawn each turn between the balancer's bounds; ComputeOrder multiplies the
    // unit's speed by it.
    const float factor = RandomBetween(balance[BAL_TURN_ORDER_MIN], balance[BAL_TURN_ORDER_MAX]);
    unit->SetSpeedFactor(factor);
    // The integer draw leaves out its upper bound: elements 1 to 5.
    if (status->GetRecord() && (status->GetRecord()->unitFlags & UNIT_FLAG_RANDOM_ELEMENT)) {
      const int32_t element = RandomBetween(1, 6);
      status->ChangeElement(element);
    }
  }

  // Refresh is false because every unit's info is shown right after.
  ComputeOrder(false);
  for (UNIT_STATUS* status : battle->GetParticipants())
    if (BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr) unit->ShowUnitInfo(true);
  return true;
}

void INPUTPHASE::ComputeOrder(bool refresh) {
  BATTLEMAIN* battle = GetBattle();
  BTLCMDMANAGER& manager = battle->GetCommandManager();
  std::vector<BATTLEUNIT*> units;
  for (UNIT_STATUS* status : battle->GetParticipants()) {
    BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr;
    if (!unit) continue;
    // Worked example: stat 40 with a done action's modifier 25 gives 40 + 10 = 50, and a factor of
    // 1.1 makes it 55.
    float speed = unit->GetStat2();
    // The action of the last turn speeds the unit up or slows it down.
    if (BTLCMD* done = manager.FindByUser(status, BTLCMD_GROUP_DONE, false))
      if (const BtActionHead* action = done->GetAction()) speed += speed * action->speedModifier / 100.0f;
    // The stop is applied before the factor, so a stopped unit stays at 0 unless it can act first.
    if (status->GetStatusBits() & kStatusStopped) speed = 0.0f;
    speed *= unit->GetSpeedFactor();
    // The first condition entry of this kind decides. A gem behind it is spent on each
    // ComputeOrder call that finds it, including the refresh from ResumeAfterScript.
    if (const CONDITION_ENTRY* first = status->FindFirstCondition(kAbilityActsFirst)) {
      if (first->ability) {
        speed += kActsFirstSpeed;
        if (first->gem) status->UseGem(first->GemId(), first->slot, first->group, nullptr);
      }
    }
    unit->SetActionSpeed(speed);
    units.push_back(unit);
  }
  // Sorts fastest first; stable_sort keeps participant order among equal speeds.
  std::stable_sort(units.begin(), units.end(),
                   [](BATTLEUNIT* a, BATTLEUNIT* b) { return a->GetActionSpeed() > b->GetActionSpeed(); });
  // The order index counts every unit from 1, while the active index skips out-of-action units and
  // gives them 0. For example, speeds A 50, B 30 (out), C 20 give orders 1, 2, 3 and active
  // indices 1, 0, 2.
  int32_t order = 0, active = 0;
  for (BATTLEUNIT* unit : units) {
    unit->SetOrderIndex(++order);
    unit->SetActiveOrderIndex(unit->GetStatus() && unit->GetStatus()->IsOutOfAction() ? 0 : ++active);
  }
  // With refresh, only units that already show info are redrawn.
  if (refresh)
    for (BATTLEUNIT* unit : units)
      if (unit->GetUnitInfo()) unit->ShowUnitInfo(true);
}

// ---------------------------------------------------------------------------------------
// The cursor and the icons

void INPUTPHASE::ReleaseCursor() {
  // The icon pointer is only cleared here. The cursor pointer is nulled before Release, so
  // anything reached during Release sees no cursor.
  cursorIcon_ = nullptr;
  if (DRAWSOMETHING3D* c = cursor_) {
    cursor_ = nullptr;
    c->Release();
  }
}

void INPUTPHASE::AimCursor(bool animate) {
  BATTLEUNIT* unit = cursorUnit_ ? cursorUnit_->GetBattleUnit() : nullptr;
  if (!unit || !cursor_) return;
  // anchor_ keeps the target point; OnUpdate compares it with the unit's current point to tell
  // that the unit has moved.
  anchor_ = CursorPoint(unit);
  // The present place, before the running ease is dropped.
  const D3DXVECTOR3 now = cursorCurve_.GetValue();
  // Dropping the running modifiers first means a new aim replaces an ease in progress instead of
  // adding to it.
  cursorCurve_.ClearAll();
  if (!animate) {
    cursorCurve_.SetBase(anchor_);
    cursor_->SetAnchor(anchor_);
    return;
  }
  // Each axis eases by the remaining difference from the current place. For example, now.x 2 and
  // anchor_.x 5 give a modifier of 3, so the value runs from 2 toward 5.
  cursorCurve_.SetBase(now);
  cursorCurve_.AddModifierX(new EASEDVALUE(anchor_.x - now.x, kCursorSpeed));
  cursorCurve_.AddModifierY(new EASEDVALUE(anchor_.y - now.y, kCursorSpeed));
  cursorCurve_.AddModifierZ(new EASEDVALUE(anchor_.z - now.z, kCursorSpeed));
  cursor_->SetAnchor(cursorCurve_.GetValue());
}

bool INPUTPHASE::SetCursorUnit(UNIT_STATUS* unit, bool animate) {
  // A null unit, or one without a battle unit, removes the cursor and returns false.
  if (!unit || !unit->GetBattleUnit()) {
    ReleaseCursor();
    cursorUnit_ = nullptr;
    return false;
  }
  if (!cursor_) {
    ICON* icon = nullptr;
    // The cursor is created once, on the first valid aim, from part 16. If creation fails, no
    // cursor unit is kept.
    cursor_ = ICON::CreateIn3D(GetBattle(), kCursorPart, &icon);
    if (!cursor_) {
      cursorUnit_ = nullptr;
      return false;
    }
    cursorIcon_ = icon;
    cursor_->SetVisible(true);
    if (icon) icon->SetClampToScreen(false);
  }
  // A unit to move from: ease over; the first aim (or a still one) jumps there.
  const bool ease = animate && cursorUnit_ != nullptr;
  // ease must be computed before this overwrite, because it depends on whether a unit was already
  // aimed at.
  cursorUnit_ = unit;
  AimCursor(ease);
  return true;
}

void INPUTPHASE::ReleaseIcons() {
  for (ICON*& icon : icons_) {
    if (icon) icon->Release();
    icon = nullptr;
  }
}

// A move-to-front cache of kInputIconCacheSize icons keyed by part. A hit shifts entries 0 to i-1
// down one and puts the icon first. For example, [A, B, C] asked for C becomes [C, A, B]. Each
// returned icon gets one AddRef for the caller.
ICON* INPUTPHASE::GetIcon(int32_t part) {
  for (int32_t i = 0; i < kInputIconCacheSize; ++i) {
    ICON* icon = icons_[i];
    if (!icon || icon->GetPartId() != part) continue;
    for (int32_t j = i; j > 0; --j) icons_[j] = icons_[j - 1];
    icons_[0] = icon;
    icon->AddRef();
    return icon;
  }
  // On a miss, the last entry is released to make room before everything shifts down.
  if (ICON* last = icons_[kInputIconCacheSize - 1]) last->Release();
  for (int32_t j = kInputIconCacheSize - 1; j > 0; --j) icons_[j] = icons_[j - 1];
  ICON* icon = new ICON(part);
  icon->SetClampToScreen(false);
  icons_[0] = icon;
  icon->AddRef();
  return icon;
}

// ---------------------------------------------------------------------------------------
// The banner

void INPUTPHASE::ShowBanner(int32_t text) {
  NAMEPANEL& panel = GetBattle()->GetNamePanel();
  // A banner that is already shown is hidden before the new text replaces it.
  if (bannerShown_) panel.Hide();
  panel.Show(GetBtText(text), 0, 0.0);
  bannerShown_ = true;
}

void INPUTPHASE::HideBanner() {
  if (bannerShown_) GetBattle()->GetNamePanel().Hide();
  bannerShown_ = false;
}

// ---------------------------------------------------------------------------------------
// The window stack

void INPUTPHASE::DestroySlot(int32_t slot) {
  // The slot and the current alias are both cleared before delete, so neither keeps a dangling
  // pointer.
  COMMANDWINDOW* w = windows_[slot];
  if (!w) return;
  windows_[slot] = nullptr;
  if (windows_[INPUTSLOT_CURRENT] == w) windows_[INPUTSLOT_CURRENT] = nullptr;
  delete w;
}

void INPUTPHASE::DestroyStack() {
  // The current alias is cleared first, then windows are deleted from the target slot down to the
  // unit list.
  windows_[INPUTSLOT_CURRENT] = nullptr;
  for (int32_t slot = INPUTSLOT_TARGET; slot >= INPUTSLOT_UNITLIST; --slot) DestroySlot(slot);
}

void INPUTPHASE::CloseCurrent() {
  if (COMMANDWINDOW* w = windows_[INPUTSLOT_CURRENT]) w->Close();
}

bool INPUTPHASE::OpenSlot(int32_t slot) {
  COMMANDWINDOW* w = windows_[slot];
  // The current slot is set even when the slot is empty (to null). A window that fails to open is
  // deleted, and DestroySlot clears current with it.
  windows_[INPUTSLOT_CURRENT] = w;
  if (!w) return false;
  if (w->Open()) return true;
  DestroySlot(slot);
  return false;
}

COMMANDWINDOW* INPUTPHASE::CreateWindow(int32_t kind) {
  BATTLEMAIN* battle = GetBattle();
  COMMANDWINDOW* w = nullptr;
  // The unit list is the default slot. Magic and technique lists share one slot, and an unknown
  // kind returns null without touching the stack.
  int32_t slot = INPUTSLOT_UNITLIST;
  switch (kind) {
    case CMDWINDOW_UNITLIST: w = new UNITLISTWINDOW(battle, this); break;
    case CMDWINDOW_ACTIONMENU:
      w = new ACTIONMENUWINDOW(battle, this);
      slot = INPUTSLOT_ACTIONMENU;
      break;
    case CMDWINDOW_MAGICLIST:
      w = new MAGICLISTWINDOW(battle, this);
      slot = INPUTSLOT_LIST;
      break;
    case CMDWINDOW_TECHNIQUELIST:
      w = new TECHNIQUELISTWINDOW(battle, this);
      slot = INPUTSLOT_LIST;
      break;
    case CMDWINDOW_TARGET:
      w = new TARGETWINDOW(battle, this);
      slot = INPUTSLOT_TARGET;
      break;
    default: return nullptr;
  }
  // Whatever already occupies the slot is destroyed, along with the current alias if it pointed
  // there.
  DestroySlot(slot);
  windows_[slot] = w;
  return w;
}

void INPUTPHASE::CloseWindows() { DestroyStack(); }

void INPUTPHASE::ResumeAfterScript(int32_t unitId) {
  DestroyStack();
  // Only whether resume_ is nonzero matters to OnUpdate, which treats it as an action-menu result.
  resume_ = unitId;
  ComputeOrder(true);
}

// ---------------------------------------------------------------------------------------
// The update

bool INPUTPHASE::OnUpdate(const FRAMETIME& t) {
  // Once the phase is done, later updates do nothing.
  if (IsDone()) return true;
  BATTLEMAIN* battle = GetBattle();
  // Debug words are checked only on step index 0. A word that decides the battle ends the phase.
  if (t.stepIndex == 0 && CheckDebugWords()) {
    SetDone(true);
    return true;
  }

  // If the unit's point moved, the cursor eases toward it again; then the curve advances and the
  // cursor follows.
  if (cursorUnit_ && cursor_) {
    if (BATTLEUNIT* unit = cursorUnit_->GetBattleUnit()) {
      const D3DXVECTOR3 p = CursorPoint(unit);
      if (p.x != anchor_.x || p.y != anchor_.y || p.z != anchor_.z) AimCursor(true);
    }
    cursorCurve_.Update(t);
    cursor_->SetAnchor(cursorCurve_.GetValue());
  }

  const SCRIPTWATCHER& equip = battle->GetEquipWatcher();
  const SCRIPTWATCHER& formation = battle->GetFormationWatcher();
  // While a script is pending or running, the windows are frozen. resume_ is read only after this
  // wait, so a resume request survives it.
  if (equip.GetPending() || equip.GetRunning() || formation.GetPending() || formation.GetRunning()) return true;

  // The request is taken and cleared at once, so it acts on one update only.
  const int32_t resume = resume_;
  resume_ = 0;
  COMMANDWINDOW* current = windows_[INPUTSLOT_CURRENT];
  if (current || resume) {
    if (!resume && !current->IsFinished()) {
      current->Update();
      return true;
    }
    const int32_t result = resume ? CMDRESULT_ACTIONMENU : current->GetResult();
    switch (result) {
      case CMDRESULT_BACK: {
        // The deepest existing window is destroyed, then the next deepest existing one is
        // reopened. For example, with unit list, action menu and target open, going back from the
        // target reopens the action menu.
        CloseCurrent();
        for (int32_t slot = INPUTSLOT_TARGET; slot >= INPUTSLOT_UNITLIST; --slot)
          if (windows_[slot]) {
            DestroySlot(slot);
            break;
          }
        windows_[INPUTSLOT_CURRENT] = nullptr;
        for (int32_t slot = INPUTSLOT_TARGET; slot >= INPUTSLOT_UNITLIST; --slot)
          if (windows_[slot] && OpenSlot(slot)) return true;
        // Back from the first window: the newest queued command is taken back, so that its
        // unit needs a command again.
        DeleteCommand();
        windows_[INPUTSLOT_CURRENT] = nullptr;
        BTLCMDMANAGER& manager = battle->GetCommandManager();
        if (BTLCMD* newest = manager.GetAt(0, BTLCMD_GROUP_WAITING, true)) manager.RemoveQueued(newest, true);
        break;
      }
      case CMDRESULT_ACTIONMENU:
        CloseCurrent();
        // The unit list is created first when missing, so a later back step has a window to return
        // to. The action menu is always made new.
        if (!windows_[INPUTSLOT_UNITLIST]) CreateWindow(CMDWINDOW_UNITLIST);
        CreateWindow(CMDWINDOW_ACTIONMENU);
        if (OpenSlot(INPUTSLOT_ACTIONMENU)) return true;
        break;
      case CMDRESULT_TARGET:
        CloseCurrent();
        CreateWindow(CMDWINDOW_TARGET);
        if (OpenSlot(INPUTSLOT_TARGET)) return true;
        break;
      case CMDRESULT_MAGICLIST:
      case CMDRESULT_TECHNIQUELIST:
        CloseCurrent();
        CreateWindow(result == CMDRESULT_MAGICLIST ? CMDWINDOW_MAGICLIST : CMDWINDOW_TECHNIQUELIST);
        if (OpenSlot(INPUTSLOT_LIST)) return true;
        break;
      case CMDRESULT_NOLIST:
        CloseCurrent();
        // With no current window, the block at the end starts again from a fresh unit list.
        windows_[INPUTSLOT_CURRENT] = nullptr;
        break;
      case CMDRESULT_COMPLETE:
        // Ownership passes to the manager only when Enqueue accepts the command. After that the
        // stack is gone, and the next update opens a fresh unit list.
        if (command_ && battle->GetCommandManager().Enqueue(command_)) {
          command_ = nullptr;
          CloseCurrent();
          DestroyStack();
          return true;
        }
        break;
      case CMDRESULT_ENDINPUT:
        DeleteCommand();
        CloseCurrent();
        DestroyStack();
        SetDone(true);
        return true;
      default: break;
    }
  }

  // This runs when no window is current. It drops any half-made command and opens a new unit list,
  // and the phase is done if the list will not open.
  if (!windows_[INPUTSLOT_CURRENT]) {
    DeleteCommand();
    DestroyStack();
    CreateWindow(CMDWINDOW_UNITLIST);
    if (!OpenSlot(INPUTSLOT_UNITLIST)) SetDone(true);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Typed debug words

void INPUTPHASE::PlayDebugSound() { GetBattle()->GetSounds().Play(MakePath(PATH_SOUND, kDebugSound), nullptr); }

void INPUTPHASE::RefreshStatusPanel() {
  STATUSPANEL& panel = GetBattle()->GetStatusPanel();
  panel.Show(false);
  panel.RefreshParty(false);
  panel.Show(true);
}

bool INPUTPHASE::CheckDebugWords() {
  const INPUT_DEBUG_WORDS& words = InputDebugWords();
  BATTLEMAIN* battle = GetBattle();
  BTLUNIT_LIST units;

  // Victory is checked first; the defeat word is matched only when victory was not typed.
  const bool victory = MatchTypedKeyword(words.victory);
  if (victory || MatchTypedKeyword(words.defeat)) {
    battle->CollectParticipantsIf(units, Query(victory ? kAllEnemies : kAllPlayers));
    for (UNIT_STATUS* s : units)
      if (s) s->SetHp(0.0f, false);
    PlayDebugSound();
    GetTurn()->JudgeOutcome();
    // True only when JudgeOutcome has left the outcome decided.
    return GetTurn()->GetOutcome() != BATTLE_OUTCOME_UNDECIDED;
  }

  bool levelChanged = false;
  for (int32_t slot = 0; slot < kPartyCells; ++slot) {
    // Raise wins over lower for a slot. Slot index 0 is player unit id 1, only party members
    // change, and several slots can change in one call.
    const bool raise = MatchTypedKeyword(words.raise[slot]);
    if (!raise && !MatchTypedKeyword(words.lower[slot])) continue;
    PLAYER_UNIT* unit = GetPlayerData().GetUnit(slot + 1);
    if (unit && unit->IsPartyMember()) {
      unit->SetLevel(unit->GetLevelInt() + (raise ? 1 : -1), false, false);
      levelChanged = true;
    }
  }
  if (levelChanged) {
    RefreshStatusPanel();
    PlayDebugSound();
    return false;
  }

  if (MatchTypedKeyword(words.restore)) {
    battle->CollectParticipantsIf(units, Query(kAllEnemies));
    for (UNIT_STATUS* s : units) {
      if (!s) continue;
      // Each enemy's maximum vitals are copied and then written back as its current vitals.
      const VITALS max(s->GetMaxVitals());
      s->SetVitals(max.GetData(), false);
    }
    RefreshStatusPanel();
    // Every participant's info is hidden and shown again so the restored values are redrawn.
    for (UNIT_STATUS* s : battle->GetParticipants())
      if (BATTLEUNIT* unit = s ? s->GetBattleUnit() : nullptr) {
        unit->ShowUnitInfo(false);
        unit->ShowUnitInfo(true);
      }
    PlayDebugSound();
    return false;
  }
  if (MatchTypedKeyword(words.items)) {
    // Item ids 1 to 1023 are each set to 99.
    for (int32_t id = 1; id <= kItemLast; ++id) SetItemCount(id, kItemStock, 1);
    PlayDebugSound();
    return false;
  }
  if (MatchTypedKeyword(words.gems)) {
    for (int32_t id = 1; id <= kGemLast; ++id) {
      SetGemCount(id, 0, kGemStock, 1);
      // List 0 is set to 999, while list 1 is raised to at least 1 and a larger count is kept.
      SetGemCount(id, 1, std::max(GetGemCount(id, 1, 1), 1), 1);
    }
    PlayDebugSound();
    return false;
  }
  if (MatchTypedKeyword(words.gemsSecond)) {
    for (int32_t id = 1; id <= kGemSecondLast; ++id) SetGemCount(id, 0, kGemStock, 1);
    PlayDebugSound();
    return false;
  }
  DEBUG_PLAYER_FLAGS& flags = GetDebugPlayerFlags();
  const struct {
    const char* word;
    int index;
  } switches[] = {{words.freeMagic, kFreeMagic}, {words.freeTechniques, kFreeTechniques}, {words.freeItems, kFreeItems}};
  // Only the first matching switch, in the order magic, techniques, items, is toggled per call,
  // flipping between 0 and 1.
  for (const auto& s : switches)
    if (MatchTypedKeyword(s.word)) {
      flags.flags[s.index] = flags.flags[s.index] ? 0 : 1;
      PlayDebugSound();
      return false;
    }
  // Only the victory and defeat words can return true.
  return false;
}

// ---------------------------------------------------------------------------------------

void INPUTPHASE::OnStop(int reason) {
  BATTLEMAIN* battle = GetBattle();
  // A refused stop leaves the panel and the units' info as they are; the rest of the cleanup runs
  // in every case.
  if (reason != SYSTEM_STOP_REFUSED) {
    battle->GetStatusPanel().Show(false);
    for (UNIT_STATUS* status : battle->GetParticipants())
      if (BATTLEUNIT* unit = status ? status->GetBattleUnit() : nullptr) unit->ShowUnitInfo(false);
  }
  DeleteCommand();
  DestroyStack();
  SetCursorUnit(nullptr, false);
  ReleaseIcons();
  HideBanner();
}
