// The summon burst of effect id 53: the summon's cut-in and a two-stage chain of tweened sprites
// once at the centre of the targets.
//
// First stage (CTweenSprite53): the screen pales for 14.5 s; after a second eight coloured
// circles, each with a spinning, flickering fan of "kyper0" marks, fly into the centre one per
// frame (the first two along the z axis, the others from a vertical ring of radius 40), each
// chiming. 1.8 s after the last circle the second stage begins.
//
// Second stage (CTweenSprite53B): a hundred motes gather into the centre one per frame, starting
// near the world origin; the sixth shakes the camera and opens eight growing "s_ring0" rings 0.1
// s apart, whose last opens eight "circle_21" rings, whose last, 1.5 s later, shakes the camera
// again and bursts into smoke puffs, ring-and-glint pairs and wind streaks. Unlike id 51 the
// chain keeps nothing shared: a second request runs a second, independent chain.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite53 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The backdrop in pixels; a mark (9 to 16) four times, blinking, at its angle and its three
  // trail angles.
  bool Draw() override;

  float m_Angle = 0.0f;
  float m_Trail[3] = {0.0f, 0.0f, 0.0f};
  uint16_t m_Stage = 0;
  int8_t m_TrailCounter = 0;  // -1 until the mark first turns
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;
};

class CTweenSprite53B : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The rings (100 to 115) flicker through random greys.
  bool Draw() override;

  // Successor spawns; each clears the chain flag first and works from the anchor.
  void SpawnGathering(uint16_t stage);  // from within 30 units into the anchor
  void SpawnAtAnchor(uint16_t stage);
  void SpawnScattered(uint16_t stage);  // standing within 20 units
  void SpawnPair(uint16_t stage);       // stage + 1 and stage + 50 at one point within 15 units
  void SpawnOutward(uint16_t stage);    // from within 5 units on by up to 30

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_Chain = 0;
  uint8_t m_TurnDirection = 0;  // 1 turns positive, 0 negative
  uint32_t m_Sound = 0;
};

// Reseeds the chains' generator; with the flag set starts the cut-in of kind 7 and the first
// stage (the backdrop at the world origin, anchored at the position) and answers its first
// sprite; without it makes nothing and answers null.
CTweenSprite53* CreateTweenEffect53(const D3DXVECTOR3* position, uint32_t flag);
// Reseeds and spawns the backdrop at the point with the anchor.
CTweenSprite53* StartTweenSprite53(const D3DXVECTOR3& point, const D3DXVECTOR3& anchor);
// Reseeds and spawns the first mote of the second stage, from within 30 units of the point into
// it, with the anchor.
CTweenSprite53B* StartTweenSprite53B(const D3DXVECTOR3& point, const D3DXVECTOR3& anchor);

// One sprite of the stage's row; the size and colour indices are used by the rows that take
// them. Null for a code without a row or when it cannot be made.
CTweenSprite53* SpawnTweenSprite53(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage);
CTweenSprite53B* SpawnTweenSprite53B(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                     uint16_t stage, uint32_t sizeIndex, uint32_t colourIndex);
