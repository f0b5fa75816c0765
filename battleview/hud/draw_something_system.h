// The drawer systems that put a HUD drawable (draw_something.h) on the battle's screen. Each
// holds one reference to its drawable (taken over from its creator, released when stopped),
// connects itself to the scene's "draw2DSystem" and renders the drawable in the 2D pass with
// alpha blending, at the 2D priority of the drawable's depth key (so a deeper drawable is drawn
// first, behind the nearer ones):
// - DRAWSOMETHING2D draws it where it stands on the logical 800x600 screen;
// - DRAWSOMETHING3DBASE first moves it to the screen projection of a point of the battle world
//   (its anchor), projected again after every fixed step so that a moving camera moves it;
// - DRAWSOMETHING3D adds a screen offset, which may be world-sized (shrinking as the camera
//   draws back or the view widens).
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "platform/d3dx9/math.h"

class DRAWSOMETHING;

// The 2D priority of one-off drawables before their depth is known.
constexpr int32_t kHudDrawablePriority = -6998;

class DRAWSOMETHING2D : public BTLBASESYSTEM {
 public:
  // Takes over the caller's reference to the drawable.
  DRAWSOMETHING2D(BATTLEMAIN* battle, DRAWSOMETHING* drawable);
  ~DRAWSOMETHING2D() override;

  const char* GetClassName() const override;
  // Refused without a drawable.
  bool OnStart() override;
  // Releases the drawable.
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnDraw(int pass, bool flag) override;

  DRAWSOMETHING* GetDrawable() const { return m_pDrawable; }
  int32_t GetPriority() const { return m_Priority; }
  bool IsVisible() const { return m_Visible; }
  void SetVisible(bool visible) { m_Visible = visible; }

 private:
  DRAWSOMETHING* m_pDrawable;
  int32_t m_Priority = kHudDrawablePriority;
  bool m_Visible = true;
};

class DRAWSOMETHING3DBASE : public BTLBASESYSTEM {
 public:
  // Takes over the caller's reference to the drawable.
  DRAWSOMETHING3DBASE(BATTLEMAIN* battle, DRAWSOMETHING* drawable);
  ~DRAWSOMETHING3DBASE() override;

  const char* GetClassName() const override;
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // Marks the projection stale.
  bool OnUpdate(const FRAMETIME& t) override;
  bool OnDraw(int pass, bool flag) override;
  // The projected point (x, y in logical pixels, z the depth) before it becomes the
  // drawable's position; the base leaves it.
  virtual void AdjustScreenPoint(D3DXVECTOR3* point);

  // The anchor is projected again at the next draw when the projection is stale.
  void SetAnchor(float x, float y, float z) { m_Anchor = D3DXVECTOR3(x, y, z); }
  void SetAnchor(const D3DXVECTOR3& anchor) { m_Anchor = anchor; }
  const D3DXVECTOR3& GetAnchor() const { return m_Anchor; }
  DRAWSOMETHING* GetDrawable() const { return m_pDrawable; }
  int32_t GetPriority() const { return m_Priority; }
  int32_t GetProjectionKey() const { return m_ProjectionKey; }
  bool IsVisible() const { return m_Visible; }
  void SetVisible(bool visible) { m_Visible = visible; }

  // Screen pixels per world unit at the battle camera's distance: the battle map record's
  // HUD scale / (the view's vertical field of view x the camera's distance).
  float WorldToScreenScale() const;

 protected:
  DRAWSOMETHING* m_pDrawable;
  int32_t m_Priority = kHudDrawablePriority;
  D3DXVECTOR3 m_Anchor{0.0f, 0.0f, 0.0f};
  int32_t m_ProjectionKey = -1;  // -1: stale
  bool m_Reproject = true;
  bool m_Visible = true;
};

class DRAWSOMETHING3D : public DRAWSOMETHING3DBASE {
 public:
  using DRAWSOMETHING3DBASE::DRAWSOMETHING3DBASE;
  const char* GetClassName() const override;
  // Adds the offset, scaled by WorldToScreenScale (x and y) when the scaled-offset flag is set.
  void AdjustScreenPoint(D3DXVECTOR3* point) override;

  void SetScaledOffset(bool scaled);
  bool IsScaledOffset() const { return m_ScaledOffset; }
  // Written by the owner; used at the next projection.
  void SetOffset(const D3DXVECTOR3& offset) { m_Offset = offset; }
  const D3DXVECTOR3& GetOffset() const { return m_Offset; }

 private:
  D3DXVECTOR3 m_Offset{0.0f, 0.0f, 0.0f};
  bool m_ScaledOffset = false;
};
