/*
 * Puts a drawable on screen through the battle's 2D drawing. Each drawer takes over its creator's
 * reference to the drawable and releases it once, in OnStop or else in the destructor. Each draw
 * sets alpha blending and then calls the drawable's Render. The 2D drawer moves its 2D priority to
 * the drawable's depth key whenever the two differ. The 3D drawer also connects to the update
 * list. Each update marks its projection stale, so the next pass-3 draw projects the anchor, lets
 * AdjustScreenPoint move the point and makes the result the drawable's position.
 */
#include "battleview/hud/draw_something_system.h"

#include "battle/battle_main.h"
#include "battleview/hud/draw_something.h"
#include "sprite/bbcontrol_body.h"

namespace {

// The scene's 2D pass, and its ordinary alpha blending.
constexpr int kPass2D = 3;
constexpr int32_t kBlendAlpha = 1;

}  // namespace

// ---------------------------------------------------------------------------------------
// DRAWSOMETHING2D

DRAWSOMETHING2D::DRAWSOMETHING2D(BATTLEMAIN* battle, DRAWSOMETHING* drawable)
    : BTLBASESYSTEM(battle), m_pDrawable(drawable) {}

// OnStop nulls the pointer, so a drawer that was stopped releases nothing here.
DRAWSOMETHING2D::~DRAWSOMETHING2D() {
  if (m_pDrawable) m_pDrawable->Release();
}

const char* DRAWSOMETHING2D::GetClassName() const { return "DRAWSOMETHING2D"; }

// Refusing to start makes the factory release the drawer, and the drawable with it.
bool DRAWSOMETHING2D::OnStart() { return m_pDrawable != nullptr; }

void DRAWSOMETHING2D::OnStop(int) {
  if (m_pDrawable) m_pDrawable->Release();
  m_pDrawable = nullptr;
}

// This priority holds until the first draw learns the drawable's depth key.
void DRAWSOMETHING2D::OnActivate() {
  m_Priority = kHudDrawablePriority;
  GetBattle()->Connect2D(this, m_Priority);
}

void DRAWSOMETHING2D::OnDeactivate() { GetBattle()->Disconnect2D(this); }

bool DRAWSOMETHING2D::OnDraw(int pass, bool flag) {
  if (!m_pDrawable || !m_Visible || pass != kPass2D || flag) return true;
  // For example, z 0.5 gives -6998, which is the starting priority, so nothing is reordered. z 1
  // gives -7248 and z 0 gives -6748.
  const int32_t key = m_pDrawable->DepthKey();
  // Set2DPriority is called only when the key has changed, not on every frame.
  if (key != m_Priority) {
    m_Priority = key;
    GetBattle()->Set2DPriority(this, key);
  }
  GetBattle()->GetRenderState().SetBlendMode(kBlendAlpha, false);
  m_pDrawable->Render();
  return true;
}

// ---------------------------------------------------------------------------------------
// DRAWSOMETHING3DBASE

DRAWSOMETHING3DBASE::DRAWSOMETHING3DBASE(BATTLEMAIN* battle, DRAWSOMETHING* drawable)
    : BTLBASESYSTEM(battle), m_pDrawable(drawable) {}

DRAWSOMETHING3DBASE::~DRAWSOMETHING3DBASE() {
  if (m_pDrawable) m_pDrawable->Release();
}

const char* DRAWSOMETHING3DBASE::GetClassName() const { return "DRAWSOMETHING3DBASE"; }

bool DRAWSOMETHING3DBASE::OnStart() { return m_pDrawable != nullptr; }

void DRAWSOMETHING3DBASE::OnStop(int) {
  if (m_pDrawable) m_pDrawable->Release();
  m_pDrawable = nullptr;
}

void DRAWSOMETHING3DBASE::OnActivate() {
  GetBattle()->ConnectUpdate(this, 0);
  m_Priority = kHudDrawablePriority;
  GetBattle()->Connect2D(this, m_Priority);
}

void DRAWSOMETHING3DBASE::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->Disconnect2D(this);
}

bool DRAWSOMETHING3DBASE::OnUpdate(const FRAMETIME&) {
  m_ProjectionKey = -1;
  return true;
}

void DRAWSOMETHING3DBASE::AdjustScreenPoint(D3DXVECTOR3*) {}

float DRAWSOMETHING3DBASE::WorldToScreenScale() const {
  BATTLEMAIN* battle = GetBattle();
  return battle->GetMapInfo().hudScale /
         (battle->GetView().GetParams().fov * battle->GetBattleCamera().GetParams().distance);
}

bool DRAWSOMETHING3DBASE::OnDraw(int pass, bool flag) {
  if (!m_pDrawable || !m_Visible) return true;
  if (pass == kPass2D) {
    // A draw whose flag differs from the one at the last projection also projects again.
    const int32_t key = flag ? 1 : 0;
    if (key != m_ProjectionKey || m_Reproject) {
      m_ProjectionKey = key;
      m_Reproject = false;
      D3DXVECTOR3 point;
      BBControl_Body::Instance()->RenderToClient(&point, &m_Anchor);
      AdjustScreenPoint(&point);
      // SetPosition raises the drawable's dirty flags, so Render lays out again at the new point.
      m_pDrawable->SetPosition(point.x, point.y, point.z);
      const int32_t depth = m_pDrawable->DepthKey();
      if (depth != m_Priority) {
        m_Priority = depth;
        GetBattle()->Set2DPriority(this, depth);
      }
    }
  }
  GetBattle()->GetRenderState().SetBlendMode(kBlendAlpha, false);
  m_pDrawable->Render();
  return true;
}

// ---------------------------------------------------------------------------------------
// DRAWSOMETHING3D

const char* DRAWSOMETHING3D::GetClassName() const { return "DRAWSOMETHING3D"; }

void DRAWSOMETHING3D::SetScaledOffset(bool scaled) {
  // An unchanged flag returns early and does not force a new projection.
  if (m_ScaledOffset == scaled) return;
  m_ScaledOffset = scaled;
  m_Reproject = true;
}

void DRAWSOMETHING3D::AdjustScreenPoint(D3DXVECTOR3* point) {
  if (!m_ScaledOffset) {
    *point += m_Offset;
    return;
  }
  // For example, a scale of 30 pixels per unit and an offset of (0, -2, 0) move the point 60
  // pixels up. z is always added unscaled.
  const float s = WorldToScreenScale();
  point->x += m_Offset.x * s;
  point->y += m_Offset.y * s;
  point->z += m_Offset.z;
}
