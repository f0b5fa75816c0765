// COMMAND: objects, set-up, prospects and selection, processing and the per-affect loop.
#include "rules/command.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/random.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/element.h"
#include "rules/record_set.h"
#include "rules/target_spec.h"
#include "rules/unit_status.h"

// Range checks come before the cast, because converting an out-of-range double to int32_t is
// undefined. For example, 3e9 becomes INT32_MAX, -2.7 truncates to -2 and NaN gives 0.
int32_t SaturatingToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

COMMAND::COMMAND(UNIT_LIST* pool, UNIT_STATUS* user) : m_user(user), m_pool(pool) {}

// Through ClearResults, every result still held is deleted here.
COMMAND::~COMMAND() { ClearProspectsSelectionResults(); }

// ---------------------------------------------------------------------------------------
// Clearing

void COMMAND::ClearSelection() {
  m_chosen = nullptr;
  m_widened = false;
  m_battleMark = false;
  m_targets.Clear(false);
}

// Results were allocated by MakeResult, and the vector owns them. The ranges go back to -1,
// meaning no results were built, and clearing the three once-flags re-arms PayCost and Apply.
void COMMAND::DropResults() {
  for (COMMAND_RESULT* r : m_results) delete r;
  m_results.clear();
  m_commandAffects.clear();
  m_targetRange[0] = m_targetRange[1] = -1;
  m_furtherRange[0] = m_furtherRange[1] = -1;
  m_maxChain = 0;
  m_chained = false;
  m_processed = false;
  m_paid = false;
  m_applied = false;
}

void COMMAND::ClearResults() {
  m_further.Clear(false);
  DropResults();
}

void COMMAND::ClearProspectsSelectionResults() {
  m_prospects.Clear(false);
  ClearSelection();
  ClearResults();
}

void COMMAND::ClearAction() {
  m_action = nullptr;
  m_magic = nullptr;
  m_technique = nullptr;
  m_item = nullptr;
  m_visual = nullptr;
  m_affects.clear();
  ClearProspectsSelectionResults();
}

bool COMMAND::ResetResults() {
  ClearResults();
  return true;
}

// ---------------------------------------------------------------------------------------
// The action

int32_t COMMAND::GetElement() const {
  // Without an action, ELEMENT_OWN is passed to the user's resolution.
  const int32_t element = m_action ? m_action->element : ELEMENT_OWN;
  return m_user ? m_user->ResolveElement(element) : element;
}

// ClearAction runs first, so the views, visual and affects of a previous action never outlive it,
// even when this call fails.
bool COMMAND::SetAction(const BtActionHead* action) {
  ClearAction();
  m_action = action;
  if (!action) return false;
  // A record is a magic, technique or item when its own table holds this very record.
  const int32_t id = action->id;
  // Addresses are compared, not just ids. An equipment record that shares its id with a magic
  // therefore gets no magic view.
  if (const BtMagic* m = FindBtMagic(id); m && &m->head == action) m_magic = m;
  if (const BtTechnique* t = FindBtTechnique(id); t && &t->head == action) m_technique = t;
  if (const BtItem* i = FindBtItem(id); i && &i->head == action) m_item = i;
  // A record of another type keeps m_action set but gets no visual or affects, and the call
  // reports false.
  if (action->type != ACTION_TYPE_ACTION) return false;

  // The element is computed after m_action is set, so set expansion uses this action's element as
  // resolved by the user.
  const int32_t element = GetElement();
  std::vector<const BtVisual*> visuals;
  ExpandRecordSet<BtVisual>(visuals, action->visualSet, FindBtVisual, element);
  if (!visuals.empty()) {
    const int32_t n = (int32_t)visuals.size();
    m_visual = visuals[(size_t)RandomIndex(n)];
  }
  m_affects.clear();
  ExpandRecordSet<BtAffect>(m_affects, action->affectSet, FindBtAffect, element);
  // An affect set that expands to nothing makes the action unusable: Process refuses an empty
  // m_affects.
  return !m_affects.empty();
}

// ---------------------------------------------------------------------------------------
// Prospects and selection

bool COMMAND::FilterTargets(UNIT_LIST& candidates) {
  // All of these must hold: inverted, reaction flag 0x10, target mode 1 and not widened.
  if (m_inverted && m_action && (m_action->reactionFlags & REACTION_SINGLE_TARGET) && m_action->targetMode == 1 &&
      !m_widened)
    candidates.Remove(m_user, false);
  return candidates.Size() > 0;
}

bool COMMAND::CollectProspects() {
  m_prospects.Clear(false);
  if (!m_action || !m_pool || !m_user) return false;
  const TARGET_SPEC query(m_user, m_action->targetMask, m_inverted, true, true);
  BTLUNIT_LIST candidates;
  if (!m_pool->CollectIf(query, candidates)) return false;
  if (!FilterTargets(candidates)) return false;
  bool added = false;
  // Add is evaluated before the `||`, so every candidate is still added after the first success.
  // Writing `added || Add(u)` would stop adding after one unit.
  for (UNIT_STATUS* u : candidates) added = m_prospects.Add(u) || added;
  if (!added) return false;
  return m_prospects.Size() > 0;
}

bool COMMAND::Prospect() {
  ClearProspectsSelectionResults();
  return CollectProspects();
}

// A copy of the prospects is handed to the user's choice, so m_prospects is never the list
// ChooseTarget receives.
UNIT_STATUS* COMMAND::ChooseDefaultTarget() {
  if (m_prospects.Size() == 0 || !m_user) return nullptr;
  BTLUNIT_LIST copy;
  for (UNIT_STATUS* u : m_prospects) copy.Add(u);
  return m_user->ChooseTarget(&copy, 0);
}

// A requested unit outside the prospects leaves m_chosen null, and every mode below except none
// then fails.
bool COMMAND::SelectTargets(UNIT_STATUS* requested, bool widening) {
  ClearSelection();
  if (m_prospects.Size() == 0 || !m_action) return false;
  if (requested) {
    if (m_prospects.IndexOf(requested) >= 0) m_chosen = requested;
  } else {
    m_chosen = ChooseDefaultTarget();
  }

  int32_t mode = m_action->targetMode;
  if (m_action->actionFlags & ACTION_FLAG_WIDEN) {
    // With widening asked and mode 1 to 3, status bit 0x400 widens at no cost. Otherwise a magic
    // widens through the user's first widen condition, possibly using up a gem. Without widening
    // asked, or with any other mode, a widen condition still forces mode 4 but leaves m_widened
    // false and spends nothing.
    if (widening && mode >= 1 && mode <= 3) {
      if (m_user->GetStatusBits() & STATUS_BIT_WIDEN) {
        mode = 4;
        m_widened = true;
      } else if (m_magic) {
        if (const CONDITION_ENTRY* e = m_user->FindFirstCondition(CONDITION_WIDEN)) {
          const CONDITION_ENTRY entry = *e;  // UseGem may rebuild the list
          mode = 4;
          m_widened = true;
          if (entry.ability && AbilityUsesUpGem(entry.ability))
            m_user->UseGem(entry.GemId(), entry.slot, entry.group, nullptr);
        }
      }
    } else if (m_user->HasConditionKind(CONDITION_WIDEN)) {
      mode = 4;
    }
  }

  switch (mode) {
    case 0:
      // Mode 0 adds no targets, so success depends only on a chosen target.
      return m_chosen != nullptr;
    case 1:
      // Mode 1 needs an explicit request. A target picked by default, as in Select(nullptr), fails
      // here.
      return requested && m_chosen && m_targets.Add(m_chosen);
    case 2:
    case 3: {
      // Mode 2 takes the uncovered prospects, mode 3 the covered ones.
      if (!m_chosen) return false;
      // The chosen unit need not be in the wanted cover state. If no prospect is, the selection
      // fails.
      const uint32_t wanted = mode == 2 ? 0u : 1u;
      bool added = false;
      for (UNIT_STATUS* u : m_prospects)
        if (u->GetCoverState() == wanted) added = m_targets.Add(u) || added;
      return added;
    }
    case 4:
    case 5: {
      if (!m_chosen) return false;
      bool added = false;
      for (UNIT_STATUS* u : m_prospects) added = m_targets.Add(u) || added;
      return added;
    }
    default:
      return false;
  }
}

// Results are cleared too, so cost and application are re-armed for the next Process.
bool COMMAND::Select(UNIT_STATUS* unit) {
  ClearSelection();
  ClearResults();
  return SelectTargets(unit, false);
}

bool COMMAND::AdjustTarget() {
  // The prospects are collected again because units may have changed. A chosen unit no longer
  // among them is replaced by the default choice before selecting with widening.
  bool ok = m_chosen != nullptr && CollectProspects();
  if (ok) {
    UNIT_STATUS* chosen = m_chosen;
    if (m_prospects.IndexOf(chosen) < 0) chosen = ChooseDefaultTarget();
    ok = SelectTargets(chosen, true);
  }
  if (ok) {
    ResetResults();
    // In this class ResetResults empties m_further, so this move runs only when an override of
    // ResetResults leaves further targets.
    if (m_targets.Size() == 0 && m_further.Size() > 0) {
      for (UNIT_STATUS* u : m_further) m_targets.Add(u);
      m_further.Clear(false);
      if (!m_chosen) {
        ok = false;
      } else if (m_targets.IndexOf(m_chosen) < 0) {
        // The replacement is drawn at random among the moved targets.
        m_chosen = m_targets.GetAt(RandomIndex(m_targets.Size()));
      }
    }
  }
  // Any failure wipes prospects, selection and results, so a failed adjustment leaves no stale
  // targets.
  if (!ok) {
    ClearProspectsSelectionResults();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Targets and results as lists

bool COMMAND::GetTargets(UNIT_LIST& out) {
  out.Clear(false);
  // There are three cases. After processing, only units whose result hit are returned. After a
  // selection, the selected targets are returned, which is empty in mode 0. Otherwise the
  // prospects are returned, collected on demand.
  if (m_processed) {
    for (COMMAND_RESULT* r : m_results)
      if (r && r->hit == HIT_YES) out.Add(r->unit);
    return true;
  }
  if (m_chosen) {
    for (UNIT_STATUS* u : m_targets) out.Add(u);
    return true;
  }
  if (!m_action) return false;
  if (m_prospects.Size() == 0) CollectProspects();
  for (UNIT_STATUS* u : m_prospects) out.Add(u);
  return true;
}

UNIT_LIST& COMMAND::SetEffectTarget(UNIT_LIST& list, uint32_t roleMask, int32_t hit) {
  list.Clear(false);
  for (COMMAND_RESULT* r : m_results)
    if (r && r->HasRole(roleMask) && (hit == 0 || r->hit == hit)) list.Add(r->unit);
  return list;
}

void COMMAND::CollectResults(std::vector<COMMAND_RESULT*>& out, uint32_t roleMask, int32_t hit) const {
  out.clear();
  for (COMMAND_RESULT* r : m_results)
    if (r && r->HasRole(roleMask) && (hit == 0 || r->hit == hit)) out.push_back(r);
}

bool COMMAND::MeetsNextElementCommand(COMMAND* other) {
  // The other command's element must follow this one's. Then one shared unit is enough: if this
  // command targets A and B and the other targets B, the answer is true.
  if (!other || !IsFollowingElement(other->GetElement(), GetElement())) return false;
  BTLUNIT_LIST mine, theirs;
  GetTargets(mine);
  other->GetTargets(theirs);
  if (mine.Size() == 0 || theirs.Size() == 0) return false;
  for (UNIT_STATUS* u : mine)
    if (theirs.IndexOf(u) >= 0) return true;
  return false;
}

bool COMMAND::HasTargetForNextElement(int32_t element) {
  if (!IsCycleElement(element) || !IsFollowingElement(element, GetElement())) return false;
  BTLUNIT_LIST targets;
  GetTargets(targets);
  return targets.Size() > 0;
}

bool COMMAND::TargetsUnitWithNextElement(int32_t element, UNIT_STATUS* unit) {
  if (!unit || !IsCycleElement(element) || !IsFollowingElement(element, GetElement())) return false;
  BTLUNIT_LIST targets;
  GetTargets(targets);
  return targets.IndexOf(unit) >= 0;
}

// ---------------------------------------------------------------------------------------
// Processing

COMMAND_RESULT* COMMAND::MakeResult(UNIT_STATUS* unit, uint32_t role) {
  // The result is owned by m_results from here on and deleted in DropResults.
  return new COMMAND_RESULT(unit, this, role);
}

bool COMMAND::IsCritical(COMMAND_RESULT*) { return false; }

void COMMAND::SetHitFlags(COMMAND_RESULT* result) {
  result->chained = result->HasFlag(RESULT_FLAG_CHAIN);
  // A hit starts the chain at 1 and anything else at 0. ProcesBody may raise it for chain results.
  result->chainCount = result->hit == HIT_YES ? 1 : 0;
}

bool COMMAND::HasStatusBit(UNIT_STATUS* unit, int32_t bit, int32_t) {
  // Bits outside 0 to 31 answer false, because shifting by them would be undefined. The element
  // argument is ignored here.
  if (!unit || bit < 0 || bit > 31) return false;
  return (unit->GetStatusBits() & (1u << bit)) != 0;
}

bool COMMAND::MayAffect(const BtAffect*, COMMAND_RESULT*) { return true; }

bool COMMAND::AdjustAffect(const BtAffect*, COMMAND_RESULT*, float&) { return true; }

bool COMMAND::Process() {
  DropResults();
  if (!m_chosen || !m_user) return false;
  if (m_targets.Size() == 0 && m_further.Size() == 0) return false;
  if (m_affects.empty() || !HasAction() || !CanPayCost()) return false;

  // Result 0 is the user, then the targets, then the further targets. For example, 2 targets and 1
  // further give the order user, t1, t2, f1, with target range {1,3} and further range {3,4}.
  if (COMMAND_RESULT* r = MakeResult(m_user, RESULT_ROLE_USER)) m_results.push_back(r);
  m_targetRange[0] = (int32_t)m_results.size();
  for (UNIT_STATUS* u : m_targets)
    if (COMMAND_RESULT* r = MakeResult(u, RESULT_ROLE_TARGET)) m_results.push_back(r);
  m_targetRange[1] = m_furtherRange[0] = (int32_t)m_results.size();
  for (UNIT_STATUS* u : m_further)
    if (COMMAND_RESULT* r = MakeResult(u, RESULT_ROLE_FURTHER)) m_results.push_back(r);
  m_furtherRange[1] = (int32_t)m_results.size();

  // m_processed is set only after the body succeeds, and the cost is paid right after.
  if (!ProcesBody()) return false;
  m_processed = true;
  return PayCost();
}

bool COMMAND::ProcesBody() {
  m_maxChain = 0;
  m_chained = false;
  bool sharedHit = false;
  int32_t previousHit = HIT_UNTESTED;
  if (!m_user) return false;
  const STAT_BUNDLE& userStats = m_user->GetEffectiveStats();
  const BalancerData& balance = *Balancer();

  // The loop starts at 1 to skip the user's result at index 0.
  for (size_t i = 1; i < m_results.size(); ++i) {
    COMMAND_RESULT* result = m_results[i];
    if (!result) continue;
    // Element and reaction flags are written even on results the role check then skips.
    result->element = GetElement();
    if (m_action && (m_action->reactionFlags & REACTION_CONTACT)) result->SetFlag(RESULT_FLAG_CONTACT);
    if (m_action && (m_action->reactionFlags & REACTION_ELEMENTAL)) result->SetFlag(RESULT_FLAG_ELEMENTAL);
    if (result->HasRole(RESULT_ROLE_USER) || !result->HasRole(RESULT_ROLE_TARGET | RESULT_ROLE_FURTHER)) continue;
    if (!result->unit) continue;
    const STAT_BUNDLE& targetStats = result->unit->GetEffectiveStats();

    for (const BtAffect* affect : m_affects) {
      if (!affect) {
        WriteLog("COMMAND::ProcesBody Error! no affect. action:%d(%s)", m_action ? m_action->id : -1,
                 m_action ? m_action->name : "no action");
        continue;
      }
      // The shared flag is read before HitTest, because HitTest may set it for the next results.
      const bool wasShared = sharedHit;
      const bool firstTest = result->hit == HIT_UNTESTED;
      const int32_t h = HitTest(affect, result, userStats, targetStats, sharedHit, firstTest);
      // An affect that does not apply is skipped whole for this result: no hit flags, no handler,
      // no reactions.
      if (h == HIT_NOT_APPLICABLE) continue;
      if (firstTest) {
        // After an affect of type 11 every result tested for the first time shares the hit of
        // the result tested before it.
        result->hit = wasShared ? previousHit : h;
        previousHit = result->hit;
        if (IsCritical(result))
          result->SetFlag(RESULT_FLAG_CRITICAL);
        else
          result->ClearFlag(RESULT_FLAG_CRITICAL);
      }
      SetHitFlags(result);
      // On a first test the handler gets the stored, possibly shared, hit. Later affects get their
      // own test's outcome.
      ApplyAffect(affect, result, userStats, targetStats, firstTest, firstTest ? result->hit : h);
      if (result->chained) m_chained = true;

      if (result->hit == HIT_YES) {
        if (result->HasFlag(RESULT_FLAG_CHAIN))
          m_maxChain = std::max(result->chainCount, m_maxChain);
        else
          result->chainCount = 1;
        // Only a loss is scaled: HP first, else MP. For example, an HP change of -100 is
        // multiplied by a factor drawn between the balancer's minimum and maximum.
        if (result->HasRole(RESULT_ROLE_FURTHER) && m_action && (m_action->damageFlags & DAMAGE_FLAG_SCALE_FURTHER)) {
          const float lo = balance[BAL_FURTHER_TARGET_MIN], hi = balance[BAL_FURTHER_TARGET_MAX];
          if (result->change[VITAL_HP] < 0.0f)
            result->change[VITAL_HP] *= RandomBetween(lo, hi);
          else if (result->change[VITAL_MP] < 0.0f)
            result->change[VITAL_MP] *= RandomBetween(lo, hi);
        }
        // Reactions run once per hitting affect, not once per result.
        ApplyReactions(result);
      } else {
        // A miss ends the chain of this result.
        result->chainCount = 0;
      }
    }
  }
  // With a user present, the body always succeeds, whatever the affects did.
  return true;
}
