// What the battle camera and the HUD's pop-ups read of a battle unit, filled in by the battle
// from its units, so that the camera and the HUD depend on no unit class:
// - BTLUNITBODY: where a unit stands and how large its body is;
// - BTLCAMERAUNITS: the battle's answer to "the units of these participants", which the camera
//   asks when it frames a whole group (all units, one side).
// The battle fills a body from its unit as: position = BATTLEUNIT::GetPosition (the ground
// position), home = GetHomePosition, elevation = GetElevation, size = GetSize (width, height,
// depth), heightOffset = the unit's height offset (0 for party units).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx9/math.h"

struct BTLUNITBODY {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 home{0.0f, 0.0f, 0.0f};
  float elevation = 0.0f;
  D3DXVECTOR3 size{0.0f, 0.0f, 0.0f};
  float heightOffset = 0.0f;
};

// Participant masks of the camera's groups: bit 0x1 players, 0x2 enemies, 0x100 able to act,
// 0x200 out of action (matched with no reference unit, not inverted, relative, targetable or not).
enum : uint32_t {
  BTLCAMERA_MASK_ALL = 0x303,
  BTLCAMERA_MASK_PLAYERS = 0x301,
  BTLCAMERA_MASK_ENEMIES = 0x302,
};

class BTLCAMERAUNITS {
 public:
  virtual ~BTLCAMERAUNITS() = default;
  // Clears out and appends the bodies of the participants that match the mask, in participant
  // order (BATTLEMAIN::CollectParticipantsIf with the mask).
  virtual void CollectBodies(uint32_t mask, std::vector<BTLUNITBODY>& out) = 0;
};
