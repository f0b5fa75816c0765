/*
 * Implements the delayed figure and icon pop-ups and a record, local to this file, of every pop-up
 * shown. Tick counts a pop-up's delay down, plays its sound and calls Fire. Each Fire clears the
 * unit before anything else, so Tick reports the pop-up done on the step it fires, whether or not
 * anything could be shown. Fire adds a POPUP_SHOWN to the record only when something was created,
 * and ClearShownPopups empties the record.
 */
#include "battle/delayed_popup.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battleview/hud/draw_something.h"
#include "engine/file.h"
#include "engine/frametime.h"
#include "rules/command.h"
#include "rules/unit_status.h"

namespace {
// How a figure lines up on its anchor: centred across, standing on it.
constexpr int32_t kFigureAlignX = 1;
constexpr int32_t kFigureAlignY = 2;

// Grows by one entry per pop-up actually created and is emptied only by ClearShownPopups; each
// entry keeps the unit pointer as it was when the pop-up fired.
std::vector<POPUP_SHOWN> g_Shown;
}  // namespace

const std::vector<POPUP_SHOWN>& GetShownPopups() { return g_Shown; }
void ClearShownPopups() { g_Shown.clear(); }

const DIGITSHEET* PopupDigitSheet(int32_t style, float value) {
  if (style == POPUP_STYLE_FIRST) return &g_DamageDigitSheetB;
  if (style == POPUP_STYLE_SECOND) return &g_DamageDigitSheetA;
  // Only the by-sign kind looks at the value: with kind 2, -12.5 picks sheet A and 12.5 picks
  // sheet B, while kinds 0 and 1 ignore the sign.
  return value < 0.0f ? &g_DamageDigitSheetA : &g_DamageDigitSheetB;
}

int32_t PopupFigure(float value) {
  if (value == 0.0f) return 0;
  // The max keeps any nonzero value at 1 or more, so 0.4 or -0.4 still shows 1; -0.0 compares
  // equal to 0.0 and shows 0.
  return std::max(1, SaturatingToInt(std::fabs((double)value)));
}

// ---------------------------------------------------------------------------------------

DELAYEDPOPUP::DELAYEDPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, double delay, const POPUPTIMING& timing,
                           const char* sound)
    : battle_(battle), unit_(unit), delay_(delay), timing_(timing), sound_(sound ? sound : "") {}

// A pop-up made without a unit is reported done on its first tick without firing, even if its
// delay has not run out.
bool DELAYEDPOPUP::Tick(const FRAMETIME& t) {
  delay_ -= t.step;
  if (delay_ <= 0.0) {
    if (!sound_.empty() && battle_) battle_->GetSounds().Play(MakePath(PATH_SOUND, sound_.c_str()), nullptr);
    Fire();
  }
  return unit_ == nullptr;
}

DELAYEDNUMBERPOPUP::DELAYEDNUMBERPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, float value, int32_t style,
                                       double delay, const POPUPTIMING& timing, const char* sound)
    : DELAYEDPOPUP(battle, unit, delay, timing, sound), value_(value), style_(style) {}

POPUP* DELAYEDNUMBERPOPUP::Fire() {
  UNIT_STATUS* unit = GetUnit();
  BATTLEUNIT* b = unit ? unit->GetBattleUnit() : nullptr;
  // The unit is cleared before the check below, so a unit with no battle unit is dropped: nothing
  // is shown or recorded, yet Tick still reports it done.
  ClearUnit();
  if (!b) return nullptr;
  const DIGITSHEET* sheet = PopupDigitSheet(style_, value_);
  NUMBER* number = nullptr;
  POPUP* popup = NUMBER::CreatePopup(GetBattle(), sheet, &number, GetTiming());
  if (number) {
    const int32_t figure = PopupFigure(value_);
    number->SetValue(figure);
    number->SetAlignX(kFigureAlignX);
    number->SetAlignY(kFigureAlignY);
    // Recorded when the number was created, even if no pop-up came back to anchor.
    g_Shown.push_back(POPUP_SHOWN{unit, 0, figure, sheet});
  }
  if (popup) {
    const BTLUNITBODY body = b->GetBody();
    popup->SetAnchorUnit(&body);
  }
  return popup;
}

DELAYEDICONPOPUP::DELAYEDICONPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, int32_t part, double delay,
                                   const POPUPTIMING& timing, const char* sound)
    : DELAYEDPOPUP(battle, unit, delay, timing, sound), part_(part) {}

POPUP* DELAYEDICONPOPUP::Fire() {
  UNIT_STATUS* unit = GetUnit();
  BATTLEUNIT* b = unit ? unit->GetBattleUnit() : nullptr;
  ClearUnit();
  if (!b) return nullptr;
  POPUP* popup = ICON::CreatePopup(GetBattle(), part_, nullptr, GetTiming());
  if (!popup) return nullptr;
  const BTLUNITBODY body = b->GetBody();
  popup->SetAnchorUnit(&body);
  // Icons are recorded only after a pop-up was created and anchored; value 0 and a null sheet mark
  // the entry as an icon.
  g_Shown.push_back(POPUP_SHOWN{unit, part_, 0, nullptr});
  return popup;
}
