/*
 * Builds command motions whose hits come from a visual effect. BASEEFFECTMOTION waits for the
 * first animation event. StartEffect then gathers source points from the user's results and target
 * points from target results, optionally averaged into one centre, and calls RequestEffect.
 * OnUpdate measures battle time since OnBegin to take the next step at the record's end time and
 * to fire the hit event at its hit time. It also drains notices that Notify queued into HitNotice.
 * STDEFFECTMOTION fills its own EffectRequest base from those lists and hands itself to
 * CreateEffectById, while SINGLEEFFECTREQUEST does the same for one source and one target.
 */
#include "battleview/motions/effect_motion.h"

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "rules/command_result.h"
#include "rules/unit_status.h"
#include "rules/visual_records.h"
#include "scene/view.h"

namespace {

BATTLEUNIT* UnitOf(const COMMAND_RESULT* result) {
  return result && result->unit ? result->unit->GetBattleUnit() : nullptr;
}

}  // namespace

// The request points at this struct's own fields; that is why copying is deleted, since a copy
// would still point into the original.
CEffectTask* SINGLEEFFECTREQUEST::Send(uint32_t id, const void* source, const D3DXVECTOR3& from, const void* target,
                                      const D3DXVECTOR3& to) {
  sourceUnit = source;
  sourcePoint = from;
  targetUnit = target;
  targetPoint = to;
  request.id = id;
  request.flag = 0;
  request.level = 0;
  request.sourceCount = 1;
  request.sourceUnits = &sourceUnit;
  request.sourcePositions = &sourcePoint;
  request.targetCount = 1;
  request.targetUnits = &targetUnit;
  request.targetPositions = &targetPoint;
  effect = CreateEffectById(&request);
  return effect;
}

// ---------------------------------------------------------------------------------------
// BASEEFFECTMOTION

BASEEFFECTMOTION::BASEEFFECTMOTION(BATTLEMAIN* battle, BTLCMD* command) : VISUALLYMOTION(battle, command) {}

const char* BASEEFFECTMOTION::GetClassName() const { return "BASEEFFECTMOTION"; }

bool BASEEFFECTMOTION::OnBegin(bool interrupt) {
  if (!VISUALLYMOTION::OnBegin(interrupt)) return false;
  clockAtBegin_ = GetBattle()->GetTotalTime();
  return true;
}

void BASEEFFECTMOTION::ClearPoints() {
  sourceResults_.clear();
  targetResults_.clear();
  sourcePoints_.clear();
  targetPoints_.clear();
}

void BASEEFFECTMOTION::OnEnd(bool replaced, int32_t reason) {
  DetachEffect();
  ClearPoints();
  notices_.clear();
  VISUALLYMOTION::OnEnd(replaced, reason);
}

void BASEEFFECTMOTION::FlushCameraRequests() { FlushCameraRequestA(); }

bool BASEEFFECTMOTION::OnEvent(int32_t) {
  OnEventCount();
  // Only the first event flushes camera request B and starts the effect. Later events only count
  // and answer whether the motion is still running.
  if (firstEventPending_) {
    firstEventPending_ = false;
    FlushCameraRequestB();
    return StartEffect();
  }
  return !IsFinished();
}

void BASEEFFECTMOTION::DetachEffect() {}

bool BASEEFFECTMOTION::StartEffect() {
  DetachEffect();
  notices_.clear();
  ClearPoints();
  const uint32_t flags = visual_->effectWord;
  const bool widened = command_ && command_->IsWidened();
  // Centre mode applies whenever the record asks for it, or only for widened commands. It also
  // widens the target mask to include FURTHER results.
  const bool centre = (flags & EFFECT_FLAG_CENTRE) || ((flags & EFFECT_FLAG_CENTRE_WIDENED) && widened);
  const uint32_t targetMask = centre ? (RESULT_ROLE_TARGET | RESULT_ROLE_FURTHER) : RESULT_ROLE_TARGET;
  // High half: a signed height; low half: a signed distance ahead of the user.
  const uint32_t offset = static_cast<uint32_t>(visual_->motionParameter);
  // For example, a motionParameter of 0xFFF60020 gives a rise of -10 and an ahead of 32.
  const float rise = static_cast<float>(static_cast<int16_t>(offset >> 16));
  const float ahead = static_cast<float>(static_cast<int16_t>(offset & 0xFFFFu));
  if (command_) {
    for (COMMAND_RESULT* result : command_->GetResults()) {
      BATTLEUNIT* unit = UnitOf(result);
      if (!unit) continue;
      const D3DXVECTOR3 position = unit->GetPosition();
      const float elevation = unit->GetElevation();
      const float height = unit->GetSize().y;
      if (result->HasRole(RESULT_ROLE_USER)) {
        D3DXVECTOR3 p = position;
        // The source point sits at half the user's height above its elevation, then is moved by
        // the offset along the user's angle.
        p.y += elevation + 0.5f * height;
        if (rise != 0.0f) p.y += rise;
        if (ahead != 0.0f) p += SphericalToVector(D3DXVECTOR3(unit->ObjGetAngle(), 0.0f, ahead));
        sourcePoints_.push_back(p);
        sourceResults_.push_back(result);
      }
      if (result->HasRole(targetMask)) {
        D3DXVECTOR3 p = position;
        // liftFactor scales the target's height; 0.5 puts the point at mid-body.
        p.y += elevation + height * visual_->liftFactor;
        targetPoints_.push_back(p);
        targetResults_.push_back(result);
      }
    }
  }
  // Targets at x 0 and x 4 become one point at x 2. targetResults_ is not reduced, so it still
  // lists every target.
  if (centre && !targetPoints_.empty()) {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (const D3DXVECTOR3& p : targetPoints_) sum += p;
    sum /= static_cast<float>(targetPoints_.size());
    targetPoints_.assign(1, sum);
  }
  effectStarted_ = true;
  return RequestEffect();
}

bool BASEEFFECTMOTION::RequestEffect() { return !IsFinished(); }

void BASEEFFECTMOTION::HitNotice(const EFFECTNOTICE& notice) {
  // Negative or out-of-range indices, and targets that AcceptTarget rejects, are ignored.
  COMMAND_RESULT* result = notice.targetIndex >= 0 && (size_t)notice.targetIndex < targetResults_.size()
                               ? targetResults_[(size_t)notice.targetIndex]
                               : nullptr;
  if (!result || !AcceptTarget(1, result)) return;
  ShowResultEffects(result);
  // A hit applies damage and a miss goes to ApplyOther. Any other hit value only shows the result
  // effects.
  if (result->hit == HIT_YES)
    ApplyDamage(result);
  else if (result->hit == HIT_MISSED)
    ApplyOther(result);
}

bool BASEEFFECTMOTION::OnUpdate(const FRAMETIME& t) {
  if (IsBattleAdvance(t)) {
    // Elapsed time comes from the battle clock since OnBegin, plus this step. ownTime_ counts only
    // advancing steps and flushes camera B once past 1.1 s.
    double elapsed = GetBattle()->GetTotalTime() - clockAtBegin_;
    ownTime_ += t.step;
    if (ownTime_ > kEffectCameraDelay) FlushCameraRequestB();
    if (effectStarted_) {
      elapsed += t.step;
      // Each threshold fires once, guarded by its flag. For example, with hitTime 0.4 and endTime
      // 1.0, the hit event fires on the first update at or past 0.4 s after begin.
      if (elapsed >= visual_->endTime && !endStepTaken_) {
        endStepTaken_ = true;
        if (!NextStep()) finished_ = true;
      }
      if (elapsed >= visual_->hitTime && !hitDelivered_) {
        hitDelivered_ = true;
        COMMANDMOTION::OnEvent(1);
      }
    }
    if (hitDelivered_) {
      // After the hit is delivered, every update counts a hit and drains the queued notices in
      // arrival order.
      CountHit();
      while (!notices_.empty()) {
        const EFFECTNOTICE notice = notices_.front();
        notices_.pop_front();
        HitNotice(notice);
      }
    }
  }
  VISUALLYMOTION::OnUpdate(t);
  // A motion that finished without any hit still sends the hit event once, then forgets its
  // effect.
  if (IsFinished()) {
    if (!hitDelivered_) {
      hitDelivered_ = true;
      COMMANDMOTION::OnEvent(1);
    }
    DetachEffect();
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// STDEFFECTMOTION

STDEFFECTMOTION::STDEFFECTMOTION(BATTLEMAIN* battle, BTLCMD* command) : BASEEFFECTMOTION(battle, command) {}

const char* STDEFFECTMOTION::GetClassName() const { return "STDEFFECTMOTION"; }

// Only the pointer is dropped here; the effect task is left running.
void STDEFFECTMOTION::DetachEffect() { effect_ = nullptr; }

bool STDEFFECTMOTION::RequestEffect() {
  const uint32_t flags = visual_->effectWord;
  id = static_cast<uint32_t>(visual_->effect);
  // The flag is 1 for a widened command or when EFFECT_FLAG_REQUEST is set, and the level is the
  // high 16 bits. For example, an effect word of 0x00030004 gives flag 1 and level 3.
  flag = ((command_ && command_->IsWidened()) || (flags & EFFECT_FLAG_REQUEST)) ? 1u : 0u;
  level = static_cast<int32_t>(flags >> 16);
  sourceUnitList_.clear();
  // The unit lists are rebuilt from the results so the request's arrays line up with them. Empty
  // lists are passed as null.
  for (COMMAND_RESULT* r : sourceResults_) sourceUnitList_.push_back(r->unit);
  targetUnitList_.clear();
  for (COMMAND_RESULT* r : targetResults_) targetUnitList_.push_back(r->unit);
  sourceCount = static_cast<uint32_t>(sourcePoints_.size());
  sourceUnits = sourceUnitList_.empty() ? nullptr : sourceUnitList_.data();
  sourcePositions = sourcePoints_.empty() ? nullptr : sourcePoints_.data();
  targetCount = static_cast<uint32_t>(targetPoints_.size());
  targetUnits = targetUnitList_.empty() ? nullptr : targetUnitList_.data();
  targetPositions = targetPoints_.empty() ? nullptr : targetPoints_.data();
  effect_ = CreateEffectById(this);
  // Without an effect no notices will arrive; finishing lets OnUpdate send the fallback hit.
  if (!effect_) finished_ = true;
  return !IsFinished();
}

bool STDEFFECTMOTION::Notify(int32_t kind, int32_t targetIndex, int32_t parameter) {
  // Any notice marks the hit as delivered, which skips the fallback at the end. A kind-0 notice
  // with an invalid index is dropped and answers true.
  hitDelivered_ = true;
  if (kind == 0) {
    if (targetIndex < 0 || (size_t)targetIndex >= targetResults_.size()) return true;
    notices_.push_back(EFFECTNOTICE{0, targetIndex, parameter});
    const COMMAND_RESULT* result = targetResults_[(size_t)targetIndex];
    // The notice waits for the next update, and the answer tells the effect whether this target
    // was hit.
    return result && result->hit == HIT_YES;
  }
  if (kind == 1) finished_ = true;
  return true;
}
