// Timed status conditions.
//
// BTLCONDITION is a timed, repeating value: it lasts a number of repeats (or without limit),
// grows by its rate at each repeat and is active while it has repeats left and a value above
// 0.05 in magnitude. The battle uses it on its own for its battle-wide conditions.
//
// BTLUNITCONDITION binds such a value to the unit that carries it, with a kind (the bit it sets
// in the unit's status word), a param bit mask and a key (an element, a stat index or a gem id).
// Its kind class decides what it does: change HP, add to the unit's bonus stats, end itself on
// a certain hit, answer a chance, show an icon. Three match predicates say which conditions a
// new one replaces and which a remove message takes; the keyed classes also compare the key,
// the masked ones (bonus stats) also need a shared param bit to be removed.
//
// Conditions are reference-counted: CreateBattleCondition makes one with one reference and the
// unit's condition list (btl_condition_list.h) owns it from insertion on.
#pragma once
#include <cstdint>

#include "engine/refcount.h"

class COMMAND;
class COMMAND_RESULT;
class STAT_BUNDLE;
class UNIT_STATUS;

// The condition record that add and remove messages carry (six words).
struct BTLCONDITIONRECORD {
  int32_t kind;
  uint32_t param;   // bit mask; 0x200 sorts the condition into the second cached mask
  int32_t value;    // hundredths
  int32_t rate;     // hundredths
  int32_t count;    // repeats; below 1 without limit
  int32_t extra;    // key; -1 for kinds 9, 14, 15 and 16: the element of the message
};

// Condition kinds with a class of their own.
enum : uint32_t {
  BTLCONDITION_HP = 1,             // HP change of value x maximum HP per repeat
  BTLCONDITION_ENDS_ON_DAMAGE = 4,
  BTLCONDITION_KIND6 = 6,
  BTLCONDITION_ELEMENT_SEAL = 9,   // ends when a hit of its element lands
  BTLCONDITION_STAT = 13,          // bonus to one of the seven stats
  BTLCONDITION_ELEMENT_ATTACK = 14,
  BTLCONDITION_ELEMENT_RESIST = 15,
  BTLCONDITION_CHANCE = 16,        // a chance fixed at creation
};
// Param bit 9: the condition belongs to the second cached kind mask.
constexpr uint32_t kBtlConditionSecondMask = 0x200;
// A value at or below this magnitude ends a condition.
constexpr float kBtlConditionMinimum = 0.05f;

class BTLCONDITION : public REFCOUNT_BASE {
 public:
  // value and rate in hundredths; a count below 1 is unlimited (-1).
  BTLCONDITION(int32_t value, int32_t rate, int32_t count);
  ~BTLCONDITION() override = default;

  // The active flag is set, repeats are left and |value| > 0.05.
  virtual bool IsActive() const;
  virtual float GetValue() const;
  // Inactive: false, nothing changes. Otherwise Apply; then, still active and with the apply
  // flag, the value grows by value x rate and a positive count goes down by one. Answers what
  // Apply answered.
  virtual bool Tick(bool apply);
  virtual bool Apply(bool apply);

  int32_t GetCount() const { return count_; }
  float GetRawValue() const { return value_; }
  float GetRate() const { return rate_; }
  bool GetActiveFlag() const { return active_; }

 protected:
  int32_t count_;
  float value_;
  float rate_;
  bool active_ = true;
};

class BTLUNITCONDITION : public BTLCONDITION {
 public:
  BTLUNITCONDITION(UNIT_STATUS* owner, uint32_t kind, uint32_t param, int32_t value, int32_t rate, int32_t count,
                   uint32_t extra);

  // With a context bundle (set while the list ticks), the kind's effect on it; else false.
  bool Apply(bool apply) override;

  // Kind (and, for the keyed classes, key) match.
  virtual bool MatchKey(uint32_t kind, uint32_t key) const;
  virtual bool MatchRecord(const BTLCONDITIONRECORD& record) const;
  virtual bool MatchCondition(const BTLUNITCONDITION& other) const;
  // Whether a newly inserted condition replaces this one.
  virtual bool ReplacesOnInsert(const BTLUNITCONDITION& added) const;
  // Whether a remove message of the record takes this one.
  virtual bool RemovesOnRecord(const BTLCONDITIONRECORD& record) const;
  // The icon on the unit's info display; 0 for none.
  virtual int32_t GetIcon() const;
  // Reaction to a command result that reached the unit; true.
  virtual bool OnResult(COMMAND* command, const COMMAND_RESULT& result);
  // The kind's effect on the context bundle; false.
  virtual bool OnApply(STAT_BUNDLE* context, bool apply);

  UNIT_STATUS* GetOwner() const { return owner_; }
  uint32_t GetKind() const { return kind_; }
  uint32_t GetParam() const { return param_; }
  uint32_t GetExtra() const { return extra_; }
  void SetContext(STAT_BUNDLE* context) { context_ = context; }
  STAT_BUNDLE* GetContext() const { return context_; }

 protected:
  UNIT_STATUS* owner_;
  uint32_t kind_;
  uint32_t param_;
  uint32_t extra_;
  STAT_BUNDLE* context_ = nullptr;
};

// Keyed by kind and extra.
class BTLUNITCONDITION_PARAM : public BTLUNITCONDITION {
 public:
  using BTLUNITCONDITION::BTLUNITCONDITION;
  bool MatchKey(uint32_t kind, uint32_t key) const override;
  bool MatchRecord(const BTLCONDITIONRECORD& record) const override;
  bool MatchCondition(const BTLUNITCONDITION& other) const override;
};

// Keyed by kind and extra; a remove message also needs a param bit in common.
class BTLUNITCONDITION_MASKED : public BTLUNITCONDITION_PARAM {
 public:
  using BTLUNITCONDITION_PARAM::BTLUNITCONDITION_PARAM;
  bool RemovesOnRecord(const BTLCONDITIONRECORD& record) const override;
};

// HP change: each repeat adds value x maximum HP to the context's HP; a change below 1.2
// points ends the condition.
class BTLUNITCONDITION_KIND1 : public BTLUNITCONDITION {
 public:
  using BTLUNITCONDITION::BTLUNITCONDITION;
  bool OnApply(STAT_BUNDLE* context, bool apply) override;
};

// Ends when a hit that damages the unit lands.
class BTLUNITCONDITION_KIND4 : public BTLUNITCONDITION {
 public:
  using BTLUNITCONDITION::BTLUNITCONDITION;
  bool OnResult(COMMAND* command, const COMMAND_RESULT& result) override;
};

class BTLUNITCONDITION_KIND6 : public BTLUNITCONDITION {
 public:
  using BTLUNITCONDITION::BTLUNITCONDITION;
  int32_t GetIcon() const override;
};

// Lasts, whatever its count and value, until an elemental hit of its element lands.
class BTLUNITCONDITION_KIND9 : public BTLUNITCONDITION_PARAM {
 public:
  using BTLUNITCONDITION_PARAM::BTLUNITCONDITION_PARAM;
  bool IsActive() const override;
  bool OnResult(COMMAND* command, const COMMAND_RESULT& result) override;
  int32_t GetIcon() const override;
};

// Bonus stats: kind 13 one of the seven stats, 14 the first element set, 15 the second; the
// bonus is value x the base value, at least 1 in the value's direction.
class BTLUNITCONDITION_KIND13 : public BTLUNITCONDITION_MASKED {
 public:
  using BTLUNITCONDITION_MASKED::BTLUNITCONDITION_MASKED;
  bool OnApply(STAT_BUNDLE* context, bool apply) override;
  int32_t GetIcon() const override;
};

class BTLUNITCONDITION_KIND14 : public BTLUNITCONDITION_MASKED {
 public:
  using BTLUNITCONDITION_MASKED::BTLUNITCONDITION_MASKED;
  bool OnApply(STAT_BUNDLE* context, bool apply) override;
  int32_t GetIcon() const override;
};

class BTLUNITCONDITION_KIND15 : public BTLUNITCONDITION_MASKED {
 public:
  using BTLUNITCONDITION_MASKED::BTLUNITCONDITION_MASKED;
  bool OnApply(STAT_BUNDLE* context, bool apply) override;
  int32_t GetIcon() const override;
};

// A chance fixed at creation: from the source party member's level of the gem named by the
// extra (levels 1, 2, 3 give 0.6, 0.4, 0.2), else from the owner's stat 1 (1.0 falling to 0.3
// at 999). Any new condition of the kind replaces it.
class BTLUNITCONDITION_KIND16 : public BTLUNITCONDITION_MASKED {
 public:
  BTLUNITCONDITION_KIND16(UNIT_STATUS* owner, UNIT_STATUS* source, uint32_t param, int32_t value, int32_t rate,
                          int32_t count, uint32_t extra);
  float GetValue() const override;
  bool ReplacesOnInsert(const BTLUNITCONDITION& added) const override;
  int32_t GetIcon() const override;

 private:
  float chance_;
};

// The condition of the kind's class with one reference. An extra of -1 becomes the element for
// kinds 9, 14, 15 and 16; the source counts only for kind 16.
BTLUNITCONDITION* CreateBattleCondition(UNIT_STATUS* owner, UNIT_STATUS* source, uint32_t kind, uint32_t param,
                                        int32_t value, int32_t rate, int32_t count, int32_t extra,
                                        int32_t element);
