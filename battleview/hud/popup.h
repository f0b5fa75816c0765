// POPUP: a HUD drawable that shows up over a battle unit, bounces up and settles, stays a
// moment, fades out and then removes itself: the battle's damage and healing figures and result
// icons. It follows a world anchor through the camera's projection (DRAWSOMETHING3DBASE), adds a
// vertical screen offset that grows with the unit's height and its bounce, and runs its own
// clock of three phases (rise, hold, fade) on the battle's fixed steps while the first advance
// switch is on. Made by ICON::CreatePopup, NUMBER::CreatePopup and NUMBER::CreateTablePopup;
// its callers drop the pointer without releasing it: the pop-up's own release after the fade is
// its last, and the scene's managers release one still running when the battle ends.
#pragma once
#include <cstdint>

#include "battleview/hud/draw_something_system.h"

struct BTLUNITBODY;

struct POPUPTIMING {
  double rise;  // seconds
  double hold;  // seconds
  double fade;  // seconds
  float lift;   // world units; scales the bounce
};

// Phases of a pop-up's clock; anything after the fade is finished.
enum : uint32_t { POPUP_RISE = 0, POPUP_HOLD = 1, POPUP_FADE = 2, POPUP_DONE = 3 };

class POPUP : public DRAWSOMETHING3DBASE {
 public:
  // Takes over the caller's reference to the drawable.
  POPUP(BATTLEMAIN* battle, DRAWSOMETHING* drawable, const POPUPTIMING& timing);

  const char* GetClassName() const override;
  int32_t GetReleasePolicy() const override;
  // Phase, clock and bounce back to 0; refused without a drawable.
  bool OnStart() override;
  // Advances the clock and the phases; after the fade the pop-up releases itself.
  bool OnUpdate(const FRAMETIME& t) override;
  // y += (head offset + bounce offset) x WorldToScreenScale.
  void AdjustScreenPoint(D3DXVECTOR3* point) override;

  // Anchors the pop-up at the unit's home position, starting above its head; false without a
  // unit.
  bool SetAnchorUnit(const BTLUNITBODY* unit);
  void SetHeadOffset(float offset);
  float GetHeadOffset() const { return m_HeadOffset; }
  uint32_t GetPhase() const { return m_Phase; }
  double GetClock() const { return m_Clock; }
  float GetBounceOffset() const { return m_BounceOffset; }
  const POPUPTIMING& GetTiming() const { return m_Timing; }

 private:
  POPUPTIMING m_Timing;
  float m_HeadOffset = 0.0f;  // world height of the anchor; negative is up
  uint32_t m_Phase = POPUP_RISE;
  double m_Clock = 0.0;
  float m_BounceOffset = 0.0f;
};
