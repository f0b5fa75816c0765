// COMBOCOUNTER: two running counts at the right edge of the battle screen while an action is
// acted out. The first row counts the targets of an action that strikes several units at
// once, the second the hits that have landed. A count shows only from 2 upward, as a large
// number followed by a label picture (a COMBOPLATE) that slides in from beyond the right edge;
// when the battle resets the counter the shown counts stay for a hold time and then slide out.
// At most two plates per row slide out at once; a third leave deletes the oldest.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "platform/d3dx9/math.h"

class EASEDVALUE;
class ICON;
class NUMBER;
struct DIGITTABLE;

// The rows' resting places and the x the plates slide to and from.
constexpr float kComboFirstRestX = 650.0f;
constexpr float kComboFirstY = 120.0f;
constexpr float kComboSecondRestX = 660.0f;
constexpr float kComboSecondY = 200.0f;
constexpr float kComboOffX = 1000.0f;
// Slide speeds (EASEDVALUE): in quickly, out slowly.
constexpr float kComboEnterSpeed = 1.0f;
constexpr float kComboLeaveSpeed = 0.05f;
// The 2D pass priority of the counter.
constexpr int32_t kComboCounterPriority = -7998;

// The two rows' digit tables on "btltex06" and their label parts.
extern const DIGITTABLE g_ComboDigitTables[2];
constexpr int32_t kComboLabelParts[2] = {14, 15};

// One shown count.
class COMBOPLATE {
 public:
  COMBOPLATE(BATTLEMAIN* battle, int32_t count, bool firstRow);
  ~COMBOPLATE();
  COMBOPLATE(const COMBOPLATE&) = delete;
  COMBOPLATE& operator=(const COMBOPLATE&) = delete;

  // New drawables for the count: the number's right-bottom corner and the label's left-bottom
  // corner at the plate's point.
  void SetCount(int32_t count);
  // Slides in (a new gauge from 0); answers whether the gauge exists.
  bool Enter(float speed);
  // Slides out from where it stands: a plate still sliding in turns back.
  void Leave(float speed);
  // The slide's ratio, 1 when no slide runs.
  float Ratio() const;
  // One step of the slide; a slide at its end (or at 0.999) is over.
  void Advance(const FRAMETIME& t);
  // The number, then the label, at the point.
  void Draw(const D3DXVECTOR2& point);

  BATTLEMAIN* GetBattle() const { return battle_; }
  bool IsFirstRow() const { return firstRow_; }
  bool IsEntering() const { return entering_; }
  NUMBER* GetNumber() const { return number_; }
  ICON* GetLabel() const { return label_; }

 private:
  BATTLEMAIN* battle_;
  NUMBER* number_ = nullptr;
  ICON* label_ = nullptr;
  bool firstRow_;
  bool entering_ = false;
  EASEDVALUE* gauge_ = nullptr;
};

// Rows.
enum : int32_t { COMBO_ROW_FIRST = 0, COMBO_ROW_SECOND = 1 };
// Slots of a row: the current plate and the two sliding out (the newer first).
enum : int32_t { COMBO_SLOT_CURRENT = 0, COMBO_SLOT_NEWER = 1, COMBO_SLOT_OLDER = 2 };

class COMBOCOUNTER : public BTLBASESYSTEM {
 public:
  explicit COMBOCOUNTER(BATTLEMAIN* battle);
  ~COMBOCOUNTER() override;

  // The first count (no countdown while hits come in); a shown plate takes the count, else a
  // new plate slides in from 2 upward.
  void SetHits(int32_t n);
  // The same for the second row.
  void SetHits2(int32_t n);
  void AddHit() { SetHits2(count_[COMBO_ROW_SECOND] + 1); }
  int32_t GetHits() const { return count_[COMBO_ROW_FIRST]; }
  int32_t GetHits2() const { return count_[COMBO_ROW_SECOND]; }
  // Both rows: the counts become 0 and the shown plates stay for the hold time (at once for a
  // hold of 0 or less), then slide out.
  void Reset(double hold);
  void ResetFirst(double hold);
  void ResetSecond(double hold);
  // The row's current plate starts sliding out.
  void LeaveRow(int32_t row);

  const char* GetClassName() const override;
  bool OnStart() override;
  void OnStop(int reason) override;
  // "mainSystem" at priority 0, "draw2DSystem" at -7998.
  void OnActivate() override;
  void OnDeactivate() override;
  // The sliding-out plates, then the current plate and the hold timer, second row first.
  bool OnUpdate(const FRAMETIME& t) override;
  bool OnDraw(int pass, bool flag) override;

  COMBOPLATE* GetPlate(int32_t row, int32_t slot) const { return plates_[row][slot]; }
  double GetHoldTimer(int32_t row) const { return timer_[row]; }
  // Where a plate of the row stands on screen.
  static D3DXVECTOR2 PlatePoint(const COMBOPLATE& plate, int32_t row);

 private:
  void SetRowHits(int32_t row, int32_t n);
  void ResetRow(int32_t row, double hold);
  void UpdateRow(int32_t row, const FRAMETIME& t);
  void DeletePlates();

  COMBOPLATE* plates_[2][3] = {{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}};
  int32_t count_[2] = {0, 0};
  double timer_[2] = {0.0, 0.0};
};
