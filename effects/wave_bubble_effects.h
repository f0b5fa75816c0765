// Wave and bubble effects with a level (effect ids 78 and 79): two chains of tweened sprites
// whose look follows the level word of the request.
//
// Id 79 (CTweenSprite79, once at the centre of the targets): a backdrop darkens the screen for
// 5.5 s of its own clock while a huge spinning wave rises and fades over it; a second after the
// wave appeared the camera shakes, 119 white crosses burst from the centre one per frame (the
// 20th roars and shakes harder, every fifth clicks) and 70 stones are drawn into the centre.
// With level 0 the crosses and stones flicker through greys; with any other level the backdrop
// and the crosses are not drawn, nothing flickers and the wave peaks opaque in a pale red.
//
// Id 78 (CTweenSprite78, per target): a glowing orb, 100 pink chant marks rising from it and 100
// bubbles swelling around it, one of each per frame, with two camera shakes. Level 0 draws them
// alpha-blended and stronger, any other level additive and fainter. Only the last target sounds
// and keeps the pictures.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite79 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  bool Draw() override;

  // Successor spawns; each clears the chain flag first and works from the anchor.
  void SpawnOutward(uint16_t stage);  // from the anchor to within 10 units (crosses 116 to 118 stay)
  void SpawnInward(uint16_t stage);   // from within 30 units into the anchor

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  float m_OwnClock = 0.0f;
  uint32_t m_Chain = 0;
  uint32_t m_TurnDirection = 0;  // non-zero turns positive
  uint32_t m_Level = 0;
};

class CTweenSprite78 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  bool Draw() override;

  void SpawnRising(uint16_t stage);  // from within 3 units, 4 to 7 units up
  void SpawnAround(uint16_t stage);  // standing within 4 units of the anchor

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  float m_OwnClock = 0.0f;
  uint32_t m_Chain = 0;
  uint32_t m_Last = 0;
  uint32_t m_Level = 0;
};

// Reseeds the chains' generator, plays "ef940" and "ef940b", and spawns the backdrop (stage 120)
// at the position.
CTweenSprite79* CreateTweenEffect79(const D3DXVECTOR3* position, uint32_t level);
// Reseeds; "ef435" when last; the orb at the position.
CTweenSprite78* CreateTweenEffect78(const D3DXVECTOR3* position, bool last, uint32_t level);

// One sprite of the stage's row; null for a code without a row or when it cannot be made.
CTweenSprite79* SpawnTweenSprite79(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, uint32_t direction, uint32_t level);
CTweenSprite78* SpawnTweenSprite78(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage, bool last, uint32_t level);
