// The debug party commands: their log lines, what each changes, and the overview lines they
// hand to the message text hook.
#include "rules/debug_player_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "party_tables.h"
#include "rules/bt_table.h"
#include "rules/party_functions.h"
#include "rules/party_script_hooks.h"
#include "rules/player_unit.h"
#include "support/scripted_random.h"

namespace {

// Registers the party tables environment for the whole test program; the fixture's Log reads the
// log of the folder that environment holds.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new party_tables::Environment);

// Lines handed to the message text hook, kept in call order; Messages drains them so each check
// sees only what the latest commands showed.
std::vector<std::string> g_messages;
// Last value written to each script variable by the SetVar hook; a later write to the same index
// replaces the earlier one.
std::map<uint32_t, uint32_t> g_vars;

void CaptureVar(uint32_t index, uint32_t value) { g_vars[index] = value; }
// Answers true to the hook caller every time, so showing a message never fails in these tests.
bool CaptureMessage(const char* text) {
  g_messages.push_back(text);
  return true;
}

// Each test starts from freshly initialized player data, default debug switches and empty
// captures, and ends with the hooks detached and the data cleared so nothing carries into the next
// test.
class DebugPlayerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the debug switches to their default-constructed value; command 3 in
    // MembershipAndSwitches turns them on, and TearDown resets them again.
    GetDebugPlayerFlags() = DEBUG_PLAYER_FLAGS();
    ASSERT_TRUE(InitializePlayerData());
    PARTY_SCRIPT_HOOKS hooks;
    hooks.SetVar = CaptureVar;
    hooks.ShowMessageText = CaptureMessage;
    SetPartyScriptHooks(&hooks);
    g_messages.clear();
    g_vars.clear();
    // Marks the current log length so the first NewLog returns only text written by the test body,
    // not by initialization.
    mark_ = Log().size();
  }
  void TearDown() override {
    SetPartyScriptHooks(nullptr);
    GetDebugPlayerFlags() = DEBUG_PLAYER_FLAGS();
    ClearPlayerData();
  }
  static std::string Log() { return party_tables::Environment::folder->Log(); }
  std::string NewLog() {
    const std::string all = Log();
    // Clamping the start to the log size keeps substr from throwing std::out_of_range if the log
    // is shorter than the mark.
    const std::string out = all.substr(std::min(mark_, all.size()));
    mark_ = all.size();
    return out;
  }
  // 0xDEAD stands for "never written", which tells a command that set variable 9 to 0 apart from
  // one that set nothing.
  uint32_t Var9() { return g_vars.count(9) ? g_vars[9] : 0xDEADu; }
  PLAYER_UNIT* Unit(int32_t id) { return GetPlayerData().GetUnit(id); }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    // Swapping hands back the collected lines and leaves the capture empty in one step.
    out.swap(g_messages);
    return out;
  }

  size_t mark_ = 0;
};

}  // namespace

// Command 0 is refused with no log line, while 22 is refused with a line. With -1 the command
// number is printed unsigned (4294967295) but the arguments stay signed.
TEST_F(DebugPlayerDataTest, LogLinesAndAnswers) {
  EXPECT_FALSE(DebugPlayerData(0, 1, 2, 3));
  EXPECT_EQ(NewLog(), "");
  EXPECT_FALSE(DebugPlayerData(22, 1, 2, 3));
  EXPECT_EQ(NewLog(), "Player::DebugPlayerData: A strange debugging command. 22(1 2 3)\r\n");
  EXPECT_FALSE(DebugPlayerData(-1, INT_MIN, -2, 0));
  EXPECT_EQ(NewLog(), "Player::DebugPlayerData: A strange debugging command. 4294967295(-2147483648 -2 0)\r\n");
  // Command 12 on unit 99 logs as processed and answers true, although it shows no message.
  EXPECT_TRUE(DebugPlayerData(12, 99, 0, 0)) << "true whatever the command achieved";
  EXPECT_EQ(NewLog(), "Player::DebugPlayerData: The debugging command was processed. 12(99 0 0)\r\n");
  EXPECT_TRUE(Messages().empty());
  // Every sub-command with absent arguments is processed without harm.
  for (int32_t command = 1; command <= 21; ++command) {
    // INT_MIN in every argument stands for an absent argument; each of commands 1 to 21 must still
    // answer true.
    EXPECT_TRUE(DebugPlayerData(command, INT_MIN, INT_MIN, INT_MIN)) << command;
  }
}

TEST_F(DebugPlayerDataTest, MembershipAndSwitches) {
  // Command 2 takes a member mask. 5 is binary 101, bits 0 and 2, so members 1 and 3 join and the
  // others leave.
  ASSERT_TRUE(DebugPlayerData(2, 5, 0, 0));
  for (int32_t id = 1; id <= 6; ++id) EXPECT_EQ(IsPartyMember(id), id == 1 || id == 3) << id;

  // Command 5 toggles member 3 and writes its new membership to variable 9: first 0 because it
  // left, then 1 because it rejoined.
  ASSERT_TRUE(DebugPlayerData(5, 0, 0, 0));
  EXPECT_FALSE(IsPartyMember(3));
  EXPECT_EQ(Var9(), 0u);
  ASSERT_TRUE(DebugPlayerData(5, 0, 0, 0));
  EXPECT_TRUE(IsPartyMember(3));
  EXPECT_EQ(Var9(), 1u);

  // Command 10 reports 0x5, the same bits as the current members 1 and 3.
  ASSERT_TRUE(DebugPlayerData(10, 0, 0, 0));
  EXPECT_EQ(Var9(), 0x5u);

  // Command 3 takes a mask of switches. 7 turns on free items, techniques and magic, and 0 later
  // turns free magic off.
  ASSERT_TRUE(DebugPlayerData(3, 7, 0, 0));
  EXPECT_TRUE(GetDebugPlayerFlags().FreeItems() && GetDebugPlayerFlags().FreeTechniques() &&
              GetDebugPlayerFlags().FreeMagic());
  // Command 9 writes a member mask for magic 19. With free magic both members count (0x5); with it
  // off and no gem socketed, none do.
  ASSERT_TRUE(DebugPlayerData(9, 0, 0, 0));
  EXPECT_EQ(Var9(), 0x5u) << "every member can use magic 19 with free magic";
  ASSERT_TRUE(DebugPlayerData(3, 0, 0, 0));
  EXPECT_FALSE(GetDebugPlayerFlags().FreeMagic());
  ASSERT_TRUE(DebugPlayerData(9, 0, 0, 0));
  EXPECT_EQ(Var9(), 0u) << "no gem socketed";
}

TEST_F(DebugPlayerDataTest, StocksVitalsAndLevels) {
  Unit(2)->SetHp(5.0f, false);
  // Command 1 fills the stocks and restores HP, so member 2 goes from 5 back to 100. Item 501
  // reaches 99 only when the equipped copies are counted.
  ASSERT_TRUE(DebugPlayerData(1, 0, 0, 0));
  EXPECT_EQ(GetItemCount(400, 0), 99);
  EXPECT_EQ(GetItemCount(501, 1), 99) << "with the equipped copies";
  EXPECT_EQ(GetGemCount(5, 0, 0), 999);
  EXPECT_EQ(GetGemCount(5, 1, 0), 6);
  EXPECT_EQ(Unit(2)->GetHp().current, 100.0f);

  // Reinitializing throws away the full stocks, so command 6 is seen adding exactly one each of
  // items 10 and 11.
  ASSERT_TRUE(InitializePlayerData());
  ASSERT_TRUE(DebugPlayerData(6, 0, 0, 0));
  EXPECT_EQ(GetItemCount(10, 1), 1);
  EXPECT_EQ(GetItemCount(11, 1), 1);

  Unit(4)->SetHp(37.6f, false);
  // Command 7 reports a vital of a member to variable 9. Index 0 is HP cut to a whole number (37.6
  // gives 37) and index 1 is MP (50).
  ASSERT_TRUE(DebugPlayerData(7, 4, 0, 0));
  EXPECT_EQ(Var9(), 37u);
  ASSERT_TRUE(DebugPlayerData(7, 4, 1, 0));
  EXPECT_EQ(Var9(), 50u);
  ASSERT_TRUE(DebugPlayerData(7, 4, 2, 0));
  EXPECT_EQ(Var9(), 0u) << "only HP and MP";
  ASSERT_TRUE(DebugPlayerData(7, 6, 0, 0));
  EXPECT_EQ(Var9(), 0u) << "not a member";
  // Command 4 restores member 4 to its full 100 HP.
  ASSERT_TRUE(DebugPlayerData(4, 0, 0, 0));
  EXPECT_EQ(Unit(4)->GetHp().current, 100.0f);

  // Command 18 changes a member's level: the third argument adds levels (1 + 2 = 3), a second
  // argument of 7 gives level 7, and 3 + INT_MAX stops at 99 instead of overflowing.
  ASSERT_TRUE(DebugPlayerData(18, 2, 0, 2));
  EXPECT_EQ(Unit(2)->GetLevelInt(), 3) << "two levels up with fixed growth";
  ASSERT_TRUE(DebugPlayerData(18, 2, 7, 0));
  EXPECT_EQ(Unit(2)->GetLevelInt(), 7);
  ASSERT_TRUE(DebugPlayerData(18, 2, 0, INT_MAX));
  EXPECT_EQ(Unit(2)->GetLevelInt(), 99) << "the sum saturates";
  ASSERT_TRUE(DebugPlayerData(18, 6, 5, 0));
  EXPECT_EQ(Unit(6)->GetLevelInt(), 1) << "not a member";

  SetUnitGemLevel(1, 1, 1.25f);
  // Command 19 sets the whole level of a member's gem and keeps the fraction: 1.25 with 2 becomes
  // 2.25, while 9 ends at 3.0 with no fraction.
  ASSERT_TRUE(DebugPlayerData(19, 1, 1, 2));
  EXPECT_EQ(GetUnitGemLevel(1, 1), 2.25f) << "the whole level with the fraction kept";
  ASSERT_TRUE(DebugPlayerData(19, 1, 1, 9));
  EXPECT_EQ(GetUnitGemLevel(1, 1), 3.0f);

  ScriptedRandom random({ScriptedRandom::WordForInt(3, 2)});
  // Command 14 makes two draws, which Drawn confirms; with the scripted word, gem 7's list-0 stock
  // ends at 5.
  ASSERT_TRUE(DebugPlayerData(14, 0, 0, 0));
  EXPECT_EQ(GetGemCount(7, 0, 0), 5);
  EXPECT_EQ(random.Drawn(), 2u) << "the amount, then the stock's random fraction";
}

TEST_F(DebugPlayerDataTest, PartyOverview) {
  // Mask 0x7 makes members 1 to 3 join. Command 8 puts two members on each line as abbreviation,
  // level, current/maximum HP and MP, so three members need two lines.
  ASSERT_TRUE(DebugPlayerData(2, 0x7, 0, 0));
  Unit(2)->SetHp(42.0f, false);
  ASSERT_TRUE(DebugPlayerData(8, 0, 0, 0));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Re 1  100/ 100   50/  50 Mi 1   42/ 100   50/  50 ",
                                                  "Ka 1  100/ 100   50/  50 "}));
  // Member 3 carries the gem of no encounters.
  GetPlayerData().SetGemCount(GEM_SOCKET(6, 0), 1, false);
  // Socketing gem 6 on member 3 appends the encounter text after the last member, on the same
  // line.
  ASSERT_TRUE(SetSocketGem(3, 2, -1, 0, GEM_SOCKET(6, 0), nullptr));
  ASSERT_TRUE(DebugPlayerData(8, 1, 0, 0));
  std::vector<std::string> lines = Messages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Ka 1  100/ 100   50/  50 no encount");

  // Mask 0x3F makes all six members join, which fills three lines, so the encounter text needs a
  // fourth line.
  ASSERT_TRUE(DebugPlayerData(2, 0x3F, 0, 0));
  ASSERT_TRUE(DebugPlayerData(8, 1, 0, 0));
  lines = Messages();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "To 1  100/ 100   50/  50 Ze 1  100/ 100   50/  50 ");
  EXPECT_EQ(lines[3], "no encount") << "six members: the encounter text stands alone";

  // With no members, command 8 shows nothing at all.
  ASSERT_TRUE(DebugPlayerData(2, 0, 0, 0));
  ASSERT_TRUE(DebugPlayerData(8, 0, 0, 0));
  EXPECT_TRUE(Messages().empty()) << "nothing to show";
}

TEST_F(DebugPlayerDataTest, ReportsFromTheTextTable) {
  // Command 12 shows a recovery line for a member; member 6 is not one after SetUp, so it gets
  // none.
  ASSERT_TRUE(DebugPlayerData(12, 2, 0, 0));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Mio recovered."}));
  ASSERT_TRUE(DebugPlayerData(12, 6, 0, 0));
  EXPECT_TRUE(Messages().empty());

  // Magic 19 from Ren on Mio.
  ASSERT_TRUE(DebugPlayerData(11, 1, 2, 0));
  EXPECT_TRUE(Messages().empty()) << "the magic failed: no gem";
  // Once a list-1 copy of gem 1 is socketed on Ren, the same command heals Mio above 10 HP and
  // shows one line.
  GetPlayerData().SetGemCount(GEM_SOCKET(1, 1), 1, false);
  ASSERT_TRUE(SetSocketGem(1, 2, -1, 0, GEM_SOCKET(1, 1), nullptr));
  Unit(2)->SetHp(10.0f, false);
  ASSERT_TRUE(DebugPlayerData(11, 1, 2, 0));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Ren healed Mio."}));
  EXPECT_GT(Unit(2)->GetHp().current, 10.0f);

  // Gem stock overview: gems 1, 5 and a gem without a record.
  GetPlayerData().SetGemCount(GEM_SOCKET(5, 0), 12, false);
  // Arguments 1, 3 and 5 name gems: gem 3 has no record and is left out, while 1 and 5 each show
  // two figures, 0/0 and 12/12.
  ASSERT_TRUE(DebugPlayerData(13, 1, 3, 5));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Fi     0/  0  Ga    12/ 12  "}));
  ASSERT_TRUE(DebugPlayerData(13, 3, 4, 0));
  EXPECT_EQ(Messages(), (std::vector<std::string>{""})) << "shown also when empty";

  // Gem level overview: gems 1, 2, 5, 6, 7, 8 have records.
  SetUnitGemLevel(1, 5, 2.0f);
  // Command 20 shows member 1's level for each gem with a record: 2 for gem 5, set just above, and
  // 1 for the rest. A non-member shows nothing.
  ASSERT_TRUE(DebugPlayerData(20, 1, 0, 0));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"  Fi 1   Bo 1   Ga 2   Gb 1   Gc 1   Nx 1 "}));
  ASSERT_TRUE(DebugPlayerData(20, 6, 0, 0));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DebugPlayerDataTest, SocketingAndSocketQueries) {
  // Command 15 writes a member mask: 0x1F is bits 0 to 4, members 1 to 5. Command 16 then answers
  // 1 or 0 for a single member.
  ASSERT_TRUE(DebugPlayerData(15, 0, 0, 0));
  EXPECT_EQ(Var9(), 0x1Fu) << "every member wears a ring with a socket";
  ASSERT_TRUE(DebugPlayerData(16, 1, 0, 0));
  EXPECT_EQ(Var9(), 1u);
  ASSERT_TRUE(DebugPlayerData(16, 3, 0, 0));
  EXPECT_EQ(Var9(), 0u) << "a dagger has no socket";

  // Ren's sword: three sockets.
  GetPlayerData().SetGemCount(GEM_SOCKET(5, 0), 3, false);
  // Command 17 sockets the gem named by the third argument into the member's sword; a second
  // attempt reports that the gem is already there.
  ASSERT_TRUE(DebugPlayerData(17, 1, 0, 5));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Ga was socketed."}));
  ASSERT_TRUE(DebugPlayerData(17, 1, 0, 5));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Ga is socketed already."}));
  ASSERT_TRUE(DebugPlayerData(17, 1, 0, 3));
  EXPECT_TRUE(Messages().empty()) << "gem 3 has no record";
  ASSERT_TRUE(DebugPlayerData(17, 3, 0, 5));
  EXPECT_TRUE(Messages().empty()) << "no socket";

  GetPlayerData().SetGemCount(GEM_SOCKET(6, 1), 1, false);
  GetPlayerData().SetGemCount(GEM_SOCKET(7, 0), 1, false);
  // Filling sockets 1 and 2 with gems 6 and 7 leaves no empty socket, so the next socketing must
  // replace one.
  ASSERT_TRUE(SetSocketGem(1, 0, -1, 1, GEM_SOCKET(6, 1), nullptr));
  ASSERT_TRUE(SetSocketGem(1, 0, -1, 2, GEM_SOCKET(7, 0), nullptr));
  // Every socket holds another gem: a random one (index 1, the long-named gem) is replaced.
  GetPlayerData().SetGemCount(GEM_SOCKET(1, 0), 1, false);
  ScriptedRandom random({ScriptedRandom::WordForInt(3, 1)});
  ASSERT_TRUE(DebugPlayerData(17, 1, 0, 1));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Gb Gem replaced by Fi."}));
  EXPECT_EQ(GetSocketInfo(1, 0, -1, 1), GEM_SOCKET(1, 0));
  // The replaced gem 6 from list 1 is returned to its stock, which goes from 0 back to 1.
  EXPECT_EQ(GetGemCount(6, 1, 0), 1) << "the replaced gem went back to its stock";

  // Without a copy in stock nothing happens.
  ScriptedRandom again({0});
  // With no copy of gem 2 in stock the command shows nothing; the scripted zero only supplies a
  // word if a draw is made.
  ASSERT_TRUE(DebugPlayerData(17, 1, 0, 2));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DebugPlayerDataTest, SecondPlayThrough) {
  GetPlayerData().SetItemCount(400, 5, false);
  RaiseUnitLevel(1, 10);
  // Command 21 resets the item stocks to zero but keeps the level of 10 that was raised just
  // before.
  ASSERT_TRUE(DebugPlayerData(21, 0, 0, 0));
  EXPECT_EQ(GetItemCount(400, 0), 0) << "stocks reset";
  EXPECT_EQ(Unit(1)->GetLevelInt(), 10) << "levels kept";
}
