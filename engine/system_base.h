// SYSTEM_BASE: the base of every updatable or drawable game object. A system is started and
// stopped, is active while its activation count is positive, and while active connects itself
// to SYSTEM_MANAGERs (normally from OnActivate / OnDeactivate) that call its Update once per
// fixed step and its Draw once per draw pass. Every hook has a harmless default.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frametime.h"
#include "engine/refcount.h"

class SYSTEM_MANAGER;

// Release policies (GetReleasePolicy): the owner releases the system itself, or the manager's
// AllDisconnect may release it.
enum {
  SYSTEM_RELEASE_BY_OWNER = 0,
  SYSTEM_RELEASE_BY_MANAGER = 1,
  SYSTEM_RELEASE_BY_MANAGER2 = 2,
};

// Stop reasons (DoStop, OnStop).
enum {
  SYSTEM_STOP_CALLER = 0,
  SYSTEM_STOP_RELEASE = 1,
  SYSTEM_STOP_REFUSED = 2,
};

// Draw passes 0 to 3, each with a flag, have their own once-only first draw.
constexpr int kSystemDrawPasses = 4;

class SYSTEM_BASE : public REFCOUNT_BASE {
 public:
  SYSTEM_BASE() = default;
  // Stops with reason 1 (only the base hooks run at this point), deactivates and disconnects
  // from every manager.
  ~SYSTEM_BASE() override;

  // The virtual operations, in slot order after the destructor, Release and ReleaseHold.
  int32_t Release() override;
  virtual const char* GetClassName() const;
  virtual int32_t GetReleasePolicy() const;
  virtual bool Start();
  virtual bool Stop();
  virtual bool Update(const FRAMETIME& t);
  virtual bool Draw(int pass, bool flag);
  virtual bool DoStart();
  virtual void DoStop(int reason);
  virtual bool OnStart();
  virtual void OnStop(int reason);
  virtual void OnActivate();
  virtual void OnDeactivate();
  virtual bool OnFirstUpdate(const FRAMETIME& t);
  virtual bool OnUpdate(const FRAMETIME& t);
  virtual bool OnFirstDraw(int pass, bool flag);
  virtual bool OnDraw(int pass, bool flag);
  virtual void SetName(const char* name);

  int32_t IncActivation();
  int32_t DecActivation();

  // Forwarding over one manager; false or 0 for a null manager.
  bool ConnectTo(SYSTEM_MANAGER* manager, int32_t priority);
  bool DisconnectFrom(SYSTEM_MANAGER* manager);
  bool IsConnectedTo(const SYSTEM_MANAGER* manager) const;
  int32_t CountIn(const SYSTEM_MANAGER* manager) const;
  int32_t GetPriorityIn(const SYSTEM_MANAGER* manager) const;
  bool SetPriorityIn(SYSTEM_MANAGER* manager, int32_t priority);
  // Disconnects from every manager in the list, last first, until the list is empty.
  void DisconnectAll();

  bool IsStarted() const { return started_; }
  bool IsActive() const { return active_; }
  int32_t GetActivationCount() const { return activation_; }
  const char* GetName() const { return name_.c_str(); }
  // The managers this system is connected to, one element per connection.
  const std::vector<SYSTEM_MANAGER*>& GetManagers() const { return managers_; }

 protected:
  // For systems that are started by a protocol of their own instead of Start (battle motions
  // are begun and ended, battle character objects are started by loading).
  void SetStarted(bool on) { started_ = on; }

 private:
  friend class SYSTEM_MANAGER;
  void SyncActive();

  std::vector<SYSTEM_MANAGER*> managers_;
  bool started_ = false;
  bool active_ = false;
  int32_t activation_ = 0;
  std::string name_;
  bool firstUpdatePending_ = true;
  // Pass by pass: pass 0 flag false, pass 0 flag true, pass 1 flag false, ...
  bool firstDrawPending_[kSystemDrawPasses * 2] = {true, true, true, true, true, true, true, true};
};
