// Stone storm and falling wind (effect ids 54 and 59): two chains of tweened sprites of the wind
// and earth kind.
//
// Id 54 (CTweenSprite54, once at the centre of the targets): ten white whirlwind discs pulse at
// the centre, one every 0.3 s of their own clock; the fourth disc starts thirty wind streaks
// lying on the ground and spinning outward (one per frame) and fifty dust clouds (one every 0.03
// s of its clock); the fourth streak roars, shakes the camera and starts eighty small stones and
// sixty big stones flung up one per frame each; the sixteenth streak roars and shakes again;
// every tenth big stone thuds.
//
// Id 59 (CTweenSprite59, per target): forty purple wind streaks drop through the target one per
// frame, each spinning fast at first and slowing down. Only the last target's chain sounds and
// keeps the effect's picture loaded.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite54 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The streaks (10 to 39) lie on the ground, tilted; everything else faces the screen.
  bool Draw() override;

  // Successor spawns; each clears the chain flag first and works from the anchor.
  void SpawnAtAnchor(uint16_t stage);
  void SpawnOutward(uint16_t stage);   // from the anchor to within 20 units of it
  void SpawnStone(uint16_t stage);     // flung 10 to 19 units up from near the anchor
  void SpawnDust(uint16_t stage);      // rising 10 to 19 units from near the anchor
  void SpawnBigStone(uint16_t stage);  // heaved 3 to 8 units up from near the anchor

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_Kind = 0;           // handed on unchanged
  uint8_t m_TurnDirection = 0;  // 1 turns positive, 0 negative
  float m_TurnSpeed = 0.01f;
  float m_OwnClock = 0.0f;
  float m_Tilt = 0.0f;          // the ground streaks lean toward x by this
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;
};

class CTweenSprite59 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  bool Draw() override;

  // The next streak, dropping 4 or 6 units through a point within a unit of the anchor; clears
  // the chain flag.
  void SpawnFalling(uint16_t stage);

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  uint32_t m_Chain = 0;
  uint32_t m_Last = 0;
};

// Reseeds the chains' generator, plays "ef117" and "ef163", and spawns the first disc at the
// position.
CTweenSprite54* CreateTweenEffect54(const D3DXVECTOR3* position);
// Reseeds; "ef098" twice when last; the first streak dropping through the position.
CTweenSprite59* CreateTweenEffect59(const D3DXVECTOR3* position, bool last);

// One sprite of the stage's row; null for a code without a row or when it cannot be made.
CTweenSprite54* SpawnTweenSprite54(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, uint8_t kind);
CTweenSprite59* SpawnTweenSprite59(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last);
