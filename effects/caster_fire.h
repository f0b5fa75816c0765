// Caster-to-target fire (effect id 55), built of tweened sprites of class CTweenSprite55: a
// chant circle opens at the caster and sends forty shrinking blue-white orbs to the target,
// one every 0.025 s; 0.8 s after the first orb left, a fire blast at the target throws sparks
// around it and a spray of orange rings onward along the line of flight. Unlike the other
// chains, its emitters (the chant circle and the blast) emit by elapsed time rather than one
// sprite per frame. Every target has a chain of its own from the same caster; only the last
// target's chain draws the chant circle and sounds.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite55 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // Stage 0 only for the last target's chain; stages 1 to 91.
  bool Draw() override;

  // Successor spawns, between this sprite's source and target.
  void SpawnFlight(uint16_t stage);    // source to target
  void SpawnAtTarget(uint16_t stage);  // at the target; clears the chain flag
  void SpawnSpark(uint16_t stage);     // from the target to within 8 units of it
  void SpawnOnward(uint16_t stage);    // from the target on by the flight's length

  D3DXVECTOR3 m_Source{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Target{0.0f, 0.0f, 0.0f};
  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_EmitterKind = 0;
  float m_TurnSpeed = 0.01f;
  uint32_t m_Chain = 0;
  uint32_t m_Last = 0;
  uint32_t m_Sound = 0;
  int16_t m_EmitCount = 0;
};

// Reseeds the chains' generator; "ef106" when last; the chant circle at the source.
CTweenSprite55* CreateTweenEffect55(const D3DXVECTOR3* source, const D3DXVECTOR3* target, bool last);
// One sprite of the stage's row; null for a code without a row or when it cannot be made.
CTweenSprite55* SpawnTweenSprite55(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& source,
                                   const D3DXVECTOR3& target, uint16_t stage, uint8_t emitterKind, bool last);
