// The real program on broken copies of the demo folder (built once by the project's tools),
// headless through automation: whatever is missing or damaged, the program never hangs
// silently. The log names the file that failed; where the game cannot go on (no start script,
// no title, no map, no game folder) the player gets an error box naming the file and the
// program ends by itself; where it can (a damaged save, a damaged player sprite) the game's
// own handling goes on and the program still ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_sandbox.h"
#include "tools/scrasm/scrasm.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::DemoFolder;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

// The demo folder, built once for the whole test program.
[[maybe_unused]] ::testing::Environment* const g_demo =
    ::testing::AddGlobalTestEnvironment(new DemoFolder("broken"));

std::string Assemble(const char* source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(scrasm::Assemble(source, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// A start script that goes straight to the demo's plaza field.
std::string FieldStart() { return Assemble(".label top\n  callfile \"field\" \"top\"\n  end\n"); }

// The first n bytes of a file of the demo folder.
std::string Head(const char* relative, size_t n) { return Sandbox::Read(DemoFolder::folder / relative).substr(0, n); }

// The first half of a file of the demo folder.
std::string Half(const char* relative) {
  const std::string whole = Sandbox::Read(DemoFolder::folder / relative);
  return whole.substr(0, whole.size() / 2);
}

// As many random bytes as a file of the demo folder has.
std::string Random(const char* relative) {
  std::string bytes = Sandbox::Read(DemoFolder::folder / relative);
  uint32_t seed = 2024;
  for (char& c : bytes) c = (char)((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

struct Case {
  const char* what;
  std::function<void(const Sandbox&)> breakIt;  // damages the copy in the sandbox's game folder
  const char* actions;  // automation after the start-up dialog
  const char* file;     // the game path the log (and the box) must name
  bool stop;            // the game cannot go on: an error box names the file
  bool box;             // a message box is shown (the error box, or the game's own)
};

TEST(BrokenData, TheProgramNeverHangsSilentlyAndNamesTheFile) {
  REQUIRE_PROGRAM();
  ASSERT_EQ(DemoFolder::failure, "");
  const fs::path game = "game";
  const Case cases[] = {
      {"start script missing", [](const Sandbox& b) { fs::remove(b.root() / "game/script/start.scr"); }, "",
       "script\\start.scr", true, true},
      {"start script empty", [](const Sandbox& b) { b.WriteGameFile("script/start.scr", ""); }, "", "script\\start.scr",
       true, true},
      {"start script cut", [](const Sandbox& b) { b.WriteGameFile("script/start.scr", Head("script/start.scr", 100)); },
       "", "script\\start.scr", true, true},
      {"title data garbled",
       [](const Sandbox& b) { b.WriteGameFile("data/tmain.dat", std::string(64, '\x5a') + "garbled"); }, "",
       "data\\tmain.dat", true, true},
      // Whole records of random bytes, whose grids make no cell: no button a player can press.
      {"title data of random bytes", [](const Sandbox& b) { b.WriteGameFile("data/tmain.dat", Random("data/tmain.dat")); },
       "", "data\\tmain.dat", true, true},
      {"title pictures missing", [](const Sandbox& b) { fs::remove_all(b.root() / "game/bmp/title"); }, "",
       "bmp\\title\\back.png", true, true},
      {"map model cut",
       [](const Sandbox& b) {
         b.WriteGameFile("script/start.scr", FieldStart());
         b.WriteGameFile("mesh/map/plaza.x", Head("mesh/map/plaza.x", 2000));
       },
       "", "mesh\\map\\plaza.x", true, true},
      // The title's File > Load 1 meets a damaged slot: the warning box, and the title stays
      // until the program is closed.
      {"a corrupt save", [](const Sandbox& b) { b.WriteGameFile("save/save01.dat", std::string(300, '\x11')); },
       "at 30 command 40201; at 60 quit; msgbox yes", "save\\save01.dat", false, true},
      // The player's sprite does not load: the field is left out, and the field's script goes
      // on with the story after it, the staff roll (which Esc ends) and the title screen, from
      // which the program is closed.
      {"player sprite corrupt",
       [](const Sandbox& b) {
         b.WriteGameFile("script/start.scr", FieldStart());
         b.WriteGameFile("sprite/hero.qjx", Head("sprite/hero.qjx", 300));
       },
       "at 40 key ESCAPE; at 80 quit; msgbox yes", "hero.qjx", false, true},
      {"empty game folder",
       [](const Sandbox& b) {
         fs::remove_all(b.root() / "game");
         fs::create_directories(b.root() / "game");
       },
       "", "script\\start.scr", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    fs::copy(DemoFolder::folder, box.root() / game, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    c.breakIt(box);
    const ProgramRun r = box.RunScript(std::string("dialog 109 1001=0 1; framestep 16.667; msgbox ok; ") + c.actions +
                                       "; timeout 60");
    EXPECT_EQ(r.exitCode, 0) << r.err << r.log;
    EXPECT_EQ(r.err.find("automation: timeout"), std::string::npos) << r.err;
    // The log names the file (with the game folder before it).
    EXPECT_NE(r.log.find(c.file), std::string::npos) << r.log;
    const size_t shown = r.err.find("automation: message box");
    EXPECT_EQ(shown != std::string::npos, c.box) << r.err;
    if (c.stop) {
      // The error box names the file and why; the log says once that the game cannot go on.
      ASSERT_NE(shown, std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.file, shown), std::string::npos) << r.err;
      const std::string stop = "data: cannot go on without \"" + (box.root() / "game").string() + "\\" + c.file + "\": ";
      EXPECT_NE(r.log.find(stop), std::string::npos) << r.log;
      EXPECT_EQ(r.log.find(stop), r.log.rfind("data: cannot go on")) << r.log;
    } else {
      EXPECT_EQ(r.log.find("data: cannot go on"), std::string::npos) << r.log;
    }
  }
}

// A battle over broken copies of the demo folder: a start script that asks at once for a
// battle of the plaza's group file 1 and writes its outcome (variable 9) into the settings.
// Whatever file is damaged, the log names it; a picture that does not decode draws nothing
// of itself (a member whose picture is cut fights unseen, a HUD cut of that sheet shows
// nothing or an untextured quad, as the battle's drawing does without its picture) and the
// battle goes on; a member's sprite whose picture cannot even be read is no sprite, and a
// group file without a group is no battle: the battle is refused (variable 9 = 3) and the
// story goes on.
TEST(BrokenData, ABattleOverBrokenFilesNamesThemAndGoesOnOrIsRefused) {
  REQUIRE_PROGRAM();
  ASSERT_EQ(DemoFolder::failure, "");
  const std::string start = Assemble(
      ".label top\n  push int 300\n  push int 1\n  cmd 0 2\n  pop\n"
      "  push text \"battle9\"\n  push g:9\n  cmd 16 2\n  pop\n  end\n");
  struct BattleCase {
    const char* what;
    const char* relative;  // the damaged file
    std::function<std::string(const char*)> bytes;  // its new bytes (none: removed)
    const char* file;      // the game path the log must name
    bool refused;          // the battle does not start
    const char* line;      // a further line the log must hold
  };
  const auto removed = std::function<std::string(const char*)>();
  const BattleCase cases[] = {
      {"a member's sprite picture cut", "sprite/ch0001.png", Half, "sprite\\ch0001.png", false, ""},
      {"a member's sprite picture of random bytes", "sprite/ch0001.png", Random, "sprite\\ch0001.png", true,
       "BATTLEMAIN::Initialize A battle unit has not been initialized. (Ren)"},
      {"a HUD sheet cut", "bmp/btltex00.png", Half, "bmp\\btltex00.png", false, ""},
      {"the group file cut to 10 bytes", "data/BtG00001.dat", [](const char* f) { return Head(f, 10); },
       "data\\BtG00001.dat", true, "BATTLEMAIN::Initialize One did not have a header line in a group file. (1)"},
      {"an effect picture removed", "bmp/effect/ball_03.png", removed, "bmp\\effect\\ball_03.png", false, ""},
      {"an effect picture cut", "bmp/effect/ball_03.png", Half, "bmp\\effect\\ball_03.png", false, ""},
      {"an effect picture of random bytes", "bmp/effect/ball_03.png", Random, "bmp\\effect\\ball_03.png", false, ""},
  };
  for (const BattleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    fs::copy(DemoFolder::folder, box.root() / "game", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    box.WriteGameFile("script/start.scr", start);
    if (c.bytes)
      box.WriteGameFile(c.relative, c.bytes(c.relative));
    else
      fs::remove(box.root() / "game" / c.relative);
    const fs::path times = box.root() / "times.txt";
    // The battle's opening and unit infos, then the quit (a refused battle ends the story,
    // and with it the program, before).
    const ProgramRun r = box.RunScript("dialog 109 1001=0 1; framestep 16.667; seed 37; frametimes " +
                                       times.string() + "; at 150 quit; msgbox yes; timeout 120");
    EXPECT_EQ(r.exitCode, 0) << r.err << r.log;
    EXPECT_EQ(r.err.find("automation: timeout"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find((box.root() / "game").string() + "\\" + c.file), std::string::npos) << r.log;
    if (*c.line) {
      EXPECT_NE(r.log.find(c.line), std::string::npos) << r.log;
    }
    // Game mode 3 ran, or the story went on with the battle refused.
    std::istringstream frames(Sandbox::Read(times));
    double ms = 0;
    int mode = 0, battleFrames = 0;
    while (frames >> ms >> mode) battleFrames += mode == 3 ? 1 : 0;
    if (c.refused) {
      EXPECT_EQ(battleFrames, 0);
      EXPECT_NE(r.registry.find("\"battle9\"=dword:00000003"), std::string::npos) << r.registry;
    } else {
      EXPECT_GT(battleFrames, 60);
      EXPECT_EQ(r.log.find("Initialization went wrong."), std::string::npos) << r.log;
    }
    EXPECT_EQ(r.log.find("data: cannot go on"), std::string::npos) << r.log;
  }
}

// A game folder that is not there: no log can be written, so standard error and the box name
// the folder, and the program ends before its start-up dialog.
TEST(BrokenData, AMissingGameFolderIsNamedAndEndsTheProgram) {
  REQUIRE_PROGRAM();
  Sandbox box;
  fs::remove_all(box.root() / "game");
  const ProgramRun r = box.RunScript("dialog 109 1001=0 1; msgbox ok; timeout 60");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string folder = (box.root() / "game").string();
  EXPECT_NE(r.err.find("karvo2: the game folder \"" + folder + "\" does not exist"), std::string::npos) << r.err;
  const size_t shown = r.err.find("automation: message box");
  ASSERT_NE(shown, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(folder, shown), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("automation: dialog 109 answered"), std::string::npos) << "no start-up dialog";
  EXPECT_FALSE(fs::exists(box.root() / "game")) << "nothing is made in its place";
}

}  // namespace
