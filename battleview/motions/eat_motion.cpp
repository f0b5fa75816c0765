/*
 * Two standing-missile variants that extend the base damage step. EATGROUNDMOTION shifts each hit
 * unit out with kind 1 and makes it stand; a raised unit joins sinking_, and each advancing update
 * lowers it until it reaches the ground. EATPOPUPMOTION hands each hit unit to a THROWNUNIT toward
 * the eater's top and keeps the toss while its Update answers true. A finished toss hides its unit
 * by scaling it to zero. Once anything has popped, the base's finish is held back until every toss
 * is over.
 */
#include "battleview/motions/eat_motion.h"

#include <algorithm>

#include "battle/battle_advance.h"
#include "battle/battle_unit.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"

namespace {

constexpr int32_t kEatShiftOut = 1;
constexpr float kPopSpeed = 200.0f;
constexpr float kPopArc = 6.0f;

BATTLEUNIT* UnitOf(const COMMAND_RESULT* r) { return r && r->unit ? r->unit->GetBattleUnit() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------
// EATGROUNDMOTION

EATGROUNDMOTION::EATGROUNDMOTION(BATTLEMAIN* battle, BTLCMD* command) : STANDINGMISSILEMOTION(battle, command) {}

const char* EATGROUNDMOTION::GetClassName() const { return "EATGROUNDMOTION"; }

bool EATGROUNDMOTION::ApplyDamage(COMMAND_RESULT* result) {
  if (BATTLEUNIT* unit = UnitOf(result)) {
    if (unit->GetElevation() > 0.0f) sinking_.push_back(unit);
    unit->ShiftOut(kEatShiftOut);
    unit->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
  }
  return STANDINGMISSILEMOTION::ApplyDamage(result);
}

bool EATGROUNDMOTION::OnUpdate(const FRAMETIME& t) {
  if (IsBattleAdvance(t)) {
    size_t kept = 0;
    for (BATTLEUNIT* unit : sinking_) {
      // Elevation is clamped at 0. For example, 0.3 at 2 units a second and a step of 1/60 drops
      // to about 0.267.
      const float elevation = std::max(unit->GetElevation() - kEatSinkSpeed * (float)t.step, 0.0f);
      unit->SetElevation(elevation);
      // Compaction in place keeps still-raised units in order, and the resize drops the tail of
      // units that landed.
      if (elevation > 0.0f) sinking_[kept++] = unit;
    }
    sinking_.resize(kept);
  }
  return STANDINGMISSILEMOTION::OnUpdate(t);
}

// ---------------------------------------------------------------------------------------
// EATPOPUPMOTION

EATPOPUPMOTION::EATPOPUPMOTION(BATTLEMAIN* battle, BTLCMD* command) : STANDINGMISSILEMOTION(battle, command) {}

EATPOPUPMOTION::~EATPOPUPMOTION() = default;

const char* EATPOPUPMOTION::GetClassName() const { return "EATPOPUPMOTION"; }

bool EATPOPUPMOTION::ApplyDamage(COMMAND_RESULT* result) {
  if (unit_) {
    D3DXVECTOR3 top = unit_->GetPosition();
    // Ground position plus elevation plus the eater's height gives the top point passed to Throw.
    top.y += unit_->GetElevation() + unit_->GetSize().y;
    auto thrown = std::make_unique<THROWNUNIT>();
    // A toss that Throw rejects is dropped, so it never holds back the finish.
    if (thrown->Throw(result, top, kPopSpeed, kPopArc)) throws_.push_back(std::move(thrown));
  }
  // Set even when no toss was made; from then on OnUpdate applies its own finish rule.
  popping_ = true;
  return STANDINGMISSILEMOTION::ApplyDamage(result);
}

bool EATPOPUPMOTION::OnUpdate(const FRAMETIME& t) {
  // The base update runs first, so its finished_ is current when read below.
  STANDINGMISSILEMOTION::OnUpdate(t);
  if (!IsBattleAdvance(t)) return true;
  size_t kept = 0;
  for (size_t i = 0; i < throws_.size(); ++i) {
    BATTLEUNIT* unit = throws_[i]->GetUnit();
    if (throws_[i]->Update(t)) {
      throws_[kept++] = std::move(throws_[i]);
    } else if (unit) {
      unit->ObjSetScale(D3DXVECTOR2(0.0f, 0.0f));
    }
  }
  throws_.resize(kept);
  // stepsDone_ latches the base's finish, because the popping rule may clear finished_ again. For
  // example, if the base finishes with two tosses in the air, finished_ turns false and becomes
  // true on the update where the last toss lands.
  if (finished_) stepsDone_ = true;
  if (popping_) finished_ = throws_.empty() && stepsDone_;
  return true;
}
