// Stand-ins of the two battle systems that decorate a unit, until the battle HUD builds them:
// the unit info display (DISPUNITINFO: HP gauge, element, action order and condition icons
// over a unit while the player chooses) and the faint marker (FAINTDEBO: a ring of small
// sprites circling over a fainted party member). They keep what the units hand them and draw
// nothing. The HUD's own classes replace this header.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"

class BATTLEUNIT;
class UNIT_STATUS;

class DISPUNITINFO : public BTLBASESYSTEM {
 public:
  DISPUNITINFO(BATTLEMAIN* battle, UNIT_STATUS* status, int32_t order)
      : BTLBASESYSTEM(battle), status_(status), order_(order) {}
  const char* GetClassName() const override { return "DISPUNITINFO"; }
  // Rereads the unit.
  void Refresh() { ++refreshCount_; }
  void SetOrder(int32_t order) { order_ = order; }

  UNIT_STATUS* GetUnitStatus() const { return status_; }
  int32_t GetOrder() const { return order_; }
  int32_t GetRefreshCount() const { return refreshCount_; }

 private:
  UNIT_STATUS* status_;
  int32_t order_;
  int32_t refreshCount_ = 0;
};

class FAINTDEBO : public BTLBASESYSTEM {
 public:
  // count: the sprites of the ring.
  FAINTDEBO(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t count)
      : BTLBASESYSTEM(battle), unit_(unit), count_(count) {}
  const char* GetClassName() const override { return "FAINTDEBO"; }
  // Places the ring's sprites again.
  void ArrangeIcons(bool) { ++arrangeCount_; }

  BATTLEUNIT* GetUnit() const { return unit_; }
  int32_t GetCount() const { return count_; }
  int32_t GetArrangeCount() const { return arrangeCount_; }

 private:
  BATTLEUNIT* unit_;
  int32_t count_;
  int32_t arrangeCount_ = 0;
};
