// The battle command's playback: from Begin until the actor has finished acting it out.
#include <algorithm>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd.h"
#include "battle/hit_effect_record.h"
#include "battleview/camera/brightness.h"
#include "battleview/hud/voice_manager.h"
#include "battleview/motions/command_motion.h"
#include "battleview/motions/command_motion_factory.h"
#include "engine/frametime.h"
#include "rules/bt_table.h"
#include "rules/unit_status.h"
#include "scene/view.h"

namespace {

// The two halves of a stage.
constexpr double kStageHalf = 0.5;
constexpr double kStageWhole = 1.0;
// Brightness while a command plays, and how fast it changes.
constexpr float kDimmedBrightness = 0.5f;
constexpr float kFullBrightness = 1.0f;
constexpr double kBrightnessSeconds = 0.5;
// How long the combo counter holds when an unchained command resets it.
constexpr double kComboHold = 1.0;
// Hit effects at the half-way points of the chain and the visual stage, and at the actor when
// the motion is posted (its size is the actor's width plus this).
constexpr int32_t kChainEffect = 8;
constexpr int32_t kVisualStageEffect = 7;
constexpr int32_t kActorEffect = 4;
constexpr float kActorEffectMargin = 1.75f;
// Voice kinds: the chain cry, and 17 + a record id for calling that ally by name.
constexpr int32_t kVoiceChain = 32;
constexpr int32_t kVoiceCallBase = 17;
// The BtText line a counter command shows, and the battle part of the element icons (plus the
// element).
constexpr int32_t kTextCounter = 14;
constexpr int32_t kPartElementBase = 104;
// The action flag (word at byte 8) that puts the action's name on the name panel.
constexpr uint32_t kActionShowName = 0x2;
// Party record ids.
constexpr int32_t kPartyFirst = 1;
constexpr int32_t kPartyLast = 6;
// A move to the action point is made only from farther than this.
constexpr float kMoveMinimum = 0.1f;
// The turn of the camera request asked for by visual flag 0x80 (10 degrees).
constexpr float kCameraTurn = 0.17453294f;

bool IsPartyId(int32_t id) { return id >= kPartyFirst && id <= kPartyLast; }

bool IsQueueIdle(BATTLEUNIT* unit) {
  BTLMOTIONQUEUE& q = unit->GetMotionQueue();
  return !q.GetCurrent() && q.GetWaitingCount() == 0 && q.GetInterruptCount() == 0;
}

}  // namespace

bool CMDSTAGE::Advance(double step, bool* busy) {
  if (active) {
    *busy = true;
    elapsed += step;
    if (elapsed > kStageHalf) {
      active = 0;
      if (!done) {
        done = 1;
        return true;
      }
    }
  } else if (done) {
    elapsed += step;
    if (elapsed < kStageWhole) *busy = true;
  }
  return false;
}

bool BTLCMD::Begin() {
  chainStage_.Reset();
  visualStage_.Reset();
  bool camera = false;
  bool dim = false;
  if (IsChained()) {
    chainStage_.Activate();
    camera = true;
    dim = true;
  } else {
    battle_->GetComboCounter().Reset(kComboHold);
  }
  const BtVisual* visual = m_visual;
  if (visual) {
    if ((visual->visualFlags & BTLCMD_VISUAL_STAGE) && !chainStage_.active) {
      camera = true;
      visualStage_.Activate();
    }
    if (visual->visualFlags & BTLCMD_VISUAL_DIM) dim = true;
  }
  BRIGHTNESS::Create(battle_, dim ? kDimmedBrightness : kFullBrightness, kBrightnessSeconds);
  BATTLEUNIT* actor = ActorUnit();
  if (camera && visual && !(visual->visualFlags & BTLCMD_VISUAL_NO_FIRST_AIM) && actor) {
    const BTLUNITBODY body = actor->GetBody();
    battle_->GetCameraSystem().FocusUnit(&body, 1.0f, true, 0.0f);
  }
  if (actor && state_ == BTLCMD_NOT_BEGUN && visual) {
    state_ = BTLCMD_MOTION;
    return StepMotion(nullptr);
  }
  return false;
}

bool BTLCMD::Step(const FRAMETIME& t) {
  if (state_ == BTLCMD_MOTION) return StepMotion(&t);
  if (state_ == BTLCMD_AFTER_MOTION) return StepAfterMotion(&t);
  return true;
}

bool BTLCMD::StepMotion(const FRAMETIME* t) {
  BATTLEUNIT* a = ActorUnit();
  const BtVisual* visual = m_visual;
  if (!a || !visual) {
    state_ = BTLCMD_FINISHED;
    return false;
  }
  bool result = true;
  std::vector<int32_t> voices;
  COMMANDMOTION* motion = nullptr;

  // Every pass ends with the voices; the stages and the waits skip straight to them.
  do {
    // 1. The stages.
    if (t) {
      bool busy = false;
      const D3DXVECTOR3 at = a->GetPosition();
      const float height = a->GetElevation() + a->GetSize().y * 0.5f;
      if (chainStage_.Advance(t->step, &busy)) {
        voices.push_back(kVoiceChain);
        battle_->SpawnHitEffect(kChainEffect, at, height);
      } else if (visualStage_.Advance(t->step, &busy)) {
        battle_->SpawnHitEffect(kVisualStageEffect, at, height);
      }
      if (busy) break;
    } else if (chainStage_.active || visualStage_.active) {
      break;
    }

    // 2. Every unit stands still.
    bool waiting = false;
    if (m_pool)
      for (UNIT_STATUS* s : *m_pool)
        if (BATTLEUNIT* u = s ? s->GetBattleUnit() : nullptr; u && u->IsActing()) waiting = true;
    for (COMMAND_RESULT* r : m_results)
      if (BATTLEUNIT* u = r && r->unit ? r->unit->GetBattleUnit() : nullptr; u && !IsQueueIdle(u)) waiting = true;
    if (waiting) break;

    // 3. The motion of the visual kind.
    motion = CreateCommandMotion(battle_, this);
    if (!motion) {
      state_ = BTLCMD_FINISHED;
      result = false;
      break;
    }

    // 4. The action's name.
    if (m_action) {
      if (IsCounter()) {
        battle_->GetNamePanel().Show(GetBtText(kTextCounter), 0, 0.0);
        nameShown_ = true;
      } else if (m_action->actionFlags & kActionShowName) {
        battle_->GetNamePanel().Show(m_action->name, kPartElementBase + GetElement(), 0.0);
        nameShown_ = true;
      }
    }

    // 5. The camera requests.
    CAMERAREQUEST actorRequest;
    CAMERAREQUEST targetRequest;
    if (visual->visualFlags & BTLCMD_VISUAL_NO_ACTOR_IN_VIEW) targetRequest.enabled = false;
    if (visual->visualFlags & BTLCMD_VISUAL_ACTOR_CAMERA) {
      const BTLUNITBODY body = a->GetBody();
      battle_->GetCameraSystem().MakeUnitRequest(&actorRequest.fitPoint, &body, 1.0f);
      actorRequest.pending = true;
    }

    // 6. The action point, where the actor acts.
    BTLUNIT_LIST targets;
    SetEffectTarget(targets, RESULT_ROLE_TARGET, HIT_UNTESTED);
    D3DXVECTOR3 point;
    if (a->GetActionPoint(&point, visual->pointFlags, visual->pointDistance, &targets, 0.0f)) {
      // The camera frames the actor as it will stand there.
      const D3DXVECTOR3 saved = a->GetPosition();
      a->SetPosition(point);
      MakeCameraRequest(targetRequest, true);
      a->SetPosition(saved);
      if (GetHorizontalLength(point - a->GetPosition()) > kMoveMinimum) {
        MOTIONDATA* move = a->StartMove(point, true, actorRequest.pending ? actorRequest : targetRequest, 1.0f);
        if (move && !a->GetMotionQueue().Post(move)) move->Release();
      } else {
        a->SetPosition(point);
      }
      // The move carries the target request unless the actor's comes first.
      if (!actorRequest.pending) targetRequest.pending = false;
    } else {
      MakeCameraRequest(targetRequest, true);
    }

    // 7. The motion goes to the actor.
    if (visual->visualFlags & BTLCMD_VISUAL_TURN_CAMERA) {
      if (targetRequest.pending)
        targetRequest.angleOffset += kCameraTurn;
      else if (actorRequest.pending)
        actorRequest.angleOffset += kCameraTurn;
    }
    motion->SetCameraRequestA(actorRequest.pending ? actorRequest : targetRequest);
    if (actorRequest.pending) motion->SetCameraRequestB(targetRequest);
    if (!a->GetMotionQueue().Post(motion)) {
      // The motion is gone with its release; nothing below may touch it.
      motion->Release();
      motion = nullptr;
      state_ = BTLCMD_FINISHED;
      result = false;
      break;
    }
    a->SetActing(true);
    state_ = BTLCMD_AFTER_MOTION;
    if (visual->visualFlags & BTLCMD_VISUAL_ACTOR_EFFECT)
      ShowHitEffect(kActorEffect, a->GetPosition(), a->GetSize().x + kActorEffectMargin, true);
    if (t) result = StepAfterMotion(t);
    // The actor may call the name of an ally its action helps.
    const int32_t actorId = m_user ? m_user->GetId() : 0;
    if (result && calledAllyId_ == 0 && !(visual->visualFlags & BTLCMD_VISUAL_NO_NAME_CALLS) && IsPartyId(actorId)) {
      for (COMMAND_RESULT* r : m_results) {
        if (!r || !r->unit || !r->HasFlag(RESULT_FLAG_RECOVERY)) continue;
        const int32_t id = r->unit->GetId();
        if (IsPartyId(id)) voices.push_back(kVoiceCallBase + id);
      }
    }
  } while (false);

  // 8. The voices.
  if (motion && (visual->motionFlags & kBtlCmdVoiceAtBuild) && motion->PlayActionVoice()) return true;
  if (!voices.empty()) {
    ShuffleWithRandomIndex(voices.data(), (int32_t)voices.size());
    for (int32_t kind : voices) {
      if (!battle_->GetVoiceManager().Play(kind, m_user, nullptr)) continue;
      if (kind >= kVoiceCallBase + kPartyFirst && kind <= kVoiceCallBase + kPartyLast) calledAllyId_ = kind - kVoiceCallBase;
      break;
    }
    return true;
  }
  return result;
}

bool BTLCMD::StepAfterMotion(const FRAMETIME*) {
  BATTLEUNIT* a = ActorUnit();
  if (a && a->IsActing()) return true;
  state_ = BTLCMD_FINISHED;
  if (nameShown_) {
    nameShown_ = false;
    battle_->GetNamePanel().Hide();
  }
  return true;
}

bool BTLCMD::MakeCameraRequest(CAMERAREQUEST& request, bool includeActor) {
  if (m_results.empty()) {
    request.fitPoint.group = FITPOINT_ALL;
    request.pending = true;
    return true;
  }
  std::vector<BTLUNITBODY> bodies;
  const int32_t first = std::max(GetTargetResultsFirst(), 0);
  const int32_t end = std::min(GetTargetResultsEnd(), (int32_t)m_results.size());
  for (int32_t i = first; i < end; ++i) {
    COMMAND_RESULT* r = m_results[(size_t)i];
    if (BATTLEUNIT* u = r && r->unit ? r->unit->GetBattleUnit() : nullptr) bodies.push_back(u->GetBody());
  }
  if (includeActor && request.enabled)
    if (COMMAND_RESULT* r = m_results[0]; BATTLEUNIT* u = r && r->unit ? r->unit->GetBattleUnit() : nullptr)
      bodies.push_back(u->GetBody());
  battle_->GetCameraSystem().MakeListRequest(&request.fitPoint, bodies, 1.0f);
  if (m_visual && (m_visual->visualFlags & BTLCMD_VISUAL_CAP_ZOOM)) request.fitPoint.zoom = std::min(request.fitPoint.zoom, 1.0f);
  request.pending = true;
  return true;
}
