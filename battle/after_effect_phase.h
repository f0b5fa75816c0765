// AFTEREFFECTPHASE: phase 5 of the battle turn. It runs after every action phase of an
// undecided battle, and once more (final) when the outcome is decided before the results.
// When it starts it settles everything between turns in one go: the battle-wide conditions
// tick, the users of a turn's chained commands regain MP, every unit's timed conditions tick
// (HP and MP drift, bonus stats), living units regenerate, fallen party members may revive
// through an ability, and every HP and MP change shows as a delayed number pop-up. It is done
// from its construction on; its pop-ups play on their own.
#pragma once
#include <cstdint>

#include "battle/battle_phase.h"

#include <vector>

class BTLCMD;

// The running chain bonus over a turn's commands in the order they were done: each command's
// highest chain count moves it on, and a bonus above 1 rewards the command's user.
struct CHAINBONUS {
  int32_t previous = 0;
  int32_t running = 0;
  int32_t bonus = 0;
  // The bonus after a command with this highest chain count.
  int32_t Next(int32_t chain);
};

class AFTEREFFECTPHASE : public BATTLEPHASE {
 public:
  AFTEREFFECTPHASE(BATTLEMAIN* battle, BATTLETURN* turn, bool final);
  const char* GetClassName() const override { return "AFTEREFFECTPHASE"; }
  // All the work; true.
  bool OnStart() override;
  void OnStop(int) override {}
  void OnActivate() override;
  void OnDeactivate() override;
  // Runs the timer.
  bool OnUpdate(const FRAMETIME& t) override;

  // The after-effect phase that a decided battle passes before its end.
  bool IsFinal() const { return final_; }
  double GetTimer() const { return timer_; }

  // The MP of the turn's chains, over the commands in the order they were done: a user not
  // out of action whose command leaves a bonus above 1 regains max((bonus - 1) x its maximum
  // MP x the balance value, bonus) MP, and its gems grow by the bonus.
  static void GiveChainBonus(const std::vector<BTLCMD*>& done);

 private:
  double timer_ = 0.0;
  bool final_;
};
