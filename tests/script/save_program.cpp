// Save games in the real program, driven through automation from its title screen: after Start
// the save point writes the automatic slot, File > Save 1 writes slot 1 and reports it, File >
// Load 1 resumes the game at the saved label; in a second run variables 0 to 8 come from the
// automatic slot and a hostile slot chosen from the title's load menu is refused with the
// warning while the title stays; in a third, slot 1 chosen there resumes the saved game.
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

TEST(SaveProgram, SaveAndLoadFromTheFileMenuAndTheTitleAndAHostileSlotRefused) {
  REQUIRE_PROGRAM();
  Sandbox box;
  title_fixture::WriteTitle(box);
  box.WriteGameFile("script/start.scr", Assemble((".globals 32\n" + title_fixture::TitleScript() + kStory).c_str()));
  box.WriteGameFile("script/global.scr", Assemble(".globals 32\n"));
  ASSERT_TRUE(BuildDemoTables((box.root() / "game").string()));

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

}  // namespace
