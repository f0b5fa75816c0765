// TARGETWINDOW: the last window of a choice. An action aimed at one unit lists the candidate
// targets (party first, the uncovered before the covered, then by unit id and place); an
// action aimed at a group or at the actor asks for a confirmation with a sentence that names
// the group; with nothing to aim at it shows a single row that goes back. A confirmed choice
// completes the command, with the actor's voice.
#pragma once
#include <cstdint>
#include <string>

#include "battle/command_window.h"

// Modes.
enum : int32_t {
  TARGETMODE_LIST = 0,
  TARGETMODE_CONFIRM = 1,
  TARGETMODE_NOTHING = 2,
  TARGETMODE_NONE = 3,
};

// players before enemies; the uncovered first; the lower unit id; the lower formation x; the
// earlier made.
bool TargetOrder(UNIT_STATUS* a, UNIT_STATUS* b);
// The text's first "%s" replaced by the argument and "%%" by "%"; any other conversion is kept
// as it stands (the texts are data, never a format of their own).
std::string FormatBtSentence(const char* format, const char* argument);

class TARGETWINDOW : public COMMANDWINDOW {
 public:
  TARGETWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase);
  bool Build(bool* flag) override;
  bool OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t index) override;
  bool OnFocus(COMMANDWINDOWROW* row, int32_t index) override;

  int32_t GetMode() const { return mode_; }

 private:
  // The acting unit's voice for the action, or "se001".
  void PlayConfirm();

  int32_t mode_ = TARGETMODE_NONE;
};
