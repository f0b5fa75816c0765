// DISPUNITINFO: the small info block that follows a battle unit on screen while the player
// chooses commands: an HP gauge under the unit's feet, its element icon, its place in the
// coming action order and, over its head, the icons of its timed conditions, cycling every
// 0.5 s when there are several. The unit shows one while the battle asks for unit infos and it
// is not out of action; it refreshes the block on later requests and releases it when infos
// are hidden.
//
// The block is laid out lazily: Refresh and SetOrder only note what changed, and the draw
// rebuilds the drawables and projects the unit's ground point anew when the camera may have
// moved (after every fixed step) or the pass's flag changed. It sorts itself in the 2D pass by
// the unit's screen depth: -9000 - trunc((z - 0.5) x 500).
#pragma once
#include <cstdint>
#include <deque>

#include "battle/btl_base_system.h"
#include "battleview/hud/draw_something.h"
#include "platform/d3dx9/math.h"

class UNIT_STATUS;

// The 2D priority before the unit's depth is known.
constexpr int32_t kUnitInfoPriority = -9000;
// The condition icons cycle after this long.
constexpr double kConditionCycleTime = 0.5;
// The gauge: a 32-pixel fill in a frame, on "btltex00".
extern const BARSTYLE g_UnitInfoGaugeStyle;

class DISPUNITINFO : public BTLBASESYSTEM {
 public:
  // The unit's status and its place in the action order (below 1: none).
  DISPUNITINFO(BATTLEMAIN* battle, UNIT_STATUS* status, int32_t order);
  // Releases the drawables.
  ~DISPUNITINFO() override;

  const char* GetClassName() const override;
  // Refresh; refused for a status without a battle unit.
  bool OnStart() override;
  // Releases the four drawables.
  void OnStop(int reason) override;
  // "mainSystem" at 0 and "draw2DSystem" at -9000.
  void OnActivate() override;
  void OnDeactivate() override;
  // The condition icon: none, the first of the list, or the next one every 0.5 s; the
  // projection stale.
  bool OnUpdate(const FRAMETIME& t) override;
  // In the 2D pass, when needed: the rebuild, the projection, the placing and the depth; then
  // the number, the element, the gauge and the condition icon.
  bool OnDraw(int pass, bool flag) override;

  // Rereads HP, element and conditions.
  void Refresh();
  void SetOrder(int32_t order);

  UNIT_STATUS* GetUnitStatus() const { return status_; }
  int32_t GetOrder() const { return order_; }
  float GetHpRatio() const { return hpRatio_; }
  int32_t GetElementPart() const { return elementPart_; }
  const std::deque<int32_t>& GetConditionIcons() const { return conditionIcons_; }
  const D3DXVECTOR3& GetScreenPoint() const { return screenPoint_; }
  const D3DXVECTOR3& GetHeadOffset() const { return headOffset_; }
  int32_t GetPriority() const { return priority_; }
  BAR* GetGauge() const { return gauge_; }
  ICON* GetElementIcon() const { return elementIcon_; }
  NUMBER* GetOrderNumber() const { return orderNumber_; }
  ICON* GetConditionIcon() const { return conditionIcon_; }

 private:
  // Makes, updates or releases the gauge, the element icon and the order number.
  void Rebuild();
  void ReleaseDrawables();
  // The condition icon showing the list's first part (made when missing).
  void ShowCondition();

  // Fields, in order.
  UNIT_STATUS* status_;
  D3DXVECTOR3 screenPoint_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 headOffset_{0.0f, 0.0f, 0.0f};
  int32_t projectionKey_ = -1;
  bool rebuild_ = true;
  float hpRatio_ = 0.0f;
  int32_t elementPart_ = 0;
  int32_t order_;
  BAR* gauge_ = nullptr;
  ICON* elementIcon_ = nullptr;
  NUMBER* orderNumber_ = nullptr;
  ICON* conditionIcon_ = nullptr;
  std::deque<int32_t> conditionIcons_;
  double cycleTimer_ = 0.0;
  int32_t priority_ = kUnitInfoPriority;
};
