// The summon cut-in (CCutIn): every summon opens with a large 2D picture of the summoned
// creature that flies across the screen along a slanted line, slows down in the middle, leaves
// again at speed and drags a chain of tinted afterimages, while two broad additive bands of a
// repeating stripe picture ("cutin") scroll across the screen at the same angle. The cut-in is
// one task on layer 5 (drawn over everything else), in screen pixels; it knows nothing of the
// 3D scene, and the summon that creates it runs its own 3D part at the same time.
//
// Kinds 0 to 7, one per summon: 0 "cut_kazura", 1 "cut_yata", 2 "cut_seiryu", 3 "cut_genbu",
// 4 "cut_byakko", 5 "cut_suzaku", 6 "cut_kirin", 7 "cut_yatufusa". A cut-in of another kind
// shows nothing and stays until the effects are reset.
#pragma once
#include <cstdint>
#include <vector>

#include "effects/framework/effect_table.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/effect_track.h"
#include "platform/d3dx9/math.h"

class CScreenSprite;
class D3DTexture;

constexpr uint32_t kCutInKinds = 8;
constexpr uint32_t kCutInMaxTrail = 16;
// The usual chain of afterimages, and the travel of the picture from the screen's centre.
constexpr uint32_t kCutInTrail = 10;
constexpr float kCutInTravel = 1500.0f;

class CCutIn : public CEffectTask {
 public:
  // Loads the kind's picture and builds its flight; the trail takes at most 16 slots.
  CCutIn(int32_t kind, float brightness, const D3DXVECTOR3* startPosition, const D3DXVECTOR2* startSize,
         uint32_t trailLength);
  // Deletes the bands and gives the picture back.
  ~CCutIn() override;

  // Moves the picture along its flight and records its afterimages; false once the closing
  // hold is over.
  bool Update(float dt) override;
  // The first band, the afterimages from the oldest to the picture itself, the second band.
  bool Draw() override;

  // The flight from the entry direction (and, when given, the exit direction) over the
  // distance; replaces the bands.
  void BuildFlight(const D3DXVECTOR3& entry, float distance, const D3DXVECTOR3* exit);
  // The head's position (screen pixels from the viewport's centre) at the age; false once the
  // flight (hold included) is over. False without a flight.
  bool HeadAt(float age, D3DXVECTOR3* out) const;
  // The picture's rectangle and colour for a trail slot.
  void SlotQuad(uint32_t slot, RECT* rect, uint32_t* color) const;

  int32_t m_Kind;
  D3DXVECTOR2 m_Scale{1.0f, 1.0f};
  D3DXVECTOR2 m_Offset{0.0f, 0.0f};  // in picture-size units
  D3DXCOLOR m_Tint{1.0f, 1.0f, 1.0f, 1.0f};
  D3DXVECTOR3 m_TrailPositions[kCutInMaxTrail];  // screen pixels; slot 0 is the picture
  D3DXVECTOR2 m_TrailSizes[kCutInMaxTrail];
  uint32_t m_TrailLength;
  float m_Brightness;  // 0 hides the whole cut-in
  float m_AfterimageInterval = 0.1f;
  EffectTable m_Textures;
  D3DTexture* m_pPicture = nullptr;
  CScreenSprite* m_pBands[2] = {nullptr, nullptr};  // owned
  std::vector<float> m_Durations;
  std::vector<D3DXVECTOR3> m_Keys;  // screen pixels from the viewport's centre
  std::vector<EffectEase> m_Easings;  // null: the closing hold
  bool m_TrailPlaced = false;
};

// The cut-in of a summon: brightness 1, a trail of 10. Null when it cannot be made; the
// caller drops it, as it ends by itself.
CCutIn* CreateCutIn(int32_t kind);
// The picture of a kind, null outside 0 to 7.
const char* CutInPicture(int32_t kind);
