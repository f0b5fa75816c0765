// The screen, battle-underlay and party sub-commands of group 0 through the dispatcher, with
// the demo's party: what each answers, what it leaves in variable 9 (0, without a call, when a
// required argument is missing), its defaults, and sub-commands without an entry going on
// silently.
#include "script/screen_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/equipment.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"
#include "sprite/menu_window.h"
#include "support/demo_tables.h"
#include "support/native_call.h"
#include "support/story_fixture.h"

using storytest::StoryEnv;

namespace {

using native_call::Args;
using native_call::I;

// Runs group 0 with the given arguments through native_call::Exec and returns the dispatcher's
// answer.
bool Call(Args args) { return native_call::Exec(0, std::move(args)); }

// Written to variable 9 before each case, so a command that leaves the variable alone can be told
// apart from one that writes 0.
constexpr uint32_t kUntouched = 77;

// before runs after the party is reset and the sentinel is set, and check runs after the call.
// Either may be null.
struct Case {
  const char* name;
  Args args;
  bool answer;
  int64_t result;  // variable 9 afterwards; -1: left as it was (77)
  std::function<void()> before;
  std::function<void()> check;
};

class ScreenCommands : public ::testing::Test {
 protected:
  // The demo tables, a global file declaring 20 globals and a story whose script only ends are all
  // in place before any command runs.
  void SetUp() override {
    env_ = std::make_unique<StoryEnv>();
    ASSERT_TRUE(BuildDemoTables(env_->Root()));
    env_->Folder().Write("global", ".globals 20\n");
    ASSERT_TRUE(LoadGlobal(env_->Folder().Path("global").c_str()));
    ASSERT_TRUE(env_->Start("story", ".label top\n  end\n"));
  }
  // Screens and windows are torn down, and the player data is cleared, before the environment
  // goes.
  void TearDown() override {
    MenuWindow_DestroyAll();
    Status_End();
    ClearPlayerData();
    env_.reset();
  }
  // Each case starts from a fresh party and the sentinel in variable 9, so cases do not depend on
  // one another.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      InitializePlayerData();
      SetVar(9, kUntouched);
      if (c.before) c.before();
      // Drains earlier log lines, such as those from before(), so that the later check sees only
      // what this call wrote.
      env_->Log();
      EXPECT_EQ(Call(c.args), c.answer);
      // A negative result means the variable must still hold 77.
      EXPECT_EQ(GetVar(9), c.result < 0 ? kUntouched : (uint32_t)c.result);
      if (c.check) c.check();
      // The party's debug commands report what they did, and a screen that cannot start may
      // say why; the other commands write nothing.
      const int32_t sub = c.args[0].GetInt();
      if (sub != 303 && (sub < 200 || sub > 202)) {
        const std::vector<std::string> log = env_->Log();
        EXPECT_TRUE(log.empty()) << "no log line: " << (log.empty() ? "" : log[0]);
      }
    }
  }
  std::unique_ptr<StoryEnv> env_;
};

// The vitals' first value is read as hit points, truncated to an integer.
int32_t Hp(int32_t id) {
  float v[2] = {};
  GetUnitVitals(id, v);
  return (int32_t)v[0];
}

// Sets hit points to 10, so a later value of exactly 10 means the unit was not restored and a
// value above 10 means it was.
void Wound(int32_t id) {
  const float v[2] = {10.0f, 5.0f};
  SetUnitVitals(id, v);
}

TEST_F(ScreenCommands, PartyCommandsLeaveTheirResultInVariableNine) {
  const std::vector<Case> cases = {
      {"310 a member", {I(310), I(1)}, true, 1, nullptr, nullptr},
      {"310 a unit outside the party", {I(310), I(2)}, true, 0, [] { SetPartyMember(2, 0); }, nullptr},
      {"310 without a unit", {I(310)}, true, 0, nullptr, nullptr},
      {"311 leaving the party", {I(311), I(2), I(0)}, true, 1, nullptr, [] { EXPECT_FALSE(IsPartyMember(2)); }},
      {"311 without a change", {I(311), I(2), I(1)}, true, 0, nullptr, nullptr},
      {"311 without its flag calls nothing",
       {I(311), I(2)},
       true,
       0,
       nullptr,
       [] { EXPECT_TRUE(IsPartyMember(2)); }},
      {"312 counts a gem set in a weapon",
       {I(312), I(3), I(0)},
       true,
       1,
       [] {
         // One gem is added to the stock and then set into unit 1's socket, so the count by 312 is
         // 1.
         AddGemCount(3, 0, 1);
         SetSocketGem(1, 0, SOCKET_GROUP_ALL, 0, GEM_SOCKET(3, 0), nullptr);
       },
       nullptr},
      {"312 without a gem", {I(312), I(3), I(0)}, true, 0, nullptr, nullptr},
      {"312 without its list", {I(312), I(3)}, true, 0, [] { AddGemCount(3, 0, 1); }, nullptr},
      {"313 leaves the set gem out by default",
       {I(313), I(3), I(0)},
       true,
       2,
       [] {
         // Three gems are added and one is set. The answer is 2 by default and 3 with the flag, a
         // difference of exactly the one set gem.
         AddGemCount(3, 0, 3);
         SetSocketGem(1, 0, SOCKET_GROUP_ALL, 0, GEM_SOCKET(3, 0), nullptr);
       },
       nullptr},
      {"313 with the set gem",
       {I(313), I(3), I(0), I(1)},
       true,
       3,
       [] {
         AddGemCount(3, 0, 3);
         SetSocketGem(1, 0, SOCKET_GROUP_ALL, 0, GEM_SOCKET(3, 0), nullptr);
       },
       nullptr},
      {"314 sets a stock", {I(314), I(1), I(1), I(5)}, true, 1, nullptr, [] { EXPECT_EQ(GetGemCount(1, 1, 0), 5); }},
      {"314 without its count calls nothing",
       {I(314), I(1), I(1)},
       true,
       0,
       [] { SetGemCount(1, 1, 2, 0); },
       [] { EXPECT_EQ(GetGemCount(1, 1, 0), 2); }},
      {"315 adds one by default", {I(315), I(2), I(0)}, true, 1, nullptr, [] { EXPECT_EQ(GetGemCount(2, 0, 0), 1); }},
      {"315 adds the amount", {I(315), I(2), I(0), I(3)}, true, 1, nullptr,
       [] { EXPECT_EQ(GetGemCount(2, 0, 0), 3); }},
      {"315 without its list", {I(315), I(2)}, true, 0, nullptr, [] { EXPECT_EQ(GetGemCount(2, 0, 0), 0); }},
      {"316 counts an article that is worn", {I(316), I(501)}, true, 1, nullptr, nullptr},
      {"316 without the article", {I(316), I(507)}, true, 0, nullptr, nullptr},
      {"316 without an article", {I(316)}, true, 0, nullptr, nullptr},
      {"317 leaves worn articles out by default", {I(317), I(501)}, true, 0, nullptr, nullptr},
      {"317 with worn articles", {I(317), I(501), I(1)}, true, 1, nullptr, nullptr},
      {"318 sets a stock", {I(318), I(507), I(2)}, true, 1, nullptr, [] { EXPECT_EQ(GetItemCount(507, 0), 2); }},
      {"318 with worn articles", {I(318), I(501), I(3), I(1)}, true, 1, nullptr,
       [] { EXPECT_EQ(GetItemCount(501, 0), 2); }},
      {"318 without its count", {I(318), I(507)}, true, 0, nullptr, [] { EXPECT_EQ(GetItemCount(507, 0), 0); }},
      {"319 adds one by default", {I(319), I(400)}, true, 1, nullptr, [] { EXPECT_EQ(GetItemCount(400, 0), 1); }},
      {"319 adds the amount", {I(319), I(400), I(4)}, true, 1, nullptr, [] { EXPECT_EQ(GetItemCount(400, 0), 4); }},
      {"319 without an item", {I(319)}, true, 0, nullptr, nullptr},
      {"320 restores every member",
       {I(320)},
       true,
       1,
       [] {
         Wound(1);
         Wound(5);
       },
       [] {
         EXPECT_GT(Hp(1), 10);
         EXPECT_GT(Hp(5), 10);
       }},
      {"320 restores one member",
       {I(320), I(5)},
       true,
       1,
       [] {
         // Both units are wounded, but only unit 5 is named, so unit 1 must still read 10.
         Wound(1);
         Wound(5);
       },
       [] {
         EXPECT_EQ(Hp(1), 10);
         EXPECT_GT(Hp(5), 10);
       }},
      {"321 the second play-through", {I(321)}, true, 1, [] { SetItemCount(400, 5, 0); },
       [] { EXPECT_EQ(GetItemCount(400, 0), 0) << "the stocks start anew"; }},
      {"303 leaves variable nine alone",
       {I(303), I(2), I(5)},
       true,
       -1,
       nullptr,
       [] {
         // Of units 1 to 6, only 1 and 3 remain in the party after 303 with arguments 2 and 5.
         for (int32_t id = 1; id <= 6; ++id) EXPECT_EQ(IsPartyMember(id), id == 1 || id == 3) << id;
       }},
      {"303 without a command does nothing",
       {I(303)},
       true,
       -1,
       nullptr,
       [] {
         // Without a command argument, all six units stay members.
         for (int32_t id = 1; id <= 6; ++id) EXPECT_TRUE(IsPartyMember(id)) << id;
       }},
  };
  Run(cases);
}

TEST_F(ScreenCommands, ScreensUnderlayAndSubCommandsWithoutAnEntry) {
  const std::vector<Case> cases = {
      {"398 on", {I(398), I(1)}, true, -1, [] { DrawBattleUnderScript = 0; },
       [] { EXPECT_EQ(DrawBattleUnderScript, 1u); }},
      {"398 off", {I(398), I(0)}, true, -1, [] { DrawBattleUnderScript = 1; },
       [] { EXPECT_EQ(DrawBattleUnderScript, 0u); }},
      // Without the screens' pictures (and a device for the member menu's font) each start
      // fails, and the script waits one frame all the same. The message window is
      // closed first.
      {"200 the status screen",
       {I(200)},
       false,
       -1,
       [] {
         // Both flags are set opposite to what the call should leave, so the check sees that the
         // call itself changed them.
         ReleaseBaseOnLeave = 0;
         MsgWindowVisible = 1;
       },
       [] {
         // Even when the start fails, 200 sets ReleaseBaseOnLeave, closes the message window and
         // leaves GameMode at 1.
         EXPECT_EQ(ReleaseBaseOnLeave, 1u);
         EXPECT_EQ(MsgWindowVisible, 0u);
         EXPECT_EQ(GameMode, 1);
       }},
      {"201 the member menu keeps the BASE setting",
       {I(201)},
       false,
       -1,
       [] {
         ReleaseBaseOnLeave = 0;
         MsgWindowVisible = 1;
       },
       [] {
         // Unlike 200 and 202, the member menu leaves ReleaseBaseOnLeave at 0.
         EXPECT_EQ(ReleaseBaseOnLeave, 0u);
         EXPECT_EQ(MsgWindowVisible, 0u);
       }},
      {"202 the formation screen",
       {I(202)},
       false,
       -1,
       [] { ReleaseBaseOnLeave = 0; },
       [] {
         EXPECT_EQ(ReleaseBaseOnLeave, 1u);
         EXPECT_EQ(GameMode, 1);
       }},
      {"250 has no entry", {I(250), I(1)}, true, -1, nullptr, nullptr},
      {"309 has no entry", {I(309)}, true, -1, nullptr, nullptr},
      {"399 has no entry", {I(399)}, true, -1, nullptr, nullptr},
      {"1000 has no entry", {I(1000)}, true, -1, nullptr, nullptr},
  };
  // Set before the cases so that the checks after a failed screen start can see that the mode
  // stayed at 1.
  GameMode = 1;
  Run(cases);
}

}  // namespace
