// FAINTDEBO: the faint marker, a ring of small animated sprite boards ("option.qja") circling
// over the head of a fainted party member at 3 radians a second, each board turned along the
// ring. The party member makes it when it falls into its faint stance (five boards) and
// releases it when the stance ends; the boards draw themselves as battle character objects.
#pragma once
#include <cstdint>
#include <vector>

#include "battle/btl_base_system.h"

class BATTLEUNIT;
class BTLOBJBOARD;

// The ring's turn, radians a second, and its height over the ground as a share of the head's.
constexpr double kFaintRingSpeed = 3.0;
constexpr float kFaintRingHeight = 0.75f;
constexpr float kFaintBoardSize = 3.0f;

class FAINTDEBO : public BTLBASESYSTEM {
 public:
  // count: the ring's board slots.
  FAINTDEBO(BATTLEMAIN* battle, BATTLEUNIT* unit, int32_t count);
  // Releases every board.
  ~FAINTDEBO() override;

  const char* GetClassName() const override;
  // The boards of the slots (those that cannot load are left out); true even with none.
  bool OnStart() override;
  // "mainSystem" at 0.
  void OnActivate() override;
  void OnDeactivate() override;
  // The ring turns by the fixed step and is placed again.
  bool OnUpdate(const FRAMETIME& t) override;
  // Places the boards around the unit (the flag is not used).
  void ArrangeIcons(bool flag);

  BATTLEUNIT* GetUnit() const { return unit_; }
  // The slots asked for at construction.
  int32_t GetSlotCount() const { return slotCount_; }
  const std::vector<BTLOBJBOARD*>& GetBoards() const { return boards_; }
  double GetAngle() const { return angle_; }

 private:
  void ReleaseBoards();

  // Fields, in order.
  BATTLEUNIT* unit_;
  std::vector<BTLOBJBOARD*> boards_;
  double angle_ = 0.0;
  int32_t slotCount_;
};
