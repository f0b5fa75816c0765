/*
 * Hides the units a mimic's action hits inside the mimic and later gives them back. OnEvent sends
 * keyframe channel 0 to Swallow and channel 2 to ReleaseSwallowed. depth_ counts the hide rounds a
 * swallow needed, is nonzero only while units are swallowed, and lets Reveal undo exactly that
 * many rounds. The units are recomputed from the command's results at each call rather than
 * stored. MIMICEAT2MOTION replaces the release with arc throws kept in throws_, and holds
 * finished_ back until they land.
 */
#include "battleview/motions/mimic_eat_motion.h"

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"

namespace {

constexpr int32_t kSwallowChannel = 0;
constexpr int32_t kReleaseChannel = 2;
constexpr float kSpitSpeed = 200.0f;
constexpr float kSpitArc = 2.0f;

}  // namespace

// ---------------------------------------------------------------------------------------
// MIMICEATMOTION

MIMICEATMOTION::MIMICEATMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* MIMICEATMOTION::GetClassName() const { return "MIMICEATMOTION"; }

bool MIMICEATMOTION::OnBegin(bool interrupt) {
  if (!STDATTACKMOTION::OnBegin(interrupt)) return false;
  // A new run starts with nothing swallowed, so the first channel-0 event can swallow.
  depth_ = 0;
  return true;
}

void MIMICEATMOTION::OnEnd(bool replaced, int32_t reason) {
  // Any other end reason gives the swallowed units back so none stay hidden in the mimic; with
  // depth_ at 0 the release does nothing.
  if (reason != MOTION_END_RELEASE) ReleaseSwallowed();
  STDATTACKMOTION::OnEnd(replaced, reason);
}

bool MIMICEATMOTION::OnEvent(int32_t channel) {
  if (channel == kSwallowChannel)
    Swallow();
  else if (channel == kReleaseChannel)
    ReleaseSwallowed();
  return STDATTACKMOTION::OnEvent(channel);
}

std::vector<BATTLEUNIT*> MIMICEATMOTION::Swallowed() const {
  std::vector<BATTLEUNIT*> units;
  if (!command_) return units;
  UNIT_STATUS* user = User();
  for (COMMAND_RESULT* r : command_->GetResults()) {
    // Skips null results, results without a unit, the user itself and every result whose hit is
    // not HIT_YES.
    if (!r || !r->unit || r->unit == user || r->hit != HIT_YES) continue;
    if (BATTLEUNIT* u = r->unit->GetBattleUnit()) units.push_back(u);
  }
  return units;
}

bool MIMICEATMOTION::Swallow() {
  // A second swallow while depth_ is 1 or more is refused, so depth_ never adds up two swallows.
  if (depth_ >= 1) return false;
  const std::vector<BATTLEUNIT*> units = Swallowed();
  depth_ = 0;
  // A unit shown by several parties takes several rounds to hide.
  bool shown;
  // Example: if a unit still shows after one hide but not after two, the loop runs twice, depth_
  // ends at 2 and Reveal later shows it twice. With no units the loop runs once and depth_ is 1.
  do {
    for (BATTLEUNIT* u : units) u->ObjSetVisible(false);
    ++depth_;
    shown = false;
    for (BATTLEUNIT* u : units) shown = shown || u->ObjIsVisible();
  } while (shown);
  if (unit_) {
    const D3DXVECTOR3 inside = unit_->GetPosition();
    for (BATTLEUNIT* u : units) u->SetPosition(inside);
  }
  return true;
}

void MIMICEATMOTION::Reveal(const std::vector<BATTLEUNIT*>& units) {
  // The same number of show calls as the swallow made hide rounds.
  for (int32_t i = 0; i < depth_; ++i)
    for (BATTLEUNIT* u : units) u->ObjSetVisible(true);
  depth_ = 0;
}

bool MIMICEATMOTION::ReleaseSwallowed() {
  // With nothing swallowed there is nothing to give back.
  if (depth_ < 1) return false;
  const std::vector<BATTLEUNIT*> units = Swallowed();
  for (BATTLEUNIT* u : units) u->SetPosition(u->GetHomePosition());
  Reveal(units);
  return true;
}

// ---------------------------------------------------------------------------------------
// MIMICEAT2MOTION

MIMICEAT2MOTION::MIMICEAT2MOTION(BATTLEMAIN* battle, BTLCMD* command) : MIMICEATMOTION(battle, command) {}

MIMICEAT2MOTION::~MIMICEAT2MOTION() = default;

const char* MIMICEAT2MOTION::GetClassName() const { return "MIMICEAT2MOTION"; }

void MIMICEAT2MOTION::OnEnd(bool replaced, int32_t reason) {
  // The qualified call gives the units back at once, without throws. The base OnEnd then calls the
  // virtual release, which finds depth_ at 0 and returns false, so nothing is thrown after the
  // end.
  if (reason != MOTION_END_RELEASE) MIMICEATMOTION::ReleaseSwallowed();
  MIMICEATMOTION::OnEnd(replaced, reason);
}

bool MIMICEAT2MOTION::ReleaseSwallowed() {
  if (depth_ < 1) return false;
  std::vector<BATTLEUNIT*> units;
  if (command_) {
    UNIT_STATUS* user = User();
    for (COMMAND_RESULT* r : command_->GetResults()) {
      if (!r || !r->unit || r->unit == user || r->hit != HIT_YES) continue;
      BATTLEUNIT* u = r->unit->GetBattleUnit();
      if (!u) continue;
      units.push_back(u);
      auto thrown = std::make_unique<THROWNUNIT>();
      // A unit whose throw does not start goes home at once and its THROWNUNIT is dropped; a
      // started one is kept until its Update returns false.
      if (thrown->Throw(r, u->GetHomePosition(), kSpitSpeed, kSpitArc))
        throws_.push_back(std::move(thrown));
      else
        u->SetPosition(u->GetHomePosition());
    }
  }
  // Set before Reveal so that OnUpdate from now on ties finished_ to the throws.
  releasing_ = true;
  Reveal(units);
  return true;
}

bool MIMICEAT2MOTION::OnUpdate(const FRAMETIME& t) {
  MIMICEATMOTION::OnUpdate(t);
  // Throws only move while the battle advances.
  if (!IsBattleAdvance(t)) return true;
  size_t kept = 0;
  for (size_t i = 0; i < throws_.size(); ++i)
    if (throws_[i]->Update(t)) throws_[kept++] = std::move(throws_[i]);
  throws_.resize(kept);
  // Latches that the steps have finished, because while releasing finished_ is recomputed below
  // and can go back to false. Example: steps done with two throws still in the air gives
  // stepsDone_ true and finished_ false until both throws have returned false.
  if (finished_) stepsDone_ = true;
  if (releasing_) finished_ = throws_.empty() && stepsDone_;
  return true;
}
