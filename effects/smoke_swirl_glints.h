// Smoke swirl and red glints (effect ids 72 and 73): chains of tweened sprites of dark smoke,
// grey wind streaks lying on the ground and small red "heal_1" glints.
//
// Id 73 (CTweenSprite73, once at the centre of the targets): fifty smoke clouds drift around
// the centre, one per frame; the 49th starts ten grey whirlwind discs shrinking into the centre,
// the second disc forty streaks rushing into it one per frame (the 10th and 30th roar and shake
// the camera), and each streak leaves a red glint near the centre as it ends.
//
// Id 72 (CTweenSprite72, per target): five smoke clouds swell at the target; a second later the
// camera shakes and twenty streaks spin outward one per frame, each with a glint beside the
// target. Every target shakes the camera; only the last one chimes and keeps the pictures.
//
// Every spawn first draws a light grey, a dark grey and which of the two the sprite takes; the
// streaks show the top-left quarter of their picture in the light grey and the top-right one in
// the dark grey.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite73 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The streaks (10 to 49) lie on the ground, tilted; the rest face the screen.
  bool Draw() override;

  // Successor spawns; each clears the chain flag first and works from the anchor.
  void SpawnAtAnchor(uint16_t stage);
  void SpawnInward(uint16_t stage);  // from within 20 units into the anchor
  void SpawnDrift(uint16_t stage);   // from within 15 units on by as much again
  void SpawnGlint(uint16_t stage);   // standing within 5 units of the anchor

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_TurnDirection = 0;  // 1 turns positive, 0 negative
  float m_TurnSpeed = 0.01f;
  float m_OwnClock = 0.0f;
  float m_Tilt = 0.0f;
  uint32_t m_Chain = 0;
  uint32_t m_Glint = 0;  // a streak leaves its glint when it ends
  uint32_t m_Sound = 0;
};

class CTweenSprite72 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The streaks (5 to 24) lie on the ground, tilted; the rest face the screen.
  bool Draw() override;

  void SpawnDrift(uint16_t stage);    // from within 3 units on by as much again
  void SpawnOutward(uint16_t stage);  // from the anchor to within 7 units of it
  void SpawnGlint(uint16_t stage);    // standing within 2 units of the anchor

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_TurnDirection = 0;
  float m_TurnSpeed = 0.01f;
  float m_OwnClock = 0.0f;
  float m_Tilt = 0.0f;
  uint32_t m_Chain = 0;
  uint32_t m_Streak = 0;  // set on the streaks; nothing reads it
  uint32_t m_Last = 0;    // the creator's last flag, handed to every sprite
  uint32_t m_Sound = 0;
};

// Reseeds the chains' generator, plays "ef077" and spawns the first smoke cloud (stage 50) at
// the position.
CTweenSprite73* CreateTweenEffect73(const D3DXVECTOR3* position);
// Reseeds; "ef077" when last; the first smoke cloud at the position.
CTweenSprite72* CreateTweenEffect72(const D3DXVECTOR3* position, bool last);

// One sprite of the stage's row; null for a code without a row or when it cannot be made.
CTweenSprite73* SpawnTweenSprite73(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage);
CTweenSprite72* SpawnTweenSprite72(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last);
