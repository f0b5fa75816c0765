// Stand-in of the battle command (BTLCMD) until the battle commands are built: a COMMAND that
// knows its battle, with the parts of it the command motions read (the visual record, the
// results, the highest chain count, the chosen target, the called ally's record id) and its
// once-per-command result display, which here only counts that it ran. What the real command
// works out by resolving its action, the set-up operations below put in place directly. The
// battle command replaces this header.
#pragma once
#include <cstdint>

#include "rules/command.h"
#include "rules/command_result.h"

class BATTLEMAIN;

class BTLCMD : public COMMAND {
 public:
  BTLCMD(BATTLEMAIN* battle, UNIT_LIST* participants, UNIT_STATUS* user)
      : COMMAND(participants, user), battle_(battle) {}

  BATTLEMAIN* GetBattle() const { return battle_; }
  // Record id (1 to 6) of the ally whose name the actor called; 0 for none.
  int32_t GetCalledAllyId() const { return calledAllyId_; }
  void SetCalledAllyId(int32_t id) { calledAllyId_ = id; }

  // Shows the result pop-ups once per command: true the first time.
  bool ShowResults() {
    ++showResultsCalls_;
    if (resultsShown_) return false;
    resultsShown_ = true;
    return true;
  }
  bool IsResultsShown() const { return resultsShown_; }
  int32_t GetShowResultsCalls() const { return showResultsCalls_; }

  // Set-up in place of resolving an action.
  void SetVisualRecord(const BtVisual* visual) { m_visual = visual; }
  void SetActionRecord(const BtActionHead* action) { m_action = action; }
  void SetChosenTarget(UNIT_STATUS* unit) { m_chosen = unit; }
  void SetMaxChain(int32_t chain) { m_maxChain = chain; }
  // The selection widened to every target.
  void SetWidened(bool on) { m_widened = on; }
  // A result of the unit with the role, hit and flags, appended to the results (owned).
  COMMAND_RESULT* AddResult(UNIT_STATUS* unit, uint32_t role, int32_t hit, uint16_t flags) {
    COMMAND_RESULT* r = new COMMAND_RESULT(unit, this, role);
    r->hit = hit;
    r->flags = flags;
    m_results.push_back(r);
    return r;
  }

 private:
  BATTLEMAIN* battle_;
  int32_t calledAllyId_ = 0;
  bool resultsShown_ = false;
  int32_t showResultsCalls_ = 0;
};
