// The thrown-unit record of the eater's toss and the second mimic's spit: a unit follows its
// arc and lands home (at once without a speed); a record destroyed while its unit still flies
// hides that unit (scale 0) and puts it home; and a battle torn down in the middle of either
// throw, its commands (and their results) deleted before its units are stopped, ends cleanly
// with the held unit put home, whichever of the two units the battle lets go first.
#include "battleview/motions/thrown_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "battle/btl_cmd_manager.h"
#include "battleview/motions/eat_motion.h"
#include "battleview/motions/mimic_eat_motion.h"
#include "battleview/objects/btl_obj.h"
#include "special_motion_env.h"

using namespace battletest;

namespace {

// A unit that notes how its character object stood when the unit was stopped (the object goes
// with the stop).
class WatchedUnit : public HitSoundUnit {
 public:
  WatchedUnit(BATTLEMAIN* battle, UNIT_STATUS* status) : HitSoundUnit(battle, status, -1) {}
  void OnStop(int reason) override {
    scaleAtStop = ObjGetScale();
    positionAtStop = GetPosition();
    HitSoundUnit::OnStop(reason);
  }
  D3DXVECTOR2 scaleAtStop{-1.0f, -1.0f};
  D3DXVECTOR3 positionAtStop{0.0f, 0.0f, 0.0f};
};

class ThrownUnitTest : public SpecialEnv {
 protected:
  void TearDown() override {
    // A round that failed before the battle let its participants go.
    battle_->GetParticipants().Clear(false);
    SpecialEnv::TearDown();
  }
  // The result of a hit on a target on the plain character at (x, 0, 0).
  COMMAND_RESULT* HitAt(float x) {
    TestCommand* c = Command(actorStatus_, Record(63));
    return c->AddResult(Target(x, 0), RESULT_ROLE_TARGET, HIT_YES, 0);
  }
  // A watched target on the plain character at (x, 0, 0).
  WatchedUnit* WatchedTarget(TestStatus* s, float x) {
    BTLOBJBOARD* board = MakeBoard(12);
    loose_.pop_back();
    WatchedUnit* u = new WatchedUnit(battle_, s);
    EXPECT_TRUE(u->Start());
    u->SetCharacterObject(board, false);
    u->SetHome(D3DXVECTOR3(x, 0, 0), 0.0f);
    u->SetPosition(D3DXVECTOR3(x, 0, 0));
    units_.push_back(u);
    s->SetBattleUnit(u);
    return u;
  }
};

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

TEST_F(ThrownUnitTest, AUnitFliesItsArcAndLandsHome) {
  COMMAND_RESULT* r = HitAt(6.0f);
  BATTLEUNIT* u = UnitOf(r->unit);
  THROWNUNIT record;
  EXPECT_EQ(record.GetUnit(), nullptr);
  // From (6, 0, 0) to (0, 0, 0) at 300 / 300 of 50 a second: 0.12 s.
  ASSERT_TRUE(record.Throw(r, D3DXVECTOR3(0, 0, 0), 300.0f, 2.0f));
  EXPECT_EQ(record.GetUnit(), u);
  EXPECT_NEAR(record.GetDuration(), 0.12, 1e-6);
  EXPECT_FALSE(record.Throw(r, D3DXVECTOR3(0, 0, 0), 300.0f, 2.0f)) << "one unit at a time";
  int updates = 0;
  while (record.Update(frame_)) ++updates;
  EXPECT_NEAR(updates, 7, 1);
  EXPECT_EQ(record.GetUnit(), nullptr);
  EXPECT_TRUE(Near(u->GetPosition(), D3DXVECTOR3(6, 0, 0)));
  // A throw without a speed lands at its first update rather than never.
  THROWNUNIT still;
  ASSERT_TRUE(still.Throw(r, D3DXVECTOR3(0, 0, 0), 0.0f, 2.0f));
  EXPECT_EQ(still.GetDuration(), 0.0);
  EXPECT_FALSE(still.Update(frame_));
  EXPECT_TRUE(Near(u->GetPosition(), D3DXVECTOR3(6, 0, 0)));
  // A result without a battle unit throws nothing.
  TestCommand* bare = Command(actorStatus_, Record(63));
  EXPECT_FALSE(THROWNUNIT().Throw(bare->AddResult(MakeStatus(103, 0), RESULT_ROLE_TARGET, HIT_YES, 0),
                                  D3DXVECTOR3(0, 0, 0), 300.0f, 2.0f));
}

TEST_F(ThrownUnitTest, ARecordDestroyedInFlightHidesItsUnitAndPutsItHome) {
  COMMAND_RESULT* r = HitAt(6.0f);
  BATTLEUNIT* u = UnitOf(r->unit);
  {
    THROWNUNIT record;
    ASSERT_TRUE(record.Throw(r, D3DXVECTOR3(0, 0, 0), 100.0f, 4.0f));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(record.Update(frame_));
    ASSERT_LT(u->GetPosition().x, 5.0f);
    EXPECT_EQ(u->ObjGetScale(), D3DXVECTOR2(1, 1));
  }
  EXPECT_EQ(u->ObjGetScale(), D3DXVECTOR2(0, 0));
  EXPECT_TRUE(Near(u->GetPosition(), D3DXVECTOR3(6, 0, 0)));
  // A record whose unit has landed leaves it as it is.
  u->ObjSetScale(D3DXVECTOR2(1, 1));
  {
    THROWNUNIT record;
    ASSERT_TRUE(record.Throw(r, D3DXVECTOR3(0, 0, 0), 100.0f, 4.0f));
    while (record.Update(frame_)) {
    }
  }
  EXPECT_EQ(u->ObjGetScale(), D3DXVECTOR2(1, 1));
}

TEST_F(ThrownUnitTest, ABattleTornDownInTheMiddleOfAThrowEndsCleanly) {
  struct Case {
    const char* name;
    int32_t kind;
    bool throwerFirst;  // the thrower's motion goes before the thrown unit is let go
  };
  const Case cases[] = {
      {"toss, thrower let go first", 63, true},
      {"toss, thrown unit let go first", 63, false},
      {"spit, thrower let go first", 64, true},
      {"spit, thrown unit let go first", 64, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (SYSTEM_BASE* s : std::initializer_list<SYSTEM_BASE*>{&battle_->GetCommandManager(), &battle_->GetComboCounter(),
                                                             &battle_->GetVoiceManager()})
      if (!s->IsStarted()) {
        ASSERT_TRUE(s->Start());
      }
    // The battle lets its participants go from the last to the first in their order of
    // creation.
    TestStatus* t = nullptr;
    TestStatus* thrower = nullptr;
    if (k.throwerFirst) {
      t = MakeStatus(102, 0);
      thrower = MakeStatus(20, 0);
    } else {
      thrower = MakeStatus(20, 0);
      t = MakeStatus(102, 0);
    }
    BATTLEUNIT* eater = Place(11, thrower, D3DXVECTOR3(0, 0, 0));
    WatchedUnit* u = WatchedTarget(t, 6.0f);
    // The toss: a strike out of the ground under the target, then a silent pass the motion
    // waits for. The spit: the mimic's bite swallows on channel 0 and spits on channel 2.
    BtVisual* v = Record(k.kind, k.kind == 63 ? 14 : 12);
    if (k.kind == 63) {
      v->effect = MISSILE_KIND_WEAPON;
      v->effectWord = 3;
      v->steps[1].flags = 0;
    }
    // The actor acts where it stands (no action point to run to).
    v->pointFlags = ACTIONPOINT_SIDE_A;
    TestCommand* c = Command(thrower, v);
    c->AddResult(thrower, RESULT_ROLE_USER, HIT_YES, 0);
    c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    // Each is stopped and released as it is let go; the test keeps a reference of its own.
    for (UNIT_STATUS* s : {thrower, t}) {
      battle_->GetParticipants().AddUnit(s);
      s->GetBattleUnit()->AddRef();
    }
    ASSERT_EQ(battle_->GetParticipants().GetAt(1), k.throwerFirst ? thrower : t);
    // The command goes to the battle's manager, which plays it and owns it.
    for (auto& owned : commands_)
      if (owned.get() == c) owned.release();
    ASSERT_TRUE(battle_->GetCommandManager().Enqueue(c));
    battle_->GetCommandManager().SetRunning(true);
    auto inFlight = [&] {
      MOTIONDATA* m = eater->GetMotionQueue().GetCurrent();
      if (!m) return false;
      if (std::strcmp(m->GetClassName(), "EATPOPUPMOTION") == 0)
        return static_cast<EATPOPUPMOTION*>(m)->GetThrowCount() == 1;
      if (std::strcmp(m->GetClassName(), "MIMICEAT2MOTION") == 0)
        return static_cast<MIMICEAT2MOTION*>(m)->GetThrowCount() == 1;
      return false;
    };
    ASSERT_GT(StepUntil(inFlight, 240), 0);
    Step();
    ASSERT_FALSE(Near(u->GetPosition(), D3DXVECTOR3(6, 0, 0))) << "the unit is in the air";

    battle_->Finalize();
    EXPECT_EQ(battle_->GetParticipants().Size(), 0);
    EXPECT_EQ(u->GetCharacterObject(), nullptr) << "stopped";
    if (k.throwerFirst) {
      // The record went while its unit still stood in the battle: hidden and put home.
      EXPECT_EQ(u->scaleAtStop, D3DXVECTOR2(0, 0));
      EXPECT_TRUE(Near(u->positionAtStop, D3DXVECTOR3(6, 0, 0)));
    } else {
      // The record went after its unit had been stopped in the air, which it kept alive: put
      // home all the same.
      EXPECT_EQ(u->scaleAtStop, D3DXVECTOR2(1, 1));
      EXPECT_FALSE(Near(u->positionAtStop, D3DXVECTOR3(6, 0, 0)));
      EXPECT_TRUE(Near(u->GetPosition(), D3DXVECTOR3(6, 0, 0)));
    }
  }
}

}  // namespace
