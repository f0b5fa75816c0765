// The mimic's motions: it swallows its targets and gives them back.
// - MIMICEATMOTION (visual kind 53): a keyframe event on channel 0 swallows every target it
//   hits (hidden, moved into the mimic), one on channel 2 releases them (home, shown again);
//   both events then hit as usual. Any end but the last release gives the swallowed back.
// - MIMICEAT2MOTION (64): releasing spits them out: each flies home in an arc, and the motion
//   finishes when the last has landed and its steps are done.
// The swallowed units are the results' units, other than the user, that the action hits.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "battleview/motions/attack_motion.h"
#include "battleview/motions/thrown_unit.h"

class MIMICEATMOTION : public STDATTACKMOTION {
 public:
  MIMICEATMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  bool OnBegin(bool interrupt) override;
  // Gives the swallowed back, unless the motion goes with its last release (reason 1).
  void OnEnd(bool replaced, int32_t reason) override;
  // Channel 0 swallows, channel 2 releases; then the hit.
  bool OnEvent(int32_t channel) override;

  // The operations of the mimic, in slot order. (The second is its "Release", named apart
  // from the system's reference release.)
  // Hides every swallowed unit until none shows, counting the rounds, and moves them into
  // the mimic; false while some are swallowed already.
  virtual bool Swallow();
  // Puts the swallowed home and shows them again as often as they were hidden.
  virtual bool ReleaseSwallowed();

  int32_t GetDepth() const { return depth_; }

 protected:
  // The units that a swallow takes.
  std::vector<BATTLEUNIT*> Swallowed() const;
  // Every swallowed unit shown again depth times; depth 0.
  void Reveal(const std::vector<BATTLEUNIT*>& units);

  int32_t depth_ = 0;
};

class MIMICEAT2MOTION : public MIMICEATMOTION {
 public:
  MIMICEAT2MOTION(BATTLEMAIN* battle, BTLCMD* command);
  ~MIMICEAT2MOTION() override;
  const char* GetClassName() const override;
  // At the end no update is left to fly them: the swallowed go home at once, as the first
  // mimic gives them back (a throw ended unfinished would leave them shrunk to nothing).
  void OnEnd(bool replaced, int32_t reason) override;
  // Each swallowed unit thrown home (speed 200, arc 2), then shown again.
  bool ReleaseSwallowed() override;
  // The steps, then the throws; while releasing, finished once the last has landed and the
  // steps are done.
  bool OnUpdate(const FRAMETIME& t) override;

  size_t GetThrowCount() const { return throws_.size(); }
  bool IsReleasing() const { return releasing_; }

 private:
  std::vector<std::unique_ptr<THROWNUNIT>> throws_;
  bool releasing_ = false;
  bool stepsDone_ = false;
};
