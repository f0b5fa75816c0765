// NIWASIZUMEMOTION (visual kind 59): the unit runs one circle around the centre of the target
// side in 2 s, and each target is struck by an effect (58) as the runner passes it: one target
// per update, in result order, as the way around reaches its angle. The runner itself, when it
// is among the results, is served when the circle closes, as is any target not yet served.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "battleview/motions/attack_motion.h"
#include "battleview/motions/effect_motion.h"

constexpr uint32_t kNiwasizumeEffect = 58;
constexpr double kNiwasizumeDuration = 2.0;

class NIWASIZUMEMOTION : public STDATTACKMOTION {
 public:
  // A target of the circle.
  struct TARGET {
    UNIT_STATUS* unit;
    float angle;  // the way around at which it is served, radians
    bool served = false;
    SINGLEEFFECTREQUEST effect;
  };

  NIWASIZUMEMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // The centre, the start on its height and the targets' angles.
  bool OnBegin(bool interrupt) override;
  // The steps; then the run around and the effects; at the end the runner back on its start,
  // the rest served and the next step.
  bool OnUpdate(const FRAMETIME& t) override;

  const std::vector<std::unique_ptr<TARGET>>& GetTargets() const { return targets_; }
  const D3DXVECTOR3& GetCentre() const { return centre_; }
  const D3DXVECTOR3& GetStart() const { return start_; }
  double GetElapsed() const { return elapsed_; }

 private:
  void Serve(TARGET& target);

  D3DXVECTOR3 centre_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};  // yaw, pitch, horizontal length
  double elapsed_ = 0.0;
  std::vector<std::unique_ptr<TARGET>> targets_;
};
