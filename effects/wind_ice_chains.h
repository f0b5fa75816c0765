// Wind and ice sprite chains: two per-target effects built of tweened sprites, each in a warm
// (colour index 0: red-orange) and a cold (1: blue) tint.
//
// The wind column (CTweenSprite16, effect ids 16 and 22) is fifty "wind_03" wisps, one per
// frame, each rising 2 or 3 units from a point jittered by up to one unit around the target,
// growing, swelling to alpha 64 and back over 1.5 s, turning ever faster, each stage a little
// darker than the one before.
//
// The ice burst (CTweenSprite17, ids 17 and 23) is a ring, then two "wind_0" quarters spinning
// backwards over it, then 0.2 s later a flickering ice crystal with a light flash, whose
// "ef112" sounds 0.2 s after it appears.
//
// Sounds and the textures kept for the whole effect belong to the last target's chain only.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

class CTweenSprite16 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  // Spawns the next stage one update after the sprite's creation, turns, lives its lifetime.
  bool Update(float dt) override;
  bool Draw() override;

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint8_t m_ColourIndex = 0;
  float m_TurnSpeed = 0.01f;
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;
};

class CTweenSprite17 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  // Ring: spawns the quarters; first quarter: spawns the crystal after 0.2 s; crystal: sounds
  // after 0.2 s. Everything that turns turns backwards.
  bool Update(float dt) override;
  // The crystal (stage codes above 2) flickers through random tints of its colour.
  bool Draw() override;

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  float m_TurnSpeed = 0.01f;
  uint8_t m_ColourIndex = 0;
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;
};

constexpr uint16_t kWindColumnStages = 50;

// Ids 16 (colour index 0) and 22 (1): "ef075" twice when last, then the column.
CTweenSprite16* CreateWindColumn(const D3DXVECTOR3* position, uint8_t colourIndex, bool last);
// Reseeds the chains' generator and spawns stage 0 at a jittered point under the target.
CTweenSprite16* StartWindColumn(const D3DXVECTOR3& position, uint8_t colourIndex, bool sound);
// One wisp of stage 0 to 49; null from stage 50 on or when it cannot be made.
CTweenSprite16* SpawnWindColumnSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                      uint16_t stage, uint8_t colourIndex, bool sound);

// Ids 17 (colour index 0) and 23 (1): "ef801" when last, then the burst.
CTweenSprite17* CreateIceBurst(const D3DXVECTOR3* position, uint8_t colourIndex, bool last);
CTweenSprite17* StartIceBurst(const D3DXVECTOR3& position, uint8_t colourIndex, bool sound);
// Stage 0 the ring, 1 and 2 the quarters, 3 and above the crystal.
CTweenSprite17* SpawnIceBurstSprite(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                    uint16_t stage, uint8_t colourIndex, bool sound);
