// BEGINPHASE: the first phase of a battle. It places the battle camera for the battle map (the
// map record's opening offsets added to the camera, fitted to every unit with the record's
// easing) and fades the picture in from black over the record's fade time; holding Ctrl skips
// the opening.
#pragma once
#include "battle/battle_phase.h"

class PANEL;

// Virtual key of Ctrl, which skips the opening.
constexpr int kOpeningSkipKey = 0x11;
// The fade panel's place in the 2D pass.
constexpr int32_t kBeginFadePriority = -5998;

class BEGINPHASE : public BATTLEPHASE {
 public:
  BEGINPHASE(BATTLEMAIN* battle, BATTLETURN* turn);
  ~BEGINPHASE() override;

  const char* GetClassName() const override;
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnUpdate(const FRAMETIME& t) override;
  bool OnDraw(int pass, bool flag) override;

  double GetFadeTime() const { return fadeTime_; }
  PANEL* GetPanel() const { return panel_; }

 private:
  double fadeTime_ = 0.0;
  PANEL* panel_ = nullptr;
};
