/*
 * Runs the unit once around the centre of the target side. OnBegin fixes the centre, a start point
 * at the centre's height, and the start's spherical offset from the centre. It also gives each
 * target or further result a TARGET whose angle is the way around from the start to that unit.
 * OnUpdate turns the runner by elapsed over duration of a full turn and serves passed targets. At
 * the end it puts the runner back on its start, serves every remaining target and lets NextStep
 * decide whether to finish. elapsed_ of zero means no circle is running.
 */
#include "battleview/motions/niwasizume_motion.h"

#include <cfloat>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "engine/math_util.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"
#include "scene/view.h"

namespace {

// The runner's own angle: reached only when the circle closes.
constexpr float kRunnerAngle = 2.0f * kTwoPi;

}  // namespace

NIWASIZUMEMOTION::NIWASIZUMEMOTION(BATTLEMAIN* battle, BTLCMD* command) : STDATTACKMOTION(battle, command) {}

const char* NIWASIZUMEMOTION::GetClassName() const { return "NIWASIZUMEMOTION"; }

bool NIWASIZUMEMOTION::OnBegin(bool interrupt) {
  if (!STDATTACKMOTION::OnBegin(interrupt)) return false;
  UNIT_STATUS* chosen = command_ ? command_->GetChosenTarget() : nullptr;
  UNIT_STATUS* side = chosen ? chosen : User();
  // The side comes from the chosen target, else from the user, else it is side 1.
  centre_ = GetBattle()->GetCameraSystem().GetSideCentre(side ? side->GetSide() : 1);
  start_ = unit_->GetPosition();
  start_.y = centre_.y;
  offset_ = VectorToSpherical(start_ - centre_);
  // The smallest positive float: the run is on.
  elapsed_ = FLT_MIN;
  targets_.clear();
  if (command_)
    for (COMMAND_RESULT* r : command_->GetResults()) {
      if (!r || !r->HasRole(RESULT_ROLE_TARGET | RESULT_ROLE_FURTHER) || !r->unit) continue;
      BATTLEUNIT* u = r->unit->GetBattleUnit();
      if (!u) continue;
      auto target = std::make_unique<TARGET>();
      target->unit = r->unit;
      // Angles are taken from the start's yaw and wrapped into [0, 2π), so a unit half way round
      // gets about π. The runner's 4π is above any angle the circle reaches, so it waits for the
      // end pass.
      target->angle =
          u == unit_ ? kRunnerAngle : WrapFloat(GetYaw(u->GetPosition() - centre_) - offset_.x, 0.0f, kTwoPi);
      targets_.push_back(std::move(target));
    }
  return true;
}

void NIWASIZUMEMOTION::Serve(TARGET& target) {
  target.served = true;
  BATTLEUNIT* u = target.unit->GetBattleUnit();
  const D3DXVECTOR3 to = u ? u->GetPosition() : centre_;
  target.effect.Send(kNiwasizumeEffect, User(), unit_->GetPosition(), target.unit, to);
}

bool NIWASIZUMEMOTION::OnUpdate(const FRAMETIME& t) {
  STDATTACKMOTION::OnUpdate(t);
  // FLT_MIN from OnBegin makes elapsed nonzero without adding real time, and the end of the circle
  // sets it back to zero.
  if (!IsBattleAdvance(t) || !unit_ || elapsed_ == 0.0) return true;
  elapsed_ += t.step;
  if (elapsed_ >= kNiwasizumeDuration) {
    unit_->SetPosition(start_);
    elapsed_ = 0.0;
    for (auto& target : targets_)
      if (!target->served) Serve(*target);
    if (!NextStep()) finished_ = true;
    return true;
  }
  // The angle grows from 0 to 2π over the 2 s. For example, 0.5 s gives π/2 beyond the start
  // offset.
  const float a = (float)(elapsed_ / kNiwasizumeDuration) * kTwoPi;
  unit_->SetPosition(centre_ + SphericalToVector(D3DXVECTOR3(offset_.x + a, offset_.y, offset_.z)));
  for (auto& target : targets_)
    if (!target->served && target->angle <= a) {
      Serve(*target);
      // Serving at most one target per update spreads the effects out, even when several angles
      // were passed in one step.
      break;
    }
  return true;
}
