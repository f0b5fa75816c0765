// UNITLISTWINDOW: the first command window of a choice: the party members, ordered so that
// the suggested next member chains the element of the newest queued command (or, without one,
// starts the longest chain of elements), each row white when the member needs a command,
// orange when it has one queued and grey when it cannot act; or, when nobody needs a command
// and nothing is queued, a single end entry. It also shows the queue's chain marks on the
// status panel. Choosing a member starts a new battle command for it.
#pragma once
#include <cstdint>
#include <vector>

#include "battle/command_window.h"

class BTLCMDMANAGER;

// One party member of the unit list.
struct INPUTENTRY {
  UNIT_STATUS* status = nullptr;
  // The position of the member's command in the queue, -1 for none, 0x7FFFFFFF when the member
  // cannot act.
  int32_t queuePosition = -1;
  bool canAct = false;
  bool needsCommand = false;
  // The element of the attack the member would make now (needs a command only), else 0.
  int32_t element = 0;
};
constexpr int32_t kInputEntryCannotAct = 0x7FFFFFFF;

// A member that needs a command first (by unit id), then the others by queue position.
bool InputEntryOrder(const INPUTENTRY& a, const INPUTENTRY& b);
// The entries in the order the unit list shows them: sorted by InputEntryOrder, then either
// the chain that follows the newest queued command's element (three entries or more and such
// a command; newestElement 1 to 6), or ordered by the length of the chain each entry starts.
void OrderInputEntries(std::vector<INPUTENTRY>& entries, int32_t newestElement);

class UNITLISTWINDOW : public COMMANDWINDOW {
 public:
  UNITLISTWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase);
  bool Build(bool* flag) override;
  bool OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t index) override;
  bool OnFocus(COMMANDWINDOWROW* row, int32_t index) override;

 private:
  // The chain marks of the queued commands on the status panel.
  void ShowChainMarks(BTLCMDMANAGER& manager);
};
