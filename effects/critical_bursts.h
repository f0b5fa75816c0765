// Critical-hit bursts: two effects made only of chains of tweened sprites, each sprite spawning
// its successors from its own update.
//
// Id 75 (CTweenSprite75, once at the centre of the targets): a hundred "ball_03" motes gather
// into the centre, one per frame; when the 70th is spawned the camera shakes and eight
// flickering "circle_21" rings open one every 0.1 s; 1.5 s after the eighth, thirty smoke puffs
// rise one every 0.05 s while 25 ring-and-glint pairs burst around the centre and the camera
// shakes again.
//
// Id 74 (CTweenSprite74, per target): a grey disc grows for 2 s under a spinning, blinking
// "kyper0" mark; after 1 s the camera shakes, fifty smoke puffs rise one every 0.03 s and 49
// ring-and-glint pairs burst within 4 units of the target. Only the last target's chain sounds.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite75 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The rings (100 to 107) flicker through random colours.
  bool Draw() override;

  // Successor spawns; each clears the chain flag first and works from the anchor.
  void SpawnGathering(uint16_t stage);  // from within 30 units into the anchor
  void SpawnAtAnchor(uint16_t stage);
  void SpawnRising(uint16_t stage);     // from within 20 units, 6 to 10 units up
  void SpawnPair(uint16_t stage);       // stage + 1 and stage + 50 at one point within 15 units

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_TurnDirection = 0;  // 1 turns positive, 0 negative
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;
};

class CTweenSprite74 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The mark (stage 1) blinks; everything below stage 108 flickers through random colours.
  bool Draw() override;

  void SpawnPair(uint16_t stage);    // stage + 1 and stage + 50 at one point within 4 units
  void SpawnRising(uint16_t stage);  // from within 6 units, 8 to 17 units up

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  uint32_t m_Chain = 0;
  uint32_t m_Last = 0;  // the creator's last flag, handed to every sprite
  uint32_t m_Sound = 0;
};

// Reseeds the chains' generator and spawns the first mote within 20 units of the position.
CTweenSprite75* CreateTweenEffect75(const D3DXVECTOR3* position);
// Reseeds; "ef108" twice when last; the first sprite at the position.
CTweenSprite74* CreateTweenEffect74(const D3DXVECTOR3* position, bool last);

// One sprite of the stage's row; the size and colour indices are used by the rows that take
// them. Null for a stage code without a row or when the sprite cannot be made.
CTweenSprite75* SpawnTweenSprite75(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, uint32_t sizeIndex, uint32_t colourIndex);
CTweenSprite74* SpawnTweenSprite74(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last, uint32_t sizeIndex, uint32_t colourIndex);
