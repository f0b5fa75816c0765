// ACTIONPHASE: phase 4 of the battle turn. It gathers the turn's commands (the player's
// commands queued by the input phase, an empty command for every other unit able to act, and
// the scripted extra command of record 35), orders them by the order value of their actions,
// and hands them to the command manager one at a time: whenever the manager is idle it takes
// the next command, lets it wait for a partner or choose an action when it has none, resolves
// it, adds the counter commands its results provoke and queues it. It ends when the battle is
// decided, or when no command is left and every unit stands still.
#pragma once
#include <cstdint>

#include "battle/battle_phase.h"
#include "battle/btl_cmd.h"

class ACTIONPHASE : public BATTLEPHASE {
 public:
  ACTIONPHASE(BATTLEMAIN* battle, BATTLETURN* turn);
  // Deletes the commands that never acted.
  ~ACTIONPHASE() override;
  const char* GetClassName() const override { return "ACTIONPHASE"; }
  // Holds the manager, prepares the commands, lets the manager run; true.
  bool OnStart() override;
  // Deletes the commands that never acted, empties the manager's queue and holds it.
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnUpdate(const FRAMETIME& t) override;

  // The turn's commands in acting order: true (a turn without commands shows a message and
  // ends the phase).
  bool Prepare();
  // An empty command for the unit, placed by its action rank; false without a battle unit or
  // when the unit already has a command.
  bool AddIdleCommand(BTLCMD_VECTOR& vector, UNIT_STATUS* unit);
  // The extra command of record 35 on every third turn while it stands alone.
  bool AddSpecialCommands(BTLCMD_VECTOR& vector);
  // Stable sort by ascending order value; false for an empty vector.
  bool SortCommands(BTLCMD_VECTOR& vector);
  // The order value of a command's action (0 without one).
  static int32_t OrderValue(const BTLCMD* command);

  // The back acts next.
  const BTLCMD_VECTOR& GetCommands() const { return commands_; }

 private:
  void DeleteCommands();
  // Queues the next command that may act; false when none could be queued.
  bool QueueNext();
  void AddCounters(BTLCMD* command);
  // Any participant still acting or moving (units shifted out of the scene do not count).
  bool AnyUnitBusy() const;

  BTLCMD_VECTOR commands_;
};
