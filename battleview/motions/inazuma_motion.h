// INAZUMAMOTION (visual kind 57): the unit leaps at its chosen target in an arc and calls the
// lightning (effect 57) where it lands; the landing ends the step it leapt in. SANGEMOTION (58)
// leaps the same way, and only its channel-0 events reach the further targets.
#pragma once
#include <cstdint>

#include "battleview/motions/attack_motion.h"
#include "battleview/motions/effect_motion.h"
#include "engine/value_curve.h"

constexpr uint32_t kInazumaEffect = 57;

class INAZUMAMOTION : public STDATTACKMOTION {
 public:
  INAZUMAMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // The leap from where the unit stands to its action point at the chosen target, at the
  // record's speed (per 300) and arc height.
  bool OnBegin(bool interrupt) override;
  // The steps; then the leap, the landing with its effect and the end of the leap's step.
  bool OnUpdate(const FRAMETIME& t) override;

  bool IsFlying() const { return flying_ != 0; }
  const D3DXVECTOR3& GetStart() const { return start_; }
  const D3DXVECTOR3& GetTarget() const { return target_; }
  double GetDuration() const { return duration_; }
  const SINGLEEFFECTREQUEST& GetLightning() const { return lightning_; }
  bool IsEffectRequested() const { return effectRequested_; }

 private:
  VALUE_CURVE3 path_;
  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 target_{0.0f, 0.0f, 0.0f};
  double duration_ = 0.0;
  int32_t flying_ = 0;
  int32_t jumpStep_ = -1;
  bool landedStepTaken_ = false;
  bool effectRequested_ = false;
  SINGLEEFFECTREQUEST lightning_;
};

class SANGEMOTION : public INAZUMAMOTION {
 public:
  SANGEMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // Further targets only on channel 0.
  bool AcceptTarget(int32_t channel, COMMAND_RESULT* result) override;
};
