// A battle command filled in by hand: what the real command works out by resolving its action
// (the action and its magic view, the visual record, the chosen target and the targets, the
// results with their ranges, the chain) the set-up calls below put in place directly, so that
// the motions, the playback and the application of a command can be tested on their own.
// Header-only.
#pragma once
#include <cstdint>

#include "battle/btl_cmd.h"

namespace battletest {

class TestCommand : public BTLCMD {
 public:
  using BTLCMD::BTLCMD;

  void SetVisualRecord(const BtVisual* visual) { m_visual = visual; }
  void SetActionRecord(const BtActionHead* action) { m_action = action; }
  void SetMagicRecord(const BtMagic* magic) {
    m_magic = magic;
    m_action = magic ? &magic->head : m_action;
  }
  void SetChosenTarget(UNIT_STATUS* unit) { m_chosen = unit; }
  void AddTarget(UNIT_STATUS* unit) { m_targets.Add(unit); }
  void SetMaxChain(int32_t chain) { m_maxChain = chain; }
  void SetChained(bool on) { m_chained = on; }
  // The selection widened to every target.
  void SetWidened(bool on) { m_widened = on; }
  void SetCalledAllyId(int32_t id) { calledAllyId_ = id; }
  void AddCommandAffect(const BtAffect* affect) { m_commandAffects.push_back(affect); }

  // A result of the unit with the role, hit and flags, appended to the results (owned). The
  // first result stands for the acting unit; results of role 2 extend the targets' range.
  BTLCMD_RESULT* AddResult(UNIT_STATUS* unit, uint32_t role, int32_t hit, uint16_t flags) {
    BTLCMD_RESULT* r = new BTLCMD_RESULT(unit, this, role);
    r->hit = hit;
    r->flags = flags;
    m_results.push_back(r);
    const int32_t index = (int32_t)m_results.size() - 1;
    if (role & RESULT_ROLE_TARGET) {
      if (m_targetRange[0] < 0) m_targetRange[0] = index;
      m_targetRange[1] = index + 1;
    }
    return r;
  }
};

}  // namespace battletest
