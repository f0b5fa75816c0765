// BOARD and PANEL: battle systems that show one 2D drawable of the HUD in the scene's 2D pass.
// A BOARD shows a drawable it is given (not owned); a PANEL is a board over its own coloured
// rectangle, which the battle's opening fades by its alpha.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "battle/frect.h"
#include "battleview/hud/screen_rect.h"

class BOARD : public BTLBASESYSTEM {
 public:
  // The drawable is not owned; it outlives the board.
  BOARD(BATTLEMAIN* battle, SCREENRECT* drawable);
  ~BOARD() override = default;

  const char* GetClassName() const override;
  // Connected to the scene's "draw2DSystem" with priority 0 while active.
  void OnActivate() override;
  void OnDeactivate() override;
  // Draws the drawable with alpha blending in the 2D pass (pass 3) when the flag is clear;
  // nothing in the other passes.
  bool OnDraw(int pass, bool flag) override;

  // The drawable's rectangle.
  virtual const FRECT* GetRect();
  virtual void SetRect(const FRECT& rect);

  SCREENRECT* GetDrawable() const { return drawable_; }

 protected:
  void SetDrawable(SCREENRECT* drawable) { drawable_ = drawable; }

 private:
  SCREENRECT* drawable_;
};

class PANEL : public BOARD {
 public:
  // One colour for the whole rectangle.
  PANEL(BATTLEMAIN* battle, const FRECT& rect, uint32_t colour);
  // A colour per corner: top-left, top-right, bottom-left, bottom-right.
  PANEL(BATTLEMAIN* battle, const FRECT& rect, const uint32_t colours[4]);
  ~PANEL() override = default;

  const char* GetClassName() const override;
  // Replaces the alpha byte of the rectangle's colour.
  void SetAlpha(uint32_t alpha);

  COLORRECT& GetColorRect() { return rect_; }

 private:
  COLORRECT rect_;
};
