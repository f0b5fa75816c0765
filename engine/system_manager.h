// SYSTEM_MANAGER: a named group of connected systems walked in ascending priority (stable
// among equal priorities). A walk calls each entry at most once, stops at the first system
// that answers false, and survives systems that connect, disconnect, re-prioritise or release
// systems of the same manager while it runs: such a change starts a new sweep in which the
// entries already visited in this walk (stamped with its pass value) are passed over. When
// the pass value wraps, the stamps are cleared so that no old stamp passes for the new value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frametime.h"

class SYSTEM_BASE;

// The walk's pass value. Never 0 once it has moved: it steps from 0xFFFFFFFF to 1 and then
// runs its wrap hook (which does nothing here).
class SYSTEM_PASS_COUNTER {
 public:
  virtual ~SYSTEM_PASS_COUNTER() = default;
  uint32_t Advance();
  uint32_t Get() const { return value_; }
  void SetForTest(uint32_t value) { value_ = value; }

 protected:
  virtual void OnWrap() {}

 private:
  uint32_t value_ = 0;
};

class SYSTEM_MANAGER {
 public:
  explicit SYSTEM_MANAGER(const char* name);
  // AllDisconnect, then everything is freed.
  virtual ~SYSTEM_MANAGER();
  virtual const char* GetClassName() const;

  SYSTEM_MANAGER(const SYSTEM_MANAGER&) = delete;
  SYSTEM_MANAGER& operator=(const SYSTEM_MANAGER&) = delete;

  // Appends an entry (a second connection of the same system makes a second entry).
  bool Connect(SYSTEM_BASE* system, int32_t priority);
  // Removes the system's last entry; false for a null or unconnected system.
  bool Disconnect(SYSTEM_BASE* system);
  // Empties the manager: systems of release policy 1 or 2 are released until their entries
  // go; the others are disconnected and reported in the log as not released by their owners.
  void AllDisconnect(bool unused = false);
  // Changes the priority of the system's first entry; false when not connected.
  bool SetPriority(SYSTEM_BASE* system, int32_t priority);
  bool IsConnected(const SYSTEM_BASE* system) const;
  int32_t Count(const SYSTEM_BASE* system) const;
  int32_t GetPriority(const SYSTEM_BASE* system) const;
  bool IsEmpty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  const char* GetName() const { return name_.c_str(); }

  // The update walk (Update of each system) and the draw walk (Draw of each system).
  bool Update(const FRAMETIME& t);
  bool Draw(int pass, bool flag);

  uint32_t GetPass() const { return pass_.Get(); }
  uint32_t GetChangeCount() const { return changes_; }
  // Tests: start the counters near their wrap.
  void SetCountersForTest(uint32_t pass, uint32_t changes) {
    pass_.SetForTest(pass);
    changes_ = changes;
  }

 private:
  struct Entry {
    SYSTEM_BASE* system;
    int32_t priority;
    uint32_t stamp;
  };

  template <typename Call>
  bool Walk(Call call);
  void SortIfNeeded();
  void StepChanges();
  void EraseEntry(size_t index);

  std::vector<Entry> entries_;
  SYSTEM_PASS_COUNTER pass_;
  uint32_t changes_ = 0;
  std::string name_;
  bool needsSort_ = false;
};
