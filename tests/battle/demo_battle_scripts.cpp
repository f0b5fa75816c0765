// The demo game's battle scripts, assembled by their part of the demo build with the
// project's tools: "BtlScript" holds the labels the battle starts itself ("used_magic" after a
// paid magic with an event value, "formation" from a battle menu), and a posted event runs it
// with its value in variable 9.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battle/battle_main.h"
#include "engine/file.h"
#include "script/script_file.h"
#include "script/script_machine.h"
#include "support/battle_body_fixture.h"

using namespace battletest;

namespace {

class DemoBattleScriptsTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    const char* tools = std::getenv("KARVO_TOOLS");
    ASSERT_NE(tools, nullptr) << "KARVO_TOOLS names the tools folder";
    const std::string command = std::string("mkdir -p '") + folder_->Root() + "/script' && TOOLS='" + tools +
                                "' SRC='" + KARVO_SOURCE_DIR + "/tools/demo' OUT='" + folder_->Root() +
                                "' bash -c 'set -euo pipefail; source \"$SRC/parts/20-scripts.sh\"'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(DemoBattleScriptsTest, TheBattleScriptHasTheLabelsTheBattleStarts) {
  for (const char* label : {"used_magic", "formation"}) {
    CScriptFile file;
    EXPECT_NE(SCRIPT_NO_POSITION, file.JumpFile(MakePath(PATH_SCRIPT, "BtlScript"), label)) << label;
  }
  CScriptFile file;
  EXPECT_EQ(SCRIPT_NO_POSITION, file.JumpFile(MakePath(PATH_SCRIPT, "BtlScript"), "no_such_label"));
}

TEST_F(DemoBattleScriptsTest, APostedEventRunsItWithItsValue) {
  SetVar(9, 0);
  battle_->PostScriptEvent("BtlScript", "used_magic", 7);
  EXPECT_TRUE(battle_->Frame(1.0 / 60.0));
  EXPECT_EQ(7u, GetVar(9));
  EXPECT_TRUE(battle_->GetScriptEvents().empty());
}

}  // namespace
