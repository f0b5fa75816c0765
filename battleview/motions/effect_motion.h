// Effect motions: magic and techniques that show a visual effect (visual kind 30). The actor
// plays the steps of the command's visual record; the first event of the animation hits nobody
// but starts the effect: source points (the user, raised and moved by the record's source
// offset) and target points (each target raised by the record's height factor, or their
// centre) go to the effect dispatcher (CreateEffectById). From then on the hits come from the
// effect, which may report each target it reaches and its end through the motion's listener,
// or, since the effects report nothing, from the record's hit time; the end time takes the
// next step. A motion that ends without any hit hits every accepted target once at its end.
// - BASEEFFECTMOTION holds the mechanics (RequestEffect of the base requests nothing);
// - STDEFFECTMOTION is also the effect request, with the listener at its head.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "battleview/motions/visually_motion.h"
#include "effects/framework/effect_request.h"

class CEffectTask;

// Effect flags of the visual record (in the place of the weapon sprite number).
enum : uint32_t {
  EFFECT_FLAG_CENTRE = 0x1,          // one target point at the centre of the targets
  EFFECT_FLAG_CENTRE_WIDENED = 0x2,  // the same, only for a command widened to every target
  EFFECT_FLAG_REQUEST = 0x4,         // the request's flag
};
// Camera request B is applied at the latest this long after the motion began.
constexpr double kEffectCameraDelay = 1.1;

// A request of one effect from one source to one target, with the places it points at, for the
// special motions that ask for an effect of their own; its listener ignores every notice.
struct SINGLEEFFECTREQUEST {
  EffectRequest request;
  const void* sourceUnit = nullptr;
  D3DXVECTOR3 sourcePoint{0.0f, 0.0f, 0.0f};
  const void* targetUnit = nullptr;
  D3DXVECTOR3 targetPoint{0.0f, 0.0f, 0.0f};
  CEffectTask* effect = nullptr;

  SINGLEEFFECTREQUEST() = default;
  SINGLEEFFECTREQUEST(const SINGLEEFFECTREQUEST&) = delete;
  SINGLEEFFECTREQUEST& operator=(const SINGLEEFFECTREQUEST&) = delete;
  // The effect of the id (flag 0, level 0) from the source to the target (either unit may be
  // null); answers the effect made (kept in effect), or null.
  CEffectTask* Send(uint32_t id, const void* source, const D3DXVECTOR3& from, const void* target,
                    const D3DXVECTOR3& to);
};

// One notification of the effect, queued until the next update.
struct EFFECTNOTICE {
  int32_t kind;
  int32_t targetIndex;
  int32_t parameter;
};

class BASEEFFECTMOTION : public VISUALLYMOTION {
 public:
  BASEEFFECTMOTION(BATTLEMAIN* battle, BTLCMD* command);

  const char* GetClassName() const override;
  // The steps from the first; the scene clock noted.
  bool OnBegin(bool interrupt) override;
  // The effect forgotten and the lists emptied, then the command motion's end.
  void OnEnd(bool replaced, int32_t reason) override;
  // Request A only: B waits for the effect.
  void FlushCameraRequests() override;
  // The first event starts the effect; later events only count.
  bool OnEvent(int32_t channel) override;
  // The clocks, the hit time, the end time and the queued notices; then the steps, and a
  // motion finished without a hit hits every accepted target once.
  bool OnUpdate(const FRAMETIME& t) override;

  // The operations of the effect motion, in slot order.
  virtual void DetachEffect();
  // The source and target points, then RequestEffect.
  virtual bool StartEffect();
  // Sends the request; the base sends none. True while the motion is not finished.
  virtual bool RequestEffect();

  bool IsFirstEventPending() const { return firstEventPending_; }
  bool IsEffectStarted() const { return effectStarted_; }
  bool IsEndStepTaken() const { return endStepTaken_; }
  bool IsHitDelivered() const { return hitDelivered_; }
  double GetOwnTime() const { return ownTime_; }
  const std::vector<COMMAND_RESULT*>& GetSourceResults() const { return sourceResults_; }
  const std::vector<COMMAND_RESULT*>& GetTargetResults() const { return targetResults_; }
  const std::vector<D3DXVECTOR3>& GetSourcePoints() const { return sourcePoints_; }
  const std::vector<D3DXVECTOR3>& GetTargetPoints() const { return targetPoints_; }
  const std::deque<EFFECTNOTICE>& GetNotices() const { return notices_; }

 protected:
  // The notice's target, when accepted: its effects, then its damage or defence.
  void HitNotice(const EFFECTNOTICE& notice);
  void ClearPoints();

  bool firstEventPending_ = true;
  bool effectStarted_ = false;
  bool endStepTaken_ = false;
  bool hitDelivered_ = false;
  double ownTime_ = 0.0;
  double clockAtBegin_ = 0.0;
  std::vector<COMMAND_RESULT*> sourceResults_;
  std::vector<COMMAND_RESULT*> targetResults_;
  std::vector<D3DXVECTOR3> sourcePoints_;
  std::vector<D3DXVECTOR3> targetPoints_;
  std::deque<EFFECTNOTICE> notices_;
};

// The request's second base is the effect request itself: its listener part hears the effect.
class STDEFFECTMOTION : public BASEEFFECTMOTION, public EffectRequest {
 public:
  STDEFFECTMOTION(BATTLEMAIN* battle, BTLCMD* command);

  const char* GetClassName() const override;
  // Forgets the effect; the effect itself plays on.
  void DetachEffect() override;
  // The record's effect id, flag and level with the points; finished when no effect is made.
  bool RequestEffect() override;
  // Kind 0: the target reached (queued; answers whether its result hits); kind 1: the effect
  // is over (finished). Any notice counts as the delivered hit.
  bool Notify(int32_t kind, int32_t targetIndex, int32_t parameter) override;

  CEffectTask* GetEffect() const { return effect_; }
  const EffectRequest& GetRequest() const { return *this; }

 protected:
  CEffectTask* effect_ = nullptr;
  // The units the request points at, parallel to the lists.
  std::vector<const void*> sourceUnitList_;
  std::vector<const void*> targetUnitList_;
};
