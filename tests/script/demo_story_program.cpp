// The demo story's choice of three on the real program, played headless on the demo folder built
// by the project's tools (fixed frame step and seed): a new game goes from the title through
// the story's pages to the choice, as a player clicks through it, and takes the sword, the staff
// or the rod. The page after the choice and the one after it must say what the story means to
// say: the item's name in Japanese and its place counted from 1. What the player reads is the
// message window, so each page is captured and its band compared with the same page drawn from
// the expected words by a script of the test's own (the same speaker, face and background in
// the same demo folder), pixel for pixel but for a few: a name from the equipment table
// ("Staff") or a place counted from 0 draws other letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_road.h"
#include "support/program_sandbox.h"
#include "tools/scrasm/scrasm.h"

namespace fs = std::filesystem;
using picture_compare::Image;
using program_sandbox::CopyDemo;
using program_sandbox::DemoFolder;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

[[maybe_unused]] ::testing::Environment* const g_demo =
    ::testing::AddGlobalTestEnvironment(new DemoFolder("demo_story"));

// The message window's band on the 800x600 screen (its fading top edge down to the bottom),
// without the mode sprite in its corner, whose animation runs with the time the page has shown.
constexpr int kBandTop = 397;
constexpr int kBandRight = 740;
// How many pixels of the band may be further off than the comparison's channel tolerance.
constexpr int kStrayPixels = 4;

// Empty when the message band of the captured page matches that of the expected page; else what
// differs (and where the two pictures are kept).
std::string CompareBand(const fs::path& got, const fs::path& want, const std::string& name) {
  Image g, w;
  if (!picture_compare::ReadPng(got, &g)) return "no capture " + got.string();
  if (!picture_compare::ReadPng(want, &w)) return "no capture " + want.string();
  if (g.width != w.width || g.height != w.height || w.height < 600 || w.width < kBandRight) return "sizes differ";
  const int top = w.height - 600;  // below the menu bar
  int differing = 0;
  for (int y = top + kBandTop; y < w.height; ++y)
    for (int x = 0; x < kBandRight; ++x)
      if (picture_compare::Differs(g, w, ((size_t)y * w.width + x) * 3)) ++differing;
  if (differing <= kStrayPixels) return "";
  const fs::path keep = program_road::FailuresFolder("story");
  return std::to_string(differing) + " pixels of the message band differ; " +
         program_road::KeepMismatch(keep, name + ".png", g, w) + "; the expected page: " +
         (picture_compare::WritePng(keep / (name + "-expected.png"), w) ? (keep / (name + "-expected.png")).string()
                                                                         : "not kept");
}

struct Case {
  const char* name;
  int downs;           // DOWN presses in the choice before Enter
  const char* choice;  // the log's line of the choice: the index from 0 and the equipment id
  const char* branch;  // the page the branch shows
  const char* last;    // the page after it
};

const Case kCases[] = {
    {"sword", 0, "story: choice 0 (501)", "「剣ですね。頼もしい選び方。」",
     "「選んだのは１番目の品、剣でしたね。では、旅の景色をどうぞ。」"},
    {"staff", 1, "story: choice 1 (502)", "「{杖/つえ}ですね。旅の支えになりますよ。」",
     "「選んだのは２番目の品、{杖/つえ}でしたね。では、旅の景色をどうぞ。」"},
    {"rod", 2, "story: choice 2 (506)", "「ロッドですね。{魔法/まほう}が得意なの？」",
     "「選んだのは３番目の品、ロッドでした。では、旅の景色をどうぞ。」"},
};

// A start script that shows the pages one after the other as the demo's story shows its own:
// the sky behind, the speaker Mina with her face, each page until a click.
std::string ExpectedPages() {
  std::string s = ".label top\n  push text \"sky\"\n  cmd 3 1\n  pop\n";
  for (const Case& c : kCases)
    for (const char* page : {c.branch, c.last})
      s += std::string("  push text \"ミナ\"\n  cmd 1 1\n  pop\n  push text \"mina\"\n  cmd 5 1\n  pop\n  msg \"") +
           page + "\"\n  cmd 2 0\n  pop\n";
  return s + "  end\n";
}

const char* const kRunSettings = "dialog 109 1001=0 1; framestep 16.667; seed 37; msgbox yes; timeout 300; ";

TEST(DemoStoryProgram, TheChoicesPagesNameTheItemInJapaneseAndItsPlaceFromOne) {
  REQUIRE_PROGRAM();
  ASSERT_TRUE(DemoFolder::failure.empty()) << DemoFolder::failure;

  // The expected pages, a capture of each once its window has opened.
  Sandbox expected;
  CopyDemo(expected);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(scrasm::Assemble(ExpectedPages(), &bytes, &error)) << error;
  expected.WriteGameFile("script/start.scr", std::string(bytes.begin(), bytes.end()));
  std::string actions = std::string(kRunSettings) + "at 5 move 700 150; ";
  int frame = 40;
  for (const Case& c : kCases)
    for (const char* page : {"branch", "last"}) {
      actions += "at " + std::to_string(frame) + " capture " +
                 (expected.root() / (std::string(c.name) + "-" + page + ".png")).string() + "; at " +
                 std::to_string(frame + 10) + " click; ";
      frame += 40;
    }
  const ProgramRun pages = expected.RunScript(actions);
  ASSERT_EQ(pages.exitCode, 0) << pages.err << pages.log;

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new game: Start on the title, Enter for the prologue, clicks through the story's pages
    // (the auto-mode page waits for the end of its voice, so a click ends it sooner; the timed
    // page ends by itself), the pointer out of the way, the item chosen with the keys.
    Sandbox box;
    CopyDemo(box);
    const fs::path branch = box.root() / "branch.png", last = box.root() / "last.png";
    std::string play = std::string(kRunSettings) +
                       "at 28 move 400 280; at 30 click; at 58 keydown RETURN; at 60 keyup RETURN; "
                       "at 100 click; at 140 click; at 180 click; at 184 click; at 375 move 700 150; ";
    for (int n = 0; n < c.downs; ++n) play += "at " + std::to_string(390 + 10 * n) + " key DOWN; ";
    play += "at 410 key RETURN; at 430 capture " + branch.string() + "; at 440 click; at 460 capture " +
            last.string() + "; at 470 quit";
    const ProgramRun r = box.RunScript(play);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.log;
    EXPECT_EQ(program_road::MissingStep(r.log, {"story: choice of 3", c.choice, "story: page ends (click)"}), "")
        << r.log;
    EXPECT_EQ(CompareBand(branch, expected.root() / (std::string(c.name) + "-branch.png"), std::string(c.name) + "-branch"),
              "")
        << "the branch's page";
    EXPECT_EQ(CompareBand(last, expected.root() / (std::string(c.name) + "-last.png"), std::string(c.name) + "-last"), "")
        << "the page after it";
  }
}

}  // namespace
