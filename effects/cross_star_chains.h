// Cross and star sprite chains: tweened-sprite chains of up to 160 stages.
//
// The chant (CTweenSprite18, effect ids 18 and 24, colour index 0 and 1): at every target a
// ring and a rain of a hundred "recite_1" pictures falling 5 units, one per frame; at the caster
// a ring and a shower of a hundred blinking "cross_00" crosses that hang near where they start
// and then catch up with their end. The caster's chain sounds "ef108" at stages 40 and 50.
//
// The star cross (CTweenSprite29, ids 29 and 30, variant 0 and 1) at every target: a ring, a
// hundred blinking crosses rising 5 units, from stage 10 on thirty drifting "kyper0" fragments
// (stages 101 to 130) and, for id 30 only, thirty large spinning crosses (131 to 160).
//
// The first sprite of both classes (stage 0) keeps its own clock: it ages 0.025 s per update
// whatever the frame step, so it lives 120 updates.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite18 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The caster's crosses blink and ease their position by the time scale.
  bool Draw() override;

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  float m_TimeScale = 0.01f;
  float m_OwnClock = 0.0f;
  uint32_t m_Kind = 0;  // 0 at a target, 1 at the caster
  uint8_t m_ColourIndex = 0;
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;         // handed on to the successors
  uint32_t m_SoundPending = 0;  // this sprite's own
};

class CTweenSprite29 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The rising crosses (1 to 100) ease their position by the time scale; they and the large
  // crosses blink.
  bool Draw() override;

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  float m_TimeScale = 0.01f;
  float m_OwnClock = 0.0f;
  uint8_t m_TurnDirection = 0;  // the fragments' turn: 0 backwards, 1 forwards
  uint8_t m_Variant = 0;        // 0 id 29, 1 id 30
  uint32_t m_Sound = 0;
  uint32_t m_SoundPending = 0;
  uint32_t m_Chain = 0;
};

// Ids 18 (colour index 0) and 24 (1): kind 0 at a target, 1 at the caster; "ef805" when last
// at a target.
CTweenSprite18* CreateChantEffect(const D3DXVECTOR3* position, uint8_t colourIndex, uint32_t kind, bool last);
CTweenSprite18* StartChantEffect(const D3DXVECTOR3& position, uint8_t colourIndex, uint32_t kind, bool sound);
CTweenSprite18* SpawnChantSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                 uint16_t stage, uint8_t colourIndex, uint32_t kind, bool sound);

// Ids 29 (variant 0) and 30 (1); no sound of their own creator.
CTweenSprite29* CreateStarCross(const D3DXVECTOR3* position, uint8_t variant, bool last);
CTweenSprite29* StartStarCross(const D3DXVECTOR3& position, uint8_t variant, bool sound);
// Null above stage 160, for 131 to 160 with variant 0, or when the sprite cannot be made.
CTweenSprite29* SpawnStarCrossSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                     uint16_t stage, uint8_t variant, bool sound);
