// DELAYEDPOPUP: a figure (DELAYEDNUMBERPOPUP) or an icon (DELAYEDICONPOPUP) that rises over a
// unit after a delay, with an optional sound, so that results show in step with the motions.
// BATTLEMAIN::AddPopupA and AddPopupB make them: without a delay they show at once, otherwise
// they wait in the battle's list, which ticks them every fixed step and deletes them once shown.
//
// Every pop-up shown is recorded (unit, figure or icon, value, digit sheet), so that a battle
// can be followed result by result; the record starts anew with every battle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "battleview/hud/popup.h"

class BATTLEMAIN;
class UNIT_STATUS;
struct DIGITSHEET;
struct FRAMETIME;

class DELAYEDPOPUP {
 public:
  DELAYEDPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, double delay, const POPUPTIMING& timing, const char* sound);
  virtual ~DELAYEDPOPUP() = default;
  DELAYEDPOPUP(const DELAYEDPOPUP&) = delete;
  DELAYEDPOPUP& operator=(const DELAYEDPOPUP&) = delete;

  // Shows the pop-up over the unit (when it still has a battle unit) and clears the unit; the
  // pop-up, or null.
  virtual POPUP* Fire() = 0;
  // Counts the delay down by the fixed step; when it has run out, plays the sound and fires.
  // True once the pop-up has been shown (or dropped) and may be deleted.
  bool Tick(const FRAMETIME& t);

  BATTLEMAIN* GetBattle() const { return battle_; }
  UNIT_STATUS* GetUnit() const { return unit_; }
  double GetDelay() const { return delay_; }
  const POPUPTIMING& GetTiming() const { return timing_; }
  const std::string& GetSound() const { return sound_; }

 protected:
  void ClearUnit() { unit_ = nullptr; }

 private:
  BATTLEMAIN* battle_;
  UNIT_STATUS* unit_;
  double delay_;
  POPUPTIMING timing_;
  std::string sound_;
};

// Style kinds of a figure: 0 the first style (healing), 1 the second (damage), any other by
// the value's sign.
enum : int32_t { POPUP_STYLE_FIRST = 0, POPUP_STYLE_SECOND = 1, POPUP_STYLE_BY_SIGN = 2 };

class DELAYEDNUMBERPOPUP : public DELAYEDPOPUP {
 public:
  DELAYEDNUMBERPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, float value, int32_t style, double delay,
                     const POPUPTIMING& timing, const char* sound);
  // A figure of 0 for 0.0, else of max(1, trunc |value|), centred over its bottom edge.
  POPUP* Fire() override;

  float GetValue() const { return value_; }
  int32_t GetStyle() const { return style_; }

 private:
  float value_;
  int32_t style_;
};

class DELAYEDICONPOPUP : public DELAYEDPOPUP {
 public:
  DELAYEDICONPOPUP(BATTLEMAIN* battle, UNIT_STATUS* unit, int32_t part, double delay, const POPUPTIMING& timing,
                   const char* sound);
  POPUP* Fire() override;

  int32_t GetPart() const { return part_; }

 private:
  int32_t part_;
};

// The digit sheet of a figure's style kind and value: kind 0 layout B, kind 1 layout A, any
// other layout A for a negative value and B otherwise.
const DIGITSHEET* PopupDigitSheet(int32_t style, float value);
// The figure shown for a value: 0 for 0.0, else the larger of 1 and trunc |value|.
int32_t PopupFigure(float value);

// One pop-up that was shown.
struct POPUP_SHOWN {
  UNIT_STATUS* unit;
  int32_t part;               // 0 for a figure
  int32_t value;              // the figure shown; 0 for an icon
  const DIGITSHEET* sheet;    // null for an icon
};
const std::vector<POPUP_SHOWN>& GetShownPopups();
void ClearShownPopups();
