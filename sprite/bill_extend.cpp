/*
 * Extends a billboard so an animation label is either one of its own (plain mode) or resolved by
 * an attached ExtendController into a direction-specific label. The billboard owns its controller:
 * SetController and the destructor detach it and delete it only when Detach returns nonzero.
 * Refresh is the central path: it restarts or keeps the base animation, restores the render
 * position, re-applies the user's flags with the mirror bit combined with the label's, and lets
 * the controller apply the angle. Angle setters forward to the controller only on a bitwise
 * change.
 */
#include "sprite/bill_extend.h"

#include <cstring>

#include "platform/d3dx9/math.h"
#include "sprite/bbcontrol_body.h"

namespace {

// Bitwise, so -0.0 and 0.0 differ.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---- ExtendController ----------------------------------------------------------------------------

ExtendController::~ExtendController() {
  if (m_Billboard) Detach(1);
}

bool ExtendController::Attach(BillExtend* billboard) {
  if (!billboard) return false;
  if (m_Billboard) Detach(0);
  m_Billboard = billboard;
  return true;
}

int32_t ExtendController::Detach(int32_t) {
  m_Billboard = nullptr;
  return 1;
}

// ---- BillExtend ----------------------------------------------------------------------------------

BillExtend::~BillExtend() {
  if (m_Controller) {
    // Cleared before Detach so the billboard no longer points at the controller during detachment;
    // deleted only when Detach returns nonzero.
    ExtendController* c = m_Controller;
    m_Controller = nullptr;
    if (c->Detach(0)) delete c;
  }
}

bool BillExtend::SetAnime(const char* label, uint32_t flags, double start) {
  if (!label || !GetCore()) return false;
  const int32_t mode = GetAnimeMode(label);
  if (mode < 0) return false;
  // 0xFFFFFFFF stands for the billboard's current flags.
  if (flags == 0xFFFFFFFFu) flags = *GetFlags();
  m_DirectionMode = mode;
  m_Label.label = label;  // copied first: the label may be this billboard's own
  // The controller sees the stored copy before Refresh starts the animation.
  if (m_Controller) m_Controller->OnSetAnime(m_Label.label.c_str(), flags, start);
  return Refresh(false, flags, start) != 0;
}

const char* BillExtend::GetAnimeLabel() { return m_Label.label.c_str(); }

bool BillExtend::IsExistAnime(const char* label) { return GetAnimeMode(label) >= 0; }

float BillExtend::GetAngle() { return m_UserAngle; }

void BillExtend::SetAngle(float angle) {
  if (SameFloat(angle, m_UserAngle)) return;
  m_UserAngle = angle;
  if (m_Controller) m_Controller->SetAngles(m_UserAngle, m_AngleOffset);
}

uint32_t* BillExtend::GetFlags() {
  m_UserFlags = GetFlagWord();
  // Outside plain mode the reported mirror bit is the user's, not the combined one the base
  // billboard holds.
  if (m_DirectionMode != BILLEXTEND_MODE_PLAIN)
    m_UserFlags = (m_UserFlags & ~BB_FLAG_MIRROR_X) | (m_UserMirror ? BB_FLAG_MIRROR_X : 0u);
  return &m_UserFlags;
}

void BillExtend::SetFlags(const uint32_t* flags) {
  // -1 changes nothing, the user's mirror bit included.
  if (!flags || *flags == 0xFFFFFFFFu) return;
  uint32_t word = *flags;
  m_UserMirror = (word & BB_FLAG_MIRROR_X) ? 1 : 0;
  if (m_DirectionMode != BILLEXTEND_MODE_PLAIN)
    word = (word & ~BB_FLAG_MIRROR_X) | ((m_UserMirror ^ m_Label.mirror) ? BB_FLAG_MIRROR_X : 0u);
  Billboard::SetFlags(&word);
}

bool BillExtend::FilterVisible(bool visible) { return visible && Refresh(true, 0xFFFFFFFFu, 0.0) != 0; }

float BillExtend::GetViewAngle() { return m_ViewAngle; }

void BillExtend::SetViewAngle(float angle) {
  if (SameFloat(angle, m_ViewAngle)) return;
  m_ViewAngle = angle;
  if (m_Controller) {
    m_Controller->OnViewAngle(m_ViewAngle);
    m_Controller->SetAngles(m_UserAngle, m_AngleOffset);
  }
}

int32_t BillExtend::GetAnimeMode(const char* label) {
  if (!label || !GetCore()) return BILLEXTEND_MODE_NONE;
  if (Billboard::IsExistAnime(label)) return BILLEXTEND_MODE_PLAIN;
  // A label of the billboard's own wins over any the controller offers.
  return m_Controller ? m_Controller->GetDirectionMode(label) : BILLEXTEND_MODE_NONE;
}

int32_t BillExtend::GetDirectionMode() { return m_DirectionMode; }

bool BillExtend::SetBaseAnime(const char* label, uint32_t flags, double start, bool* result) {
  // Entering the first frame may run hooks that delete this billboard: then nothing more of
  // it is touched.
  BBControl_Body* manager = GetManager();
  const uint32_t changes = manager ? manager->GetChangeCount() : 0;
  *result = Billboard::SetAnime(label, flags, start);
  // The change count skips the registration lookup unless the manager changed during the call;
  // false means this billboard is gone.
  return !manager || manager->GetChangeCount() == changes || manager->IsBillboardRegistered(this);
}

int32_t BillExtend::Refresh(bool keep, uint32_t flags, double start) {
  D3DXVECTOR3 p;
  if (m_DirectionMode == BILLEXTEND_MODE_PLAIN) {
    // keep on a plain label leaves the running animation alone.
    if (keep) return 1;
    // The position is saved before and restored after the base animation so a restart does not
    // move the billboard.
    GetRenderPosition(&p);
    bool r = false;
    if (!SetBaseAnime(m_Label.label.c_str(), flags, start, &r)) return 0;
    SetRenderPosition(p);
    if (m_Controller) m_Controller->ApplyAngle();
    return r ? 1 : 0;
  }
  if (!m_Controller) return 0;
  // 0 from UpdateDirection is reported as success without restarting the animation.
  if (m_Controller->UpdateDirection(&m_Label, keep) == 0) return 1;
  if (keep) {
    flags = *GetFlags();
    start = GetAnimeTime();
  }
  const char* text = m_Controller->GetDirectedLabel(&m_Label, keep, flags, start);
  if (!text) return 1;
  // The label is copied: it lives in the controller's buffer, which the animation start may
  // change through the hooks.
  const std::string directed = text;
  GetRenderPosition(&p);
  bool r = false;
  // Started with default flags, then SetFlags applies the user's flags so the mirror bit is
  // recombined with the new label's.
  if (!SetBaseAnime(directed.c_str(), BB_FLAGS_DEFAULT, start, &r)) return 0;
  SetRenderPosition(p);
  SetFlags(&flags);
  if (m_Controller) m_Controller->ApplyAngle();
  return r ? 1 : 0;
}

bool BillExtend::SetController(ExtendController* controller, ExtendController** previous) {
  if (m_Controller) {
    ExtendController* old = m_Controller;
    m_Controller = nullptr;
    // A controller whose Detach returns 0 is neither handed back nor deleted.
    if (old->Detach(0) == 0) {
      if (previous) *previous = nullptr;
    } else if (previous) {
      *previous = old;
    } else {
      delete old;
    }
  } else if (previous) {
    *previous = nullptr;
  }
  // The old controller is already gone, so a null or refused controller leaves the billboard
  // without one.
  if (!controller || !controller->Attach(this)) return false;
  m_Controller = controller;
  return true;
}

void BillExtend::SetAngleOffset(float offset) {
  if (SameFloat(offset, m_AngleOffset)) return;
  m_AngleOffset = offset;
  if (m_Controller) m_Controller->SetAngles(m_UserAngle, m_AngleOffset);
}

// Restarts the current label with the present flags and animation time.
int32_t BillExtend::Restart() { return Refresh(false, *GetFlags(), GetAnimeTime()); }
