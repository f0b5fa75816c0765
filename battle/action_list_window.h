// ACTIONLISTWINDOW: a list of the acting member's magic or techniques with icon, name, cost
// (and for magic the gem's stock and name); choosing one sets the command's action and opens
// the target window. MAGICLISTWINDOW and TECHNIQUELISTWINDOW fill the rows.
#pragma once
#include <cstdint>

#include "battle/command_window.h"

struct BtActionHead;

// The minimum width of the two lists.
constexpr int32_t kActionListMinimumWidth = 296;

class ACTIONLISTWINDOW : public COMMANDWINDOW {
 public:
  ACTIONLISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase, int32_t kind);
  bool Build(bool* flag) override;
  bool OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t index) override;
  bool OnFocus(COMMANDWINDOWROW* row, int32_t index) override;

  // The rows of the acting unit; the title and empty text ids may be changed. False: no list.
  virtual bool Populate(UNIT_STATUS* unit, int32_t* titleText, int32_t* emptyText) = 0;
  // The command's action := the record; true when the command takes it.
  virtual bool ApplyChoice(BTLCMD* command, const BtActionHead* record);
};

class MAGICLISTWINDOW : public ACTIONLISTWINDOW {
 public:
  MAGICLISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase);
  bool Populate(UNIT_STATUS* unit, int32_t* titleText, int32_t* emptyText) override;
};

class TECHNIQUELISTWINDOW : public ACTIONLISTWINDOW {
 public:
  TECHNIQUELISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase);
  bool Populate(UNIT_STATUS* unit, int32_t* titleText, int32_t* emptyText) override;
};
