/*
 * Shows a ring of boards turning around a unit. OnStart fills each slot with a loaded, animated
 * board and then packs the boards that loaded to the front. Each update advances the angle by the
 * fixed step. ArrangeIcons then spaces the boards evenly around the unit at a height drawn from
 * its size and elevation.
 */
#include "battleview/hud/faint_debo.h"

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battleview/objects/btl_obj_board.h"
#include "battleview/objects/motion_timer.h"
#include "engine/math_util.h"
#include "scene/view.h"
#include "sprite/direction_controller.h"

// A count of 0 or below gives no slots, but slotCount_ still keeps the count as given.
FAINTDEBO::FAINTDEBO(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t count)
    : BTLBASESYSTEM(battle), unit_(unit), boards_(count > 0 ? (size_t)count : 0u, nullptr), slotCount_(count) {}

FAINTDEBO::~FAINTDEBO() { ReleaseBoards(); }

const char* FAINTDEBO::GetClassName() const { return "FAINTDEBO"; }

void FAINTDEBO::ReleaseBoards() {
  for (BTLOBJBOARD*& b : boards_) {
    if (!b) continue;
    BTLOBJBOARD* board = b;
    b = nullptr;
    board->Release();
  }
}

bool FAINTDEBO::OnStart() {
  const MOTIONREQUEST request{MOTION_STAND_PLAIN, 0};
  // A board left in a slot by an earlier start is released before the slot is filled again.
  for (BTLOBJBOARD*& slot : boards_) {
    if (slot) {
      BTLOBJBOARD* old = slot;
      slot = nullptr;
      old->Release();
    }
    BTLOBJBOARD* board = new BTLOBJBOARD(GetBattle());
    if (!board->Load("option.qja", kFaintBoardSize)) {
      board->Release();
      continue;
    }
    board->SetDirectional(true);
    DirectionController* controller = new DirectionController();
    // The controller is deleted here only when the board does not take it.
    if (!board->SetController(controller, nullptr)) delete controller;
    if (!board->PlayMotion(&request, &g_ForeverTimer, 0.0)) {
      board->Release();
      continue;
    }
    slot = board;
  }
  // Packing the list spreads the ring over the boards that loaded. For example, 5 slots with one
  // failure give 4 boards, a quarter turn apart.
  size_t kept = 0;
  for (BTLOBJBOARD* b : boards_)
    if (b) boards_[kept++] = b;
  boards_.resize(kept);
  return true;
}

void FAINTDEBO::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void FAINTDEBO::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool FAINTDEBO::OnUpdate(const FRAMETIME& t) {
  angle_ += t.step;
  ArrangeIcons(true);
  return true;
}

void FAINTDEBO::ArrangeIcons(bool) {
  if (boards_.empty() || !unit_) return;
  // The angle is kept bounded: a is wrapped, and the angle follows it.
  float a = WrapFloat((float)(angle_ * kFaintRingSpeed), 0.0f, kTwoPi);
  angle_ = a / kFaintRingSpeed;
  const float step = kTwoPi / (float)boards_.size();
  const D3DXVECTOR2& size = unit_->GetSize();
  const float radius = size.x;
  // For example, elevation 1 and size.y 3 give a height of 3 above the unit's position.
  const float height = (unit_->GetElevation() + size.y) * kFaintRingHeight;
  const D3DXVECTOR3 ground = unit_->GetPosition();
  for (BTLOBJBOARD* board : boards_) {
    const D3DXVECTOR3 at = ground + SphericalToVector(D3DXVECTOR3(a, 0.0f, radius)) + D3DXVECTOR3(0.0f, height, 0.0f);
    board->SetPosition(&at);
    // Each board faces a quarter turn from its angle on the ring.
    board->SetAngle(a + kHalfPi);
    a += step;
  }
}
