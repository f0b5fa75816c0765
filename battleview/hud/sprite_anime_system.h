// SPRITEANIMESYSTEM: one sprite animation played at a point of the battlefield on a sprite
// board of its own, optionally fading its alpha over the animation, that removes itself when
// the animation's end rule has run out. The attack motions show their weapon sprites
// ("weapon%02d") swinging at the targets with it (SpawnSpriteAnime) and keep no reference: the
// system's own release at the end is its last, or the scene's managers release it when the
// battle ends first.
#pragma once
#include <cstdint>
#include <string>

#include "battle/btl_base_system.h"
#include "battleview/objects/motion_name.h"
#include "battleview/objects/motion_timer.h"
#include "platform/d3dx9/math.h"

class BTLOBJBOARD;

// The request: the sprite file (found as the board loads it), the battlefield point, the
// motion with its end rule and hold time.
struct SPRITEANIME_DESC {
  std::string file;
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  MOTIONREQUEST request{MOTION_STAND, 0};
  MOTIONTIMER rule{};
  double hold = 0.0;
};

// An alpha fade over the animation.
struct SPRITEFADE {
  float from;
  float to;
  double elapsed;
  double duration;
};

// The size the sprite boards of these animations load with.
constexpr float kSpriteAnimeSize = 3.0f;

class SPRITEANIMESYSTEM : public BTLBASESYSTEM {
 public:
  explicit SPRITEANIMESYSTEM(BATTLEMAIN* battle);
  ~SPRITEANIMESYSTEM() override;

  // A new system started with the request; null (nothing shown) when the sprite cannot be
  // loaded or its motion cannot be played.
  static SPRITEANIMESYSTEM* Create(BATTLEMAIN* battle, const SPRITEANIME_DESC& desc);

  // Stops first; then loads and plays the request. On success started and activated.
  bool StartWith(const SPRITEANIME_DESC& desc);
  // A directional, unmirrored board with a direction controller at the point, playing the
  // request; false when it cannot be loaded or played.
  bool Setup(const SPRITEANIME_DESC& desc);
  // Between a start and the first update only: the board's alpha goes from one value to the
  // other over the motion's duration. Always answers false.
  bool SetFade(float fromAlpha, float toAlpha);
  BTLOBJBOARD* GetBoard() const { return board_; }
  bool IsEnded() const { return ended_; }
  const SPRITEFADE* GetFade() const { return fade_; }

  const char* GetClassName() const override;
  int32_t GetReleasePolicy() const override;
  // Started only with a request.
  bool Start() override;
  bool DoStart() override;
  bool OnStart() override;
  // Releases the board and drops the fade.
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // The fade catches up with the time the board has already played.
  bool OnFirstUpdate(const FRAMETIME& t) override;
  // The fade's step and the board's alpha; when the board's end rule has run out the system
  // stops and releases itself.
  bool OnUpdate(const FRAMETIME& t) override;

 private:
  BTLOBJBOARD* board_ = nullptr;
  bool ended_ = false;
  bool fadeAllowed_ = false;
  SPRITEFADE* fade_ = nullptr;
};

// A request of the motion (variant 0) at the point, through Create.
SPRITEANIMESYSTEM* SpawnSpriteAnime(BATTLEMAIN* battle, const char* file, const D3DXVECTOR3& position,
                                    int32_t motionId, const MOTIONTIMER& rule, double hold);
