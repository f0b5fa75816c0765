// Quitting from the demo's title screen, played by the real program headless: after Esc on the
// title (which the title's navigator turns into a right click, and which leaves Esc's
// "pressed since the last query" bit set), the title's Exit button, File > Quit and the close box
// still ask the quit question, drawn in the game window, and its Yes ends the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_sandbox.h"

namespace fs = std::filesystem;
using program_sandbox::CopyDemo;
using program_sandbox::DemoFolder;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

// The demo folder, built once by the project's tools.
[[maybe_unused]] ::testing::Environment* const g_demo =
    ::testing::AddGlobalTestEnvironment(new DemoFolder("title_quit"));

std::string SafetyQuit(const std::string& registry) {
  const size_t at = registry.find("\"SafetyQuit\"=dword:");
  return at == std::string::npos ? "" : registry.substr(at + 19, 8);
}

TEST(AppTitleQuit, AfterEscOnTheTitleEveryWayToQuitAsksAndQuits) {
  REQUIRE_PROGRAM();
  ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;
  // The title's buttons are 200 x 40 from (300, 260), 50 apart: Exit is the sixth.
  struct Way {
    const char* name;
    const char* actions;
  };
  const Way ways[] = {
      {"the title's Exit", "at 28 move 400 530; at 31 click"},
      {"File > Quit", "at 28 menu 40001"},
      {"the close box", "at 28 close"},
  };
  for (const Way& way : ways) {
    Sandbox box;
    CopyDemo(box);
    ProgramRun r = box.RunScript(std::string("dialog 109 1001=0 1; messagebox window; msgbox yes; at 20 key ESC; ") +
                                 way.actions + "; timeout 60");
    EXPECT_EQ(r.exitCode, 0) << way.name << "\n" << r.err;
    EXPECT_NE(r.err.find("automation: frame 20: key"), std::string::npos) << way.name;
    EXPECT_NE(r.err.find("automation: message box \"ゲームを終了しますか？\" shown in the window, clicking 6"),
              std::string::npos)
        << way.name << ": the question was asked\n" << r.err;
    EXPECT_EQ(SafetyQuit(r.registry), "00000000") << way.name;
  }
}

}  // namespace
