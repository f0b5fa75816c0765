/*
 * Plays one sprite animation on a board it owns and removes itself at the end. Create starts a new
 * system through StartWith, which runs Setup to load the board and play the motion. When that
 * fails, a refused stop releases whatever board Setup kept. SetFade can attach an alpha fade only
 * until the first update, which also aligns the fade's clock with the board. Each update then
 * steps the fade, hands the alpha to the board and, once the board's end count turns positive,
 * stops and releases the system.
 */
#include "battleview/hud/sprite_anime_system.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "battleview/objects/btl_obj_board.h"
#include "sprite/direction_controller.h"

SPRITEANIMESYSTEM::SPRITEANIMESYSTEM(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {}

SPRITEANIMESYSTEM::~SPRITEANIMESYSTEM() {
  // Only the base hooks run from the base's destructor: give back what the stop would.
  if (board_) board_->Release();
  delete fade_;
}

SPRITEANIMESYSTEM* SPRITEANIMESYSTEM::Create(BATTLEMAIN* battle, const SPRITEANIME_DESC& desc) {
  SPRITEANIMESYSTEM* system = new SPRITEANIMESYSTEM(battle);
  if (system->StartWith(desc)) return system;
  system->Release();
  return nullptr;
}

bool SPRITEANIMESYSTEM::StartWith(const SPRITEANIME_DESC& desc) {
  // Stop runs first so a running system gives up its board; if it is still started afterwards, the
  // new request is refused.
  Stop();
  if (IsStarted()) return false;
  if (Setup(desc)) {
    SetStarted(true);
    ended_ = false;
    IncActivation();
    return true;
  }
  // Setup can fail after keeping the board (a motion that will not play); OnStop then releases it.
  ended_ = true;
  OnStop(SYSTEM_STOP_REFUSED);
  return false;
}

bool SPRITEANIMESYSTEM::Setup(const SPRITEANIME_DESC& desc) {
  // The new board stays local until it has loaded, so a failed load leaves any earlier board in
  // place.
  BTLOBJBOARD* board = new BTLOBJBOARD(GetBattle());
  // The board loads at the character sprites' texture reduction.
  if (!board->Load(desc.file.c_str(), kSpriteAnimeSize)) {
    board->Release();
    return false;
  }
  if (board_) board_->Release();
  board_ = board;
  board_->SetDirectional(true);
  board_->SetMirrored(false);
  DirectionController* controller = new DirectionController();
  if (!board_->SetController(controller, nullptr)) delete controller;
  board_->SetPosition(&desc.position);
  // The end count starts at 0; OnUpdate ends the system once it turns positive.
  board_->SetEndCount(0);
  if (!board_->PlayMotion(&desc.request, &desc.rule, desc.hold)) return false;
  fadeAllowed_ = true;
  return true;
}

bool SPRITEANIMESYSTEM::SetFade(float fromAlpha, float toAlpha) {
  if (!fadeAllowed_) return false;
  delete fade_;
  fade_ = new SPRITEFADE{fromAlpha, toAlpha, 0.0, board_ ? board_->GetMotionDuration() : 0.0};
  return false;
}

const char* SPRITEANIMESYSTEM::GetClassName() const { return "SPRITEANIMESYSTEM"; }
int32_t SPRITEANIMESYSTEM::GetReleasePolicy() const { return SYSTEM_RELEASE_BY_MANAGER2; }
bool SPRITEANIMESYSTEM::Start() { return false; }
bool SPRITEANIMESYSTEM::DoStart() { return false; }
bool SPRITEANIMESYSTEM::OnStart() { return false; }

void SPRITEANIMESYSTEM::OnStop(int) {
  if (board_) {
    BTLOBJBOARD* board = board_;
    board_ = nullptr;
    board->Release();
  }
  delete fade_;
  fade_ = nullptr;
  fadeAllowed_ = false;
}

void SPRITEANIMESYSTEM::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void SPRITEANIMESYSTEM::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool SPRITEANIMESYSTEM::OnFirstUpdate(const FRAMETIME& t) {
  fadeAllowed_ = false;
  if (fade_ && board_) {
    // Worked: motion time 0.5, step 0.1 with the first advance on, elapsed 0: elapsed becomes 0.4
    // and the next fade step adds the 0.1 back; elapsed never moves back and never passes the
    // duration.
    const double s = IsBattleAdvanceFirst(t) ? t.step : 0.0;
    fade_->elapsed = std::min(std::max(board_->GetMotionTime() - s, fade_->elapsed), fade_->duration);
  }
  return true;
}

bool SPRITEANIMESYSTEM::OnUpdate(const FRAMETIME& t) {
  if (fade_ && IsBattleAdvanceFirst(t)) {
    // The rest of the way in proportion to the rest of the time; the last step (or one over a
    // fade already at its end) lands on the target instead of dividing by what is left.
    const double remaining = fade_->duration - fade_->elapsed;
    // Worked: from 0 to 255, duration 1, elapsed 0.5, step 0.1: remaining 0.5, so from becomes 0 +
    // 255 × 0.2 = 51 and elapsed 0.6.
    if (remaining > t.step)
      fade_->from = static_cast<float>(fade_->from + (fade_->to - fade_->from) * (t.step / remaining));
    else
      fade_->from = fade_->to;
    fade_->elapsed = std::min(fade_->elapsed + t.step, fade_->duration);
  }
  if (board_) {
    if (fade_) {
      // Truncated, then clamped to 0 to 255: 51.9 gives 51; a negative value or NaN gives 0.
      const double alpha = std::trunc(static_cast<double>(fade_->from));
      board_->SetAlpha(!(alpha > 0.0) ? 0 : alpha >= 255.0 ? 255 : static_cast<int32_t>(alpha));
    }
    if (board_->GetEndCount() > 0) {
      // Stop releases the board before Release, which can be the system's last reference; nothing
      // after it touches members.
      ended_ = true;
      Stop();
      Release();
    }
  }
  return true;
}

SPRITEANIMESYSTEM* SpawnSpriteAnime(BATTLEMAIN* battle, const char* file, const D3DXVECTOR3& position,
                                    int32_t motionId, const MOTIONTIMER& rule, double hold) {
  SPRITEANIME_DESC desc;
  desc.file = file ? file : "";
  desc.position = position;
  desc.request = MOTIONREQUEST{motionId, 0};
  desc.rule = rule;
  desc.hold = hold;
  return SPRITEANIMESYSTEM::Create(battle, desc);
}
