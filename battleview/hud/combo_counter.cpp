/*
 * Keeps two rows of combo counts and slides their plates in and out at the right of the 2D pass.
 * SetHits and SetHits2 set a row's count. They either renumber the row's current plate or, from 2
 * upward, create one that slides in. The Reset calls zero the counts and either start the leave at
 * once or arm a per-row hold timer. Each update advances both sliding-out slots and deletes
 * finished ones, then advances the current plate and counts its hold down. A plate's screen x
 * comes only from its slide ratio and direction.
 */
#include "battleview/hud/combo_counter.h"

#include "battle/battle_main.h"
#include "battleview/hud/draw_something.h"
#include "engine/value_curve.h"

namespace {

// Only this pass number draws the counter; OnDraw also skips it when the flag is set.
constexpr int kPass2D = 3;
constexpr int32_t kBlendAlpha = 1;
// A slide within this of its end is over.
constexpr float kSlideDone = 0.999f;

// Indexed by COMBO_ROW_FIRST and COMBO_ROW_SECOND, as PlatePoint reads them.
const float kRestX[2] = {kComboFirstRestX, kComboSecondRestX};
const float kRowY[2] = {kComboFirstY, kComboSecondY};

}  // namespace

// Each table ends with an eleventh, empty rectangle in the pictures' layout; only 0 to 9 are
// read.
const DIGITTABLE g_ComboDigitTables[2] = {
    {"btltex06",
     -4.0f,
     {{0, 8, 80, 120},
      {80, 8, 144, 120},
      {144, 8, 224, 120},
      {224, 8, 304, 120},
      {304, 8, 384, 120},
      {384, 8, 464, 120},
      {0, 136, 80, 248},
      {80, 136, 160, 248},
      {160, 136, 240, 248},
      {240, 136, 320, 248}}},
    {"btltex06",
     -8.0f,
     {{0, 256, 64, 336},
      {64, 256, 112, 336},
      {112, 256, 176, 336},
      {176, 256, 240, 336},
      {240, 256, 304, 336},
      {304, 256, 368, 336},
      {368, 256, 432, 336},
      {432, 256, 496, 336},
      {0, 340, 64, 420},
      {64, 340, 128, 420}}},
};

// ---------------------------------------------------------------------------------------
// COMBOPLATE

COMBOPLATE::COMBOPLATE(BATTLEMAIN* battle, int32_t count, bool firstRow) : battle_(battle), firstRow_(firstRow) {
  SetCount(count);
}

COMBOPLATE::~COMBOPLATE() {
  // The two drawables are released rather than deleted, while the gauge is owned outright and
  // deleted.
  if (number_) number_->Release();
  if (label_) label_->Release();
  delete gauge_;
}

void COMBOPLATE::SetCount(int32_t count) {
  // Both drawables are rebuilt on every count change, the previous pair released first.
  if (number_) number_->Release();
  if (label_) label_->Release();
  const int32_t row = firstRow_ ? COMBO_ROW_FIRST : COMBO_ROW_SECOND;
  number_ = new NUMBER(&g_ComboDigitTables[row], 0);
  number_->SetAlignX(2);
  number_->SetAlignY(2);
  number_->SetClampToScreen(false);
  label_ = new ICON(kComboLabelParts[row]);
  label_->SetAlignX(0);
  label_->SetAlignY(2);
  label_->SetClampToScreen(false);
  number_->SetValue(count);
}

bool COMBOPLATE::Enter(float speed) {
  delete gauge_;
  gauge_ = new EASEDVALUE(1.0f, speed);
  entering_ = true;
  return gauge_ != nullptr;
}

void COMBOPLATE::Leave(float speed) {
  // Turning back keeps the plate in place: entering at ratio 0.3 it stands at 1000 + (650 - 1000)
  // x 0.3 = 895, and leaving from ratio 1 - 0.3 = 0.7 gives 650 + 350 x 0.7 = 895. A resting plate
  // (no gauge, Ratio 1) leaves from ratio 0, at its rest x.
  float r = Ratio();
  if (r < 0.0f) r = 0.0f;
  if (r > 1.0f) r = 1.0f;
  delete gauge_;
  gauge_ = new EASEDVALUE(1.0f, speed);
  gauge_->SetRatio(1.0f - r);
  entering_ = false;
}

float COMBOPLATE::Ratio() const { return gauge_ ? gauge_->GetRatio() : 1.0f; }

void COMBOPLATE::Advance(const FRAMETIME& t) {
  if (!gauge_) return;
  // Dropping the gauge makes Ratio answer 1: an entering plate then sits at rest, and a leaving
  // one stands off-screen and is deleted by UpdateRow.
  if (!gauge_->Advance(t) || gauge_->GetRatio() >= kSlideDone) {
    delete gauge_;
    gauge_ = nullptr;
  }
}

void COMBOPLATE::Draw(const D3DXVECTOR2& point) {
  number_->SetPosition2D(point, 1.0f);
  number_->Render();
  label_->SetPosition2D(point, 1.0f);
  label_->Render();
}

// ---------------------------------------------------------------------------------------
// COMBOCOUNTER

COMBOCOUNTER::COMBOCOUNTER(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {}

COMBOCOUNTER::~COMBOCOUNTER() {
  // DeletePlates nulls every slot it deletes, so running it after OnStop's own call deletes
  // nothing twice.
  Stop();
  DeletePlates();
}

const char* COMBOCOUNTER::GetClassName() const { return "COMBOCOUNTER"; }

void COMBOCOUNTER::SetRowHits(int32_t row, int32_t n) {
  count_[row] = n;
  // A new count cancels a running hold, so the plate stays while hits keep coming.
  timer_[row] = 0.0;
  // A count of 0 or 1 never creates a plate, but an existing plate still takes it.
  if (COMBOPLATE* current = plates_[row][COMBO_SLOT_CURRENT]) {
    current->SetCount(n);
  } else if (n >= 2) {
    current = new COMBOPLATE(GetBattle(), n, row == COMBO_ROW_FIRST);
    plates_[row][COMBO_SLOT_CURRENT] = current;
    current->Enter(kComboEnterSpeed);
  }
}

void COMBOCOUNTER::SetHits(int32_t n) { SetRowHits(COMBO_ROW_FIRST, n); }
void COMBOCOUNTER::SetHits2(int32_t n) { SetRowHits(COMBO_ROW_SECOND, n); }

void COMBOCOUNTER::Reset(double hold) {
  ResetFirst(hold);
  ResetSecond(hold);
}

void COMBOCOUNTER::ResetRow(int32_t row, double hold) {
  count_[row] = 0;
  if (hold <= 0.0)
    LeaveRow(row);
  else
    timer_[row] = hold;
}

void COMBOCOUNTER::ResetFirst(double hold) { ResetRow(COMBO_ROW_FIRST, hold); }
void COMBOCOUNTER::ResetSecond(double hold) { ResetRow(COMBO_ROW_SECOND, hold); }

void COMBOCOUNTER::LeaveRow(int32_t row) {
  timer_[row] = 0.0;
  COMBOPLATE** slots = plates_[row];
  // With newer = A and older = B, a leave of current C deletes B and ends with newer = C, older =
  // A; an empty newer slot leaves older untouched.
  if (slots[COMBO_SLOT_NEWER]) {
    delete slots[COMBO_SLOT_OLDER];
    slots[COMBO_SLOT_OLDER] = slots[COMBO_SLOT_NEWER];
  }
  COMBOPLATE* moved = slots[COMBO_SLOT_CURRENT];
  slots[COMBO_SLOT_NEWER] = moved;
  slots[COMBO_SLOT_CURRENT] = nullptr;
  if (moved) moved->Leave(kComboLeaveSpeed);
}

bool COMBOCOUNTER::OnStart() { return true; }
void COMBOCOUNTER::OnStop(int) { DeletePlates(); }

void COMBOCOUNTER::DeletePlates() {
  for (auto& row : plates_)
    for (COMBOPLATE*& plate : row) {
      delete plate;
      plate = nullptr;
    }
}

void COMBOCOUNTER::OnActivate() {
  GetBattle()->ConnectUpdate(this, 0);
  GetBattle()->Connect2D(this, kComboCounterPriority);
}

void COMBOCOUNTER::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->Disconnect2D(this);
}

void COMBOCOUNTER::UpdateRow(int32_t row, const FRAMETIME& t) {
  COMBOPLATE** slots = plates_[row];
  for (int32_t slot = COMBO_SLOT_NEWER; slot <= COMBO_SLOT_OLDER; ++slot) {
    if (!slots[slot]) continue;
    slots[slot]->Advance(t);
    // Ratio reaches 1 only after Advance has dropped the gauge, that is once the slide has ended.
    if (slots[slot]->Ratio() >= 1.0f) {
      delete slots[slot];
      slots[slot] = nullptr;
    }
  }
  // The hold counts down only while a current plate exists; without one a pending hold waits until
  // the next SetRowHits clears it.
  if (COMBOPLATE* current = slots[COMBO_SLOT_CURRENT]) {
    current->Advance(t);
    // The hold ends on the step that uses it up; a timer left at exactly 0 by rounding would
    // otherwise keep the plate for ever.
    if (timer_[row] > 0.0) {
      timer_[row] -= t.step;
      if (timer_[row] <= 0.0) LeaveRow(row);
    }
  }
}

bool COMBOCOUNTER::OnUpdate(const FRAMETIME& t) {
  UpdateRow(COMBO_ROW_SECOND, t);
  UpdateRow(COMBO_ROW_FIRST, t);
  return true;
}

D3DXVECTOR2 COMBOCOUNTER::PlatePoint(const COMBOPLATE& plate, int32_t row) {
  const float rest = kRestX[row];
  const float r = plate.Ratio();
  // Entering runs from kComboOffX to the rest x, leaving runs back out: the first row leaving at
  // ratio 0.5 stands at 650 + (1000 - 650) x 0.5 = 825.
  const float x = plate.IsEntering() ? kComboOffX + (rest - kComboOffX) * r : rest + (kComboOffX - rest) * r;
  return D3DXVECTOR2(x, kRowY[row]);
}

bool COMBOCOUNTER::OnDraw(int pass, bool flag) {
  if (pass != kPass2D || flag) return true;
  GetBattle()->GetRenderState().SetBlendMode(kBlendAlpha, false);
  // Second row first, each row in slot order current, newer, older, as in OnUpdate.
  for (int32_t row : {COMBO_ROW_SECOND, COMBO_ROW_FIRST})
    for (COMBOPLATE* plate : plates_[row])
      if (plate) plate->Draw(PlatePoint(*plate, row));
  return true;
}
