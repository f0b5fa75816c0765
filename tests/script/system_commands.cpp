// The system sub-commands of group 0 through the dispatcher: their answers, arguments and
// defaults in one table, and the restart from the start script inside a running script.
#include "script/system_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/title_flags.h"
#include "script/title_layout.h"
#include "sprite/menu_window.h"
#include "support/demo_tables.h"
#include "support/native_call.h"
#include "support/story_fixture.h"

using storytest::Sjis;
using storytest::StoryEnv;

namespace {

using native_call::Args;
using native_call::I;
// Script text operands hold Shift-JIS bytes, so the UTF-8 literal is converted with Sjis before it
// becomes a text operand.
CScriptOperand T(const std::string& utf8) { return CScriptOperand::Text(Sjis(utf8).c_str()); }

// Runs the arguments as group 0 of the native calls and returns the call's answer, which each case
// compares with its own `answer` field.
bool Call(Args args) { return native_call::Exec(0, std::move(args)); }

// One row of the table: a name for the trace, the arguments, the expected answer, and optional
// hooks run just before and just after the call.
struct Case {
  const char* name;
  Args args;
  bool answer;
  std::function<void(StoryEnv&)> before;
  std::function<void()> check;
};

class SystemCommands : public ::testing::Test {
 protected:
  // The thirteenth value of the ".global" line, 4, is the initial value of global 12, which
  // sub-command 4 restores. The trivial "story" script gives the dispatcher a running script to
  // work in.
  void SetUp() override {
    env_ = std::make_unique<StoryEnv>();
    ASSERT_TRUE(BuildDemoTables(env_->Root()));
    env_->Folder().Write("global", ".global 0 0 0 0 0 0 0 0 0 0 0 0 4\n.globals 20\n");
    ASSERT_TRUE(LoadGlobal(env_->Folder().Path("global").c_str()));
    InitGameData(1);
    ASSERT_TRUE(env_->Start("story", ".label top\n  end\n"));
  }
  // Menu windows opened by sub-command 54 outlive a case, so they are destroyed here along with
  // the player data before the environment goes.
  void TearDown() override {
    MenuWindow_DestroyAll();
    ClearPlayerData();
    env_.reset();
  }
  std::unique_ptr<StoryEnv> env_;
};

TEST_F(SystemCommands, EverySubCommandWithItsArgumentsAndDefaults) {
  // Each case that needs the extra pack gets a hook writing "game04.dat" of that many bytes.
  // Sub-command 5 sets global 9 to 1 only from five bytes on: 4 bytes give 0, 5 give 1.
  auto pack = [](size_t bytes) {
    return [bytes](StoryEnv& env) { env.WriteFile("game04.dat", std::vector<uint8_t>(bytes, 1)); };
  };
  const std::vector<Case> cases = {
      {"0 yields", {I(0)}, false, nullptr, nullptr},
      {"1 yields", {I(1)}, false, nullptr, nullptr},
      {"2 is not defined", {I(2)}, true, nullptr, nullptr},
      {"6 is not defined", {I(6)}, true, nullptr, nullptr},
      {"the number is read as 16 bits", {I(0x10000)}, false, nullptr, nullptr},
      {"4 without a flag renews the party",
       {I(4)},
       true,
       [](StoryEnv&) {
         SetVar(12, 99);
         GetPlayerData().SetMoney(777, false);
       },
       [] {
         // Without a flag, 4 reloads the globals, so the 99 written before becomes 4 again, and
         // the party is renewed, so the money is no longer 777.
         EXPECT_EQ(GetVar(12), 4u) << "the global's initial value";
         EXPECT_NE(GetPlayerData().GetMoney(), 777);
       }},
      {"4 with 0 keeps the party",
       {I(4), I(0)},
       true,
       [](StoryEnv&) {
         SetVar(12, 99);
         GetPlayerData().SetMoney(777, false);
       },
       [] {
         EXPECT_EQ(GetVar(12), 4u);
         EXPECT_EQ(GetPlayerData().GetMoney(), 777);
       }},
      {"5 without the pack", {I(5)}, true, [](StoryEnv&) { SetVar(9, 7); }, [] { EXPECT_EQ(GetVar(9), 0u); }},
      {"5 with a pack of 4 bytes", {I(5)}, true, pack(4), [] { EXPECT_EQ(GetVar(9), 0u); }},
      {"5 with a pack of 5 bytes", {I(5)}, true, pack(5), [] { EXPECT_EQ(GetVar(9), 1u); }},
      {"8 switch 0", {I(8), I(0), I(1)}, true, nullptr, [] { EXPECT_EQ(MenuLoadEnabled, 1u); }},
      {"8 switch 1", {I(8), I(1), I(1)}, true, nullptr, [] { EXPECT_EQ(MenuSaveEnabled, 1u); }},
      {"8 switch 2", {I(8), I(2), I(5)}, true, nullptr, [] { EXPECT_EQ(MenuTitleEnabled, 1u); }},
      {"8 switch 3", {I(8), I(3), I(1)}, true, nullptr, [] { EXPECT_EQ(AutoMode, 1u); }},
      {"8 switch 4", {I(8), I(4), I(1)}, true, nullptr, [] { EXPECT_EQ(SkipDisabled, 1u); }},
      {"8 switch 3 off", {I(8), I(3), I(0)}, true, [](StoryEnv&) { AutoMode = 1; }, [] { EXPECT_EQ(AutoMode, 0u); }},
      {"8 switch 5 changes nothing",
       {I(8), I(5), I(1)},
       true,
       nullptr,
       [] {
         // The five switches are zeroed before the call, so a sum of 0 shows that switch 5 set
         // none of them.
         EXPECT_EQ(MenuLoadEnabled + MenuSaveEnabled + MenuTitleEnabled + AutoMode + SkipDisabled, 0u);
       }},
      {"54 modal by default",
       {I(54), T("お知らせ")},
       false,
       nullptr,
       [] {
         MenuWindow* w = MenuWindow_GetFocus();
         ASSERT_NE(w, nullptr);
         // The glide bit is masked out so only the modal flag is compared: 0x80 when modal, 2 when
         // not.
         EXPECT_EQ(w->m_Flags & ~(DWORD)MENUWINDOW_GLIDE, 0x80u);
         EXPECT_EQ(w->m_Y, 300);
         EXPECT_EQ(w->m_ItemHeight, 24);
         ASSERT_EQ(w->GetItemCount(), 1);
         EXPECT_EQ(std::string(w->GetItem(0)->text), Sjis("お知らせ"));
         // Choosing the line closes it.
         EXPECT_EQ(w->m_Callback(w, MENUWINDOW_EV_DECIDE, 0, w->m_UserData), 1);
         EXPECT_FALSE(MenuWindow_IsAlive(w));
       }},
      {"54 not modal",
       {I(54), T("x"), I(0)},
       false,
       nullptr,
       [] {
         MenuWindow* w = MenuWindow_GetFocus();
         ASSERT_NE(w, nullptr);
         EXPECT_EQ(w->m_Flags & ~(DWORD)MENUWINDOW_GLIDE, 2u);
       }},
  };
  // Before each case the switches are zeroed, windows destroyed and the pack file removed, so no
  // case sees what an earlier one left. "8 switch 3 off" then sets AutoMode in its hook, after
  // this reset.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuLoadEnabled = MenuSaveEnabled = MenuTitleEnabled = AutoMode = SkipDisabled = 0;
    MenuWindow_DestroyAll();
    std::remove((env_->Root() + "/game04.dat").c_str());
    if (c.before) c.before(*env_);
    EXPECT_EQ(Call(c.args), c.answer);
    if (c.check) c.check();
  }
}

TEST_F(SystemCommands, RestartRunsTheStartScriptAndNothingMoreOfTheOldOne) {
  env_->Folder().Write("start", R"(
.label top
  end
.label restart
  push int 1
  push g:14
  op =
  pop
  msg "again"
  cmd 2 0
  pop
  end
)");
  ASSERT_TRUE(env_->Start("story2", R"(
.label top
  push int 53
  cmd 0 1
  pop
  push int 1
  push g:15
  op =
  pop
  end
)"));
  // Global 13 is set so that the reset done by sub-command 53 shows as a return to 0.
  SetVar(13, 5);
  // Three frames let 53 run, the start script begin at "restart" and its page reach the click
  // wait.
  env_->Frames(3);
  EXPECT_EQ(GetVar(14), 1u) << "the start script ran from \"restart\"";
  EXPECT_EQ(GetVar(15), 0u) << "the old script did not go on";
  EXPECT_EQ(GetVar(13), 0u) << "the game was reset";
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ModeStack, std::deque<int32_t>({9}));
  EXPECT_EQ(GetScriptDepth(), 1u);
  EXPECT_EQ(ClickWait, 1u);
}

TEST_F(SystemCommands, SceneMarkTakesTheFileNameOfAShiftJisPathWhoseTrailByteIsABackslash) {
  // "ソ" is 0x83 0x5C in Shift-JIS: read byte by byte, its second byte would end a folder.
  const std::string name = Sjis("ソ");
  // Guards the premise: if the conversion gave other bytes, the test would not cover a 0x5C trail
  // byte.
  ASSERT_EQ(name, std::string("\x83\x5C"));
  g_TitleFlags.Clear();
  // Gallery 1 x 1 and recall 1 x 1, each with state 1.
  env_->WriteFile("save/save99.dat", {1, 1, 1, 1, 1, 1});  // one gallery entry, one recall entry
  std::vector<uint8_t> names;
  TitleNames_Append("cg", &names);
  TitleNames_Append(name, &names);
  env_->WriteFile("data/tiName.dat", names);
  ASSERT_TRUE(Title_LoadData());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(scrasm::Assemble(".label top\n  push int 7\n  cmd 0 1\n  pop\n  end\n", &bytes, &error)) << error;
  // The script file on disk has a UTF-8 name, while ExecScript below gets the Shift-JIS path.
  env_->WriteFile("script/ソ.scr", bytes);  // the file system's name is UTF-8
  ASSERT_TRUE(ExecScript(env_->Folder().Path(name.c_str()).c_str(), "top", 1));
  env_->Frames(2);
  // 0x12 is bit 4 for scene 0 plus 0x02 for seen, the same value a single scene gets in the title
  // flag tests.
  EXPECT_EQ(g_TitleFlags.GetFlag(1), 0x12) << "scene 0 of the recall entry played, and seen";
  EXPECT_EQ(g_TitleFlags.GetFlag(0), 1) << "the gallery entry untouched";
  // Clears the flags so no later test starts with them.
  g_TitleFlags.Clear();
}

}  // namespace
