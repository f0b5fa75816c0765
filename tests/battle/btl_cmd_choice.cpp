// Element chains and the choices a command makes when its turn comes: the chain count of a
// result against the command done before it, the commands of a record found in the action
// phase's lists, the rules that let enemies wait for a partner, the automatic choice of action
// and target, and the pair that heals the one worse off; the command's rules on the party's
// units (losses bounded by equipment, reach and the ability to reach every unit); and the
// action phase's turn: its order, a counter acting after the commands held back for it, and
// the second pass that lets no command wait.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/action_phase.h"
#include "battle/battle_main.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "engine/random.h"
#include "rules/action_records.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/command_result.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "support/battle_command_fixture.h"
#include "support/battle_unit_fixture.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

// Actions of this program, on top of the battle unit tables: 3601 to 3605 hit one unit of
// the other side with elements 1 to 5 (chain-capable); 3590 is the waiting enemy's opening;
// 3700 heals one unit of the own side; 3620 is 3601 with order value 10 (acts late); 3630 hits
// one unit of the other side by contact; 3640 reaches only the units no one covers. Those that
// hit one unit take it as their target. Sets: 3510 {3601, 3602} (what the waiting enemy may
// lead with), 3800 {3601, 3603}, 3801 {3700, 3601}.
// Enemies: 35 "Lead" (element 2), 501 "Partner" (element 3), 36 "Chooser" (actions 3800), 37
// "Healer" (actions 3801); the pair 102 and 103 heal and hit (3801); 130 to 133 attack with
// the kind words 0x100, 0x80, 0x200 and 0x180. Ren's sword strikes one unit of the other side
// by contact and has a fixed socket; accessories 510, 511 and 512 bound damage against the kind
// words of the attackers (article flags 0x10000, 0x20000 and both); gem 12 lets its bearer
// reach every unit (ability 918, kind 18, which uses the gem up). The balance values bounding
// damage are 0.5 (13) and 0.25 (14).
constexpr uint32_t kOtherSide = 0x102;
constexpr uint32_t kOwnSide = 0x101;

BtActionHead Hit(int32_t id, int32_t element, uint32_t flags = 0x210 | 0x10) {
  BtActionHead h = ActionHead(id, 1);
  h.targetMask = kOtherSide;
  h.targetMode = 1;
  h.element = element;
  h.reactionFlags = flags;
  return h;
}

BtEnemy EnemyRecord(int32_t id, const char* name, int32_t element, uint32_t actions) {
  BtEnemy e = ZeroRecord<BtEnemy>();
  e.head = UnitHead(id, name, 101, 1.0f, 2.0f, 1.0f);
  e.head.element = element;
  e.actionSources[0] = actions;
  e.hitSound = -1;
  return e;
}

class ChoiceTables : public BattleUnitTables {
 protected:
  void Extend(const GameFolder& folder) override {
    std::vector<BtAction> actions(GetBtActionTable().Begin(), GetBtActionTable().End());
    for (int32_t e = 1; e <= 5; ++e) actions.push_back(BtAction{Hit(3600 + e, e)});
    actions.push_back(BtAction{Hit(3590, 6)});
    BtActionHead late = Hit(3620, 1);
    late.order = 10;
    actions.push_back(BtAction{late});
    BtActionHead heal = ActionHead(3700, 1);
    heal.targetMask = kOwnSide;
    heal.reactionFlags = 0x20 | 0x10;
    actions.push_back(BtAction{heal});
    actions.push_back(BtAction{Hit(3630, 6, 0x11)});
    BtActionHead front = Hit(3640, 6);
    front.reachRules[0] = 0;
    front.reachRules[1] = 0;
    actions.push_back(BtAction{front});
    actions.push_back(SetOf(3510, {3601, 3602}));
    actions.push_back(SetOf(3800, {3601, 3603}));
    actions.push_back(SetOf(3801, {3700, 3601}));
    folder.Write("data/BtAction.dat", Bytes(actions));
    std::vector<BtEnemy> enemies(GetBtEnemyTable().Begin(), GetBtEnemyTable().End());
    enemies.push_back(EnemyRecord(35, "Lead", 2, 3800));
    enemies.push_back(EnemyRecord(501, "Partner", 3, 3800));
    enemies.push_back(EnemyRecord(36, "Chooser", 2, 3800));
    enemies.push_back(EnemyRecord(37, "Healer", 2, 3801));
    for (BtEnemy& e : enemies)
      if (e.head.id == 102 || e.head.id == 103) {
        e.actionSources[0] = 3801;
        for (int k = 1; k < 4; ++k) e.actionSources[k] = 0;
      }
    const uint32_t kinds[4] = {0x100, 0x80, 0x200, 0x180};
    for (int k = 0; k < 4; ++k) {
      enemies.push_back(EnemyRecord(130 + k, "Attacker", 2, 3800));
      enemies.back().head.unitFlags = kinds[k];
    }
    folder.Write("data/BtEnemy.dat", Bytes(enemies));
    BtAffect hit = ZeroRecord<BtAffect>();
    hit.id = 1;
    hit.type = 20;
    hit.hitRule = 1;
    BtAffect reachAll = ZeroRecord<BtAffect>();
    reachAll.id = 918;
    reachAll.type = AFFECT_TYPE_ABILITY;
    reachAll.parameter[0] = 18;
    reachAll.parameter[2] = 1;
    folder.Write("data/BtAffect.dat", Bytes(std::vector<BtAffect>{hit, reachAll}));
    std::vector<BtEquip> equips(GetBtEquipTable().Begin(), GetBtEquipTable().End());
    for (BtEquip& e : equips)
      if (e.head.id == 501) {
        e.head.targetMask = kOtherSide;
        e.head.targetMode = 1;
        e.head.reactionFlags = 0x11;
        e.fixedSockets = 1;
      }
    const uint32_t guards[3] = {0x10000, 0x20000, 0x30000};
    for (int k = 0; k < 3; ++k) {
      BtEquip a = ZeroRecord<BtEquip>();
      a.head = ActionHead(510 + k, 1);
      a.head.actionFlags = guards[k];
      a.slotKind = 2;
      a.userMask = 0xFFFFFFFFu;
      equips.push_back(a);
    }
    folder.Write("data/BtEquip.dat", Bytes(equips));
    std::vector<BtGem> gems(GetBtGemTable().Begin(), GetBtGemTable().End());
    BtGem reach = ZeroRecord<BtGem>();
    reach.id = 12;
    reach.listMask = 1;
    for (uint32_t& level : reach.abilities[0]) level = 918;
    gems.push_back(reach);
    folder.Write("data/BtGem.dat", Bytes(gems));
    std::vector<float> balance;
    for (int i = 0; i < BALANCER_VALUE_COUNT; ++i) balance.push_back(GetBalancerDefault(i));
    balance[BAL_ACCESSORY_GUARD_A] = 0.5f;
    balance[BAL_ACCESSORY_GUARD_B] = 0.25f;
    folder.Write("data/BtBalancer.dat", Bytes(balance));
    GetBtEquipTable().Load();
    GetBtGemTable().Load();
    BtVisual visual = ZeroRecord<BtVisual>();
    visual.id = 1;
    visual.type = 10;
    folder.Write("data/BtVisual.dat", Bytes(std::vector<BtVisual>{visual}));
    GetBtActionTable().Load();
    GetBtEnemyTable().Load();
    GetBtAffectTable().Load();
    GetBtVisualTable().Count();
    Balancer();
  }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ChoiceTables);

class ChoiceTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    StartMap(0.0f);
    frame_.advance[2] = true;
    ren_ = Member(1);
    mio_ = Member(2);
  }
  void TearDown() override {
    battle_->GetCommandManager().Clear(BTLCMD_GROUP_ALL);
    for (BTLCMD* c : owned_) delete c;
    FormationEnv::TearDown();
  }
  // A command of the unit, deleted when the test ends unless it went to the manager.
  TestCommand* Command(BATTLEUNIT* unit) {
    owned_.push_back(new TestCommand(battle_, &battle_->GetParticipants(), unit->GetStatus()));
    return static_cast<TestCommand*>(owned_.back());
  }
  // Files the command as done in this turn: the manager takes it, cannot begin it (it has no
  // visual record) and keeps it as the command finished last.
  void Done(TestCommand* c) {
    owned_.erase(std::find(owned_.begin(), owned_.end(), c));
    BTLCMDMANAGER& m = battle_->GetCommandManager();
    m.SetRunning(true);
    ASSERT_TRUE(m.Enqueue(c));
    m.OnUpdate(frame_);
    ASSERT_EQ(m.GetAt(0, BTLCMD_GROUP_DONE, true), c);
  }
  // A previous command of Ren with the action of the element hitting the unit (chain count).
  TestCommand* Previous(int32_t element, UNIT_STATUS* target, int32_t chain = 1, int32_t hit = 1,
                        uint16_t flags = RESULT_FLAG_CHAIN) {
    TestCommand* p = Command(ren_);
    p->SetActionRecord(&FindBtAction(3600 + element)->head);
    p->SetChosenTarget(target);
    p->AddTarget(target);
    p->AddResult(ren_->GetStatus(), RESULT_ROLE_USER, 0, 0);
    BTLCMD_RESULT* r = p->AddResult(target, RESULT_ROLE_TARGET, hit, flags);
    r->element = element;
    r->chainCount = chain;
    return p;
  }

  PLAYER_BATTLEUNIT* ren_ = nullptr;
  PLAYER_BATTLEUNIT* mio_ = nullptr;
  std::vector<BTLCMD*> owned_;
};

TEST_F(ChoiceTest, AChainNeedsTheSameUnitHitWithTheElementBefore) {
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  ENEMY_BATTLEUNIT* bat = Enemy(102);
  struct Row {
    const char* name;
    bool previous;
    int32_t previousElement, previousChain, previousHit;
    uint16_t previousFlags;
    bool sameUnit;
    int32_t element, hit;
    uint32_t actionFlags;
    int32_t chain;
    bool chained;
  };
  const uint16_t kChain = RESULT_FLAG_CHAIN;
  const Row rows[] = {
      {"first of the turn", false, 0, 0, 0, 0, true, 2, 1, 0x210, 1, false},
      {"after element 1: 2", true, 1, 1, 1, kChain, true, 2, 1, 0x210, 2, true},
      {"a chain of 3 goes on to 4", true, 1, 3, 1, kChain, true, 2, 1, 0x210, 4, true},
      {"element 1 after element 5", true, 5, 2, 1, kChain, true, 1, 1, 0x10, 3, true},
      {"element 6 never chains", true, 1, 1, 1, kChain, true, 6, 1, 0x210, 1, false},
      {"a miss counts 0", true, 1, 1, 1, kChain, true, 2, 0, 0x210, 0, true},
      {"another unit", true, 1, 1, 1, kChain, false, 2, 1, 0x210, 1, false},
      {"element 3 is not before 2", true, 3, 1, 1, kChain, true, 2, 1, 0x210, 1, false},
      {"the hit before did not count for chains", true, 1, 1, 1, RESULT_FLAG_DAMAGED, true, 2, 1, 0x210, 1, false},
      {"the unit was missed before", true, 1, 1, 0, kChain, true, 2, 1, 0x210, 1, false},
      {"an action that cannot chain", true, 1, 1, 1, kChain, true, 2, 1, 0x1, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    battle_->GetCommandManager().Clear(BTLCMD_GROUP_ALL);
    if (row.previous)
      Done(Previous(row.previousElement, slime->GetStatus(), row.previousChain, row.previousHit, row.previousFlags));
    BtActionHead action = Hit(3699, row.element, row.actionFlags);
    TestCommand* c = Command(mio_);
    c->SetActionRecord(&action);
    BTLCMD_RESULT* r = c->AddResult(row.sameUnit ? slime->GetStatus() : bat->GetStatus(), RESULT_ROLE_TARGET, row.hit, 0);
    r->element = row.element;
    EXPECT_EQ(c->CountChain(r), row.chain);
    EXPECT_EQ(r->chainCount, row.chain);
    EXPECT_EQ(r->chained, row.chained);
  }
  // Two hits on the unit before: the higher chain counts.
  battle_->GetCommandManager().Clear(BTLCMD_GROUP_ALL);
  TestCommand* p = Previous(1, slime->GetStatus(), 1);
  BTLCMD_RESULT* second = p->AddResult(slime->GetStatus(), RESULT_ROLE_FURTHER, 1, RESULT_FLAG_CHAIN);
  second->element = 1;
  second->chainCount = 3;
  Done(p);
  TestCommand* c = Command(mio_);
  c->SetActionRecord(&FindBtAction(3602)->head);
  BTLCMD_RESULT* r = c->AddResult(slime->GetStatus(), RESULT_ROLE_TARGET, 1, 0);
  r->element = 2;
  EXPECT_EQ(c->CountChain(r), 4);
}

TEST_F(ChoiceTest, FiveHitsInTheElementOrderOnOneEnemyChainFive) {
  // One enemy, struck in turn with elements 2, 3, 4, 5 and 1 by actions that can chain (each
  // element follows the one before in the cycle, 1 after 5): the highest chain of each command
  // is 1, 2, 3, 4 and 5 by hand, so the fifth command shows 5 on the combo counter's first row
  // with a single target. A sixth with element 3 does not follow element 1 and starts at 1.
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  const int32_t elements[] = {2, 3, 4, 5, 1, 3};
  const int32_t chains[] = {1, 2, 3, 4, 5, 1};
  for (size_t k = 0; k < std::size(elements); ++k) {
    SCOPED_TRACE(::testing::Message() << "command " << k + 1 << ", element " << elements[k]);
    TestCommand* c = Command(k % 2 ? ren_ : mio_);
    ASSERT_TRUE(c->SetAction(&FindBtAction(3600 + elements[k])->head));
    ASSERT_TRUE(c->Prospect());
    ASSERT_TRUE(c->Select(slime->GetStatus()));
    ASSERT_TRUE(c->AdjustTarget());
    ASSERT_TRUE(c->Process());
    UNIT_LIST targets;
    ASSERT_TRUE(c->GetTargets(targets));
    ASSERT_EQ(targets.Size(), 1);
    EXPECT_EQ(c->GetMaxChain(), chains[k]);
    EXPECT_EQ(c->IsChained(), chains[k] > 1);
    // Filed as done without being played.
    c->SetVisualRecord(nullptr);
    Done(c);
  }
}

TEST_F(ChoiceTest, TheCommandOfARecordIsFoundInTheListThatActsFirst) {
  ENEMY_BATTLEUNIT* lead = Enemy(35);
  ENEMY_BATTLEUNIT* partner = Enemy(501);
  BTLCMD* a = Command(lead);
  BTLCMD* b = Command(partner);
  BTLCMD* r = Command(ren_);
  struct Row {
    const char* name;
    BTLCMD_VECTOR vector, held;
    BTLCMD* found;
    bool next;
  };
  const Row rows[] = {
      {"nothing held: from the back, next at the back", {a, r, b}, {}, b, true},
      {"nothing held: behind another", {b, r}, {}, b, false},
      {"held: from the front, next at the front", {r}, {b, a}, b, true},
      {"held: behind another held one", {b}, {a, b}, b, false},
      {"not there", {a, r}, {}, nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool next = !row.next;
    EXPECT_EQ(BTLCMD::FindCommandOfRecord(501, row.vector, row.held, &next), row.found);
    EXPECT_EQ(next, row.next);
  }
}

TEST_F(ChoiceTest, EnemiesWaitForTheirPartnersToChainAfterThem) {
  ENEMY_BATTLEUNIT* lead = Enemy(35);       // element 2
  ENEMY_BATTLEUNIT* partner = Enemy(501);   // element 3
  ENEMY_BATTLEUNIT* bat = Enemy(102);
  ENEMY_BATTLEUNIT* golem = Enemy(103);
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  struct Row {
    const char* name;
    BATTLEUNIT* actor;
    int32_t opening;          // an action the command has already
    int32_t previousElement;  // 0: no command before
    int32_t partnerElement;
    std::vector<BATTLEUNIT*> vector;  // the others, front to back
    bool defers;
    int32_t actionAfter;      // the action the command has afterwards (0 none)
  };
  const Row rows[] = {
      {"a party member never waits", ren_, 0, 0, 3, {partner, slime}, false, 0},
      {"another enemy never waits", slime, 0, 0, 3, {partner, bat}, false, 0},
      {"the opening action goes at once", lead, 3590, 0, 3, {partner, slime}, false, 3590},
      {"it chains on the command before", lead, 0, 1, 3, {partner, slime}, false, 0},
      {"without its partner", lead, 0, 0, 3, {slime, bat}, false, 0},
      {"the partner is not next: wait", lead, 0, 0, 3, {partner, slime}, true, 0},
      {"the partner's element 1 comes before its own 2: wait", lead, 0, 0, 1, {slime, partner}, true, 0},
      {"it leads with element 2, which the partner's 3 follows", lead, 0, 0, 3, {slime, partner}, false, 3602},
      {"no action of the set is followed by the partner's 5: wait", lead, 0, 0, 5, {slime, partner}, true, 0},
      {"a command before that it cannot chain on changes nothing", lead, 0, 3, 3, {slime, partner}, false, 3602},
      {"the pair: 103 queued behind another", bat, 0, 0, 3, {golem, slime}, true, 0},
      {"the pair: 103 next", bat, 0, 0, 3, {slime, golem}, false, 0},
      {"the pair: 102 queued behind another", golem, 0, 0, 3, {bat, slime}, true, 0},
      {"the pair alone", bat, 0, 0, 3, {slime}, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    battle_->GetCommandManager().Clear(BTLCMD_GROUP_ALL);
    if (row.previousElement) Done(Previous(row.previousElement, slime->GetStatus()));
    partner->GetStatus()->ChangeElement(row.partnerElement);
    TestCommand* c = Command(row.actor);
    if (row.opening) {
      ASSERT_TRUE(c->SetAction(&FindBtAction(row.opening)->head));
    }
    BTLCMD_VECTOR vector, held;
    for (BATTLEUNIT* u : row.vector) vector.push_back(Command(u));
    EXPECT_EQ(c->ShouldDefer(vector, held), row.defers);
    EXPECT_EQ(c->GetAction() ? c->GetAction()->id : 0, row.actionAfter);
    if (row.actionAfter == 3602) {
      EXPECT_EQ(c->GetChosenTarget() ? c->GetChosenTarget()->IsEnemy() : true, false);
    }
  }
}

TEST_F(ChoiceTest, AnEnemyPrefersTheActionThatChainsOnTheCommandBefore) {
  ENEMY_BATTLEUNIT* chooser = Enemy(36);  // 3601 (element 1) or 3603 (element 3), weight 1 each
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  // Without a command before, both are chosen over a few draws.
  int taken[2] = {0, 0};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    init_genrand(seed);
    TestCommand* c = Command(chooser);
    BTLCMD_VECTOR vector, held;
    ASSERT_TRUE(c->ChooseAutoAction(vector, held));
    ASSERT_NE(c->GetChosenTarget(), nullptr);
    EXPECT_FALSE(c->GetChosenTarget()->IsEnemy());
    ++taken[c->GetAction()->id == 3603 ? 1 : 0];
  }
  EXPECT_GT(taken[0], 0);
  EXPECT_GT(taken[1], 0);
  // After Ren's element 2 on Mio (the party's own member stands in as a target), element 3
  // follows: it is taken every time, and aimed at the unit the command before hit.
  Done(Previous(2, mio_->GetStatus()));
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    init_genrand(seed);
    TestCommand* c = Command(chooser);
    BTLCMD_VECTOR vector, held;
    ASSERT_TRUE(c->ChooseAutoAction(vector, held));
    EXPECT_EQ(c->GetAction()->id, 3603) << seed;
    EXPECT_EQ(c->GetChosenTarget(), mio_->GetStatus()) << seed;
  }
  (void)slime;
}

TEST_F(ChoiceTest, HealingIsDroppedWhileTheSideIsUnhurt) {
  ENEMY_BATTLEUNIT* healer = Enemy(37);  // 3700 heals, 3601 hits
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  auto heals = [&]() {
    int n = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      init_genrand(seed);
      TestCommand* c = Command(healer);
      BTLCMD_VECTOR vector, held;
      EXPECT_TRUE(c->ChooseAutoAction(vector, held));
      if (c->GetAction() && c->GetAction()->id == 3700) {
        ++n;
        // The weakest of the side is healed.
        EXPECT_EQ(c->GetChosenTarget(), slime->GetStatus());
      }
    }
    return n;
  };
  EXPECT_EQ(heals(), 0);
  slime->GetStatus()->SetHp(10.0f, false);
  EXPECT_GT(heals(), 0);
}

TEST_F(ChoiceTest, AUnitThatNoLongerObeysTurnsItsActionHalfTheTime) {
  ENEMY_BATTLEUNIT* chooser = Enemy(36);
  Enemy(101);
  Done(Previous(2, mio_->GetStatus()));
  chooser->GetStatus()->SetStatusBits(0x20);
  int inverted = 0, chained = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    init_genrand(seed);
    TestCommand* c = Command(chooser);
    BTLCMD_VECTOR vector, held;
    if (!c->ChooseAutoAction(vector, held)) continue;
    inverted += c->IsInverted() ? 1 : 0;
    chained += c->GetAction()->id == 3603 ? 1 : 0;
  }
  // Neither the chain nor the target preferences hold it: both actions, both sides.
  EXPECT_GT(inverted, 10);
  EXPECT_LT(inverted, 50);
  EXPECT_LT(chained, 60);
}

TEST_F(ChoiceTest, TheTurnsCommandsActByOrderValueThenInTheirPreparedOrder) {
  ENEMY_BATTLEUNIT* chooser = Enemy(36);
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  // Ranks from the input phase's order: Ren 1, the chooser 2, Mio 3, the slime 4 (the order
  // among the units able to act, the other way round here, does not rank). The input phase
  // queued Ren's late action, then Mio's.
  int32_t rank = 0;
  for (BATTLEUNIT* u : std::initializer_list<BATTLEUNIT*>{ren_, chooser, mio_, slime}) {
    u->SetOrderIndex(++rank);
    u->SetActiveOrderIndex(5 - rank);
  }
  BTLCMDMANAGER& m = battle_->GetCommandManager();
  TestCommand* renCommand = Command(ren_);
  ASSERT_TRUE(renCommand->SetAction(&FindBtAction(3620)->head));
  TestCommand* mioCommand = Command(mio_);
  ASSERT_TRUE(mioCommand->SetAction(&FindBtAction(3601)->head));
  owned_.clear();
  m.Enqueue(renCommand);
  m.Enqueue(mioCommand);
  ACTIONPHASE phase(battle_, &battle_->GetTurn());
  ASSERT_TRUE(phase.Start());
  EXPECT_TRUE(m.IsRunning());
  EXPECT_TRUE(m.IsEmpty(BTLCMD_GROUP_WAITING));
  // Prepared: Ren, the chooser (before the first of higher rank), Mio, the slime; the order
  // value 10 sends Ren last, the others keep their order. The back acts first.
  std::vector<UNIT_STATUS*> acting;
  for (auto it = phase.GetCommands().rbegin(); it != phase.GetCommands().rend(); ++it) acting.push_back((*it)->GetUser());
  EXPECT_EQ(acting, (std::vector<UNIT_STATUS*>{chooser->GetStatus(), mio_->GetStatus(), slime->GetStatus(),
                                               ren_->GetStatus()}));
  phase.Stop();
  EXPECT_FALSE(m.IsRunning());
  EXPECT_TRUE(phase.GetCommands().empty());
}

TEST_F(ChoiceTest, ATurnWithoutCommandsEndsAtOnce) {
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  for (BATTLEUNIT* u : {(BATTLEUNIT*)ren_, (BATTLEUNIT*)mio_, (BATTLEUNIT*)slime}) u->GetStatus()->SetHp(0.0f, false);
  ACTIONPHASE phase(battle_, &battle_->GetTurn());
  ASSERT_TRUE(phase.Start());
  EXPECT_TRUE(phase.IsDone());
  EXPECT_TRUE(phase.GetCommands().empty());
  phase.Stop();
}

// ---------------------------------------------------------------------------------------
// The battle command's rules on the party's units

TEST_F(ChoiceTest, EquipmentBoundsTheLossFromSomeAttackers) {
  ASSERT_FLOAT_EQ((*Balancer())[BAL_ACCESSORY_GUARD_A], 0.5f);
  ASSERT_FLOAT_EQ((*Balancer())[BAL_ACCESSORY_GUARD_B], 0.25f);
  PLAYER_UNIT* ren = static_cast<PLAYER_UNIT*>(ren_->GetStatus());
  ENEMY_BATTLEUNIT* attackers[4] = {Enemy(130), Enemy(131), Enemy(132), Enemy(133)};  // 0x100 0x80 0x200 0x180
  ENEMY_BATTLEUNIT* plain = Enemy(101);
  for (int32_t id : {510, 511, 512}) GetPlayerData().SetItemCount(id, 1, false);
  struct Row {
    const char* name;
    int32_t accessory;  // 0: none
    BATTLEUNIT* attacker;
    float hp, mp;                // the changes
    float hpAfter, mpAfter;      // worked by hand
  };
  const Row rows[] = {
      {"flag 0x10000 against kind 0x100: 0.5", 510, attackers[0], -20.0f, -8.0f, -10.0f, -8.0f},
      {"flag 0x10000 against kind 0x80: nothing", 510, attackers[1], -20.0f, 0.0f, -20.0f, 0.0f},
      {"flag 0x20000 against kind 0x80: 0.25", 511, attackers[1], -20.0f, 0.0f, -5.0f, 0.0f},
      {"flag 0x20000 against kind 0x200: 0.25", 511, attackers[2], -20.0f, 0.0f, -5.0f, 0.0f},
      {"flag 0x20000 against kind 0x100: nothing", 511, attackers[0], -20.0f, 0.0f, -20.0f, 0.0f},
      {"both flags against both kinds: the smaller", 512, attackers[3], -20.0f, 0.0f, -5.0f, 0.0f},
      {"both flags against kind 0x100 only", 512, attackers[0], -20.0f, 0.0f, -10.0f, 0.0f},
      {"no HP lost: the MP loss is bounded", 510, attackers[0], 6.0f, -8.0f, 6.0f, -4.0f},
      {"nothing lost: nothing changes", 512, attackers[3], 0.0f, 3.0f, 0.0f, 3.0f},
      {"an attacker of no kind", 512, plain, -20.0f, 0.0f, -20.0f, 0.0f},
      {"no accessory", 0, attackers[0], -20.0f, 0.0f, -20.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BtEquip* worn = ren->GetEquippedRecord(2);
    if (!row.accessory) {
      ren->UnequipSlot(2);
    } else if (!worn || worn->head.id != row.accessory) {
      ASSERT_EQ(ren->EquipById(row.accessory, nullptr), 2);
    }
    TestCommand* c = Command(row.attacker);
    BTLCMD_RESULT* r = c->AddResult(ren, RESULT_ROLE_TARGET, HIT_YES, 0);
    r->change[VITAL_HP] = row.hp;
    r->change[VITAL_MP] = row.mp;
    c->ApplyReactions(r);
    EXPECT_FLOAT_EQ(r->change[VITAL_HP], row.hpAfter);
    EXPECT_FLOAT_EQ(r->change[VITAL_MP], row.mpAfter);
  }
  // An enemy's loss is never bounded.
  ASSERT_EQ(ren->EquipById(510, nullptr), 2);
  TestCommand* c = Command(attackers[3]);
  BTLCMD_RESULT* r = c->AddResult(plain->GetStatus(), RESULT_ROLE_TARGET, HIT_YES, 0);
  r->change[VITAL_HP] = -20.0f;
  c->ApplyReactions(r);
  EXPECT_FLOAT_EQ(r->change[VITAL_HP], -20.0f);
}

TEST_F(ChoiceTest, TheEligibleAreThoseTheActorCanReachUnlessItReachesAll) {
  // The slime stands in front, the bat behind it (covered); 3640 reaches only the uncovered.
  ENEMY_BATTLEUNIT* slime = Enemy(101, 0, 0);
  ENEMY_BATTLEUNIT* bat = Enemy(102, 0, 1, 1.0f);
  PLAYER_UNIT* ren = static_cast<PLAYER_UNIT*>(ren_->GetStatus());
  auto eligible = [&]() {
    TestCommand* c = Command(ren_);
    EXPECT_TRUE(c->SetAction(&FindBtAction(3640)->head));
    EXPECT_TRUE(c->Prospect());
    const UNIT_LIST& p = c->GetProspects();
    return std::vector<UNIT_STATUS*>(p.begin(), p.end());
  };
  EXPECT_EQ(eligible(), (std::vector<UNIT_STATUS*>{slime->GetStatus()}));
  // Gem 12 in the sword reaches every unit, and its use is reported: a copy of the stock goes.
  const GEM_SOCKET gem(12, 0);
  GetPlayerData().AddGemCount(gem, 1, false);
  GEM_SOCKET previous;
  ASSERT_TRUE(ren->PutGem(gem, 0, 0, SOCKET_GROUP_FIXED, &previous));
  GetPlayerData().SetGemCount(gem, 3, false);
  EXPECT_EQ(eligible(), (std::vector<UNIT_STATUS*>{slime->GetStatus(), bat->GetStatus()}));
  EXPECT_EQ(GetPlayerData().GetGemCount(gem), 2);
  // A bat with no one in front of it is reached without the gem.
  GEM_SOCKET removed;
  ASSERT_TRUE(ren->RemoveGem(&removed, 0, 0, SOCKET_GROUP_FIXED));
  slime->GetStatus()->SetHp(0.0f, false);
  EXPECT_EQ(eligible(), (std::vector<UNIT_STATUS*>{bat->GetStatus()}));
}

TEST_F(ChoiceTest, ThePairHealsTheOneThatIsWorseOff) {
  ENEMY_BATTLEUNIT* bat = Enemy(102);    // record 102
  ENEMY_BATTLEUNIT* golem = Enemy(103);  // record 103
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  auto setRatio = [](BATTLEUNIT* u, float ratio) { u->GetStatus()->SetHp(ratio * u->GetStatus()->GetHp().maximum, false); };
  struct Row {
    const char* name;
    BATTLEUNIT* actor;
    float r103, r102;
    int32_t draw;  // of 100, against 33.33
    bool heals;
  };
  const Row rows[] = {
      {"103 heals when 102 is worse off and below 0.6", golem, 0.9f, 0.5f, 0, true},
      {"103 does not while 102 stands at 0.6 or more", golem, 0.9f, 0.6f, 0, false},
      {"103 does not when it is worse off itself", golem, 0.5f, 0.55f, 0, false},
      {"102 heals when 103 is worse off and below 0.4", bat, 0.3f, 0.9f, 0, true},
      {"102 does not while 103 stands at 0.4 or more", bat, 0.4f, 0.9f, 0, false},
      {"the draw of 33 heals", golem, 0.9f, 0.5f, 33, true},
      {"the draw of 34 does not", golem, 0.9f, 0.5f, 34, false},
      {"with 102 down, 103 heals itself below 0.5", golem, 0.45f, 0.0f, 0, true},
      {"with 102 down, 103 does not at 0.5", golem, 0.5f, 0.0f, 0, false},
      {"with 103 down, 102 heals itself below 0.5", bat, 0.0f, 0.3f, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setRatio(golem, row.r103);
    setRatio(bat, row.r102);
    ScriptedRandom random({ScriptedRandom::WordForInt(100, row.draw)}, ScriptedRandom::WordForInt(1, 0));
    TestCommand* c = Command(row.actor);
    BTLCMD_VECTOR vector, held;
    const BtActionHead* action = c->ChoosePairHeal(vector, held);
    ASSERT_EQ(action != nullptr, row.heals);
    if (action) {
      EXPECT_EQ(action->id, 3700);
    }
  }
  // Any other unit never heals by the pair's rule, and draws nothing for it.
  setRatio(slime, 0.1f);
  ScriptedRandom none({});
  BTLCMD_VECTOR vector, held;
  EXPECT_EQ(Command(slime)->ChoosePairHeal(vector, held), nullptr);
  EXPECT_EQ(Command(ren_)->ChoosePairHeal(vector, held), nullptr);
  EXPECT_EQ(none.Drawn(), 0u);
}

// The turn's commands in the manager's waiting queue, in acting order, for the action phase
// to take.
class ActionPhaseTest : public ChoiceTest {
 protected:
  void Queue(std::initializer_list<BTLCMD*> commands) {
    BTLCMDMANAGER& m = battle_->GetCommandManager();
    for (BTLCMD* c : commands) {
      owned_.erase(std::find(owned_.begin(), owned_.end(), c));
      ASSERT_TRUE(m.Enqueue(c));
    }
  }
  // The acting units of the phase's commands, the next first.
  static std::vector<UNIT_STATUS*> Acting(const ACTIONPHASE& phase) {
    std::vector<UNIT_STATUS*> out;
    for (auto it = phase.GetCommands().rbegin(); it != phase.GetCommands().rend(); ++it) out.push_back((*it)->GetUser());
    return out;
  }
};

TEST_F(ActionPhaseTest, ACounterActsAfterTheCommandsHeldBackForIt) {
  // Acting order: the bat (which waits for the golem, not next), the slime's blow on Ren by
  // contact, the golem, Ren. Ren has the counter (the status flag that stands for the
  // ability), and so has the slime.
  mio_->GetStatus()->SetHp(0.0f, false);
  ENEMY_BATTLEUNIT* bat = Enemy(102);
  ENEMY_BATTLEUNIT* slime = Enemy(101);
  ENEMY_BATTLEUNIT* golem = Enemy(103);
  ren_->GetStatus()->SetDeferred(true);
  slime->GetStatus()->SetDeferred(true);
  TestCommand* blow = Command(slime);
  ASSERT_TRUE(blow->SetAction(&FindBtAction(3630)->head));
  ASSERT_TRUE(blow->Prospect());
  ASSERT_TRUE(blow->Select(ren_->GetStatus()));
  Queue({Command(bat), blow, Command(golem), Command(ren_)});
  ACTIONPHASE phase(battle_, &battle_->GetTurn());
  ASSERT_TRUE(phase.Start());
  ASSERT_EQ(Acting(phase),
            (std::vector<UNIT_STATUS*>{bat->GetStatus(), slime->GetStatus(), golem->GetStatus(), ren_->GetStatus()}));

  // The bat is held back; the blow acts and lands by contact; Ren's counter goes to the back,
  // and the held bat back behind it: the bat is looked at again first, then the counter.
  ASSERT_TRUE(phase.OnUpdate(frame_));
  BTLCMDMANAGER& m = battle_->GetCommandManager();
  ASSERT_EQ(m.GetAt(0, BTLCMD_GROUP_WAITING, false), blow);
  const COMMAND_RESULT* onRen = nullptr;
  for (const COMMAND_RESULT* r : blow->GetResults())
    if (r && r->unit == ren_->GetStatus()) onRen = r;
  ASSERT_NE(onRen, nullptr);
  EXPECT_TRUE(onRen->HasFlag(RESULT_FLAG_DAMAGED));
  EXPECT_TRUE(onRen->HasFlag(RESULT_FLAG_CONTACT));
  ASSERT_EQ(Acting(phase), (std::vector<UNIT_STATUS*>{bat->GetStatus(), ren_->GetStatus(), golem->GetStatus(),
                                                       ren_->GetStatus()}));
  const BTLCMD* counter = phase.GetCommands()[2];
  EXPECT_TRUE(counter->IsCounter());
  EXPECT_EQ(counter->GetChosenTarget(), slime->GetStatus());

  // The blow played: the bat is held again, the counter acts, and provokes no counter of its
  // own though it strikes the slime by contact.
  m.Clear(BTLCMD_GROUP_WAITING);
  ASSERT_TRUE(phase.OnUpdate(frame_));
  ASSERT_EQ(m.GetAt(0, BTLCMD_GROUP_WAITING, false), counter);
  bool struckByContact = false;
  for (const COMMAND_RESULT* r : counter->GetResults())
    if (r && r->unit == slime->GetStatus()) struckByContact = r->HasFlag(RESULT_FLAG_CONTACT);
  EXPECT_TRUE(struckByContact);
  EXPECT_EQ(Acting(phase),
            (std::vector<UNIT_STATUS*>{bat->GetStatus(), golem->GetStatus(), ren_->GetStatus()}));
  phase.Stop();
}

TEST_F(ActionPhaseTest, WhenEveryRemainingCommandWaitsTheSecondPassActsWithoutWaiting) {
  // The lead waits for its partner, who is not next: behind it stands a unit out of action,
  // and the partner itself is out of action too. Both are dropped; nothing acted in the first
  // pass, so the second takes the lead without letting it wait. (Ren stands but cannot act:
  // the battle goes on and he has no command.)
  mio_->GetStatus()->SetHp(0.0f, false);
  ren_->GetStatus()->SetStatusBits(STATUS_BIT_NO_ACTION);
  ENEMY_BATTLEUNIT* lead = Enemy(35);
  ENEMY_BATTLEUNIT* fallen = Enemy(101);
  ENEMY_BATTLEUNIT* partner = Enemy(501);
  TestCommand* leads = Command(lead);
  BTLCMD_VECTOR vector{Command(partner), Command(fallen)}, held;
  ASSERT_TRUE(leads->ShouldDefer(vector, held));
  fallen->GetStatus()->SetHp(0.0f, false);
  partner->GetStatus()->SetHp(0.0f, false);
  Queue({leads, Command(fallen), Command(partner)});
  ACTIONPHASE phase(battle_, &battle_->GetTurn());
  ASSERT_TRUE(phase.Start());
  ASSERT_EQ(Acting(phase), (std::vector<UNIT_STATUS*>{lead->GetStatus(), fallen->GetStatus(), partner->GetStatus()}));
  ASSERT_TRUE(phase.OnUpdate(frame_));
  EXPECT_EQ(battle_->GetCommandManager().GetAt(0, BTLCMD_GROUP_WAITING, false), leads);
  ASSERT_NE(leads->GetAction(), nullptr) << "it chose its action itself";
  EXPECT_EQ(leads->GetChosenTarget(), ren_->GetStatus());
  EXPECT_TRUE(phase.GetCommands().empty());
  phase.Stop();
}

}  // namespace
