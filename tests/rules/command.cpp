// The action resolution: set-up and set expansion, prospects and selection by target mode,
// the hit rules with draws just below and at the chance, damage, heals, drain and status per
// affect kind with the spread draw scripted, the per-affect loop, reactions, cost and the
// application to the units.
#include "rules/command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "command_fixture.h"
#include "rules/balancer.h"
#include "rules/bt_table.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules_test_util.h"
#include "support/game_folder.h"

using namespace command_test;
using namespace unit_test;
using rules_test::RecordBytes;
using rules_test::ZeroRecord;

namespace {

// The program folder holding the data tables for every test here. It is created by Tables::SetUp
// before the first test and deleted in TearDown. The null-affect test also reads its log.
GameFolder* g_folder = nullptr;

// An affect leaf made by the fixture's Affect from type, six parameters and hit rule, then given
// its own id. Rule 1 is the rule that hits without a draw, as the "always" hit case shows.
BtAffect Leaf(int32_t id, int32_t type, std::array<int32_t, 6> p, int32_t rule = 1) {
  BtAffect a = Affect(type, p, rule);
  a.id = id;
  return a;
}

// A set record: its six parameters are ids of other affects. Type 2 lists members in order; type 3
// is indexed by the action's element. The expected affect counts show that entries of 0 add
// nothing.
BtAffect SetRecord(int32_t id, int32_t type, std::array<int32_t, 6> ids) {
  BtAffect a = ZeroRecord<BtAffect>();
  a.id = id;
  a.type = type;
  for (int i = 0; i < 6; ++i) a.parameter[i] = ids[i];
  return a;
}

// Copies each id raw, 4 bytes apart, starting at byte offset 8 of the record. At most eight ids
// are written; later ones are dropped by the loop bound.
BtVisual Visual(int32_t id, int32_t type, std::vector<uint32_t> ids = {}) {
  BtVisual v = ZeroRecord<BtVisual>();
  v.id = id;
  v.type = type;
  for (size_t i = 0; i < ids.size() && i < 8; ++i)
    std::memcpy(reinterpret_cast<uint8_t*>(&v) + 8 + 4 * i, &ids[i], 4);
  return v;
}

// An action head from the fixture's Action with element -1, then given its type, affect set and
// visual set. Type 10 is the default because SetAction refuses type 9, as action 2 shows.
BtActionHead Head10(int32_t id, uint32_t mask, int32_t mode, uint32_t affect, uint32_t visual, int32_t type = 10) {
  BtActionHead h = Action(id, mask, mode, -1);
  h.type = type;
  h.affectSet = affect;
  h.visualSet = visual;
  return h;
}

// Tables for the set-up tests: affects 100 (damage) and 101 (heal), sets 110 -> {100, 111},
// 111 -> {101, 100}, 120 by element {-, 100, 101}; the reaction statuses 450000 to 450040;
// visuals 1 and 2, sets 50 {1, 2}, 85 {1}, 86 {2}; actions 1 (sets), 2 (type 9), 3 (no
// affect), 4 (element 2, set 120); item 400; magic 200; technique 300.
class Tables : public ::testing::Environment {
 public:
  // Every table file must be written before the first lookup. A table that finds no file is looked
  // for only once, so a lookup before this point would leave that table empty for the whole run.
  void SetUp() override {
    g_folder = new GameFolder();
    std::vector<BtAffect> affects = {Leaf(100, 20, {100, 0, 100, 0, 100, 0}), Leaf(101, 30, {0, 0, 0, 60, 0, 0}),
                                     SetRecord(110, 2, {100, 111, 0, 0, 0, 0}),
                                     SetRecord(111, 2, {101, 100, 0, 0, 0, 0}),
                                     SetRecord(120, 3, {0, 100, 101, 0, 0, 0})};
    // The five reaction statuses 450000, 450010, up to 450040 are type-40 leaves whose first
    // parameter runs from 1 to 5.
    for (int i = 0; i < 5; ++i) affects.push_back(Leaf(450000 + 10 * i, 40, {i + 1, 0, 0, 0, 0, 0}));
    g_folder->Write("data/BtAffect.dat", RecordBytes(affects));

    std::vector<BtVisual> visuals = {Visual(1, 10), Visual(2, 10), Visual(50, 2, {1, 2}), Visual(85, 2, {1}),
                                     Visual(86, 2, {2})};
    g_folder->Write("data/BtVisual.dat", RecordBytes(visuals));

    // Action 2 has type 9, which SetAction refuses. Action 3 points at affect 999, which no record
    // has, so it expands to nothing. Action 4 carries element 2 to index the type-3 set 120.
    std::vector<BtAction> actions(4);
    actions[0].head = Head10(1, 0x102, 1, 110, 50);
    actions[1].head = Head10(2, 0x102, 1, 100, 0, 9);
    actions[2].head = Head10(3, 0x102, 1, 999, 0);
    actions[3].head = Head10(4, 0x102, 1, 120, 0);
    actions[3].head.element = 2;
    g_folder->Write("data/BtAction.dat", RecordBytes(actions));

    // Item 400 heals through affect 101 and is consumed on use.
    BtItem item = ZeroRecord<BtItem>();
    item.head = Head10(400, 0x101, 1, 101, 0);
    item.contextMask = 3;
    item.consumed = 1;
    g_folder->Write("data/BtItem.dat", RecordBytes(std::vector<BtItem>{item}));

    BtMagic magic = ZeroRecord<BtMagic>();
    magic.head = Head10(200, 0x102, 1, 100, 0);
    magic.contextMask = 3;
    magic.mpCost = 10.0f;
    magic.gemId = 1;
    g_folder->Write("data/BtMagic.dat", RecordBytes(std::vector<BtMagic>{magic}));

    BtTechnique tech = ZeroRecord<BtTechnique>();
    tech.head = Head10(300, 0x102, 1, 100, 0);
    tech.mpCost = 4.0f;
    g_folder->Write("data/BtTechnique.dat", RecordBytes(std::vector<BtTechnique>{tech}));
  }
  // Runs once after the last test and removes the folder with its files.
  void TearDown() override {
    delete g_folder;
    g_folder = nullptr;
  }
};

// Registered during static initialisation, so gtest calls SetUp once before any test and TearDown
// after all of them.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Tables);

// Entry i of the balance table that Balancer returns. Tests use it to assert the default values
// their expected numbers are computed from.
float B(int i) { return (*Balancer())[i]; }

// An ability whose test always passes (hit rule 1).
BtAffect Reacting(int32_t kind, int32_t parameter, int32_t percent, bool usesUp = false) {
  BtAffect a = Ability(kind, parameter, percent, usesUp);
  // Overrides the hit rule so the reaction entry's own test never draws and never fails.
  a.hitRule = HIT_RULE_ALWAYS;
  return a;
}

// A user (player side), two enemies and an ally, with full vitals, in one pool.
struct Scene {
  // Each head gives HP 100 and MP 50. The cost tests rely on MP 50, and the damage and apply tests
  // rely on HP 100.
  BtUnitHead userHead = Head(1, 100.0f, 50.0f);
  BtUnitHead allyHead = Head(2, 100.0f, 50.0f);
  BtUnitHead enemyHead = Head(301, 100.0f, 50.0f);
  BtUnitHead enemy2Head = Head(302, 100.0f, 50.0f);
  // Side 0 for the user and ally, side 1 for the enemies, so TARGET_ABLE_ENEMIES offers exactly
  // the two side-1 units.
  TestUnit user{&userHead, 0};
  TestUnit ally{&allyHead, 0};
  TestUnit enemy{&enemyHead, 1};
  TestUnit enemy2{&enemy2Head, 1};
  BTLUNIT_LIST pool;

  // Units enter the pool as user, ally, enemy, enemy2. Prospects and results follow this order,
  // not the order of selection.
  Scene() {
    for (TestUnit* u : {&user, &ally, &enemy, &enemy2}) {
      FillFromHead(*u);
      pool.Add(u);
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up

TEST(CommandSetAction, ExpandsAffectsOnceAndDrawsTheVisual) {
  Scene s;
  COMMAND cmd(&s.pool, &s.user);
  ScriptedRandom r({ScriptedRandom::WordForInt(2, 1)});
  // Set 110 expands depth first: 100, then 111's 101, with the repeated 100 skipped. Visual set 50
  // then takes one draw; WordForInt(2, 1) picks its entry 1, visual 2.
  ASSERT_TRUE(cmd.SetAction(&FindBtAction(1)->head));
  // 110 -> {100, 111 -> {101, 100}}: the leaf reached twice stands once, at its first place.
  ASSERT_EQ(cmd.GetAffects().size(), 2u);
  EXPECT_EQ(cmd.GetAffects()[0]->id, 100);
  EXPECT_EQ(cmd.GetAffects()[1]->id, 101);
  ASSERT_NE(cmd.GetVisual(), nullptr);
  EXPECT_EQ(cmd.GetVisual()->id, 2);
  EXPECT_EQ(r.Drawn(), 1u);
  EXPECT_EQ(cmd.GetMagic(), nullptr);
  EXPECT_EQ(cmd.GetItem(), nullptr);
}

TEST(CommandSetAction, RefusesOtherTypesEmptyAffectsAndNull) {
  Scene s;
  COMMAND cmd(&s.pool, &s.user);
  // A type-9 head is refused but still stored, so GetAction answers it while no affects are
  // expanded.
  EXPECT_FALSE(cmd.SetAction(&FindBtAction(2)->head));
  EXPECT_NE(cmd.GetAction(), nullptr) << "a record of another type stays set";
  EXPECT_TRUE(cmd.GetAffects().empty());
  // Action 3 has the right type, but its set expands to no affect, so SetAction fails. A null head
  // then clears the action.
  EXPECT_FALSE(cmd.SetAction(&FindBtAction(3)->head));
  EXPECT_FALSE(cmd.SetAction(nullptr));
  EXPECT_FALSE(cmd.HasAction());
}

TEST(CommandSetAction, RecognisesViewsAndExpandsByElement) {
  Scene s;
  COMMAND cmd(&s.pool, &s.user);
  // GetItem and GetMagic answer only when the head is the table's own record. Setting one view
  // clears the other.
  ASSERT_TRUE(cmd.SetAction(&FindBtItem(400)->head));
  EXPECT_EQ(cmd.GetItem(), FindBtItem(400));
  EXPECT_EQ(cmd.GetMagic(), nullptr);
  ASSERT_TRUE(cmd.SetAction(&FindBtMagic(200)->head));
  EXPECT_EQ(cmd.GetMagic(), FindBtMagic(200));
  EXPECT_EQ(cmd.GetItem(), nullptr);
  // A copy of a record is not the table's record: no view.
  const BtMagic copy = *FindBtMagic(200);
  ASSERT_TRUE(cmd.SetAction(&copy.head));
  EXPECT_EQ(cmd.GetMagic(), nullptr);
  // Element 2 selects entry 2 of the type-3 set.
  ASSERT_TRUE(cmd.SetAction(&FindBtAction(4)->head));
  EXPECT_EQ(cmd.GetElement(), 2);
  ASSERT_EQ(cmd.GetAffects().size(), 1u);
  EXPECT_EQ(cmd.GetAffects()[0]->id, 101);
}

TEST(CommandSetAction, ElementOfNoActionIsTheUsersOwn) {
  Scene s;
  COMMAND cmd(&s.pool, &s.user);
  // With no action set, the element comes from the user's head.
  EXPECT_EQ(cmd.GetElement(), s.userHead.element);
}

// ---------------------------------------------------------------------------------------
// Prospects and selection

TEST(CommandTargets, ModeOneNeedsARequestedProspect) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  // Prospect collects both enemies. Select(nullptr) still picks a default target, but mode 1
  // reports failure without a requested unit.
  ASSERT_TRUE(cmd.Prospect());
  EXPECT_EQ(cmd.GetProspects().Size(), 2);
  EXPECT_FALSE(cmd.Select(nullptr)) << "the default target is chosen but mode 1 needs a request";
  EXPECT_NE(cmd.GetChosenTarget(), nullptr);
  EXPECT_TRUE(cmd.Select(&s.enemy2));
  EXPECT_EQ(cmd.GetChosenTarget(), &s.enemy2);
  ASSERT_EQ(cmd.GetTargetList().Size(), 1);
  EXPECT_EQ(cmd.GetTargetList().GetAt(0), &s.enemy2);
}

TEST(CommandTargets, ARequestOutsideTheProspectsFailsInEveryMode) {
  // The ally is not among the enemy prospects. Every mode from 0 to 6 refuses it and leaves no
  // chosen target.
  for (int32_t mode = 0; mode <= 6; ++mode) {
    Scene s;
    const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, mode);
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    ASSERT_TRUE(cmd.Prospect());
    EXPECT_FALSE(cmd.Select(&s.ally)) << "mode " << mode;
    EXPECT_EQ(cmd.GetChosenTarget(), nullptr);
  }
}

// Expected per mode: 0 succeeds with an empty target list; 1 keeps the one requested unit; 2, 4
// and 5 take both enemies; 3 and 6 refuse.
TEST(CommandTargets, ModesZeroToFive) {
  struct Case {
    int32_t mode;
    bool ok;
    int32_t targets;
  } cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {3, false, 0}, {4, true, 2}, {5, true, 2}, {6, false, 0}};
  for (const Case& c : cases) {
    Scene s;
    s.enemy.SetCovered(1);  // the cover gate is never set: every unit answers cover state 0
    const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, c.mode);
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    ASSERT_TRUE(cmd.Prospect());
    EXPECT_EQ(cmd.Select(&s.enemy), c.ok) << "mode " << c.mode;
    EXPECT_EQ(cmd.GetTargetList().Size(), c.targets) << "mode " << c.mode;
  }
}

TEST(CommandTargets, AnInvertedSingleTargetActionNeverOffersTheUser) {
  // Inverting turns the prospects to the user's side. REACTION_SINGLE_TARGET then removes the
  // user, while the ally stays and the enemy never appears.
  for (uint32_t reaction : {0u, (uint32_t)REACTION_SINGLE_TARGET}) {
    Scene s;
    BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    a.reactionFlags = reaction;
    TestCommand cmd(&s.pool, &s.user);
    cmd.SetInverted(true);
    cmd.Use(&a, {});
    ASSERT_TRUE(cmd.Prospect());
    EXPECT_EQ(cmd.GetProspects().IndexOf(&s.user) >= 0, reaction == 0) << reaction;
    EXPECT_GE(cmd.GetProspects().IndexOf(&s.ally), 0);
    EXPECT_LT(cmd.GetProspects().IndexOf(&s.enemy), 0);
  }
}

TEST(CommandTargets, WideningByStateOrAbility) {
  // Status bit 0x400 widens only in AdjustTarget.
  {
    Scene s;
    s.user.SetStatusBits(STATUS_BIT_WIDEN);
    BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    a.actionFlags = ACTION_FLAG_WIDEN;
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    ASSERT_TRUE(cmd.Prospect());
    ASSERT_TRUE(cmd.Select(&s.enemy));
    EXPECT_EQ(cmd.GetTargetList().Size(), 1);
    EXPECT_FALSE(cmd.IsWidened());
    // The widening from status bit STATUS_BIT_WIDEN with ACTION_FLAG_WIDEN happens here, not in
    // Select. It grows the single target to both enemies and marks IsWidened.
    ASSERT_TRUE(cmd.AdjustTarget());
    EXPECT_EQ(cmd.GetTargetList().Size(), 2);
    EXPECT_TRUE(cmd.IsWidened());
  }
  // An ability of kind 21 makes Select take every prospect without widening.
  {
    Scene s;
    const BtAffect ability = Reacting(CONDITION_WIDEN, 0, 0);
    s.user.AddCondition(&ability);
    BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    a.actionFlags = ACTION_FLAG_WIDEN;
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    ASSERT_TRUE(cmd.Prospect());
    ASSERT_TRUE(cmd.Select(&s.enemy));
    EXPECT_EQ(cmd.GetTargetList().Size(), 2);
    EXPECT_FALSE(cmd.IsWidened());
    // Without the action flag nothing widens.
    a.actionFlags = 0;
    // The command holds the head by pointer, so clearing actionFlags on the local record changes
    // the outcome of this second Select.
    ASSERT_TRUE(cmd.Select(&s.enemy));
    EXPECT_EQ(cmd.GetTargetList().Size(), 1);
  }
}

// After the chosen enemy falls, AdjustTarget draws a replacement among the living prospects; word
// 0 lands on enemy2. When no living prospect is left, it fails and clears prospects and selection,
// and it keeps failing afterwards.
TEST(CommandTargets, AdjustTargetReplacesAFallenTargetAndFailsWithoutAChoice) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  ASSERT_TRUE(cmd.Prospect());
  ASSERT_TRUE(cmd.Select(&s.enemy));
  s.enemy.SetHp(0.0f, false);
  ScriptedRandom r({0});
  ASSERT_TRUE(cmd.AdjustTarget());
  EXPECT_EQ(cmd.GetChosenTarget(), &s.enemy2);
  ASSERT_EQ(cmd.GetTargetList().Size(), 1);
  EXPECT_EQ(cmd.GetTargetList().GetAt(0), &s.enemy2);

  s.enemy2.SetHp(0.0f, false);
  EXPECT_FALSE(cmd.AdjustTarget());
  EXPECT_EQ(cmd.GetProspects().Size(), 0) << "a failed adjustment clears prospects and selection";
  EXPECT_EQ(cmd.GetChosenTarget(), nullptr);
  EXPECT_FALSE(cmd.AdjustTarget());
}

TEST(CommandTargets, AdjustTargetMovesFurtherTargetsIntoAnEmptySelection) {
  // The battle fills the further targets where this class only clears the results.
  struct Further : TestCommand {
    using TestCommand::TestCommand;
    // Refills the further targets every time the results are reset, which is how the battle
    // supplies them.
    bool ResetResults() override {
      COMMAND::ResetResults();
      for (UNIT_STATUS* u : extra) GetFurtherTargets().Add(u);
      return true;
    }
    std::vector<UNIT_STATUS*> extra;
  };
  Scene s;
  // Mode 0 leaves the selection empty, which is why AdjustTarget moves the further targets into
  // it.
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 0);
  Further cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  cmd.extra = {&s.ally, &s.user};
  ASSERT_TRUE(cmd.Prospect());
  ASSERT_TRUE(cmd.Select(&s.enemy));
  // The single draw decides which of the two moved units becomes the chosen target, since the
  // requested enemy is no longer a target.
  ScriptedRandom r({ScriptedRandom::WordForInt(2, 1)});
  ASSERT_TRUE(cmd.AdjustTarget());
  EXPECT_EQ(cmd.GetTargetList().Size(), 2);
  EXPECT_EQ(cmd.GetFurtherTargets().Size(), 0);
  EXPECT_EQ(cmd.GetChosenTarget(), &s.ally) << "a chosen target outside the targets is replaced at random";
}

TEST(CommandTargets, GetTargetsBeforeAndAfterProcessing) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 4);
  const BtAffect hit = Affect(AFFECT_GUARD, {}, HIT_RULE_PERCENT, 50.0f);
  TestCommand cmd(&s.pool, &s.user);
  BTLUNIT_LIST out;
  // Nothing is set yet, so there is nothing to list.
  EXPECT_FALSE(cmd.GetTargets(out)) << "no action, nothing chosen";
  cmd.Use(&a, {&hit});
  ASSERT_TRUE(cmd.GetTargets(out)) << "prospects are collected on demand";
  EXPECT_EQ(out.Size(), 2);
  ASSERT_TRUE(cmd.Prospect());
  ASSERT_TRUE(cmd.Select(&s.enemy));
  ASSERT_TRUE(cmd.GetTargets(out));
  EXPECT_EQ(out.Size(), 2);
  // enemy (created first) hits, enemy2 misses.
  ScriptedRandom r({WordBelow(50.0f), WordAt(50.0f)});
  ASSERT_TRUE(cmd.Process());
  ASSERT_TRUE(cmd.GetTargets(out));
  ASSERT_EQ(out.Size(), 1);
  EXPECT_EQ(out.GetAt(0), &s.enemy);
  // A hit value of 0 lists every target result; HIT_MISSED lists only the missed ones.
  cmd.SetEffectTarget(out, RESULT_ROLE_TARGET, 0);
  EXPECT_EQ(out.Size(), 2);
  cmd.SetEffectTarget(out, RESULT_ROLE_TARGET, HIT_MISSED);
  ASSERT_EQ(out.Size(), 1);
  EXPECT_EQ(out.GetAt(0), &s.enemy2);
}

// Element 2 counts as the one after element 1, but not the reverse. A command meets another only
// when they share a target unit, as the second Select onto enemy2 shows.
TEST(CommandTargets, NextElementQueries) {
  Scene s;
  const BtActionHead fire = Action(9, TARGET_ABLE_ENEMIES, 1, 1);
  const BtActionHead wind = Action(10, TARGET_ABLE_ENEMIES, 1, 2);
  TestCommand a(&s.pool, &s.user), b(&s.pool, &s.ally);
  a.Use(&fire, {});
  b.Use(&wind, {});
  ASSERT_TRUE(a.Prospect() && a.Select(&s.enemy));
  ASSERT_TRUE(b.Prospect() && b.Select(&s.enemy));
  EXPECT_TRUE(a.MeetsNextElementCommand(&b));
  EXPECT_FALSE(b.MeetsNextElementCommand(&a));
  EXPECT_FALSE(a.MeetsNextElementCommand(nullptr));
  EXPECT_TRUE(a.HasTargetForNextElement(2));
  EXPECT_FALSE(a.HasTargetForNextElement(3));
  EXPECT_TRUE(a.TargetsUnitWithNextElement(2, &s.enemy));
  EXPECT_FALSE(a.TargetsUnitWithNextElement(2, &s.enemy2));
  ASSERT_TRUE(b.Select(&s.enemy2));
  EXPECT_FALSE(a.MeetsNextElementCommand(&b)) << "no common unit";
}

// ---------------------------------------------------------------------------------------
// Hit tests

namespace {

using Stats = std::array<float, 7>;
// strength, spirit, speed, accuracy, evasion, physical and magic defence
constexpr Stats kBalanced = {0, 0, 10, 20, 20, 0, 0};

// A hit test case: the rule, the affect's factor f and addend a, the seven stats of user and
// target, both units' status bits and the target's hit-test flag.
struct HitCase {
  const char* name;
  int32_t rule;
  float f, a;
  Stats user, target;
  uint32_t userBits, targetBits;
  bool targetHitTestFlag;
  float chance;  // computed by hand in single precision
};

}  // namespace

// Each case runs twice, with a word just below the chance that must hit and the word at the chance
// that must miss. Each run takes exactly one draw. Example: the technique rule with accuracy 16
// against evasion 81 takes the fourth root of 16/81, which is 2/3, times 60, giving 40. User bit 4
// halves 85 to 42.5, and target bit 4 raises it by half to 127.5 after the clamp.
TEST(CommandHitTest, AccuracyRulesHitJustBelowTheChanceAndMissAtIt) {
  const HitCase cases[] = {
      {"physical a = e", 10, 1, 0, kBalanced, kBalanced, 0, 0, false, 85.0f},
      {"physical 1/16 clamps up", 10, 1, 0, kBalanced, {0, 0, 10, 0, 470, 0, 0}, 0, 0, false, 66.666664f},
      {"physical 16 clamps down", 10, 1, 0, {0, 0, 10, 470, 0, 0, 0}, kBalanced, 0, 0, false, 100.0f},
      {"physical user bit 4", 10, 1, 0, kBalanced, kBalanced, 4, 0, false, 42.5f},
      {"physical target bit 4 after the clamp", 10, 1, 0, kBalanced, kBalanced, 0, 4, false, 127.5f},
      {"physical hit-test flag", 10, 1, 0, kBalanced, kBalanced, 0, 0, true, 42.5f},
      {"physical factor and addend", 10, 2, -30, kBalanced, kBalanced, 0, 0, false, 85.0f},
      {"physical sums of 0", 10, 1, 0, {}, {}, 0, 0, false, 85.0f},
      {"physical against opponents", 12, 1, 0, kBalanced, kBalanced, 0, 0, false, 85.0f},
      {"magical a = e", 20, 1, 0, {0, 10, 0, 20, 0, 0, 0}, {0, 0, 0, 0, 20, 0, 10}, 0, 0, false, 90.0f},
      {"magical user bit 4", 20, 1, 0, {0, 10, 0, 20, 0, 0, 0}, {0, 0, 0, 0, 20, 0, 10}, 4, 0, false, 45.0f},
      {"magical ignores the hit-test flag", 20, 1, 0, {0, 10, 0, 20, 0, 0, 0}, {0, 0, 0, 0, 20, 0, 10}, 0, 0, true,
       90.0f},
      {"technique 16/81", 30, 1, 0, {0, 0, 0, 16, 0, 0, 0}, {0, 0, 0, 0, 81, 0, 0}, 0, 0, false,
       sqrtf(sqrtf(16.0f / 81.0f)) * 60.0f},
      {"technique status bit 16", 30, 1, 0, kBalanced, kBalanced, 0, 0x10000, false, 30.0f},
      {"technique target bit 4", 30, 1, 0, kBalanced, kBalanced, 0, 4, false, 90.0f},
      {"percent", 2, 50, 0, {}, {}, 0, 0, false, 50.0f},
  };
  for (const HitCase& c : cases) {
    for (bool below : {true, false}) {
      // No word reaches a chance of 100 or more, so such cases have only the run below the chance.
      if (!below && c.chance >= 100.0f) continue;
      Scene s;
      SetStats(s.user, c.user);
      SetStats(s.enemy, c.target);
      s.user.SetStatusBits(c.userBits);
      s.enemy.SetStatusBits(c.targetBits);
      s.enemy.SetHitTestFlag(c.targetHitTestFlag);
      const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
      const BtAffect affect = Affect(AFFECT_GUARD, {}, c.rule, c.f, c.a);
      TestCommand cmd(&s.pool, &s.user);
      cmd.Use(&a, {&affect});
      COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
      const uint32_t word = below ? WordBelow(c.chance) : WordAt(c.chance);
      ScriptedRandom random({word});
      bool shared = false;
      // The last argument marks this as the first test of the result.
      const int32_t h = cmd.HitTest(&affect, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), shared, true);
      EXPECT_EQ(h, below ? HIT_YES : HIT_MISSED) << c.name << (below ? " below" : " at");
      EXPECT_EQ(random.Drawn(), 1u) << c.name;
    }
  }
}

// The first draw is against the physical chance 85 for balanced stats. A hit sets the second
// chance to the addend 60; a miss halves it to 30. Only the second draw decides, and both draws
// are always taken.
TEST(CommandHitTest, TwoStageRule) {
  struct Case {
    bool firstBelow;
    bool secondBelow;
    float second;  // the chance of the second draw
  } cases[] = {{true, true, 60.0f}, {true, false, 60.0f}, {false, true, 30.0f}, {false, false, 30.0f}};
  for (const Case& c : cases) {
    Scene s;
    SetStats(s.user, kBalanced);
    SetStats(s.enemy, kBalanced);
    const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    const BtAffect affect = Affect(AFFECT_GUARD, {}, HIT_RULE_TWO_STAGE, 1.0f, 60.0f);
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&affect});
    COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
    ScriptedRandom random({c.firstBelow ? WordBelow(85.0f) : WordAt(85.0f),
                           c.secondBelow ? WordBelow(c.second) : WordAt(c.second)});
    bool shared = false;
    EXPECT_EQ(cmd.HitTest(&affect, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), shared, false),
              c.secondBelow ? HIT_YES : HIT_MISSED)
        << c.firstBelow << c.secondBelow;
    EXPECT_EQ(random.Drawn(), 2u);
  }
}

// Every case is decided without a draw and without setting the shared flag. Percent chances above
// 99.9 always hit and below 0.1 always miss, even with bit 0x10. Bit 0x10 makes any drawing rule
// hit on the first test. The allies rules 11, 21 and 31 give HIT_NOT_APPLICABLE against an
// opponent, and rule 22 against an ally. Unknown rules, affect types 0 to 2 and a MayAffect
// refusal miss, but an ability ignores MayAffect.
TEST(CommandHitTest, AnswersWithoutADraw) {
  struct Case {
    const char* name;
    int32_t type, rule;
    float f;
    bool opponent;
    uint32_t targetBits;
    bool firstTest;
    bool mayAffect;
    int32_t expected;
  } cases[] = {
      {"always", 20, 1, 0, true, 0, true, true, HIT_YES},
      {"percent above 99.9", 20, 2, 100, true, 0, true, true, HIT_YES},
      {"percent below 0.1 even when bit 0x10", 20, 2, 0.05f, true, 0x10, true, true, HIT_MISSED},
      {"percent bit 0x10 first test", 20, 2, 50, true, 0x10, true, true, HIT_YES},
      {"physical bit 0x10 first test", 20, 10, 1, true, 0x10, true, true, HIT_YES},
      {"magical bit 0x10 first test", 20, 20, 1, true, 0x10, true, true, HIT_YES},
      {"technique bit 0x10 first test", 20, 30, 1, true, 0x10, true, true, HIT_YES},
      {"two-stage bit 0x10 first test", 20, 40, 1, true, 0x10, true, true, HIT_YES},
      {"allies rule against an opponent", 20, 11, 1, true, 0, true, true, HIT_NOT_APPLICABLE},
      {"allies rule against an ally", 20, 21, 1, false, 0, true, true, HIT_YES},
      {"technique allies against an opponent", 20, 31, 1, true, 0, true, true, HIT_NOT_APPLICABLE},
      {"opponents rule against an ally", 20, 22, 1, false, 0, true, true, HIT_NOT_APPLICABLE},
      {"unknown rule", 20, 99, 1, true, 0, true, true, HIT_MISSED},
      {"affect type 0", 0, 1, 1, true, 0, true, true, HIT_MISSED},
      {"set record type 1", 1, 1, 1, true, 0, true, true, HIT_MISSED},
      {"set record type 2", 2, 1, 1, true, 0, true, true, HIT_MISSED},
      {"refused by MayAffect", 20, 1, 1, true, 0, true, false, HIT_MISSED},
      {"an ability ignores MayAffect", AFFECT_TYPE_ABILITY, 1, 1, true, 0, true, false, HIT_YES},
  };
  for (const Case& c : cases) {
    Scene s;
    TestUnit& target = c.opponent ? s.enemy : s.ally;
    target.SetStatusBits(c.targetBits);
    const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    const BtAffect affect = Affect(c.type, {}, c.rule, c.f);
    TestCommand cmd(&s.pool, &s.user);
    cmd.mayAffect = c.mayAffect;
    cmd.Use(&a, {&affect});
    COMMAND_RESULT* r = cmd.AddResult(&target, RESULT_ROLE_TARGET);
    ScriptedRandom random;
    bool shared = false;
    EXPECT_EQ(cmd.HitTest(&affect, r, s.user.GetEffectiveStats(), target.GetEffectiveStats(), shared, c.firstTest),
              c.expected)
        << c.name;
    EXPECT_EQ(random.Drawn(), 0u) << c.name;
    EXPECT_FALSE(shared);
  }
}

// Outside the first test, STATUS_BIT_ALWAYS_HIT no longer helps, so the draw at 50 misses. A
// type-11 affect still sets the shared flag for the results after it.
TEST(CommandHitTest, BitTenOnlyHelpsTheFirstTestAndTypeElevenSharesTheHit) {
  Scene s;
  s.enemy.SetStatusBits(STATUS_BIT_ALWAYS_HIT);
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  const BtAffect affect = Affect(AFFECT_SWAP_VISUAL, {}, HIT_RULE_PERCENT, 50.0f);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&affect});
  COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
  ScriptedRandom random({WordAt(50.0f)});
  bool shared = false;
  EXPECT_EQ(cmd.HitTest(&affect, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), shared, false),
            HIT_MISSED);
  EXPECT_TRUE(shared);
}

// ---------------------------------------------------------------------------------------
// Affects

namespace {

// user: strength 50, spirit 40; target: physical defence 20, magic defence 15, HP 100.
constexpr Stats kUserStats = {50, 40, 10, 10, 10, 10, 10};
// Target HP is 100 from Scene. The physical and magic defences of 20 and 15 are what the damage
// comments subtract.
constexpr Stats kTargetStats = {10, 10, 10, 10, 10, 20, 15};

struct AffectCase {
  const char* name;
  BtAffect affect;
  float hpChange, mpChange;   // the change written, spread and floor of 1 included; 0: none
  bool spread = true;         // one spread draw (word 0: -2) is added
  bool critical = false;
  bool guarding = false;
  bool blocked = false;
  float scale = 1.0f;
  int32_t actionElement = 6;
  uint32_t targetFlags = 0;
};

// The user attacks with 30 at index 5 and the enemy resists with 10 at index 4; only the element
// case reads them. The enemy's element is 2. Word 0 gives the spread of -2 in each case that
// draws.
void RunAffectCase(const AffectCase& c) {
  Scene s;
  SetStats(s.user, kUserStats);
  SetStats(s.enemy, kTargetStats);
  s.enemyHead.unitFlags = c.targetFlags;
  s.enemyHead.element = 2;
  SetElements(s.user, {0, 0, 0, 0, 0, 30}, {});
  SetElements(s.enemy, {}, {0, 0, 0, 0, 10, 0});
  s.enemy.SetGuarding(c.guarding);
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1, c.actionElement);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&c.affect});
  cmd.critical = c.critical;
  cmd.block = c.blocked;
  cmd.scaleTo = c.scale;
  cmd.AddResult(&s.user, RESULT_ROLE_USER);
  COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
  r->hit = HIT_YES;
  // Without the chain count set here, a critical or chain factor would read a count of 0.
  cmd.SetHitFlags(r);  // chain count 1, as the loop sets it before the affect
  if (c.critical) r->SetFlag(RESULT_FLAG_CRITICAL);
  ScriptedRandom random({0});
  ASSERT_TRUE(cmd.ApplyAffect(&c.affect, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), true, HIT_YES))
      << c.name;
  EXPECT_EQ(random.Drawn(), c.spread ? 1u : 0u) << c.name;
  EXPECT_FLOAT_EQ(r->change[VITAL_HP], c.hpChange) << c.name;
  EXPECT_FLOAT_EQ(r->change[VITAL_MP], c.mpChange) << c.name;
  // Both flags are expected in every case, including the blocked one.
  EXPECT_TRUE(r->HasFlag(RESULT_FLAG_DAMAGED) && r->HasFlag(RESULT_FLAG_CHAIN)) << c.name;
  EXPECT_EQ(r->IsBlocked(), c.blocked) << c.name;
}

}  // namespace

TEST(CommandAffects, DamagePerKind) {
  // Each damage before the spread is worked out in the comment; the spread draw (word 0) adds
  // -2 where the case has one, a damage below 1 takes 1, and the change is the loss.
  const AffectCase cases[] = {
      // (50 - 20) x 100 / 100 = 30, - 2
      {"physical", Affect(20, {100, 0, 100, 0, 100, 0}), -28.0f, 0.0f},
      // atk 200 x 50 / 100 + 10 = 110, def 50 x 20 / 100 + 5 = 15, (110 - 15) x 150 / 100 + 3 = 145.5, - 2
      {"physical with every parameter", Affect(20, {200, 10, 50, 5, 150, 3}), -143.5f, 0.0f},
      // 30 x 2 = 60, - 2
      {"physical critical", Affect(20, {100, 0, 100, 0, 100, 0}), -58.0f, 0.0f, true, true},
      // 30 / 2 = 15, - 2
      {"physical guarding", Affect(20, {100, 0, 100, 0, 100, 0}), -13.0f, 0.0f, true, false, true},
      // 30 x 2 / 2 = 30, - 2
      {"physical critical and guarding", Affect(20, {100, 0, 100, 0, 100, 0}), -28.0f, 0.0f, true, true, true},
      // 30 x 0.5 = 15, - 2
      {"physical scaled by AdjustAffect", Affect(20, {100, 0, 100, 0, 100, 0}), -13.0f, 0.0f, true, false, false,
       false, 0.5f},
      // attack element 1 on a defender of element 2: user attack at 5 (30), target resistance
      // at 4 (10): 30 x (100 + 30 - 10) / 100 = 36, - 2
      {"physical element modifier", Affect(20, {100, 0, 100, 0, 100, 0}), -34.0f, 0.0f, true, false, false, false,
       1.0f, 1},
      // 50 x 10 / 100 - 20 = -15, - 2: below 1, so 1
      {"physical below 1 takes 1", Affect(20, {10, 0, 100, 0, 100, 0}), -1.0f, 0.0f},
      // (40 - 15) = 25, - 2
      {"magical to HP", Affect(21, {100, 0, 100, 0, 100, 0}), -23.0f, 0.0f},
      {"magical to MP", Affect(22, {100, 0, 100, 0, 100, 0}), 0.0f, -23.0f},
      {"magical has no critical factor", Affect(21, {100, 0, 100, 0, 100, 0}), -23.0f, 0.0f, true, true},
      // 25 / 2 = 12.5, - 2
      {"magical guarding", Affect(21, {100, 0, 100, 0, 100, 0}), -10.5f, 0.0f, true, false, true},
      // 25 % of the maximum HP 100 = 25 (at least 10), - 2
      {"maximum HP share", Affect(23, {10, 25, 0, 0, 0, 0}), -23.0f, 0.0f},
      {"maximum HP share critical", Affect(23, {10, 25, 0, 0, 0, 0}), -48.0f, 0.0f, true, true},
      // the floor 40 is above 25 % of 100, - 2
      {"maximum HP floor", Affect(23, {40, 25, 0, 0, 0, 0}), -38.0f, 0.0f},
      // fixed: the floor 10, no spread
      {"maximum HP fixed", Affect(23, {10, 5, 1, 0, 0, 0}), -10.0f, 0.0f, false, true},
      // spirit 40 x 100 / 100 - 15 = 25, - 2
      {"spirit", Affect(24, {100, 0, 50, 10, 100, 0}), -23.0f, 0.0f},
      // flag 0x80: atk 50 x 40 / 100 + 10 = 30, d = 30 - 15 = 15, then 50 x 15 / 100 + 10 = 17.5, - 2
      {"spirit scaled twice", Affect(24, {100, 0, 50, 10, 100, 0}), -15.5f, 0.0f, true, false, false, false, 1.0f, 6,
       UNIT_FLAG_AFFECT24_ATTACK},
  };
  // Each case builds a fresh Scene, so no vitals or flags carry over between kinds.
  for (const AffectCase& c : cases) RunAffectCase(c);
}

TEST(CommandAffects, ABlockedResultTakesNothingButKeepsItsFlags) {
  // A blocked result takes no spread draw and no change, yet still carries the damaged and chain
  // flags.
  AffectCase c{"blocked", Affect(20, {100, 0, 100, 0, 100, 0}), 0.0f, 0.0f, false};
  c.blocked = true;
  RunAffectCase(c);
}

TEST(CommandAffects, ChainBonusAndSpread) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
  r->hit = HIT_YES;
  r->chainCount = 3;
  ASSERT_EQ(B(BAL_CHAIN_BONUS), 0.25f) << "the default balance";
  // A chain of 3 adds two links of 25 % of 10 each: 10 + 2.5 + 2.5 = 15. A blocked or missed
  // result gets no bonus.
  EXPECT_FLOAT_EQ(cmd.ChainBonus(r, 10.0f), 15.0f);  // two links of 25 % each
  r->SetFlag(RESULT_FLAG_BLOCKED);
  EXPECT_EQ(cmd.ChainBonus(r, 10.0f), 10.0f);
  r->ClearFlag(RESULT_FLAG_BLOCKED);
  r->hit = HIT_MISSED;
  EXPECT_EQ(cmd.ChainBonus(r, 10.0f), 10.0f);

  // Word 0 gives the lowest spread, -2 for a range of 2. The result is clamped at 0 so the sign
  // never flips: 0.5 - 2 becomes 0, and -0.5 - 2 stays -2.5. The top word pushes -0.5 above 0, so
  // it is clamped back to 0.
  ScriptedRandom random({0, 0, 0xFFFFFFFFu});
  EXPECT_EQ(cmd.RandomSpread(0.5f, 2.0f), 0.0f) << "never below 0";
  EXPECT_EQ(cmd.RandomSpread(-0.5f, 2.0f), -2.5f);
  EXPECT_EQ(cmd.RandomSpread(-0.5f, 2.0f), 0.0f) << "never above 0";
  EXPECT_EQ(cmd.RandomSpread(0.0f, 2.0f), 0.0f);
  EXPECT_EQ(random.Drawn(), 3u) << "0 stays 0 without a draw";
}

TEST(CommandAffects, ElementModifierOnlyBetweenCycleElements) {
  Scene s;
  SetElements(s.user, {0, 10, 20, 30, 40, 50}, {});
  SetElements(s.enemy, {}, {0, 1, 2, 3, 4, 5});
  TestCommand cmd(&s.pool, &s.user);
  const STAT_BUNDLE& u = s.user.GetEffectiveStats();
  const STAT_BUNDLE& t = s.enemy.GetEffectiveStats();
  // A = 1, D = 3: attack at 1 (10), resistance at 4 (4): x (100 + 10 - 4) / 100
  EXPECT_FLOAT_EQ(cmd.ElementModifier(50.0f, 1, 3, u, t), 53.0f);
  // An attack element of 6, a defender element of 0 or an attack element of -1 leaves the value
  // unchanged.
  EXPECT_EQ(cmd.ElementModifier(50.0f, 6, 3, u, t), 50.0f);
  EXPECT_EQ(cmd.ElementModifier(50.0f, 1, 0, u, t), 50.0f);
  EXPECT_EQ(cmd.ElementModifier(50.0f, -1, 3, u, t), 50.0f);
}

namespace {

struct HealCase {
  const char* name;
  BtAffect affect;
  int32_t hit;            // the result's hit
  float hp, mp;           // expected changes
  float absHp;            // NAN: not absolute
  bool revive;
  uint32_t draws;
};

}  // namespace

// Parameter 0 asks for revival, 1 for an absolute value, and 2 selects the vital (0 HP, 1 MP, any
// other value none). Parameter 3 is the amount and 4 an addend. With word 0: 60 - 2 = 58; 50 % of
// 100 is 50, minus 2 gives 48; spirit 40 x 100 / 100 + 5 - 2 = 43. An amount of 0 takes the floor
// of 1 with no draw. A miss changes nothing, but every case carries the recovery flag.
TEST(CommandAffects, HealsPerKind) {
  const float n = NAN;
  const HealCase cases[] = {
      {"fixed", Affect(30, {0, 0, 0, 60, 0, 0}), HIT_YES, 58.0f, 0.0f, n, false, 1},
      {"fixed to MP", Affect(30, {0, 0, 1, 60, 0, 0}), HIT_YES, 0.0f, 58.0f, n, false, 1},
      {"fixed absolute", Affect(30, {0, 1, 0, 60, 0, 0}), HIT_YES, 0.0f, 0.0f, 58.0f, false, 1},
      {"fixed revive", Affect(30, {1, 0, 0, 60, 0, 0}), HIT_YES, 58.0f, 0.0f, n, true, 1},
      {"fixed at least 1", Affect(30, {0, 0, 0, 0, 0, 0}), HIT_YES, 1.0f, 0.0f, n, false, 0},
      {"percent of the maximum", Affect(31, {0, 0, 0, 50, 0, 0}), HIT_YES, 48.0f, 0.0f, n, false, 1},
      {"spirit", Affect(32, {0, 0, 0, 100, 5, 0}), HIT_YES, 43.0f, 0.0f, n, false, 1},
      {"missed", Affect(30, {1, 0, 0, 60, 0, 0}), HIT_MISSED, 0.0f, 0.0f, n, false, 0},
      {"vital 2 selects nothing", Affect(30, {1, 1, 2, 60, 0, 0}), HIT_YES, 0.0f, 0.0f, n, false, 1},
      {"vital -1 selects nothing", Affect(30, {1, 0, -1, 60, 0, 0}), HIT_YES, 0.0f, 0.0f, n, false, 1},
  };
  for (const HealCase& c : cases) {
    Scene s;
    SetStats(s.user, kUserStats);
    const BtActionHead a = Action(9, TARGET_ABLE_PLAYERS, 1);
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&c.affect});
    COMMAND_RESULT* r = cmd.AddResult(&s.ally, RESULT_ROLE_TARGET);
    r->hit = c.hit;
    ScriptedRandom random({0});
    cmd.ApplyAffect(&c.affect, r, s.user.GetEffectiveStats(), s.ally.GetEffectiveStats(), true, c.hit);
    EXPECT_EQ(random.Drawn(), c.draws) << c.name;
    EXPECT_FLOAT_EQ(r->change[VITAL_HP], c.hp) << c.name;
    EXPECT_FLOAT_EQ(r->change[VITAL_MP], c.mp) << c.name;
    EXPECT_EQ(r->absoluteSet[VITAL_HP], !std::isnan(c.absHp)) << c.name;
    if (!std::isnan(c.absHp)) {
      EXPECT_FLOAT_EQ(r->absolute[VITAL_HP], c.absHp) << c.name;
    }
    EXPECT_EQ(r->HasFlag(RESULT_FLAG_REVIVE), c.revive) << c.name;
    EXPECT_TRUE(r->HasFlag(RESULT_FLAG_RECOVERY)) << c.name;
  }
}

TEST(CommandAffects, DrainCutsTheLossToAWholeNumberAndHealsTheUser) {
  struct Case {
    float before, target, user;
    int32_t vital;
  } cases[] = {{-12.7f, -12.0f, 12.0f, 0}, {-0.4f, -1.0f, 1.0f, 0}, {0.3f, 1.0f, -1.0f, 0},
               {-7.9f, -7.0f, 7.0f, 1}, {-12.7f, -12.7f, 0.0f, 2}};
  for (const Case& c : cases) {
    Scene s;
    const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    const BtAffect drain = Affect(AFFECT_DRAIN, {0, 0, c.vital, 0, 0, 0});
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&drain});
    COMMAND_RESULT* u = cmd.AddResult(&s.user, RESULT_ROLE_USER);
    COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
    r->hit = HIT_YES;
    const int w = c.vital == 1 ? 1 : 0;
    r->change[w] = c.before;
    ASSERT_TRUE(cmd.ApplyAffect(&drain, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), true, HIT_YES));
    EXPECT_FLOAT_EQ(r->change[w], c.target) << c.before;
    EXPECT_FLOAT_EQ(u->change[w], c.user) << c.before;
    const bool valid = c.vital == 0 || c.vital == 1;
    EXPECT_EQ(u->hit, valid ? HIT_YES : HIT_UNTESTED);
    EXPECT_EQ(u->HasFlag(RESULT_FLAG_RECOVERY), valid);
    EXPECT_EQ(r->flags, 0) << "nothing on the target";
  }
}

TEST(CommandAffects, StatusAffectsAndImmunity) {
  const BtAffect guardAbility = Reacting(CONDITION_STATUS_GUARD, 3, 0, true);
  const BtAffect otherGuard = Reacting(CONDITION_STATUS_GUARD, 4, 0, true);
  const BtAffect immune = Reacting(CONDITION_STATUS_IMMUNE, 0, 0);
  struct FlagB : TestUnit {
    using TestUnit::TestUnit;
    // Stands for a unit with flag B, which the immunity rules treat apart.
    bool HasUnitFlagB() const override { return true; }
  };
  struct Case {
    const char* name;
    int32_t status, p2, hitArg;
    // Parameter 0x200 in the status affect asks for the immunity checks. With it, a passed check
    // also marks the result damaged. Flag B guards against statuses 1 to 6 but not 7. Kind 12
    // guards against any status. Kind 10 guards only against its own status 3 and then uses up its
    // gem.
    int setup;  // 0 none, 1 flag B, 2 kind 12, 3 kind 10 matching, 4 kind 10 other
    bool added, damaged;
  } cases[] = {
      {"plain", 3, 0, HIT_YES, 0, true, false},
      {"own test missed", 3, 0, HIT_MISSED, 0, false, false},
      {"checked and passed", 3, 0x200, HIT_YES, 0, true, true},
      {"flag B immune to 1..6", 3, 0x200, HIT_YES, 1, false, false},
      {"flag B not immune to 7", 7, 0x200, HIT_YES, 1, true, true},
      {"flag B without the check", 3, 0, HIT_YES, 1, true, false},
      {"kind 12", 3, 0x200, HIT_YES, 2, false, false},
      {"kind 10 matching", 3, 0x200, HIT_YES, 3, false, false},
      {"kind 10 other status", 3, 0x200, HIT_YES, 4, true, true},
  };
  for (const Case& c : cases) {
    Scene s;
    BtUnitHead head = Head(303);
    FlagB flagB(&head, 1);
    FillFromHead(flagB);
    TestUnit& target = c.setup == 1 ? flagB : s.enemy;
    if (c.setup == 2) s.enemy.AddCondition(&immune);
    if (c.setup == 3) s.enemy.AddCondition(&guardAbility, 2);
    if (c.setup == 4) s.enemy.AddCondition(&otherGuard, 2);
    const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
    const BtAffect status = Affect(AFFECT_ADD_STATUS, {c.status, c.p2, 0, 0, 0, 0});
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&status});
    COMMAND_RESULT* r = cmd.AddResult(&target, RESULT_ROLE_TARGET);
    r->hit = HIT_YES;
    cmd.ApplyAffect(&status, r, s.user.GetEffectiveStats(), target.GetEffectiveStats(), false, c.hitArg);
    EXPECT_EQ(r->statusAffects.size(), c.added ? 1u : 0u) << c.name;
    EXPECT_EQ(r->HasFlag(RESULT_FLAG_STATUS), c.added) << c.name;
    EXPECT_EQ(r->HasFlag(RESULT_FLAG_DAMAGED), c.damaged) << c.name;
    EXPECT_EQ(s.enemy.usedGems.size(), c.setup == 3 ? 1u : 0u) << c.name << ": the guarding ability uses up its gem";
  }

  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  const BtAffect remove = Affect(AFFECT_REMOVE_STATUS, {});
  const BtAffect battle = Affect(AFFECT_COMMAND_STATUS, {});
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&remove, &battle});
  COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
  r->hit = HIT_YES;
  // A missed removal sets nothing. A hit removal marks recovery and status and queues one status
  // affect.
  cmd.ApplyAffect(&remove, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), false, HIT_MISSED);
  EXPECT_EQ(r->flags, 0);
  cmd.ApplyAffect(&remove, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), false, HIT_YES);
  EXPECT_TRUE(r->HasFlag(RESULT_FLAG_RECOVERY) && r->HasFlag(RESULT_FLAG_STATUS));
  ASSERT_EQ(r->statusAffects.size(), 1u);
  // A command status goes to the command's own list, not to the result, whose status count stays
  // at 1.
  cmd.ApplyAffect(&battle, r, s.user.GetEffectiveStats(), s.enemy.GetEffectiveStats(), false, HIT_YES);
  ASSERT_EQ(cmd.GetCommandAffects().size(), 1u);
  EXPECT_EQ(cmd.GetCommandAffects()[0], &battle);
  EXPECT_EQ(r->statusAffects.size(), 1u);
}

TEST(CommandAffects, FlagsMpSacrificeAndLevel) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  BtMagic magic = ZeroRecord<BtMagic>();
  magic.mpCost = 10.0f;
  const BtAffect guard = Affect(AFFECT_GUARD, {}), defer = Affect(AFFECT_DEFER, {}), mp = Affect(AFFECT_RESTORE_MP, {}),
                 sacrifice = Affect(AFFECT_SACRIFICE, {}), level = Affect(AFFECT_LEVEL_UP, {2, 50, 0, 0, 0, 0}),
                 huge = Affect(AFFECT_LEVEL_UP, {INT32_MAX, 0, 0, 0, 0, 0}), unknown = Affect(99, {});
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  COMMAND_RESULT* u = cmd.AddResult(&s.user, RESULT_ROLE_USER);
  COMMAND_RESULT* r = cmd.AddResult(&s.ally, RESULT_ROLE_TARGET);
  const STAT_BUNDLE& us = s.user.GetEffectiveStats();
  const STAT_BUNDLE& ts = s.ally.GetEffectiveStats();

  // Guard and defer set their flags whatever the hit; an unknown type makes ApplyAffect return
  // false.
  r->hit = HIT_MISSED;
  cmd.ApplyAffect(&guard, r, us, ts, true, HIT_MISSED);
  cmd.ApplyAffect(&defer, r, us, ts, true, HIT_MISSED);
  EXPECT_EQ(r->flags, RESULT_FLAG_GUARD | RESULT_FLAG_HIT_TEST | RESULT_FLAG_DEFER) << "set whatever the hit";
  EXPECT_FALSE(cmd.ApplyAffect(&unknown, r, us, ts, true, HIT_YES));

  r->hit = HIT_YES;
  cmd.ApplyAffect(&mp, r, us, ts, true, HIT_YES);
  EXPECT_EQ(r->change[VITAL_MP], 0.0f) << "only for a magic";
  // Restoring MP needs a magic in use. For a user that is not a player unit, it gives back the
  // record's cost of 10.
  cmd.UseMagic(&magic);
  cmd.ApplyAffect(&mp, r, us, ts, true, HIT_YES);
  EXPECT_EQ(r->change[VITAL_MP], 10.0f) << "the cost of a user that is not a player unit is the record's";

  cmd.ApplyAffect(&sacrifice, r, us, ts, true, HIT_YES);
  EXPECT_TRUE(u->HasFlag(RESULT_FLAG_SACRIFICE));
  EXPECT_EQ(u->hit, HIT_YES);
  EXPECT_EQ(u->change[VITAL_HP], -200.0f);

  ASSERT_EQ(s.user.GetLevelInt(), 1);
  // Two levels take the user from 1 to 3 and the HP maximum from 100 to 102, 1 per level without
  // random growth. The user's result then gains 50 % of the new maximum, 51, on top of the
  // sacrifice's -200.
  cmd.ApplyAffect(&level, r, us, ts, true, HIT_YES);
  EXPECT_EQ(s.user.GetLevelInt(), 3);
  EXPECT_TRUE(u->HasFlag(RESULT_FLAG_LEVEL_UP));
  EXPECT_TRUE(r->HasFlag(RESULT_FLAG_SPECIAL));
  EXPECT_EQ(s.user.GetHp().maximum, 102.0f) << "a level without random growth adds at least 1 per level";
  EXPECT_EQ(u->change[VITAL_HP], -200.0f + 51.0f) << "50 % of the maximum after the level change";
  cmd.ApplyAffect(&huge, r, us, ts, true, HIT_YES);
  EXPECT_EQ(s.user.GetLevelInt(), UNIT_LEVEL_MAX) << "the level step saturates instead of wrapping";
}

// ---------------------------------------------------------------------------------------
// The per-affect loop

TEST(CommandProcess, FillsResultsInOrderWithRangesAndPays) {
  // Mode 4 takes both enemies in pool order, not selection order. Results are laid out as user,
  // targets, then further targets. The addend 12 with the default spread of -2 gives -10 on each
  // processed result.
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 4);
  const BtAffect hit = Affect(AFFECT_PHYSICAL_DAMAGE, {0, 0, 0, 0, 0, 12});
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&hit});
  ASSERT_TRUE(cmd.Prospect());
  ASSERT_TRUE(cmd.Select(&s.enemy2));
  cmd.GetFurtherTargets().Add(&s.ally);
  ScriptedRandom random;
  ASSERT_TRUE(cmd.Process());
  ASSERT_EQ(cmd.GetResults().size(), 4u);
  EXPECT_EQ(cmd.GetResults()[0]->unit, &s.user);
  EXPECT_EQ(cmd.GetResults()[1]->unit, &s.enemy);
  EXPECT_EQ(cmd.GetResults()[2]->unit, &s.enemy2);
  EXPECT_EQ(cmd.GetResults()[3]->unit, &s.ally);
  EXPECT_EQ(cmd.GetResults()[3]->role, RESULT_ROLE_FURTHER);
  EXPECT_EQ(cmd.GetTargetResultsFirst(), 1);
  EXPECT_EQ(cmd.GetTargetResultsEnd(), 3);
  EXPECT_EQ(cmd.GetFurtherResultsFirst(), 3);
  EXPECT_EQ(cmd.GetFurtherResultsEnd(), 4);
  EXPECT_EQ(cmd.GetResults()[0]->hit, HIT_UNTESTED) << "the user's result is not processed";
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(cmd.GetResults()[i]->hit, HIT_YES);
    EXPECT_EQ(cmd.GetResults()[i]->change[VITAL_HP], -10.0f);
    EXPECT_EQ(cmd.GetResults()[i]->element, 6);
  }
  EXPECT_TRUE(cmd.IsProcessed());
  EXPECT_TRUE(cmd.IsPaid());
  EXPECT_EQ(cmd.GetMaxChain(), 1);
  EXPECT_FALSE(cmd.IsChained()) << "the chain flag is copied before the first damage affect sets it";
}

// Each failure below comes before any result is built. The last case shows that a cost of 51
// against MP 50 neither pays nor touches the MP.
TEST(CommandProcess, FailsBeforeBuildingAnyResult) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 0);
  const BtAffect hit = Affect(AFFECT_GUARD, {});
  {
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&hit});
    ASSERT_TRUE(cmd.Prospect());
    ASSERT_TRUE(cmd.Select(&s.enemy)) << "mode 0 selects without targets";
    EXPECT_FALSE(cmd.Process()) << "no targets";
    EXPECT_TRUE(cmd.GetResults().empty());
  }
  {
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    cmd.Choose(&s.enemy, {&s.enemy});
    EXPECT_FALSE(cmd.Process()) << "no affects";
  }
  {
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&hit});
    cmd.Choose(nullptr, {&s.enemy});
    EXPECT_FALSE(cmd.Process()) << "no chosen target";
  }
  {
    // Costs 51 MP against the user's 50.
    BtTechnique tech = ZeroRecord<BtTechnique>();
    tech.mpCost = 51.0f;
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {&hit});
    cmd.UseTechnique(&tech);
    cmd.Choose(&s.enemy, {&s.enemy});
    EXPECT_FALSE(cmd.Process()) << "the cost cannot be paid";
    EXPECT_TRUE(cmd.GetResults().empty());
    EXPECT_FALSE(cmd.IsPaid());
    EXPECT_EQ(s.user.GetMp().current, 50.0f);
  }
}

// After a type-11 hit, the next result copies the previous hit even though its own draw missed,
// and it is marked special. Four draws are taken: a hit test and a draw from visual set 85 for
// each enemy.
TEST(CommandProcess, AfterTypeElevenEveryNewResultTakesThePreviousHit) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 4);
  const BtAffect swap = Affect(AFFECT_SWAP_VISUAL, {}, HIT_RULE_PERCENT, 50.0f);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&swap});
  cmd.Choose(&s.enemy, {&s.enemy, &s.enemy2});
  // enemy: hit, then the visual draw of set 85; enemy2: a miss that is overruled, set 85 again.
  ScriptedRandom random({WordBelow(50.0f), 0, WordAt(50.0f), 0});
  ASSERT_TRUE(cmd.Process());
  EXPECT_EQ(cmd.GetResults()[1]->hit, HIT_YES);
  EXPECT_EQ(cmd.GetResults()[2]->hit, HIT_YES) << "takes the hit of the result before, whatever its own test";
  EXPECT_TRUE(cmd.GetResults()[2]->HasFlag(RESULT_FLAG_SPECIAL));
  ASSERT_NE(cmd.GetVisual(), nullptr);
  EXPECT_EQ(cmd.GetVisual()->id, 1) << "set 85 after a hit";
  EXPECT_EQ(random.Drawn(), 4u);
}

// The allies rule against an enemy answers not applicable, so the result stays untested and gets
// no flags.
TEST(CommandProcess, NotApplicableAffectsLeaveTheResultUntested) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  const BtAffect allies = Affect(AFFECT_HEAL_FIXED, {0, 0, 0, 60, 0, 0}, HIT_RULE_MAGICAL_ALLIES);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&allies});
  cmd.Choose(&s.enemy, {&s.enemy});
  ASSERT_TRUE(cmd.Process());
  EXPECT_EQ(cmd.GetResults()[1]->hit, HIT_UNTESTED);
  EXPECT_EQ(cmd.GetResults()[1]->flags, 0);
}

// The first affect hits through STATUS_BIT_ALWAYS_HIT without a hit draw, taking only the spread
// word. The status affect is the result's second test, so it draws the top word and misses.
TEST(CommandProcess, AlwaysHitOnlyOnTheFirstTestOfAResult) {
  Scene s;
  s.enemy.SetStatusBits(STATUS_BIT_ALWAYS_HIT);
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  const BtAffect damage = Affect(AFFECT_PHYSICAL_DAMAGE, {0, 0, 0, 0, 0, 12}, HIT_RULE_PHYSICAL);
  const BtAffect status = Affect(AFFECT_ADD_STATUS, {1, 0, 0, 0, 0, 0}, HIT_RULE_PHYSICAL);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&damage, &status});
  cmd.Choose(&s.enemy, {&s.enemy});
  ScriptedRandom random({0, 0xFFFFFFFFu});  // the spread, then the status test: a miss
  ASSERT_TRUE(cmd.Process());
  COMMAND_RESULT* r = cmd.GetResults()[1];
  EXPECT_EQ(r->hit, HIT_YES);
  EXPECT_EQ(r->change[VITAL_HP], -10.0f);
  EXPECT_TRUE(r->statusAffects.empty());
  EXPECT_EQ(random.Drawn(), 2u);
  EXPECT_TRUE(cmd.IsChained()) << "the second affect copies the chain flag the first one set";
}

// The target loses 42 - 2 = 40. The further target's own loss of 40 is then scaled by a drawn
// factor; word 0 gives the lowest, 0.25, so it loses 10.
TEST(CommandProcess, FurtherTargetLossesAreScaledAtRandom) {
  Scene s;
  BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  a.damageFlags = DAMAGE_FLAG_SCALE_FURTHER;
  const BtAffect damage = Affect(AFFECT_PHYSICAL_DAMAGE, {0, 0, 0, 0, 0, 42});
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&damage});
  cmd.Choose(&s.enemy, {&s.enemy});
  cmd.GetFurtherTargets().Add(&s.enemy2);
  ScriptedRandom random({0, 0, 0});  // spread of the target, spread of the further target, its factor
  ASSERT_TRUE(cmd.Process());
  EXPECT_EQ(cmd.GetResults()[1]->change[VITAL_HP], -40.0f);
  ASSERT_EQ(B(BAL_FURTHER_TARGET_MIN), 0.25f) << "the default balance";
  EXPECT_EQ(cmd.GetResults()[2]->change[VITAL_HP], -10.0f);  // the factor's lowest draw: a quarter of 40
}

// The null entry is logged with the action id and skipped, and the guard after it still applies.
TEST(CommandProcess, ANullAffectIsLoggedAndSkipped) {
  Scene s;
  const BtActionHead a = Action(77, TARGET_ABLE_ENEMIES, 1);
  const BtAffect guard = Affect(AFFECT_GUARD, {});
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {nullptr, &guard});
  cmd.Choose(&s.enemy, {&s.enemy});
  ASSERT_TRUE(cmd.Process());
  EXPECT_TRUE(cmd.GetResults()[1]->HasFlag(RESULT_FLAG_GUARD));
  EXPECT_NE(g_folder->Log().find("COMMAND::ProcesBody Error! no affect. action:77(A77)"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Reactions

namespace {

// The action carries element 1. By default the target result is a hit that damaged through contact
// with an element, which is what the reactions need.
struct ReactionScene : Scene {
  BtActionHead action = Action(9, TARGET_ABLE_ENEMIES, 1, 1);
  TestCommand cmd{&pool, &user};
  COMMAND_RESULT* userResult;
  COMMAND_RESULT* result;

  explicit ReactionScene(float hpChange, float mpChange = 0.0f, uint16_t flags = RESULT_FLAG_DAMAGED | RESULT_FLAG_CONTACT |
                                                                             RESULT_FLAG_ELEMENTAL) {
    cmd.Use(&action, {});
    userResult = cmd.AddResult(&user, RESULT_ROLE_USER);
    result = cmd.AddResult(&enemy, RESULT_ROLE_TARGET);
    result->hit = HIT_YES;
    result->flags = flags;
    result->change[VITAL_HP] = hpChange;
    result->change[VITAL_MP] = mpChange;
  }
};

}  // namespace

// The failing entry's chance of 0.05 misses without a draw and is skipped. The drain entry then
// takes 50 % of 40 = 20, using up its gem at index 1, and the 90 % entry is never reached. An MP
// loss of 30 drains 15; a gain of 5 drains nothing. The enemy's reflect returns 25 % of 40 = 10 to
// the user. Without contact, or without damage, nothing is drained.
TEST(CommandReactions, DrainAndReflect) {
  const BtAffect drain = Reacting(CONDITION_DRAIN, 0, 50, true);
  const BtAffect missing = Reacting(CONDITION_DRAIN, 0, 90);
  BtAffect failing = Reacting(CONDITION_DRAIN, 0, 80);
  failing.hitRule = HIT_RULE_PERCENT;
  failing.accuracyFactor = 0.05f;
  const BtAffect reflect = Reacting(CONDITION_REFLECT, 0, 25, true);
  {
    ReactionScene s(-40.0f);
    s.user.AddCondition(&failing);
    s.user.AddCondition(&drain, 1);
    s.user.AddCondition(&missing);
    ASSERT_TRUE(s.cmd.ApplyReactions(s.result));
    EXPECT_EQ(s.userResult->change[VITAL_HP], 20.0f) << "a failing entry is skipped; only the first that passes";
    EXPECT_EQ(s.userResult->hit, HIT_YES);
    EXPECT_TRUE(s.userResult->HasFlag(RESULT_FLAG_DRAINED));
    ASSERT_EQ(s.user.usedGems.size(), 1u);
    EXPECT_EQ(s.user.usedGems[0].second, 1);
  }
  {
    ReactionScene s(0.0f, -30.0f);
    s.user.AddCondition(&drain);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.userResult->change[VITAL_MP], 15.0f) << "MP when no HP was lost";
  }
  {
    ReactionScene s(5.0f);
    s.user.AddCondition(&drain);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.userResult->hit, HIT_UNTESTED) << "nothing lost, nothing drained";
    EXPECT_TRUE(s.user.usedGems.empty());
  }
  {
    ReactionScene s(-40.0f);
    s.enemy.AddCondition(&reflect);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.userResult->change[VITAL_HP], -10.0f);
    EXPECT_TRUE(s.userResult->HasFlag(RESULT_FLAG_DAMAGED));
    EXPECT_EQ(s.enemy.usedGems.size(), 1u);
  }
  {
    ReactionScene s(-40.0f, 0.0f, RESULT_FLAG_DAMAGED);
    s.user.AddCondition(&drain);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.userResult->change[VITAL_HP], 0.0f) << "without contact no drain";
  }
  {
    ReactionScene s(-40.0f, 0.0f, RESULT_FLAG_CONTACT);
    s.user.AddCondition(&drain);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.userResult->change[VITAL_HP], 0.0f) << "only after damage";
  }
}

// Inflicting with parameter 0 adds nothing. Parameter 2 adds status 450010 and uses up its gem.
// The two random entries each take one draw and use no gem.
TEST(CommandReactions, InflictedAndRandomStatus) {
  const BtAffect inflictNone = Reacting(CONDITION_INFLICT_STATUS, 0, 0);
  const BtAffect inflict = Reacting(CONDITION_INFLICT_STATUS, 2, 0, true);
  const BtAffect random1 = Reacting(CONDITION_RANDOM_STATUS, 0, 0, true);
  const BtAffect random2 = Reacting(CONDITION_RANDOM_STATUS, 0, 0);
  ReactionScene s(-40.0f);
  s.user.AddCondition(&inflictNone);
  s.user.AddCondition(&inflict);
  s.user.AddCondition(&random1);
  s.user.AddCondition(&random2);
  // Random statuses: index 5 (450040), then index 6 (none).
  ScriptedRandom r({ScriptedRandom::WordForInt(7, 4), ScriptedRandom::WordForInt(7, 5)});
  s.cmd.ApplyReactions(s.result);
  ASSERT_EQ(s.result->statusAffects.size(), 2u);
  EXPECT_EQ(s.result->statusAffects[0]->id, 450010);
  EXPECT_EQ(s.result->statusAffects[1]->id, 450040);
  EXPECT_TRUE(s.result->HasFlag(RESULT_FLAG_STATUS));
  EXPECT_EQ(s.user.usedGems.size(), 1u) << "random statuses use up no gem";
  EXPECT_EQ(r.Drawn(), 2u);

  struct FlagB : TestUnit {
    using TestUnit::TestUnit;
    bool HasUnitFlagB() const override { return true; }
  };
  BtUnitHead head = Head(303);
  FlagB boss(&head, 1);
  FillFromHead(boss);
  ReactionScene t(-40.0f);
  t.result->unit = &boss;
  t.user.AddCondition(&inflict);
  t.cmd.ApplyReactions(t.result);
  EXPECT_TRUE(t.result->statusAffects.empty()) << "a unit with flag B takes no inflicted status";
}

// Resistance applies only to its own element 1, halving 40 to 20 and using up a gem. Nullifying
// leaves 0 and blocks the result. Absorbing turns a loss of 30 into a gain. Resistance comes
// before absorption, so 40 becomes +20. Without the elemental flag nothing changes.
TEST(CommandReactions, ElementalResistNullifyAbsorb) {
  const BtAffect resist = Reacting(CONDITION_RESIST, 1, 50, true);
  const BtAffect otherElement = Reacting(CONDITION_RESIST, 2, 10);
  const BtAffect nullify = Reacting(CONDITION_NULLIFY, 1, 0);
  const BtAffect absorb = Reacting(CONDITION_ABSORB, 1, 0, true);
  {
    ReactionScene s(-40.0f);
    s.enemy.AddCondition(&otherElement);
    s.enemy.AddCondition(&resist);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.result->change[VITAL_HP], -20.0f);
    EXPECT_EQ(s.enemy.usedGems.size(), 1u);
  }
  {
    ReactionScene s(-40.0f);
    s.enemy.AddCondition(&nullify);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.result->change[VITAL_HP], 0.0f);
    EXPECT_TRUE(s.result->IsBlocked());
  }
  {
    ReactionScene s(-30.0f);
    s.enemy.AddCondition(&absorb);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.result->change[VITAL_HP], 30.0f) << "a loss becomes a gain";
  }
  {
    ReactionScene s(-40.0f);
    s.enemy.AddCondition(&resist);
    s.enemy.AddCondition(&absorb);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.result->change[VITAL_HP], 20.0f) << "resist first, then absorb";
  }
  {
    ReactionScene s(-40.0f, 0.0f, RESULT_FLAG_DAMAGED);
    s.enemy.AddCondition(&absorb);
    s.cmd.ApplyReactions(s.result);
    EXPECT_EQ(s.result->change[VITAL_HP], -40.0f) << "not elemental";
  }
}

// Two hits of 10 build up to -20 on the target. The drain runs after each affect on the total so
// far: 50 % of 10, then 50 % of 20, giving 5 + 10 to the user.
TEST(CommandReactions, RunOncePerAffectOnTheAccumulatedChange) {
  Scene s;
  BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  a.reactionFlags = REACTION_CONTACT;
  const BtAffect hit = Affect(AFFECT_PHYSICAL_DAMAGE, {0, 0, 0, 0, 0, 12});
  const BtAffect drain = Reacting(CONDITION_DRAIN, 0, 50);
  s.user.AddCondition(&drain);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {&hit, &hit});
  cmd.Choose(&s.enemy, {&s.enemy});
  ScriptedRandom random;
  ASSERT_TRUE(cmd.Process());
  EXPECT_EQ(cmd.GetResults()[1]->change[VITAL_HP], -20.0f);
  EXPECT_EQ(cmd.GetResults()[0]->change[VITAL_HP], 5.0f + 10.0f) << "half of 10, then half of 20";
}

// ---------------------------------------------------------------------------------------
// Cost

TEST(CommandCost, MagicTechniqueAndItem) {
  // The debug switches are global and shared by all tests, so they are saved here and restored
  // after each case and at the end.
  DEBUG_PLAYER_FLAGS& debug = GetDebugPlayerFlags();
  const DEBUG_PLAYER_FLAGS saved = debug;
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  BtMagic magic = ZeroRecord<BtMagic>();
  magic.gemId = 5;
  BtTechnique tech = ZeroRecord<BtTechnique>();
  struct Case {
    const char* name;
    float magicCost, techCost;
    // Switch 2 waives the magic check and switch 1 the technique check; neither waives the other.
    int free;  // switch index, -1 none
    bool ok;
  } cases[] = {{"magic equal to the MP", 50, 0, -1, true},     {"magic one more", 51, 0, -1, false},
               {"free magic", 51, 0, 2, true},                 {"technique equal", 0, 50, -1, true},
               {"technique one more", 0, 51, -1, false},       {"free technique", 0, 51, 1, true},
               {"free magic does not free techniques", 0, 51, 2, false}};
  for (const Case& c : cases) {
    debug = saved;
    if (c.free >= 0) debug.flags[c.free] = 1;
    s.user.SetMp(50.0f, false);
    s.user.usedGems.clear();
    magic.mpCost = c.magicCost;
    tech.mpCost = c.techCost;
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    if (c.magicCost > 0) cmd.UseMagic(&magic);
    if (c.techCost > 0) cmd.UseTechnique(&tech);
    EXPECT_EQ(cmd.CanPayCost(), c.ok) << c.name;
    // Paying takes the MP even when the check failed or was waived, clamping 50 to 0. A second
    // call pays nothing more, so at most one gem is used, as (5, -1).
    ASSERT_TRUE(cmd.PayCost());
    EXPECT_EQ(s.user.GetMp().current, 0.0f) << c.name << ": the MP is taken even when the check was waived";
    ASSERT_TRUE(cmd.PayCost());
    EXPECT_EQ(s.user.usedGems.size(), c.magicCost > 0 ? 1u : 0u) << c.name << ": paid once";
    if (c.magicCost > 0) {
      EXPECT_EQ(s.user.usedGems[0], std::make_pair(5, -1));
    }
  }
  debug = saved;

  BtItem item = ZeroRecord<BtItem>();
  item.head.id = 77;
  item.consumed = 1;
  PlayerData& party = GetPlayerData();
  // With a count of 0 the item cannot be paid unless switch 0 is on. Once a count of 1 exists,
  // paying removes the item only when it is consumed.
  for (bool consumed : {true, false}) {
    item.consumed = consumed;
    party.SetItemCount(77, 0, false);
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    cmd.UseItem(&item);
    EXPECT_FALSE(cmd.CanPayCost());
    debug.flags[0] = 1;
    EXPECT_TRUE(cmd.CanPayCost());
    debug = saved;
    party.SetItemCount(77, 1, false);
    EXPECT_TRUE(cmd.CanPayCost());
    cmd.PayCost();
    EXPECT_EQ(party.GetItemCount(77), consumed ? 0 : 1);
  }
}

// ---------------------------------------------------------------------------------------
// Application

TEST(CommandApply, WritesResultsOnceWithTheirFlags) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  COMMAND_RESULT* u = cmd.AddResult(&s.user, RESULT_ROLE_USER);
  COMMAND_RESULT* hit = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
  COMMAND_RESULT* blocked = cmd.AddResult(&s.enemy2, RESULT_ROLE_TARGET);
  COMMAND_RESULT* missed = cmd.AddResult(&s.ally, RESULT_ROLE_FURTHER);
  // The user's result is left unhit, so its HP stays at 100.
  u->change[VITAL_HP] = -30.0f;  // the user's result is written only when marked hit
  hit->hit = HIT_YES;
  hit->change[VITAL_HP] = -85.0f;
  hit->change[VITAL_MP] = 5.0f;
  blocked->hit = HIT_YES;
  blocked->flags = RESULT_FLAG_BLOCKED | RESULT_FLAG_GUARD | RESULT_FLAG_HIT_TEST | RESULT_FLAG_DEFER;
  blocked->change[VITAL_HP] = -50.0f;
  missed->hit = HIT_MISSED;
  missed->absoluteSet[VITAL_HP] = true;
  missed->absolute[VITAL_HP] = 0.0f;

  ASSERT_TRUE(cmd.Apply());
  EXPECT_EQ(s.user.GetHp().current, 100.0f);
  // 100 - 85 = 15, which counts as a pinch afterwards. MP 50 + 5 is clamped to the maximum of 50.
  // The blocked result writes no HP but still sets guard, hit-test flag and deferral on enemy2.
  EXPECT_EQ(s.enemy.GetHp().current, 15.0f);
  EXPECT_EQ(s.enemy.GetMp().current, 50.0f) << "clamped to the maximum";
  EXPECT_TRUE(hit->aliveBefore && hit->aliveAfter);
  EXPECT_FALSE(hit->pinchBefore);
  EXPECT_TRUE(hit->pinchAfter);
  EXPECT_EQ(s.enemy2.GetHp().current, 100.0f);
  EXPECT_TRUE(s.enemy2.IsGuarding() && s.enemy2.GetHitTestFlag() && s.enemy2.IsDeferred());
  EXPECT_EQ(s.ally.GetHp().current, 0.0f) << "an absolute HP of 0 is written (results after the first always are)";
  EXPECT_FALSE(missed->aliveAfter);
  EXPECT_TRUE(cmd.IsPaid());

  // A second Apply after the same processing fails and writes nothing again.
  EXPECT_FALSE(cmd.Apply()) << "once per processing";
  EXPECT_EQ(s.enemy.GetHp().current, 15.0f);
}

// Without a revive flag the fallen ally stays at 0 HP and 50 MP, and its recorded change is reset
// to 0. With it, HP becomes 40 and MP 45.
TEST(CommandApply, AFallenUnitRisesOnlyWithARevive) {
  for (bool revive : {false, true}) {
    Scene s;
    s.ally.SetHp(0.0f, false);
    const BtActionHead a = Action(9, TARGET_ALL_PLAYERS, 1);
    TestCommand cmd(&s.pool, &s.user);
    cmd.Use(&a, {});
    cmd.AddResult(&s.user, RESULT_ROLE_USER);
    COMMAND_RESULT* r = cmd.AddResult(&s.ally, RESULT_ROLE_TARGET);
    r->hit = HIT_YES;
    r->change[VITAL_HP] = 40.0f;
    r->change[VITAL_MP] = -5.0f;
    if (revive) r->SetFlag(RESULT_FLAG_REVIVE);
    ASSERT_TRUE(cmd.Apply());
    EXPECT_FALSE(r->aliveBefore);
    EXPECT_EQ(r->aliveAfter, revive);
    EXPECT_EQ(s.ally.GetHp().current, revive ? 40.0f : 0.0f);
    EXPECT_EQ(s.ally.GetMp().current, revive ? 45.0f : 50.0f);
    EXPECT_EQ(r->change[VITAL_HP], revive ? 40.0f : 0.0f) << "the change reads 0 when nothing was written";
  }
}

TEST(CommandApply, AnAbsoluteValueThatIsNotANumberFallsBackToTheChange) {
  Scene s;
  const BtActionHead a = Action(9, TARGET_ABLE_ENEMIES, 1);
  TestCommand cmd(&s.pool, &s.user);
  cmd.Use(&a, {});
  cmd.AddResult(&s.user, RESULT_ROLE_USER);
  COMMAND_RESULT* r = cmd.AddResult(&s.enemy, RESULT_ROLE_TARGET);
  r->hit = HIT_YES;
  r->absoluteSet[VITAL_HP] = true;
  // A NaN absolute value is ignored, so the HP change applies: 100 - 10 = 90. The MP takes its
  // absolute value of 7.
  r->absolute[VITAL_HP] = NAN;
  r->change[VITAL_HP] = -10.0f;
  r->absoluteSet[VITAL_MP] = true;
  r->absolute[VITAL_MP] = 7.0f;
  ASSERT_TRUE(cmd.Apply());
  EXPECT_EQ(s.enemy.GetHp().current, 90.0f);
  EXPECT_EQ(s.enemy.GetMp().current, 7.0f);
}

// HasRole matches any bit of the mask. With RESULT_ROLE_ALL in the mask, every other listed bit
// must be held instead.
TEST(CommandResult, HasRoleAnyOrAll) {
  BtUnitHead head = Head(1);
  TestUnit unit(&head);
  COMMAND_RESULT r(&unit, nullptr, RESULT_ROLE_TARGET | RESULT_ROLE_FURTHER);
  EXPECT_TRUE(r.HasRole(RESULT_ROLE_TARGET));
  EXPECT_TRUE(r.HasRole(RESULT_ROLE_USER | RESULT_ROLE_FURTHER));
  EXPECT_FALSE(r.HasRole(RESULT_ROLE_ALL | RESULT_ROLE_USER | RESULT_ROLE_FURTHER));
  EXPECT_TRUE(r.HasRole(RESULT_ROLE_ALL | RESULT_ROLE_TARGET | RESULT_ROLE_FURTHER));
  EXPECT_FALSE(r.aliveBefore) << "a unit reset to nothing is out of action";
}
