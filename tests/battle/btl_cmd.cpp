// The battle command played by the command manager: an attack from its begin to its results,
// the begin of an unchained command, the pause of a chained one (and of a visual record that
// asks for it) with its hit effect and cry; then applying the results: the figures and icons
// with their styles, the miss, the stances, an escaping unit leaving, fallen units, the voice
// after a command (the fallen's cry when the actor has no word of its own), the battle-wide
// affect's slot, and the script event a paid magic posts once; a target that cannot flinch
// holding nothing up; and the resolution rules: spread, further targets walked over the
// participants, the affect filters by the target's conditions and the element, critical hits.
#include "battle/btl_cmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/battle_unit.h"
#include "battle/btl_cmd_manager.h"
#include "battle/btl_condition_list.h"
#include "battle/btl_global_conditions.h"
#include "battle/delayed_popup.h"
#include "battleview/command_test_env.h"
#include "battleview/hud/draw_something.h"
#include "rules/action_records.h"
#include "rules/battle_group_file.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

// A party member's status (the other side of the test's enemies).
class PartyStatus : public TestStatus {
 public:
  using TestStatus::TestStatus;
  int32_t GetSide() const override { return 0; }
  bool IsPartyMember() const override { return true; }
};

class BattleCommandTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> set = FullSet();
    // The swing: three frames of 0.125 s, the hit's marker on the second.
    set.push_back({"ACTION010_1A", "S125P0 A1 2"});
    WriteCharacter(11, set);
    ASSERT_TRUE(manager().Start());
    ClearShownPopups();
  }
  void TearDown() override {
    manager().Stop();
    battle_->GetParticipants().Clear(false);
    CommandEnv::TearDown();
    party_.clear();
  }
  BTLCMDMANAGER& manager() { return battle_->GetCommandManager(); }

  TestStatus* Party(int32_t id) {
    records_.push_back(TestStatus::Record(id, 0));
    party_.push_back(std::make_unique<PartyStatus>(&records_.back()));
    return party_.back().get();
  }
  // A unit for the status, standing on the field.
  TestStatus* Stand(TestStatus* s, float x) {
    Place(11, s, D3DXVECTOR3(x, 0, 0));
    return s;
  }
  // A command (owned by the test) of the actor with the actor's own first result.
  TestCommand* Attack(TestStatus* actor, BtVisual* visual) {
    TestCommand* c = Command(actor, visual);
    c->AddResult(actor, RESULT_ROLE_USER, HIT_UNTESTED, 0);
    return c;
  }
  // Plays a command taken over from the test through the manager until it is applied; the
  // steps it took, or -1.
  int Play(TestCommand* c) {
    for (auto& owned : commands_)
      if (owned.get() == c) owned.release();
    if (!manager().Enqueue(c)) return -1;
    manager().SetRunning(true);
    return StepUntil([&] { return manager().IsEmpty(6); }, 400);
  }
  std::vector<std::string> Popups() {
    std::vector<std::string> out;
    for (const POPUP_SHOWN& p : GetShownPopups()) {
      std::string s = std::to_string(p.unit->GetId()) + ":";
      if (p.part)
        s += "icon " + std::to_string(p.part);
      else
        s += std::to_string(p.value) + (p.sheet == &g_DamageDigitSheetA ? " A" : p.sheet == &g_DamageDigitSheetB ? " B" : " ?");
      out.push_back(s);
    }
    return out;
  }

  std::vector<std::unique_ptr<PartyStatus>> party_;
};

TEST_F(BattleCommandTest, AnAttackPlaysItsMotionAndIsApplied) {
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  TestStatus* target = Stand(MakeStatus(102, 0), 6.0f);
  BtVisual* v = Visual(10);
  v->hitEffect = 1;
  TestCommand* c = Attack(actor, v);
  BTLCMD_RESULT* hit = c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  hit->change[VITAL_HP] = -12.6f;
  battle_->GetComboCounter().SetHits2(3);

  ASSERT_TRUE(manager().Enqueue(c));
  manager().SetRunning(true);
  Step();
  // Not chained and no pause asked for: the combo counter is reset and the attack posted in the
  // begin step.
  ASSERT_EQ(c, manager().GetCurrent());
  EXPECT_EQ(BTLCMD_AFTER_MOTION, c->GetState());
  EXPECT_TRUE(c->IsRunning());
  // The run to the action point by the target, then the attack.
  EXPECT_EQ(2u, actor->GetBattleUnit()->GetMotionQueue().GetWaitingCount());
  EXPECT_TRUE(actor->GetBattleUnit()->IsActing());
  EXPECT_EQ(0, battle_->GetComboCounter().GetHits2()) << "the unchained begin resets the count";
  EXPECT_TRUE(GetHitEffectCalls().empty());

  // The swing hits at its marker; the motion ends, the actor stands, the command is applied.
  bool swung = false;
  std::vector<std::string> motions;
  const int steps = StepUntil(
      [&] {
        swung = swung || ShownOf(actor->GetBattleUnit()) == "ACTION010_1A";
        const std::string now = CurrentClass(actor->GetBattleUnit());
        if (!now.empty() && (motions.empty() || motions.back() != now)) motions.push_back(now);
        return manager().IsEmpty(6);
      },
      200);
  EXPECT_TRUE(swung);
  ASSERT_GE(motions.size(), 2u);
  EXPECT_EQ("STDATTACKMOTION", motions[1]);
  ASSERT_GT(steps, 20);
  EXPECT_EQ(BTLCMD_FINISHED, c->GetState());
  EXPECT_FALSE(actor->GetBattleUnit()->IsActing());
  ASSERT_EQ(1u, GetHitEffectCalls().size());
  EXPECT_EQ(1, GetHitEffectCalls()[0].kind);
  EXPECT_FLOAT_EQ(100.0f - 12.6f, target->GetVitals().GetHp());
  // 12.6 damage shows 12 in the damage figures, once.
  EXPECT_EQ(std::vector<std::string>{"102:12 A"}, Popups());
  EXPECT_EQ(MOTION_STAND, hit->stance.id);
  EXPECT_EQ(c, manager().GetAt(0, BTLCMD_GROUP_DONE, true));
  commands_.back().release();  // the manager owns it now
}

TEST_F(BattleCommandTest, ATargetThatCannotFlinchDoesNotHoldUpTheBattle) {
  // The target's character has an attack and nothing else: no DAMAGE, no STAND.
  WriteCharacter(13, {{"ACTION010_1A", "S125P0 A1 2"}});
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  TestStatus* target = MakeStatus(102, 0);
  Place(13, target, D3DXVECTOR3(6, 0, 0));
  // Two attacks on it, one after the other: each is played and applied.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // A hit that makes its target flinch for 0.3 s.
    BtVisual* v = Visual(10);
    v->damageTime = 0.3f;
    TestCommand* c = Attack(actor, v);
    c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED)->change[VITAL_HP] = -5.0f;
    EXPECT_GT(Play(c), 0);
    EXPECT_EQ(BTLCMD_FINISHED, c->GetState());
  }
  EXPECT_FLOAT_EQ(90.0f, target->GetVitals().GetHp());
  // Its last reaction ends too.
  EXPECT_GT(StepUntil([&] { return target->GetBattleUnit()->GetMotionQueue().GetCurrent() == nullptr; }, 60), -1);
}

TEST_F(BattleCommandTest, ACommandThatCannotPlayIsFiledUnapplied) {
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  TestStatus* target = Stand(MakeStatus(102, 0), 6.0f);
  // A visual kind without a motion class.
  BtVisual* v = Visual(10);
  v->type = 12;
  TestCommand* c = Attack(actor, v);
  c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED)->change[VITAL_HP] = -5.0f;
  EXPECT_EQ(1, Play(c));
  EXPECT_EQ(BTLCMD_FINISHED, c->GetState());
  EXPECT_FALSE(c->IsResultsShown());
  EXPECT_FLOAT_EQ(100.0f, target->GetVitals().GetHp());
  EXPECT_EQ(c, manager().GetAt(0, BTLCMD_GROUP_DONE, true));
  // Without a visual record, or begun a second time, a command does not begin.
  TestCommand* bare = Command(actor, nullptr);
  EXPECT_FALSE(bare->Begin());
  EXPECT_EQ(BTLCMD_NOT_BEGUN, bare->GetState());
  EXPECT_FALSE(c->Begin());
}

TEST_F(BattleCommandTest, APauseBeforeTheMotionWithItsEffectAndCry) {
  for (const char* n : {"trB_032", "seB_032", "asB_032"}) WriteVoice(n);
  const struct {
    int32_t actor;
    bool chained;
    uint32_t flags;
    int32_t effect;
    bool cry;
  } cases[] = {
      {1, true, 0, 8, true},                     // a chained command
      {2, false, BTLCMD_VISUAL_STAGE, 7, false},  // a visual record that asks for the pause
      {3, true, BTLCMD_VISUAL_STAGE, 8, true},    // chained: the chain's pause only
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.effect);
    ClearHitEffectCalls();
    TestStatus* actor = Stand(Party(k.actor), 0.0f);
    TestStatus* target = Stand(MakeStatus(102, 0), 6.0f);
    BtVisual* v = Visual(10);
    v->visualFlags = k.flags;
    TestCommand* c = Attack(actor, v);
    c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    c->SetChained(k.chained);
    battle_->GetComboCounter().SetHits2(3);
    for (auto& owned : commands_)
      if (owned.get() == c) owned.release();
    ASSERT_TRUE(manager().Enqueue(c));
    manager().SetRunning(true);

    // Begun in step 1: the battle dims when chained, the motion waits.
    Step();
    EXPECT_EQ(BTLCMD_MOTION, c->GetState());
    EXPECT_EQ(k.chained ? 3 : 0, battle_->GetComboCounter().GetHits2());
    int effectStep = -1, motionStep = -1;
    for (int step = 2; step <= 80 && motionStep < 0; ++step) {
      Step();
      if (effectStep < 0 && !GetHitEffectCalls().empty()) effectStep = step;
      if (c->GetState() != BTLCMD_MOTION) motionStep = step;
    }
    // Half a second after the begin (31 steps of 1/60 pass 0.5), the effect at the actor,
    // raised by half its height; the motion once the whole second has passed.
    EXPECT_EQ(32, effectStep);
    EXPECT_EQ(61, motionStep);
    ASSERT_FALSE(GetHitEffectCalls().empty());
    EXPECT_EQ(k.effect, GetHitEffectCalls()[0].kind);
    EXPECT_NEAR(0.0f, GetHitEffectCalls()[0].position.x, 0.01f);
    EXPECT_FLOAT_EQ(k.chained ? 0.5f : 1.0f, battle_->GetBrightness());
    EXPECT_EQ(k.cry ? 1u : 0u, Voices(k.actor).size());
    EXPECT_EQ(2u, actor->GetBattleUnit()->GetMotionQueue().GetWaitingCount()) << "the run and the attack";
    StepUntil([&] { return manager().IsEmpty(6); }, 200);
    manager().Clear(BTLCMD_GROUP_ALL);
  }
}

TEST_F(BattleCommandTest, ResultsShowTheirFiguresAndIcons) {
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  std::vector<TestStatus*> t;
  for (int i = 0; i < 8; ++i) t.push_back(Stand(MakeStatus(201 + i, 0), 2.0f + (float)i));
  BtVisual* v = Visual(10);
  TestCommand* c = Attack(actor, v);
  // The actor's own first result counts only when it hit: it drains 3.
  c->GetResults()[0]->hit = HIT_YES;
  c->GetResults()[0]->flags = RESULT_FLAG_DRAINED;
  c->GetResults()[0]->change[VITAL_HP] = 3.0f;
  c->AddResult(t[0], RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY)->change[VITAL_HP] = 0.4f;
  c->AddResult(t[1], RESULT_ROLE_TARGET, HIT_MISSED, RESULT_FLAG_DAMAGED);
  c->AddResult(t[2], RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_STATUS);
  c->AddResult(t[3], RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED | RESULT_FLAG_BLOCKED)->change[VITAL_HP] = -9.0f;
  c->AddResult(t[4], RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_LEVEL_UP);
  BTLCMD_RESULT* absolute = c->AddResult(t[5], RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  absolute->absoluteSet[VITAL_HP] = true;
  absolute->absolute[VITAL_HP] = 40.0f;
  c->AddResult(t[6], RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY)->change[VITAL_MP] = -2.5f;
  c->AddResult(t[7], RESULT_ROLE_TARGET, HIT_UNTESTED, RESULT_FLAG_DAMAGED);
  for (COMMAND_RESULT* r : c->GetResults()) r->aliveBefore = true;

  // Shown by the motion before the results are written: the absolute HP is 60 below the
  // present 100.
  EXPECT_TRUE(c->ShowResults());
  EXPECT_FALSE(c->ShowResults()) << "once per command";
  EXPECT_EQ((std::vector<std::string>{"101:3 B", "201:1 B", "202:icon 13", "204:0 A", "205:icon 111", "206:60 A",
                                      "207:2 A"}),
            Popups());
  // Applying shows nothing more but writes the values.
  ASSERT_TRUE(c->Apply());
  EXPECT_EQ(7u, GetShownPopups().size());
  EXPECT_FLOAT_EQ(40.0f, t[5]->GetVitals().GetHp());
  EXPECT_FLOAT_EQ(91.0f + 9.0f, t[3]->GetVitals().GetHp()) << "blocked: nothing written";
}

TEST_F(BattleCommandTest, ResultsShownAtApplyAndSuppressedByTheVisual) {
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  TestStatus* target = Stand(MakeStatus(102, 0), 3.0f);
  TestStatus* missed = Stand(MakeStatus(103, 0), 4.0f);
  // Shown by Apply itself, after the values are written: a heal of 0.4 shows 1.
  TestCommand* c = Attack(actor, Visual(10));
  c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY)->change[VITAL_HP] = 0.4f;
  c->AddResult(missed, RESULT_ROLE_TARGET, HIT_MISSED, 0);
  ASSERT_TRUE(c->Apply());
  EXPECT_TRUE(c->IsResultsShown());
  EXPECT_EQ((std::vector<std::string>{"102:1 B", "103:icon 13"}), Popups());
  EXPECT_FALSE(c->Apply()) << "applied once";
  // A record with flag 0x200 shows none of them.
  ClearShownPopups();
  BtVisual* quiet = Visual(10);
  quiet->visualFlags = BTLCMD_VISUAL_NO_POPUPS;
  TestCommand* q = Attack(actor, quiet);
  q->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED)->change[VITAL_HP] = -5.0f;
  q->AddResult(missed, RESULT_ROLE_TARGET, HIT_MISSED, 0);
  ASSERT_TRUE(q->Apply());
  EXPECT_TRUE(Popups().empty());
  EXPECT_FLOAT_EQ(95.0f, target->GetVitals().GetHp()) << "healed to the most, then 5 less";
}

TEST_F(BattleCommandTest, StancesEscapesAndFallenUnits) {
  TestStatus* actor = Stand(Party(1), 0.0f);
  TestStatus* escaping = Stand(MakeStatus(201, 0), 2.0f);
  TestStatus* fallenEnemy = Stand(MakeStatus(202, 0), 3.0f);
  TestStatus* fallenFriend = Stand(Party(2), -2.0f);
  TestStatus* missed = Stand(MakeStatus(203, 0), 4.0f);
  TestStatus* sacrificed = Stand(MakeStatus(204, 0), 5.0f);
  TestCommand* c = Attack(actor, Visual(10));
  BTLCMD_RESULT* own = static_cast<BTLCMD_RESULT*>(c->GetResults()[0]);
  BTLCMD_RESULT* escape = c->AddResult(escaping, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_SPECIAL);
  BTLCMD_RESULT* enemyDown = c->AddResult(fallenEnemy, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  enemyDown->change[VITAL_HP] = -150.0f;
  BTLCMD_RESULT* friendDown = c->AddResult(fallenFriend, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  friendDown->change[VITAL_HP] = -150.0f;
  BTLCMD_RESULT* miss = c->AddResult(missed, RESULT_ROLE_TARGET, HIT_MISSED, 0);
  BTLCMD_RESULT* gone =
      c->AddResult(sacrificed, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED | RESULT_FLAG_SACRIFICE);
  gone->change[VITAL_HP] = -150.0f;
  ASSERT_TRUE(c->Apply());

  // The escaping unit is marked and leaves, though alive.
  EXPECT_TRUE(escaping->IsEscaped());
  EXPECT_TRUE(escaping->GetBattleUnit()->IsShiftedOut());
  EXPECT_EQ(MOTION_STAND, escape->stance.id);
  // A defeated enemy leaves in its DAMAGE stance; a party member faints and stays.
  EXPECT_EQ(MOTION_DAMAGE, enemyDown->stance.id);
  EXPECT_TRUE(fallenEnemy->GetBattleUnit()->IsShiftedOut());
  EXPECT_EQ(MOTION_FAINT, friendDown->stance.id);
  EXPECT_FALSE(fallenFriend->GetBattleUnit()->IsShiftedOut());
  EXPECT_EQ(MOTION_FAINT, fallenFriend->GetBattleUnit()->GetStancePair().id);
  // A sacrifice asks for FAINTEX after its stance.
  EXPECT_EQ(MOTION_DAMAGE, gone->stance.id);
  EXPECT_EQ(MOTION_FAINTEX, sacrificed->GetBattleUnit()->GetStancePair().id);
  // A missed target is visited too; the actor's unhit first result is not.
  EXPECT_EQ(MOTION_STAND, miss->stance.id);
  EXPECT_FALSE(missed->GetBattleUnit()->IsShiftedOut());
  EXPECT_EQ(0, own->stance.id);
}

TEST_F(BattleCommandTest, AFallenMemberCriesWhenItsFoeHasNoVoice) {
  for (const char* n : {"seB_030", "asB_030", "trB_011"}) WriteVoice(n);
  // An enemy (no voices of its own) knocks a member out: the member's cry is heard.
  TestStatus* enemy = Stand(MakeStatus(101, 0), 0.0f);
  TestStatus* member = Stand(Party(2), 3.0f);
  TestCommand* c = Attack(enemy, Visual(10));
  c->AddResult(member, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED)->change[VITAL_HP] = -150.0f;
  ASSERT_TRUE(c->Apply());
  ASSERT_TRUE(member->IsOutOfAction());
  EXPECT_EQ(std::vector<std::string>{"seB_030.mp3"}, Voices(2));

  // A member who knocks another out while a foe still stands in the battle says its own word
  // (kind 11), and the fallen one stays silent.
  TestStatus* actor = Stand(Party(1), -1.0f);
  TestStatus* fallen = Stand(Party(3), -2.0f);
  for (UNIT_STATUS* u : {(UNIT_STATUS*)enemy, (UNIT_STATUS*)actor, (UNIT_STATUS*)fallen})
    battle_->GetParticipants().AddUnit(u);
  TestCommand* d = Attack(actor, Visual(10));
  d->AddResult(fallen, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED)->change[VITAL_HP] = -150.0f;
  ASSERT_TRUE(d->Apply());
  EXPECT_EQ(std::vector<std::string>{"trB_011.mp3"}, Voices(1));
  EXPECT_TRUE(Voices(3).empty());
}

TEST_F(BattleCommandTest, ABattleWideAffectSetsAndEmptiesItsSlot) {
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  BTLGLOBALCONDITIONS& wide = battle_->GetGlobalConditions();
  // Slot 1, set: value 50, rate 10 (hundredths), 3 repeats. An affect of another kind beside
  // it does nothing to the slots, nor does a missing one.
  BtAffect set{};
  set.type = 42;
  set.parameter[0] = 1;
  set.parameter[1] = 1;
  set.parameter[2] = 50;
  set.parameter[3] = 10;
  set.parameter[4] = 3;
  BtAffect other = set;
  other.type = 41;
  other.parameter[0] = 2;
  TestCommand* c = Attack(actor, Visual(10));
  c->AddCommandAffect(nullptr);
  c->AddCommandAffect(&other);
  c->AddCommandAffect(&set);
  ASSERT_TRUE(c->Apply());
  EXPECT_FALSE(wide.IsSet(0));
  ASSERT_TRUE(wide.IsSet(1));
  EXPECT_FALSE(wide.IsSet(2));
  EXPECT_FLOAT_EQ(wide.Get(1)->GetRawValue(), 0.5f);
  EXPECT_FLOAT_EQ(wide.Get(1)->GetRate(), 0.1f);
  EXPECT_EQ(wide.Get(1)->GetCount(), 3);
  // The same affect with its set word 0 empties the slot.
  BtAffect remove = set;
  remove.parameter[1] = 0;
  TestCommand* d = Attack(actor, Visual(10));
  d->AddCommandAffect(&remove);
  ASSERT_TRUE(d->Apply());
  EXPECT_FALSE(wide.IsSet(1));
}

TEST_F(BattleCommandTest, APaidMagicPostsItsScriptEventOnce) {
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  BtMagic magic{};
  magic.battleEvent = 7;
  TestCommand* c = Attack(actor, Visual(10));
  c->SetMagicRecord(&magic);
  EXPECT_TRUE(c->PayCost());
  EXPECT_TRUE(c->PayCost());
  ASSERT_TRUE(c->Apply());
  ASSERT_EQ(1u, battle_->GetScriptEvents().size());
  const SCRIPT_EVENT& e = battle_->GetScriptEvents().front();
  EXPECT_EQ("BtlScript", e.script);
  EXPECT_EQ("used_magic", e.label);
  EXPECT_EQ(7, e.value);
  // A magic without an event value, and a command without a magic, post nothing.
  BtMagic plain{};
  TestCommand* p = Attack(actor, Visual(10));
  p->SetMagicRecord(&plain);
  ASSERT_TRUE(p->Apply());
  ASSERT_TRUE(Attack(actor, Visual(10))->Apply());
  EXPECT_EQ(1u, battle_->GetScriptEvents().size());
}


TEST_F(BattleCommandTest, AHealerCallsTheNameOfOneAllyItHelps) {
  for (const char* n : {"trB_019", "trB_020", "saB_019"}) WriteVoice(n);
  TestStatus* healer = Stand(Party(1), 0.0f);
  TestStatus* mio = Stand(Party(2), 1.0f);
  TestStatus* kai = Stand(Party(3), 2.0f);
  TestStatus* foe = Stand(MakeStatus(102, 0), 6.0f);
  TestCommand* c = Attack(healer, Visual(10));
  c->AddResult(mio, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY)->change[VITAL_HP] = 5.0f;
  c->AddResult(foe, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY)->change[VITAL_HP] = 5.0f;
  c->AddResult(kai, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY)->change[VITAL_HP] = 5.0f;
  EXPECT_EQ(0, c->GetCalledAllyId());
  ASSERT_TRUE(c->Begin());
  // One of the two allies' names (voice 17 + its record id); the enemy is not called.
  const int32_t called = c->GetCalledAllyId();
  ASSERT_TRUE(called == 2 || called == 3) << called;
  EXPECT_EQ(std::vector<std::string>{called == 2 ? "trB_019.mp3" : "trB_020.mp3"}, Voices(1));
  // A record with flag 0x100 calls no names.
  TestStatus* other = Stand(Party(5), -1.0f);
  BtVisual* quiet = Visual(10);
  quiet->visualFlags = BTLCMD_VISUAL_NO_NAME_CALLS;
  TestCommand* q = Attack(other, quiet);
  q->AddResult(mio, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY);
  ASSERT_TRUE(q->Begin());
  EXPECT_EQ(0, q->GetCalledAllyId());
  EXPECT_TRUE(Voices(5).empty());
}


// ---------------------------------------------------------------------------------------
// The battle's resolution rules

// A unit in a given formation row and across position.
class RowUnit : public TestUnit {
 public:
  RowUnit(BATTLEMAIN* battle, UNIT_STATUS* status, int32_t row, float x) : TestUnit(battle, status), row_(row), x_(x) {}
  int32_t FormationRow() override { return row_; }
  float FormationX() override { return x_; }

 private:
  int32_t row_;
  float x_;
};

class BattleRulesTest : public BattleCommandTest {
 protected:
  // A status on a started unit of that row and across position, at home at (hx, 0, 0).
  TestStatus* At(int32_t id, int32_t row, float x, float hx) {
    TestStatus* s = MakeStatus(id, 0);
    BATTLEUNIT* u = new RowUnit(battle_, s, row, x);
    EXPECT_TRUE(u->Start());
    u->SetHome(D3DXVECTOR3(hx, 0, 0), 0.0f);
    units_.push_back(u);
    s->SetBattleUnit(u);
    return s;
  }
};

TEST_F(BattleRulesTest, FurtherTargetsByTheSpreadFlags) {
  TestStatus* actor = At(101, 0, 0.0f, -5.0f);
  TestStatus* main = At(201, 0, 0.0f, 0.0f);
  TestStatus* sameRow = At(202, 0, 4.0f, 2.9f);
  TestStatus* behind = At(203, 1, 0.5f, 3.1f);
  TestStatus* behindFar = At(204, 1, 1.5f, 1.0f);
  TestStatus* bare = MakeStatus(205, 0);
  TestCommand* c = Command(actor, Visual(10));
  const struct {
    uint32_t flags;
    TestStatus* candidate;
    bool expected;
  } cases[] = {
      {0x8, behindFar, true},      {0x2, sameRow, true},   {0x2, behind, false},   {0x1, behind, true},
      {0x1, behindFar, false},     {0x1, sameRow, false},  {0x4, sameRow, true},   {0x4, behind, false},
      {0x408, behind, false},      {0x400, actor, true},   {0x0, behind, false},   {0x8, bare, false},
  };
  for (const auto& k : cases) {
    BtActionHead action{};
    action.damageFlags = k.flags;
    action.spreadRange = 1.0f;
    EXPECT_EQ(k.expected, BTLCMD::SpreadTest(k.candidate, main, &action, c)) << std::hex << k.flags << " " << std::dec
                                                                              << k.candidate->GetId();
  }
  // Flag 0x100: a draw of 50 or more drops the candidate; below 50 the other flags decide, and
  // alone it never includes one.
  BtActionHead half{};
  half.damageFlags = 0x108;
  ScriptedRandom draws({ScriptedRandom::WordForInt(100, 50), ScriptedRandom::WordForInt(100, 49),
                        ScriptedRandom::WordForInt(100, 0)});
  EXPECT_FALSE(BTLCMD::SpreadTest(behind, main, &half, c));
  EXPECT_TRUE(BTLCMD::SpreadTest(behind, main, &half, c));
  half.damageFlags = 0x100;
  EXPECT_FALSE(BTLCMD::SpreadTest(behind, main, &half, c));
  EXPECT_EQ(3u, draws.Drawn());
}

TEST_F(BattleRulesTest, FurtherTargetsAreTheParticipantsTheQueryAndTheSpreadTake) {
  // The participants, in their order: the actor (a party member), the main target, a target
  // already, two others of the enemy side, one of them out of action, and a party member.
  TestStatus* actor = Stand(Party(1), -4.0f);
  TestStatus* main = Stand(MakeStatus(201, 0), 0.0f);
  TestStatus* target = Stand(MakeStatus(202, 0), 1.0f);
  TestStatus* other = Stand(MakeStatus(203, 0), 2.0f);
  TestStatus* fallen = Stand(MakeStatus(204, 0, true), 3.0f);
  TestStatus* last = Stand(MakeStatus(205, 0), 4.0f);
  TestStatus* friendly = Stand(Party(2), -5.0f);
  for (UNIT_STATUS* u : {(UNIT_STATUS*)actor, (UNIT_STATUS*)main, (UNIT_STATUS*)target, (UNIT_STATUS*)other,
                         (UNIT_STATUS*)fallen, (UNIT_STATUS*)last, (UNIT_STATUS*)friendly})
    pool_.AddUnit(u);
  struct Row {
    const char* name;
    uint32_t mask, spread;
    bool chosen;
    bool answer;
    std::vector<UNIT_STATUS*> further;
  };
  const Row rows[] = {
      {"every able enemy that is not a target yet", 0x102, 0x8, true, true, {other, last}},
      {"the fallen too when the mask takes them", 0x302, 0x8, true, true, {other, fallen, last}},
      {"the actor only", 0x103, 0x400, true, true, {actor}},
      {"no spread flags", 0x102, 0x0, true, false, {}},
      {"no main target", 0x102, 0x8, false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BtActionHead action{};
    action.targetMask = row.mask;
    action.damageFlags = row.spread;
    TestCommand* c = Command(actor, Visual(10));
    c->SetActionRecord(&action);
    if (row.chosen) c->SetChosenTarget(main);
    c->AddTarget(main);
    c->AddTarget(target);
    c->AddResult(actor, RESULT_ROLE_USER, HIT_YES, 0);
    EXPECT_EQ(c->CollectFurtherTargets(), row.answer);
    EXPECT_TRUE(c->GetResults().empty()) << "the results are cleared";
    const UNIT_LIST& got = c->GetFurtherTargets();
    EXPECT_EQ(std::vector<UNIT_STATUS*>(got.begin(), got.end()), row.further);
  }
}

TEST_F(BattleRulesTest, TheAffectFiltersByTheTargetsConditionsAndTheElement) {
  // The command's element is 2. The target carries one condition per row: kind 7, kind 8, kind
  // 9 keyed by an element, or kind 16 keyed by an element, whose value is a chance made from
  // the target's stat 1 (spirit): 0.3 at 999, 1 at 0.
  TestStatus* actor = Stand(MakeStatus(101, 0), 0.0f);
  struct Row {
    const char* name;
    uint32_t flags;  // the action's flag word
    int32_t kind, key;
    float spirit;
    bool accepts, adjusts;
    float scale;
    bool otherSide = false;  // the target stands on the party's side
  };
  const Row rows[] = {
      {"contact on a single target against kind 7", 0x11, 7, 0, 0.0f, false, false, 1.0f},
      {"contact on a far target against kind 7", 0x201, 7, 0, 0.0f, false, false, 1.0f},
      {"contact on a near target: the rules do not apply", 0x101, 7, 0, 0.0f, true, true, 1.0f},
      {"near and far keep their places on the same side", 0x501, 7, 0, 0.0f, true, true, 1.0f},
      {"near and far trade places between the sides", 0x501, 7, 0, 0.0f, false, false, 1.0f, true},
      {"far and near trade places between the sides", 0x601, 7, 0, 0.0f, true, true, 1.0f, true},
      {"elemental on a single target against kind 8", 0x12, 8, 0, 0.0f, true, false, 1.0f},
      {"kind 8 does not stop contact", 0x11, 8, 0, 0.0f, true, true, 1.0f},
      {"kind 9 of the command's element", 0x16, 9, 2, 0.0f, true, false, 1.0f},
      {"kind 9 of another element", 0x16, 9, 3, 0.0f, true, true, 1.0f},
      {"kind 9 needs flags 0x2 and 0x4", 0x14, 9, 2, 0.0f, true, true, 1.0f},
      {"kind 16 of the element scales by its chance", 0x10, 16, 2, 999.0f, true, true, 0.3f},
      {"kind 16 of the element at the chance of 1", 0x10, 16, 2, 0.0f, true, true, 1.0f},
      {"kind 16 of another element", 0x10, 16, 3, 999.0f, true, true, 1.0f},
      {"kind 16 where the rules do not apply", 0x100, 16, 2, 999.0f, true, true, 1.0f},
  };
  BtAffect damage{};
  damage.type = 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestStatus* target = nullptr;
    if (row.otherSide) {
      target = Stand(Party(2), 3.0f);
    } else {
      records_.push_back(TestStatus::Record(102, 0));
      records_.back().head.baseStats[STAT_SPIRIT] = row.spirit;
      statuses_.push_back(std::make_unique<TestStatus>(&records_.back()));
      target = Stand(statuses_.back().get(), 3.0f);
    }
    ASSERT_FLOAT_EQ(target->GetEffectiveStats().GetStats().Get(STAT_SPIRIT), row.spirit);
    ASSERT_TRUE(
        target->GetBattleUnit()->GetConditions().Add(BTLCONDITIONRECORD{row.kind, 0, 100, 0, 0, row.key}, nullptr, 0));
    BtActionHead action{};
    action.reactionFlags = row.flags;
    action.element = 2;
    TestCommand* c = Command(actor, Visual(10));
    c->SetActionRecord(&action);
    ASSERT_EQ(c->GetElement(), 2);
    COMMAND_RESULT* r = c->AddResult(target, RESULT_ROLE_TARGET, HIT_YES, 0);
    EXPECT_EQ(c->AcceptsAffect(&damage, r), row.accepts);
    float scale = 1.0f;
    EXPECT_EQ(c->AdjustAffect(&damage, r, scale), row.adjusts);
    EXPECT_NEAR(scale, row.scale, 1e-5f);
  }
  // A command without an action lets everything pass its hit test but carries nothing out;
  // the guard and escape affects pass the hit test whatever the conditions.
  TestStatus* sealed = Stand(MakeStatus(103, 0), 5.0f);
  ASSERT_TRUE(sealed->GetBattleUnit()->GetConditions().Add(BTLCONDITIONRECORD{7, 0, 100, 0, 0, 0}, nullptr, 0));
  TestCommand* bare = Command(actor, Visual(10));
  COMMAND_RESULT* r = bare->AddResult(sealed, RESULT_ROLE_TARGET, HIT_YES, 0);
  float scale = 1.0f;
  EXPECT_TRUE(bare->AcceptsAffect(&damage, r));
  EXPECT_FALSE(bare->AdjustAffect(&damage, r, scale));
  BtActionHead contact{};
  contact.reactionFlags = 0x11;
  TestCommand* hit = Command(actor, Visual(10));
  hit->SetActionRecord(&contact);
  COMMAND_RESULT* h = hit->AddResult(sealed, RESULT_ROLE_TARGET, HIT_YES, 0);
  for (int32_t type : {10, 11}) {
    BtAffect pass{};
    pass.type = type;
    EXPECT_TRUE(hit->AcceptsAffect(&pass, h)) << type;
  }
  EXPECT_FALSE(hit->AcceptsAffect(&damage, h));
}

TEST_F(BattleRulesTest, CriticalHitsAndWhatACommandMayDo) {
  TestStatus* enemy = Stand(MakeStatus(101, 0), 0.0f);
  TestStatus* member = Stand(Party(1), 2.0f);
  BtMagic magic{};
  // A magic of a player under status bit 0x08 cannot be carried out; an enemy's can.
  for (TestStatus* user : {enemy, member}) {
    TestCommand* c = Command(user, Visual(10));
    EXPECT_FALSE(c->CanExecute()) << "no action";
    c->SetMagicRecord(&magic);
    EXPECT_TRUE(c->CanExecute());
    user->SetStatusBits(0x08);
    EXPECT_EQ(user == enemy, c->CanExecute()) << user->GetId();
    user->SetStatusBits(0);
  }
  // A hit is critical below 10 in 100; a miss never draws.
  TestCommand* c = Command(enemy, Visual(10));
  COMMAND_RESULT* hit = c->AddResult(member, RESULT_ROLE_TARGET, HIT_YES, 0);
  COMMAND_RESULT* miss = c->AddResult(member, RESULT_ROLE_TARGET, HIT_MISSED, 0);
  ScriptedRandom draws({ScriptedRandom::WordForInt(100, 9), ScriptedRandom::WordForInt(100, 10)});
  EXPECT_TRUE(c->RollCritical(hit));
  EXPECT_FALSE(c->RollCritical(hit));
  EXPECT_FALSE(c->RollCritical(miss));
  EXPECT_EQ(2u, draws.Drawn());
  // A unit without a battle unit gets no result.
  COMMAND_RESULT* none = c->MakeResult(MakeStatus(300, 0), RESULT_ROLE_TARGET);
  EXPECT_EQ(nullptr, none);
  COMMAND_RESULT* made = c->MakeResult(member, RESULT_ROLE_TARGET);
  ASSERT_NE(nullptr, made);
  EXPECT_NE(nullptr, dynamic_cast<BTLCMD_RESULT*>(made));
  delete made;
}

TEST_F(BattleRulesTest, EscapingIsRefusedWhereTheGroupBarsIt) {
  TestStatus* actor = Stand(Party(1), 0.0f);
  BtMagic magic{};
  TestCommand* c = Command(actor, Visual(10));
  c->SetMagicRecord(&magic);
  COMMAND_RESULT* own = c->AddResult(actor, RESULT_ROLE_USER, HIT_YES, 0);
  BtAffect escape{};
  escape.type = 11;
  float scale = 1.0f;
  EXPECT_TRUE(c->AdjustAffect(&escape, own, scale));
  uint32_t header[BATTLE_GROUP_WORDS] = {};
  header[BATTLE_GROUP_FLAGS] = BATTLE_GROUP_FLAG_NO_ESCAPE;
  battle_->SetGroupHeader(header);
  EXPECT_FALSE(c->AdjustAffect(&escape, own, scale));
  // The guard affect passes whatever the command may do; without an action nothing does.
  BtAffect guard{};
  guard.type = 10;
  actor->SetStatusBits(0x08);
  EXPECT_TRUE(c->AdjustAffect(&guard, own, scale));
  BtAffect damage{};
  damage.type = 20;
  EXPECT_FALSE(c->AdjustAffect(&damage, own, scale)) << "the magic is barred";
  EXPECT_FALSE(Command(actor, Visual(10))->AdjustAffect(&escape, own, scale));
}

}  // namespace
