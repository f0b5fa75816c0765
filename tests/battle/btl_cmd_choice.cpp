// Element chains and the choices a command makes when its turn comes: the chain count of a
// result against the command done before it, the commands of a record found in the action
// phase's lists, the rules that let enemies wait for a partner, and the automatic choice of
// action and target.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "battle/action_phase.h"
#include "battle/battle_main.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "engine/random.h"
#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "support/battle_command_fixture.h"
#include "support/battle_unit_fixture.h"

using namespace battletest;

namespace {

// Actions of this program, on top of the battle unit tables: 3601 to 3605 hit one unit of
// the other side with elements 1 to 5 (chain-capable); 3590 is the waiting enemy's opening;
// 3700 heals one unit of the own side; 3620 is 3601 with order value 10 (acts late). Sets: 3510 {3601, 3602} (what the waiting enemy may
// lead with), 3800 {3601, 3603}, 3801 {3700, 3601}. Enemies: 35 "Lead" (element 2), 501
// "Partner" (element 3), 36 "Chooser" (actions 3800), 37 "Healer" (actions 3801).
constexpr uint32_t kOtherSide = 0x102;
constexpr uint32_t kOwnSide = 0x101;

BtActionHead Hit(int32_t id, int32_t element, uint32_t flags = 0x210 | 0x10) {
  BtActionHead h = ActionHead(id, 1);
  h.targetMask = kOtherSide;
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

class ChoiceTables : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new GameFolder();
    WriteBattleUnitTables(*folder_);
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
    actions.push_back(SetOf(3510, {3601, 3602}));
    actions.push_back(SetOf(3800, {3601, 3603}));
    actions.push_back(SetOf(3801, {3700, 3601}));
    folder_->Write("data/BtAction.dat", Bytes(actions));
    std::vector<BtEnemy> enemies(GetBtEnemyTable().Begin(), GetBtEnemyTable().End());
    enemies.push_back(EnemyRecord(35, "Lead", 2, 3800));
    enemies.push_back(EnemyRecord(501, "Partner", 3, 3800));
    enemies.push_back(EnemyRecord(36, "Chooser", 2, 3800));
    enemies.push_back(EnemyRecord(37, "Healer", 2, 3801));
    folder_->Write("data/BtEnemy.dat", Bytes(enemies));
    BtAffect hit = ZeroRecord<BtAffect>();
    hit.id = 1;
    hit.type = 20;
    hit.hitRule = 1;
    folder_->Write("data/BtAffect.dat", Bytes(std::vector<BtAffect>{hit}));
    BtVisual visual = ZeroRecord<BtVisual>();
    visual.id = 1;
    visual.type = 10;
    folder_->Write("data/BtVisual.dat", Bytes(std::vector<BtVisual>{visual}));
    GetBtActionTable().Load();
    GetBtEnemyTable().Load();
    GetBtAffectTable().Count();
    GetBtVisualTable().Count();
  }
  void TearDown() override { delete folder_; }

 private:
  GameFolder* folder_ = nullptr;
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
    if (row.opening) ASSERT_TRUE(c->SetAction(&FindBtAction(row.opening)->head));
    BTLCMD_VECTOR vector, held;
    for (BATTLEUNIT* u : row.vector) vector.push_back(Command(u));
    EXPECT_EQ(c->ShouldDefer(vector, held), row.defers);
    EXPECT_EQ(c->GetAction() ? c->GetAction()->id : 0, row.actionAfter);
    if (row.actionAfter == 3602) EXPECT_EQ(c->GetChosenTarget() ? c->GetChosenTarget()->IsEnemy() : true, false);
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

}  // namespace
