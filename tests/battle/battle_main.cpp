// The battle scene: its set-up from a group file (every failure's log lines, the group picked,
// the map record's copy, the participants and their units, game mode 3 and the turn started,
// an enemy place that is not a number standing at 0),
// the field extras of the group flags and the projection of the map record, the frame's
// script events, the delayed pop-ups' ticks and the finaliser that leaves every party member
// standing.
#include "battle/battle_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle_phase.h"
#include "battle/battle_unit.h"
#include "battle/delayed_popup.h"
#include "battleview/objects/btl_obj_board.h"
#include "effects/model_effects.h"
#include "effects/framework/effect_task.h"
#include "engine/app_state.h"
#include "engine/test_hooks.h"
#include "field/collision.h"
#include "rules/battle_group_file.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "scene/view.h"
#include "script/script_machine.h"
#include "support/battle_unit_fixture.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

constexpr float kRadians = 0.0174532924f;

BATTLE_GROUP_RECORD Header(uint32_t map, uint32_t flags = 0) {
  BATTLE_GROUP_RECORD r;
  r.words[0] = kBattleGroupMarker;
  r.words[1] = map;
  r.words[2] = flags;
  return r;
}

BATTLE_GROUP_RECORD Line(uint32_t id, uint32_t level = 1, uint32_t flags = 0, int32_t row = 0, float x = 0.0f) {
  BATTLE_GROUP_RECORD r;
  r.words[0] = id;
  r.words[1] = flags;
  r.words[2] = level;
  r.words[4] = (uint32_t)row;
  std::memcpy(&r.words[5], &x, 4);
  return r;
}

std::vector<uint8_t> Bytes(const std::vector<BATTLE_GROUP_RECORD>& records) {
  std::vector<uint8_t> out;
  for (const BATTLE_GROUP_RECORD& r : records)
    for (uint32_t w : r.words)
      for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(w >> (8 * i)));
  return out;
}

// A battle of its own, set up from the group files the test writes, with the party of the
// tables (Ren front middle, Mio back left, Kai back right).
class SceneTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    Log_ResetRun();
    for (int32_t id : {1, 2, 3, 101, 102}) WriteCharacter(id, FullSet());
    folder_->Write("mesh/enemy/golem.x", std::string(kGolemX));
    ASSERT_TRUE(GetPlayerData().Initialize(false));
    const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {{0, 1, 0}, {2, 0, 3}};
    ASSERT_TRUE(GetPlayerData().SetDeploy(grid));
    GameMode = 1;
  }
  void TearDown() override {
    // The battle's finaliser releases the units it made.
    delete battle_;
    battle_ = nullptr;
    BattleBodyEnv::TearDown();
    GetPlayerData().Clear();
    Collision_Clear();
    GameMode = 9;
  }
  void WriteGroup(int32_t number, const std::vector<uint8_t>& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "data/BtG%05d.dat", (int)number);
    folder_->Write(name, bytes);
  }
  // The log lines of the set-up, in order.
  std::vector<std::string> SetupLines() const {
    std::vector<std::string> lines;
    std::istringstream in(folder_->Log());
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("BATTLEMAIN::Initialize", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  std::vector<int32_t> ParticipantIds() {
    std::vector<int32_t> ids;
    for (UNIT_STATUS* s : battle_->GetParticipants()) ids.push_back(s->GetId());
    return ids;
  }
};

TEST_F(SceneTest, EveryFailureOfTheSetUpIsLoggedAndFinalised) {
  struct Case {
    const char* name;
    std::vector<BATTLE_GROUP_RECORD> records;  // none: no file at all
    bool noFile;
    bool noParty;
    std::vector<std::string> lines;
    size_t cut = 0;  // the file cut to so many bytes
  };
  const std::string wrong = "BATTLEMAIN::Initialize Initialization went wrong.";
  // The lines about the file name it.
  const std::string file = " (" + folder_->Game("data\\BtG00007.dat") + ")";
  const std::string unread = "BATTLEMAIN::Initialize A group file was not able to be read. (7)" + file;
  const std::string headless = "BATTLEMAIN::Initialize One did not have a header line in a group file. (7)" + file;
  const std::vector<Case> cases = {
      {"no file", {}, true, false, {unread, wrong}},
      {"an empty file", {}, false, false, {unread, wrong}},
      {"no header line", {Line(110), Line(111)}, false, false, {headless, wrong}},
      // Less than one whole record: nothing to read.
      {"a file cut to 10 bytes", {Header(1), Line(110)}, false, false, {headless, wrong}, 10},
      {"the header is the last record", {Line(110), Header(1)}, false, false, {wrong}},
      {"the map is missing", {Header(9), Line(110)}, false, false, {"BATTLEMAIN::Initialize Can't load map info. (7)", wrong}},
      {"an enemy record is missing: the line's index",
       {Header(1), Line(110), Line(999)},
       false,
       false,
       {"BATTLEMAIN::Initialize There is no enemy information. (2)", wrong}},
      {"no party member",
       {Header(1), Line(110)},
       false,
       true,
       {"BATTLEMAIN::Initialize The player unit which participates in a battle is not.", wrong}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log_ResetRun();
    folder_->Write("karvo2.log", std::string());
    if (c.noFile) {
      std::remove(folder_->Linux("data/BtG00007.dat").c_str());
    } else {
      std::vector<uint8_t> bytes = Bytes(c.records);
      if (c.cut) bytes.resize(c.cut);
      WriteGroup(7, bytes);
    }
    if (c.noParty)
      for (UNIT_STATUS* s : GetPlayerData().Units()) static_cast<PLAYER_UNIT*>(s)->SetPartyFlag(false, false);
    GameMode = 1;
    EXPECT_FALSE(battle_->Initialize(7));
    EXPECT_EQ(SetupLines(), c.lines);
    // The failure exit writes an empty line after its own.
    EXPECT_NE(folder_->Log().find(wrong + "\r\n\r\n"), std::string::npos);
    // Nothing is left: no participants, no enemies, the game mode as it was.
    EXPECT_EQ(battle_->GetParticipants().Size(), 0);
    EXPECT_EQ(battle_->GetEnemyStatuses().Size(), 0);
    EXPECT_EQ(GameMode, 1);
    EXPECT_EQ(battle_->GetTurn().GetPhase(), nullptr);
    if (c.noParty)
      for (UNIT_STATUS* s : GetPlayerData().Units())
        static_cast<PLAYER_UNIT*>(s)->SetPartyFlag(s->GetId() <= 3, false);
  }
}

TEST_F(SceneTest, ASetUpReadsTheGroupAndEntersGameMode3) {
  // A header without enemy lines (dropped, logged with its index), then the group: Imp at
  // level 12 in the back row (key enemy), Wisp at level 3; 5 trailing bytes.
  std::vector<uint8_t> bytes = Bytes({Header(2), Header(1, 0x1), Line(110, 12, 0x1, 1, -2.0f), Line(111, 3)});
  bytes.insert(bytes.end(), 5, 0xEE);
  WriteGroup(12, bytes);
  ASSERT_TRUE(battle_->Initialize(12));
  EXPECT_EQ(SetupLines(),
            (std::vector<std::string>{"BATTLEMAIN::Initialize The header without a main part line was in the group file. "
                                      "(12:0) (" +
                                      folder_->Game("data\\BtG00012.dat") + ")"}));
  EXPECT_EQ(GameMode, 3);
  EXPECT_EQ(battle_->GetGroupNumber(), 12);
  EXPECT_EQ(battle_->GetGroupHeader()[BATTLE_GROUP_MAP], 1u);
  EXPECT_EQ(battle_->GetGroupHeader()[BATTLE_GROUP_FLAGS], 1u);

  // Party members first (registry order), then the enemies in line order; each knows its
  // index and the status owns its unit.
  EXPECT_EQ(ParticipantIds(), (std::vector<int32_t>{1, 2, 3, 110, 111}));
  for (int32_t i = 0; i < 5; ++i) {
    BATTLEUNIT* unit = battle_->GetParticipantUnit(i);
    ASSERT_NE(unit, nullptr) << i;
    EXPECT_EQ(unit->GetParticipantIndex(), i);
    EXPECT_TRUE(unit->IsStarted());
  }
  EXPECT_EQ(battle_->GetParticipantUnit(5), nullptr);
  ASSERT_EQ(battle_->GetEnemyStatuses().Size(), 2);
  EXPECT_EQ(battle_->GetEnemyStatuses().GetAt(0)->GetLevelInt(), 12);
  EXPECT_TRUE(battle_->GetEnemyStatuses().GetAt(0)->HasUnitFlagA());

  // The map record: angles in radians; the camera's yaw is the record's plus the map angle
  // (10 + 30 degrees), the stored yaw is not; the target is raised by the units' mean height.
  const BtMap& map = battle_->GetMapInfo();
  EXPECT_FLOAT_EQ(map.angle, 30.0f * kRadians);
  EXPECT_FLOAT_EQ(map.cameraYaw, 10.0f * kRadians);
  EXPECT_FLOAT_EQ(map.cameraPitch, 20.0f * kRadians);
  float heights = 0.0f;
  for (int32_t i = 0; i < 5; ++i) heights += battle_->GetParticipantUnit(i)->GetHomePosition().y;
  EXPECT_FLOAT_EQ(map.cameraTarget[1], 2.0f + heights / 5.0f);

  // The turn machine runs from the begin phase; the result record is clear.
  ASSERT_NE(battle_->GetTurn().GetPhase(), nullptr);
  EXPECT_EQ(battle_->GetTurn().GetPhase()->GetPhaseId(), PHASE_BEGIN);
  EXPECT_FALSE(battle_->GetResults().computed);
  EXPECT_FALSE(battle_->IsVictory());
  EXPECT_EQ(battle_->GetOutcome(), 3);

  // The finaliser: every unit gone, the enemies dropped, the mode given back.
  battle_->Finalize();
  EXPECT_EQ(battle_->GetParticipants().Size(), 0);
  EXPECT_EQ(battle_->GetEnemyStatuses().Size(), 0);
  for (UNIT_STATUS* s : GetPlayerData().Units()) EXPECT_EQ(s->GetBattleUnit(), nullptr);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(battle_->GetTurn().GetPhase(), nullptr);
}

TEST_F(SceneTest, TheGroupIsChosenUniformlyAmongTheHeaders) {
  // Groups at records 0 and 2; the draw picks one of two.
  WriteGroup(3, Bytes({Header(1), Line(110), Header(2), Line(111), Line(112)}));
  for (int32_t k : {1, 0}) {
    SCOPED_TRACE(k);
    ScriptedRandom random({ScriptedRandom::WordForInt(2, k)});
    ASSERT_TRUE(battle_->Initialize(3));
    EXPECT_EQ(battle_->GetGroupHeader()[BATTLE_GROUP_MAP], k == 0 ? 1u : 2u);
    EXPECT_EQ(ParticipantIds(), k == 0 ? (std::vector<int32_t>{1, 2, 3, 110}) : (std::vector<int32_t>{1, 2, 3, 111, 112}));
    battle_->Finalize();
    GameMode = 1;
  }
}

TEST_F(SceneTest, AnEnemyPlaceThatIsNotANumberStandsAtZero) {
  // Made by the group-file writer: Imp at a place that is not a number, Wisp at infinity,
  // Ghost at 0.
  BATTLE_GROUP group{Header(1), {Line(110, 1, 0, 0, NAN), Line(111, 1, 0, 0, INFINITY), Line(112)}};
  WriteGroup(14, WriteBattleGroupFile({group}));
  ASSERT_TRUE(battle_->Initialize(14));
  EXPECT_EQ(SetupLines(),
            (std::vector<std::string>{
                "BATTLEMAIN::Initialize The place of an enemy line was not a number; it stands at 0. (14:1)",
                "BATTLEMAIN::Initialize The place of an enemy line was not a number; it stands at 0. (14:2)"}));
  ASSERT_EQ(ParticipantIds(), (std::vector<int32_t>{1, 2, 3, 110, 111, 112}));
  // All three stand where a place of 0 puts them, and the camera's target is a number.
  const D3DXVECTOR3 zero = battle_->GetParticipantUnit(5)->GetHomePosition();
  for (int32_t i : {3, 4}) {
    const D3DXVECTOR3 home = battle_->GetParticipantUnit(i)->GetHomePosition();
    EXPECT_FLOAT_EQ(home.x, zero.x) << i;
    EXPECT_FLOAT_EQ(home.z, zero.z) << i;
  }
  EXPECT_TRUE(std::isfinite(battle_->GetMapInfo().cameraTarget[1]));
}

TEST_F(SceneTest, TheMapRecordSetsTheProjectionWhereItsValuesAreAboveZero) {
  WriteGroup(1, Bytes({Header(1), Line(110)}));
  WriteGroup(2, Bytes({Header(2), Line(110)}));
  ASSERT_TRUE(battle_->Initialize(1));
  ASSERT_TRUE(battle_->SetupView(0.0));
  const PERSPECTIVE_PARAMS defaults = battle_->GetView().GetParams();
  battle_->Finalize();
  GameMode = 1;
  // Map 2: field of view 30 degrees, near 0.25; far 0 and aspect -1 keep the scene's values.
  ASSERT_TRUE(battle_->Initialize(2));
  ASSERT_TRUE(battle_->SetupView(0.0));
  const PERSPECTIVE_PARAMS p = battle_->GetView().GetParams();
  EXPECT_FLOAT_EQ(p.fov, 30.0f * 0.0174532924f);
  EXPECT_FLOAT_EQ(p.zNear, 0.25f);
  EXPECT_FLOAT_EQ(p.zFar, defaults.zFar);
  EXPECT_FLOAT_EQ(p.aspect, defaults.aspect);
}

TEST_F(SceneTest, GroupFlagsPlaceTheRingAndTheSmokesAndMoveUnitOneToTheFront) {
  // Ren stands back left: flag 8 swaps it with the front middle cell.
  const int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {{2, 0, 0}, {1, 0, 3}};
  ASSERT_TRUE(GetPlayerData().SetDeploy(grid));
  int32_t before[DEPLOY_ROWS][DEPLOY_COLUMNS];
  ASSERT_TRUE(GetDeploy(before));
  ASSERT_EQ(before[1][0], 1);
  BtMap map{};
  map.cameraYaw = 90.0f * kRadians;
  map.cameraDistance = 10.0f;
  map.cameraTarget[0] = 1.0f;
  map.cameraTarget[1] = 2.0f;
  map.cameraTarget[2] = 3.0f;
  battle_->SetMapInfo(map);
  const uint32_t header[BATTLE_GROUP_WORDS] = {kBattleGroupMarker, 1, BATTLE_GROUP_FLAG_RING | BATTLE_GROUP_FLAG_SMOKE, 0, 0, 0};
  battle_->SetGroupHeader(header);
  EXPECT_FALSE(battle_->LoadField("nowhere"));  // the field is missing; the extras come all the same
  ASSERT_EQ(battle_->GetFieldEffects().size(), 5u);
  // The ring is the first effect the field placed (where it stands and the way its stones
  // stream are the effect's own tests).
  CSpaceRing* ring = battle_->GetSpaceRing();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(static_cast<CEffectTask*>(ring), battle_->GetFieldEffects()[0]);
  int32_t after[DEPLOY_ROWS][DEPLOY_COLUMNS];
  ASSERT_TRUE(GetDeploy(after));
  for (int32_t r = 0; r < DEPLOY_ROWS; ++r)
    for (int32_t c = 0; c < DEPLOY_COLUMNS; ++c) {
      const int32_t expected = (r == 0 && c == 1) ? 1 : (r == 1 && c == 0) ? before[0][1] : before[r][c];
      EXPECT_EQ(after[r][c], expected) << r << "," << c;
    }
  // Unloading forgets them.
  battle_->UnloadField();
  EXPECT_TRUE(battle_->GetFieldEffects().empty());
  EXPECT_EQ(battle_->GetSpaceRing(), nullptr);
}

// A pop-up that counts its showing.
class CountingPopup : public DELAYEDPOPUP {
 public:
  CountingPopup(BATTLEMAIN* battle, double delay, int* shown, int* gone)
      : DELAYEDPOPUP(battle, reinterpret_cast<UNIT_STATUS*>(battle), delay, POPUPTIMING{0.7, 0.3, 0.2, 1.0f}, nullptr),
        shown_(shown),
        gone_(gone) {}
  ~CountingPopup() override { ++*gone_; }
  POPUP* Fire() override {
    ++*shown_;
    ClearUnit();
    return nullptr;
  }

 private:
  int* shown_;
  int* gone_;
};

TEST_F(SceneTest, DelayedPopupsCountDownWhileTheRunFlagIsSet) {
  int shown = 0, gone = 0;
  battle_->AddDelayedPopup(new CountingPopup(battle_, 2.5 / 60.0, &shown, &gone));
  battle_->AddDelayedPopup(nullptr);
  battle_->AddDelayedPopup(new CountingPopup(battle_, 0.5 / 60.0, &shown, &gone));
  battle_->AddDelayedPopup(new CountingPopup(battle_, 10.0, &shown, &gone));
  FRAMETIME held = frame_;
  held.advance[0] = false;
  ASSERT_TRUE(battle_->Step(held));
  EXPECT_EQ(battle_->GetDelayedPopups().size(), 4u);
  // The first step shows the short one and drops it and the empty place.
  ASSERT_TRUE(battle_->Step(frame_));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(gone, 1);
  ASSERT_EQ(battle_->GetDelayedPopups().size(), 2u);
  EXPECT_NEAR(battle_->GetDelayedPopups()[0]->GetDelay(), 1.5 / 60.0, 1e-12);
  ASSERT_TRUE(battle_->Step(frame_));
  ASSERT_TRUE(battle_->Step(frame_));
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(battle_->GetDelayedPopups().size(), 1u);
  EXPECT_NEAR(battle_->GetDelayedPopups()[0]->GetDelay(), 10.0 - 3.0 / 60.0, 1e-9);
  // The finaliser deletes the one still waiting without showing it.
  battle_->Finalize();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(gone, 3);
  EXPECT_TRUE(battle_->GetDelayedPopups().empty());
}

TEST_F(SceneTest, ScriptEventsRunOnePerFrameInPostingOrder) {
  battle_->PostScriptEvent("nothere", "first", 5);
  battle_->PostScriptEvent(nullptr, "", 6);
  ASSERT_EQ(battle_->GetScriptEvents().size(), 2u);
  EXPECT_EQ(battle_->GetScriptEvents()[1].script, "");
  SetVar(9, 0);
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(GetVar(9), 5u);
  EXPECT_EQ(battle_->GetScriptEvents().size(), 1u);
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(GetVar(9), 6u);
  EXPECT_TRUE(battle_->GetScriptEvents().empty());
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(GetVar(9), 6u);
}

TEST_F(SceneTest, FinishStoresTheOutcomeOnceAndTheEndStartsNoEvent) {
  EXPECT_FALSE(battle_->Finish(3, true));
  EXPECT_FALSE(battle_->IsEndRequested());
  SetVar(9, 77);
  ASSERT_TRUE(battle_->Finish(2, false));
  EXPECT_EQ(battle_->GetOutcome(), 2);
  EXPECT_EQ(GetVar(9), 2u);
  EXPECT_TRUE(battle_->IsResultPending());
  EXPECT_TRUE(battle_->IsEndRequested());
  // Decided once: an unforced call is refused, a forced one replaces it (4 stores 3).
  EXPECT_FALSE(battle_->Finish(0, false));
  EXPECT_EQ(battle_->GetOutcome(), 2);
  ASSERT_TRUE(battle_->Finish(4, true));
  EXPECT_EQ(battle_->GetOutcome(), 3);
  EXPECT_EQ(GetVar(9), 3u);
  // The battle's frame ends it without starting the posted event.
  battle_->PostScriptEvent("nothere", "later", 9);
  EXPECT_FALSE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(GetVar(9), 3u);
  EXPECT_EQ(battle_->GetScriptEvents().size(), 1u);
  // The finaliser writes the outcome once more and computes the (empty) results.
  SetVar(9, 77);
  battle_->Finalize();
  EXPECT_FALSE(battle_->IsResultPending());
  EXPECT_EQ(GetVar(9), 3u);
  EXPECT_TRUE(battle_->GetResults().computed);
}

TEST_F(SceneTest, TheFinaliserLeavesEveryoneStandingWithClearedFlags) {
  WriteGroup(4, Bytes({Header(1), Line(110), Line(111)}));
  ASSERT_TRUE(battle_->Initialize(4));
  for (UNIT_STATUS* s : battle_->GetParticipants()) {
    s->SetHp(0.0f, false);
    s->SetEscaped(true);
    s->SetGuarding(true);
    s->SetDeferred(true);
    s->SetStatusBits(0x30);
    s->SetCovered(2);
  }
  battle_->Finalize();
  for (UNIT_STATUS* s : GetPlayerData().Units()) {
    if (!s->IsPartyMember()) continue;
    SCOPED_TRACE(s->GetName());
    EXPECT_GE(s->GetHp().current, 1.0f);
    EXPECT_FALSE(s->IsEscaped());
    EXPECT_FALSE(s->IsGuarding());
    EXPECT_FALSE(s->IsDeferred());
    EXPECT_EQ(s->GetStatusBits(), 0u);
    EXPECT_EQ(s->GetCover(), 0u);
    EXPECT_EQ(s->GetBattleUnit(), nullptr);
  }
  // Safe to run again.
  battle_->Finalize();
}


TEST_F(SceneTest, TheSetUpStartsTheCommandManagerAndThePanelsAndTheFinaliserStopsThem) {
  WriteGroup(4, Bytes({Header(1), Line(110)}));
  ASSERT_TRUE(battle_->Initialize(4));
  EXPECT_TRUE(battle_->GetCommandManager().IsStarted());
  EXPECT_FALSE(battle_->GetCommandManager().IsRunning());
  EXPECT_TRUE(battle_->GetStatusPanel().IsStarted());
  EXPECT_EQ(0, battle_->GetStatusPanel().GetShowCount()) << "hidden until a phase shows it";
  EXPECT_TRUE(battle_->GetNamePanel().IsStarted());
  battle_->Finalize();
  EXPECT_FALSE(battle_->GetCommandManager().IsStarted());
  EXPECT_FALSE(battle_->GetStatusPanel().IsStarted());
  EXPECT_FALSE(battle_->GetNamePanel().IsStarted());
}

// ---------------------------------------------------------------------------------------
// The script watchers

TEST_F(SceneTest, WatchersStartTheirScriptsOneAFrameTheEquipmentFirst) {
  WriteGroup(4, Bytes({Header(1), Line(110), Line(111)}));
  ASSERT_TRUE(battle_->Initialize(4));
  EQUIPWATCHER& equip = battle_->GetEquipWatcher();
  FORMATIONWATCHER& formation = battle_->GetFormationWatcher();
  EXPECT_STREQ("util", equip.GetScript());
  EXPECT_STREQ("equip", equip.GetLabel());
  EXPECT_STREQ("BtlScript", formation.GetScript());
  EXPECT_STREQ("formation", formation.GetLabel());
  // A value of 0 starts nothing.
  EXPECT_TRUE(equip.Post(0));
  EXPECT_FALSE(equip.Fire());
  EXPECT_EQ(0, equip.Finish());

  battle_->PostScriptEvent("BtlScript", "used_magic", 7);
  EXPECT_TRUE(formation.Post(3));
  EXPECT_TRUE(equip.Post(1));
  EXPECT_TRUE(equip.Post(2)) << "a later post replaces the earlier";
  SetVar(9, 0);
  // Both posted in one frame: the equipment script first, the sprite boards hidden meanwhile.
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(2u, GetVar(9));
  EXPECT_EQ(2, equip.GetRunning());
  EXPECT_EQ(0, equip.GetPending());
  EXPECT_EQ(3, formation.GetPending());
  EXPECT_TRUE(IsGlobalHideA());
  EXPECT_TRUE(IsGlobalHideB());
  // The next frame finishes it and starts the formation script; the event waits behind them.
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(0, equip.GetRunning());
  EXPECT_EQ(3, formation.GetRunning());
  EXPECT_EQ(3u, GetVar(9));
  EXPECT_TRUE(IsGlobalHideA());
  EXPECT_EQ(1u, battle_->GetScriptEvents().size());
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(0, formation.GetRunning());
  EXPECT_EQ(7u, GetVar(9));
  EXPECT_FALSE(IsGlobalHideA());
  EXPECT_FALSE(IsGlobalHideB());

  // A watch that is aborted gives the boards back; finishing it then answers 0.
  formation.Post(5);
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(5, formation.GetRunning());
  formation.Abort();
  EXPECT_FALSE(IsGlobalHideA());
  EXPECT_EQ(0, formation.Finish());
  // The finaliser aborts a running watch.
  equip.Post(1);
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  ASSERT_TRUE(IsGlobalHideB());
  battle_->Finalize();
  EXPECT_EQ(0, equip.GetRunning());
  EXPECT_FALSE(IsGlobalHideB());
}

TEST_F(SceneTest, TheFormationWatcherMovesThePartyOnlyWhenTheGridChanged) {
  WriteGroup(4, Bytes({Header(1), Line(110), Line(111)}));
  ASSERT_TRUE(battle_->Initialize(4));
  BATTLEUNIT* ren = battle_->GetParticipantUnit(battle_->GetParticipants().FindById(1, -1));
  BATTLEUNIT* mio = battle_->GetParticipantUnit(battle_->GetParticipants().FindById(2, -1));
  ASSERT_TRUE(ren && mio);
  const D3DXVECTOR3 renHome = ren->GetHomePosition();
  const D3DXVECTOR3 mioHome = mio->GetHomePosition();
  ASSERT_GT(GetHorizontalLength(renHome - mioHome), 0.5f);
  FORMATIONWATCHER& formation = battle_->GetFormationWatcher();
  formation.Post(1);
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  ASSERT_EQ(1, formation.GetRunning());

  // The script leaves the grid as it was: nothing moves.
  ren->SetPosition(renHome + D3DXVECTOR3(1, 0, 0));
  EXPECT_FALSE(formation.Refresh());
  EXPECT_FLOAT_EQ(renHome.x + 1.0f, ren->GetPosition().x);
  // Ren and Mio change places: each takes the other's place at once.
  const int32_t swapped[DEPLOY_ROWS][DEPLOY_COLUMNS] = {{0, 2, 0}, {1, 0, 3}};
  ASSERT_TRUE(GetPlayerData().SetDeploy(swapped));
  EXPECT_TRUE(formation.Refresh());
  EXPECT_LT(GetHorizontalLength(ren->GetHomePosition() - mioHome), 0.01f);
  EXPECT_LT(GetHorizontalLength(mio->GetHomePosition() - renHome), 0.01f);
  EXPECT_LT(GetHorizontalLength(ren->GetPosition() - mioHome), 0.01f);
  EXPECT_FALSE(formation.Refresh()) << "seen once";
  EXPECT_NE(nullptr, battle_->GetStatusPanel().GetPartyPanel());
  // Finishing the watch looks once more.
  EXPECT_EQ(1, formation.Finish());
}

}  // namespace
