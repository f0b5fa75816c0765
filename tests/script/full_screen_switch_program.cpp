// Alt+Enter on the real program, driven through its automation: it switches between full screen
// and a window and does nothing else in any screen that takes Enter. Each switch is pressed as a
// player's fingers do it (Alt, Enter, Alt let go first, Enter still held long enough to repeat,
// then let go) and once as a quick combination; afterwards a plain Enter works at once. The
// title screen presses no button, the story's page does not end, the field's main menu does not
// open, the battle's unit list still waits with no command given and no action menu open, and
// the quit question in the game window is not answered.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_sandbox.h"
#include "support/script_source.h"
#include "support/title_fixture.h"
#include "tools/scrasm/scrasm.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;
using script_source::Arg;
using script_source::Sub;
using script_source::Report;
using script_source::Value;

// Counts up variable `var` and reports it as `name`.
std::string CountAndReport(int var, const std::string& name) {
  return "  push g:" + std::to_string(var) + "\n  op preinc\n  pop\n" + Report(name, "g:" + std::to_string(var));
}

std::string Assembled(const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(scrasm::Assemble(source, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

std::string At(int frame, const std::string& action) { return "at " + std::to_string(frame) + " " + action + "; "; }

// Alt+Enter as a player makes it from frame `f` on: Alt, then `enter` (RETURN or KP_ENTER); Alt
// is let go first while Enter is still held, Enter goes down again (a repeat, now without Alt),
// and at last it is let go. Nine frames.
std::string AltEnterByFingers(int f, const char* enter) {
  const std::string key = enter;
  return At(f, "keydown ALT") + At(f, "keydown " + key) + At(f + 3, "keyup ALT") + At(f + 6, "keydown " + key) +
         At(f + 9, "keyup " + key);
}

// The automation's window states, in order: "fullscreen 0" or "fullscreen 1".
std::vector<std::string> FullScreenStates(const std::string& err) {
  std::vector<std::string> states;
  const std::regex re("automation: frame \\d+: window minimized \\d (fullscreen \\d) menu \\d\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
    states.push_back((*it)[1]);
  return states;
}

// The game mode of every present (the first present is frame 1), from a `frametimes` file.
std::vector<int> Modes(const std::string& text) {
  std::vector<int> modes;
  std::istringstream in(text);
  double ms = 0;
  int mode = 0;
  while (in >> ms >> mode) modes.push_back(mode);
  return modes;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The title screen and the story: Alt+Enter with Start chosen by the keys presses no button, and
// Alt+Enter on a page that waits for Enter does not end it; each plain Enter after it does.
TEST(FullScreenSwitchProgram, TitleAndStoryPageTakeNoEnterFromIt) {
  REQUIRE_PROGRAM();
  Sandbox box;
  title_fixture::WriteTitle(box);
  box.WriteGameFile("script/global.scr", Assembled(".globals 32\n"));
  box.WriteGameFile("script/start.scr", Assembled(title_fixture::TitleScript() +
                                                  ".label story\n"
                                                  "  msg \"One.\"\n  cmd 2 0\n  pop\n" +
                                                  Report("page1", "int 1") +
                                                  "  msg \"Two.\"\n  cmd 2 0\n  pop\n" +
                                                  Report("page2", "int 1") + "  end\n"));
  const fs::path times = box.root() / "times.txt";
  // The title: the pointer away from the buttons, Down chooses Start. The second switch, back to
  // the window, is made by fingers: its Enter repeats without Alt in the window, where the
  // title would take a plain Enter for Start. The story's first page waits from about frame 50.
  const std::string script = "dialog 109 1001=0 1; framestep 20; frametimes " + times.string() + "; " +
                             At(10, "move 10 10") + At(12, "key DOWN") + At(16, "key ALT+KP_ENTER") +
                             At(20, "state") + AltEnterByFingers(24, "RETURN") + At(36, "state") +
                             At(40, "key RETURN") + AltEnterByFingers(70, "KP_ENTER") + At(82, "state") +
                             At(84, "key ALT+ENTER") + At(88, "state") + At(94, "key KP_ENTER") +
                             At(110, "quit") + "timeout 120";
  ProgramRun r = box.RunScript(script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_EQ(FullScreenStates(r.err), std::vector<std::string>(
                                         {"fullscreen 1", "fullscreen 0", "fullscreen 1", "fullscreen 0"}))
      << r.err;
  EXPECT_NE(r.log.find("Changed fullscreen mode"), std::string::npos);

  // The title stood until the plain Enter of frame 40 pressed Start.
  const std::vector<int> modes = Modes(Sandbox::Read(times));
  ASSERT_GE(modes.size(), 50u);
  for (int f = 14; f <= 39; ++f) EXPECT_EQ(modes[(size_t)f - 1], 6) << "frame " << f;
  EXPECT_EQ(modes[49], 1) << "the story after Start";
  EXPECT_EQ(Value(r.registry, "newgame"), 1);

  // The first page ended once, at the plain keypad Enter; the second still waits.
  EXPECT_EQ(Occurrences(r.log, "story: page ends"), 1u) << r.log;
  EXPECT_EQ(Value(r.registry, "page1"), 1);
  EXPECT_EQ(Value(r.registry, "page2"), -1);
}

// The demo's plaza and a battle in it: Alt+Enter in the field does not open the main menu (a plain
// Enter then does), and Alt+Enter at the battle's unit list neither opens the first member's
// action menu nor gives a command (a plain Enter then opens the action menu).
TEST(FullScreenSwitchProgram, FieldMenuAndBattleCommandsTakeNoEnterFromIt) {
  REQUIRE_PROGRAM();
  Sandbox box;
  const std::string demo = "'" + std::string(KARVO_SOURCE_DIR) + "/tools/demo/build_demo.sh' '" + KARVO_BINARY_DIR +
                           "' '" + (box.root() / "game").string() + "' >/dev/null";
  ASSERT_EQ(std::system(demo.c_str()), 0) << demo;
  // Group file 5: one slime of level 1.
  std::string slime;
  for (uint32_t w : {0xFFFFFFFFu, 2u, 0u, 0u, 0u, 0u, 101u, 0u, 1u, 0u, 0u, 0u})
    slime.append(reinterpret_cast<const char*>(&w), 4);
  box.WriteGameFile("data/BtG00005.dat", slime);
  box.WriteGameFile("script/global.scr", Assembled(".globals 40\n"));
  // The plaza with the hero south of the pool and an encounter on every unit walked; the main
  // menu only counts its openings.
  box.WriteGameFile("script/start.scr",
                    Assembled(".label top\n" + Sub(0x64, {"\"plaza\""}) +
                              Sub(0x69, {"2.5", "0.0", "-7.5", "0", "\"hero\"", "\"hero\""}) +
                              Sub(0x75, {"2.5", "0.0", "-7.5", "0.0", "30.0", "40.0"}) + Sub(0x83, {"100", "1"}) +
                              Sub(0x72, {"\"hero\""}) + "  end\n" + ".label plaza_encount\n" + Sub(0x83, {"0", "1"}) +
                              Sub(300, {"5"}) + Report("battle9", "g:9") + "  end\n"));
  box.WriteGameFile("script/util.scr", Assembled(".label mainmenu\n" + CountAndReport(30, "menus") + "  end\n"));
  const fs::path list = box.root() / "list.png", after = box.root() / "after.png", menu = box.root() / "menu.png";
  // The field from about frame 5: Alt+Enter twice, then a plain Enter opens the menu, and a step
  // north meets the encounter. The battle's unit list waits from about frame 100 with its first
  // member chosen: Alt+Enter twice (with keypad Enter, then Enter), then a plain Enter.
  const std::string script = "dialog 109 1001=0 1; framestep 20; seed 1; " + AltEnterByFingers(10, "RETURN") +
                             At(22, "state") + At(24, "key ALT+ENTER") + At(28, "state") + At(34, "key RETURN") +
                             At(44, "keydown UP") + At(46, "keyup UP") + At(106, "capture " + list.string()) +
                             AltEnterByFingers(110, "KP_ENTER") + At(122, "state") + At(124, "key ALT+ENTER") +
                             At(128, "state") + At(134, "capture " + after.string()) + At(136, "key RETURN") +
                             At(146, "capture " + menu.string()) + At(150, "quit") + "timeout 300";
  ProgramRun r = box.RunScript(script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_EQ(FullScreenStates(r.err), std::vector<std::string>(
                                         {"fullscreen 1", "fullscreen 0", "fullscreen 1", "fullscreen 0"}))
      << r.err;
  // The field's main menu opened once: at the plain Enter.
  EXPECT_EQ(Value(r.registry, "menus"), 1) << r.err << r.log;
  EXPECT_EQ(Value(r.registry, "battle9"), -1) << "the battle still runs";

  // The command windows are dark blue frames right of the middle, all opening at the same place:
  // the unit list's six rows (Ren to Aki) down to y 200 in a narrow window, the action menu of
  // Attack to Formation in a wider one (to x 607) under a banner with the member's name.
  auto windowShare = [](const fs::path& shot, int x0, int y0, int x1, int y1) {
    picture_compare::Image im;
    if (!picture_compare::ReadPng(shot, &im) || im.width < x1 || im.height < y1) return -1.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &im.rgb[((size_t)y * im.width + x) * 3];
        n += p[2] > 40 && p[2] > p[0] + 25 && p[2] > p[1] + 20 ? 1 : 0;
      }
    return (double)n / ((x1 - x0) * (y1 - y0));
  };
  struct Shot {
    const fs::path* path;
    bool actionMenu;
  };
  for (const Shot& shot : {Shot{&list, false}, Shot{&after, false}, Shot{&menu, true}}) {
    SCOPED_TRACE(shot.path->filename().string());
    const double lastRow = windowShare(*shot.path, 480, 172, 540, 192);
    const double wide = windowShare(*shot.path, 560, 90, 600, 180);
    const double banner = windowShare(*shot.path, 476, 16, 510, 42);
    ASSERT_GE(lastRow, 0.0) << r.err;
    if (shot.actionMenu) {
      EXPECT_GT(wide, 0.5) << "the action menu is open";
      EXPECT_GT(banner, 0.3) << "under the member's name";
    } else {
      EXPECT_GT(lastRow, 0.5) << "the unit list names all six members: no command given";
      EXPECT_LT(wide, 0.05) << "no action menu";
      EXPECT_LT(banner, 0.05) << "no member's banner";
    }
  }
}

// The quit question shown in the game window is not answered by Alt+Enter; the click on No is.
TEST(FullScreenSwitchProgram, QuitQuestionInTheWindowTakesNoEnterFromIt) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript("dialog 109 1001=0 1; messagebox window; msgbox no; " + At(5, "close") +
                               At(6, "keydown ALT") + At(6, "keydown RETURN") + At(7, "keyup ALT") +
                               At(7, "keydown RETURN") + At(8, "keyup RETURN") + At(20, "state") +
                               At(30, "quit") + "timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("automation: message box \"ゲームを終了しますか？\" shown in the window, clicking 7"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("automation: frame 30: quit"), std::string::npos) << "the game quit at Alt+Enter";
  EXPECT_EQ(FullScreenStates(r.err), std::vector<std::string>{"fullscreen 0"}) << "no switch while it asks" << r.err;
}

}  // namespace
