// SYURAMOTION (visual kind 60): a dance around the start point along 21 quarter circles of
// radius 4 in 5.98 s, in which each event strikes only the target nearest to where the dancer
// stands. The path closes: it begins and ends on the start point.
#pragma once
#include <cstdint>

#include "battleview/motions/attack_motion.h"

constexpr double kSyuraDuration = 5.98;
constexpr int32_t kSyuraSegments = 21;
constexpr float kSyuraRadius = 4.0f;

class SYURAMOTION : public STDATTACKMOTION {
 public:
  SYURAMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  bool OnBegin(bool interrupt) override;
  // The steps, then the dancer on the path.
  bool OnUpdate(const FRAMETIME& t) override;
  // The hit counted; the accepted target nearest to the dancer struck (the dancer's own result
  // is not a target of its strikes).
  bool OnEvent(int32_t channel) override;

  // The path's offset from the start after elapsed seconds (clamped to the dance).
  static D3DXVECTOR3 PathOffset(double elapsed);
  double GetElapsed() const { return elapsed_; }
  const D3DXVECTOR3& GetStart() const { return start_; }

 private:
  D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
  double elapsed_ = 0.0;
};
