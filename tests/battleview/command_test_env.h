// The command motions' test world: the road of one hit's world (battle_hit_fixture.h) with
// battle units on sprite boards tied to their statuses, battle commands filled by hand (visual
// record, results, chain, target: battle_command_fixture.h) and visual records built in place.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "battle/btl_cmd.h"
#include "battleview/motions/motion_data.h"
#include "battleview/objects/btl_obj_board.h"
#include "rules/unit_list.h"
#include "rules/visual_records.h"
#include "support/battle_command_fixture.h"
#include "support/battle_hit_fixture.h"

namespace battletest {

// A unit with a default hit sound, as party members (their weapon's) and enemies (their
// record's) have.
class HitSoundUnit : public TestUnit {
 public:
  HitSoundUnit(BATTLEMAIN* battle, UNIT_STATUS* status, int32_t hitSound)
      : TestUnit(battle, status), hitSound_(hitSound) {}
  int32_t GetHitSoundId() override { return hitSound_; }

 private:
  int32_t hitSound_;
};

class CommandEnv : public BattleHitEnv {
 protected:
  void TearDown() override {
    BattleHitEnv::TearDown();
    commands_.clear();
  }

  // A started unit on a board of the character, standing at home, tied to its status.
  BATTLEUNIT* Place(int32_t character, UNIT_STATUS* status, const D3DXVECTOR3& home, float facing = 0.0f,
                    int32_t hitSound = -1) {
    BTLOBJBOARD* board = MakeBoard(character);
    if (!board) return nullptr;
    BATTLEUNIT* u = new HitSoundUnit(battle_, status, hitSound);
    EXPECT_TRUE(u->Start());
    for (size_t i = 0; i < loose_.size(); ++i)
      if (loose_[i] == board) loose_.erase(loose_.begin() + (long)i);
    u->SetCharacterObject(board, false);
    u->SetHome(home, facing);
    u->SetPosition(home);
    units_.push_back(u);
    if (status) status->SetBattleUnit(u);
    return u;
  }

  // A visual record of one playing step (play once) of "ACTION<base>"; the others skipped.
  BtVisual* Visual(int32_t base = 10) {
    visuals_.emplace_back();
    BtVisual* v = &visuals_.back();
    *v = BtVisual{};
    v->type = 10;
    v->animationBase = base;
    for (int i = 1; i < 4; ++i) v->steps[i].flags = 0x10000000u;
    return v;
  }

  // A command of the user with the record (kept until the test ends).
  TestCommand* Command(UNIT_STATUS* user, const BtVisual* visual) {
    commands_.push_back(std::make_unique<TestCommand>(battle_, &pool_, user));
    TestCommand* c = commands_.back().get();
    c->SetVisualRecord(visual);
    return c;
  }

  static std::string ShownOf(BATTLEUNIT* u) { return Shown(static_cast<BTLOBJBOARD*>(u->GetCharacterObject())); }
  static const char* CurrentClass(BATTLEUNIT* u) {
    MOTIONDATA* m = u->GetMotionQueue().GetCurrent();
    return m ? m->GetClassName() : "";
  }

  std::deque<BtVisual> visuals_;
  BTLUNIT_LIST pool_;
  std::vector<std::unique_ptr<TestCommand>> commands_;
};

}  // namespace battletest
