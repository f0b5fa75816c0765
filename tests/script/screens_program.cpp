// The party's screens in the real program, headless, along the screens' road
// (tools/demo/screens): the demo folder built by the project's tools with start.txt in place of
// its start script, played in two runs (fixed frame step and seed) in the same folders. From
// the demo's main menu the status screen, the formation screen and the member menu each open,
// are captured and close with a right click; the Long Sword under the pointer in the equipment
// list colours the stats and leaves Ren as he was; a swap on the formation screen reaches the
// deploy grid, File > Save 1 keeps it and, in the second run, File > Load 1 brings it back.
// Every capture must match its reference picture in tools/demo/screens/reference/ (made only by
// tools/demo/screens/update-references.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_road.h"

namespace fs = std::filesystem;
using picture_compare::Image;
using program_road::LoadErrors;
using program_road::MissingStep;
using program_road::Road;
using program_road::RoadRun;

namespace {

const fs::path kRoad = fs::path(KARVO_SOURCE_DIR) / "tools" / "demo" / "screens";

// The demo folder with the road's own start script in place of the demo's.
std::string AssembleStart(const fs::path& demo, const fs::path& output) {
  return "\"" KARVO_BINARY_DIR "/tools/scrasm\" asm \"" + (kRoad / "start.txt").string() + "\" \"" +
         (demo / "script" / "start.scr").string() + "\" >>\"" + output.string() + "\" 2>&1";
}

[[maybe_unused]] ::testing::Environment* const g_road =
    ::testing::AddGlobalTestEnvironment(new Road("screens", {"screens1.auto", "screens2.auto"}, AssembleStart));

// The stretches of one game mode in the order they come: {mode, frames}.
std::vector<std::pair<int, int>> Stretches(const std::vector<int>& modes) {
  std::vector<std::pair<int, int>> out;
  for (int m : modes) {
    if (out.empty() || out.back().first != m) out.push_back({m, 0});
    ++out.back().second;
  }
  return out;
}

uint32_t U32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The deploy grid in a save file: the party archive's entry 0x04010000 of six whole numbers
// held as floats (row 0 first).
std::vector<int> SavedDeploy(const std::string& file) {
  constexpr uint32_t kDeploy = 0x04010000u;
  for (size_t at = 112; at + 8 + 24 <= file.size(); ++at) {
    if (U32(file, at) != 24 || U32(file, at + 4) != kDeploy) continue;
    std::vector<int> grid;
    for (int i = 0; i < 6; ++i) {
      float f;
      std::memcpy(&f, file.data() + at + 8 + 4 * i, 4);
      grid.push_back((int)std::trunc(f));
    }
    return grid;
  }
  return {};
}

// Pixels of a captured picture in [x0, x1) x [y0, y1) whose colour is clearly green (or red).
int Tinted(const Image& im, int x0, int y0, int x1, int y1, bool green) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &im.rgb[((size_t)y * im.width + x) * 3];
      const int main = green ? p[1] : p[0], other = green ? p[0] : p[1];
      if (main > 200 && other < 60 && p[2] < 60) ++n;
    }
  return n;
}

TEST(ScreensProgram, EachScreenOpensFromTheMainMenuAndClosesWithARightClick) {
  REQUIRE_ROAD();
  const RoadRun& r = Road::runs[0];
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("automation: timeout"), std::string::npos) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"story: choice of 4", "story: choice 0 (1)", "story: choice of 4", "story: choice 1 (2)",
                                "story: choice of 4", "story: choice 2 (3)", "story: choice of 4",
                                "story: choice cancelled", "saveload:SaveToSlot: slot 20 saved", "story: choice of 4",
                                "saveload:SaveToSlot: slot 1 saved"}),
            "")
      << r.log;
  EXPECT_EQ(LoadErrors(r.log), "");
  // The story (1) with its menu, the status screen (7), the story, the formation screen (7)
  // and the story again: the member menu keeps the story's mode.
  std::vector<std::pair<int, int>> stretches = Stretches(r.frameLabels);
  ASSERT_GE(stretches.size(), 5u) << r.frameLabels.size();
  EXPECT_EQ(stretches[0].first, 1);
  EXPECT_EQ(stretches[1].first, 7);
  EXPECT_EQ(stretches[2].first, 1);
  EXPECT_EQ(stretches[3].first, 7);
  EXPECT_EQ(stretches[4].first, 1);
  EXPECT_EQ(stretches.size(), 5u);
  EXPECT_GE(stretches[1].second, 80) << "the status screen from frame 29 to the right click at 112";
  EXPECT_GE(stretches[3].second, 100) << "the formation screen from frame 134 to the right click at 245";
}

// With the Long Sword under the pointer, strength (row 0 of the stats at (590, 410)) shows in
// green and accuracy (row 3) in red; before and after, neither colour shows, and the screen
// after the list closed is the screen before it opened.
TEST(ScreensProgram, AnArticleUnderThePointerColoursTheStatsAndLeavesTheUnit) {
  REQUIRE_ROAD();
  Image before, preview, after;
  ASSERT_TRUE(picture_compare::ReadPng(Road::folder / "status.png", &before));
  ASSERT_TRUE(picture_compare::ReadPng(Road::folder / "status-preview.png", &preview));
  ASSERT_TRUE(picture_compare::ReadPng(Road::folder / "status-after.png", &after));
  const int x0 = 700, x1 = 782;
  auto row = [](int stat) { return 410 + 24 * stat; };
  EXPECT_GT(Tinted(preview, x0, row(0), x1, row(1), true), 20) << "strength in green";
  EXPECT_GT(Tinted(preview, x0, row(3), x1, row(4), false), 20) << "accuracy in red";
  for (int s : {1, 2, 4, 5, 6}) {
    EXPECT_EQ(Tinted(preview, x0, row(s), x1, row(s + 1), true), 0) << s;
    EXPECT_EQ(Tinted(preview, x0, row(s), x1, row(s + 1), false), 0) << s;
  }
  for (const Image* im : {&before, &after}) {
    EXPECT_EQ(Tinted(*im, x0, row(0), x1, row(7), true), 0);
    EXPECT_EQ(Tinted(*im, x0, row(0), x1, row(7), false), 0);
  }
  EXPECT_EQ(picture_compare::Compare(after, before), "");
}

// Cells 4 and 0 of the demo's grid are swapped on the formation screen: the save holds the new
// grid, and the second run's load shows it.
TEST(ScreensProgram, ASwapReachesTheDeployGridAndSurvivesSaveAndLoad) {
  REQUIRE_ROAD();
  const std::vector<int> grid = SavedDeploy(Road::saveFile);
  ASSERT_EQ(grid.size(), 6u) << "no deploy grid in save01.dat";
  // A new game's grid is Mio, Kai, Ren in the front row and Aki, Sora, Yuna behind; Sora (cell
  // 4) and Mio (cell 0) have changed places.
  const std::vector<int> expected = {4, 3, 1, 5, 2, 6};
  EXPECT_EQ(grid, expected);
  const RoadRun& r = Road::runs[1];
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MissingStep(r.log, {"saveload:LoadGameData: slot 1 loaded", "story: choice of 4", "story: choice 1 (2)"}), "")
      << r.log;
  const std::vector<std::pair<int, int>> stretches = Stretches(r.frameLabels);
  EXPECT_NE(std::find_if(stretches.begin(), stretches.end(), [](auto& s) { return s.first == 7; }), stretches.end())
      << "the formation screen after the load";
}

TEST(ScreensProgram, CapturedFramesMatchTheirReferencePictures) {
  REQUIRE_ROAD();
  Road::CheckCaptures();
}

}  // namespace
