// The title screen, the staff roll and the map selection on the real program, driven through
// its automation: the buttons answer the mouse and the keys, the screens give their results to
// the scripts (which write them to the settings file for the test to read), the title flags
// survive a restart, and a damaged flags file does not stop the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "script/title_layout.h"
#include "support/image_builder.h"
#include "support/picture_compare.h"
#include "support/program_sandbox.h"
#include "support/script_source.h"
#include "support/title_fixture.h"
#include "tools/scrasm/scrasm.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;
using script_source::Report;
using script_source::Value;

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A title command: sub-command 9 with its arguments.
std::string Title(const std::vector<std::string>& args) {
  std::string s = "  push int 9\n";
  for (const std::string& a : args) s += (a[0] == '"' ? "  push text " : "  push int ") + a + "\n";
  return s + "  cmd 0 " + std::to_string(args.size() + 1) + "\n  pop\n";
}

std::string Sub(int number, const std::vector<std::string>& args) {
  std::string s = "  push int " + std::to_string(number) + "\n";
  for (const std::string& a : args) s += (a[0] == '"' ? "  push text " : "  push int ") + a + "\n";
  return s + "  cmd 0 " + std::to_string(args.size() + 1) + "\n  pop\n";
}

class TitleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM();
    const char* tools = std::getenv("KARVO_TOOLS");
    ASSERT_NE(tools, nullptr);
    const fs::path game = box_.root() / "game";
    // The staff roll's and map selection's pictures, and the marks, from the project's tools.
    ASSERT_EQ(0, std::system((std::string(tools) + "/titledata art " + (game / "bmp").string() + " >/dev/null").c_str()));
    fs::create_directories(game / "sprite");
    ASSERT_EQ(0, std::system((std::string(tools) + "/sprite build " + KARVO_SOURCE_DIR +
                              "/tools/demo/sprites/mark.json " + (game / "sprite" / "mark.qja").string() + " >/dev/null")
                                 .c_str()));
    // Six buttons 200 x 40 down the middle (ids 1 to 6), and one on the right for the recalled
    // scene, shown once entry 0 is marked.
    title_fixture::WriteButtonPicture(box_);
    const TitleLayoutRecord column = title_fixture::ButtonColumn(6, "*");
    TitleLayoutRecord recall = column;
    recall.countB = 1;
    recall.maximum = 1;
    recall.originX = 560;
    recall.label = "recall";
    recall.clickId = 50;
    recall.wantedState = 2;
    recall.flagIndex = 0;
    std::vector<uint8_t> layout;
    TitleLayout_Append(column, &layout);
    TitleLayout_Append(recall, &layout);
    box_.WriteGameFile("data/main.dat", Bytes(layout));
    std::vector<uint8_t> names;
    TitleNames_Append("scn", &names);
    box_.WriteGameFile("data/tiName.dat", Bytes(names));
    box_.WriteGameFile("save/save99.dat", std::string("\0\0\1\1\1", 5));  // one scene, still to see

    Script("global", ".globals 40\n");
    Script("start", ".label top\n  jumpfile \"title\" \"top\"\n");
    Script("title", ".label top\n" + Title({"1"}) + Title({"8", "\"main.dat\""}) + Title({"7"}) + Title({"2"}) +
                        "  callfile \"scn\" \"top\"\n" + Report("story", "int 1") +
                        "  end\n"
                        ".label pick\n  push g:9\n  push text \"\"\n  push text \"l1\"\n  push text \"l2\"\n"
                        "  push text \"l3\"\n  push text \"l4\"\n  push text \"l5\"\n  push text \"l6\"\n  cmd 23 8\n"
                        "  pop\n  end\n"
                        ".label l1\n" + Title({"0", "0"}) + "  end\n"
                        ".label l2\n" + Report("b2", "g:9") + "  end\n"
                        ".label l3\n" + Report("b3", "g:9") + "  end\n"
                        ".label l4\n" + Sub(211, {"7", "600", "470", "1", "\"HERE\""}) + Sub(212, {"1", "7"}) +
                        Sub(214, {}) + Sub(210, {"0"}) + Report("map", "g:10") + Report("map9", "g:9") +
                        Sub(215, {}) + "  end\n"
                        ".label l5\n" + Sub(51, {"1", "1"}) + Sub(51, {"2"}) + Report("roll", "g:9") + "  end\n"
                        ".label l6\n" + Title({"9"}) + "  end\n"
                        ".label recall\n" + Title({"11", "0", "\"ONE\""}) + "  end\n"
                        ".label _mecall\n" + Report("mecall", "g:9") + Title({"12", "g", "\"top\""}) + "  end\n");
    Script("scn", ".label top\n" + Sub(7, {}) + Report("scn", "int 1") + "  end\n");
  }

  void Script(const std::string& name, const std::string& source) {
    std::string src = source;
    // "g" as an argument stands for variable 9.
    src = std::regex_replace(src, std::regex("push int g\n"), "push g:9\n");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(scrasm::Assemble(src, &bytes, &error)) << name << ": " << error;
    box_.WriteGameFile("script/" + name + ".scr", Bytes(bytes));
  }

  // Forgets a settings value written by an earlier run.
  void Forget(const std::string& name) {
    const fs::path p = box_.root() / "config" / "karvo2" / "registry.txt";
    std::string text = Sandbox::Read(p);
    text = std::regex_replace(text, std::regex("\"" + name + "\"=dword:[0-9a-fA-F]{8}\r?\n?"), "");
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }

  Sandbox box_;
};

}  // namespace

TEST_F(TitleProgram, ButtonsScreensAndFlagsThroughTheRealProgram) {
  // Keys: the first Down from a pointer over no button goes to the nearest below it (button 1),
  // the next to button 2, Enter clicks it. The mouse clicks button 3, opens the map selection
  // (button 4) and chooses its place, starts the staff roll (button 5) and skips it with Esc,
  // then Start (button 1) closes the title: the script plays the scene, which marks it.
  ProgramRun r = box_.RunScript(
      "dialog 109 1001=0 1; at 10 move 10 10; at 12 key DOWN; at 14 key DOWN; at 16 key RETURN;"
      "at 22 move 400 240; at 24 click; at 30 move 400 300; at 32 click; at 38 move 600 470; at 41 click;"
      "at 48 move 400 360; at 50 click; at 56 key ESCAPE; at 62 move 400 120; at 64 click;"
      "at 100 quit; timeout 60");
  EXPECT_EQ(Value(r.registry, "b2"), 2) << r.err << r.log;
  EXPECT_EQ(Value(r.registry, "b3"), 3);
  EXPECT_EQ(Value(r.registry, "map"), 7);  // the place id in variable 10
  EXPECT_EQ(Value(r.registry, "map9"), 4);  // variable 9 still holds the button's id
  EXPECT_EQ(Value(r.registry, "roll"), 0);  // skipped before its end
  EXPECT_EQ(Value(r.registry, "scn"), 1);
  EXPECT_EQ(Value(r.registry, "story"), 1);
  EXPECT_EQ(Value(r.registry, "mecall"), -1);
  EXPECT_EQ(program_sandbox::Sandbox::Read(box_.root() / "game" / "save" / "save99.dat"),
            std::string("\0\0\1\1\x12", 5));

  // After a restart the marked scene's button is there; it recalls the scene through "_mecall".
  Forget("scn");
  r = box_.RunScript("dialog 109 1001=0 1; at 10 move 660 120; at 12 click; at 30 quit; timeout 60");
  EXPECT_EQ(Value(r.registry, "mecall"), 0) << r.err << r.log;
  EXPECT_EQ(Value(r.registry, "scn"), 1);

  // A damaged flags file: a log line, no flags (the recall button is gone), the title works.
  // Button 6 opens the load menu at the pointer; Esc closes it and the title answers again.
  box_.WriteGameFile("save/save99.dat", std::string("\0\0\1", 3));
  Forget("b2");
  Forget("b3");
  Forget("mecall");
  r = box_.RunScript(
      "dialog 109 1001=0 1; at 10 move 660 120; at 12 click; at 14 move 10 10; at 16 key DOWN; at 18 key DOWN;"
      "at 20 key RETURN; at 24 move 400 420; at 26 click; at 32 state; at 34 key ESCAPE; at 40 state;"
      "at 42 move 400 240; at 44 click; at 54 quit; timeout 60");
  EXPECT_NE(r.log.find("Title: LoadFlag error."), std::string::npos);
  EXPECT_EQ(Value(r.registry, "mecall"), -1);
  EXPECT_EQ(Value(r.registry, "b2"), 2) << r.err;
  std::smatch m;
  std::vector<std::string> popups;
  const std::regex re("pop-up menu open (\\d)");
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), re); it != std::sregex_iterator(); ++it)
    popups.push_back((*it)[1]);
  EXPECT_EQ(popups, (std::vector<std::string>{"1", "0"})) << r.err;
  EXPECT_EQ(Value(r.registry, "b3"), 3);
}

// A title of bare hotspots: the buttons are drawn into the background picture, and the items
// that answer the clicks name no picture at all ("*" for every state). Such a title plays: the
// mouse and the keys find the hotspots, their ids reach the script, and Start begins the
// story; the screen shows the background with its buttons, which a pointer over them leaves
// as it is.
TEST_F(TitleProgram, BareHotspotsOverABackgroundThatShowsTheButtons) {
  // "back": dark blue with three light boxes 200 x 40 at (300, 100), (300, 160) and
  // (300, 220), where the hotspots lie.
  constexpr uint32_t kBack = 0xFF202040u, kBox = 0xFFE0C060u;
  std::vector<uint32_t> px(800 * 600, kBack);
  for (int b = 0; b < 3; ++b)
    for (int y = 100 + 60 * b; y < 140 + 60 * b; ++y)
      for (int x = 300; x < 500; ++x) px[(size_t)y * 800 + x] = kBox;
  box_.WriteGameFile("bmp/title/back.png", Bytes(BuildPng(800, 600, px, PngKind::kRgba)));
  TitleLayoutRecord back;
  back.picture[0] = "back";
  back.picture[1] = back.picture[2] = "*";
  back.countA = back.countB = back.maximum = back.order = 1;
  back.cellWidth = 800;
  back.cellHeight = 600;
  back.script = back.label = "*";
  back.clickId = back.rightId = -1;  // shows, answers nothing
  TitleLayoutRecord hotspots = title_fixture::ButtonColumn(3, "*");
  for (std::string& picture : hotspots.picture) picture = "*";
  std::vector<uint8_t> layout;
  TitleLayout_Append(back, &layout);
  TitleLayout_Append(hotspots, &layout);
  box_.WriteGameFile("data/main.dat", Bytes(layout));

  // Keys: from a pointer over no button the first Down goes to hotspot 1, the next to
  // hotspot 2, Enter presses it. The mouse presses hotspot 3, then Start (hotspot 1): the
  // title closes and the script plays the scene.
  const fs::path shot = box_.root() / "hotspots.png";
  const ProgramRun r = box_.RunScript(
      "dialog 109 1001=0 1; at 10 move 10 10; at 12 key DOWN; at 14 key DOWN; at 16 key RETURN;"
      "at 22 move 400 240; at 23 capture " + shot.string() +
      "; at 24 click; at 30 move 400 120; at 32 click; at 60 quit; timeout 60");
  EXPECT_EQ(r.exitCode, 0) << r.err << r.log;
  EXPECT_EQ(r.log.find("data: cannot go on"), std::string::npos) << r.log;
  EXPECT_EQ(Value(r.registry, "b2"), 2) << r.err << r.log;
  EXPECT_EQ(Value(r.registry, "b3"), 3);
  EXPECT_EQ(Value(r.registry, "scn"), 1);
  EXPECT_EQ(Value(r.registry, "story"), 1);

  // The background with its boxes, the pointer over the third before its click.
  std::vector<uint32_t> got;
  int w = 0, h = 0;
  ASSERT_TRUE(picture_compare::ReadPngAs(shot, PNG_FORMAT_BGRA, &got, &w, &h)) << r.err;
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(got[(size_t)(102 + 60 * b) * 800 + 302], kBox) << b;
    EXPECT_EQ(got[(size_t)(137 + 60 * b) * 800 + 497], kBox) << b;
  }
  EXPECT_EQ(got[(size_t)150 * 800 + 400], kBack) << "between the boxes";
  EXPECT_EQ(got[(size_t)300 * 800 + 100], kBack);
}
