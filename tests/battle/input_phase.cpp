// The input phase with the demo's tables and party: the turn's preparation (the order of
// action over the participants), the unit list's suggestions as the player sees them (the
// chain after a queued command, the longest chain, white, orange and grey rows, the end entry),
// a whole choice through the windows into the command queue, Guard and Escape with their fixed
// actions (refused where a record is missing or the group forbids escaping), back steps up the
// stack with the newest queued command taken back from the unit list, the typed debug words
// (one decides the battle), and the equipment script that closes the windows and reopens the
// action menu.
#include "battle/input_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battle/action_list_window.h"
#include "battle/action_menu_window.h"
#include "battle/battle_main.h"
#include "battle/battle_phase.h"
#include "battle/btl_cmd.h"
#include "battle/btl_cmd_manager.h"
#include "battle/command_window.h"
#include "battle/target_window.h"
#include "battleview/hud/draw_something.h"
#include "battleview/hud/status_panel.h"
#include "engine/typed_keys.h"
#include "rules/action_records.h"
#include "rules/balancer.h"
#include "rules/battle_group_file.h"
#include "rules/bt_table.h"
#include "script/script_machine.h"
#include "support/battle_unit_fixture.h"
#include "support/demo_tables_environment.h"
#include "support/game_folder.h"

using namespace battletest;

namespace {

// The demo's tables, loaded once for the program, and the balancer that reads them.
class DemoTables : public DemoTablesEnvironment {
 public:
  void SetUp() override {
    DemoTablesEnvironment::SetUp();
    Balancer();
  }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DemoTables);

// Ren (element 1), Mio (2), Kai (3), Sora (4), Aki (5), Yuna (1): each attacks with a weapon of
// the bearer's own element. The enemy is the demo's slime.
class InputTest : public FormationEnv {
 protected:
  void SetUp() override {
    FormationEnv::SetUp();
    for (int32_t id : {4, 5, 6}) WriteCharacter(id, FullSet());
    const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {{4, 1, 5}, {2, 6, 3}};
    ASSERT_TRUE(GetPlayerData().SetDeploy(grid));
    StartMap(0.0f);
    BtMap map = battle_->GetMapInfo();
    map.fadeInTime = 0.0f;
    battle_->SetMapInfo(map);
    MatchTypedKeyword(nullptr);
  }
  void TearDown() override {
    battle_->GetTurn().Stop();
    MenuWindow_DestroyAll();
    MatchTypedKeyword(nullptr);
    FormationEnv::TearDown();
  }
  // The party members of the ids and the slime, then the turn up to its input phase, started.
  void Begin(std::vector<int32_t> ids) {
    for (int32_t id : ids) members_.push_back(Member(id));
    slime_ = Enemy(101);
    BATTLETURN& turn = battle_->GetTurn();
    ASSERT_TRUE(turn.Start());
    ASSERT_TRUE(turn.NextPhase());
    ASSERT_TRUE(turn.NextPhase());
    ASSERT_NE(Input(), nullptr);
  }
  INPUTPHASE* Input() {
    BATTLEPHASE* p = battle_->GetTurn().GetPhase();
    return p && p->GetPhaseId() == PHASE_INPUT ? static_cast<INPUTPHASE*>(p) : nullptr;
  }
  void Steps(int n = 1) {
    for (int i = 0; i < n; ++i) battle_->Step(frame_);
  }
  COMMANDWINDOW* Current() { return Input() ? Input()->GetCurrentWindow() : nullptr; }
  int32_t CurrentKind() { return Current() ? Current()->GetKind() : 0; }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    if (Current())
      for (COMMANDWINDOWROW* r : Current()->GetRows()) texts.push_back(r->GetText());
    return texts;
  }
  std::vector<uint32_t> Colours() {
    std::vector<uint32_t> colours;
    if (Current())
      for (COMMANDWINDOWROW* r : Current()->GetRows()) colours.push_back(r->GetColor());
    return colours;
  }
  // Decides the current window's row with the text, then lets the phase act on it.
  void Choose(const std::string& text) {
    ASSERT_NE(Current(), nullptr) << text;
    const std::vector<std::string> texts = Texts();
    const auto it = std::find(texts.begin(), texts.end(), text);
    ASSERT_NE(it, texts.end()) << text;
    ASSERT_TRUE(Current()->DecideRow((int32_t)(it - texts.begin()))) << text;
    Steps();
  }
  void Back() {
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(Current()->OnEvent(MENUWINDOW_EV_CANCEL, 0));
    Steps();
  }
  // The member's whole choice: the unit list, Attack, the slime.
  void Attack(const std::string& member) {
    Choose(member);
    ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
    Choose("Attack");
    ASSERT_EQ(CurrentKind(), CMDWINDOW_TARGET);
    Choose("Slime");
  }
  std::vector<std::string> QueuedUsers() {
    std::vector<std::string> users;
    BTLCMDMANAGER& m = battle_->GetCommandManager();
    for (int32_t i = 0; i < m.Count(BTLCMD_GROUP_WAITING); ++i)
      users.push_back(m.GetAt(i, BTLCMD_GROUP_WAITING, false)->GetUser()->GetName());
    return users;
  }
  static void Type(const char* word) {
    for (const char* c = word; *c; ++c) AddTypedKey(*c);
  }

  std::vector<PLAYER_BATTLEUNIT*> members_;
  ENEMY_BATTLEUNIT* slime_ = nullptr;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kOrange = 0xFFFF8000u;
constexpr uint32_t kGrey = 0xFF808080u;

TEST_F(InputTest, TheUnitListSuggestsTheChainAfterTheNewestCommand) {
  Begin({1, 2, 3, 6});
  // Yuna's command of element 1 is queued before the list is built.
  BTLCMD* yuna = new BTLCMD(battle_, &battle_->GetParticipants(), members_[3]->GetStatus());
  ASSERT_TRUE(yuna->SetAction(&FindBtEquip(506)->head));
  ASSERT_EQ(yuna->GetElement(), 1);
  ASSERT_TRUE(battle_->GetCommandManager().Enqueue(yuna));
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Mio", "Kai", "Ren", "Yuna"}));
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{kWhite, kWhite, kWhite, kOrange}));
  // The status panel marks the newest command's element and the one that would chain.
  STATUSPANEL& panel = battle_->GetStatusPanel();
  EXPECT_EQ(panel.GetEntryIcon(1), 1u);
  EXPECT_EQ(panel.GetEntryHighlight(1), 2u);
  EXPECT_EQ(panel.GetEntryHighlight(2), 1u);
  EXPECT_EQ(panel.GetEntryHighlight(3), 0u);
  // The orange row cannot be chosen.
  EXPECT_FALSE(Current()->DecideRow(3));
  EXPECT_FALSE(Current()->IsFinished());
}

TEST_F(InputTest, WithoutACommandTheMemberStartingTheLongestChainComesFirst) {
  // Mio (2), Kai (3), Yuna (1): 1 -> 2 -> 3, then 2 -> 3, then 3.
  Begin({2, 3, 6});
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Yuna", "Mio", "Kai"}));
  // The camera's easing factor is raised only while a window builds.
  EXPECT_FLOAT_EQ(battle_->GetCameraSystem().GetEaseFactor(), 0.18f);
  // The cursor follows the highlighted member.
  Current()->OnFocus(Current()->GetRows()[1], 1);
  EXPECT_EQ(Input()->GetCursorUnit(), members_[0]->GetStatus());
}

TEST_F(InputTest, AChoiceQueuesTheCommandAndTheBackStepWithdrawsTheNewest) {
  Begin({1, 2, 3});
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  Attack("Ren");
  EXPECT_EQ(CurrentKind(), 0) << "the stack goes once the command is queued";
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{kWhite, kWhite, kOrange})) << "Mio, Kai, then Ren";
  Attack("Mio");
  Steps();
  EXPECT_EQ(QueuedUsers(), (std::vector<std::string>{"Ren", "Mio"}));
  BTLCMD* ren = battle_->GetCommandManager().GetAt(0, BTLCMD_GROUP_WAITING, false);
  EXPECT_EQ(ren->GetChosenTarget(), slime_->GetStatus());
  EXPECT_EQ(ren->GetAction(), &FindBtEquip(501)->head);

  // Back steps up the stack: the target window, the action menu, then the unit list, from
  // which the newest queued command is taken back.
  Choose("Kai");
  Choose("Attack");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TARGET);
  Back();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  EXPECT_FALSE(Current()->IsFinished()) << "opened again";
  EXPECT_EQ(Input()->GetWindow(INPUTSLOT_TARGET), nullptr);
  Back();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  Back();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  EXPECT_EQ(QueuedUsers(), (std::vector<std::string>{"Ren"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Mio", "Kai", "Ren"}));
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{kWhite, kWhite, kOrange}));
  Back();
  Back();
  EXPECT_TRUE(QueuedUsers().empty());
  Back();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST) << "back with an empty queue rebuilds the list";
  EXPECT_EQ(Colours(), (std::vector<uint32_t>{kWhite, kWhite, kWhite}));

  // Everybody commanded: the list does not open and the phase is done.
  Attack("Ren");
  Steps();
  Attack("Mio");
  Steps();
  Attack("Kai");
  EXPECT_NE(Input(), nullptr);
  EXPECT_EQ(QueuedUsers(), (std::vector<std::string>{"Ren", "Mio", "Kai"}));
  Steps(2);
  EXPECT_NE(battle_->GetTurn().GetPhase()->GetPhaseId(), PHASE_INPUT);
}

TEST_F(InputTest, WithNobodyAbleOnlyTheEndEntryIsListed) {
  Begin({1, 2});
  for (PLAYER_BATTLEUNIT* m : members_) m->GetStatus()->SetHp(0.0f, false);
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  ASSERT_EQ(Current()->GetRows().size(), 1u);
  EXPECT_EQ(Current()->GetRows()[0]->GetText(), GetBtText(19));
  EXPECT_EQ(Current()->GetRows()[0]->GetId(), 0);
  ASSERT_TRUE(Current()->DecideRow(0));
  Steps(2);
  EXPECT_EQ(Input(), nullptr);
  EXPECT_TRUE(battle_->GetCommandManager().IsEmpty(BTLCMD_GROUP_WAITING));
}

TEST_F(InputTest, TheActionMenuGreysWhatCannotBeUsed) {
  Begin({1});
  Steps();
  Choose("Ren");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  // Item (3) is never listed.
  std::vector<std::string> expected;
  for (int id : {0, 1, 2, 4, 5, 6, 7}) expected.push_back(GetBtText(id));
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(Colours(), std::vector<uint32_t>(7, kWhite));
  // The attack row shows the attack's element.
  EXPECT_NE(Current()->GetRows()[0]->Cell(0).GetIcon(), nullptr);
  EXPECT_EQ(Current()->GetRows()[0]->Cell(0).GetIcon()->GetPartId(), 8);
}

// Guard (action 80) is the member's own, Escape (action 85) the whole party's: each asks for a
// confirmation and is queued with its action and its targets.
TEST_F(InputTest, GuardAndEscapeQueueTheirActions) {
  Begin({1, 2, 3});
  Steps();
  Choose("Ren");
  Choose(GetBtText(ACTIONMENU_GUARD));
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TARGET);
  EXPECT_EQ(static_cast<TARGETWINDOW*>(Current())->GetMode(), TARGETMODE_CONFIRM);
  EXPECT_EQ(Texts(), (std::vector<std::string>{GetBtText(10), GetBtText(11)}));
  Choose(GetBtText(10));
  Steps();
  Choose("Mio");
  Choose(GetBtText(ACTIONMENU_ESCAPE));
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TARGET);
  EXPECT_EQ(static_cast<TARGETWINDOW*>(Current())->GetMode(), TARGETMODE_CONFIRM);
  Choose(GetBtText(10));
  EXPECT_EQ(QueuedUsers(), (std::vector<std::string>{"Ren", "Mio"}));
  BTLCMDMANAGER& m = battle_->GetCommandManager();
  auto targets = [&](int32_t i) {
    UNIT_LIST list;
    m.GetAt(i, BTLCMD_GROUP_WAITING, false)->GetTargets(list);
    std::vector<std::string> names;
    for (UNIT_STATUS* u : list) names.push_back(u->GetName());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(m.GetAt(0, BTLCMD_GROUP_WAITING, false)->GetAction(), &FindBtAction(80)->head);
  EXPECT_EQ(targets(0), (std::vector<std::string>{"Ren"}));
  EXPECT_EQ(m.GetAt(1, BTLCMD_GROUP_WAITING, false)->GetAction(), &FindBtAction(85)->head);
  EXPECT_EQ(targets(1), (std::vector<std::string>{"Kai", "Mio", "Ren"}));
}

// A battle group that forbids escaping leaves the Escape row listed but not usable (orange),
// and choosing it is refused.
TEST_F(InputTest, EscapeIsRefusedWhereTheGroupForbidsIt) {
  Begin({1});
  uint32_t header[BATTLE_GROUP_WORDS] = {};
  header[BATTLE_GROUP_FLAGS] = BATTLE_GROUP_FLAG_NO_ESCAPE;
  battle_->SetGroupHeader(header);
  Steps();
  Choose("Ren");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  const std::vector<std::string> texts = Texts();
  const size_t escape = std::find(texts.begin(), texts.end(), GetBtText(ACTIONMENU_ESCAPE)) - texts.begin();
  ASSERT_LT(escape, texts.size());
  EXPECT_EQ(Colours()[escape], kOrange);
  EXPECT_FALSE(Current()->DecideRow((int32_t)escape));
  EXPECT_FALSE(Current()->IsFinished());
}

// The input phase on a table of actions without the fixed actions of Guard and Escape.
class InputWithoutFixedActionsTest : public InputTest {
 protected:
  void SetUp() override {
    const BtAction* first = GetBtActionTable().Begin();
    full_.assign(reinterpret_cast<const char*>(first), sizeof(BtAction) * GetBtActionTable().Count());
    InputTest::SetUp();
    std::string kept;
    for (const BtAction* a = first; a != GetBtActionTable().End(); ++a)
      if (a->head.id != kGuardAction && a->head.id != kEscapeAction)
        kept.append(reinterpret_cast<const char*>(a), sizeof(BtAction));
    folder_->Write("data/BtAction.dat", kept);
    ASSERT_TRUE(GetBtActionTable().Load());
    ASSERT_EQ(FindBtAction(kGuardAction), nullptr);
  }
  void TearDown() override {
    InputTest::TearDown();
    // The demo's table again, for the tests after this one.
    GameFolder folder;
    folder.Write("data/BtAction.dat", full_);
    EXPECT_TRUE(GetBtActionTable().Load());
  }
  std::string full_;
};

// Guard and Escape without their records stay offered as usable, but choosing either is
// refused and leaves the menu open.
TEST_F(InputWithoutFixedActionsTest, GuardAndEscapeWithoutTheirRecordsAreRefused) {
  Begin({1});
  Steps();
  Choose("Ren");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  EXPECT_EQ(Colours(), std::vector<uint32_t>(7, kWhite));
  EXPECT_FALSE(Current()->DecideRow(3));  // Guard
  EXPECT_FALSE(Current()->DecideRow(4));  // Escape
  EXPECT_FALSE(Current()->IsFinished());
  EXPECT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
}

TEST_F(InputTest, TheFormationEntryIsGreyOnceACommandIsQueued) {
  Begin({1, 2});
  Steps();
  Choose("Ren");
  EXPECT_EQ(Colours().back(), kWhite);
  Back();
  Attack("Ren");
  Steps();
  Choose("Mio");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  EXPECT_EQ(Texts().back(), GetBtText(ACTIONMENU_FORMATION));
  EXPECT_EQ(Colours().back(), kGrey);
}

TEST_F(InputTest, TheOrderOfActionFollowsSpeed) {
  Begin({1, 2, 3});
  // Speeds: Ren 11, Mio 12, Kai 13 (effective stat 2); factors make Ren and Mio equal.
  members_[0]->SetSpeedFactor(12.0f);
  members_[1]->SetSpeedFactor(11.0f);
  members_[2]->SetSpeedFactor(1.0f);
  slime_->SetSpeedFactor(0.001f);
  Input()->ComputeOrder(false);
  EXPECT_FLOAT_EQ(members_[0]->GetActionSpeed(), members_[0]->GetStat2() * 12.0f);
  EXPECT_EQ(members_[0]->GetActionSpeed(), members_[1]->GetActionSpeed());
  EXPECT_EQ(members_[0]->GetOrderIndex(), 1) << "equal speeds keep the participant order";
  EXPECT_EQ(members_[1]->GetOrderIndex(), 2);
  // A stopped unit (condition kind 11) has speed 0 and comes after every moving one; a unit
  // out of action has no active place.
  members_[0]->GetStatus()->SetStatusBits(0x800);
  members_[1]->GetStatus()->SetHp(0.0f, false);
  Input()->ComputeOrder(false);
  EXPECT_EQ(members_[0]->GetActionSpeed(), 0.0f);
  EXPECT_EQ(members_[0]->GetOrderIndex(), 4);
  EXPECT_EQ(members_[1]->GetOrderIndex(), 1);
  EXPECT_EQ(members_[1]->GetActiveOrderIndex(), 0);
  EXPECT_EQ(members_[0]->GetActiveOrderIndex(), 3);
  EXPECT_EQ(slime_->GetOrderIndex(), 3);
}

TEST_F(InputTest, TheTurnDrawsEachUnitsSpeedFactorBetweenTwoBalanceValues) {
  Begin({1, 2, 3});
  const BalancerData& b = *Balancer();
  const float low = std::min(b[BAL_TURN_ORDER_MIN], b[BAL_TURN_ORDER_MAX]);
  const float high = std::max(b[BAL_TURN_ORDER_MIN], b[BAL_TURN_ORDER_MAX]);
  for (BATTLEUNIT* u : std::vector<BATTLEUNIT*>{members_[0], members_[1], members_[2], slime_}) {
    EXPECT_GE(u->GetSpeedFactor(), low);
    EXPECT_LE(u->GetSpeedFactor(), high);
    EXPECT_GE(u->GetOrderIndex(), 1);
    EXPECT_NE(u->GetUnitInfo(), nullptr) << "the order shows over every unit";
  }
}

TEST_F(InputTest, TheDebugWordsHaveTheirLengths) {
  const INPUT_DEBUG_WORDS& w = InputDebugWords();
  EXPECT_EQ(std::strlen(w.victory), 8u);
  EXPECT_EQ(std::strlen(w.defeat), 6u);
  const size_t slots[6] = {10, 8, 9, 7, 10, 10};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::strlen(w.raise[i]), slots[i]) << i;
    EXPECT_EQ(std::strlen(w.lower[i]), slots[i]) << i;
  }
  EXPECT_EQ(std::strlen(w.restore), 13u);
  EXPECT_EQ(std::strlen(w.items), 13u);
  EXPECT_EQ(std::strlen(w.gems), 13u);
  EXPECT_EQ(std::strlen(w.gemsSecond), 9u);
  EXPECT_EQ(std::strlen(w.freeMagic), 15u);
  EXPECT_EQ(std::strlen(w.freeTechniques), 19u);
  EXPECT_EQ(std::strlen(w.freeItems), 16u);
}

TEST_F(InputTest, ATypedWordWinsTheBattle) {
  Begin({1, 2});
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  Type(InputDebugWords().victory);
  Steps();
  EXPECT_EQ(battle_->GetTurn().GetOutcome(), 0);
  Steps();
  EXPECT_EQ(battle_->GetTurn().GetOutcome(), 0);
  EXPECT_NE(battle_->GetTurn().GetPhase()->GetPhaseId(), PHASE_INPUT);
  EXPECT_EQ(MenuWindow_Count(0), 0) << "the windows went with the phase";
  EXPECT_LT(slime_->GetStatus()->GetHp().current, 1.0f);
  EXPECT_GE(members_[0]->GetStatus()->GetHp().current, 1.0f);
}

TEST_F(InputTest, ATypedWordLosesTheBattle) {
  Begin({1, 2});
  Steps();
  Type(InputDebugWords().defeat);
  Steps();
  EXPECT_EQ(battle_->GetTurn().GetOutcome(), 1);
  EXPECT_LT(members_[0]->GetStatus()->GetHp().current, 1.0f);
  EXPECT_LT(members_[1]->GetStatus()->GetHp().current, 1.0f);
}

TEST_F(InputTest, TypedWordsRaiseLevelsAndToggleTheFreeSwitches) {
  Begin({1, 2});
  Steps();
  PLAYER_UNIT* ren = GetPlayerData().GetUnit(1);
  const int32_t level = ren->GetLevelInt();
  Type(InputDebugWords().raise[0]);
  Steps();
  EXPECT_EQ(ren->GetLevelInt(), level + 1);
  Type(InputDebugWords().lower[0]);
  Steps();
  EXPECT_EQ(ren->GetLevelInt(), level);
  const bool free = GetDebugPlayerFlags().FreeMagic();
  Type(InputDebugWords().freeMagic);
  Steps();
  EXPECT_NE(GetDebugPlayerFlags().FreeMagic(), free);
  Type(InputDebugWords().freeMagic);
  Steps();
  EXPECT_EQ(GetDebugPlayerFlags().FreeMagic(), free);
  // A word typed in parts still counts; the phase goes on undecided.
  Type("winfi");
  Steps();
  EXPECT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
  Type("ght");
  Steps();
  EXPECT_EQ(battle_->GetTurn().GetOutcome(), 0);
}

TEST_F(InputTest, TheEquipmentScriptClosesTheWindowsAndReopensTheActionMenu) {
  Begin({1, 2});
  Steps();
  Choose("Mio");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  BTLCMD* command = Input()->GetCommand();
  ASSERT_NE(command, nullptr);
  Choose(GetBtText(ACTIONMENU_EQUIP));
  EQUIPWATCHER& watcher = battle_->GetEquipWatcher();
  EXPECT_EQ(watcher.GetPending(), 2) << "Mio's unit id";
  // While the watcher is busy the phase waits.
  Steps(3);
  EXPECT_EQ(watcher.GetPending(), 2);
  // The battle frame starts the script: the windows close.
  ASSERT_TRUE(watcher.Fire());
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(MenuWindow_Count(0), 0);
  EXPECT_EQ(Input()->GetWindow(INPUTSLOT_UNITLIST), nullptr);
  Steps(3);
  EXPECT_EQ(Current(), nullptr) << "nothing opens while the script runs";
  // The script has ended: the same member's action menu opens again with the same command.
  EXPECT_EQ(watcher.Finish(), 2);
  EXPECT_EQ(Input()->GetResumeRequest(), 2);
  Steps();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  EXPECT_EQ(Input()->GetCommand(), command);
  EXPECT_EQ(Current()->GetTitleRow().GetText(), "Mio");
  EXPECT_NE(Input()->GetWindow(INPUTSLOT_UNITLIST), nullptr) << "the list waits below, unopened";
  // And the choice goes on from there; back returns to the unit list.
  Back();
  EXPECT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);
}

TEST_F(InputTest, ListsAndTheTargetWindowLeadToACommand) {
  Begin({1, 2});
  Steps();
  Choose("Ren");
  // Ren carries no magic gem: the list shows its empty row, which goes back.
  Choose(GetBtText(ACTIONMENU_MAGIC));
  ASSERT_EQ(CurrentKind(), CMDWINDOW_MAGICLIST);
  EXPECT_EQ(Texts(), (std::vector<std::string>{GetBtText(16)}));
  EXPECT_EQ(Current()->GetWidth(), kActionListMinimumWidth);
  EXPECT_FALSE(Current()->HasHeaders());
  EXPECT_EQ(Current()->GetTitleRow().GetText(), std::string("Ren") + GetBtText(15) + GetBtText(1));
  Choose(GetBtText(16));
  ASSERT_EQ(CurrentKind(), CMDWINDOW_ACTIONMENU);
  Choose(GetBtText(ACTIONMENU_TECHNIQUE));
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TECHNIQUELIST);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Double Slash"}));
  EXPECT_TRUE(Current()->HasHeaders());
  EXPECT_EQ(Current()->GetHeader(1), GetBtText(13));
  Back();
  Choose("Attack");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TARGET);
  EXPECT_EQ(static_cast<TARGETWINDOW*>(Current())->GetMode(), TARGETMODE_LIST);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Slime"}));
  EXPECT_EQ(Current()->GetTitleRow().GetText(), std::string("Ren") + GetBtText(15) + "Sword");
  Back();
  Back();
  ASSERT_EQ(CurrentKind(), CMDWINDOW_UNITLIST);

  // Mio's Guard Call aims at the whole party: a confirmation with its sentence.
  Choose("Mio");
  Choose(GetBtText(ACTIONMENU_TECHNIQUE));
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TECHNIQUELIST);
  Choose("Guard Call");
  ASSERT_EQ(CurrentKind(), CMDWINDOW_TARGET);
  EXPECT_EQ(static_cast<TARGETWINDOW*>(Current())->GetMode(), TARGETMODE_CONFIRM);
  EXPECT_EQ(Current()->GetHeader(0), FormatBtSentence(GetBtText(26), GetBtText(23)));
  EXPECT_EQ(Texts(), (std::vector<std::string>{GetBtText(10), GetBtText(11)}));
  Choose(GetBtText(10));
  EXPECT_EQ(QueuedUsers(), (std::vector<std::string>{"Mio"}));
  EXPECT_EQ(battle_->GetCommandManager().GetAt(0, BTLCMD_GROUP_WAITING, false)->GetAction(),
            &FindBtTechnique(301)->head);
}

}  // namespace
