/*
 * Shows one unit's HP gauge, element icon, action-order number and cycling condition icon as 2D
 * drawables placed around the unit's projected ground point. Refresh and SetOrder only store
 * derived values and set rebuild_. OnUpdate rotates the condition list and marks the projection
 * stale. OnDraw, in the 2D pass, rebuilds the drawables, projects the unit, places them and
 * re-sorts itself by depth before rendering. The drawables are made on demand and released on stop
 * or destruction.
 */
#include "battleview/hud/disp_unit_info.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "rules/unit_status.h"
#include "sprite/bbcontrol_body.h"

namespace {

constexpr int kPass2D = 3;
constexpr int32_t kBlendModeAlpha = 1;
// Element parts: element 1 to 5 shows part 8 to 12.
constexpr int32_t kElementPartOffset = 7;
constexpr int32_t kElementPartFirst = 8;
constexpr int32_t kElementPartLast = 12;
// Offsets from the projected ground point, pixels.
const D3DXVECTOR2 kGaugeOffset(0.0f, 8.0f);
// Paired with the alignments set in Rebuild: the gauge is centred with its bottom 8 below the
// point, and the element icon's right-bottom and the order number's left-bottom corners sit at
// these offsets.
const D3DXVECTOR2 kElementOffset(-18.0f, 12.0f);
const D3DXVECTOR2 kOrderOffset(22.0f, 8.0f);
// The order number's digit sheet: "btltex00" at texture row 7.
const DIGITSHEET* OrderSheet() { return &g_HudDigitSheets[0]; }

template <class T>
void Drop(T*& drawable) {
  // The member is nulled before Release runs.
  if (!drawable) return;
  T* d = drawable;
  drawable = nullptr;
  d->Release();
}

void Align(DRAWSOMETHING* d, int32_t x, int32_t y) {
  d->SetAlignX(x);
  d->SetAlignY(y);
  d->SetClampToScreen(false);
}

}  // namespace

const BARSTYLE g_UnitInfoGaugeStyle = {"btltex00", FRECT{183.0f, 142.0f, 215.0f, 145.0f},
                                       FRECT{181.0f, 124.0f, 217.0f, 131.0f}, D3DXVECTOR2(2.0f, 2.0f)};

DISPUNITINFO::DISPUNITINFO(BATTLEMAIN* battle, UNIT_STATUS* status, int32_t order)
    : BTLBASESYSTEM(battle), status_(status), order_(order) {}

DISPUNITINFO::~DISPUNITINFO() { ReleaseDrawables(); }

const char* DISPUNITINFO::GetClassName() const { return "DISPUNITINFO"; }

bool DISPUNITINFO::OnStart() {
  Refresh();
  // Refresh runs first even for a null status; the start is refused unless the status has a battle
  // unit.
  return status_ && status_->GetBattleUnit();
}

void DISPUNITINFO::OnStop(int) { ReleaseDrawables(); }

void DISPUNITINFO::ReleaseDrawables() {
  Drop(gauge_);
  Drop(elementIcon_);
  Drop(orderNumber_);
  Drop(conditionIcon_);
}

void DISPUNITINFO::OnActivate() {
  GetBattle()->ConnectUpdate(this, 0);
  GetBattle()->Connect2D(this, kUnitInfoPriority);
}

void DISPUNITINFO::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->Disconnect2D(this);
}

void DISPUNITINFO::Refresh() {
  if (status_) {
    const UNIT_STATUS::VITAL_PAIR hp = status_->GetHp();
    // As whole points; a unit without a maximum shows an empty gauge.
    const float maximum = std::trunc(hp.maximum);
    // E.g. 45.7 of 120.9 gives 45 / 120 = 0.375.
    hpRatio_ = maximum > 0.0f ? std::trunc(hp.current) / maximum : 0.0f;
    // Element 3 gives part 10; element 0 gives 7, outside 8 to 12, so part 0 and no icon.
    elementPart_ = status_->GetElement() + kElementPartOffset;
    if (elementPart_ < kElementPartFirst || elementPart_ > kElementPartLast) elementPart_ = 0;
  }
  conditionIcons_.clear();
  if (BATTLEUNIT* unit = status_ ? status_->GetBattleUnit() : nullptr) {
    std::vector<int32_t> icons;
    unit->GetConditions().CollectIcons(icons);
    // The list is replaced wholesale and the cycle timer restarted; without a battle unit it stays
    // empty and the next update drops the icon.
    conditionIcons_.assign(icons.begin(), icons.end());
    cycleTimer_ = 0.0;
    BATTLEMAIN* battle = GetBattle();
    const float scale =
        battle->GetMapInfo().hudScale / (battle->GetView().GetParams().fov * battle->GetBattleCamera().GetParams().distance);
    // Raised on screen by the unit's elevation plus height, scaled by the map's HUD scale over
    // field of view times camera distance.
    headOffset_ = D3DXVECTOR3(0.0f, -(unit->GetElevation() + unit->GetSize().y) * scale, 0.0f);
  }
  rebuild_ = true;
}

void DISPUNITINFO::SetOrder(int32_t order) {
  if (order == order_) return;
  order_ = order;
  rebuild_ = true;
}

void DISPUNITINFO::Rebuild() {
  rebuild_ = false;
  if (gauge_) {
    gauge_->SetRatio(hpRatio_);
  } else {
    // The gauge always exists after a rebuild; only the element icon (part 0) and the order number
    // (order below 1) can be dropped.
    gauge_ = new BAR(&g_UnitInfoGaugeStyle, hpRatio_);
    Align(gauge_, 1, 2);
  }
  if (elementPart_ == 0) {
    Drop(elementIcon_);
  } else if (elementIcon_) {
    elementIcon_->SetPart(elementPart_);
  } else {
    elementIcon_ = new ICON(elementPart_);
    Align(elementIcon_, 2, 2);
  }
  if (order_ < 1) {
    Drop(orderNumber_);
  } else if (orderNumber_) {
    orderNumber_->SetValue(order_);
  } else {
    orderNumber_ = new NUMBER(OrderSheet(), order_);
    Align(orderNumber_, 0, 2);
  }
}

void DISPUNITINFO::ShowCondition() {
  if (conditionIcon_) {
    // Needs a non-empty list; OnUpdate calls this only then.
    conditionIcon_->SetPart(conditionIcons_.front());
    return;
  }
  conditionIcon_ = new ICON(conditionIcons_.front());
  Align(conditionIcon_, 1, 2);
}

bool DISPUNITINFO::OnUpdate(const FRAMETIME& t) {
  if (conditionIcons_.empty()) {
    Drop(conditionIcon_);
  } else if (!conditionIcon_) {
    ShowCondition();
  } else {
    if (conditionIcons_.size() >= 2) {
      cycleTimer_ += t.step;
      // The icons rotate: [4, 9, 2] becomes [9, 2, 4] once more than 0.5 s has gathered, and the
      // first is shown.
      if (cycleTimer_ > kConditionCycleTime) {
        cycleTimer_ = 0.0;
        conditionIcons_.push_back(conditionIcons_.front());
        conditionIcons_.pop_front();
      }
    }
    // Also with a single entry: a refresh may have left one other than the icon shows.
    ShowCondition();
  }
  // Forces the next 2D draw to reproject, as the camera may have moved during this step.
  projectionKey_ = -1;
  return true;
}

bool DISPUNITINFO::OnDraw(int pass, bool flag) {
  BATTLEMAIN* battle = GetBattle();
  if (pass == kPass2D) {
    const int32_t key = flag ? 1 : 0;
    // Reprojects only when the flag differs from the last projected draw, after an update, or when
    // a rebuild is due.
    if (key != projectionKey_ || rebuild_) {
      projectionKey_ = key;
      if (rebuild_) Rebuild();
      if (BATTLEUNIT* unit = status_ ? status_->GetBattleUnit() : nullptr) {
        const D3DXVECTOR3 ground = unit->GetPosition();
        BBControl_Body::Instance()->RenderToClient(&screenPoint_, &ground);
      }
      const D3DXVECTOR3& p = screenPoint_;
      if (gauge_) gauge_->SetPosition(p.x + kGaugeOffset.x, p.y + kGaugeOffset.y, p.z);
      if (elementIcon_) elementIcon_->SetPosition(p.x + kElementOffset.x, p.y + kElementOffset.y, p.z);
      if (orderNumber_) orderNumber_->SetPosition(p.x + kOrderOffset.x, p.y + kOrderOffset.y, p.z);
      if (conditionIcon_) conditionIcon_->SetPosition(p.x + headOffset_.x, p.y + headOffset_.y, p.z + headOffset_.z);
      // A point that does not project keeps the middle depth.
      const float z = std::isfinite(p.z) ? std::clamp(p.z, -1.0f, 2.0f) : 0.5f;
      // z = 0.8 gives -9000 - trunc(0.3 x 500) = -9150 and z = 0.5 stays -9000; the clamp keeps
      // the priority between -9750 and -8250.
      const int32_t priority = kUnitInfoPriority - static_cast<int32_t>(std::trunc((z - 0.5f) * 500.0f));
      if (priority != priority_) {
        priority_ = priority;
        // Only a changed priority is passed to the battle.
        battle->Set2DPriority(this, priority_);
      }
    }
  }
  battle->GetRenderState().SetBlendMode(kBlendModeAlpha, false);
  if (orderNumber_) orderNumber_->Render();
  if (elementIcon_) elementIcon_->Render();
  if (gauge_) gauge_->Render();
  if (conditionIcon_) conditionIcon_->Render();
  return true;
}
