// BTLCONDITIONLIST: the timed status conditions a battle unit carries, in insertion order. The
// battle command adds and removes conditions through add (40) and remove (41) messages, hands
// each command result that reaches the unit to them, and ticks them once per turn into a bonus
// bundle. The list caches the kind mask of its active conditions in two halves (param bit 9
// clear or set) and makes its unit copy the mask into the status word whenever it changes:
// condition kind k sets bit 1 << k. It owns its conditions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/btl_condition.h"

class BATTLEUNIT;
struct BtAffect;

// Message kinds of a condition message (a BtAffect record: its type is the message kind, its
// six parameters the condition record).
enum : int32_t {
  BTLCONDITION_MESSAGE_ADD = 40,
  BTLCONDITION_MESSAGE_REMOVE = 41,
};

class BTLCONDITIONLIST {
 public:
  // The unit whose status the conditions are made for and whose status word mirrors them.
  explicit BTLCONDITIONLIST(BATTLEUNIT* owner);
  // Releases every condition.
  ~BTLCONDITIONLIST();
  BTLCONDITIONLIST(const BTLCONDITIONLIST&) = delete;
  BTLCONDITIONLIST& operator=(const BTLCONDITIONLIST&) = delete;

  // Makes the condition of the record for the owner's status and inserts it.
  bool Add(const BTLCONDITIONRECORD& record, UNIT_STATUS* source, int32_t element);
  // False for null. Otherwise the conditions the new one replaces are released, it is
  // appended, and the status word is refreshed. The list takes over the caller's reference.
  bool Insert(BTLUNITCONDITION* condition);
  // Releases every condition the record's remove message takes; true when any went.
  bool Remove(const BTLCONDITIONRECORD& record);
  // 40 adds, 41 removes; null or any other kind: false.
  bool HandleMessage(const BtAffect* message, UNIT_STATUS* source, int32_t element);
  // Drops inactive conditions; refreshes the status word when any went.
  void Purge();
  // Ticks every active condition into the context bundle; true when any tick answered true.
  // Then purges.
  bool TickAll(STAT_BUNDLE* context, bool apply);
  // OnResult on every active condition; true when any answered true. Then purges.
  bool ResultAll(COMMAND* command, const COMMAND_RESULT& result);
  // The first active condition of the kind (and key, for the keyed classes), or null.
  BTLUNITCONDITION* Find(uint32_t kind, uint32_t key) const;
  // Releases everything; the status word is refreshed unless silent.
  void Clear(bool silent);
  bool IsEmpty() const { return conditions_.empty(); }
  size_t GetCount() const { return conditions_.size(); }
  BTLUNITCONDITION* GetAt(size_t index) const { return index < conditions_.size() ? conditions_[index] : nullptr; }

  // The kind mask of the active conditions (each half recomputed only when marked dirty).
  uint32_t GetMask();
  bool HasKind(uint32_t kind);
  // The icons above 0, each put at the front of the list (the list ends in reverse order).
  void CollectIcons(std::vector<int32_t>& icons) const;

 private:
  // Releases and drops the entries the test picks (and null entries); true when any went.
  template <typename Pick>
  bool DropIf(Pick pick);
  void Changed();

  BATTLEUNIT* owner_;
  std::vector<BTLUNITCONDITION*> conditions_;
  uint32_t masks_[2] = {0, 0};
  bool dirty_[2] = {true, true};
};
