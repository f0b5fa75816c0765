/*
 * Builds and answers a command's target window. Build first prospects the command's targets and
 * titles the window with the actor and action name. It then chooses one of three modes. In list
 * mode each prospect is a row, sorted by TargetOrder, with its UNIT_STATUS pointer as the row id.
 * In confirm mode a group sentence is shown with confirm and back rows. In nothing mode a single
 * row leads back. Build also aims the camera. OnDecide turns the chosen row into a Select on the
 * command, completes the window, and plays a voice or the decide sound.
 */
#include "battle/target_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/battle_main.h"
#include "battle/action_menu_window.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/input_phase.h"
#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/unit_status.h"

namespace {

constexpr int kSeparatorText = 15;
constexpr int kConfirmText = 10;
constexpr int kBackText = 11;
constexpr int kNoTargetText = 18;
// The sentence of a group target: format a with the text b; 60 is the empty text.
constexpr int kNoText = 60;
constexpr int kSelfFormat = 25;
constexpr int kPartyFormat = 26;
constexpr int kFoesFormat = 27;
constexpr int kBothFormat = 28;
constexpr int kBothText = 24;
// Target kinds: one unit, a line, a row, all, the actor.
constexpr int32_t kTargetOne = 1;
constexpr int32_t kTargetAll = 4;
constexpr int32_t kTargetSelf = 5;
// The ability that widens a single-target action to all.
constexpr int32_t kAbilityWiden = 21;
// Camera groups: all, the party, the enemies.
constexpr int32_t kGroupAll = 1;
constexpr int32_t kGroupParty = 2;
constexpr int32_t kGroupFoes = 3;
// Rows of the confirmation.
constexpr intptr_t kRowConfirm = 1;
constexpr intptr_t kRowBack = -1;
// Voices of the confirmation.
constexpr int32_t kVoiceGuard = 3;
constexpr int32_t kVoiceAction = 2;

// A missing status or battle unit counts as x 0.
float FormationXOf(UNIT_STATUS* s) {
  BATTLEUNIT* u = s ? s->GetBattleUnit() : nullptr;
  return u ? u->FormationX() : 0.0f;
}

}  // namespace

// Each key decides only when the two sides differ. For example, two enemies with id 3, both
// uncovered, at x -1 and x 1 sort with -1 first. The sequence number breaks any remaining tie.
bool TargetOrder(UNIT_STATUS* a, UNIT_STATUS* b) {
  if (a->IsEnemy() != b->IsEnemy()) return !a->IsEnemy();
  if ((a->GetCover() != 0) != (b->GetCover() != 0)) return a->GetCover() == 0;
  if (a->GetId() != b->GetId()) return a->GetId() < b->GetId();
  const float xa = FormationXOf(a), xb = FormationXOf(b);
  if (xa != xb) return xa < xb;
  return a->GetSequence() < b->GetSequence();
}

// For example, "Hit %s (100%%)" with the argument "all" gives "Hit all (100%)". A second "%s" is
// copied as text. A lone trailing '%' is copied because p[1] is the terminator. A null format
// gives an empty string.
std::string FormatBtSentence(const char* format, const char* argument) {
  std::string out;
  bool substituted = false;
  for (const char* p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !substituted) {
      out += argument ? argument : "";
      substituted = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

TARGETWINDOW::TARGETWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase)
    : COMMANDWINDOW(battle, phase, CMDWINDOW_TARGET, kCmdWindowNoMinimum) {}

bool TARGETWINDOW::Build(bool*) {
  BTLCMD* command = GetCommand();
  UNIT_STATUS* unit = GetActingUnit();
  BATTLEMAIN* battle = GetBattle();
  if (!command || !unit || !battle) return false;
  // Resetting the mode means a rebuild starts from none.
  mode_ = TARGETMODE_NONE;
  // Prospect must run before GetProspects is read below.
  command->Prospect();
  const BtActionHead* action = command->GetAction();
  SetTitle(unit->GetName());
  if (action) {
    AppendTitle(GetBtText(kSeparatorText));
    // strnlen bounds the name by its field size, so a name that fills the field without a
    // terminator is still cut there.
    AppendTitle(std::string(action->name, strnlen(action->name, sizeof action->name)));
  }
  BTLCAMERASYSTEM& camera = battle->GetCameraSystem();
  BATTLEUNIT* actingUnit = unit->GetBattleUnit();
  int32_t kind = 0;
  // With no action or no prospects, kind stays 0 and no rows are added, so the window falls
  // through to nothing mode.
  if (!action || command->GetProspects().Size() == 0) {
    camera.FocusGroup(kGroupAll, true, 0.0f);
  } else {
    kind = action->targetMode;
    // Kinds 1 to 3 widen to all. Kind 5 (self) is left as it is.
    if (unit->HasConditionKind(kAbilityWiden) && kind >= 1 && kind <= 3) kind = kTargetAll;
    // Side 1 is the party, 2 the foes, and 3 both.
    const uint32_t sides = action->targetMask & 3u;
    if (kind == kTargetOne) {
      mode_ = TARGETMODE_LIST;
      std::vector<UNIT_STATUS*> targets;
      for (UNIT_STATUS* s : command->GetProspects()) {
        if (!s) continue;
        // Cover is refreshed before the sort so that TargetOrder reads current values.
        if (BATTLEUNIT* u = s->GetBattleUnit()) u->UpdateCover();
        targets.push_back(s);
      }
      std::stable_sort(targets.begin(), targets.end(), TargetOrder);
      for (UNIT_STATUS* s : targets) {
        COMMANDWINDOWROW* row = AddRow();
        row->SetText(0, s->GetName());
        row->Mark(true, true);
        // OnDecide and OnFocus cast this id back to the status.
        row->SetId(reinterpret_cast<intptr_t>(s));
      }
    } else {
      mode_ = TARGETMODE_CONFIRM;
      int format = kNoText, text = kNoText;
      if (kind == kTargetSelf) {
        format = kSelfFormat;
      } else {
        // For example, kind 3 with sides 2 gives format 27 with text 22. When sides is 0 and the
        // kind is not self, the format stays kNoText and no header is set.
        text = kind == 2 ? 21 : kind == 3 ? 22 : kind == 4 ? 23 : kNoText;
        if (sides == 3u) {
          format = kBothFormat;
          text = kBothText;
        } else if (sides == 1u) {
          format = kPartyFormat;
        } else if (sides == 2u) {
          format = kFoesFormat;
        }
      }
      if (format != kNoText) SetHeader(0, FormatBtSentence(GetBtText(format), GetBtText(text)));
      COMMANDWINDOWROW* confirm = AddRow();
      confirm->SetText(0, GetBtText(kConfirmText));
      confirm->Mark(true, true);
      confirm->SetId(kRowConfirm);
      COMMANDWINDOWROW* back = AddRow();
      back->SetText(0, GetBtText(kBackText));
      back->Mark(true, true);
      back->SetId(kRowBack);
    }
    if (kind == kTargetSelf) {
      if (actingUnit) {
        const BTLUNITBODY body = actingUnit->GetBody();
        camera.FocusUnit(&body, 1.0f, true, 0.0f);
      }
    } else {
      // Sides 0 or 3 frame the whole field.
      camera.FocusGroup(sides == 1u ? kGroupParty : sides == 2u ? kGroupFoes : kGroupAll, true, 0.0f);
    }
  }
  battle->GetFormationWatcher().SetFocusUnit(0);
  // Rows stay empty only when the action branch added none. Confirm mode always adds two rows.
  if (GetRows().empty()) {
    mode_ = TARGETMODE_NOTHING;
    COMMANDWINDOWROW* row = AddRow();
    row->SetText(0, GetBtText(kNoTargetText));
    row->Mark(true, true);
    row->SetId(0);
  }
  // The cursor rests on the actor only for self-targeted actions.
  if (GetPhase()) GetPhase()->SetCursorUnit(kind == kTargetSelf ? unit : nullptr, true);
  return true;
}

bool TARGETWINDOW::OnDecide(COMMANDWINDOWROW* row, bool, int32_t) {
  BTLCMD* command = GetCommand();
  if (!command || !row) return OnCancel();
  switch (mode_) {
    case TARGETMODE_LIST:
      if (row->GetId() == 0) return OnCancel();
      // If Select fails, the window stays open.
      if (!command->Select(reinterpret_cast<UNIT_STATUS*>(row->GetId()))) return false;
      break;
    case TARGETMODE_CONFIRM:
      if (row->GetId() == kRowBack) return OnCancel();
      // Select with null chooses the whole group.
      if (row->GetId() != kRowConfirm || !command->Select(nullptr)) return false;
      break;
    case TARGETMODE_NOTHING: return OnCancel();
    default: return false;
  }
  Finish(CMDRESULT_COMPLETE);
  PlayConfirm();
  return true;
}

bool TARGETWINDOW::OnFocus(COMMANDWINDOWROW* row, int32_t index) {
  if (mode_ == TARGETMODE_LIST && GetPhase())
    GetPhase()->SetCursorUnit(row ? reinterpret_cast<UNIT_STATUS*>(row->GetId()) : nullptr, true);
  return COMMANDWINDOW::OnFocus(row, index);
}

void TARGETWINDOW::PlayConfirm() {
  BTLCMD* command = GetCommand();
  const BtActionHead* action = command ? command->GetAction() : nullptr;
  bool voiced = false;
  if (action && GetBattle()) {
    VOICEMANAGER& voices = GetBattle()->GetVoiceManager();
    UNIT_STATUS* unit = command->GetUser();
    if (action->id == kGuardAction) {
      // The guard action tries its own voice first and falls back to the action voice. Escape
      // plays no voice, so it gets the decide sound.
      voiced = voices.Play(kVoiceGuard, unit, nullptr) || voices.Play(kVoiceAction, unit, nullptr);
    } else if (action->id != kEscapeAction) {
      voiced = voices.Play(kVoiceAction, unit, nullptr);
    }
  }
  if (!voiced) PlayDecide();
}
