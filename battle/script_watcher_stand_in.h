// Stand-in of the battle's two script watchers (SCRIPTWATCHER: EQUIPWATCHER, FORMATIONWATCHER)
// until they are built: the operations the battle scene calls on them. A watcher keeps the
// value a command window posts but starts no script (Fire answers false) and watches nothing,
// so the battle frame's watcher steps pass through. The watchers' own header replaces this one.
#pragma once
#include <cstdint>

class BATTLEMAIN;

class SCRIPTWATCHER {
 public:
  SCRIPTWATCHER(BATTLEMAIN* battle, const char* script, const char* label)
      : battle_(battle), script_(script), label_(label) {}
  virtual ~SCRIPTWATCHER() = default;
  SCRIPTWATCHER(const SCRIPTWATCHER&) = delete;
  SCRIPTWATCHER& operator=(const SCRIPTWATCHER&) = delete;

  virtual void Poll(double) {}
  virtual void PostPoll(double) {}

  void Reset() { pending_ = running_ = 0; }
  bool Post(int32_t value) {
    pending_ = value;
    return true;
  }
  bool Fire() { return false; }
  int32_t Finish() { return 0; }
  void Abort() { running_ = 0; }

  BATTLEMAIN* GetBattle() const { return battle_; }
  const char* GetScript() const { return script_; }
  const char* GetLabel() const { return label_; }
  int32_t GetPending() const { return pending_; }
  int32_t GetRunning() const { return running_; }

 private:
  BATTLEMAIN* battle_;
  const char* script_;
  const char* label_;
  int32_t pending_ = 0;
  int32_t running_ = 0;
};

class EQUIPWATCHER : public SCRIPTWATCHER {
 public:
  explicit EQUIPWATCHER(BATTLEMAIN* battle) : SCRIPTWATCHER(battle, "util", "equip") {}
};

class FORMATIONWATCHER : public SCRIPTWATCHER {
 public:
  explicit FORMATIONWATCHER(BATTLEMAIN* battle) : SCRIPTWATCHER(battle, "BtlScript", "formation") {}
};
