// The summon burst of effect id 51: the summon's cut-in and a chain of tweened sprites
// (CTweenSprite51) once at the centre of the targets. The screen turns red over 8.5 s; after a
// second the camera shakes and flame columns rise on a ring of radius 24 around the centre, one
// every 0.025 s; the 20th column starts a ring of radius 16 and scattered fire bursts, the 30th
// thrown stones; the 70th column of the second ring starts a ring of radius 8, whose 149th
// column roars, shakes the camera and starts rising chant marks and flat whirls on the ground.
//
// Seven emission counters, one per kind of emission, drive the chain. They are shared by every
// CTweenSprite51 of the program, not kept per effect: the backdrop of each id-51 effect sets
// them to their starts when it fires, and each range's newest sprite emits with the counter's
// value and advances it. Two id-51 effects running at once therefore share and disturb them.
#pragma once
#include <cstdint>

#include "effects/tweened_sprites.h"

// The shared emission counters of the id-51 chains, by emission range: flame columns of the
// outer, middle and inner ring, fire bursts, stones, chant marks, ground whirls.
struct TweenSprite51Counters {
  static constexpr int kRanges = 7;
  uint32_t next[kRanges];
};
TweenSprite51Counters& GetTweenSprite51Counters();

class CTweenSprite51 : public CTweenSprite {
 public:
  using CTweenSprite::CTweenSprite;
  bool Update(float dt) override;
  // The backdrop in pixels, the whirls (381 and above) flat on the ground, the rest facing the
  // screen in world size.
  bool Draw() override;

  // Successor spawns; each clears the chain flag first and works from the anchor.
  void SpawnOnCircle(uint16_t stage, float radius, float angle);  // on the ring, rising 10 units
  void SpawnScattered(uint16_t stage);                            // standing within 20 units
  void SpawnThrown(uint16_t stage);   // thrown 10 to 19 units up from within 15 units
  void SpawnRising(uint16_t stage);   // rising 10 to 19 units from near the anchor
  void SpawnAtAnchor(uint16_t stage);

  float m_Angle = 0.0f;
  uint16_t m_Stage = 0;
  uint32_t m_Chain = 0;
  uint32_t m_Sound = 0;
};

// Reseeds the chains' generator; with the flag set starts the cut-in of kind 5 and the chain
// (the backdrop at the world origin, anchored at the position) and answers its first sprite;
// without it makes nothing and answers null.
CTweenSprite51* CreateTweenEffect51(const D3DXVECTOR3* position, uint32_t flag);
// Reseeds and spawns the backdrop at the point with the anchor.
CTweenSprite51* StartTweenSprite51(const D3DXVECTOR3& point, const D3DXVECTOR3& anchor);
// One sprite of the stage's row; null for a code above 390 or when it cannot be made.
CTweenSprite51* SpawnTweenSprite51(const D3DXVECTOR3& start, const D3DXVECTOR3& end, const D3DXVECTOR3& anchor,
                                   uint16_t stage);
