// Save games in the real program, driven through automation from its title screen: after Start
// the save point writes the automatic slot, File > Save 1 writes slot 1 and reports it, File >
// Load 1 resumes the game at the saved label; in a second run variables 0 to 8 come from the
// automatic slot and a hostile slot chosen from the title's load menu is refused with the
// warning while the title stays; in a third, slot 1 chosen there resumes the saved game. On a
// fresh start the title's load menu and the menu bar's File pop-up open on the first click and
// load the slot chosen in them with the pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/demo_tables.h"
#include "support/program_sandbox.h"
#include "support/title_fixture.h"
#include "tools/scrasm/scrasm.h"

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

const char* const kStory = R"(
.label story
  push text "sys0"
  push g:0
  cmd 16 2
  pop
  push int 7
  push g:0
  op =
  pop
  push text "はじまり"
  push text "resume"
  cmd 24 2
  pop
.label resume
  msg "一ページ目。"
  cmd 2 0
  pop
  msg "二ページ目。"
  cmd 2 0
  pop
  end
)";

std::string Assemble(const char* source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(scrasm::Assemble(source, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

size_t After(const std::string& text, const std::string& what, size_t from) {
  return from == std::string::npos ? std::string::npos : text.find(what, from);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The title, the two-page story and the demo's tables in the sandbox's game folder.
void WriteGame(Sandbox& box) {
  title_fixture::WriteTitle(box);
  box.WriteGameFile("script/start.scr", Assemble((".globals 32\n" + title_fixture::TitleScript() + kStory).c_str()));
  box.WriteGameFile("script/global.scr", Assemble(".globals 32\n"));
  ASSERT_TRUE(BuildDemoTables((box.root() / "game").string()));
}

TEST(SaveProgram, SaveAndLoadFromTheFileMenuAndTheTitleAndAHostileSlotRefused) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ASSERT_NO_FATAL_FAILURE(WriteGame(box));

  const std::string start = "dialog 109 3; dialog 210 1001=0 1; ";
  ProgramRun r = box.RunScript(start + title_fixture::PressStart(4) +
                               "msgbox default; "       // the report of the save
                               "at 30 command 40251; "  // File > Save 1
                               "at 50 click; "          // page two
                               "at 70 command 40201; "  // File > Load 1: page one again
                               "at 90 click; at 110 click; timeout 120");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  size_t at = After(r.log, "saveload:SaveToSlot: slot 20 saved", 0);
  at = After(r.log, "saveload:SaveToSlot: slot 1 saved", at);
  at = After(r.log, "saveload:LoadGameData: slot 1 loaded", at);
  at = After(r.log, "script: the last script has ended.", at);
  EXPECT_NE(at, std::string::npos) << r.log;
  // Both pages (12 bytes each) before the load, and again after it.
  EXPECT_EQ(Count(r.log, "story: message of 12 bytes"), 4) << r.log;
  EXPECT_NE(r.err.find("保存しました。"), std::string::npos) << r.err;
  EXPECT_NE(r.registry.find("\"sys0\"=dword:00000000"), std::string::npos) << r.registry;
  const std::string slot1 = Sandbox::Read(box.root() / "game" / "save" / "save01.dat");
  ASSERT_GE(slot1.size(), 112u);
  uint32_t length;
  std::memcpy(&length, slot1.data(), 4);
  EXPECT_EQ(length, slot1.size());

  // Slot 4: slot 1 with a mode byte of a battle. Refused, with the warning; the story goes on.
  std::string hostile = slot1;
  uint32_t block;
  std::memcpy(&block, hostile.data() + 112, 4);
  hostile[112 + block + 4] = 3;
  box.WriteGameFile("save/save04.dat", hostile);
  // The title's Load button opens the load menu; slot 4 is refused and the title stays.
  r = box.RunScript(start + title_fixture::PressLoad(4) + "msgbox default; at 12 menu 40204; " +
                    title_fixture::PressStart(20) + "at 40 click; at 60 click; timeout 120");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  at = After(r.log, "saveload:LoadGameData: error. slot 4 cannot be loaded", 0);
  at = After(r.log, "script: the last script has ended.", at);
  EXPECT_NE(at, std::string::npos) << r.log;
  EXPECT_NE(r.err.find("失敗しました。"), std::string::npos) << r.err;
  EXPECT_NE(r.registry.find("\"sys0\"=dword:00000007"), std::string::npos) << "variable 0 from the automatic slot";

  // Slot 1 from the title's load menu: the title goes, the game resumes at the saved label and
  // its two pages end the program.
  r = box.RunScript(start + title_fixture::PressLoad(4) + "at 12 menu 40201; at 30 click; at 50 click; timeout 120");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  at = After(r.log, "saveload:LoadGameData: slot 1 loaded", 0);
  at = After(r.log, "story: message of 12 bytes", at);
  at = After(r.log, "story: page ends (click)", at);
  at = After(r.log, "story: message of 12 bytes", at);
  at = After(r.log, "script: the last script has ended.", at);
  EXPECT_NE(at, std::string::npos) << r.log;
  EXPECT_EQ(Count(r.log, "story: message of 12 bytes"), 2) << r.log;
}

// What the first "state" report of automation says of the pop-up menu: "1" open, "0" not; empty
// without a report.
std::string FirstPopupState(const std::string& err) {
  const std::string line = "pop-up menu open ";
  const size_t at = err.find(line);
  return at == std::string::npos ? "" : err.substr(at + line.size(), 1);
}

// Every pop-up menu opens on the first click, also in the frame that draws the menu bar for the
// first time (a fresh start, the pointer never on the bar): the title's Load button opens its
// load menu, and a press on the bar's File entry its pop-up. Choosing slot 1 in either, with
// the pointer as a player does, loads the game, whose two pages then end the program.
TEST(SaveProgram, LoadMenusOpenOnTheFirstClickOfAFreshStartAndTheirChoiceLoads) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ASSERT_NO_FATAL_FAILURE(WriteGame(box));
  const std::string start = "dialog 109 3; dialog 210 1001=0 1; ";
  // Slot 1 saved, then the program closed.
  ProgramRun r = box.RunScript(start + title_fixture::PressStart(4) +
                               "msgbox default; at 30 command 40251; at 40 quit; timeout 120");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  ASSERT_NE(r.log.find("saveload:SaveToSlot: slot 1 saved"), std::string::npos) << r.log;

  struct Way {
    const char* name;
    std::string actions;
  };
  const Way ways[] = {
      // The load menu is centred at the pointer on Load (400,180), held inside the picture: its
      // second entry, slot 1, lies at (400,26).
      {"the title's Load", title_fixture::PressLoad(4) + "at 12 state; at 14 move 400 26; at 17 click; "},
      // Moved onto the bar and pressed in one frame. The File pop-up's first entry opens the
      // load slots to its right: slot 1 at (290,51).
      {"the bar's File", "at 8 move 20 8; at 8 click; at 12 state; at 14 move 40 33; at 20 move 290 51; at 23 click; "},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // The quit ends a run whose load did not happen (the loaded game's end ends the others).
    r = box.RunScript(start + way.actions + "at 40 click; at 60 click; at 100 quit; timeout 120");
    EXPECT_EQ(r.exitCode, 0) << r.err << r.log;
    EXPECT_EQ(FirstPopupState(r.err), "1") << r.err;
    size_t at = After(r.log, "saveload:LoadGameData: slot 1 loaded", 0);
    at = After(r.log, "story: message of 12 bytes", at);
    at = After(r.log, "story: page ends (click)", at);
    at = After(r.log, "story: message of 12 bytes", at);
    at = After(r.log, "script: the last script has ended.", at);
    EXPECT_NE(at, std::string::npos) << r.log;
    EXPECT_EQ(Count(r.log, "story: message of 12 bytes"), 2) << r.log;
  }
}

}  // namespace
