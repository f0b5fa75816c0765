// End to end on the demo data: a script assembled with the script tools and run by the script
// machine reaches the party through a test dispatcher: it uses an item, casts a magic and
// prints the party overview, whose lines arrive through the message text hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/debug_player_data.h"
#include "rules/party_functions.h"
#include "rules/party_script_hooks.h"
#include "rules/player_unit.h"
#include "rules/use_item.h"
#include "script/script_machine.h"
#include "support/scr_fixture.h"
#include "support/scripted_random.h"

namespace {

// Test command numbers of group 0 (the story mode's real numbers belong to its dispatcher).
constexpr int32_t kUseItem = 1;
constexpr int32_t kUseMagic = 2;
constexpr int32_t kDebugParty = 0x12f;

std::vector<std::string> g_lines;

// Copies each text into g_lines and returns true so the caller treats it as shown. The script's
// "failed" message and the party overview lines both arrive here, so a failed use would change the
// line count checked below.
bool Show(const char* text) {
  g_lines.push_back(text);
  return true;
}

// Returns INT32_MIN for a missing argument instead of reading past args.count. The script's last
// command passes only three values, so the debug call gets INT32_MIN for its last two parameters.
int32_t Arg(const SCRIPT_ARGS& args, uint32_t i) { return args.count > i ? args[i].GetInt() : INT32_MIN; }

// The dispatcher: group 0, argument 0 the sub-command; the answer goes to variable 9.
bool Dispatch(uint32_t group, const SCRIPT_ARGS& args, float) {
  // Other groups and commands without arguments are acknowledged without writing variable 9, so
  // the script would read the previous answer.
  if (group != 0 || args.count == 0) return true;
  bool ok = false;
  switch (Arg(args, 0)) {
    case kUseItem: ok = UseItem(Arg(args, 1), Arg(args, 2)); break;
    case kUseMagic: ok = UsePlayerMagic(Arg(args, 1), Arg(args, 2), Arg(args, 3)); break;
    case kDebugParty: ok = DebugPlayerData(Arg(args, 1), Arg(args, 2), Arg(args, 3), Arg(args, 4)); break;
    default: break;
  }
  // Every group-0 command writes its answer here, and unknown sub-commands write 0. The script
  // reads g:9 after each cmd and jumps to "failed" unless it is 1.
  SetVar(9, ok ? 1u : 0u);
  // The dispatcher itself always reports success; a rule failure travels only through variable 9.
  return true;
}

}  // namespace

TEST(PartyScript, AScriptUsesAnItemAndAMagicAndPrintsTheParty) {
  ScrFolder dir;
  std::filesystem::create_directories(dir.Root() + "/data");
  // A non-empty KARVO_TOOLS names the tool folder; otherwise the tools of the build tree are used.
  const char* tools = std::getenv("KARVO_TOOLS");
  const std::string tool = std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/tables";
  // The paths are quoted so the shell keeps them whole, and the tool's output is discarded. The
  // tables land in the temporary folder's data directory created above.
  const std::string build = "\"" + tool + "\" build-dir \"" KARVO_SOURCE_DIR "/tools/demo/tables\" \"" + dir.Root() +
                            "/data\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;

  // The script machine sends cmd to Dispatch and msg to Show. The party functions get SetVar and
  // the same Show, so the overview lines and script messages collect in one list.
  SCRIPT_HOOKS hooks;
  hooks.ExecFunction = Dispatch;
  hooks.ShowMessageText = Show;
  SetScriptHooks(&hooks);
  PARTY_SCRIPT_HOOKS party;
  party.SetVar = SetVar;
  party.ShowMessageText = Show;
  SetPartyScriptHooks(&party);

  ScriptedRandom random({}, 0);  // every spread -2
  ASSERT_TRUE(InitializePlayerData());
  PlayerData& data = GetPlayerData();
  // Two potions (item 400), so one remains after the script's use (checked below).
  data.SetItemCount(400, 2, false);
  data.SetGemCount(GEM_SOCKET(2, 1), 1, false);
  // One copy of gem socket (2, 1) is stocked and put into unit 1's slot 0, first fixed socket,
  // before the script casts from unit 1.
  ASSERT_TRUE(SetSocketGem(1, 0, SOCKET_GROUP_FIXED, 0, GEM_SOCKET(2, 1), nullptr));
  // Units 2 and 3 start below full HP so the heals show: with every spread at -2, a 60 HP heal
  // gives 40 + 58 = 98 and 30 + 58 = 88.
  data.GetUnit(2)->SetHp(40.0f, false);
  data.GetUnit(3)->SetHp(30.0f, false);

  // Each block pushes its arguments and then runs "cmd 0 n" with n values. Sub-command 1 calls
  // UseItem(400, 2). Sub-command 2 calls UsePlayerMagic(1, 201, 3). 303 equals kDebugParty (0x12f)
  // and calls DebugPlayerData(8, 1, ...). pop drops the command result.
  const std::string path = dir.Write("party",
                                     "; potion 400 on Mio, Heal 201 from Ren on Kai, then the overview\n"
                                     "  push int 1\n  push int 400\n  push int 2\n  cmd 0 3\n  pop\n"
                                     "  push g:9\n  push int 1\n  op ==\n  jf failed\n"
                                     "  push int 2\n  push int 1\n  push int 201\n  push int 3\n  cmd 0 4\n  pop\n"
                                     "  push g:9\n  push int 1\n  op ==\n  jf failed\n"
                                     "  push int 303\n  push int 8\n  push int 1\n  cmd 0 3\n  pop\n"
                                     "  end\n"
                                     "failed:\n  msg \"failed\"\n  end\n");
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  // The checks below expect every command of the script to have run by the time RunScript returns.
  RunScript(0.0f);

  UNIT_INFO ren, mio, kai;
  ASSERT_TRUE(GetUnitInfo(1, &ren) && GetUnitInfo(2, &mio) && GetUnitInfo(3, &kai));
  EXPECT_EQ(mio.vitals[0], 98.0f) << "potion: 60 - 2";
  EXPECT_EQ(kai.vitals[0], 88.0f) << "heal: 60 - 2";
  EXPECT_EQ(ren.vitals[1], ren.maxVitals[1] - 5.0f) << "Heal costs 5 MP";
  EXPECT_EQ(GetItemCount(400, 0), 1);

  // Three lines are expected: six members at two a line.
  ASSERT_EQ(g_lines.size(), 3u) << "six members, two a line, normal encounters add nothing";
  char first[256];
  // The expected first line is rebuilt from the units' own values with the overview's field
  // widths.
  std::snprintf(first, sizeof first, "Re%2d %4d/%4d %4d/%4d Mi%2d %4d/%4d %4d/%4d ", ren.level, (int)ren.vitals[0],
                (int)ren.maxVitals[0], (int)ren.vitals[1], (int)ren.maxVitals[1], mio.level, (int)mio.vitals[0],
                (int)mio.maxVitals[0], (int)mio.vitals[1], (int)mio.maxVitals[1]);
  EXPECT_EQ(g_lines[0], first);
  EXPECT_EQ(g_lines[1].substr(0, 2), "Ka");
  // Kai's HP of 88 in a four-wide field reads "  88/".
  EXPECT_NE(g_lines[1].find("  88/"), std::string::npos) << g_lines[1];
  // The debug command, the last to run, also answered 1.
  EXPECT_EQ(GetVar(9), 1u);

  // The party hooks are removed and the party is cleared so later tests see no leftover state.
  SetPartyScriptHooks(nullptr);
  ClearPlayerData();
}
