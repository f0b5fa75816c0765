#include "battleview/hud/popup.h"

#include "battleview/camera/btl_unit_body.h"
#include "battleview/hud/draw_something.h"
#include "engine/math_util.h"
#include "engine/system_base.h"

POPUP::POPUP(BATTLEMAIN* battle, DRAWSOMETHING* drawable, const POPUPTIMING& timing)
    : DRAWSOMETHING3DBASE(battle, drawable), m_Timing(timing) {}

const char* POPUP::GetClassName() const { return "POPUP"; }
int32_t POPUP::GetReleasePolicy() const { return SYSTEM_RELEASE_BY_MANAGER2; }

bool POPUP::OnStart() {
  m_Phase = POPUP_RISE;
  m_Clock = 0.0;
  m_BounceOffset = 0.0f;
  return m_pDrawable != nullptr;
}

bool POPUP::SetAnchorUnit(const BTLUNITBODY* unit) {
  if (!unit) return false;
  SetAnchor(unit->home);
  SetHeadOffset(-(unit->elevation + unit->size.y));
  return true;
}

void POPUP::SetHeadOffset(float offset) {
  if (m_HeadOffset == offset) return;
  m_HeadOffset = offset;
  m_Reproject = true;
}

bool POPUP::OnUpdate(const FRAMETIME& t) {
  m_ProjectionKey = -1;
  if (!t.advance[0]) return true;
  m_Clock += t.step;
  // One phase per step: each lasts until its clock exceeds its time, so at least one step.
  switch (m_Phase) {
    case POPUP_RISE: {
      // A parabola from 0.8 lift below the head point up to 0.16 lift above it at 4/7 of the
      // rise, settling at 0.38 lift.
      const float f = (float)(0.7 * m_Clock / m_Timing.rise) - 0.4f;
      m_BounceOffset = (6.0f * f * f - 0.4f * 0.4f) * m_Timing.lift;
      if (m_Clock > m_Timing.rise) {
        m_Phase = POPUP_HOLD;
        m_Clock = 0.0;
      }
      break;
    }
    case POPUP_HOLD:
      if (m_Clock > m_Timing.hold) {
        m_Phase = POPUP_FADE;
        m_Clock = 0.0;
      }
      break;
    case POPUP_FADE:
      if (m_pDrawable) m_pDrawable->SetAlpha(255 - DoubleToInt(255.0 * m_Clock / m_Timing.fade));
      if (m_Clock > m_Timing.fade) {
        m_Phase = POPUP_DONE;
        m_Clock = 0.0;
      }
      break;
    default:
      // Nothing of the pop-up may be touched after this.
      Release();
      break;
  }
  return true;
}

void POPUP::AdjustScreenPoint(D3DXVECTOR3* point) {
  point->y += (m_HeadOffset + m_BounceOffset) * WorldToScreenScale();
}
