// BTLCMDMANAGER: the battle system that plays battle commands one at a time. The input phase
// queues the player's commands; the action phase takes them out, orders them with the other
// units' commands and hands them back one by one; once per fixed step the manager begins the
// front command, steps it while its motion plays, applies it and keeps it in the list of
// commands done this turn, which the chain rules look back on.
//
// The commands sit in three groups, selected by masks: 1 done, 2 current, 4 waiting (7 all).
// The manager owns every command of its groups: clearing a group deletes its commands, and a
// command taken out with TakeCommands passes to the caller. Enumerating a mask forward walks
// the done list front to back, the current command, then the waiting queue front to back;
// reverse walks the same backwards. A member of the battle scene.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "battle/btl_base_system.h"

class BTLCMD;
class UNIT_STATUS;

// Group masks.
enum : uint32_t {
  BTLCMD_GROUP_DONE = 0x1,
  BTLCMD_GROUP_CURRENT = 0x2,
  BTLCMD_GROUP_WAITING = 0x4,
  BTLCMD_GROUP_ALL = 0x7,
};

// The visual flag that holds the camera still while its command plays.
constexpr uint32_t kVisualFlagHoldCamera = 0x20;
// The update priority on "mainSystem": after the units (10000).
constexpr int32_t kBtlCmdManagerPriority = 20000;

class BTLCMDMANAGER : public BTLBASESYSTEM {
 public:
  explicit BTLCMDMANAGER(BATTLEMAIN* battle);
  // Deletes what a manager that was never stopped still holds.
  ~BTLCMDMANAGER() override;

  const char* GetClassName() const override;
  // Empties every group; the running switch goes off.
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // With both advance flags: steps the current command and applies it once it has finished
  // (the brightness returns to 1.0 when nothing waits), else, while running, begins the next
  // waiting one. Always true.
  bool OnUpdate(const FRAMETIME& t) override;

  // While off, queued commands wait (a current one goes on).
  void SetRunning(bool running) { running_ = running; }
  bool IsRunning() const { return running_; }

  // Deletes the commands of the groups of the mask.
  void Clear(uint32_t mask);
  int32_t Count(uint32_t mask) const;
  bool IsEmpty(uint32_t mask) const { return Count(mask) == 0; }
  // The entry at the position of the mask's enumeration; null outside.
  BTLCMD* GetAt(int32_t index, uint32_t mask, bool reverse) const;
  // Appends at the back of the waiting queue; false for null and for a command already queued.
  bool Enqueue(BTLCMD* command);
  // Erases every occurrence from the waiting queue (deleting the command when asked); false
  // only for null.
  bool RemoveQueued(BTLCMD* command, bool deleteCommand);
  // Appends the groups' commands in forward order; with take, the groups let them go without
  // deleting them. True when the vector is not empty afterwards.
  bool TakeCommands(std::vector<BTLCMD*>& out, uint32_t mask, bool take);
  // The first command of the acting unit in that order, or null (also for a null unit).
  BTLCMD* FindByUser(UNIT_STATUS* user, uint32_t mask, bool reverse) const;
  int32_t IndexOfUser(UNIT_STATUS* user, uint32_t mask, bool reverse) const;
  // Adds one per magic command of the groups to the count of its gem id; true.
  bool CountByGem(std::map<int32_t, int32_t>& counts, uint32_t mask) const;

  BTLCMD* GetCurrent() const { return current_; }
  // The camera switch: on, except while the current command's visual record holds the camera.
  bool IsCameraSwitchOn() const;

 private:
  // Calls visit (command) for every entry of the mask in the enumeration order until it
  // answers true; answers the index it stopped at, or -1.
  template <typename Visit>
  int32_t Walk(uint32_t mask, bool reverse, Visit visit) const;

  // Fields, in order.
  std::deque<BTLCMD*> done_;
  std::deque<BTLCMD*> waiting_;
  BTLCMD* current_ = nullptr;
  bool running_ = false;
};

// The running battle's camera switch (on without a battle).
bool IsBattleCameraSwitchOn(BATTLEMAIN* battle);
