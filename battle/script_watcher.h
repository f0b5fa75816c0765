// SCRIPTWATCHER: lets a battle menu open a story script screen in the middle of a battle (the
// equipment screen, the formation screen) and brings the battle up to date while and after it
// runs. A command window posts a value (a unit id); the next battle frame fires the watcher,
// which starts its script with variable 9 set to the value, hides the battle's sprite boards,
// tells the input phase and watches the data the script may change; when the battle frames
// again the script has ended, and the watcher refreshes the battle and hands the value back.
//
// States: idle (0, 0) -> posted (v, 0) -> running (0, v) after Fire -> idle after Finish or
// Abort. The battle scene holds one EQUIPWATCHER and one FORMATIONWATCHER.
#pragma once
#include <cstdint>

#include "rules/party_functions.h"

class BATTLEMAIN;
class BATTLEUNIT;

class SCRIPTWATCHER {
 public:
  SCRIPTWATCHER(BATTLEMAIN* battle, const char* script, const char* label);
  virtual ~SCRIPTWATCHER() = default;
  SCRIPTWATCHER(const SCRIPTWATCHER&) = delete;
  SCRIPTWATCHER& operator=(const SCRIPTWATCHER&) = delete;

  // ---- virtual operations, in order
  // Every frame while the script shows; nothing in the base.
  virtual void Poll(double dt);
  // After the frame drawn under the script; nothing in every watcher.
  virtual void PostPoll(double dt);
  virtual void OnScriptBegin();
  virtual void OnScriptEnd();

  // Pending and running values to 0.
  void Reset();
  // Keeps the value for the next frame (a later post replaces it); true.
  bool Post(int32_t value);
  // Starts the script of a pending value; true when it did.
  bool Fire();
  // Ends a running script's watch; the running value (0 when none).
  int32_t Finish();
  // Drops a running watch, giving the sprite boards back.
  void Abort();

  BATTLEMAIN* GetBattle() const { return battle_; }
  const char* GetScript() const { return script_; }
  const char* GetLabel() const { return label_; }
  int32_t GetPending() const { return pending_; }
  int32_t GetRunning() const { return running_; }

 protected:
  // The battle's input phase is current.
  bool IsInputPhase() const;

 private:
  BATTLEMAIN* battle_;
  int32_t pending_ = 0;
  int32_t running_ = 0;
  const char* script_;
  const char* label_;
};

// "util" at "equip": follows the look of the unit whose equipment the screen changes.
class EQUIPWATCHER : public SCRIPTWATCHER {
 public:
  explicit EQUIPWATCHER(BATTLEMAIN* battle);
  void Poll(double dt) override;
  void OnScriptBegin() override;
  void OnScriptEnd() override;

  int32_t GetAppearance() const { return appearance_; }

 private:
  // The battle unit of the participant with the running value as unit id, or null.
  BATTLEUNIT* WatchedUnit() const;
  // Rebuilds the unit's look when its appearance changed.
  void Refresh();

  int32_t appearance_ = -1;
};

// "BtlScript" at "formation": moves the party to the places of a changed deploy grid.
class FORMATIONWATCHER : public SCRIPTWATCHER {
 public:
  explicit FORMATIONWATCHER(BATTLEMAIN* battle);
  void Poll(double dt) override;
  void OnScriptBegin() override;
  void OnScriptEnd() override;

  // The unit the camera turns to once the formation has changed (set by the command windows).
  void SetFocusUnit(int32_t id) { focusUnit_ = id; }
  int32_t GetFocusUnit() const { return focusUnit_; }

  // Answers false when the grid is as it was; otherwise every party unit takes its new place.
  bool Refresh();

 private:
  int32_t grid_[DEPLOY_ROWS][DEPLOY_COLUMNS] = {};
  int32_t focusUnit_ = 0;
};
