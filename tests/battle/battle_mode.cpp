// The battle's entry points: harmless without a battle, a start that fails (variable 9 = 3,
// nothing left behind) after stirring both random generators 1 to 10 times by the clock, a
// second start refused while a battle runs, and a battle framed from its start to its end,
// which gives the game mode back and leaves its outcome in variable 9.
#include "battle/battle_mode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "battle/battle_main.h"
#include "engine/app_state.h"
#include "engine/test_hooks.h"
#include "field/collision.h"
#include "field/scene_environment.h"
#include "platform/win32/timer.h"
#include "rules/player_data.h"
#include "script/script_machine.h"
#include "support/battle_input_fixture.h"
#include "support/battle_unit_fixture.h"
#include "support/scripted_random.h"

using namespace battletest;

namespace {

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new BattleUnitTables);

class EntryTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    // The entry points make their own battle.
    delete battle_;
    battle_ = nullptr;
    Log_ResetRun();
    for (int32_t id : {1, 2, 3, 101}) WriteCharacter(id, FullSet());
    ASSERT_TRUE(GetPlayerData().Initialize(false));
    GameMode = 1;
  }
  void TearDown() override {
    EndBattle();
    Win32_PinCalendarClock(nullptr);
    BattleBodyEnv::TearDown();
    GetPlayerData().Clear();
    Collision_Clear();
    GameMode = 9;
  }
  void WriteGroup(int32_t number, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
      for (int i = 0; i < 4; ++i) bytes.push_back((uint8_t)(w >> (8 * i)));
    char name[32];
    std::snprintf(name, sizeof name, "data/BtG%05d.dat", (int)number);
    folder_->Write(name, bytes);
  }
};

TEST_F(EntryTest, WithoutABattleNothingHappens) {
  EXPECT_TRUE(BattleFrame(0.02));
  EXPECT_EQ(BattleWindowMessage(nullptr, 0x0200, 0, 0), 1);
  EXPECT_EQ(BattleFrameUnderScript(0.02), 0);
  // Ending no battle still resets the scene environment.
  GetSceneEnvironment()->SetAmbient(0xFF123456u);
  EndBattle();
  EXPECT_NE(GetSceneEnvironment()->GetAmbient(), 0xFF123456u);
  EXPECT_EQ(GetBattleMain(), nullptr);
}

TEST_F(EntryTest, AFailedStartStirsTheGeneratorsAndAnswersThree) {
  // x = 0 ^ 700: (700 / 100) mod 10 + 1 = 8 draws of each generator, then the group file is
  // missing.
  for (uint32_t low : {700u, 1234u}) {
    SCOPED_TRACE(low);
    FILETIME pinned{low, 0};
    Win32_PinCalendarClock(&pinned);
    ScriptedRandom random;
    SetVar(9, 1000);
    EXPECT_FALSE(BeginBattle(5));
    EXPECT_EQ(random.Drawn(), low == 700u ? 8u : 3u);
    EXPECT_EQ(GetVar(9), 3u);
    EXPECT_EQ(GetBattleMain(), nullptr);
    EXPECT_EQ(GameMode, 1);
  }
  EXPECT_NE(folder_->Log().find("BATTLEMAIN::Initialize A group file was not able to be read. (5)"), std::string::npos);
}

TEST_F(EntryTest, ABattleRunsFromItsStartToItsEnd) {
  WriteGroup(1, {0xFFFFFFFFu, 1, 0, 0, 0, 0, 101, 0, 1, 0, 0, 0});
  ASSERT_TRUE(BeginBattle(1));
  BATTLEMAIN* battle = GetBattleMain();
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(GameMode, 3);
  // A second start is refused and leaves variable 9 alone.
  SetVar(9, 1000);
  EXPECT_FALSE(BeginBattle(1));
  EXPECT_EQ(GetBattleMain(), battle);
  EXPECT_EQ(GetVar(9), 1000u);
  EXPECT_NE(folder_->Log().find("Battle::BeginBattle: A battle cannot carry out multiplex starting.\r\n"),
            std::string::npos);
  EXPECT_EQ(BattleWindowMessage(nullptr, 0x0200, 0, 0), 1);

  // The opening (0.5 s), the event (no script), then turns in which the player gives every
  // member an empty command and nobody finds an action (the tables give no effects); the enemy
  // falls, the battle is won: the final after-effect phase, the result display (the enemy
  // gives nothing: no page, about a second) and the finish. The frame after the finish ends
  // the battle.
  int frames = 0;
  int inputs = 0;
  while (BattleFrame(1.0 / 60.0) && frames < 120) {
    ++frames;
    inputs += CommandEveryMember(battle) ? 1 : 0;
  }
  EXPECT_GE(inputs, 2);
  ASSERT_EQ(GetBattleMain(), battle) << "undecided, the battle goes on";
  EXPECT_GE(battle->GetTurn().GetTurnCount(), 2);
  for (UNIT_STATUS* s : battle->GetParticipants())
    if (s && s->IsEnemy()) s->SetHp(0.0f, false);
  while (BattleFrame(1.0 / 60.0) && frames < 400) {
    ++frames;
    CommandEveryMember(GetBattleMain());
  }
  EXPECT_LT(frames, 400);
  EXPECT_GE(frames, 175);  // the result display alone waits a second
  EXPECT_EQ(GetBattleMain(), nullptr);
  EXPECT_EQ(GetVar(9), 0u);
  EXPECT_EQ(GameMode, 1);
  for (UNIT_STATUS* s : GetPlayerData().Units()) {
    EXPECT_EQ(s->GetBattleUnit(), nullptr);
    EXPECT_FALSE(s->IsEscaped());
  }
}

}  // namespace
