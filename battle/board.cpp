/*
 * Draws one HUD drawable in the 2D pass. A BOARD joins the 2D draw list while it is active, and
 * before drawing in pass 3 it sets the alpha blend mode. A PANEL gives the board no drawable at
 * construction and then points it at its own colour rectangle.
 */
#include "battle/board.h"

#include "battle/battle_main.h"

namespace {
// Alpha blending, without the fog swap of the darkening mode.
constexpr int32_t kBoardBlendMode = 1;
constexpr int kBoardPass = 3;
}  // namespace

BOARD::BOARD(BATTLEMAIN* battle, SCREENRECT* drawable) : BTLBASESYSTEM(battle), drawable_(drawable) {}

const char* BOARD::GetClassName() const { return "BOARD"; }

void BOARD::OnActivate() { GetBattle()->Connect2D(this, 0); }
void BOARD::OnDeactivate() { GetBattle()->Disconnect2D(this); }

bool BOARD::OnDraw(int pass, bool flag) {
  if (pass == kBoardPass && !flag && drawable_) {
    GetBattle()->GetRenderState().SetBlendMode(kBoardBlendMode, false);
    drawable_->Draw();
  }
  return true;
}

const FRECT* BOARD::GetRect() {
  // A board without a drawable answers a shared empty rectangle, so callers never get null.
  static const FRECT kEmpty;
  return drawable_ ? drawable_->GetRect() : &kEmpty;
}

void BOARD::SetRect(const FRECT& rect) {
  // Without a drawable, the new rectangle is dropped.
  if (drawable_) drawable_->SetRect(rect);
}

// The board learns its drawable once the rectangle member is built.
PANEL::PANEL(BATTLEMAIN* battle, const FRECT& rect, uint32_t colour) : BOARD(battle, nullptr), rect_(rect, colour) {
  SetDrawable(&rect_);
}

PANEL::PANEL(BATTLEMAIN* battle, const FRECT& rect, const uint32_t colours[4])
    : BOARD(battle, nullptr), rect_(rect, colours) {
  SetDrawable(&rect_);
}

const char* PANEL::GetClassName() const { return "PANEL"; }

void PANEL::SetAlpha(uint32_t alpha) { rect_.SetAlpha(alpha); }
