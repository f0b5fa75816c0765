// ACTIONMENUWINDOW: the acting member's actions: attack (with the element of the attack drawn
// for it now), magic, technique, guard, escape, equipment and formation. Attack, guard and
// escape set the command's action and open the target window; magic and technique open their
// lists; equipment and formation start their script and open the menu again when it ends.
#pragma once
#include <cstdint>

#include "battle/command_window.h"

struct BtActionHead;

// Action ids of the menu (also the ids of their texts).
enum : int32_t {
  ACTIONMENU_ATTACK = 0,
  ACTIONMENU_MAGIC = 1,
  ACTIONMENU_TECHNIQUE = 2,
  ACTIONMENU_ITEM = 3,  // never listed
  ACTIONMENU_GUARD = 4,
  ACTIONMENU_ESCAPE = 5,
  ACTIONMENU_EQUIP = 6,
  ACTIONMENU_FORMATION = 7,
};
// The fixed actions of the guard and escape entries.
constexpr int32_t kGuardAction = 80;
constexpr int32_t kEscapeAction = 85;

class ACTIONMENUWINDOW : public COMMANDWINDOW {
 public:
  ACTIONMENUWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase);
  bool Build(bool* flag) override;
  bool OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t index) override;
  bool OnFocus(COMMANDWINDOWROW* row, int32_t index) override;

  const BtActionHead* GetAttack() const { return attack_; }

 private:
  const BtActionHead* attack_ = nullptr;
};
