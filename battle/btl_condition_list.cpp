/*
 * Holds a unit's conditions as owned pointers in insertion order. HandleMessage copies a message's
 * six parameters into a record and sends kind 40 to Add, which builds the condition through
 * CreateBattleCondition and inserts it, and kind 41 to Remove. Every path that drops entries goes
 * through DropIf, which releases them and compacts the vector. Each change marks both cached mask
 * halves dirty and asks the owner to refresh its status word, and GetMask rebuilds a half only
 * when it is dirty.
 */
#include "battle/btl_condition_list.h"

#include "battle/battle_unit.h"
#include "rules/action_records.h"

BTLCONDITIONLIST::BTLCONDITIONLIST(BATTLEUNIT* owner) : owner_(owner) {}

BTLCONDITIONLIST::~BTLCONDITIONLIST() {
  // The vector is emptied before any release, so code reached from a Release finds the list empty.
  std::vector<BTLUNITCONDITION*> all;
  all.swap(conditions_);
  for (BTLUNITCONDITION* c : all)
    if (c) c->Release();
}

template <typename Pick>
bool BTLCONDITIONLIST::DropIf(Pick pick) {
  bool dropped = false;
  // kept is the write index: with [A, B, C] and B picked, C moves to index 1 and the resize leaves
  // [A, C], order kept.
  size_t kept = 0;
  for (size_t i = 0; i < conditions_.size(); ++i) {
    BTLUNITCONDITION* c = conditions_[i];
    // Null entries are always dropped and count as a drop, so the result can be true even when the
    // test picked nothing.
    if (!c || pick(*c)) {
      if (c) c->Release();
      dropped = true;
    } else {
      conditions_[kept++] = c;
    }
  }
  conditions_.resize(kept);
  return dropped;
}

void BTLCONDITIONLIST::Changed() {
  dirty_[0] = dirty_[1] = true;
  if (owner_) owner_->RefreshStatusWord();
}

bool BTLCONDITIONLIST::Add(const BTLCONDITIONRECORD& record, UNIT_STATUS* source, int32_t element) {
  UNIT_STATUS* status = owner_ ? owner_->GetStatus() : nullptr;
  return Insert(CreateBattleCondition(status, source, (uint32_t)record.kind, record.param, record.value, record.rate,
                                      record.count, record.extra, element));
}

bool BTLCONDITIONLIST::Insert(BTLUNITCONDITION* condition) {
  if (!condition) return false;
  // Each existing condition is asked about the new one before it is appended, so the new one never
  // tests against itself.
  DropIf([condition](const BTLUNITCONDITION& c) { return c.ReplacesOnInsert(*condition); });
  conditions_.push_back(condition);
  Changed();
  return true;
}

bool BTLCONDITIONLIST::Remove(const BTLCONDITIONRECORD& record) {
  if (!DropIf([&record](const BTLUNITCONDITION& c) { return c.RemovesOnRecord(record); })) return false;
  // What was removed leaves the kind mask and the status word too, not only what the purge
  // drops.
  Purge();
  Changed();
  return true;
}

bool BTLCONDITIONLIST::HandleMessage(const BtAffect* message, UNIT_STATUS* source, int32_t element) {
  if (!message) return false;
  const BTLCONDITIONRECORD record{message->parameter[0], (uint32_t)message->parameter[1], message->parameter[2],
                                  message->parameter[3], message->parameter[4], message->parameter[5]};
  switch (message->type) {
    case BTLCONDITION_MESSAGE_ADD: return Add(record, source, element);
    case BTLCONDITION_MESSAGE_REMOVE: return Remove(record);
    default: return false;
  }
}

void BTLCONDITIONLIST::Purge() {
  if (DropIf([](const BTLUNITCONDITION& c) { return !c.IsActive(); })) Changed();
}

bool BTLCONDITIONLIST::TickAll(STAT_BUNDLE* context, bool apply) {
  bool any = false;
  for (BTLUNITCONDITION* c : conditions_) {
    if (!c || !c->IsActive()) continue;
    c->SetContext(context);
    if (c->Tick(apply)) any = true;
    c->SetContext(nullptr);
  }
  // Inactive conditions are dropped after the loop, since DropIf compacts the vector being
  // iterated.
  Purge();
  return any;
}

bool BTLCONDITIONLIST::ResultAll(COMMAND* command, const COMMAND_RESULT& result) {
  bool any = false;
  for (BTLUNITCONDITION* c : conditions_)
    if (c && c->IsActive() && c->OnResult(command, result)) any = true;
  Purge();
  return any;
}

BTLUNITCONDITION* BTLCONDITIONLIST::Find(uint32_t kind, uint32_t key) const {
  for (BTLUNITCONDITION* c : conditions_)
    if (c && c->IsActive() && c->MatchKey(kind, key)) return c;
  return nullptr;
}

void BTLCONDITIONLIST::Clear(bool silent) {
  DropIf([](const BTLUNITCONDITION&) { return true; });
  dirty_[0] = dirty_[1] = true;
  if (!silent && owner_) owner_->RefreshStatusWord();
}

uint32_t BTLCONDITIONLIST::GetMask() {
  // Half 0 collects kinds without param bit 0x200 and half 1 those with it, so kind 13 with param
  // 0x200 sets bit 13 in masks_[1]. Kinds wrap at 32, so kind 33 sets the same bit as kind 1.
  for (int half = 0; half < 2; ++half) {
    if (!dirty_[half]) continue;
    uint32_t mask = 0;
    for (const BTLUNITCONDITION* c : conditions_)
      if (c && c->IsActive() && ((c->GetParam() & kBtlConditionSecondMask) != 0) == (half == 1))
        mask |= 1u << (c->GetKind() % 32);
    masks_[half] = mask;
    dirty_[half] = false;
  }
  return masks_[0] | masks_[1];
}

bool BTLCONDITIONLIST::HasKind(uint32_t kind) { return (GetMask() & (1u << (kind % 32))) != 0; }

void BTLCONDITIONLIST::CollectIcons(std::vector<int32_t>& icons) const {
  for (const BTLUNITCONDITION* c : conditions_) {
    if (!c) continue;
    const int32_t icon = c->GetIcon();
    // Each icon goes in front of everything the vector already holds, including entries the caller
    // put there.
    if (icon > 0) icons.insert(icons.begin(), icon);
  }
}
